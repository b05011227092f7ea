/*
 * Drives the world manager with reported truck positions and checks which scenes are loaded
 * afterwards. SetUpWorld builds a scene list in memory, loads the world scene from it and
 * subscribes to the load events; a test then reports positions and lets frames pass so that the
 * requested loads can finish. Tile anchors are absolute while reports are in the shifted local
 * frame, so the helpers convert between the two. Loaded scenes, pending loads and reference counts
 * carry over from one report to the next, which makes the order of reports within a test part of
 * what it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/traffic/TrafficManager.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// The world scene carries the manager and the game hub; each tile scene holds one marker root at
// its anchor (tiles are authored in absolute coordinates).
class TileStreamingTest : public engine::test::PlatformTest {
protected:
    // One tile to build: its scene, its single anchor in absolute coordinates, and the scenes it
    // needs beside its own. Two tiles share a scene by listing the same name.
    struct TileSetup {
        std::string scene;
        Vector3 anchor;
        std::vector<std::string> shared;
    };

    // Three tiles along x: loaded within 1000 m of their anchor, unloaded from 1010 m on.
    static inline const std::vector<TileSetup> kThreeTiles = {
        {"TileA", Vector3(0, 0, 0), {}},
        {"TileB", Vector3(2000, 0, 0), {}},
        {"TileC", Vector3(5000, 0, 0), {}},
    };

    // Every tile scene is in the build list except those named in `missing`.
    void SetUpWorld(const std::vector<TileSetup>& tiles, const std::vector<std::string>& extraScenes = {},
                    const std::set<std::string>& missing = {}) {
        std::vector<SceneEntry> list;
        // The tiles are captured by value because the build list keeps this function after
        // SetUpWorld has returned.
        list.push_back({std::string(WorldManager::kWorldSceneName), {}, [tiles] {
                            GameObject::Create("Hubs")->AddComponent<GameEvents>();
                            Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))
                                                          ->AddComponent<WorldManager>();
                            for (const TileSetup& setup : tiles) {
                                auto tile = std::make_shared<StreamingTile>();
                                tile->sceneName = setup.scene;
                                tile->SetAnchorPoints({setup.anchor});
                                std::vector<std::shared_ptr<SharedScene>> shared;
                                for (const std::string& name : setup.shared) {
                                    // Each tile gets a record of its own even when two tiles name
                                    // the same scene, so the manager has to match shared scenes by
                                    // name and not by pointer.
                                    auto record = std::make_shared<SharedScene>();
                                    record->sceneName = name;
                                    shared.push_back(record);
                                }
                                tile->sharedScenes = Array<std::shared_ptr<SharedScene>>(shared);
                                // The tile array is replaced as a whole: its entries are copied to
                                // a vector, the new tile is appended, and a new array is made from
                                // the result.
                                std::vector<std::shared_ptr<StreamingTile>> all(world->streamingTiles.begin(),
                                                                                world->streamingTiles.end());
                                all.push_back(tile);
                                world->streamingTiles = Array<std::shared_ptr<StreamingTile>>(all);
                            }
                        }});
        // A set, so that a shared scene named by several tiles gets one entry in the build list.
        std::set<std::string> names;
        for (const TileSetup& setup : tiles) {
            // The tile stays in the manager's list and can still be requested; only its scene is
            // left out. Its shared scenes are skipped with it unless another tile or extraScenes
            // names them.
            if (missing.contains(setup.scene)) continue;
            Vector3 anchor = setup.anchor;
            list.push_back({setup.scene, {}, [name = setup.scene, anchor] {
                                GameObject::Create(name + " root")->transform()->SetPosition(anchor);
                            }});
            names.insert(setup.shared.begin(), setup.shared.end());
        }
        for (const std::string& extra : extraScenes) names.insert(extra);
        for (const std::string& name : names) list.push_back({name, {}, [name] { GameObject::Create(name + " root"); }});
        SceneManager::SetBuildList(std::move(list));
        ASSERT_TRUE(SceneManager::LoadScene(WorldManager::kWorldSceneName));
        world = WorldManager::GetInstance();
        ASSERT_TRUE(world);
        // Subscribed once the world scene is in, so both records cover what the test's own reports
        // bring about.
        GameEvents::AddOnWorldScenesLoaded([this] { ++readyEvents; });
        GameEvents::AddOnWorldSceneLoaded([this](Scene scene, LoadSceneMode) { seenLoads.push_back(scene.name()); });
    }

    // One report of the truck at that absolute position, then enough frames for the loads.
    void ReportAt(const Vector3& absolute, int frames = 20) {
        // The manager expects the position relative to the current origin. After a shift by (1500,
        // 20, 300), the absolute point (2000, 0, 0) is reported as (500, -20, -300). With frames =
        // 0 the loads stay in flight.
        world->ReportPlayerPosition(WorldManager::ToLocal(absolute));
        Frames(frames);
    }

    // Names of the loaded scenes other than the world scene, so shared and extra scenes count as
    // well. The set makes comparisons independent of load order.
    static std::set<std::string> LoadedTiles() {
        std::set<std::string> loaded;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) {
            const std::string& name = SceneManager::GetSceneAt(i).name();
            if (name != WorldManager::kWorldSceneName) loaded.insert(name);
        }
        return loaded;
    }

    Ref<WorldManager> world;
    int readyEvents = 0;
    std::vector<std::string> seenLoads;
};

TEST_F(TileStreamingTest, TilesLoadStrictlyInsideTheDistanceAndUnloadTenMetresFurtherOut) {
    SetUpWorld(kThreeTiles);
    struct Step {
        float x;
        std::set<std::string> loaded;
        const char* why;
    };
    // Each step starts from the tiles the step before left loaded. That is why A is present at
    // 1000 m and 1005 m although it could not start loading there: between 1000 m and 1010 m a
    // tile keeps the state it had.
    const Step steps[] = {
        {999, {"TileA"}, "A at 999 m loads; B at 1001 m does not"},
        {1000, {"TileA"}, "A at 1000 m stays loaded; B at exactly 1000 m does not load"},
        {1005, {"TileA", "TileB"}, "A at 1005 m stays; B at 995 m loads"},
        {1010, {"TileB"}, "A at 1010 m unloads"},
        {4001, {"TileC"}, "B at 2001 m unloads; C at 999 m loads"},
        {4001, {"TileC"}, "standing still changes nothing"},
    };
    for (const Step& step : steps) {
        ReportAt(Vector3(step.x, 0, 0));
        EXPECT_EQ(LoadedTiles(), step.loaded) << step.why;
    }
    EXPECT_TRUE(world->worldReady);
    // B and C load after the world became ready, and they do not raise the event a second time.
    EXPECT_EQ(readyEvents, 1);
    EXPECT_EQ(world->pendingLoads(), 0);
    EXPECT_EQ(seenLoads, (std::vector<std::string>{"TileA", "TileB", "TileC"})) << "every scene load is announced";
}

TEST_F(TileStreamingTest, TheUnloadDistanceIsWidenedByTheTrucksMargin) {
    struct Case {
        float distance;  // from the only anchor
        float margin;    // < 0: no margin source
        bool within;
        bool unload;
    };
    // Without a margin source a tile unloads from 1000 + 10 m on. With one, the limit is 1000 + 1
    // + margin, rounded up: a margin of 40 gives 1041, so 1040.5 stays and 1041 unloads. The load
    // test is strict and ignores the margin, so 1000 is already out.
    const Case cases[] = {
        {999.0f, -1, true, false},   {1000.0f, -1, false, false}, {1009.5f, -1, false, false},
        {1010.0f, -1, false, true},  {1040.5f, 40, false, false}, {1041.0f, 40, false, true},
        {1001.5f, 0.2f, false, false},  // 1000 + 1.2 rounds up to 1002
    };
    StreamingTile tile;
    tile.SetAnchorPoints({Vector3(100, 0, 100)});
    Ref<UnloadMargin> source = GameObject::Create("Truck")->AddComponent<UnloadMargin>();
    for (const Case& c : cases) {
        source->distance = c.margin;
        // A negative margin passes an empty reference, which selects the fixed 10 m; the value
        // stored in the source is then not used.
        const Ref<UnloadMargin> used = c.margin < 0 ? Ref<UnloadMargin>() : source;
        // Offset from the anchor along x alone, so the distance to it is exactly c.distance.
        const Vector3 at(100 + c.distance, 0, 100);
        EXPECT_EQ(tile.IsWithin(1000, at), c.within) << c.distance;
        EXPECT_EQ(tile.ShouldUnload(1000, used, at), c.unload) << c.distance << " margin " << c.margin;
    }
    EXPECT_FALSE(StreamingTile().IsWithin(1000, Vector3::zero)) << "a tile without anchors is never near";
}

TEST_F(TileStreamingTest, TheStartUpShiftAndReportLoadTheTilesAroundTheSavedPositionWithoutTraffic) {
    SetUpWorld(kThreeTiles);
    // Guards the premise of the test: the shift and the report have to work with no traffic
    // manager in the scene.
    ASSERT_FALSE(TrafficManager::GetInstance());
    const Vector3 saved(1500, 20, 300);
    world->ShiftOrigin(saved);
    // The truck stands at the local origin, which is now the saved position. TileB is about 583 m
    // away and TileA about 1530 m, so a single load is requested.
    world->RaiseOriginShifted(Vector3::zero);
    EXPECT_FALSE(world->worldReady) << "the tiles in range are still loading";
    EXPECT_EQ(world->pendingLoads(), 1);

    Frames(20);
    EXPECT_TRUE(world->worldReady);
    EXPECT_EQ(readyEvents, 1);
    EXPECT_EQ(LoadedTiles(), (std::set<std::string>{"TileB"}));
    // Tiles are added beside the world scene, which has to stay the active one.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), WorldManager::kWorldSceneName);
    // The tile was authored in absolute coordinates and landed in the shifted frame.
    Ref<GameObject> root = GameObject::Find("TileB root");
    ASSERT_TRUE(root);
    // (2000, 0, 0) - (1500, 20, 300) = (500, -20, -300); the manager has to move the roots of a
    // scene that arrives after the shift.
    EXPECT_EQ(root->transform()->position(), kThreeTiles[1].anchor - saved);
    EXPECT_EQ(WorldManager::ToWorld(root->transform()->position()), kThreeTiles[1].anchor);
}

TEST_F(TileStreamingTest, WithNoTileInRangeTheWorldIsReadyAfterTheFirstReport) {
    SetUpWorld(kThreeTiles);
    // The nearest anchor, TileA's, is 20000 m away, so the report requests nothing and there is no
    // load whose completion could make the world ready. The report itself has to do it.
    world->ShiftOrigin(Vector3(-20000, 0, 0));
    EXPECT_FALSE(world->worldReady) << "nothing is ready before a report";
    world->ReportPlayerPosition(Vector3::zero);
    EXPECT_TRUE(world->worldReady);
    EXPECT_EQ(readyEvents, 1);
    // In absolute terms this is the same place as the report before, and it must not raise the
    // ready event again.
    ReportAt(Vector3(-20000, 0, 0));
    EXPECT_EQ(readyEvents, 1);
    EXPECT_TRUE(LoadedTiles().empty());
}

TEST_F(TileStreamingTest, ASceneThatNoTileRequestedDoesNotCountAsAPendingLoad) {
    SetUpWorld(kThreeTiles, {"Gameplay"});
    ReportAt(Vector3(5000, 0, 0), 0);  // TileC requested, not loaded yet
    ASSERT_EQ(world->pendingLoads(), 1);
    // This load was started by the test and not by the manager. If its arrival were counted
    // against the one pending load, the world would be called ready while TileC is still missing.
    ASSERT_TRUE(SceneManager::LoadScene("Gameplay", LoadSceneMode::Additive));
    EXPECT_FALSE(world->worldReady) << "the requested tile is still loading";
    Frames(20);
    EXPECT_TRUE(world->worldReady);
    EXPECT_EQ(readyEvents, 1);
}

TEST_F(TileStreamingTest, ATileWhoseSceneCannotLoadIsReportedAndTheWorldStillGetsReady) {
    // Both anchors are 50 m from the reported position, so both tiles are requested, but only
    // TileA has a scene to load. The failed request must not stay pending, or the world would wait
    // for it forever.
    SetUpWorld({{"TileA", Vector3(0, 0, 0), {}}, {"NoSuchTile", Vector3(100, 0, 0), {}}}, {}, {"NoSuchTile"});
    ReportAt(Vector3(50, 0, 0));
    EXPECT_TRUE(world->worldReady);
    EXPECT_EQ(readyEvents, 1);
    EXPECT_EQ(LoadedTiles(), (std::set<std::string>{"TileA"}));
    EXPECT_GE(CountLog(LogType::Error, "NoSuchTile"), 1);
    // The log keeps growing during a test, so the second report is compared with this count. The
    // position is unchanged and the tile still in range, which means a retry would add another
    // error.
    const int errors = CountLog(LogType::Error, "NoSuchTile");
    ReportAt(Vector3(50, 0, 0));
    EXPECT_EQ(CountLog(LogType::Error, "NoSuchTile"), errors) << "the failed tile is not asked for again";
}

TEST_F(TileStreamingTest, ASharedSceneStaysWhileOneOfItsTilesIsLoaded) {
    SetUpWorld({{"TileA", Vector3(0, 0, 0), {"Bridge"}}, {"TileB", Vector3(1500, 0, 0), {"Bridge"}}});
    // Both anchors are 750 m away. Each tile adds one to the count of Bridge, which is loaded
    // once.
    ReportAt(Vector3(750, 0, 0));
    EXPECT_EQ(LoadedTiles(), (std::set<std::string>{"TileA", "TileB", "Bridge"}));
    EXPECT_EQ(world->sharedSceneRefCounts["Bridge"], 2);
    EXPECT_TRUE(world->worldReady) << "ready once the tiles and their shared scene are in";

    ReportAt(Vector3(1400, 0, 0));  // A at 1400 m unloads
    EXPECT_EQ(LoadedTiles(), (std::set<std::string>{"TileB", "Bridge"}));
    EXPECT_EQ(world->sharedSceneRefCounts["Bridge"], 1);

    // B unloads and queues the shared scene; coming back before the queue runs takes it off.
    world->ReportPlayerPosition(WorldManager::ToLocal(Vector3(-1100, 0, 0)));
    EXPECT_EQ(world->sharedScenesToUnload.size(), 1u);
    // TileA at 500 m claims Bridge again. No frame passes between the two reports, so the queued
    // unload has not run yet.
    world->ReportPlayerPosition(WorldManager::ToLocal(Vector3(-500, 0, 0)));
    EXPECT_TRUE(world->sharedScenesToUnload.empty());
    Frames(20);
    EXPECT_EQ(LoadedTiles(), (std::set<std::string>{"TileA", "Bridge"}));
    EXPECT_EQ(world->sharedSceneRefCounts["Bridge"], 1);

    ReportAt(Vector3(-3000, 0, 0));
    EXPECT_TRUE(LoadedTiles().empty()) << "the last user gone, the shared scene unloads too";
    // The entry is removed at zero and not kept with a count of 0.
    EXPECT_FALSE(world->sharedSceneRefCounts.ContainsKey("Bridge"));
}

TEST_F(TileStreamingTest, ATriggerTileLoadsInsideItsSphereAndTheWorldWaitsForIt) {
    SetUpWorld({}, {"Harbour"});
    Ref<GameObject> marker = GameObject::Create("Harbour trigger");
    marker->transform()->SetPosition(Vector3(300, 0, 0));
    Ref<SphereCollider> sphere = marker->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(100);
    Ref<TriggerTile> trigger = marker->AddComponent<TriggerTile>();
    trigger->sceneName = "Harbour";
    trigger->collider = sphere;
    // The empty second entry stands for a reference lost in the scene; it must not stop the tile
    // before it from loading. There are no streaming tiles here, so the trigger tile's load is the
    // only one pending.
    world->triggerTiles = {trigger, Ref<TriggerTile>()};
    std::vector<std::string> tileLoads;
    GameEvents::AddOnWorldTileLoaded([&](Scene scene, LoadSceneMode) { tileLoads.push_back(scene.name()); });

    // 50 m from the sphere's center. The origin has not been shifted, so local and absolute
    // positions are the same.
    world->ReportPlayerPosition(Vector3(250, 0, 0));
    EXPECT_TRUE(trigger->busy);
    EXPECT_FALSE(world->worldReady) << "the trigger tile's load is pending";
    EXPECT_EQ(CountLog(LogType::Error, "trigger tile"), 1) << "the missing entry is reported and skipped";
    Frames(10);
    EXPECT_TRUE(world->worldReady);
    EXPECT_TRUE(trigger->loaded);
    EXPECT_FALSE(trigger->busy);
    EXPECT_EQ(tileLoads, std::vector<std::string>{"Harbour"});

    world->ReportPlayerPosition(Vector3(400, 0, 0));  // exactly on the sphere: outside
    Seconds(3);
    EXPECT_FALSE(trigger->loaded);
    EXPECT_FALSE(trigger->busy);
    EXPECT_TRUE(LoadedTiles().empty());
    EXPECT_EQ(readyEvents, 1);
}

// The sphere is the collider's radius as set around its object's position: the object's scale
// and the collider's center change nothing, and a tile without a collider never loads.
TEST_F(TileStreamingTest, ATriggerTileTestsItsColliderRadiusAsSetAroundTheObject) {
    SetUpWorld({}, {"Harbour"});
    struct Case {
        Vector3 position;
        bool withCollider;
        bool loads;
    };
    // At x = -99 the tile loads, although a center at 50 would put it 149 m away. At x = 120 it
    // does not, although the point would be inside if the scale doubled the radius to 200 or the
    // center moved to 50. At -100 the point lies on the sphere, which counts as outside.
    const Case cases[] = {
        {Vector3(-99, 0, 0), true, true},
        {Vector3(-100, 0, 0), true, false},
        {Vector3(120, 0, 0), true, false},
        {Vector3(0, 0, 0), false, false},
        {Vector3(-99, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.position.x << (c.withCollider ? " with" : " without") << " a collider");
        Ref<GameObject> marker = GameObject::Create("Harbour trigger");
        marker->transform()->SetLocalScale(Vector3(2, 2, 2));
        Ref<TriggerTile> trigger = marker->AddComponent<TriggerTile>();
        trigger->sceneName = "Harbour";
        if (c.withCollider) {
            Ref<SphereCollider> sphere = marker->AddComponent<SphereCollider>();
            sphere->SetIsTrigger(true);
            sphere->SetRadius(100);
            sphere->SetCenter(Vector3(50, 0, 0));
            trigger->collider = sphere;
        }
        world->triggerTiles = {trigger};
        EXPECT_EQ(trigger->Contains(c.position), c.loads);
        world->ReportPlayerPosition(c.position);
        EXPECT_EQ(trigger->busy, c.loads) << "a load starts only inside the sphere";
        // The manager lets go of the tile before its object is destroyed, and the next case meets
        // only its own tile.
        world->triggerTiles = {};
        GameObject::DestroyImmediate(marker);
    }
}

TEST_F(TileStreamingTest, StandingStillFreesUnusedAssetsOnceEvery181Reports) {
    SetUpWorld(kThreeTiles);
    const int before = Resources::unloadUnusedAssetsCount();
    // The first report of all counts as standing still. The next 180 at the same place free
    // nothing, and the one after them frees again, which gives a period of 181.
    world->ReportPlayerPosition(Vector3::zero);
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), before + 1) << "the first standstill report unloads at once";
    for (int i = 0; i < 180; ++i) world->ReportPlayerPosition(Vector3::zero);
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), before + 1);
    world->ReportPlayerPosition(Vector3::zero);
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), before + 2);
    // The first of these repeats the old position; the others move 1 m each. There are more than
    // 181 of them, so a counter that ignored movement would fire here.
    for (int i = 0; i < 300; ++i) world->ReportPlayerPosition(Vector3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), before + 2) << "a moving truck never triggers it";
}

}  // namespace
}  // namespace longhaul
