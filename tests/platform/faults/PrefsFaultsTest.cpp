// Damaged and unreadable prefs files: every key that can be kept is kept, and the file is never lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "../io/IoTestSupport.h"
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

// Four keys as the game writes them; "zoom" is the last one and the one the cases damage.
const std::string kCareers = R"(  "careers": {
    "type": "string",
    "value": "a1b2c3,d4e5f6"
  },
)";
const std::string kLast = R"(  "lastCareer": {
    "type": "string",
    "value": "d4e5f6"
  },
)";
const std::string kVolume = R"(  "volume": {
    "type": "float",
    "value": 0.5
  },
)";
// As the last entry it has no trailing comma, so a damaged entry can take its place and the object
// around it still closes properly.
const std::string kZoom = R"(  "zoom": {
    "type": "int",
    "value": 3
  }
)";

// The varied entry comes last, so cutting the text inside it leaves the other three entries whole.
std::string File(const std::string& zoom) { return "{\n" + kCareers + kLast + kVolume + zoom + "}\n"; }

class PrefsFaultsTest : public test::PlatformTest {
protected:
    fs::path prefsFile() const { return dataDir() / "prefs.json"; }
    // Imitates a new start of the game within one process. The resets drop the prefs held in
    // memory, and the data path is set again so that the next access reads this test's folder.
    void Restart() {
        RunResets();
        Application::SetPersistentDataPath(dataDir().string());
    }
    // There is no explicit load: the first getter after a restart reads the file, so this call
    // also brings out the log lines that the tests count.
    void ExpectOtherKeysKept() const {
        EXPECT_EQ(PlayerPrefs::GetString("careers"), "a1b2c3,d4e5f6");
        EXPECT_EQ(PlayerPrefs::GetString("lastCareer"), "d4e5f6");
        // 0.5 has an exact binary form, so it can be compared without a tolerance.
        EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    }
};

TEST_F(PrefsFaultsTest, TheWholeFileReadsBack) {
    ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), File(kZoom)));
    ExpectOtherKeysKept();
    EXPECT_EQ(PlayerPrefs::GetInt("zoom"), 3);
    EXPECT_EQ(log().entries().size(), 0u);
}

TEST_F(PrefsFaultsTest, ADamagedKeyIsDroppedAndEveryOtherKeyKept) {
    // The cut texts are taken from this one. Searching for `"value": 3` finds the zoom entry
    // alone, and five characters more leave the text ending in `"valu`. Cutting at the last brace
    // removes just the end of the outer object, with the zoom entry complete.
    const std::string whole = File(kZoom);
    const struct {
        const char* what;
        std::string bytes;
        bool movedAside;  // the file does not parse as a whole
    } cases[] = {
        {"one wrong-typed key", File(R"(  "zoom": { "type": "int", "value": "three" }
)"),
         false},
        {"a key of an unknown type", File(R"(  "zoom": { "type": "bool", "value": true }
)"),
         false},
        {"an int out of range", File(R"(  "zoom": { "type": "int", "value": 4294967296 }
)"),
         false},
        {"an entry without a type", File(R"(  "zoom": { "value": 3 }
)"),
         false},
        {"invalid UTF-8 in one value", File("  \"zoom\": { \"type\": \"string\", \"value\": \"bad \xFF\" }\n"), false},
        {"invalid UTF-8 in one key", File("  \"zo\xC3\": { \"type\": \"int\", \"value\": 3 }\n"), false},
        {"truncated in the last key", whole.substr(0, whole.find("\"value\": 3") + 5), true},
        {"truncated after the last key", whole.substr(0, whole.rfind('}')), true},
        {"junk after the object", whole + "\x01\x02junk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder for each case, because the folder listing is compared exactly and a file
        // moved aside earlier would still be in it.
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        Restart();
        ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), c.bytes));
        // Has to exist before the first getter, since that is when the damage is reported.
        LogCapture capture;

        ExpectOtherKeysKept();
        // In these two cases the zoom entry is complete in the text and may survive, so nothing is
        // demanded of it.
        if (std::string(c.what) != "truncated after the last key" && std::string(c.what) != "junk after the object") {
            EXPECT_FALSE(PlayerPrefs::HasKey("zoom"));
        }
        ASSERT_EQ(capture.entries().size(), 1u);
        const LogEntry& line = capture.entries().front();
        EXPECT_NE(line.message.find(prefsFile().string()), std::string::npos) << line.message;
        // A file that fails to parse as a whole is an error, and its exact bytes are kept under a
        // new name, with no prefs.json until the next save. A single bad entry is a warning and
        // the file stays where it is.
        if (c.movedAside) {
            EXPECT_EQ(line.type, LogType::Error);
            EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json.corrupt-1"});
            EXPECT_EQ(ReadText(dataDir() / "prefs.json.corrupt-1"), c.bytes);
        } else {
            EXPECT_EQ(line.type, LogType::Warning);
            // Just "zo" is looked for, because the case with a broken key has no more than these
            // two readable letters.
            EXPECT_NE(line.message.find("zo"), std::string::npos) << "names the key: " << line.message;
            EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json"});
        }

        // The kept keys are saved and read back without a word.
        ASSERT_TRUE(PlayerPrefs::Save());
        Restart();
        // Drops the report of the first load, so the count below covers the saved file alone.
        capture.Clear();
        ExpectOtherKeysKept();
        EXPECT_EQ(capture.entries().size(), 0u);
    }
}

