// Runs of values: plain numbers go out and come in as one block of bytes, which must be the bytes
// of the one-value-at-a-time form; every other element type keeps its handler's own form.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

// Builds the same entries in two ways, through the ordinary write calls and one value at a time
// through the handler, and compares the bytes.
class SaveRunsTest : public SaveTest {
protected:
    template <class T>
    static std::vector<T> EdgeValues() {
        using Limits = std::numeric_limits<T>;
        // Uses lowest and not min, because for floating-point types min is the smallest positive
        // normal value. Integers get five values and floating-point types eight.
        std::vector<T> values = {T{0}, T{1}, Limits::max(), Limits::lowest(), static_cast<T>(Limits::max() / 3)};
        if constexpr (std::is_floating_point_v<T>) {
            values.push_back(static_cast<T>(-0.0));
            values.push_back(Limits::infinity());
            values.push_back(Limits::denorm_min());
        }
        return values;
    }

    // A list, a one-dimensional array and a two-dimensional array entry written one value at a
    // time through the handler's by-Value form, the form the format defines.
    template <class T>
    static Bytes OneValueAtATime(const std::vector<T>& values) {
        SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
        SaveWriter writer(Memory());
        // The list body is a zero byte, the count and then the values.
        writer.WriteEntryHeader("l", SaveCollectionKind::List, handler.get());
        writer.WriteByte(0);
        writer.WriteInt32(static_cast<int32_t>(values.size()));
        for (const T& value : values) handler->Write(Value(value), writer);
        writer.WriteOpenBrace();
        writer.CloseEntry();
        writer.WriteEntryHeader("a", SaveCollectionKind::Array, handler.get());
        // The array saved with its element type has only a count before its values, with no rank
        // or bounds.
        writer.WriteInt32(static_cast<int32_t>(values.size()));
        for (const T& value : values) handler->Write(Value(value), writer);
        writer.WriteOpenBrace();
        writer.CloseEntry();
        writer.WriteEntryHeader("m", SaveCollectionKind::Array, handler.get());
        // Rank 2 and the upper bounds 0 and size - 1 describe a grid of one row. Five int32 values
        // give the bounds 0 and 4, matching the grid in CheckPlainRuns.
        writer.WriteInt32(2);
        writer.WriteInt32(0);
        writer.WriteInt32(static_cast<int32_t>(values.size()) - 1);
        for (const T& value : values) handler->Write(Value(value), writer);
        writer.WriteOpenBrace();
        writer.CloseEntry();
        return MemoryBytes(writer);
    }

    // First requires the block-written bytes to equal the one-value form, then reads those bytes
    // back through the typed readers, so both directions are tied to the same layout.
    template <class T>
    void CheckPlainRuns() {
        SCOPED_TRACE(SaveTypeTable::NameOf<T>());
        const std::vector<T> values = EdgeValues<T>();
        // A single row as long as the list, so flat index i holds values[i] and the run of
        // elements is the same in all three entries.
        engine::Array2<T> grid(std::size_t{1}, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) grid.At(i) = values[i];
        SaveWriter writer(Memory());
        writer.WriteList(values, "l");
        writer.Write(engine::Array<T>(values), "a");
        writer.Write(grid, "m");
        const Bytes bytes = MemoryBytes(writer);
        EXPECT_EQ(ToHex(bytes), ToHex(OneValueAtATime(values)));

        SaveReader reader(bytes, Memory());
        auto same = [&](const auto& read) {
            // The sizes must match before the loop, which advances the iterator by values.size()
            // steps. The ASSERT leaves only the lambda, so the remaining collections are still
            // checked.
            ASSERT_EQ(static_cast<std::size_t>(std::distance(read.begin(), read.end())), values.size());
            auto it = read.begin();
            for (std::size_t i = 0; i < values.size(); ++i, ++it) {
                // Compared by bytes: -0.0 must stay -0.0.
                EXPECT_EQ(std::memcmp(&values[i], &*it, sizeof(T)), 0) << i;
            }
        };
        same(reader.ReadList<T>("l"));
        same(reader.ReadArray<T>("a"));
        same(reader.ReadArray2D<T>("m"));
    }
};

