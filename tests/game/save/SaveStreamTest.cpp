// The entry stream: golden bytes, walking, merging, renaming, and malformed streams.
#include <gtest/gtest.h>

#include "game/save/SaveTagIndex.h"
#include "game/save/SaveTypeTable.h"
#include "platform/math/LayerMask.h"
#include "platform/math/Vector3.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

// Checks the binary entry stream byte by byte, both what SaveWriter puts out and what SaveReader
// accepts. An entry is 7E, the tag with its length prefix, an int32 length, a type header, the
// body and a closing 7B; the length counts everything after itself. Bytes come from a memory
// writer, a fixture or hex typed in the test, and go back through a reader. The merging tests save
// to a file with older entries, where Save() puts new entries in front and drops old ones of the
// same tag.
class SaveStreamTest : public SaveTest {
protected:
    // Entries written by a memory writer.
    template <class F>
    Bytes Written(F&& write) {
        SaveWriter writer(Memory());
        write(writer);
        return MemoryBytes(writer);
    }

    // The tag comes from the identifier's own tag parameter, so "tags.sav" without one writes the
    // empty tag. Each call merges into what the file already holds.
    void SaveInt(const std::string& identifier, int32_t value) {
        SaveWriter writer(SaveSettings::FromIdentifier(identifier));
        writer.Write(value, writer.settings().tag());
        writer.Save();
    }
};

TEST_F(SaveStreamTest, TypeHashesMatchTheCheckValues) {
    EXPECT_EQ(SaveTypeTable::HashString(std::string_view("abc")), static_cast<int32_t>(0x7AAF7D48));
    EXPECT_EQ(SaveTypeTable::HashString(std::string_view("System.Int32")), static_cast<int32_t>(0xE2A80856));
    EXPECT_EQ(SaveTypeTable::HashString(std::string_view("UnityEngine.Vector3")), static_cast<int32_t>(0xEC66DC46));
    EXPECT_EQ(SaveTypeTable::HashString(std::string_view("")), 0);
    // The names come from the type registry.
    EXPECT_EQ(SaveTypeTable::HashTypeName(engine::TypeOf<int32_t>()), static_cast<int32_t>(0xE2A80856));
    EXPECT_EQ(SaveTypeTable::HashTypeName(engine::TypeOf<engine::Vector3>()), static_cast<int32_t>(0xEC66DC46));
}

TEST_F(SaveStreamTest, AnIntEntryIsTheSeventeenGoldenBytes) {
    const Bytes golden = Fixture("int_entry.bin");
    ASSERT_EQ(golden.size(), 17u);
    EXPECT_EQ(ToHex(Written([](SaveWriter& w) { w.Write(int32_t{5}, "a"); })), ToHex(golden));

    SaveReader reader(golden, Memory());
    EXPECT_EQ(reader.Read<int32_t>("a"), 5);
    // The length counts five bytes of type header, four of body and the terminator, which makes
    // 10. Marker, tag length, one tag byte and the length field add 7, which gives the 17 bytes of
    // the entry.
    EXPECT_EQ(reader.currentEntry().nextEntry - reader.currentEntry().dataStart, 10);
}

TEST_F(SaveStreamTest, ALongTagGetsATwoByteLengthPrefix) {
    const std::string tag(200, 't');
    const Bytes bytes = Written([&](SaveWriter& w) { w.Write(int32_t{1}, tag); });
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0x7E);
    // The tag length is stored in groups of seven bits, lowest first, with the high bit set while
    // more follow: 200 is 72 + 1 * 128, so 48 with the high bit gives C8, then 01.
    EXPECT_EQ(bytes[1], 0xC8);
    EXPECT_EQ(bytes[2], 0x01);
    EXPECT_EQ(bytes[3], 't');
    SaveReader reader(bytes, Memory());
    EXPECT_EQ(reader.Read<int32_t>(tag), 1);
}

