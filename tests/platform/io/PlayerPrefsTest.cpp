/*
 * Takes preferences through set, save and a simulated restart, and checks both the values read
 * back and what is left in the data folder. prefs.json maps each key to an object holding a type
 * and a value. It is loaded at the first use of PlayerPrefs, so the cases put their damaged or
 * foreign file in place before that first call, and use Restart() or Reload() to force another
 * load. A file that cannot be parsed is renamed aside, a bad entry is dropped alone, and a file
 * that could not be read is never saved over.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "IoTestSupport.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/ReadProbe.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadText;

class PlayerPrefsTest : public test::PlatformTest {
protected:
    fs::path prefsFile() const { return dataDir() / "prefs.json"; }
    // What a restart of the game does: forget the in-memory prefs, keep the data folder.
    void Restart() {
        // The resets come first and the data path is set after them, so the next use of
        // PlayerPrefs loads from this test's folder whatever the resets did to the path.
        RunResets();
        Application::SetPersistentDataPath(dataDir().string());
    }
};

TEST_F(PlayerPrefsTest, SavedValuesSurviveARestart) {
    PlayerPrefs::SetInt("coins", -42);
    PlayerPrefs::SetFloat("volume", 0.75f);
    // The two-byte UTF-8 letter, the quotes and the newline test the escaping on the way out and
    // back.
    PlayerPrefs::SetString("profile", "Ana \xC3\xB1 \"quoted\"\n");
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    ASSERT_TRUE(PlayerPrefs::Save());

    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), -42);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("profile"), "Ana \xC3\xB1 \"quoted\"\n");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(log().entries().size(), 0u);
}

TEST_F(PlayerPrefsTest, UnsavedChangesAreLostOnRestart) {
    PlayerPrefs::SetInt("kept", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("unsaved", 2);
    // Deletions wait for Save() just as new values do, so this key is back after the restart.
    PlayerPrefs::DeleteKey("kept");
    Restart();
    EXPECT_TRUE(PlayerPrefs::HasKey("kept"));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
}

TEST_F(PlayerPrefsTest, FloatsReadBackBitExact) {
    const float values[] = {
        0.1f,
        1.0f / 3.0f,
        -0.0f,
        3.4028235e38f,
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::lowest(),
        16777217.0f,
        123456.789f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    // Infinities and NaN have no number form in JSON, so these values also check that the file
    // format has its own way to hold them.
    for (size_t i = 0; i < std::size(values); ++i) PlayerPrefs::SetFloat("f" + std::to_string(i), values[i]);
    PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(PlayerPrefs::Save());

    Restart();
    for (size_t i = 0; i < std::size(values); ++i) {
        // The bits are compared because -0.0f == 0.0f would hide a lost sign. The default of 99 is
        // not among the values, so a missing key cannot pass for a stored one. NaN is checked
        // apart, and only for being NaN.
        const float read = PlayerPrefs::GetFloat("f" + std::to_string(i), 99.0f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(values[i])) << values[i];
    }
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
}

TEST_F(PlayerPrefsTest, MissingKeysAndOtherTypesGiveTheDefault) {
    PlayerPrefs::SetInt("int", 7);
    PlayerPrefs::SetFloat("float", 2.5f);
    PlayerPrefs::SetString("string", "text");

    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    // Types are not converted, not even from int to float: a key of another type acts like a
    // missing one and gives the caller's default.
    EXPECT_EQ(PlayerPrefs::GetInt("string", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("float", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("int", "dflt"), "dflt");

    // Setting another type replaces the key.
    PlayerPrefs::SetString("int", "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("int"), "now text");
}

TEST_F(PlayerPrefsTest, InvalidUtf8IsRefusedAndLosesNothing) {
    PlayerPrefs::SetString("name", "good");
    // \\xFF can never occur in UTF-8, and the \\xC3 in the key below starts a two-byte character
    // that is not finished. Both calls are refused when setting, so the earlier value stays and
    // Save() still succeeds.
    PlayerPrefs::SetString("name", "bad \xFF");
    PlayerPrefs::SetInt("bad key \xC3", 1);
    EXPECT_EQ(CountLog(LogType::Error, "UTF-8"), 2);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "good");
    EXPECT_FALSE(PlayerPrefs::HasKey("bad key \xC3"));
    EXPECT_TRUE(PlayerPrefs::Save());
}

TEST_F(PlayerPrefsTest, UnreadableFileIsReportedAndKeptAsideUnchanged) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated JSON", R"({"a": {"type": "int", "val)"},
        {"not an object", R"([1, 2, 3])"},
        {"binary junk", std::string("\0\x01\x02 garbage", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        // The order counts: memory is cleared once the folder is empty, then the damaged file is
        // written, and only then does the capture start. HasKey below is the first use and
        // triggers the load, so the single captured entry comes from it.
        Restart();
        ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), c.bytes));
        LogCapture capture;

        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_TRUE(capture.Contains(LogType::Error, prefsFile().string()));
        // The listing has just one name, so prefs.json itself is gone: it was renamed, not copied.
        EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json.corrupt-1"});
        EXPECT_EQ(ReadText(dataDir() / "prefs.json.corrupt-1"), c.bytes);
    }
}

TEST_F(PlayerPrefsTest, AnInvalidEntryIsDroppedWithAWarningNamingIt) {
    // In each case only \"a\" is bad and \"b\" must still load. The value 4294967296 is 2^32, one
    // past the largest 32-bit unsigned number, so cutting it to 32 bits would quietly give 0.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"entry without type", R"({"a": {"value": 1}, "b": {"type": "int", "value": 2}})"},
        {"unknown type", R"({"a": {"type": "bool", "value": true}, "b": {"type": "int", "value": 2}})"},
        {"int out of range", R"({"a": {"type": "int", "value": 4294967296}, "b": {"type": "int", "value": 2}})"},
        {"int given as float", R"({"a": {"type": "int", "value": 1.5}, "b": {"type": "int", "value": 2}})"},
        {"float given as text", R"({"a": {"type": "float", "value": "fast"}, "b": {"type": "int", "value": 2}})"},
        {"string given as number", R"({"a": {"type": "string", "value": 3}, "b": {"type": "int", "value": 2}})"},
        {"invalid UTF-8", "{\"a\": {\"type\": \"string\", \"value\": \"\xFF\"}, \"b\": {\"type\": \"int\", \"value\": 2}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        Restart();
        ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), c.bytes));
        LogCapture capture;

        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_TRUE(capture.Contains(LogType::Warning, prefsFile().string()));
        EXPECT_TRUE(capture.Contains(LogType::Warning, "'a'") || capture.Contains(LogType::Warning, "\"a\""));
        // Unlike a file that cannot be parsed, this one stays under its own name and no copy is
        // set aside.
        EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json"});
    }
}

TEST_F(PlayerPrefsTest, EarlierCorruptCopiesAreNeverOverwritten) {
    ASSERT_TRUE(FileUtil::WriteAllText(dataDir() / "prefs.json.corrupt-1", "first"));
    ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), "second"));
    // This first use loads the file, finds that \"second\" is not valid JSON and moves it to the
    // next free number before the new value is stored. Save() then writes a fresh prefs.json.
    PlayerPrefs::SetInt("fresh", 1);
    ASSERT_TRUE(PlayerPrefs::Save());

    EXPECT_EQ(ReadText(dataDir() / "prefs.json.corrupt-1"), "first");
    EXPECT_EQ(ReadText(dataDir() / "prefs.json.corrupt-2"), "second");
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
}

TEST_F(PlayerPrefsTest, AFolderInPlaceOfTheFileIsMovedAside) {
    fs::create_directories(prefsFile() / "inside");
    // Setting a value also triggers the load, which finds a folder where the file should be. It
    // has to be moved away, contents included, or the save below could not put a file there.
    PlayerPrefs::SetInt("a", 1);
    EXPECT_EQ(CountLog(LogType::Error, "prefs.json"), 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(fs::is_directory(dataDir() / "prefs.json.corrupt-1/inside"));
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

TEST_F(PlayerPrefsTest, FailedSaveKeepsTheOldFileAndTheValues) {
    PlayerPrefs::SetString("name", "old");
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string saved = ReadText(prefsFile());

    PlayerPrefs::SetString("name", std::string(8192, 'n'));
    bool ok = true;
    {
        // The value alone is 8192 characters, so the save passes the limit of 1024 bytes and
        // fails. The result is kept in a variable outside the scope so that the checks run with
        // the limit lifted.
        test::FileSizeLimit limit(1024);
        ok = PlayerPrefs::Save();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(CountLog(LogType::Error, prefsFile().string()), 1);
    EXPECT_EQ(ReadText(prefsFile()), saved);
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json"});

    // Nothing was lost: the next save writes the new value.
    ASSERT_TRUE(PlayerPrefs::Save());
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("name").size(), 8192u);
}

TEST_F(PlayerPrefsTest, ResetReloadsFromTheThenCurrentDataFolder) {
    PlayerPrefs::SetInt("where", 1);
    ASSERT_TRUE(PlayerPrefs::Save());

    const fs::path other = dataDir() / "other";
    fs::create_directories(other);
    ASSERT_TRUE(FileUtil::WriteAllText(other / "prefs.json", R"({"where": {"type": "int", "value": 2}})"));
    RunResets();
    // The path changes after the reset and before the next read, so getting 2 instead of 1 shows
    // that the file's location is looked up at load time and not remembered from the first load.
    Application::SetPersistentDataPath(other.string());
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 2);
}

// Another process wrote the file (a session killed after its save): a reload reads it as a new
// session would, drops what this one held, and reads afresh a file that failed to read before.
TEST_F(PlayerPrefsTest, ReloadReadsTheFileAgainAndForgetsTheKeysInMemory) {
    PlayerPrefs::SetInt("mine", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("unsaved", 2);
    ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), R"({"theirs": {"type": "int", "value": 3}})"));
    EXPECT_FALSE(PlayerPrefs::HasKey("theirs")) << "the file is read once, at the first use";

    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("theirs"), 3);
    EXPECT_FALSE(PlayerPrefs::HasKey("mine"));
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

    // The hook makes each probed read fail with an I/O error while the file on disk stays intact.
    // This is not treated as corruption: memory is left empty, and Save() is refused because it
    // would replace contents nobody has seen.
    ReadProbe::SetFaultHook([](const fs::path&, ReadProbe::Step) { return EIO; });
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("theirs"));
    EXPECT_FALSE(PlayerPrefs::Save()) << "a file that could not be read is not saved over";
    ReadProbe::SetFaultHook(nullptr);
    PlayerPrefs::Reload();
    // The value 3 is still there, which proves that the refused save left the file alone. After
    // one good load, saving works again.
    EXPECT_EQ(PlayerPrefs::GetInt("theirs"), 3);
    PlayerPrefs::SetInt("later", 4);
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(log().entries().size(), 2u) << "the failed read and the refused save";
}

}  // namespace
}  // namespace engine