TEST_F(SaveRunsTest, PlainNumberRunsAreTheBytesOfTheOneValueForm) {
    // Only the types of the tuple's values matter, not the values. The fold calls CheckPlainRuns
    // once for each of the ten types, from left to right.
    std::apply([&](auto... type) { (CheckPlainRuns<decltype(type)>(), ...); },
               std::tuple<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double>{});
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

// An int32 handler with a body of its own (7-bit encoded): a run through it is never a block copy.
class VarIntHandler final : public TypedSaveHandler<int32_t> {
public:
    void WriteTyped(const int32_t& value, SaveWriter& writer) const override {
        // The cast makes a negative number a large unsigned one, which takes five bytes in this
        // encoding.
        writer.Write7BitEncodedInt(static_cast<uint32_t>(value));
    }
    int32_t ReadTyped(SaveReader& reader) const override {
        uint32_t value = 0;
        // Each byte adds seven bits, lowest group first, and a clear high bit ends the number. For
        // AC 02 the first byte gives 2C hex, or 44, and the second gives 2 << 7 = 256, together
        // 300.
        for (int shift = 0;; shift += 7) {
            const uint8_t b = reader.ReadByte();
            value |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return static_cast<int32_t>(value);
        }
    }
};

TEST_F(SaveRunsTest, AHandlerWithItsOwnBodyKeepsItInRuns) {
    const VarIntHandler handler;
    const std::vector<int32_t> values = {1, 300, 2};
    SaveWriter writer(Memory());
    // The handler is passed in explicitly, so the run must go through it although the element type
    // is a plain int32.
    writer.WriteList(values, "l", handler);
    const Bytes bytes = MemoryBytes(writer);
    const Bytes header = Hex("7E 01 6C 10 00 00 00 53 FF 56 08 A8 E2");
    // The three values take 01, AC 02 and 02, four bytes where a block copy would take twelve. The
    // length is 2 + 4 + 5 + 4 + 1 = 16, or 10 hex.
    EXPECT_EQ(ToHex(bytes), ToHex(Concat({header, Hex("00 03 00 00 00 01 AC 02 02 7B")})));

    SaveReader reader(bytes, Memory());
    // The header carries the usual int32 hash and cannot tell the two encodings apart, so the
    // reader has to be given the same handler.
    reader.OpenEntry(SaveCollectionKind::List, &handler, nullptr, "l");
    EXPECT_EQ(reader.ReadListBody<int32_t>(handler), values);
}

// Plain runs beside element types read through the object handler, a dictionary and single
// values, plain and enciphered: every entry after a block run starts where the run ends.
TEST_F(SaveRunsTest, EntriesAfterBlockRunsReadBackInAMixedStream) {
    const std::vector<int32_t> numbers = {5, -6, 7};
    // Each element has a different type, so there is no common element size and the object handler
    // has to record what each one is.
    const std::vector<Value> objects = {Value(int32_t{1}), Value(std::string("depot")), Value(2.5)};
    engine::Dictionary<std::string, int32_t> loads;
    loads.Add("north", 3);
    loads.Add("south", 4);
    for (bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "enciphered" : "plain");
        SaveSettings settings = Memory();
        settings.encrypt = encrypt;
        settings.password = "pw";
        SaveWriter writer(settings);
        writer.WriteList(numbers, "numbers");
        writer.WriteList(objects, "objects");
        writer.Write(engine::Array<double>({1.5, -2.0}), "doubles");
        writer.WriteDictionary(loads, "loads");
        writer.WriteList(std::vector<int64_t>{}, "empty");
        writer.Write(std::string("after"), "last");
        const Bytes bytes = MemoryBytes(writer);

        SaveReader reader(bytes, settings);
        // Reading the final entry first makes the reader pass over all the others, block runs
        // included; the next read then has to find an earlier entry again.
        EXPECT_EQ(reader.Read<std::string>("last"), "after");
        EXPECT_EQ(reader.ReadList<int32_t>("numbers"), numbers);
        const std::vector<Value> back = reader.ReadList<Value>("objects");
        // Stops the test before the indexing below if elements are missing.
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[0].As<int32_t>(), 1);
        EXPECT_EQ(back[1].As<std::string>(), "depot");
        EXPECT_EQ(back[2].As<double>(), 2.5);
        const engine::Array<double> doubles = reader.ReadArray<double>("doubles");
        EXPECT_EQ(doubles, engine::Array<double>({1.5, -2.0}));
        const auto readLoads = reader.ReadDictionary<std::string, int32_t>("loads");
        EXPECT_EQ(readLoads.Count(), 2u);
        EXPECT_TRUE(reader.ReadList<int64_t>("empty").empty());

        // The walk sees every entry in order.
        std::vector<std::string> tags;
        // The tagged reads have moved the reader, so the walk has to start again from the
        // beginning. An entry with a wrong length would shift the tags that follow it.
        reader.Reset();
        while (reader.NextTag()) tags.push_back(reader.currentEntry().tag);
        EXPECT_EQ(tags, (std::vector<std::string>{"numbers", "objects", "doubles", "loads", "empty", "last"}));
    }
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

}  // namespace
}  // namespace longhaul::test
