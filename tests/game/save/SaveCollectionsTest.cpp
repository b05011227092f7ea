/*
 * Checks the bytes collections take in a save entry and what the readers make of them. A typical
 * test fills an in-memory writer with tagged entries, takes the bytes with MemoryBytes and hands
 * them to a reader, which finds entries by tag. Round trips compare values and golden tests
 * compare hex text, while others feed in wrong counts, wrong types or count-form arrays and expect
 * an exception or a logged error. Writer and reader must be given matching settings. Logged errors
 * add up within a test, so later expectations either include the earlier ones or subtract a
 * baseline.
 */
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class SaveCollectionsTest : public SaveTest {
protected:
    // Settings of a memory target, enciphered or plain.
    static SaveSettings Target(bool encrypt) {
        // Both branches start from the plain memory settings. Writer and reader each get their own
        // copy from a separate call with the same flag, which keeps their passwords equal.
        SaveSettings settings = Memory();
        if (encrypt) {
            settings.encrypt = true;
            settings.password = "pw";
        }
        return settings;
    }
    // The bytes between the entry's type header and its terminator.
    static Bytes Body(const Bytes& entry, std::size_t headerSize) {
        // With a one-letter tag and a single handler the header takes 13 bytes: the marker 7E, the
        // tag length, the tag, four bytes of entry length, two more bytes and four of type hash.
        // The byte dropped at the end is the terminator 7B, so the input must be exactly one entry
        // of at least headerSize + 1 bytes.
        return Bytes(entry.begin() + static_cast<std::ptrdiff_t>(headerSize), entry.end() - 1);
    }
};

// Each kind written and read back through the same settings, empty and filled, plain and enciphered.
TEST_F(SaveCollectionsTest, EveryKindRoundTrips) {
    for (bool encrypt : {false, true}) {
        for (bool empty : {false, true}) {
            SCOPED_TRACE(std::string(encrypt ? "enciphered" : "plain") + (empty ? ", empty" : ", filled"));
            const std::vector<int32_t> list = empty ? std::vector<int32_t>{} : std::vector<int32_t>{4, -1, 9};
            engine::Array<std::string> array(empty ? 0 : 2);
            if (!empty) array[1] = "b";
            // In the empty passes only one dimension is zero (0 by 3, and 1 by 0 by 2), so there
            // are no elements but still nonzero lengths to carry. Dimensions are stored as upper
            // bounds, which makes a zero length -1.
            engine::Array2<int32_t> grid(empty ? 0 : 2, 3);
            engine::Array3<float> cube(1, empty ? 0 : 2, 2);
            for (std::size_t n = 0; n < grid.Length(); ++n) grid.At(n) = static_cast<int32_t>(n * 10);
            // Multiples of 0.5 are exact in binary floating point, so the cubes can be compared
            // with plain equality.
            for (std::size_t n = 0; n < cube.Length(); ++n) cube.At(n) = 0.5f * static_cast<float>(n);
            engine::HashSet<std::string> set;
            std::deque<int32_t> queue;
            engine::Stack<int32_t> stack;
            engine::Dictionary<std::string, int32_t> dictionary;
            if (!empty) {
                for (const char* s : {"z", "a", "m"}) set.Add(s);
                queue = {7, 8, 9};
                for (int32_t v : {1, 2, 3}) stack.Push(v);
                dictionary.Add("b", 2);
                dictionary.Add("a", 1);
            }

            SaveWriter writer(Target(encrypt));
            writer.WriteList(list, "list");
            writer.Write(grid, "grid");
            writer.Write(cube, "cube");
            writer.WriteHashSet(set, "set");
            writer.WriteQueue(queue, "queue");
            writer.WriteStack(stack, "stack");
            writer.WriteDictionary(dictionary, "dictionary");

            SaveReader reader(MemoryBytes(writer), Target(encrypt));
            EXPECT_EQ(reader.ReadList<int32_t>("list"), list);
            // The one-dimensional array gets a stream of its own because it is stored with only a
            // count, a form ReadAll leaves out and logs as an error. In the shared stream it would
            // break the zero error count in the following passes.
            SaveWriter arrayWriter(Target(encrypt));
            arrayWriter.Write(array, "array");
            SaveReader arrayReader(MemoryBytes(arrayWriter), Target(encrypt));
            EXPECT_EQ(arrayReader.ReadArray<std::string>("array"), array);
            EXPECT_EQ(reader.ReadArray2D<int32_t>("grid"), grid);
            EXPECT_EQ(reader.ReadArray3D<float>("cube"), cube);
            EXPECT_EQ(reader.ReadHashSet<std::string>("set"), set);
            EXPECT_EQ(reader.ReadQueue<int32_t>("queue"), queue);
            const engine::Stack<int32_t> readStack = reader.ReadStack<int32_t>("stack");
            EXPECT_EQ(readStack, stack);
            if (!empty) {
                // Peek needs an element, so it is checked in the filled passes only. The last
                // value pushed, 3, must be on top again.
                EXPECT_EQ(readStack.Peek(), 3);
            }
            const auto readDictionary = reader.ReadDictionary<std::string, int32_t>("dictionary");
            EXPECT_EQ(readDictionary, dictionary);
            EXPECT_EQ(CountLog(engine::LogType::Error), 0);

            // The untyped snapshot holds the same values.
            const SaveValueCache all = reader.ReadAll();
            // ReadAll runs after the tagged reads, so it has to pick up entries that the reader
            // has already gone past.
            EXPECT_EQ(all.GetList<int32_t>("list"), list);
            EXPECT_EQ(all.GetStack<int32_t>("stack"), stack);
            EXPECT_EQ(all.GetQueue<int32_t>("queue"), queue);
            EXPECT_EQ(all.GetArray2D<int32_t>("grid"), grid);
            EXPECT_EQ(all.GetArray3D<float>("cube"), cube);
            // The extra parentheses keep the comma between the template arguments from splitting
            // the macro's argument in two.
            EXPECT_EQ((all.GetDictionary<std::string, int32_t>("dictionary")), dictionary);
        }
    }
}

