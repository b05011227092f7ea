// Mistakes in content files: each is one error line naming the file, and nothing crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/video/VideoClip.h"
#include "support/PlatformFixture.h"

namespace contentfaults {

using namespace engine;

// Data asset with one reference to its own type, enough to build loops, pairs and chains.
// `enabled` counts the OnEnable calls, so an asset that is enabled twice shows up.
class Node : public ScriptableObject {
public:
    void OnEnable() override { ++enabled; }
    Ref<Node> next;
    int enabled = 0;
};

// Slot and Part refer to each other, so one of them has to be declared ahead.
class Part;

class Slot : public ScriptableObject {
public:
    std::vector<Ref<Part>> parts;
};

class Part : public ScriptableObject {
public:
    Ref<Slot> slot;
};

// The names given here are the ones the JSON texts below use for "type" and for the keys under
// "fields".
ENGINE_REFLECT(Node, "Faults.Node", Base<ScriptableObject>(), Field("next", &Node::next));
ENGINE_REFLECT(Slot, "Faults.Slot", Base<ScriptableObject>(), Field("parts", &Slot::parts));
ENGINE_REFLECT(Part, "Faults.Part", Base<ScriptableObject>(), Field("slot", &Part::slot));

class ContentFaultsTest : public test::PlatformTest {
protected:
    // Types are registered before anything loads, because the files name them by string. With the
    // streaming path on `pack`, the resource name "nodes/a" finds pack/nodes/a.asset.json.
    void SetUp() override {
        PlatformTest::SetUp();
        RegisterTypes<Node, Slot, Part>();
        pack = dataDir() / "pack";
        std::filesystem::create_directories(pack);
        Application::SetStreamingAssetsPath(pack.string());
    }
    // Creates the folders on the way and replaces a file that exists. The stream is a temporary,
    // so the text is flushed and closed before the next statement loads it.
    void Write(const std::string& relative, const std::string& text) {
        const auto file = pack / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // `next` goes into the JSON unescaped, so it must not hold quotes or backslashes.
    static std::string NodeTo(const std::string& next) {
        return R"({ "type": "Faults.Node", "fields": { "next": { "asset": ")" + next + R"(" } } })";
    }
    // The one error line logged since `before`, which must name `mention`.
    void ExpectOneErrorNaming(int before, const std::string& mention) const {
        // Passing this check also proves that the log is not empty, which back() needs. The error
        // has to be the last entry of any type.
        ASSERT_EQ(CountLog(LogType::Error), before + 1);
        const std::string& line = log().entries().back().message;
        EXPECT_NE(line.find(mention), std::string::npos) << line;
    }
    std::filesystem::path pack;
};

TEST_F(ContentFaultsTest, CyclesOfAssetsBuildEachAssetOnceAndResolveToIt) {
    // A data asset naming itself.
    Write("nodes/loop.asset.json", NodeTo("nodes/loop"));
    Ref<Node> loop = Resources::Load<Node>("nodes/loop");
    ASSERT_TRUE(loop);
    // Pointers are compared, since a second copy with equal fields would otherwise pass.
    EXPECT_EQ(loop->next.get(), loop.get());
    EXPECT_EQ(loop->enabled, 1);

    // Two assets naming each other.
    Write("nodes/a.asset.json", NodeTo("nodes/b"));
    Write("nodes/b.asset.json", NodeTo("nodes/a"));
    Ref<Node> a = Resources::Load<Node>("nodes/a");
    ASSERT_TRUE(a && a->next);
    EXPECT_EQ(a->next->next.get(), a.get());
    // b was built while a was loading; asking for it by name must give that same object.
    EXPECT_EQ(Resources::Load<Node>("nodes/b").get(), a->next.get());

    // A part naming its own slot, which lists the part: loaded from either end.
    Write("slots/Wheels.asset.json", R"({ "type": "Faults.Slot", "fields": { "parts": [ { "asset": "parts/Wheel" } ] } })");
    Write("parts/Wheel.asset.json", R"({ "type": "Faults.Part", "fields": { "slot": { "asset": "slots/Wheels" } } })");
    // Loading starts at the part, which pulls in the slot, which asks for the part again before
    // the part is finished. The list must hold this very object.
    Ref<Part> wheel = Resources::Load<Part>("parts/Wheel");
    ASSERT_TRUE(wheel && wheel->slot);
    ASSERT_EQ(wheel->slot->parts.size(), 1u);
    EXPECT_EQ(wheel->slot->parts[0].get(), wheel.get());
    EXPECT_EQ(Resources::Load<Slot>("slots/Wheels").get(), wheel->slot.get());
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(ContentFaultsTest, MistakesAreOneErrorLineNamingTheFile) {
    const std::string longName(5000, 'x');
    const struct {
        const char* what;
        std::string file;
        std::string text;
        std::string load;
    } cases[] = {
        {"a prefab holding a copy of itself", "prefabs/Nested.prefab.json",
         R"({ "object": { "name": "Outer", "children": [ { "prefab": "prefabs/Nested" } ] } })", "prefabs/Nested"},
        {"a prefab whose root is a copy of itself", "prefabs/Root.prefab.json", R"({ "object": { "prefab": "prefabs/Root" } })",
         "prefabs/Root"},
        {"a reference of a 5 000-character name", "nodes/far.asset.json", NodeTo(longName), "nodes/far"},
        {"a clip length above an hour", "video/Long.asset.json", R"({ "type": "VideoClip", "fields": { "length": 1e308 } })",
         "video/Long"},
        {"an infinite clip length", "video/Endless.asset.json",
         R"({ "type": "VideoClip", "fields": { "length": 1e999 } })", "video/Endless"},
        {"a minus infinite clip length", "video/Back.asset.json",
         R"({ "type": "VideoClip", "fields": { "length": -1e999 } })", "video/Back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file, c.text);
        // The log keeps growing over the cases, so each one counts from its own start.
        const int before = CountLog(LogType::Error);
        // Loading as the base type lets one table hold prefabs, data assets and clips.
        EXPECT_FALSE(Resources::Load<Object>(c.load));
        ExpectOneErrorNaming(before, c.file);
    }
}

TEST_F(ContentFaultsTest, AChainOfReferencesBeyondTheBoundIsAnErrorNamingIt) {
    // The last file, n39, names an n40 that is never written. The expected error is still the one
    // about depth, so the bound has to stop the load first.
    constexpr int kLength = 40;
    for (int i = 0; i < kLength; ++i) {
        Write("chain/n" + std::to_string(i) + ".asset.json", NodeTo("chain/n" + std::to_string(i + 1)));
    }
    EXPECT_FALSE(Resources::Load<Node>("chain/n0"));
    EXPECT_TRUE(log().Contains(LogType::Error, "chain/n0.asset.json -> chain/n1.asset.json -> "));
    EXPECT_TRUE(log().Contains(LogType::Error, "files deep"));

    // Within the bound the same chain loads.
    Write("chain/n10.asset.json", R"({ "type": "Faults.Node" })");
    Ref<Node> head = Resources::Load<Node>("chain/n0");
    ASSERT_TRUE(head);
    int length = 1;
    for (Ref<Node> n = head; n->next; n = n->next) ++length;
    EXPECT_EQ(length, 11);
}

TEST_F(ContentFaultsTest, ScenePathsTooLongForTheFileSystemFailCleanly) {
    // Three ways to be too long: the file name, a 300-character name in a short path, and a folder
    // name. Common file systems stop at 255 bytes for one name.
    const std::vector<std::string> paths = {
        std::string(5000, 's') + ".scene.json",
        "scenes/" + std::string(300, 'n') + ".scene.json",
        std::string(5000, 'd') + "/Long.scene.json",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.size());
        SceneManager::SetBuildList({{"Long", path, {}}});
        const int before = CountLog(LogType::Error);
        EXPECT_FALSE(SceneManager::LoadScene("Long", LoadSceneMode::Additive));
        ExpectOneErrorNaming(before, path);
        // Resources must also return null for such a path rather than throw. Whatever it logs
        // falls before the next case takes its count.
        EXPECT_FALSE(Resources::Load<Object>(path));
    }
}

}  // namespace contentfaults
