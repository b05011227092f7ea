// Length-prefixed values: the bytes of every kind (int32 m counting itself and the body, then the
// untagged body), reading them back, and the guarded read that skips a body it cannot read.
#include <gtest/gtest.h>

#include <functional>

#include "SaveTestUtil.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveLengthPrefixed.h"
#include "game/save/SaveTypeHandler.h"
#include "game/Platform.h"

namespace longhaul::test {
namespace {

// These values carry no tag or type hash, so the reader must ask for the same kinds in the same
// order as they were written.
class SaveLengthPrefixedTest : public SaveTest {
protected:
    Bytes Written(const std::function<void(SaveWriter&)>& write) {
        SaveWriter writer(Memory());
        write(writer);
        return MemoryBytes(writer);
    }
};

// Pushed as 1, 2, 3, so 3 is on top while the stored order starts with 1.
engine::Stack<int32_t> StackOf123() {
    engine::Stack<int32_t> stack;
    for (int32_t i : {1, 2, 3}) stack.Push(i);
    return stack;
}

TEST_F(SaveLengthPrefixedTest, EveryKindIsItsLengthAndItsBody) {
    struct Case {
        const char* name;
        std::function<void(SaveWriter&)> write;
        const char* golden;
        std::function<void(SaveReader&)> check;
    };
    // Has no elements, yet its first length must survive. It is stored as the upper bounds 2 and
    // -1, so the length is 4 + 4 + 8 = 16, or 10 hex.
    engine::Array2<int32_t> threeByZero(3, 0);
    engine::Array3<int32_t> cube(engine::Array3<int32_t>::Lengths{1, 1, 1});
    cube.At(0) = 9;
    engine::Dictionary<std::string, int32_t> dictionary;
    dictionary.Add("a", 1);
    engine::HashSet<int32_t> set;
    set.Add(4);

    // The length includes its own four bytes: a single int32 gives 4 + 4 = 8, and a list of two
    // gives 4 + 1 + 4 + 8 = 17, or 11 hex. Some lambdas hold references to the collections above,
    // so those must outlive this table.
    const Case cases[] = {
        {"single value", [](SaveWriter& w) { w.WriteWithLength(int32_t{5}); }, "08 00 00 00 05 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadWithLength<int32_t>(), 5); }},
        {"array", [](SaveWriter& w) { w.WriteArrayWithLength(engine::Array<int32_t>{7}); },
         "0C 00 00 00 01 00 00 00 07 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadArrayWithLength<int32_t>(), (engine::Array<int32_t>{7})); }},
        {"2D array of 3 by 0", [&](SaveWriter& w) { w.WriteArray2DWithLength(threeByZero); },
         "10 00 00 00 02 00 00 00 02 00 00 00 FF FF FF FF",
         [](SaveReader& r) {
             const engine::Array2<int32_t> read = r.ReadArray2DWithLength<int32_t>();
             EXPECT_EQ(read.GetLength(0), 3u);
             EXPECT_EQ(read.GetLength(1), 0u);
         }},
        {"3D array", [&](SaveWriter& w) { w.WriteArray3DWithLength(cube); },
         "18 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadArray3DWithLength<int32_t>().At(0), 9); }},
        {"dictionary", [&](SaveWriter& w) { w.WriteDictionaryWithLength(dictionary); },
         "10 00 00 00 00 00 01 00 00 00 01 61 01 00 00 00",
         [](SaveReader& r) {
             const auto read = r.ReadDictionaryWithLength<std::string, int32_t>();
             // A failed ASSERT leaves only this lambda, which is enough to keep the lookup below
             // from running on a missing key.
             ASSERT_EQ(read.Count(), 1u);
             EXPECT_EQ(read.at("a"), 1);
         }},
        {"list", [](SaveWriter& w) { w.WriteListWithLength(std::vector<int32_t>{1, 2}); },
         "11 00 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadListWithLength<int32_t>(), (std::vector<int32_t>{1, 2})); }},
        {"hash set", [&](SaveWriter& w) { w.WriteHashSetWithLength(set); }, "0D 00 00 00 00 01 00 00 00 04 00 00 00",
         [](SaveReader& r) { EXPECT_TRUE(r.ReadHashSetWithLength<int32_t>().Contains(4)); }},
        {"queue", [](SaveWriter& w) { w.WriteQueueWithLength(std::deque<int32_t>{1, 2, 3}); },
         "15 00 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadQueueWithLength<int32_t>().front(), 1); }},
        {"stack, bottom up", [](SaveWriter& w) { w.WriteStackWithLength(StackOf123()); },
         "15 00 00 00 00 03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00",
         [](SaveReader& r) { EXPECT_EQ(r.ReadStackWithLength<int32_t>().Peek(), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Written(c.write);
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.golden)));
        SaveReader reader(bytes, Memory());
        c.check(reader);
        // Nothing may be left over, so each reader consumed exactly the bytes its length
        // announced.
        EXPECT_EQ(reader.BytesLeft(), 0);
    }
}

// A bad body does not throw out of these reads. The length tells where the next value starts, so
// the damage stays inside one value.
TEST_F(SaveLengthPrefixedTest, ABodyThatCannotBeReadIsSkippedAndTheNextValueReadsFromItsStart) {
    struct Case {
        const char* name;
        const char* guarded;
        std::function<void(SaveReader&)> read;
    };
    // Captured by reference by the fill-in case, so it has to be declared before the table.
    engine::Array<int32_t> two(2);
    const Case cases[] = {
        // A count of 5 in a body that holds one element.
        {"list", "0D 00 00 00 00 05 00 00 00 01 00 00 00",
         [](SaveReader& r) { EXPECT_TRUE(r.ReadListWithLength<int32_t>().empty()); }},
        // A value that ends before its handler is done.
        {"single value", "06 00 00 00 05 00", [](SaveReader& r) { EXPECT_EQ(r.ReadWithLength<int32_t>(), 0); }},
        // Three elements into an array of two: both are filled, then the read stops.
        {"array fill-in", "14 00 00 00 03 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00",
         [&](SaveReader& r) {
             // Unlike ReadInto on a tagged entry, which refuses a short target untouched, this
             // read keeps the 7 and 8 it has placed before the third element fails to fit.
             r.ReadArrayIntoWithLength(two);
             EXPECT_EQ(two, (engine::Array<int32_t>{7, 8}));
         }},
        // A value shorter than its length: the rest of the body is passed over too.
        {"body longer than its value", "0A 00 00 00 05 00 00 00 EE EE",
         [](SaveReader& r) { EXPECT_EQ(r.ReadWithLength<int32_t>(), 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value 42 (2A) follows directly after the guarded bytes. If the skip were off by even
        // one byte, the next read would give another number or run out of data.
        SaveReader reader(Concat({Hex(c.guarded), Hex("2A 00 00 00")}), Memory());
        c.read(reader);
        EXPECT_EQ(reader.Read<int32_t>(), 42);
        EXPECT_EQ(reader.BytesLeft(), 0);
    }
}

TEST_F(SaveLengthPrefixedTest, ALengthThatDoesNotFitTheDataIsAFormatError) {
    // The lengths are 32 with only 8 bytes there, 2, which is less than the length field itself,
    // and -1. With such a length there is no known start for the next value, so the read throws
    // instead of skipping.
    for (const char* body : {"20 00 00 00 05 00 00 00", "02 00 00 00 05 00 00 00", "FF FF FF FF"}) {
        SCOPED_TRACE(body);
        SaveReader reader(Hex(body), Memory());
        EXPECT_THROW(reader.ReadWithLength<int32_t>(), SaveFormatException);
    }
}

TEST_F(SaveLengthPrefixedTest, CreateComponentPutsTheComponentOnANewObject) {
    // An object already has a transform, so this call has to return that one and not add a second.
    Ref<Transform> transform = SaveTypeHandler::CreateComponent<Transform>();
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform, transform->gameObject()->transform()) << "the object's own transform";
    EXPECT_EQ(transform->gameObject()->name(), SaveTypeHandler::kCreatedObjectName);

    Ref<MonoBehaviour> added = SaveTypeHandler::CreateComponent<MonoBehaviour>();
    ASSERT_TRUE(added);
    // Each call makes an object of its own, and the component is added to it exactly once.
    EXPECT_NE(added->gameObject(), transform->gameObject());
    EXPECT_EQ(added->gameObject()->GetComponents<MonoBehaviour>().size(), 1u);
}

}  // namespace
}  // namespace longhaul::test