// Pins the stored form byte by byte, which a round trip cannot do: a writer and reader that
// changed together would still agree with each other.
TEST_F(SaveCollectionsTest, GoldenBodies) {
    // The int32 hash is checked first, and fatally, because the literals below contain its bytes
    // 56 08 A8 E2. The string hash is spliced in from the table through le instead.
    const int32_t intHash = SaveTypeTable::GetHandlerFor<int32_t>()->hash();
    const int32_t stringHash = SaveTypeTable::GetHandlerFor<std::string>()->hash();
    ASSERT_EQ(ToHex(Hex("56 08 A8 E2")), ToHex({uint8_t(intHash), uint8_t(intHash >> 8), uint8_t(intHash >> 16),
                                               uint8_t(intHash >> 24)}));
    auto le = [](int32_t v) {
        // Lowest byte first; each conversion to uint8_t keeps only the low eight bits of the
        // shifted value.
        return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    {
        SCOPED_TRACE("dictionary: value hash first, then key hash");
        engine::Dictionary<std::string, int32_t> dictionary;
        dictionary.Add("k", 1);
        SaveWriter writer(Memory());
        writer.WriteDictionary(dictionary, "d");
        // The length 17 hex is 23 and counts everything after itself: 2 bytes, two hashes of 4, a
        // body of 12 and the terminator. The body is two zero bytes, the count 1, the key as
        // length 1 and 6B, then the value 1.
        EXPECT_EQ(ToHex(MemoryBytes(writer)),
                  ToHex(Concat({Hex("7E 01 64 17 00 00 00 52 FF 56 08 A8 E2"), le(stringHash),
                                Hex("00 00 01 00 00 00 01 6B 01 00 00 00 7B")})));
    }
    {
        SCOPED_TRACE("2x3 array: rank, upper bounds, row order");
        engine::Array2<int32_t> grid(2, 3);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) grid(i, j) = i * 10 + j;
        SaveWriter writer(Memory());
        writer.Write(grid, "g");
        // Rank 2, then the upper bounds 1 and 2 for lengths 2 and 3. The last index runs fastest,
        // so row 0 gives 0, 1, 2 and row 1 gives 10, 11, 12 (0A, 0B, 0C).
        EXPECT_EQ(ToHex(Body(MemoryBytes(writer), 13)),
                  ToHex(Hex("02 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 "
                            "0A 00 00 00 0B 00 00 00 0C 00 00 00")));
    }
    {
        SCOPED_TRACE("stack: stored bottom up");
        engine::Stack<int32_t> stack;
        for (int32_t v : {1, 2, 3}) stack.Push(v);
        SaveWriter writer(Memory());
        writer.WriteStack(stack, "s");
        // A zero byte, the count 3, then the values in the order they were pushed. Pushing them
        // again in stored order restores the stack with 3 on top.
        EXPECT_EQ(ToHex(Body(MemoryBytes(writer), 13)),
                  ToHex(Hex("00 03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00")));
    }
    {
        SCOPED_TRACE("empty list: byte 0, count 0");
        SaveWriter writer(Memory());
        writer.WriteList(std::vector<int32_t>{}, "l");
        // Even with no elements the body keeps its five bytes, so the length is 2 + 4 + 5 + 1 =
        // 12, or 0C.
        EXPECT_EQ(ToHex(MemoryBytes(writer)), ToHex(Hex("7E 01 6C 0C 00 00 00 53 FF 56 08 A8 E2 00 00 00 00 00 7B")));
        SaveReader reader(MemoryBytes(writer), Memory());
        EXPECT_TRUE(reader.ReadList<int32_t>("l").empty());
    }
}