TEST_F(SaveStreamTest, MergingSavesPutNewEntriesFirstAndCopyTheOthersByteForByte) {
    const Bytes stored = Fixture("acd.bin");
    WriteFile("cargo.sav", stored);
    SaveWriter writer(SaveSettings::FromIdentifier("cargo.sav"));
    writer.Write(int32_t{20}, "b");
    writer.Write(int32_t{10}, "a");
    writer.Save();

    const Bytes after = FileBytes("cargo.sav");
    SaveReader reader(after, Memory());
    // The new entries keep the order they were written in, b before a. The stored a is dropped
    // because the writer has written that tag, and c and d follow in their old order.
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_EQ(reader.Read<int32_t>("a"), 10);
    EXPECT_EQ(reader.Read<int32_t>("b"), 20);
    // c and d are the stored bytes from offset 17 on, unchanged, at the end of the new stream.
    const Bytes storedCd(stored.begin() + 17, stored.end());
    ASSERT_GE(after.size(), storedCd.size());
    EXPECT_EQ(ToHex(Bytes(after.end() - static_cast<std::ptrdiff_t>(storedCd.size()), after.end())), ToHex(storedCd));
    EXPECT_EQ(reader.Read<std::string>("c"), "cargo");
}

TEST_F(SaveStreamTest, RepeatedTagsScanFirstHeaderLastAndMergeDropsBoth) {
    const Bytes twice = Written([](SaveWriter& w) {
        w.Write(int32_t{1}, "x");
        w.Write(std::string("two"), "x");
        w.Write(int32_t{3}, "y");
    });
    {
        SaveReader reader(twice, Memory());
        // A read scans from the start and stops at the first x, the int. GetHeaders walks the
        // whole stream, so the later x replaces the earlier one and its type is the string.
        EXPECT_EQ(reader.Read<int32_t>("x"), 1);
        const auto headers = reader.GetHeaders();
        EXPECT_EQ(headers.Count(), 2u);
        EXPECT_EQ(headers.at("x").valueType, SaveTypeTable::HashString(std::string_view("System.String")));
    }
    WriteFile("twice.sav", twice);
    // Writing x once removes both stored copies, since the merge leaves out each stored entry
    // whose tag was written.
    SaveInt("twice.sav?tag=x", 9);
    SaveReader reader(SaveSettings::FromIdentifier("twice.sav"));
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(SaveStreamTest, TheEmptyTagIsOrdinaryAndTagsDifferByCase) {
    SaveInt("tags.sav", 1);
    SaveInt("tags.sav?tag=A", 2);
    SaveInt("tags.sav?tag=a", 3);
    SaveInt("tags.sav", 4);
    SaveReader reader(SaveSettings::FromIdentifier("tags.sav"));
    // After three saves the order is a, A and the empty tag. The fourth save replaces the empty
    // tag's entry and moves it to the front, leaving a and A as they were.
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"", "a", "A"}));
    EXPECT_EQ(reader.Read<int32_t>(""), 4);
    EXPECT_EQ(reader.Read<int32_t>("A"), 2);
}

TEST_F(SaveStreamTest, AnEmptyStreamHasNoEntries) {
    SaveReader reader(Bytes{}, Memory());
    EXPECT_FALSE(reader.NextTag());
    EXPECT_FALSE(reader.ScanToTag("a"));
    EXPECT_TRUE(reader.GetTags().empty());
    EXPECT_FALSE(reader.TagExists(""));

    WriteFile("empty.sav", {});
    SaveInt("empty.sav?tag=a", 5);
    EXPECT_EQ(ToHex(FileBytes("empty.sav")), ToHex(Fixture("int_entry.bin")));
}

TEST_F(SaveStreamTest, AZeroByteEndsTheStreamAndAMergeDropsWhatFollows) {
    const Bytes stream = Concat({Fixture("int_entry.bin"), Hex("00"), Hex("DE AD BE EF")});
    SaveReader reader(stream, Memory());
    EXPECT_EQ(reader.GetTags(), std::vector<std::string>{"a"});

    WriteFile("ended.sav", stream);
    SaveInt("ended.sav?tag=b", 2);
    SaveReader after(SaveSettings::FromIdentifier("ended.sav"));
    EXPECT_EQ(after.GetTags(), (std::vector<std::string>{"b", "a"}));
    // Just the two int entries of 17 bytes remain; the zero byte and the four bytes behind it were
    // not copied.
    EXPECT_EQ(after.GetLength(), 2 * 17);
}

TEST_F(SaveStreamTest, ABadEntryMarkerRaisesAFormatError) {
    const Bytes stream = Concat({Fixture("int_entry.bin"), Hex("41 01 62")});
    // Where an entry must start, 7E opens one and 00 ends the stream; 41 is neither. The first
    // entry is intact, so the error comes only when the walk reaches the second. The scan gets its
    // own reader because this one stops in mid-stream.
    SaveReader reader(stream, Memory());
    EXPECT_THROW(reader.GetTags(), SaveFormatException);
    SaveReader scan(stream, Memory());
    EXPECT_THROW(scan.ScanToTag("missing"), SaveFormatException);
}