TEST_F(PrefsFaultsTest, AZeroLengthFileStartsEmptyAndIsSavedOver) {
    // A file of nothing but white space is treated like an empty one: one warning, no error and no
    // copy set aside.
    for (const std::string& bytes : {std::string(), std::string("  \n")}) {
        ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), bytes));
        Restart();
        LogCapture capture;
        EXPECT_FALSE(PlayerPrefs::HasKey("careers"));
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_TRUE(capture.Contains(LogType::Warning, prefsFile().string()));
        PlayerPrefs::SetString("careers", "a1b2c3");
        ASSERT_TRUE(PlayerPrefs::Save());
        Restart();
        EXPECT_EQ(PlayerPrefs::GetString("careers"), "a1b2c3");
        EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json"});
        fs::remove(prefsFile());
        Restart();
    }
}

TEST_F(PrefsFaultsTest, TransientReadErrorsAreRetried) {
    const struct {
        const char* what;
        ReadProbe::Step step;
        int error;
        int times;
    } cases[] = {
        {"EIO on the first open", ReadProbe::Step::Open, EIO, 1},
        {"EAGAIN on two opens", ReadProbe::Step::Open, EAGAIN, 2},
        {"EINTR on the first open", ReadProbe::Step::Open, EINTR, 1},
        {"EIO on the first read", ReadProbe::Step::Read, EIO, 1},
    };
    ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), File(kZoom)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        // Set anew for each case, as the hook below uses it up.
        int left = c.times;
        int attempts = 0;
        const fs::path file = prefsFile();
        // The hook returns the error number to inject, or 0 to let the step go ahead. Other files
        // are left alone, so their reads cannot disturb the count.
        ReadProbe::SetFaultHook([&](const fs::path& path, ReadProbe::Step step) {
            if (path != file) return 0;
            if (step == ReadProbe::Step::Open) ++attempts;
            // The step is compared first, so `left` goes down only on the step under test.
            return step == c.step && left-- > 0 ? c.error : 0;
        });
        LogCapture capture;
        ExpectOtherKeysKept();
        EXPECT_EQ(PlayerPrefs::GetInt("zoom"), 3);
        // Opens are counted, also for the read fault: a failed read starts again from the open.
        // Two EAGAIN results therefore mean three opens.
        EXPECT_EQ(attempts, c.times + 1);
        EXPECT_EQ(capture.entries().size(), 0u);
        // The hook refers to locals of this loop body, so it must be gone before they are.
        ReadProbe::SetFaultHook(nullptr);
    }
}

TEST_F(PrefsFaultsTest, AFileThatStaysUnreadableIsNeverSavedOver) {
    ASSERT_TRUE(FileUtil::WriteAllText(prefsFile(), File(kZoom)));
    const fs::path file = prefsFile();
    // Fails at every step without end, so retrying cannot help.
    ReadProbe::SetFaultHook([&](const fs::path& path, ReadProbe::Step) { return path == file ? EIO : 0; });
    EXPECT_FALSE(PlayerPrefs::HasKey("careers"));
    EXPECT_EQ(CountLog(LogType::Error, file.string()), 1);
    PlayerPrefs::SetString("careers", "new");
    // Memory holds just the new value here. Writing it out would replace a file whose other keys
    // were never read, so the save has to report failure.
    EXPECT_FALSE(PlayerPrefs::Save());
    ReadProbe::SetFaultHook(nullptr);
    EXPECT_EQ(ReadText(file), File(kZoom));
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"prefs.json"});

    // Once the disk reads again, nothing was lost.
    Restart();
    ExpectOtherKeysKept();
}

}  // namespace
}  // namespace engine