TEST_F(SaveCollectionsTest, ReadingIntoAnExistingListOrArrayFillsAPrefixInPlace) {
    SaveWriter writer(Memory());
    writer.WriteList(std::vector<int32_t>{1, 2, 3}, "list");
    engine::Array<int32_t> stored(3);
    stored[0] = 1;
    stored[1] = 2;
    stored[2] = 3;
    writer.Write(stored, "array");
    const Bytes bytes = MemoryBytes(writer);

    std::vector<int32_t> list{9, 9, 9, 9, 9};
    SaveReader reader(bytes, Memory());
    reader.ReadInto("list", list);
    // Three stored values go into five slots. The target keeps its size, and the last two slots
    // keep their 9.
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3, 9, 9}));

    // Too short a target fails before anything is filled.
    std::vector<int32_t> shortList{7, 7};
    // Three stored values do not fit two slots, so the size has to be checked before the first
    // element is written; the untouched 7s show that it was.
    EXPECT_THROW(reader.ReadInto("list", shortList), SaveFormatException);
    EXPECT_EQ(shortList, (std::vector<int32_t>{7, 7}));
    engine::Array<int32_t> shortArray(2);
    EXPECT_THROW(reader.ReadInto("array", shortArray), SaveFormatException);
    // The stored array begins with 1, so a 0 here means that not even the first slot was written.
    EXPECT_EQ(shortArray[0], 0);
}