TEST_F(SaveStreamTest, RenamingKeepsTheLengthAndLaterEntriesReadable) {
    WriteFile("rename.sav", Fixture("acd.bin"));
    const SaveSettings settings = SaveSettings::FromIdentifier("rename.sav");
    {
        SaveWriter writer(settings);
        // The new tag is two bytes longer and shifts all that follows. The entry length stays 10
        // because it does not count the tag, and later entries stay readable because lengths are
        // relative. The writer now holds the whole renamed stream, so it is committed without a
        // merge.
        ASSERT_TRUE(writer.RenameTag("a", "abc"));
        writer.Commit(false);
    }
    SaveReader reader(settings);
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"abc", "c", "d"}));
    ASSERT_TRUE(reader.ScanToTag("abc"));
    EXPECT_EQ(reader.currentEntry().nextEntry - reader.currentEntry().dataStart, 10);
    EXPECT_EQ(reader.Read<int32_t>("abc"), 1);
    EXPECT_EQ(reader.Read<std::string>("c"), "cargo");
    EXPECT_EQ(reader.Read<engine::Vector3>("d"), engine::Vector3(1, 2, 3));
}

TEST_F(SaveStreamTest, RenamingAnAbsentTagWritesNothing) {
    const Bytes stored = Fixture("acd.bin");
    WriteFile("rename.sav", stored);
    SaveWriter writer(SaveSettings::FromIdentifier("rename.sav"));
    // On a miss the writer stays empty, so callers have to look at the result before they commit.
    EXPECT_FALSE(writer.RenameTag("zz", "yy"));
    EXPECT_TRUE(MemoryBytes(writer).empty());
    // The rename operation commits only when the tag was found; the file stays byte-identical.
    EXPECT_EQ(ToHex(FileBytes("rename.sav")), ToHex(stored));
}

TEST_F(SaveStreamTest, RemovingATagRewritesTheTargetWithoutIt) {
    WriteFile("remove.sav", Fixture("acd.bin"));
    SaveWriter writer(SaveSettings::FromIdentifier("remove.sav"));
    // Marks c as written without writing an entry for it. The merge in Save() then skips the
    // stored c and has nothing to put in its place, which removes it.
    writer.MarkTagWritten("c");
    writer.Save();
    SaveReader reader(SaveSettings::FromIdentifier("remove.sav"));
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(SaveStreamTest, AMissingTagFailsInsteadOfReadingAnotherEntry) {
    SaveReader reader(Fixture("acd.bin"), Memory());
    EXPECT_THROW(reader.Read<int32_t>("b"), SaveTagNotFoundException);
    EXPECT_THROW(reader.Read<engine::Vector3>("zz"), SaveTagNotFoundException);
    SaveReader empty(Bytes{}, Memory());
    EXPECT_THROW(empty.Read<int32_t>("a"), SaveTagNotFoundException);
}

TEST_F(SaveStreamTest, AValueWithoutAHandlerIsLoggedAndNotWritten) {
    WriteFile("mask.sav", Fixture("int_entry.bin"));
    SaveWriter writer(SaveSettings::FromIdentifier("mask.sav?tag=a"));
    writer.Write(engine::LayerMask{}, "a");
    // A failed write must not count its tag as written. If it did, the merge in Save() would drop
    // the stored entry with no replacement, just as a removal does.
    EXPECT_TRUE(writer.writtenTags().empty());
    EXPECT_TRUE(MemoryBytes(writer).empty());
    EXPECT_EQ(CountLog(engine::LogType::Error, "UnityEngine.LayerMask"), 1);
    writer.Save();
    // The stored entry of that tag stays as it was.
    EXPECT_EQ(FileBytes("mask.sav"), Fixture("int_entry.bin"));

    SaveReader reader(Fixture("int_entry.bin"), Memory());
    EXPECT_EQ(reader.Read<engine::LayerMask>("a").value, 0);
    EXPECT_EQ(CountLog(engine::LogType::Error, "UnityEngine.LayerMask"), 2);
}

TEST_F(SaveStreamTest, CommittingOverAByteImageMergesItsEntries) {
    SaveWriter writer(SaveSettings::FromIdentifier("over.sav"));
    writer.Write(std::string("fresh"), "c");
    writer.CommitOver(Fixture("acd.bin"));
    SaveReader reader(SaveSettings::FromIdentifier("over.sav"));
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"c", "a", "d"}));
    EXPECT_EQ(reader.Read<std::string>("c"), "fresh");
}

