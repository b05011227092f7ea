// Loads through the tag index seek to the cached entry: after every change made through the save
// interface they still find the right values, and an index that no longer matches the file (the
// file replaced behind its back) is noticed, dropped, and the load answers from the file.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/save/SaveApi.h"
#include "game/save/SaveTagIndex.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class SaveTagIndexTest : public SaveTest {
protected:
    static constexpr const char* kFile = "index/keys.sav";

    static std::string Key(const std::string& tag) { return std::string(kFile) + "?tag=" + tag; }

    using Keys = std::vector<std::pair<std::string, int32_t>>;

    // One save of the keys in the given order.
    static void SaveKeys(const Keys& keys, const char* file = kFile) {
        SaveWriter writer(SaveSettings::FromIdentifier(file));
        for (const auto& [tag, value] : keys) writer.Write(value, tag);
        writer.Commit(false);
    }

    // Every expected key loads its value, one load at a time, and absent ones do not exist.
    void ExpectKeys(const std::map<std::string, int32_t>& keys, const std::vector<std::string>& absent) {
        for (const auto& [tag, value] : keys) {
            SCOPED_TRACE(tag);
            EXPECT_TRUE(SaveApi::Exists(Key(tag)));
            EXPECT_EQ(SaveApi::Load<int32_t>(Key(tag)), value);
        }
        for (const std::string& tag : absent) EXPECT_FALSE(SaveApi::Exists(Key(tag))) << tag;
    }

    static std::shared_ptr<SaveFileTags> Index() {
        return SaveTagIndex::Find(SaveSettings::FromIdentifier(kFile).identifier.fullPath);
    }
};

TEST_F(SaveTagIndexTest, LoadsThroughTheIndexFollowEveryChange) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::map<std::string, int32_t> after;
        std::vector<std::string> absent;
    };
    const std::map<std::string, int32_t> before = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    const Case cases[] = {
        {"merge of a new key in front", [] { SaveApi::Save(int32_t{9}, Key("new")); },
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"new", 9}}, {}},
        {"merge of a longer value over a key",
         [] {
             SaveApi::Save(std::string(50, 'x'), Key("b"));
             SaveApi::Save(int32_t{20}, Key("b"));
         },
         {{"a", 1}, {"b", 20}, {"c", 3}, {"d", 4}}, {}},
        {"rename to a longer tag", [] { SaveApi::Rename(Key("a"), Key("renamed-first-key")); },
         {{"renamed-first-key", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, {"a"}},
        {"delete of a key", [] { SaveApi::Delete(Key("c")); }, {{"a", 1}, {"b", 2}, {"d", 4}}, {"c"}},
    };
    for (const Case& c : cases) {
        for (bool rebuild : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rebuild ? ", index built again" : ""));
            SaveApi::Delete(kFile);
            SaveKeys(Keys(before.begin(), before.end()));
            SaveApi::BuildTagIndex(kFile);
            ExpectKeys(before, {"new"});
            c.change();
            if (rebuild) SaveApi::BuildTagIndex(kFile);
            ExpectKeys(c.after, c.absent);
            // A second round through the (possibly rebuilt) index gives the same answers.
            ExpectKeys(c.after, c.absent);
        }
    }
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
    EXPECT_EQ(CountLog(engine::LogType::Warning), 0);
}

TEST_F(SaveTagIndexTest, AnIndexThatNoLongerMatchesTheFileIsDropped) {
    struct Case {
        const char* name;
        Keys replacement;
        std::vector<std::string> absent;
    };
    // Tags of one length: the reordered file has the length of the indexed one.
    const Case cases[] = {
        {"same length, other order", {{"k3", 30}, {"k1", 10}, {"k2", 20}}, {}},
        {"another entry in front", {{"k0", 0}, {"k1", 11}, {"k2", 21}, {"k3", 31}}, {}},
        {"entries cut off", {{"k1", 12}}, {"k2", "k3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveApi::Delete(kFile);
        SaveKeys({{"k1", 1}, {"k2", 2}, {"k3", 3}});
        SaveApi::BuildTagIndex(kFile);
        ASSERT_NE(Index(), nullptr);
        EXPECT_EQ(SaveApi::Load<int32_t>(Key("k2")), 2);
        // The file replaced without the save interface, which would have dropped the index.
        SaveKeys(c.replacement, "index/other.sav");
        WriteFile(kFile, FileBytes("index/other.sav"));
        const int warnings = CountLog(engine::LogType::Warning);
        for (const std::string tag : {"k3", "k1", "k2"}) {
            for (const auto& [stored, value] : c.replacement) {
                if (stored == tag) {
                    EXPECT_EQ(SaveApi::Load<int32_t>(Key(tag)), value) << tag;
                }
            }
        }
        for (const std::string& tag : c.absent) EXPECT_FALSE(SaveApi::Exists(Key(tag))) << tag;
        EXPECT_EQ(Index(), nullptr);
        EXPECT_EQ(CountLog(engine::LogType::Warning) - warnings, 1);
    }
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

// A load through the index reads only what its entry needs: damage elsewhere in the file does not
// reach it, while a walk over the whole file still reports the damage.
TEST_F(SaveTagIndexTest, ALoadThroughTheIndexReadsOnlyItsEntry) {
    SaveKeys({{"k1", 1}, {"k2", 2}, {"k3", 3}});
    SaveApi::BuildTagIndex(kFile);
    Bytes bytes = FileBytes(kFile);
    bytes[0] = 0x55;  // the first entry's marker
    WriteFile(kFile, bytes);
    EXPECT_EQ(SaveApi::Load<int32_t>(Key("k3")), 3);
    EXPECT_NE(Index(), nullptr);
    EXPECT_THROW(SaveApi::GetTags(kFile), SaveFormatException);
}

}  // namespace
}  // namespace longhaul::test