TEST_F(SaveCollectionsTest, HostileCountsAreRejected) {
    struct Case {
        const char* name;
        Bytes count;
    };
    // Read as little-endian int32, the counts are -1 and 65536. Both have to be refused before
    // they are used to size or fill anything.
    const Case cases[] = {{"negative", Hex("FF FF FF FF")}, {"beyond the bytes left", Hex("00 00 01 00")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes entry = Concat({Hex("7E 01 6C 0F 00 00 00 53 FF 56 08 A8 E2 00"), c.count, Hex("01 00 00 00 7B")});
        SaveReader reader(entry, Memory());
        std::vector<int32_t> target(4, 5);
        EXPECT_THROW(reader.ReadInto("l", target), SaveFormatException);
        // The target still holds its four 5s, so the throw came before any element was stored.
        EXPECT_EQ(target, std::vector<int32_t>(4, 5));
        // A fresh reader starts at the beginning of the entry, so this result does not depend on
        // where the failed read stopped.
        SaveReader again(entry, Memory());
        EXPECT_THROW(again.ReadList<int32_t>("l"), SaveFormatException);
    }
}

TEST_F(SaveCollectionsTest, MismatchesAreLoggedAndReadingGoesOn) {
    SaveWriter writer(Memory());
    engine::Dictionary<std::string, int32_t> dictionary;
    writer.WriteDictionary(dictionary, "d");
    engine::Array3<int32_t> cube(1, 1, 2);
    writer.Write(cube, "g");
    SaveReader reader(MemoryBytes(writer), Memory());
    // Key and value types are swapped, so both hashes differ from the requested ones. The
    // dictionary is empty, so no element is decoded with the wrong handler.
    EXPECT_TRUE((reader.ReadDictionary<int32_t, std::string>("d").Count() == 0));
    EXPECT_EQ(CountLog(engine::LogType::Error), 2);  // value and key hash
    // The 1 by 1 by 2 cube is stored with rank 3 and the upper bounds 0, 0 and 1. Length 1 fits a
    // grid made from the first two bounds, 1 by 1.
    EXPECT_EQ(reader.ReadArray2D<int32_t>("g").Length(), 1u);
    EXPECT_EQ(CountLog(engine::LogType::Error), 3);  // the stored rank
}

// Has no save handler, which is all the next test needs from it.
struct Unsaveable {
    int x = 0;
};

TEST_F(SaveCollectionsTest, AValueWithoutAHandlerIsLoggedAndNotSaved) {
    SaveWriter writer(Memory());
    writer.WriteList(std::vector<Unsaveable>{{1}}, "u");
    writer.Write(Unsaveable{}, "v");
    // A missing handler must be noticed before the entry header goes out; otherwise half an entry
    // would stay in the stream. Each of the two writes logs one error and records no tag.
    EXPECT_TRUE(MemoryBytes(writer).empty());
    EXPECT_TRUE(writer.writtenTags().empty());
    EXPECT_EQ(CountLog(engine::LogType::Error), 2);
}

TEST_F(SaveCollectionsTest, ByHandlerBodiesMatchTheReaders) {
    const auto intHandler = SaveTypeTable::GetHandlerFor<int32_t>();
    const auto stringHandler = SaveTypeTable::GetHandlerFor<std::string>();
    engine::Stack<int32_t> stack;
    for (int32_t v : {1, 2, 3}) stack.Push(v);
    engine::Array<int32_t> array(2);
    array[1] = 4;
    engine::Dictionary<std::string, int32_t> dictionary;
    dictionary.Add("x", 5);

    SaveWriter writer(Memory());
    auto entry = [&](const char* tag, SaveCollectionKind kind, const SaveTypeHandler* second, auto&& body) {
        // The header takes the value handler first and the key handler second, and only a
        // dictionary has a second one. The body must be followed by the brace 7B, which the
        // entry's length includes, and then by CloseEntry.
        writer.WriteEntryHeader(tag, kind, intHandler.get(), second);
        body();
        writer.WriteOpenBrace();
        writer.CloseEntry();
    };
    entry("s", SaveCollectionKind::Stack, nullptr, [&] { writer.WriteCollection(Value(stack), intHandler.get()); });
    entry("a", SaveCollectionKind::Array, nullptr, [&] { writer.WriteArray(Value(array), intHandler.get()); });
    entry("d", SaveCollectionKind::Dictionary, stringHandler.get(),
          [&] { writer.WriteDictionary(Value(dictionary), stringHandler.get(), intHandler.get()); });

    SaveReader reader(MemoryBytes(writer), Memory());
    // OpenEntry checks the header and leaves the reader at the body, where the by-handler reads
    // have to begin.
    reader.OpenEntry(SaveCollectionKind::Stack, intHandler.get(), nullptr, "s");
    EXPECT_EQ(reader.ReadCollection(engine::TypeKind::Stack, intHandler.get()).Get<engine::Stack<int32_t>>(), stack);
    reader.OpenEntry(SaveCollectionKind::Array, intHandler.get(), nullptr, "a");
    // A one-dimensional array by handler starts with rank 1 and its upper bound.
    const int64_t body = reader.storage().Position();
    // Two elements have the upper bound 1, so rank and bound happen to be the same number. The
    // position is put back afterwards because ReadArray reads both again.
    EXPECT_EQ(reader.ReadInt32(), 1);
    EXPECT_EQ(reader.ReadInt32(), 1);
    reader.storage().SetPosition(body);
    EXPECT_EQ(reader.ReadArray(intHandler.get()).Get<engine::Array<int32_t>>(), array);
    // OpenEntry takes the value handler before the key handler, while ReadDictionary takes the key
    // handler first.
    reader.OpenEntry(SaveCollectionKind::Dictionary, intHandler.get(), stringHandler.get(), "d");
    EXPECT_EQ((reader.ReadDictionary(stringHandler.get(), intHandler.get()).Get<engine::Dictionary<std::string, int32_t>>()),
              dictionary);
    EXPECT_EQ(reader.ReadAll().GetArray<int32_t>("a"), array);  // the untyped reads take this form
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

// A one-dimensional array saved with its element type stores only its count, which untyped reads
// cannot tell from a rank: they refuse the entry, naming it, instead of returning another array.
// Reading every entry leaves it out and names it in one error line.
TEST_F(SaveCollectionsTest, UntypedReadsRefuseCountFormArrays) {
    struct Case {
        const char* name;
        std::function<void(SaveWriter&)> write;
    };
    // Taken as a rank, the count of four ints would be 4. For {2, 3} the int32s are 2, 2, 3, which
    // looks like rank 2 with upper bounds 2 and 3; for {0} they are 1, 0, which looks like rank 1
    // with a single element. The empty array would have rank 0.
    const Case cases[] = {
        {"four ints", [](SaveWriter& w) { w.Write(engine::Array<int32_t>({5, 6, 7, 8}), "route"); }},
        {"two ints read as rank and bounds", [](SaveWriter& w) { w.Write(engine::Array<int32_t>({2, 3}), "route"); }},
        {"one int read as rank 1", [](SaveWriter& w) { w.Write(engine::Array<int32_t>({0}), "route"); }},
        {"empty", [](SaveWriter& w) { w.Write(engine::Array<int32_t>(0), "route"); }},
        {"texts", [](SaveWriter& w) { w.Write(engine::Array<std::string>({"a", "bc"}), "route"); }},
    };
    for (bool encrypt : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (encrypt ? ", enciphered" : ""));
            SaveWriter writer(Target(encrypt));
            writer.Write(int32_t{1}, "before");
            c.write(writer);
            writer.Write(int32_t{2}, "after");
            SaveReader reader(MemoryBytes(writer), Target(encrypt));
            // ReadObject works on the entry ScanToTag has found. The message has to name the tag
            // and the typed call that can read the entry.
            try {
                ASSERT_TRUE(reader.ScanToTag("route"));
                reader.ReadObject();
                ADD_FAILURE() << "ReadObject read a count-form array";
            } catch (const SaveFormatException& error) {
                EXPECT_NE(std::string(error.what()).find("'route'"), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("ReadArray<T>"), std::string::npos) << error.what();
            }
            // This entry lies before the refused one, so the reader must also be able to go back
            // after the exception.
            EXPECT_EQ(reader.Read<int32_t>("before"), 1);  // the reader stays usable

            // The log keeps growing over all cases, so the counts are taken just before ReadAll
            // and only the difference is checked.
            const int errors = CountLog(engine::LogType::Error);
            const int namingRoute = CountLog(engine::LogType::Error, "'route'");
            const SaveValueCache all = reader.ReadAll();
            EXPECT_EQ(all.Get<int32_t>("before"), 1);
            EXPECT_EQ(all.Get<int32_t>("after"), 2);
            EXPECT_FALSE(all.HasTag("route"));
            EXPECT_EQ(CountLog(engine::LogType::Error) - errors, 1);
            EXPECT_EQ(CountLog(engine::LogType::Error, "'route'") - namingRoute, 1);
        }
    }
    SaveWriter writer(Memory());
    writer.Write(engine::Array<int32_t>({5, 6, 7, 8}), "route");
    SaveReader reader(MemoryBytes(writer), Memory());
    // Given the element type, the same bytes read back in full.
    EXPECT_EQ(reader.ReadArray<int32_t>("route"), engine::Array<int32_t>({5, 6, 7, 8}));
}

}  // namespace
}  // namespace longhaul::test
