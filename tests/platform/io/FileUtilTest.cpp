/*
 * Runs the file helpers against a real folder: whole-file writes, replacement, size-limited reads,
 * appends, moves, copies, deletes and listings, plus the checks on names and relative paths. The
 * disk cases share a fixture whose dataDir() is their working folder, and many compare the
 * folder's full listing afterwards, so a leftover temporary fails the case as surely as wrong
 * contents do. A result tests false on failure and then carries an error text, which several cases
 * search for the name of the path involved. The glob and name checks only look at strings, so they
 * run as tables without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "IoTestSupport.h"
#include "platform/io/FileUtil.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadText;

class FileUtilTest : public test::PlatformTest {
protected:
    // Creates the parent folders first, because WriteAllText fails when the folder is missing. The
    // check is an EXPECT since gtest's ASSERT macros only work in functions returning void, so the
    // path comes back even if the write failed.
    fs::path Make(const std::string& relative, const std::string& text = "x") {
        const fs::path path = dataDir() / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(FileUtil::WriteAllText(path, text)) << relative;
        return path;
    }
};

TEST_F(FileUtilTest, WriteReplacesTheFileAndLeavesNoTemporary) {
    const fs::path path = dataDir() / "save.sav";
    ASSERT_TRUE(FileUtil::WriteAllText(path, "first"));
    ASSERT_TRUE(FileUtil::WriteAllText(path, "second, longer"));
    EXPECT_EQ(ReadText(path), "second, longer");

    // Five bytes now replace fourteen, so a write that did not shorten the file would leave a
    // visible tail. The zeros at both ends and the 255 show that the data is neither cut at a NUL
    // nor treated as text.
    const std::vector<std::uint8_t> bytes{0, 1, 2, 255, 0};
    ASSERT_TRUE(FileUtil::WriteAllBytes(path, bytes));
    EXPECT_EQ(FileUtil::ReadAllBytes(path).value(), bytes);
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"save.sav"});
}

TEST_F(FileUtilTest, FailedTemporaryWriteLeavesTheOldFileIntact) {
    const fs::path path = Make("profile.sav", "old contents");
    FileStatus status;
    {
        // 4096 bytes cannot fit under a limit of 64, so the write breaks off partway. The limit
        // covers the whole process, so the inner scope lifts it before the checks run and before
        // anything else writes a file.
        test::FileSizeLimit limit(64);
        status = FileUtil::WriteAllText(path, std::string(4096, 'n'));
    }
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().find("profile.sav"), std::string::npos) << status.error();
    EXPECT_EQ(ReadText(path), "old contents");
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"profile.sav"});
}

TEST_F(FileUtilTest, FailedRenameOntoAFolderLeavesItAndNoTemporary) {
    // A regular file cannot be renamed onto a folder, so this reaches a different failure from the
    // size limit: the data can be written in full and only putting it in place goes wrong. The
    // listing at the end shows that the temporary is cleaned up on this path too.
    Make("target/inside.txt", "kept");
    const FileStatus status = FileUtil::WriteAllText(dataDir() / "target", "data");
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().find("target"), std::string::npos) << status.error();
    EXPECT_EQ(ReadText(dataDir() / "target/inside.txt"), "kept");
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"target"});
}

TEST_F(FileUtilTest, ReplaceWithPutsTheTemporaryInPlaceOfTheTarget) {
    const fs::path target = Make("profile.sav", "old contents");
    const fs::path temporary = Make("profile.sav.tmp", "new contents");
    // The temporary is consumed by the replacement: afterwards only the target's name is left,
    // holding the new text.
    ASSERT_TRUE(FileUtil::ReplaceWith(temporary, target));
    EXPECT_EQ(ReadText(target), "new contents");
    EXPECT_EQ(FolderNames(dataDir()), std::vector<std::string>{"profile.sav"});

    // A target that does not exist yet is created.
    ASSERT_TRUE(FileUtil::ReplaceWith(Make("fresh.tmp", "fresh"), dataDir() / "fresh.sav"));
    EXPECT_EQ(ReadText(dataDir() / "fresh.sav"), "fresh");
}

TEST_F(FileUtilTest, FailedOrInterruptedReplaceLeavesTheOldFileWhole) {
    const fs::path target = Make("profile.sav", "old contents");

    // A write cut short (a full disk) is never put in place: the writer stops before replacing.
    {
        test::FileSizeLimit limit(64);
        // AppendAllText writes straight to the named file, so the cut-off profile.sav.tmp stays in
        // the folder. The step with the folder target below uses that leftover as its temporary,
        // so the order of these steps matters.
        FileStatus partial = FileUtil::AppendAllText(dataDir() / "profile.sav.tmp", std::string(4096, 'n'));
        EXPECT_FALSE(partial);
    }
    EXPECT_EQ(ReadText(target), "old contents");

    // A missing temporary fails and touches nothing.
    FileStatus missing = FileUtil::ReplaceWith(dataDir() / "absent.tmp", target);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent.tmp"), std::string::npos) << missing.error();
    EXPECT_EQ(ReadText(target), "old contents");

    // A rename that fails (the target is a folder) leaves the folder and removes the temporary.
    Make("folder/inside.txt", "kept");
    // The source exists here, left by the cut-off append above, so the failure comes from the
    // target and not from a missing temporary. The final listing has no profile.sav.tmp, which
    // shows that a failed replacement deletes its source; a caller cannot retry with the same
    // file.
    FileStatus onFolder = FileUtil::ReplaceWith(dataDir() / "profile.sav.tmp", dataDir() / "folder");
    ASSERT_FALSE(onFolder);
    EXPECT_NE(onFolder.error().find("folder"), std::string::npos) << onFolder.error();
    EXPECT_EQ(ReadText(dataDir() / "folder/inside.txt"), "kept");
    EXPECT_EQ(ReadText(target), "old contents");
    EXPECT_EQ(FolderNames(dataDir()), (std::vector<std::string>{"folder", "profile.sav"}));
}

TEST_F(FileUtilTest, WriteIntoAMissingFolderFails) {
    EXPECT_FALSE(FileUtil::WriteAllText(dataDir() / "missing/file.txt", "data"));
    // The failed write must not create the parent folder as a side effect; callers make folders
    // themselves, as Make does.
    EXPECT_FALSE(fs::exists(dataDir() / "missing"));
}

TEST_F(FileUtilTest, ReadsReportMissingFilesAndSizeLimits) {
    const auto missing = FileUtil::ReadAllText(dataDir() / "nope.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("nope.txt"), std::string::npos);
    // Taking the value of a failed result throws instead of yielding an empty string. Other cases
    // rely on this when they call value() without checking first: a failed read ends the test with
    // an exception.
    EXPECT_THROW((void)missing.value(), std::logic_error);

    const fs::path path = Make("ten.txt", "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. A file over the
    // limit is an error, not a shortened text.
    EXPECT_TRUE(FileUtil::ReadAllText(path, 10));
    EXPECT_FALSE(FileUtil::ReadAllText(path, 9));
    // Files under /proc report a size of zero but have contents.
    const auto meminfo = FileUtil::ReadAllText("/proc/self/status");
    ASSERT_TRUE(meminfo) << meminfo.error();
    // A reader that sized its buffer from the reported size would return an empty text here, so
    // finding a field proves that it reads on until the end of the data.
    EXPECT_NE(meminfo->find("Name:"), std::string::npos);
}

TEST_F(FileUtilTest, AppendAddsToTheEnd) {
    const fs::path path = dataDir() / "events.jsonl";
    ASSERT_TRUE(FileUtil::AppendAllText(path, "a\n"));
    ASSERT_TRUE(FileUtil::AppendAllText(path, "b\n"));
    EXPECT_EQ(ReadText(path), "a\nb\n");
}

TEST_F(FileUtilTest, MoveAndCopyRefuseToOverwriteUnlessAsked) {
    const fs::path a = Make("a.txt", "A");
    const fs::path b = Make("b.txt", "B");
    // Without the overwrite flag an existing target is an error, and both files must keep their
    // contents.
    EXPECT_FALSE(FileUtil::Move(a, b));
    EXPECT_FALSE(FileUtil::Copy(a, b));
    EXPECT_EQ(ReadText(a), "A");
    EXPECT_EQ(ReadText(b), "B");

    ASSERT_TRUE(FileUtil::Copy(a, dataDir() / "c.txt"));
    EXPECT_EQ(ReadText(dataDir() / "c.txt"), "A");
    // From here the steps build on each other: a takes b's text \"B\", then a is moved over b and
    // vanishes, then b becomes d.txt. Only c.txt and d.txt remain.
    ASSERT_TRUE(FileUtil::Copy(b, a, /*overwrite=*/true));
    EXPECT_EQ(ReadText(a), "B");
    ASSERT_TRUE(FileUtil::Move(a, b, /*overwrite=*/true));
    EXPECT_FALSE(FileUtil::Exists(a));
    ASSERT_TRUE(FileUtil::Move(b, dataDir() / "d.txt"));
    EXPECT_EQ(FolderNames(dataDir()), (std::vector<std::string>{"c.txt", "d.txt"}));
}