TEST_F(SaveStreamTest, KeyBytesDescribeStoredTypes) {
    auto intHandler = SaveTypeTable::GetHandlerFor<int32_t>();
    auto stringHandler = SaveTypeTable::GetHandlerFor<std::string>();
    const auto bytes = SaveKeyBytes::Make(SaveCollectionKind::Dictionary, intHandler.get(), stringHandler.get());
    // The bytes are the kind, the value type and the key type, in that order: 82 for a dictionary,
    // 2 for int values, 1 for string keys. Describe prints the key first, as a type name does. 124
    // fills the kind of a single value and the key where there is none.
    EXPECT_EQ(bytes, (std::array<uint8_t, 3>{82, 2, 1}));
    EXPECT_EQ(SaveKeyBytes::Make(SaveCollectionKind::Single, intHandler.get()), (std::array<uint8_t, 3>{124, 2, 124}));
    EXPECT_EQ(SaveKeyBytes::Describe(124, 2, 124), "System.Int32");
    EXPECT_EQ(SaveKeyBytes::Describe(81, 11, 124), "UnityEngine.Vector3[]");
    EXPECT_EQ(SaveKeyBytes::Describe(82, 2, 1), "Dictionary<System.String,System.Int32>");
    EXPECT_EQ(SaveKeyBytes::Describe(83, 1, 124), "List<System.String>");
}

TEST_F(SaveStreamTest, KindAndHashMismatchesAreLoggedAndTheBodyIsStillRead) {
    SaveReader reader(Fixture("int_entry.bin"), Memory());
    // The four body bytes are taken as they are, so the int 5 comes back as the float with the
    // same bits and is not converted to 5.0.
    EXPECT_EQ(reader.Read<float>("a"), std::bit_cast<float>(5));
    EXPECT_EQ(CountLog(engine::LogType::Error, "stored value type differs"), 1);
    const Bytes arrayEntry = Written([](SaveWriter& w) { w.Write(engine::Array<int32_t>{7, 8}, "v"); });
    SaveReader arrays(arrayEntry, Memory());
    EXPECT_EQ(arrays.Read<int32_t>("v"), 2);  // the count, read as a single value
    EXPECT_EQ(CountLog(engine::LogType::Error, "single value was requested"), 1);
}

