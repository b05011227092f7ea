#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

#include "app/worldgen/WorldOutput.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/scene/SceneFile.h"
#include "TrafficFixture.h"

namespace longhaul {
namespace {

namespace fs = std::filesystem;

// The tiles the world tool writes for worlds/tiny.json, loaded as tile scenes and registered with
// the traffic manager the way their load events register them.
class TinyWorldTrafficTest : public test::TrafficTest {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("traffic-tiny-" + std::to_string(::getpid()));
        engine::Engine::Reset();
        std::string error;
        status = worldgen::RunWorldTool(std::string(LONGHAUL_ASSETS_DIR) + "/../worlds/tiny.json", folder.string(), error);
        if (status != 0) failure = error;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void SetUp() override {
        TrafficTest::SetUp();
        ASSERT_EQ(status, 0) << failure;
        // Build-list scenes, so that each tile has its own build index as in the game.
        std::vector<SceneEntry> list;
        for (const auto& entry : fs::directory_iterator(folder / "world")) {
            if (!entry.path().string().ends_with(".scene.json")) continue;  // the tables beside them
            list.push_back({entry.path().stem().string(), entry.path(), {}});
        }
        SceneManager::SetBuildList(list);
        for (const SceneEntry& entry : list) {
            ASSERT_TRUE(SceneManager::LoadScene(entry.name, LoadSceneMode::Additive)) << entry.name;
            tiles[entry.name] = SceneManager::GetSceneByName(entry.name);
        }
        Frames(1);  // the groups start
        for (auto& [name, scene] : tiles) {
            traffic->OnWorldTileLoaded(scene, LoadSceneMode::Additive);
            traffic->OnWorldSceneLoaded(scene, LoadSceneMode::Additive);
        }
    }

    // Every border waypoint of the loaded areas with the tile scene it belongs to.
    std::vector<std::pair<Ref<TrafficWaypoint>, std::string>> BorderWaypoints() {
        std::vector<std::pair<Ref<TrafficWaypoint>, std::string>> result;
        for (auto& [name, scene] : tiles) {
            for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
                Ref<TrafficArea> area = root->GetComponent<TrafficArea>();
                if (!area) continue;
                for (const auto& w : area->borderWaypoints)
                    if (w && !w->nextIds.empty()) result.emplace_back(w, name);
            }
        }
        return result;
    }

    static inline fs::path folder;
    static inline int status = -1;
    static inline std::string failure;
    std::map<std::string, Scene> tiles;
};

TEST_F(TinyWorldTrafficTest, ALaneEndingAtATileBorderContinuesIntoTheNeighbour) {
    const auto borders = BorderWaypoints();
    ASSERT_FALSE(borders.empty());
    int acrossTiles = 0;
    for (const auto& [w, tile] : borders) {
        ASSERT_FALSE(w->next.empty()) << w->id << ": every id resolves once all tiles are loaded";
        for (const auto& n : w->next) {
            ASSERT_TRUE(n) << w->id;
            EXPECT_EQ(n->previous.size(), 1u) << n->id << " keeps one predecessor";
            if (n->gameObject()->scene().name() != tile) ++acrossTiles;
        }
    }
    EXPECT_GT(acrossTiles, 0) << "some lanes continue into the neighbouring tile";
}

TEST_F(TinyWorldTrafficTest, TheGroupComingFromAnUnloadedNeighbourBecomesAnEntryGroup) {
    Ref<TrafficWaypoint> w;
    std::string neighbour;
    for (const auto& [candidate, tile] : BorderWaypoints()) {
        const std::string other = candidate->next.front()->gameObject()->scene().name();
        if (other != tile && RefCast<RoadArea>(candidate->lane->GetGroup()->GetArea())) {
            w = candidate;
            neighbour = other;
            break;
        }
    }
    ASSERT_TRUE(w) << "a road lane crossing into the neighbouring tile";
    Ref<TrafficLaneGroup> group = w->lane->GetGroup();
    Ref<TrafficLaneGroup> opposite = group->GetArea()->GetOtherGroup(group);
    ASSERT_TRUE(opposite);
    EXPECT_EQ(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), opposite), traffic->spawnGroups.end());
    ASSERT_FALSE(SceneManager::UnloadSceneAsync(tiles[neighbour])->failed());
    Frames(3);
    EXPECT_NE(std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), opposite), traffic->spawnGroups.end());
    for (const auto& g : traffic->spawnGroups) EXPECT_TRUE(g) << "no destroyed group stays listed";
}

TEST_F(TinyWorldTrafficTest, WithEveryTileLoadedTheEntryGroupsAreTheRoadGroupsThatStartTheNetwork) {
    for (auto& [name, scene] : tiles) {
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            Ref<TrafficArea> area = root->GetComponent<TrafficArea>();
            if (!area) continue;
            for (const auto& group : area->groups) {
                if (!group) continue;
                bool starts = false;
                for (const auto& lane : group->lanes)
                    starts = starts || (lane && !lane->waypoints.empty() && lane->waypoints.front()->previous.empty());
                const bool listed = std::find(traffic->spawnGroups.begin(), traffic->spawnGroups.end(), group) != traffic->spawnGroups.end();
                if (group->junction || group->kind != 0) {
                    EXPECT_FALSE(listed) << group->name() << ": no junction group";
                } else {
                    EXPECT_EQ(listed, starts) << group->name();
                }
            }
        }
    }
}

// The roads fill at the truck's spawn, every vehicle clear of the others of its lane, and the
// traffic drives; the instances stay within twice the cap.
TEST_F(TinyWorldTrafficTest, TheRoadsFillClearOfEachOtherAndTheTrafficDrives) {
    Ref<TrafficVehicle> prefab = AddVehicle("Car prefab", Vector3(0, -500, 0));
    prefab->active = false;
    traffic->vehiclePrefabs = {prefab};
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(5000, 0, 5000));
    career.truckObject = truck;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();  // a second spawn fills again
    ASSERT_GT(traffic->vehicles.size(), 3u);
    for (const auto& a : traffic->vehicles) {
        for (const auto& b : traffic->vehicles) {
            if (a == b || !a->active || !b->active || a->currentLane != b->currentLane) continue;
            EXPECT_GE(Vector3::Distance(a->position(), b->position()), 20.0f) << a->name() << " " << b->name();
        }
    }
    std::map<TrafficVehicle*, Vector3> start;
    for (const auto& v : traffic->vehicles) start[v.get()] = v->position();
    Seconds(20.0);
    int moved = 0;
    for (const auto& v : traffic->vehicles) {
        if (v->active && Vector3::Distance(start[v.get()], v->position()) > 20.0f) ++moved;
    }
    EXPECT_GT(moved, 0);
    EXPECT_LE(traffic->transform()->childCount(), 2 * traffic->maxVehicles);
}

}  // namespace
}  // namespace longhaul
