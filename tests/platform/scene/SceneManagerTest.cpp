/*
 * Checks scene loading, activation, moving and unloading, largely through the order in which
 * lifecycle messages arrive. Test components append text to one shared list when they wake, are
 * destroyed or resume from a coroutine, so a single comparison proves which messages ran and in
 * what sequence. Each test starts with that list empty and a build list whose builder functions
 * put one object in each scene. Pending asynchronous operations are advanced by stepping frames,
 * so the number of frames before an expectation is part of what is tested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Lives at namespace scope because the components that write to it are created inside captureless
// builder functions, which have no test object to reach.
std::vector<std::string> journal;

class Manager : public MonoBehaviour {
public:
    void Awake() override { journal.push_back(name() + ".Awake"); }
    void OnDestroy() override { journal.push_back(name() + ".OnDestroy"); }
};

class Loader : public MonoBehaviour {
public:
    // The scene name is taken by value so that it is copied into the coroutine frame and stays
    // valid while the coroutine is suspended.
    IEnumerator Load(std::string scene) {
        auto op = SceneManager::LoadSceneAsync(scene, LoadSceneMode::Additive);
        journal.push_back("requested");
        // Suspends until the operation finishes. The local handle lives in the coroutine frame, so
        // its result can still be read after resuming.
        co_yield op;
        journal.push_back(op->failed() ? "failed" : "resumed");
    }
};

class SceneManagerTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The list outlives each test, so entries from the previous one would otherwise show up in
        // the next comparison.
        journal.clear();
        // Position gives the build index: Menu is 0, Game is 1 and World is 2. A builder runs when
        // its scene is loaded, not here.
        SceneManager::SetBuildList({
            {"Menu", {}, [] { GameObject::Create("menu manager")->AddComponent<Manager>(); }},
            {"Game", {}, [] { GameObject::Create("game manager")->AddComponent<Manager>(); }},
            {"World", {}, [] { GameObject::Create("tile")->AddComponent<Manager>(); }},
        });
    }
};

TEST_F(SceneManagerTest, SingleLoadReplacesTheSceneButKeepsPersistentObjects) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    EXPECT_EQ(journal, (std::vector<std::string>{"menu manager.Awake"}));
    auto kept = GameObject::Create("services");
    Object::DontDestroyOnLoad(kept);
    Ref<Manager> cached = Object::FindObjectOfType<Manager>();
    ASSERT_TRUE(cached);

    // Drops the Menu entry so that the next comparison covers only the switch to Game.
    journal.clear();
    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    // The old scene is torn down before the new one wakes, so the two managers never overlap.
    EXPECT_EQ(journal, (std::vector<std::string>{"menu manager.OnDestroy", "game manager.Awake"}));
    EXPECT_FALSE(cached) << "a cached handle to the old scene's manager reads null";
    Ref<Manager> found = Object::FindObjectOfType<Manager>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "game manager");
    EXPECT_TRUE(kept);
    // The persistent object survives without adding to the scene count.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    EXPECT_EQ(GameObject::Find("services"), kept) << "persistent objects are still found";
}

TEST_F(SceneManagerTest, AdditiveLoadKeepsBothScenesAndRaisesSceneLoadedOncePerScene) {
    std::vector<std::string> loaded;
    SceneManager::sceneLoaded.Add([&](Scene s, LoadSceneMode) { loaded.push_back(s.name()); });
    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    ASSERT_TRUE(SceneManager::LoadScene("World", LoadSceneMode::Additive));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Game", "World"}));
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game") << "an additive load does not change the active scene";
    EXPECT_EQ(SceneManager::GetSceneByName("World").rootCount(), 1);
    // The tile belongs to World although Game is still active: objects made by a builder go into
    // the scene being loaded.
    EXPECT_EQ(GameObject::Find("tile")->scene(), SceneManager::GetSceneByName("World"));
}

TEST_F(SceneManagerTest, AsyncLoadAdvancesOverFramesAndAwakeRunsBeforeTheWaitingCoroutineResumes) {
    SceneManager::LoadScene("Game");
    journal.clear();
    SceneManager::SetAsyncLoadFrames(3);
    auto loader = GameObject::Create("loader")->AddComponent<Loader>();
    loader->StartCoroutine(loader->Load("World"));
    // The coroutine runs up to its first yield inside StartCoroutine, before any frame is stepped.
    EXPECT_EQ(journal, (std::vector<std::string>{"requested"}));
    // With a three-frame load, two frames leave only Game loaded. The third adds World, wakes the
    // tile and then resumes the coroutine, all in that same frame.
    Frames(2);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"requested", "tile.Awake", "resumed"}));
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}

TEST_F(SceneManagerTest, ActivationCanBeHeldBack) {
    SceneManager::LoadScene("Game");
    auto op = SceneManager::LoadSceneAsync("World", LoadSceneMode::Additive);
    op->SetAllowSceneActivation(false);
    // However many frames pass, a held operation stops at 0.9 and is not done. Once activation is
    // allowed, one more frame completes it.
    Frames(10);
    EXPECT_FALSE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    op->SetAllowSceneActivation(true);
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
}

TEST_F(SceneManagerTest, UnknownScenesReportAnErrorAndNeverHang) {
    SceneManager::LoadScene("Game");
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game") << "nothing was unloaded";
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    // The failed operation is done at once, with no frame stepped, so a coroutine yielding on it
    // has nothing to wait for.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_FALSE(SceneManager::LoadScene(7));
    // One error comes from the synchronous load by name and one from the asynchronous load. Index
    // 7 is outside the list's range of 0 to 2 and adds no error with this name.
    EXPECT_EQ(CountLog(LogType::Error, "Nowhere"), 2);
}

TEST_F(SceneManagerTest, UnloadRaisesSceneUnloadedAndDestroysItsObjects) {
    SceneManager::LoadScene("Game");
    SceneManager::LoadScene("World", LoadSceneMode::Additive);
    std::vector<std::string> unloaded;
    SceneManager::sceneUnloaded.Add([&](Scene s) { unloaded.push_back(s.name()); });
    // Taken before the unload so that the same handle can be seen to turn null afterwards.
    Ref<GameObject> tile = GameObject::Find("tile");
    auto op = SceneManager::UnloadSceneAsync("World");
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(tile);
    EXPECT_EQ(unloaded, (std::vector<std::string>{"World"}));
    EXPECT_TRUE(SceneManager::UnloadSceneAsync("Game")->failed()) << "the last scene stays";
}

// Unloading destroys the roots in order; a root that an earlier root's OnDestroy destroyed (one a
// few roots on, and the last) gets its messages once, and an object made meanwhile in another
// scene stays.
TEST_F(SceneManagerTest, UnloadingWhileTeardownDestroysAndMakesRoots) {
    struct Hook : MonoBehaviour {
        void OnDestroy() override {
            journal.push_back(name() + ".OnDestroy");
            // Empties the member before calling what it held, so the callback runs at most once
            // even if teardown comes back to this component.
            if (then) std::exchange(then, nullptr)();
        }
        std::function<void()> then;
    };
    SceneManager::LoadScene("Game");
    // Replaces the whole build list while Game is loaded. Game stays loaded and active, which
    // gives the callback below a surviving scene to create its object in.
    SceneManager::SetBuildList({{"Tiles", {}, [] {
                                     for (const char* n : {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"})
                                         GameObject::Create(n)->AddComponent<Hook>();
                                 }}});
    ASSERT_TRUE(SceneManager::LoadScene("Tiles", LoadSceneMode::Additive));
    Ref<GameObject> t3 = GameObject::Find("t3");
    Ref<GameObject> t8 = GameObject::Find("t8");
    GameObject::Find("t1")->GetComponent<Hook>()->then = [t3, t8] {
        Object::DestroyImmediate(t3);
        Object::DestroyImmediate(t8);
        GameObject::Create("made in teardown");  // in the active scene, Game
    };
    journal.clear();
    auto op = SceneManager::UnloadSceneAsync("Tiles");
    Frames(1);
    EXPECT_TRUE(op->isDone());
    // Destroying t1 runs its callback, which destroys t3 and t8 on the spot, so they come second
    // and third. The unload then goes on with t2 and t4 to t7, skipping the two already gone;
    // eight entries mean that no root got its message twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"t1.OnDestroy", "t3.OnDestroy", "t8.OnDestroy", "t2.OnDestroy",
                                                 "t4.OnDestroy", "t5.OnDestroy", "t6.OnDestroy", "t7.OnDestroy"}));
    EXPECT_FALSE(GameObject::Find("t2"));
    EXPECT_TRUE(GameObject::Find("made in teardown"));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);  // the game manager and the new object
}

TEST_F(SceneManagerTest, MoveGameObjectToSceneAndSetActiveScene) {
    SceneManager::LoadScene("Game");
    SceneManager::LoadScene("World", LoadSceneMode::Additive);
    Scene world = SceneManager::GetSceneByName("World");
    auto truck = GameObject::Create("truck");
    EXPECT_EQ(truck->scene().name(), "Game");
    SceneManager::MoveGameObjectToScene(truck, world);
    EXPECT_EQ(truck->scene(), world);
    // The tile and the truck make two. The handle was fetched before the move, yet it reports the
    // scene's current contents.
    EXPECT_EQ(world.rootCount(), 2);
    EXPECT_TRUE(SceneManager::SetActiveScene(world));
    // New objects go to the active scene, so this one lands in World where the truck first landed
    // in Game.
    EXPECT_EQ(GameObject::Create("new")->scene(), world);
}

}  // namespace
}  // namespace engine
