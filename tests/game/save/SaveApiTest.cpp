#include <string>
#include <vector>

#include "game/save/SaveApi.h"
#include "platform/io/PlayerPrefs.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class SaveApiTest : public SaveTest {};

// Save, load, exists, rename and delete of a tag and of the whole target, per location.
TEST_F(SaveApiTest, TargetOperationsPerLocation) {
    struct Case {
        const char* location;
        bool persists;
    };
    for (const Case& c : {Case{"file", true}, Case{"playerprefs", true}, Case{"memory", false}}) {
        SCOPED_TRACE(c.location);
        const std::string target = std::string("saves/p1.sav?location=") + c.location;
        const std::string coins = target + "&tag=coins";
        SaveApi::Save(int32_t{7}, coins);
        SaveApi::SaveList(std::vector<int32_t>{1, 2}, target + "&tag=route");
        EXPECT_EQ(SaveApi::Exists(target), c.persists);
        EXPECT_EQ(SaveApi::Exists(coins), c.persists);
        if (!c.persists) continue;
        EXPECT_EQ(SaveApi::Load<int32_t>(coins), 7);
        EXPECT_EQ(SaveApi::LoadList<int32_t>(target + "&tag=route"), (std::vector<int32_t>{1, 2}));

        SaveApi::Rename(coins, target + "&tag=money");
        EXPECT_FALSE(SaveApi::Exists(coins));
        EXPECT_EQ(SaveApi::Load<int32_t>(target + "&tag=money"), 7);
        SaveApi::Rename(target + "&tag=absent", target + "&tag=other");  // nothing changes
        EXPECT_EQ(SaveApi::GetTags(target), (std::vector<std::string>{"route", "money"}));

        SaveApi::Delete(target + "&tag=money");
        EXPECT_EQ(SaveApi::GetTags(target), (std::vector<std::string>{"route"}));

        const std::string moved = std::string("saves/p2.sav?location=") + c.location;
        SaveApi::Rename(target, moved);
        EXPECT_FALSE(SaveApi::Exists(target));
        EXPECT_TRUE(SaveApi::Exists(moved + "&tag=route"));
        SaveApi::Delete(moved);
        EXPECT_FALSE(SaveApi::Exists(moved));
    }
    EXPECT_FALSE(engine::FileUtil::Exists(PathOf("saves/p2.sav")));
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

TEST_F(SaveApiTest, RawBytesReplaceOrExtendTheTarget) {
    SaveApi::Save(int32_t{1}, "raw.sav?tag=a");
    SaveApi::SaveRaw(std::string_view("ab"), "raw.sav");
    EXPECT_EQ(SaveApi::LoadRaw("raw.sav"), (Bytes{'a', 'b'}));
    SaveApi::AppendRaw(Bytes{'c'}, "raw.sav");
    EXPECT_EQ(SaveApi::LoadRawBytes("raw.sav"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(FileBytes("raw.sav"), (Bytes{'a', 'b', 'c'}));
}

TEST_F(SaveApiTest, LoadAllGivesTheTypedSnapshot) {
    engine::Stack<int32_t> stack;
    for (int32_t v : {1, 2, 3}) stack.Push(v);
    SaveApi::SaveStack(stack, "all.sav?tag=stack");
    SaveApi::Save(std::string("Ann"), "all.sav?tag=name");
    const SaveValueCache all = SaveApi::LoadAll("all.sav");
    EXPECT_TRUE(all.HasTag("name"));
    EXPECT_EQ(all.Get<std::string>("name"), "Ann");
    EXPECT_EQ(all.GetStack<int32_t>("stack").Peek(), 3);
    EXPECT_EQ(all.Get<int32_t>("absent"), 0);
    EXPECT_EQ(CountLog(engine::LogType::Error), 1);
    EXPECT_THROW(all.GetList<int32_t>("stack"), engine::BadValueCast);
    EXPECT_THROW(all.Get<int32_t>("name"), engine::BadValueCast);
}

}  // namespace
}  // namespace longhaul::test
