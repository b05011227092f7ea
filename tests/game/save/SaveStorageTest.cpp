// Save storages: files (buffered and streamed), preference keys, resources and memory, and what
// a failed save leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "SaveTestUtil.h"
#include "game/save/SaveEncoding.h"
#include "game/save/SaveStorage.h"
#include "platform/io/Application.h"
#include "platform/io/PlayerPrefs.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;

// Runs the same writer and reader against each kind of target that the settings can select: files
// in storage modes 0 and 1, preference keys, packed resources and memory. Save() merges the
// writer's entries with those already stored, while Commit(false) stores the writer's bytes
// without merging. File tests loop over both modes because the two must agree on the result and on
// what they leave behind. Several tests end by checking that the old content survives when a save
// fails or is never committed.
class SaveStorageTest : public SaveTest {
protected:
    static SaveSettings Settings(const std::string& identifier, int storageMode = 0) {
        SaveSettings settings = SaveSettings::FromIdentifier(identifier);
        settings.storageMode = storageMode;
        return settings;
    }

    static void SaveText(const SaveSettings& settings, const std::string& tag, const std::string& text) {
        SaveWriter writer(settings);
        writer.Write(text, tag);
        writer.Save();
    }

    // Directory iteration has no defined order, so the names are sorted to make comparisons
    // stable. The folder must exist, or the iterator throws.
    std::vector<std::string> FilesIn(std::string_view folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(PathOf(folder))) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SaveStorageTest, BufferedAndStreamedFileSavesGiveTheSameBytes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const std::string name = "mode" + std::to_string(mode) + "/cargo.sav";
        WriteFile(name, Fixture("acd.bin"));
        SaveText(Settings(name, mode), "b", "new");
        SaveText(Settings(name, mode), "c", "replaced");
        SaveReader reader(Settings(name, mode));
        // Each save puts its entry in front and drops the old one of that tag: a, c, d becomes b,
        // a, c, d after the first save and c, b, a, d after the second.
        EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"c", "b", "a", "d"}));
        EXPECT_EQ(reader.Read<std::string>("c"), "replaced");
        // The temporary file of a streamed save is gone after the commit.
        EXPECT_EQ(FilesIn("mode" + std::to_string(mode)), std::vector<std::string>{"cargo.sav"});
    }
    EXPECT_EQ(FileBytes("mode0/cargo.sav"), FileBytes("mode1/cargo.sav"));
}

TEST_F(SaveStorageTest, AMergingSaveToAMissingFileCreatesItsFolderAndTheFile) {
    for (int mode : {0, 1}) {
        const std::string name = "new" + std::to_string(mode) + "/deep/p.sav";
        SaveText(Settings(name, mode), "a", "x");
        SaveReader reader(Settings(name, mode));
        EXPECT_EQ(reader.GetTags(), std::vector<std::string>{"a"}) << mode;
    }
}

TEST_F(SaveStorageTest, AppendingAddsTheBytesAfterTheFile) {
    for (int mode : {0, 1}) {
        const std::string name = "append" + std::to_string(mode) + ".log";
        WriteFile(name, Hex("01 02 03"));
        SaveSettings settings = Settings(name, mode);
        settings.append = true;
        SaveWriter writer(settings);
        writer.WriteRaw(Hex("04 05"));
        // Commit(false) is needed here because the bytes are raw and not entries; Save() would try
        // to merge them with a file that holds no entry stream.
        writer.Commit(false);
        EXPECT_EQ(ToHex(FileBytes(name)), "01 02 03 04 05") << mode;
    }
}

TEST_F(SaveStorageTest, ReadingAMissingFileFails) {
    for (int mode : {0, 1}) {
        // The constructor itself throws, before any read. A missing preference key behaves
        // differently and reads as an empty stream.
        EXPECT_THROW(SaveReader(Settings("missing.sav", mode)), SaveIOException) << mode;
    }
}

TEST_F(SaveStorageTest, AWriterDisposedWithoutCommittingLeavesTheTarget) {
    for (int mode : {0, 1}) {
        const std::string name = "kept" + std::to_string(mode) + ".sav";
        WriteFile(name, Fixture("acd.bin"));
        {
            // The inner block destroys the writer before the file is compared, so the check also
            // covers what its destructor does.
            SaveWriter writer(Settings(name, mode));
            writer.Write(std::string("lost"), "a");
        }
        EXPECT_EQ(FileBytes(name), Fixture("acd.bin")) << mode;
    }
}

// A save that fails half-way (the disk refuses more bytes) leaves the previous file whole, and a
// later save succeeds.
TEST_F(SaveStorageTest, AFailedWriteLeavesThePreviousFileIntact) {
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and the storage can turn that into a
    // SaveIOException.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const std::string folder = "killed" + std::to_string(mode);
        const std::string name = folder + "/profile.sav";
        WriteFile(name, Fixture("acd.bin"));
        const std::string big(64 * 1024, 'z');

        rlimit small = previousLimit;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges. 4096 bytes are far less than the 65536 of the text.
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept in a flag and checked once the old limit is back, because the limit
        // applies to every file this process writes, including test output redirected to a file.
        bool failed = false;
        try {
            SaveText(Settings(name, mode), "b", big);
        } catch (const SaveIOException&) {
            failed = true;
        }
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previousLimit), 0);

        EXPECT_TRUE(failed);
        EXPECT_EQ(ToHex(FileBytes(name)), ToHex(Fixture("acd.bin")));
        // Mode 0 must leave nothing beside the target even after a failure. For mode 1 the folder
        // is checked only after the next successful save, which has to end with the target alone.
        if (mode == 0) {
            EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"profile.sav"});
        }

        SaveText(Settings(name, mode), "b", big);
        SaveReader reader(Settings(name, mode));
        EXPECT_EQ(reader.Read<std::string>("b"), big);
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"profile.sav"});
    }
    sigaction(SIGXFSZ, &previousAction, nullptr);
}

