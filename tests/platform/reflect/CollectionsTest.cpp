/*
 * Checks the ordered dictionary, hash set, stack and array types. Much of it concerns order:
 * entries come back in the order they were added, a removal closes the gap, and a key added again
 * goes last. The rest fixes which calls throw and which return false on a missing key, a
 * duplicate, an empty stack or an index out of range.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/reflect/Collections.h"

namespace engine {
namespace {

template <class K, class V>
std::vector<K> KeysInOrder(const Dictionary<K, V>& dictionary) {
    std::vector<K> keys;
    for (const auto& [key, value] : dictionary) keys.push_back(key);
    return keys;
}

TEST(Dictionary, EnumeratesInInsertionOrder) {
    Dictionary<std::string, int> d;
    // The value is the count before the add, so the keys get 0, 1, 2 and 3.
    for (const char* key : {"m", "z", "a", "k"}) d.Add(key, static_cast<int>(d.Count()));
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"m", "z", "a", "k"}));

    d.Set("z", 10);  // replacing keeps the position
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"m", "z", "a", "k"}));
    EXPECT_TRUE(d.Remove("z"));
    EXPECT_FALSE(d.Remove("z"));
    d.Add("z", 11);  // after a removal, a new key goes to the end
    EXPECT_EQ(KeysInOrder(d), (std::vector<std::string>{"m", "a", "k", "z"}));
    // The removed entry took its value 1 with it; the new 11 stands last, in step with its key.
    EXPECT_EQ(d.Values(), (std::vector<int>{0, 2, 3, 11}));

    Dictionary<std::string, int> copy = d;  // copies keep order and stay independent
    copy["new"] = 1;
    EXPECT_EQ(KeysInOrder(copy).back(), "new");
    EXPECT_FALSE(d.ContainsKey("new"));
}

TEST(Dictionary, ReadsAndAddsReportMissingAndDuplicateKeys) {
    Dictionary<int, std::string> d{{1, "one"}, {2, "two"}};
    EXPECT_THROW(d.Add(1, "uno"), std::invalid_argument);
    // The refused add left the old value in place.
    EXPECT_EQ(d.at(1), "one");
    EXPECT_EQ(d.Count(), 2u);

    // Indexing through a const view cannot insert, so a missing key throws there, while the same
    // brackets on the writable dictionary add an entry.
    const auto& constView = d;
    EXPECT_THROW(constView[3], KeyNotFoundException);
    EXPECT_THROW(d.at(3), KeyNotFoundException);
    std::string found;
    EXPECT_FALSE(d.TryGetValue(3, found));
    EXPECT_TRUE(d.TryGetValue(2, found));
    EXPECT_EQ(found, "two");
    EXPECT_FALSE(d.TryAdd(2, "deux"));
    d[3] = "three";  // writing access adds
    EXPECT_TRUE(d.ContainsValue("three"));
    // Enumeration gives references to the stored values, so changing them in the loop changes the
    // dictionary.
    for (auto& [key, value] : d) value += "!";
    EXPECT_EQ(d.at(3), "three!");
}

TEST(Dictionary, KeysWithoutAHashUseEquality) {
    Dictionary<Vector3, int> d;
    d.Add(Vector3(1, 2, 3), 1);
    d.Add(Vector3(0, 0, 0), 2);
    EXPECT_TRUE(d.ContainsKey(Vector3(1, 2, 3)));
    // A second vector with equal components counts as the same key, so lookup goes by value and
    // not by identity.
    EXPECT_THROW(d.Add(Vector3(1, 2, 3), 5), std::invalid_argument);
    EXPECT_TRUE(d.Remove(Vector3(1, 2, 3)));
    EXPECT_EQ(d.Count(), 1u);
}

TEST(HashSet, KeepsInsertionOrderAndIgnoresDuplicates) {
    HashSet<std::string> set;
    EXPECT_TRUE(set.Add("b"));
    EXPECT_TRUE(set.Add("a"));
    // The refused duplicate also leaves the first "b" where it was, as the order below shows.
    EXPECT_FALSE(set.Add("b"));
    EXPECT_TRUE(set.Add("c"));
    EXPECT_TRUE(set.Remove("a"));
    EXPECT_TRUE(set.Add("a"));
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(set.Contains("c"));
    EXPECT_EQ(set.At(2), "a");
    // Elements after a removed one are still found where they now are.
    EXPECT_TRUE(set.Remove("c"));
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), (std::vector<std::string>{"b", "a"}));
    // Two elements are left, so index 2, valid a moment ago, is now past the end.
    EXPECT_THROW(set.At(2), std::out_of_range);
}

TEST(Stack, OffersBothEnumerationOrders) {
    Stack<int> stack;
    for (int v : {1, 2, 3}) stack.Push(v);
    // Begin and end come from two separate calls, so both must refer to the same sequence. The
    // top-down range is kept in a variable, so one object supplies both.
    EXPECT_EQ(std::vector<int>(stack.BottomToTop().begin(), stack.BottomToTop().end()), (std::vector<int>{1, 2, 3}));
    auto topDown = stack.TopToBottom();
    EXPECT_EQ(std::vector<int>(topDown.begin(), topDown.end()), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(stack.Pop(), 3);
    EXPECT_EQ(stack.Peek(), 2);
    stack.Clear();
    // Pop throws on an empty stack; TryPop reports the same case by returning false.
    EXPECT_THROW(stack.Pop(), InvalidOperationException);
    int out = 0;
    EXPECT_FALSE(stack.TryPop(out));
}

TEST(Arrays, RectangularArraysAreRowMajorAndChecked) {
    Array3<int> cube(2, 3, 4);
    EXPECT_EQ(cube.Length(), 24u);
    EXPECT_EQ(cube.GetLength(2), 4u);
    cube(1, 2, 3) = 7;
    // The last index runs fastest: one plane is 3 * 4 = 12 and one row 4, so (1, 2, 3) is 12 + 8 +
    // 3 = 23, the last of 24.
    EXPECT_EQ(cube.At(1 * 12 + 2 * 4 + 3), 7);
    // Every index is checked against its own dimension. (0, 3, 0) would be flat position 12,
    // inside the storage, but must still throw.
    EXPECT_THROW(cube(0, 3, 0), std::out_of_range);
    EXPECT_THROW(cube(0, 0, -1), std::out_of_range);
    EXPECT_THROW(cube.GetLength(3), std::out_of_range);

    Array<int> line{1, 2, 3};
    line.Resize(5);
    // Growing keeps the old elements and fills the new ones with zero.
    EXPECT_EQ(line, (Array<int>{1, 2, 3, 0, 0}));
    EXPECT_THROW(line.at(5), std::out_of_range);

    // bool elements are real bools (no bit packing), so they can be referenced.
    Array2<bool> flags(2, 2);
    bool& corner = flags(1, 1);
    corner = true;
    // Row-major again: (1, 1) in a 2 by 2 array is 1 * 2 + 1 = 3.
    EXPECT_TRUE(flags.At(3));
}

}  // namespace
}  // namespace engine