TEST_F(SaveStreamTest, HeadersAcceptBuiltInKeyBytesAndDictionaryForms) {
    struct Case {
        const char* name;
        Bytes header;
        SaveCollectionKind kind;
        const char* value;
        const char* key;
    };
    // After an optional kind byte, a type is given either as one key byte or as FF and a four-byte
    // hash. In "52 FF ..." a single FF covers both hashes, value first. In "79 51 0B" the cipher
    // marker comes before the kind 51 and the type 0B. These are bare headers without tag or
    // length, so the test calls ReadEntryHeader directly.
    const Case cases[] = {
        {"key byte of int", Hex("02"), SaveCollectionKind::Single, "System.Int32", nullptr},
        {"list by hash", Concat({Hex("53 FF"), Hex("EE F1 E9 FD")}), SaveCollectionKind::List, "System.String", nullptr},
        {"dictionary by hashes", Concat({Hex("52 FF 56 08 A8 E2 EE F1 E9 FD")}), SaveCollectionKind::Dictionary,
         "System.Int32", "System.String"},
        {"dictionary by key bytes", Hex("52 02 01"), SaveCollectionKind::Dictionary, "System.Int32", "System.String"},
        {"cipher marker first", Hex("79 51 0B"), SaveCollectionKind::Array, "UnityEngine.Vector3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveReader reader(c.header, Memory());
        const TarnHeader header = reader.ReadEntryHeader();
        EXPECT_EQ(header.collectionType, c.kind);
        EXPECT_EQ(header.valueType, SaveTypeTable::HashString(std::string_view(c.value)));
        EXPECT_EQ(header.keyType, c.key ? SaveTypeTable::HashString(std::string_view(c.key)) : 0);
    }
    SaveReader cipher(Hex("79 51 0B"), Memory());
    const TarnHeader header = cipher.ReadEntryHeader();
    EXPECT_TRUE(header.settings.encrypt);
    EXPECT_EQ(header.settings.encryptionType, 1);

    // 65 and 50 are accepted neither as a kind nor as a type. "52 FE" gets past the dictionary
    // kind and fails on its value type.
    for (const Bytes& bad : {Hex("65"), Hex("50"), Hex("52 FE")}) {
        SaveReader reader(bad, Memory());
        EXPECT_THROW(reader.ReadEntryHeader(), SaveFormatException) << ToHex(bad);
    }
}

TEST_F(SaveStreamTest, ADictionaryHeaderHoldsTheValueHashFirst) {
    auto intHandler = SaveTypeTable::GetHandlerFor<int32_t>();
    auto stringHandler = SaveTypeTable::GetHandlerFor<std::string>();
    const Bytes bytes = Written([&](SaveWriter& w) {
        w.WriteEntryHeader("d", SaveCollectionKind::Dictionary, intHandler.get(), stringHandler.get());
    });
    // The first 7 bytes are skipped: the marker, the tag length, the one-byte tag "d" and the
    // four-byte length. What is left is the type header.
    EXPECT_EQ(ToHex(Bytes(bytes.begin() + 7, bytes.end())), "52 FF 56 08 A8 E2 EE F1 E9 FD");
}

TEST_F(SaveStreamTest, ArraysStoreTheirLengthThenTheElements) {
    const Bytes bytes = Written([](SaveWriter& w) { w.Write(engine::Array<int32_t>{7, -1}, "v"); });
    EXPECT_EQ(ToHex(bytes), "7E 01 76 13 00 00 00 51 FF 56 08 A8 E2 02 00 00 00 07 00 00 00 FF FF FF FF 7B");
    SaveReader reader(bytes, Memory());
    EXPECT_EQ(reader.ReadArray<int32_t>("v"), (engine::Array<int32_t>{7, -1}));
    EXPECT_EQ(reader.ReadArray<int32_t>("v"), (engine::Array<int32_t>{7, -1}));
}

TEST_F(SaveStreamTest, ReadAllGivesEveryEntrysValue) {
    SaveReader reader(Fixture("acd.bin"), Memory());
    auto all = reader.ReadAll();
    ASSERT_EQ(all.Count(), 3u);
    EXPECT_EQ(all.at("a").Get<int32_t>(), 1);
    EXPECT_EQ(all.at("c").Get<std::string>(), "cargo");
    EXPECT_EQ(all.at("d").Get<engine::Vector3>(), engine::Vector3(1, 2, 3));
}

// An entry from its tag and its content (type header, body, terminator).
Bytes Entry(const std::string& tag, const Bytes& content) {
    // The single length byte is right for tags of up to 127 bytes; longer ones need the two-byte
    // prefix. The content passed in has to include its own type header and terminator, because the
    // length written below covers just that.
    Bytes entry = {0x7E, static_cast<uint8_t>(tag.size())};
    entry.insert(entry.end(), tag.begin(), tag.end());
    const auto length = static_cast<uint32_t>(content.size());
    for (int i = 0; i < 4; ++i) entry.push_back(static_cast<uint8_t>(length >> (8 * i)));
    entry.insert(entry.end(), content.begin(), content.end());
    return entry;
}

TEST_F(SaveStreamTest, ObjectReadsBuildArraysAndCollectionsFromTheStoredForm) {
    // Rank 2, upper bounds 1 and 2: a 2 x 3 array of int, last index varying fastest.
    const Bytes grid = Entry("m", Hex("51 FF 56 08 A8 E2  02 00 00 00  01 00 00 00  02 00 00 00"
                                      "00 00 00 00  01 00 00 00  02 00 00 00  03 00 00 00  04 00 00 00  05 00 00 00 7B"));
    const Bytes list = Entry("l", Hex("53 FF 56 08 A8 E2  00  01 00 00 00  2A 00 00 00  7B"));
    const Bytes dictionary = Entry("d", Hex("52 FF 56 08 A8 E2 EE F1 E9 FD  00 00  01 00 00 00  02 6B 6D  10 00 00 00 7B"));
    using Map = engine::Dictionary<std::string, int32_t>;
    engine::TypeOf<Map>();  // dictionary types exist once the program names them
    SaveReader reader(Concat({grid, list, dictionary}), Memory());
    auto all = reader.ReadAll();

    ASSERT_TRUE(all.at("m").Is<engine::Array2<int32_t>>());
    const auto& matrix = all.at("m").Get<engine::Array2<int32_t>>();
    EXPECT_EQ(matrix.GetLength(0), 2u);
    EXPECT_EQ(matrix.GetLength(1), 3u);
    // With three columns, element (row, column) sits at row * 3 + column, and the stored values
    // are their own positions: (0, 2) is 2 and (1, 0) is 3.
    EXPECT_EQ(matrix(0, 2), 2);
    EXPECT_EQ(matrix(1, 0), 3);

    ASSERT_TRUE(all.at("l").Is<std::vector<int32_t>>());
    EXPECT_EQ(all.at("l").Get<std::vector<int32_t>>(), std::vector<int32_t>{42});

    ASSERT_TRUE(all.at("d").Is<Map>());
    EXPECT_EQ(all.at("d").Get<Map>().at("km"), 16);
}

TEST_F(SaveStreamTest, ObjectArrayReadsAcceptOnlyRanksOneToThree) {
    // Read as int32 these ranks are 0, 4, -1 and the smallest negative number.
    for (const char* rank : {"00 00 00 00", "04 00 00 00", "FF FF FF FF", "00 00 00 80"}) {
        SCOPED_TRACE(rank);
        SaveReader reader(Entry("r", Concat({Hex("51 FF 56 08 A8 E2"), Hex(rank), Hex("00 00 00 00 7B")})), Memory());
        ASSERT_TRUE(reader.NextTag());
        EXPECT_THROW(reader.ReadObject(), SaveFormatException);
    }
    // Bounds whose product exceeds the entry.
    SaveReader huge(Entry("r", Hex("51 FF 56 08 A8 E2 03 00 00 00 FF 03 00 00 FF 03 00 00 FF 03 00 00 7B")), Memory());
    ASSERT_TRUE(huge.NextTag());
    // An upper bound of 3FF means 1024 elements per dimension, so 1024 * 1024 * 1024 is 2^30 ints.
    // Their size is 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size check done in 32
    // bits would let this entry pass.
    EXPECT_THROW(huge.ReadObject(), SaveFormatException);
}

TEST_F(SaveStreamTest, TheTagCacheIsDroppedWhenTheTargetIsRewritten) {
    SaveInt("cached.sav?tag=a", 1);
    SaveInt("cached.sav?tag=b", 2);
    const SaveSettings settings = SaveSettings::FromIdentifier("cached.sav");
    // The index is kept per full path and outlives the readers, so a save to the same path has to
    // discard it.
    SaveTagIndex::Build(settings);
    ASSERT_NE(SaveTagIndex::Find(settings.identifier.fullPath), nullptr);
    {
        SaveReader reader(settings);
        EXPECT_EQ(reader.Read<int32_t>("a"), 1);
    }
    // A longer entry in front moves every other entry.
    {
        SaveWriter writer(settings);
        // The new entry takes 117 bytes and goes to the front, so a moves from offset 17 to 134. A
        // reader that still used the old positions would start in the middle of the long text.
        writer.Write(std::string(100, 'x'), "long");
        writer.Save();
    }
    EXPECT_EQ(SaveTagIndex::Find(settings.identifier.fullPath), nullptr);
    SaveReader reader(settings);
    EXPECT_EQ(reader.Read<int32_t>("a"), 1);
    EXPECT_EQ(reader.Read<int32_t>("b"), 2);
}

// Corrupted streams of every kind raise SaveFormatException: never a crash, a huge allocation or
// a read outside the data (the sanitizers watch these).
TEST_F(SaveStreamTest, TruncatedAndCorruptedStreamsRaiseFormatErrors) {
    const Bytes good = Written([](SaveWriter& w) {
        w.Write(std::string("manifest"), "s");
        w.Write(engine::Array<engine::Vector3>{{1, 2, 3}, {4, 5, 6}}, "v");
        w.Write(engine::Array<std::string>{"a", "bc"}, "t");
    });
    auto readAll = [](const Bytes& bytes) {
        SaveReader reader(bytes, SaveSettings(SaveLocation::Memory));
        (void)reader.Read<std::string>("s");
        (void)reader.ReadArray<engine::Vector3>("v");
        (void)reader.ReadArray<std::string>("t");
    };
    ASSERT_NO_THROW(readAll(good));

    // Every truncation (but of the last terminator, which no read needs).
    for (std::size_t size = 1; size + 1 < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        // Both errors are right, depending on the cut. At 22 bytes the entry "s" is complete and
        // the stream is valid but short, so "v" is not found; a cut inside an entry is a format
        // error. Another exception type fails the test.
        try {
            readAll(cut);
            ADD_FAILURE() << "no error at size " << size;
        } catch (const SaveFormatException&) {
        } catch (const SaveTagNotFoundException&) {
        }
    }

    struct Corruption {
        const char* name;
        std::size_t offset;  // of the int32 that is replaced
        uint32_t value;
    };
    const std::size_t stringEntry = 0;
    // Entry "s" is a marker, two tag bytes, the length, FF with the hash, the prefix with eight
    // letters, and the terminator: 22 bytes.
    const std::size_t vectorEntry = 1 + 2 + 4 + 5 + 9 + 1;  // after entry "s"
    // Past the tag, the length, the kind byte 51 and FF with the hash, the count sits at 22 + 13 =
    // 35. The 24 in the next offset is two vectors of 12 bytes.
    const std::size_t vectorCount = vectorEntry + 3 + 4 + 1 + 5;
    const std::size_t textEntry = vectorCount + 4 + 24 + 1;
    const std::size_t textCount = textEntry + 3 + 4 + 1 + 5;
    // 0xFFFFFFF0 is -16 as an int32. The count of 3 is the narrow case: three vectors need 36
    // bytes and the entry holds 24, but the next entry has more than enough bytes to fill the gap.
    // The count therefore has to be checked against the end of the entry and not the end of the
    // stream.
    const Corruption corruptions[] = {
        {"negative entry length", stringEntry + 3, 0xFFFFFFF0u},
        {"huge array count", vectorCount, 0x7FFFFFFFu},
        {"negative array count", vectorCount, 0x80000000u},
        {"count just too large", vectorCount, 3},
        {"huge text array count", textCount, 0x40000000u},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        ASSERT_LE(c.offset + 4, bad.size());
        for (int i = 0; i < 4; ++i) bad[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        EXPECT_THROW(readAll(bad), SaveFormatException);
    }

    // A length past the data ends the walk after that entry: later tags are not found.
    Bytes longEntry = good;
    // Writes the length 0x7FFFFFFF, lowest byte first. Unlike the negative length above, it is not
    // a format error: "s" still reads, and the failure comes from a tag that can no longer be
    // reached.
    for (int i = 0; i < 4; ++i) longEntry[vectorEntry + 3 + i] = i == 3 ? 0x7F : 0xFF;
    EXPECT_THROW(readAll(longEntry), SaveTagNotFoundException);

    // A text length prefix longer than the data, and one of more than five bytes.
    SaveReader longText(Concat({Hex("7E 01 73 0A 00 00 00 FF EE F1 E9 FD"), Hex("FF FF FF FF 07 7B")}), Memory());
    // The prefix FF FF FF FF 07 decodes to 2147483647, the largest int32, so the length must be
    // compared with the remaining data before any text is allocated.
    EXPECT_THROW(longText.Read<std::string>("s"), SaveFormatException);
    // Five bytes with the high bit set ask for a sixth, more than an int32 needs, so decoding has
    // to stop there.
    SaveReader endless(Concat({Hex("7E 01 73 0B 00 00 00 FF EE F1 E9 FD"), Hex("80 80 80 80 80 01 7B")}), Memory());
    EXPECT_THROW(endless.Read<std::string>("s"), SaveFormatException);
}

TEST_F(SaveStreamTest, TruncatedFilesRaiseFormatErrorsThroughTheFileStorage) {
    const Bytes stored = Fixture("acd.bin");
    WriteFile("cut.sav", Bytes(stored.begin(), stored.end() - 5));
    for (int mode : {0, 1}) {
        SaveSettings settings = SaveSettings::FromIdentifier("cut.sav");
        settings.storageMode = mode;
        SaveReader reader(settings);
        EXPECT_EQ(reader.Read<int32_t>("a"), 1) << mode;
        // The five missing bytes are the terminator and the last four of the vector's twelve, so z
        // is gone. Entry a lies before the cut and still reads, which shows that opening a damaged
        // file does not fail by itself.
        EXPECT_THROW(reader.Read<engine::Vector3>("d"), SaveFormatException) << mode;
    }
}

}  // namespace
}  // namespace longhaul::test