TEST_F(SaveStorageTest, PreferenceAppendsMakeOneBase64Text) {
    // The stored "QQ==" is the byte 41. Appending has to decode it, add 42 43 44 and encode all
    // four bytes again, giving "QUJDRA=="; joining the two texts would give "QQ==QkNE", with
    // padding in the middle.
    engine::PlayerPrefs::SetString("log.bin", SaveEncoding::ToBase64(Hex("41")));
    SaveSettings settings = SaveSettings::FromIdentifier("log.bin?location=prefs");
    settings.append = true;
    SaveWriter writer(settings);
    writer.WriteRaw(Hex("42 43 44"));
    writer.Commit(false);
    EXPECT_EQ(engine::PlayerPrefs::GetString("log.bin"), "QUJDRA==");

    // Without the key an append stores the bytes alone.
    SaveSettings fresh = SaveSettings::FromIdentifier("other.bin?location=prefs");
    fresh.append = true;
    SaveWriter first(fresh);
    first.WriteRaw(Hex("41"));
    first.Commit(false);
    EXPECT_EQ(engine::PlayerPrefs::GetString("other.bin"), "QQ==");
}

TEST_F(SaveStorageTest, EntriesRoundTripThroughAPreferenceKey) {
    const SaveSettings settings = SaveSettings::FromIdentifier("slots/p.sav?location=prefs");
    SaveText(settings, "a", "one");
    SaveText(settings, "b", "two");
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("slots/p.sav"));
    SaveReader reader(settings);
    EXPECT_EQ(reader.GetTags(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(reader.Read<std::string>("a"), "one");

    SaveReader missing(SaveSettings::FromIdentifier("none.sav?location=prefs"));
    EXPECT_TRUE(missing.GetTags().empty());
}

TEST_F(SaveStorageTest, APreferenceKeyThatIsNotBase64IsAFormatErrorAndIsKept) {
    engine::PlayerPrefs::SetString("bad.sav", "not base64!");
    const SaveSettings settings = SaveSettings::FromIdentifier("bad.sav?location=prefs");
    // The braces matter: as a statement, SaveReader(settings) with parentheses would declare a new
    // variable named settings instead of constructing a reader from the existing one.
    EXPECT_THROW(SaveReader{settings}, SaveFormatException);
    SaveSettings appending = settings;
    appending.append = true;
    SaveWriter writer(appending);
    writer.WriteRaw(Hex("01"));
    // Appending has to decode the stored text first, so the bad value is found before anything is
    // written and the key keeps its text.
    EXPECT_THROW(writer.Commit(false), SaveFormatException);
    EXPECT_EQ(engine::PlayerPrefs::GetString("bad.sav"), "not base64!");
}

TEST_F(SaveStorageTest, MemoryTargetsNeverExistAndKeepWhatWasCommitted) {
    for (const char* identifier : {"cache.sav?location=memory", "https://example.invalid/p.sav"}) {
        SCOPED_TRACE(identifier);
        SaveWriter writer(SaveSettings::FromIdentifier(identifier));
        EXPECT_FALSE(writer.storage().Exists());
        writer.Write(int32_t{5}, "a");
        writer.Save();
        // The web identifier names no location and still gets a memory storage. The cast to a
        // reference throws if another storage type was chosen.
        auto& memory = dynamic_cast<MemorySaveStorage&>(writer.storage());
        ASSERT_TRUE(memory.committedBytes().has_value());
        EXPECT_EQ(ToHex(*memory.committedBytes()), ToHex(Fixture("int_entry.bin")));
    }
    EXPECT_FALSE(fs::exists(PathOf("cache.sav")));
}

TEST_F(SaveStorageTest, ResourcesAreReadOnlySaveData) {
    const fs::path pack = dataDir() / "pack";
    fs::create_directories(pack / "saves");
    ASSERT_TRUE(engine::FileUtil::WriteAllBytes(pack / "saves" / "start.bytes", Fixture("acd.bin")));
    const std::string previousPack = engine::Application::streamingAssetsPath();
    engine::Application::SetStreamingAssetsPath(pack.string());

    const SaveSettings settings = SaveSettings::FromIdentifier("saves/start.bytes?location=resources");
    {
        SaveReader reader(settings);
        EXPECT_EQ(reader.Read<std::string>("c"), "cargo");
    }
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
    {
        SaveWriter writer(settings);
        EXPECT_FALSE(writer.storage().Exists());
        writer.Commit(false);
    }
    EXPECT_EQ(CountLog(engine::LogType::Error, "read-only"), 2);
    EXPECT_EQ(engine::FileUtil::ReadAllBytes(pack / "saves" / "start.bytes").value(), Fixture("acd.bin"));

    EXPECT_THROW(SaveReader(SaveSettings::FromIdentifier("saves/none.bytes?location=resources")), SaveIOException);
    EXPECT_EQ(CountLog(engine::LogType::Error, "No save data resource"), 1);
    // Another file ending is reported, and the resource is still read by its name.
    SaveReader other(SaveSettings::FromIdentifier("saves/start.txt?location=resources"));
    // The lookup drops the file ending, so "saves/start.txt" finds the resource "saves/start"
    // stored as start.bytes. The wrong ending costs one logged error and not the read.
    EXPECT_EQ(CountLog(engine::LogType::Error, "must end in"), 1);
    EXPECT_EQ(other.GetTags().size(), 3u);
    engine::Application::SetStreamingAssetsPath(previousPack);
}

}  // namespace
}  // namespace longhaul::test