TEST_F(FileUtilTest, MoveAsideTakesTheFirstFreeNumber) {
    const fs::path path = Make("prefs.json", "one");
    Make("prefs.json.corrupt-1", "older");
    // Number 1 is taken by the older copy, so the file goes to corrupt-2 and the older copy stays
    // as it was. The new path is returned so that the caller can report it.
    const auto aside = FileUtil::MoveAside(path, "corrupt");
    ASSERT_TRUE(aside) << aside.error();
    EXPECT_EQ(aside->filename(), "prefs.json.corrupt-2");
    EXPECT_EQ(ReadText(*aside), "one");
    EXPECT_EQ(ReadText(dataDir() / "prefs.json.corrupt-1"), "older");
    EXPECT_FALSE(FileUtil::Exists(path));
    // The file has already been moved away, so a second call has no source and fails.
    EXPECT_FALSE(FileUtil::MoveAside(path, "corrupt"));
}

TEST_F(FileUtilTest, DeleteAndFolders) {
    const fs::path file = Make("dir/sub/file.txt");
    // Deleting a file that is already absent counts as success, so callers need no check
    // beforehand. Delete refuses a folder, and DeleteDirectory refuses both a plain file and,
    // unless told to recurse, a folder with contents.
    EXPECT_TRUE(FileUtil::Delete(dataDir() / "absent.txt"));
    EXPECT_FALSE(FileUtil::Delete(dataDir() / "dir"));
    EXPECT_FALSE(FileUtil::DeleteDirectory(file));
    EXPECT_FALSE(FileUtil::DeleteDirectory(dataDir() / "dir"));
    EXPECT_TRUE(FileUtil::DirectoryExists(dataDir() / "dir/sub"));
    ASSERT_TRUE(FileUtil::DeleteDirectory(dataDir() / "dir", /*recursive=*/true));
    EXPECT_FALSE(FileUtil::Exists(dataDir() / "dir"));

    ASSERT_TRUE(FileUtil::CreateDirectories(dataDir() / "x/y/z"));
    // Creating folders that already exist succeeds as well, so the call can be repeated freely.
    EXPECT_TRUE(FileUtil::CreateDirectories(dataDir() / "x/y/z"));
    EXPECT_TRUE(FileUtil::DirectoryExists(dataDir() / "x/y/z"));
    EXPECT_FALSE(FileUtil::FileExists(dataDir() / "x/y/z"));
}

