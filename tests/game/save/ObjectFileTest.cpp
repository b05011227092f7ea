/*
 * Checks that a value with a codec survives the trip to an object file and back, and that bytes
 * which are not such a file are refused. Two small structs get a codec each, which supplies the
 * type mark stored ahead of the value and the order of its fields. Decode must find the mark of
 * the requested type and use up the bytes before it returns a value. Save and Load are held to the
 * same bytes as Encode.
 */
#include <string>
#include <vector>

#include "game/save/ObjectFile.h"
#include "SaveTestUtil.h"

namespace longhaul {

struct RouteLog {
    int32_t trips = 0;
    std::string driver;
    std::vector<float> legs;
    bool operator==(const RouteLog&) const = default;
};

struct FuelNote {
    int32_t litres = 0;
};

// A specialization has to stand in a namespace enclosing its template, so the structs and codecs
// live in longhaul and not in the test namespace.
template <>
struct ObjectFileCodec<RouteLog> {
    static constexpr std::string_view kTypeMark = "Longhaul.Tests.RouteLog";
    static void Write(const RouteLog& value, SaveWriter& writer) {
        writer.WriteInt32(value.trips);
        writer.WriteString(value.driver);
        writer.WriteInt32(static_cast<int32_t>(value.legs.size()));
        for (float leg : value.legs) writer.WriteFloat(leg);
    }
    static RouteLog Read(SaveReader& reader) {
        RouteLog value;
        value.trips = reader.ReadInt32();
        value.driver = reader.ReadString();
        // Passes 4, the size of one stored float, so that the count can be checked against the
        // bytes left before the loop runs.
        const int32_t count = reader.ReadCount(4);
        for (int32_t i = 0; i < count; ++i) value.legs.push_back(reader.ReadFloat());
        return value;
    }
};

template <>
struct ObjectFileCodec<FuelNote> {
    static constexpr std::string_view kTypeMark = "Longhaul.Tests.FuelNote";
    static void Write(const FuelNote& value, SaveWriter& writer) { writer.WriteInt32(value.litres); }
    static FuelNote Read(SaveReader& reader) { return FuelNote{reader.ReadInt32()}; }
};

static_assert(ObjectFileStorable<RouteLog>);
static_assert(!ObjectFileStorable<int32_t>);  // no codec: Encode and Decode do not compile
static_assert(!ObjectFileStorable<std::vector<RouteLog>>);

namespace test {
namespace {

class ObjectFileTest : public SaveTest {};

TEST_F(ObjectFileTest, RoundTripsThroughBytesAndFiles) {
    const RouteLog filled{3, "Ann", {12.5f, 0.0f, 7.25f}};
    // The empty log goes first, covering an empty string and a count of 0; the filled one is then
    // saved over it at the same path.
    for (const RouteLog& log : {RouteLog{}, filled}) {
        SCOPED_TRACE(log.driver);
        EXPECT_EQ(ObjectFile::Decode<RouteLog>(ObjectFile::Encode(log)), log);
        ObjectFile::Save(log, PathOf("logs/route.bin"));
        EXPECT_EQ(ObjectFile::Load<RouteLog>(PathOf("logs/route.bin")), log);
        EXPECT_EQ(FileBytes("logs/route.bin"), ObjectFile::Encode(log));
    }
    // The replace left nothing beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("logs")), std::filesystem::directory_iterator()), 1);
    // File mark 4C 48 4F 46, version 1, name length 0x17 = 23, the 23 characters of the type mark,
    // then 5 as a little-endian int32: 36 bytes.
    EXPECT_EQ(ToHex(ObjectFile::Encode(FuelNote{5})),
              "4C 48 4F 46 01 00 00 00 17 4C 6F 6E 67 68 61 75 6C 2E 54 65 73 74 73 2E 46 75 65 6C 4E 6F 74 65 05 00 00 00");
    EXPECT_EQ(ObjectFile::ReadTypeMark(ObjectFile::Encode(FuelNote{5})), "Longhaul.Tests.FuelNote");
    EXPECT_THROW(ObjectFile::Load<RouteLog>(PathOf("logs/missing.bin")), SaveIOException);
}

// Bytes that are not one whole object file of the requested type are refused before or instead of
// building a value.
TEST_F(ObjectFileTest, RejectsAnythingButAWholeFileOfTheRequestedType) {
    const Bytes good = ObjectFile::Encode(RouteLog{1, "Bo", {2.0f}});
    const Bytes header = Bytes(good.begin(), good.begin() + 8);
    auto with = [](Bytes bytes, std::size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool formatError;  // SaveFormatException rather than ObjectFileException
    };
    // The bytes of good end with a 4-byte count and one 4-byte float, so size() - 8 is the count's
    // low byte: 0x7F claims 127 legs, 508 bytes, with 4 left. Dropping 2 bytes cuts that float in
    // half.
    const Case cases[] = {
        {"empty", {}, false},
        {"another mark", with(good, 0, 'X'), false},
        {"another format version", with(good, 4, 2), false},
        {"header only", header, false},
        {"another type", ObjectFile::Encode(FuelNote{7}), false},
        {"a byte after the value", Concat({good, {0}}), false},
        {"cut inside the value", Bytes(good.begin(), good.end() - 2), true},
        {"a count beyond the bytes left", with(good, good.size() - 8, 0x7F), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.formatError) {
            EXPECT_THROW(ObjectFile::Decode<RouteLog>(c.bytes), SaveFormatException);
        } else {
            EXPECT_THROW(ObjectFile::Decode<RouteLog>(c.bytes), ObjectFileException);
        }
    }
    // The table has shown that this input throws; here the message must name both types.
    try {
        ObjectFile::Decode<RouteLog>(ObjectFile::Encode(FuelNote{7}));
    } catch (const ObjectFileException& error) {
        EXPECT_STREQ(error.what(), "The object file holds a Longhaul.Tests.FuelNote, not the requested Longhaul.Tests.RouteLog");
    }
}

}  // namespace
}  // namespace test
}  // namespace longhaul
