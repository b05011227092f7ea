// Save identifiers and settings: the identifier grammar, copies, and the process-wide defaults.
#include <gtest/gtest.h>

#include <functional>

#include "SaveTestUtil.h"
#include "game/save/SaveDefaultsComponent.h"
#include "game/save/SaveStorage.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"

namespace longhaul::test {
namespace {

// Checks how an identifier such as "p.sav?tag=job" becomes a SaveSettings. FromIdentifier splits
// off the parameters after '?', classifies the path as folder, file or web, and starts from the
// values in SaveDefaults; CopyWithIdentifier starts from another settings object instead.
// Malformed parameters show up in the error log, which the tests count. SaveDefaults is
// process-wide state, so a change made to it affects settings built later, and the last test
// checks that such changes do not leak.
class SaveSettingsTest : public SaveTest {};

// Each row is parsed on its own and compared field by field. The extension starts at the last dot,
// so "a.b.c" gives the name "a.b" and ".hidden" gives an empty name. A drive letter, a leading
// slash or a leading double backslash makes the path absolute. The schemes http and HTTPS make it
// Web, while "ftps:x.sav" stays a relative file.
TEST_F(SaveSettingsTest, IdentifiersParseByTheGrammar) {
    struct Case {
        const char* identifier;
        SavePathKind kind;
        bool absolute;
        const char* directory;
        const char* fileName;
        const char* extension;
        const char* relativePath;  // "{base}" stands for the default folder
        const char* fullPath;
        const char* tag;
        int errors;
        std::function<void(const SaveSettings&)> check;
    };
    // The parameter rows follow two rules. A part without '=' or a second '?' drops all the
    // parameters with one error: "p.sav?tag=a&location" ends up without its valid tag. An unknown
    // name or a bad value drops just that parameter: "p.sav?speed=1&tag=b" still has the tag "b".
    // Names ignore case and values keep it, so TAG=Job works while location=Memory is an error.
    const Case cases[] = {
        {"", SavePathKind::Folder, false, "", "", "", "{base}", "{base}", "", 0, {}},
        {"saves/", SavePathKind::Folder, false, "saves", "", "", "saves/", "{base}/saves/", "", 0, {}},
        {"saves\\", SavePathKind::Folder, false, "saves", "", "", "saves/", "{base}/saves/", "", 0, {}},
        {"profile.sav", SavePathKind::File, false, "", "profile", ".sav", "profile.sav", "{base}/profile.sav", "", 0, {}},
        {"trucks/a/b.dat", SavePathKind::File, false, "trucks/a", "b", ".dat", "trucks/a/b.dat",
         "{base}/trucks/a/b.dat", "", 0, {}},
        {"a.b.c", SavePathKind::File, false, "", "a.b", ".c", "a.b.c", "{base}/a.b.c", "", 0, {}},
        {".hidden", SavePathKind::File, false, "", "", ".hidden", ".hidden", "{base}/.hidden", "", 0, {}},
        {"/var/games/p.sav", SavePathKind::File, true, "/var/games", "p", ".sav", "/var/games/p.sav",
         "/var/games/p.sav", "", 0, {}},
        {"\\\\share\\p.sav", SavePathKind::File, true, "\\\\share", "p", ".sav", "\\\\share/p.sav",
         "\\\\share\\p.sav", "", 0, {}},
        {"C:/games/p.sav", SavePathKind::File, true, "C:/games", "p", ".sav", "C:/games/p.sav", "C:/games/p.sav", "",
         0, {}},
        {"d:\\games\\p.sav", SavePathKind::File, true, "d:\\games", "p", ".sav", "d:\\games/p.sav",
         "d:\\games\\p.sav", "", 0, {}},
        {"HTTPS://host/x/p.sav", SavePathKind::Web, false, "HTTPS://host/x", "p", ".sav", "HTTPS://host/x/p.sav",
         "HTTPS://host/x/p.sav", "", 0, {}},
        {"http:p", SavePathKind::Web, false, "", "http:p", "", "http:p", "http:p", "", 0, {}},
        {"ftps:x.sav", SavePathKind::File, false, "", "ftps:x", ".sav", "ftps:x.sav", "{base}/ftps:x.sav", "", 0, {}},
        {"p.sav?tag=job", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "job", 0, {}},
        {"p.sav?TAG=Job", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "Job", 0, {}},
        {"p.sav?tag", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 1, {}},
        {"p.sav?tag=a&location", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 1,
         [](const SaveSettings& s) { EXPECT_EQ(s.location, SaveLocation::File); }},
        {"p.sav?speed=1&tag=b", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "b", 1, {}},
        {"p.sav?tag=a?b", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 1, {}},
        {"p.sav?encrypt=yes&tag=t", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "t", 1,
         [](const SaveSettings& s) { EXPECT_FALSE(s.encrypt); }},
        {"p.sav?location=memory", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 0,
         [](const SaveSettings& s) { EXPECT_EQ(s.location, SaveLocation::Memory); }},
        {"p.sav?location=prefs", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 0,
         [](const SaveSettings& s) { EXPECT_EQ(s.location, SaveLocation::PlayerPrefs); }},
        {"p.sav?location=Memory", SavePathKind::File, false, "", "p", ".sav", "p.sav", "{base}/p.sav", "", 1,
         [](const SaveSettings& s) { EXPECT_EQ(s.location, SaveLocation::File); }},
        {"p.sav?Encrypt=true&cipher=xor&Password=Se&cret", SavePathKind::File, false, "", "p", ".sav", "p.sav",
         "{base}/p.sav", "", 1, [](const SaveSettings& s) { EXPECT_FALSE(s.encrypt); }},
        {"p.sav?Encrypt=true&cipher=xor&Password=SeCret", SavePathKind::File, false, "", "p", ".sav", "p.sav",
         "{base}/p.sav", "", 0,
         [](const SaveSettings& s) {
             // The row before differs only by the '&' in its password. There "Se&cret" splits into
             // "Password=Se" and a part "cret" without '=', which throws away encrypt and cipher
             // too; here all three are applied.
             EXPECT_TRUE(s.encrypt);
             EXPECT_EQ(s.encryptionType, 1);
             EXPECT_EQ(s.password, "SeCret");
         }},
        {"p.sav?savenormals=false&saveuv2=false&format=2&webfilename=remote.sav", SavePathKind::File, false, "", "p",
         ".sav", "p.sav", "{base}/p.sav", "", 0,
         [](const SaveSettings& s) {
             EXPECT_FALSE(s.saveNormals);
             EXPECT_TRUE(s.saveUV);
             EXPECT_FALSE(s.saveUV2);
             EXPECT_EQ(s.webFilename, "remote.sav");
         }},
    };
    const std::string base = SaveStorage::GetDefaultFolder();
    auto expand = [&](std::string text) {
        if (text.starts_with("{base}")) text.replace(0, 6, base);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // The log keeps growing across the rows, so a row's own errors are the difference from
        // this count.
        const int before = CountLog(engine::LogType::Error);
        const SaveSettings settings = SaveSettings::FromIdentifier(c.identifier);
        const SaveIdentifier& id = settings.identifier;
        EXPECT_EQ(id.raw, c.identifier);
        EXPECT_EQ(id.pathKind, c.kind);
        EXPECT_EQ(id.isAbsolute, c.absolute);
        // A web identifier is not absolute, so it carries the default folder here although its
        // fullPath does not use it.
        EXPECT_EQ(id.baseFolder, c.absolute ? "" : base);
        EXPECT_EQ(id.directory, c.directory);
        EXPECT_EQ(id.fileName, c.fileName);
        EXPECT_EQ(id.extension, c.extension);
        // relativePath joins directory and file name with '/', while fullPath keeps an absolute
        // path as typed: "d:\games\p.sav" gives "d:\games/p.sav" here and stays unchanged in the
        // next check.
        EXPECT_EQ(id.relativePath, expand(c.relativePath));
        EXPECT_EQ(id.fullPath, expand(c.fullPath));
        EXPECT_EQ(settings.tag(), c.tag);
        EXPECT_EQ(CountLog(engine::LogType::Error) - before, c.errors);
        if (c.check) c.check(settings);
    }
}

TEST_F(SaveSettingsTest, ParametersWithoutAPathAreRejected) {
    EXPECT_THROW(SaveSettings::FromIdentifier("?tag=a"), std::invalid_argument);
    EXPECT_THROW(SaveSettings::FromIdentifier("?"), std::invalid_argument);
}

// An identifier may carry a password, so an error message must not quote the text it failed on.
// The inputs go wrong in different ways: a part without '=', a second '?', and a bad value beside
// the password.
TEST_F(SaveSettingsTest, ParseErrorsNeverLogAPassword) {
    (void)SaveSettings::FromIdentifier("p.sav?password=hunter2&tag");
    (void)SaveSettings::FromIdentifier("p.sav?password=hunter2?x");
    (void)SaveSettings::FromIdentifier("p.sav?pw=hunter2&encrypt=maybe");
    // The exact total proves that messages were logged at all; on an empty log the next check
    // would pass for nothing.
    EXPECT_EQ(CountLog(engine::LogType::Error), 3);
    EXPECT_EQ(CountLog(engine::LogType::Error, "hunter2"), 0);
}

TEST_F(SaveSettingsTest, DerivedFoldersAndResourceNames) {
    const std::string base = SaveStorage::GetDefaultFolder();
    EXPECT_EQ(SaveSettings::FromIdentifier("trucks/p.sav").identifier.GetFolderPath(), base + "/trucks");
    EXPECT_EQ(SaveSettings::FromIdentifier("p.sav").identifier.GetFolderPath(), base);
    EXPECT_EQ(SaveSettings::FromIdentifier("/var/x/p.sav").identifier.GetFolderPath(), "/var/x");
    EXPECT_EQ(SaveSettings::FromIdentifier("data/levels.bytes").identifier.GetResourcePath(), "data/levels");
    EXPECT_EQ(SaveSettings::FromIdentifier("/data/levels.bytes").identifier.GetResourcePath(), "data/levels");
    EXPECT_EQ(SaveSettings::FromIdentifier("levels.bytes").identifier.GetResourcePath(), "levels");
}

// The path comes from the new identifier and the options from the original, then the new
// identifier's own parameters are applied on top. Not every option is copied: bufferSize is 64 in
// the original and 4098 in the copy.
TEST_F(SaveSettingsTest, CopiesKeepTheOptionsAndTagUnlessParametersChangeThem) {
    SaveSettings original = SaveSettings::FromIdentifier("a.sav?tag=first&location=memory&password=pw");
    original.storageMode = 1;
    original.bufferSize = 64;
    original.saveTangents = false;
    const SaveSettings copy = SaveSettings::CopyWithIdentifier(original, "b/c.sav");
    EXPECT_EQ(copy.identifier.relativePath, "b/c.sav");
    EXPECT_EQ(copy.tag(), "first");
    EXPECT_EQ(copy.location, SaveLocation::Memory);
    EXPECT_EQ(copy.password, "pw");
    EXPECT_EQ(copy.storageMode, 1);
    EXPECT_FALSE(copy.saveTangents);
    EXPECT_EQ(copy.bufferSize, 4098);  // from the defaults

    const SaveSettings overridden = SaveSettings::CopyWithIdentifier(original, "c.sav?tag=second&location=file");
    EXPECT_EQ(overridden.tag(), "second");
    EXPECT_EQ(overridden.location, SaveLocation::File);
}

TEST_F(SaveSettingsTest, NewSettingsStartFromTheDefaults) {
    const SaveSettings plain;
    EXPECT_EQ(plain.location, SaveLocation::File);
    EXPECT_FALSE(plain.encrypt);
    EXPECT_TRUE(plain.password.empty());
    EXPECT_EQ(plain.meshFlagCount, 7);
    EXPECT_EQ(plain.bufferSize, 4098);
    EXPECT_EQ(plain.identifier.pathKind, SavePathKind::Folder);

    SaveDefaults::SetLocation(SaveLocation::PlayerPrefs);
    EXPECT_EQ(SaveSettings().location, SaveLocation::PlayerPrefs);
    EXPECT_EQ(SaveSettings(SaveLocation::Memory).location, SaveLocation::Memory);

    auto component = engine::GameObject::Create("defaults")->AddComponent<SaveDefaultsComponent>();
    component->location = SaveLocation::Memory;
    component->encryptionType = 1;
    component->bufferSize = 512;
    SaveDefaults::webFilename = "kept.sav";
    // The frame lets the component put its fields into the defaults, so the settings have to be
    // built after it. It must leave webFilename, set directly above, alone.
    Frames(1);
    const SaveSettings fromScene;
    // Memory replaces the PlayerPrefs set earlier, so a component in the scene wins over a
    // previous SetLocation.
    EXPECT_EQ(fromScene.location, SaveLocation::Memory);
    EXPECT_EQ(fromScene.encryptionType, 1);
    EXPECT_EQ(fromScene.bufferSize, 512);
    EXPECT_EQ(fromScene.webFilename, "kept.sav");
}

// GoogleTest runs tests in declaration order unless told otherwise, so this one follows a test
// that changed location and webFilename, and fails if those changes outlive it. Moved to the top
// of the file it would prove nothing.
TEST_F(SaveSettingsTest, TheDefaultsAreRestoredBetweenTests) {
    EXPECT_EQ(SaveDefaults::location, SaveLocation::File);
    EXPECT_EQ(SaveDefaults::bufferSize, 4098);
    EXPECT_TRUE(SaveDefaults::webFilename.empty());
    EXPECT_EQ(SaveStorage::GetDefaultFolder(), engine::Application::persistentDataPath());
}

}  // namespace
}  // namespace longhaul::test