// The pattern has to cover the whole name, so \"ab\" does not match \"abc\". A star may stand for
// nothing, as in \".sav\" against \"*.sav\", while a question mark takes exactly one character,
// which is why \"prof12_career\" fails \"prof?_*\". In \"mississippi\" against \"*sip*\" the
// matcher meets \"sis\" before \"sip\", so it has to give up a partial match and let the star take
// more.
TEST(FileUtilGlobTest, MatchesStarsAndQuestionMarks) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"slot1.sav", "*.sav", true},        {"slot1.sav.tmp", "*.sav", false},
        {".sav", "*.sav", true},             {"prof1_career", "prof?_*", true},
        {"prof12_career", "prof?_*", false}, {"prof1_", "prof?_*", true},
        {"abc", "abc", true},                {"abc", "ab", false},
        {"abc", "a*c", true},                {"abbbc", "a*b*c", true},
        {"ac", "a*b*c", false},              {"anything", "*", true},
        {"", "*", true},                     {"", "?", false},
        {"mississippi", "*sip*", true},      {"mississippi", "m*iss*ppi", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::MatchesGlob(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST_F(FileUtilTest, ListsMatchingFilesAndSubFoldersSortedByName) {
    // Created out of order so that a sorted result cannot come from creation order. Of the three
    // prof names, prof10_z must not match \"prof?_*\", because the question mark covers only the 1
    // and the next character is not an underscore.
    for (const char* name : {"b.sav", "a.sav", "prof1_x", "prof2_y", "prof10_z", "notes.txt"}) Make(name);
    Make("slots.sav/inner.txt");  // a folder named like a match is not a file
    Make("zfolder/inner.txt");

    const auto names = [](const FileResult<std::vector<fs::path>>& listed) {
        std::vector<std::string> result;
        for (const fs::path& path : listed.value()) result.push_back(path.filename());
        return result;
    };
    EXPECT_EQ(names(FileUtil::ListFiles(dataDir(), "*.sav")), (std::vector<std::string>{"a.sav", "b.sav"}));
    EXPECT_EQ(names(FileUtil::ListFiles(dataDir(), "prof?_*")), (std::vector<std::string>{"prof1_x", "prof2_y"}));
    // The default pattern lists the six files made directly in the folder; the two subfolders and
    // the files inside them are not counted.
    EXPECT_EQ(names(FileUtil::ListFiles(dataDir())).size(), 6u);
    EXPECT_EQ(names(FileUtil::ListDirectories(dataDir())), (std::vector<std::string>{"slots.sav", "zfolder"}));
    // Entries are full paths built on the folder passed in, not bare names, so callers can open
    // them directly.
    EXPECT_EQ(FileUtil::ListFiles(dataDir(), "*.sav")->front(), dataDir() / "a.sav");
    EXPECT_FALSE(FileUtil::ListFiles(dataDir() / "missing"));
}

TEST_F(FileUtilTest, ResolveInsideAcceptsPathsThatStayInside) {
    fs::create_directories(dataDir() / "saves");
    // The expected paths are built on the canonical folder because that is what ResolveInside
    // returns. If the data folder were reached through a symbolic link, comparing with dataDir()
    // itself would fail.
    const fs::path root = fs::canonical(dataDir());
    const struct {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"slot1.sav", "slot1.sav"},
        {"saves/slot1.sav", "saves/slot1.sav"},
        {"./saves//slot1.sav", "saves/slot1.sav"},
        {"saves/../slot1.sav", "slot1.sav"},
        {"new/folder/file.txt", "new/folder/file.txt"},
        {"..name", "..name"},
        {"a\\b.txt", "a\\b.txt"},  // a plain character here, not a separator
        {"saves/", "saves"},
    };
    // The paths need not exist: new/folder/file.txt resolves although nothing has created it. A
    // \"..\" is accepted while the result stays inside, and \"..name\" is an ordinary name that
    // merely begins with dots.
    for (const auto& c : cases) {
        const auto resolved = FileUtil::ResolveInside(dataDir(), c.relative);
        ASSERT_TRUE(resolved) << c.relative << ": " << resolved.error();
        EXPECT_EQ(*resolved, root / c.expected) << c.relative;
    }
}

TEST_F(FileUtilTest, ResolveInsideRefusesPathsThatLeaveOrAreMalformed) {
    fs::create_directories(dataDir() / "saves");
    // The neighbour's name begins with the data folder's own name, so a check that only compared
    // the two paths as string prefixes would take it for a path inside.
    const fs::path outside = dataDir().parent_path() / (dataDir().filename().string() + "-outside");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, dataDir() / "escape");
    // The link is relative to saves, so saves/up leads back to the data folder. Shortened as text,
    // saves/up/../x becomes saves/x and looks harmless; followed on disk, the \"..\" applies to
    // the data folder and ends in its parent. The case for it below therefore needs links resolved
    // before \"..\" is applied.
    fs::create_directory_symlink("..", dataDir() / "saves/up");

    const std::string sibling = "../" + dataDir().filename().string() + "-outside/x";
    const struct {
        std::string relative;
        const char* reason;
    } cases[] = {
        {"", "empty"},
        {std::string("a\0b", 3), "NUL"},
        {"/etc/passwd", "absolute"},
        {"C:\\Windows\\win.ini", "drive letter"},
        {"c:relative", "drive letter"},
        {"\\\\server\\share\\x", "backslash"},
        {"\\root", "backslash"},
        {"..", "climbs out"},
        {"../x", "climbs out"},
        {"saves/../../x", "climbs out"},
        {sibling, "climbs out"},
        {"../" + dataDir().filename().string() + "/x", "climbs out"},
        {".", "folder itself"},
        {"saves/..", "folder itself"},
        {"escape/secret", "outside"},
        {"saves/up/../x", "outside"},
    };
    // The reason is checked as well as the refusal, so a path turned down by the wrong rule still
    // fails. One case leaves the folder and names it again, which would end up inside, yet it
    // counts as climbing out.
    for (const auto& c : cases) {
        const auto resolved = FileUtil::ResolveInside(dataDir(), c.relative);
        ASSERT_FALSE(resolved) << c.relative << " resolved to " << resolved->string();
        EXPECT_NE(resolved.error().find(c.reason), std::string::npos) << c.relative << ": " << resolved.error();
    }
    EXPECT_FALSE(FileUtil::ResolveInside("", "x"));
    // This folder lies beside dataDir(), not in it, so the case removes it itself.
    fs::remove_all(outside);
}

