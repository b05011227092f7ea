/*
 * Checks how the traffic manager keeps its records in step with the world's tiles as scenes load,
 * unload and move with the origin. The fixture builds a small world from three scenes made in
 * code. LoadTile then loads a tile and raises the event that tells the manager about it, two
 * separate steps that one test deliberately splits. The tests read the manager's tables directly:
 * areas by build index, loaded tile scenes, pools and spawn groups. Unloading is asynchronous, so
 * a few frames pass before its effects are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/events/GameEvents.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/TriggerTile.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// A gameplay scene with the traffic manager and two tile scenes whose roots carry traffic areas.
class TrafficManagerTest : public engine::test::PlatformTest {
protected:
    // An area whose one lane runs between two opposite corners of a box of that size (without a
    // renderer, its waypoints give the area's box).
    static void AddArea(const std::string& name, const Vector3& position, const Vector3& size) {
        Ref<TrafficArea> area = test::LaneNetworkBuilder::AddArea(name, position);
        Ref<TrafficLaneGroup> group = test::LaneNetworkBuilder::AddGroup(*area, name + " lanes");
        test::LaneNetworkBuilder::AddLane(*group, 0, {position - size * 0.5f, position + size * 0.5f});
    }

    void SetUp() override {
        PlatformTest::SetUp();
        // The lambda of a scene creates its objects when the scene is loaded, so a test starts
        // from a fresh set.
        SceneManager::SetBuildList({
            {"Gameplay", {}, [] {
                 // The events hub and the world manager come before the traffic manager, which
                 // registers the world's loaded tiles when it is enabled and hears of later ones
                 // through the hub.
                 GameObject::Create("Hubs")->AddComponent<GameEvents>();
                 GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
                 GameObject::Create("Traffic")->AddComponent<TrafficManager>();
             }},
            {"Harbour", {}, [] {
                 AddArea("Harbour roads", Vector3(100, 0, 0), Vector3(48, 0, 48));
                 AddArea("Harbour junction", Vector3(150, 0, 20), Vector3(18, 0, 18));
                 // A root without a traffic area, which registration has to pass over: the tile
                 // still counts two areas.
                 GameObject::Create("Harbour cranes");
             }},
            {"Fields", {}, [] { GameObject::Create("Fields scenery"); }},
        });
        ASSERT_TRUE(SceneManager::LoadScene("Gameplay"));
        traffic = TrafficManager::GetInstance();
        ASSERT_TRUE(traffic);
    }

    static Scene LoadTile(const std::string& name) {
        // EXPECT and not ASSERT, because a function that returns a value cannot use gtest's fatal
        // checks.
        EXPECT_TRUE(SceneManager::LoadScene(name, LoadSceneMode::Additive));
        Scene scene = SceneManager::GetSceneByName(name);
        // Loading a scene does not tell the manager by itself; this event does.
        GameEvents::GetInstance()->RaiseOnWorldTileLoaded(scene, LoadSceneMode::Additive);
        return scene;
    }

    Ref<TrafficManager> traffic;
};

TEST_F(TrafficManagerTest, ALoadedTileRegistersTheAreasOfItsRootsUnderItsBuildIndex) {
    Scene harbour = LoadTile("Harbour");
    Scene fields = LoadTile("Fields");
    GameEvents::GetInstance()->RaiseOnWorldTileLoaded(harbour, LoadSceneMode::Additive);  // a repeated report

    ASSERT_TRUE(traffic->areasByScene.ContainsKey(harbour.buildIndex()));
    const auto& areas = traffic->areasByScene[harbour.buildIndex()];
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->name(), "Harbour roads");
    EXPECT_EQ(areas[1]->name(), "Harbour junction");
    EXPECT_EQ(traffic->areasByScene[fields.buildIndex()].size(), 0u) << "a tile without areas registers an empty list";
    EXPECT_EQ(traffic->registeredAreas.size(), 2u) << "each area once";
    EXPECT_EQ(traffic->loadedTileScenes.size(), 2u);

    // The index is read while the scene is still loaded, as it is the key to look up once the
    // scene is gone.
    const int harbourIndex = harbour.buildIndex();
    ASSERT_FALSE(SceneManager::UnloadSceneAsync(harbour)->failed());
    Frames(3);
    EXPECT_FALSE(traffic->areasByScene.ContainsKey(harbourIndex));
    EXPECT_EQ(traffic->loadedTileScenes.size(), 1u);
}

TEST_F(TrafficManagerTest, AnOriginShiftRefreshesTheAreaBoundsAndLeavesTheCarsInterpolated) {
    LoadTile("Harbour");
    Ref<GameObject> car = GameObject::Create("Car");
    Ref<TrafficCarDriver> driver = car->AddComponent<TrafficCarDriver>();
    driver->body = car->AddComponent<Rigidbody>();
    driver->body->SetInterpolation(RigidbodyInterpolation::Interpolate);
    // The empty second entry checks that the shift copes with a driver that no longer exists.
    traffic->drivers = {driver, Ref<TrafficCarDriver>()};
    Ref<TrafficArea> roads = GameObject::Find("Harbour roads")->GetComponent<TrafficArea>();
    // Reading the bounds before the shift gives the area a box at its old place, so one that was
    // not refreshed would show up below.
    EXPECT_EQ(roads->GetBounds().center(), Vector3(100, 0, 0));
    Object::DestroyImmediate(GameObject::Find("Harbour junction"));  // a destroyed area is skipped

    // The shift is subtracted from positions: (100, 0, 0) - (60, 0, -40) = (40, 0, 40).
    WorldManager::GetInstance()->ShiftOrigin(Vector3(60, 0, -40));

    EXPECT_TRUE(traffic->drivers[0]->bodyInterpolation());
    EXPECT_EQ(driver->body->interpolation(), RigidbodyInterpolation::Interpolate) << "on again after the move";
    EXPECT_EQ(roads->transform()->position(), Vector3(40, 0, 40));
    EXPECT_EQ(roads->GetBounds().center(), Vector3(40, 0, 40));
    // The lane spans 48 by 0 by 48 m; the area's box comes out 1 m wider on each side and 6 m
    // higher and lower.
    EXPECT_EQ(roads->GetBounds().size(), Vector3(50, 12, 50));
}

// The tiles around the saved truck position load before the gameplay scene: their load events
// came while no manager listened, so the manager registers the loaded trigger tiles itself.
TEST_F(TrafficManagerTest, TilesLoadedBeforeTheManagerAreRegisteredWhenItIsEnabled) {
    ASSERT_TRUE(SceneManager::LoadScene("Harbour", LoadSceneMode::Additive));  // no event raised
    ASSERT_TRUE(SceneManager::LoadScene("Fields", LoadSceneMode::Additive));
    Ref<WorldManager> world = WorldManager::GetInstance();
    for (const char* name : {"Harbour", "Fields"}) {
        Ref<TriggerTile> tile = GameObject::Create(std::string("Tile ") + name)->AddComponent<TriggerTile>();
        tile->sceneName = name;
        // Both scenes are loaded, but only Harbour's tile is marked so. The manager goes by the
        // mark, which leaves Fields out of the count below.
        tile->loaded = std::string(name) == "Harbour";
        world->triggerTiles.push_back(tile);
    }
    // SetUp enabled the manager while the world had no tiles. Switching it off and on runs that
    // registration again, now with the two tiles in the list.
    traffic->SetEnabled(false);
    traffic->SetEnabled(true);
    const Scene harbour = SceneManager::GetSceneByName("Harbour");
    ASSERT_TRUE(traffic->areasByScene.ContainsKey(harbour.buildIndex()));
    EXPECT_EQ(traffic->areasByScene[harbour.buildIndex()].size(), 2u);
    EXPECT_EQ(traffic->loadedTileScenes.size(), 1u) << "a tile not marked loaded waits for its event";
    EXPECT_EQ(traffic->GetAllAreas().size(), 2u) << "the area registry answers from the start";
}

TEST_F(TrafficManagerTest, UnloadingATileDespawnsEveryVehicleOnItsLanesAndItsSuccessorsBecomeEntries) {
    Scene harbour = LoadTile("Harbour");
    Ref<TrafficLane> lane = GameObject::Find("Harbour roads")->GetComponent<TrafficArea>()->groups[0]->lanes[0];
    // A lane of another scene continues the harbour lane.
    Ref<TrafficArea> beyond = test::LaneNetworkBuilder::AddArea("Beyond", Vector3(200, 0, 0));
    Ref<TrafficLaneGroup> beyondGroup = test::LaneNetworkBuilder::AddGroup(*beyond, "Beyond lanes");
    Ref<TrafficLane> next = test::LaneNetworkBuilder::AddStraightLane(*beyondGroup, 0, Vector3(200, 0, 0), Vector3(1, 0, 0), 3, 10);
    // The harbour lane becomes the one that leads into the outer lane, which therefore is no entry
    // for traffic as long as Harbour is loaded.
    test::LaneNetworkBuilder::Join(*lane, *next);
    // The outer area was created in the active scene, so reporting that scene makes the manager
    // register it.
    traffic->OnWorldTileLoaded(SceneManager::GetActiveScene(), LoadSceneMode::Additive);
    std::vector<Ref<TrafficVehicle>> cars;
    for (int i = 0; i < 3; ++i) {
        Ref<TrafficVehicle> car = GameObject::Create("Car " + std::to_string(i))->AddComponent<TrafficVehicle>();
        // The cars are put on the lane by hand, which takes three links: the lane's occupant list,
        // the car's currentLane and the manager's vehicle list.
        lane->RegisterVehicle(*car, nullptr);
        car->currentLane = lane;
        traffic->vehicles.push_back(car);
        cars.push_back(car);
    }
    ASSERT_EQ(lane->occupants.size(), 3u);
    ASSERT_FALSE(SceneManager::UnloadSceneAsync(harbour)->failed());
    Frames(3);
    for (const auto& car : cars) {
        EXPECT_FALSE(car->active) << car->name();
        // The cars tow no trailer, so they are looked for in the car pool and not in the truck
        // pool.
        EXPECT_NE(std::find(traffic->carPool.begin(), traffic->carPool.end(), car), traffic->carPool.end()) << car->name();
    }
    // With the harbour lane gone nothing leads into the outer lane any more, so its group has to
    // join the groups where traffic enters.
    EXPECT_NE(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), beyondGroup), traffic->spawnGroups.end());
}

}  // namespace
}  // namespace longhaul
