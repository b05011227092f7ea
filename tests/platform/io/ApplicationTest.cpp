/*
 * Checks where Application takes its folders, language and platform facts from, and what it
 * records when asked to quit or open a URL. The sources are ranked: a value set by a call beats
 * the environment, which beats a built-in fallback. ScopedEnv changes a variable for the length of
 * a block, which lets one test walk through several environments. Values set by calls live in
 * static state until RunResets.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "IoTestSupport.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

class ApplicationTest : public test::PlatformTest {};

TEST_F(ApplicationTest, DataPathComesFromTheEnvironmentInOrderAndIsCreated) {
    const std::string base = dataDir().string();
    // nullopt leaves a variable unset, while an empty string sets it to nothing; both must fall
    // through to the next source. The override folder is used as it stands, the XDG folder gets
    // "/longhaul" added, and the home folder gets "/.local/share/longhaul".
    const struct {
        const char* what;
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    } cases[] = {
        {"override variable first", base + "/own", base + "/xdg", base + "/home", base + "/own"},
        {"then the XDG data home", std::nullopt, base + "/xdg", base + "/home", base + "/xdg/longhaul"},
        {"empty values are unset", "", base + "/xdg", base + "/home", base + "/xdg/longhaul"},
        {"a relative XDG path is ignored", std::nullopt, "relative", base + "/home",
         base + "/home/.local/share/longhaul"},
        {"then the home folder", std::nullopt, std::nullopt, base + "/home", base + "/home/.local/share/longhaul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv dataEnv("LONGHAUL_DATA_DIR", c.dataDir);
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
        ScopedEnv homeEnv("HOME", c.home);
        // Runs after the variables are set and before the path is read, so that the path is worked
        // out from this row and not carried over from the previous one.
        RunResets();
        EXPECT_EQ(Application::persistentDataPath(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // The setter creates the whole chain of missing folders, not just the last one.
    Application::SetPersistentDataPath(base + "/set/by/test");
    EXPECT_EQ(Application::persistentDataPath(), base + "/set/by/test");
    EXPECT_TRUE(fs::is_directory(base + "/set/by/test"));
}

TEST_F(ApplicationTest, UncreatableDataPathIsReported) {
    // A plain file stands where a parent folder would have to be, so creating "file/sub" must
    // fail. The path is kept all the same, and the failure shows as one logged error rather than
    // an exception.
    ASSERT_TRUE(FileUtil::WriteAllText(dataDir() / "file", "x"));
    Application::SetPersistentDataPath((dataDir() / "file/sub").string());
    EXPECT_EQ(Application::persistentDataPath(), (dataDir() / "file/sub").string());
    EXPECT_EQ(CountLog(LogType::Error, "file/sub"), 1);
}

TEST_F(ApplicationTest, StreamingAssetsFromEnvironmentThenBuildThenOverride) {
    {
        ScopedEnv env("LONGHAUL_ASSETS", std::nullopt);
        EXPECT_EQ(Application::streamingAssetsPath(), LONGHAUL_ASSETS_DIR);
    }
    {
        // No reset is needed between the two blocks: the variable counts as soon as it changes.
        // The explicit path set below wins even while the variable is still set.
        ScopedEnv env("LONGHAUL_ASSETS", "/opt/pack");
        EXPECT_EQ(Application::streamingAssetsPath(), "/opt/pack");
        Application::SetStreamingAssetsPath("/test/pack");
        EXPECT_EQ(Application::streamingAssetsPath(), "/test/pack");
    }
}

TEST_F(ApplicationTest, FixedFactsOfThisPlatform) {
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Application::isEditor());
    EXPECT_FALSE(Application::isMobilePlatform());
    EXPECT_EQ(Application::version(), LONGHAUL_VERSION);
    EXPECT_EQ(Application::targetFrameRate, -1);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);

    const std::string engine = Application::engineVersion();
    // The next check reads three characters from the buffer, so a shorter string has to stop the
    // test here.
    ASSERT_GE(engine.size(), 3u);
    float number = 0;
    // The first three characters must parse as one number with nothing left over, as in "1.2". An
    // end pointer short of +3 would mean that something in them is not part of the number.
    const auto [end, error] = std::from_chars(engine.data(), engine.data() + 3, number);
    EXPECT_EQ(error, std::errc{});
    EXPECT_EQ(end, engine.data() + 3);
}

TEST_F(ApplicationTest, LanguageFromLocaleNames) {
    // Encoding and modifier are ignored and case does not matter: "pl_PL.UTF-8@euro" is decided by
    // "pl", and "JA_jp" is still Japanese. The region matters for Chinese, where CN gives
    // simplified, TW traditional and a bare "zh" the general value. C and POSIX count as English,
    // while an unlisted code or an empty name gives Unknown.
    const struct {
        const char* locale;
        SystemLanguage language;
    } cases[] = {
        {"en_US.UTF-8", SystemLanguage::English},     {"de_DE.UTF-8", SystemLanguage::German},
        {"fr_FR", SystemLanguage::French},            {"pt_BR.utf8", SystemLanguage::Portuguese},
        {"es", SystemLanguage::Spanish},              {"ru_RU.KOI8-R", SystemLanguage::Russian},
        {"pl_PL.UTF-8@euro", SystemLanguage::Polish}, {"nb_NO.UTF-8", SystemLanguage::Norwegian},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified}, {"zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},              {"JA_jp", SystemLanguage::Japanese},
        {"C", SystemLanguage::English},               {"POSIX", SystemLanguage::English},
        {"C.UTF-8", SystemLanguage::English},         {"xx_YY", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(Application::LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST_F(ApplicationTest, SystemLanguageFollowsTheLocaleVariablesUnlessSet) {
    // Both variables are cleared first because the machine running the test may set them, and
    // LC_ALL would hide the LANG value checked here.
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", "it_IT.UTF-8");
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Italian);
    {
        ScopedEnv all2("LC_ALL", "tr_TR.UTF-8");
        EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Turkish);
    }
    // A language set by a call hides the environment until RunResets. LC_ALL is unset again by
    // then, so LANG decides and the answer is Italian once more.
    Application::SetSystemLanguage(SystemLanguage::Korean);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Korean);
    RunResets();
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Italian);
}

TEST_F(ApplicationTest, QuitAndOpenURLAreRecordedUntilReset) {
    EXPECT_FALSE(Application::quitRequested());
    // Quit only records the request and the exit code; the process keeps running, and the caller
    // has to look at quitRequested.
    Application::Quit(3);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::quitExitCode(), 3);

    Application::OpenURL("https://example.invalid/help");
    EXPECT_EQ(Application::openedURLs(), std::vector<std::string>{"https://example.invalid/help"});
    EXPECT_EQ(CountLog(LogType::Log, "https://example.invalid/help"), 1);

    // These leave their defaults so that the reset has something to undo.
    Application::targetFrameRate = 30;
    Application::SetPlaying(false);
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    RunResets();
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_TRUE(Application::openedURLs().empty());
    EXPECT_EQ(Application::targetFrameRate, -1);
    EXPECT_TRUE(Application::isPlaying());
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
}

}  // namespace
}  // namespace engine