// A plain name is one non-empty path component: no slash of either kind, no NUL, and not \".\" or
// \"..\". The second argument adds characters to refuse, so \"a?b=c\" passes with none given while
// \"a?b\" fails with \"?&=\".
TEST(FileUtilNameTest, PlainNameIsOneFileName) {
    const struct {
        std::string name;
        std::string_view alsoForbidden;
        bool plain;
    } cases[] = {
        {"profile.sav", "", true},     {"..sav", "", true},        {"a b", "", true},
        {"", "", false},               {".", "", false},           {"..", "", false},
        {"dir/file", "", false},       {"dir\\file", "", false},   {std::string("a\0b", 3), "", false},
        {"a?b=c", "", true},           {"a?b", "?&=", false},      {"a=b", "?&=", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::IsPlainName(c.name, c.alsoForbidden), c.plain) << c.name << " / " << c.alsoForbidden;
    }
}

// This check is stricter than ResolveInside, as it judges the text without a folder to resolve
// against: \"a/../b\" is refused although it would stay inside. A backslash is refused at the
// start but allowed later, unless the caller lists it as forbidden.
TEST(FileUtilNameTest, RelativeInsideMayNameFoldersButNeverClimbsOrRoots) {
    const struct {
        std::string path;
        std::string_view alsoForbidden;
        bool inside;
    } cases[] = {
        {"profile.sav", "", true},       {"abc/profile.sav", "", true}, {"a/./b", "", true},
        {"a..b/c", "", true},            {"", "", false},               {"/etc/passwd", "", false},
        {"\\root", "", false},           {"C:file", "", false},         {"..", "", false},
        {"a/../b", "", false},           {"a/..", "", false},           {std::string("a\0b", 3), "", false},
        {"a\\b", "", true},              {"a\\b", "\\", false},         {"a/b?x", "?&=", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::IsRelativeInside(c.path, c.alsoForbidden), c.inside) << c.path << " / " << c.alsoForbidden;
    }
}

}  // namespace
}  // namespace engine
