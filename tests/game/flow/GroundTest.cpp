// The committed world's ground: found under every point of every tile, under every road a
// little below it, without gaps between tiles; and a truck driven off the road onto the grass
// stays on its wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/TyreWheel.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

constexpr int kRoadMask = 1 << 8;
constexpr int kTerrainMask = 1 << 9;
constexpr float kTileSize = 1000.0f;
constexpr float kRayTop = 1000.0f;

class GroundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UseContentPack();
        Physics::ApplyContentSettings();
    }

    // The tile cells of the build list.
    static std::map<std::pair<long, long>, std::string> Tiles() {
        std::map<std::pair<long, long>, std::string> tiles;
        for (const SceneEntry& entry : SceneManager::buildList()) {
            long column = 0, row = 0;
            if (std::sscanf(entry.name.c_str(), "Tile_%ld_%ld", &column, &row) == 2) tiles[{column, row}] = entry.name;
        }
        return tiles;
    }
};

// Every 10 m over every tile a ray cast straight down meets the ground, and the tiles fill the
// world's bounds without a hole.
TEST_F(GroundTest, ARayDownEveryTenMetresOfEveryTileFindsGround) {
    const auto tiles = Tiles();
    ASSERT_GT(tiles.size(), 50u);
    long minColumn = tiles.begin()->first.first, maxColumn = minColumn;
    long minRow = tiles.begin()->first.second, maxRow = minRow;
    for (const auto& [cell, name] : tiles) {
        minColumn = std::min(minColumn, cell.first), maxColumn = std::max(maxColumn, cell.first);
        minRow = std::min(minRow, cell.second), maxRow = std::max(maxRow, cell.second);
    }
    EXPECT_EQ(long(tiles.size()), (maxColumn - minColumn + 1) * (maxRow - minRow + 1));
    long rays = 0;
    for (const auto& [cell, name] : tiles) {
        ASSERT_TRUE(SceneManager::LoadScene(name, LoadSceneMode::Single)) << name;
        int missed = 0;
        for (int j = 0; j < 100; ++j) {
            for (int i = 0; i < 100; ++i) {
                const float x = float(cell.first) * kTileSize + 10.0f * float(i) + 0.5f;
                const float z = float(cell.second) * kTileSize + 10.0f * float(j) + 0.5f;
                RaycastHit hit;
                ++rays;
                if (!Physics::Raycast(Vector3(x, kRayTop, z), Vector3::down, hit, 2.0f * kRayTop, kTerrainMask | kRoadMask,
                                      QueryTriggerInteraction::Ignore)) {
                    if (++missed <= 3) ADD_FAILURE() << name << ": no ground under (" << x << ", " << z << ")";
                }
            }
        }
        EXPECT_EQ(missed, 0) << name;
    }
    EXPECT_EQ(rays, long(tiles.size()) * 10000);
}

// Under every waypoint of every road the ground lies below the road, so the wheels meet the
// road, and not far below the lowest paved ground there or within a cell's diagonal (where a yard
// overlaps a lower road's verge, the ground keeps below both): a little lower, 1.5 m at most where
// a road climbs away from a junction's level verge. A waypoint over another cell is checked with the cells around it loaded.
TEST_F(GroundTest, EveryRoadSitsJustAboveTheGround) {
    const auto tiles = Tiles();
    int waypoints = 0;
    for (const auto& [cell, name] : tiles) {
        ASSERT_TRUE(SceneManager::LoadScene(name, LoadSceneMode::Single)) << name;
        std::vector<Ref<TrafficWaypoint>> found;
        for (const Ref<GameObject>& root : SceneManager::GetActiveScene().GetRootGameObjects()) {
            for (const Ref<TrafficWaypoint>& waypoint : root->GetComponentsInChildren<TrafficWaypoint>(true)) found.push_back(waypoint);
        }
        std::set<std::pair<long, long>> loaded{cell};
        auto load = [&](const std::pair<long, long>& at) {
            if (loaded.count(at)) return;
            loaded.insert(at);
            const auto other = tiles.find(at);
            if (other != tiles.end()) EXPECT_TRUE(SceneManager::LoadScene(other->second, LoadSceneMode::Additive)) << other->second;
        };
        for (const Ref<TrafficWaypoint>& waypoint : found) {
            const Vector3 p = waypoint->transform()->position();
            const std::pair<long, long> under{long(std::floor(p.x / kTileSize)), long(std::floor(p.z / kTileSize))};
            ASSERT_TRUE(tiles.count(under)) << waypoint->id << " lies outside the world";
            load(under);
            RaycastHit ground;
            ASSERT_TRUE(Physics::Raycast(p + Vector3::up * 5.0f, Vector3::down, ground, 50.0f, kTerrainMask,
                                         QueryTriggerInteraction::Ignore))
                << waypoint->id;
            EXPECT_GE(p.y - ground.point.y, 0.1f) << waypoint->id << " at " << p.x << ", " << p.z;
            float paved = p.y;
            if (p.y - ground.point.y > 1.5f) {
                for (long dc = -1; dc <= 1; ++dc) {
                    for (long dr = -1; dr <= 1; ++dr) load({under.first + dc, under.second + dr});
                }
                // The lowest paved ground at the point or a cell's diagonal (15 m) around it.
                for (const Vector3& offset : {Vector3::zero, Vector3(15, 0, 0), Vector3(-15, 0, 0), Vector3(0, 0, 15),
                                              Vector3(0, 0, -15), Vector3(10, 0, 10), Vector3(-10, 0, 10), Vector3(10, 0, -10),
                                              Vector3(-10, 0, -10)}) {
                    for (const RaycastHit& hit : Physics::RaycastAll(p + offset + Vector3::up * 5.0f, Vector3::down, 50.0f,
                                                                     kRoadMask, QueryTriggerInteraction::Ignore)) {
                        paved = std::min(paved, hit.point.y);
                    }
                }
            }
            EXPECT_LE(paved - ground.point.y, 1.5f) << waypoint->id << " at " << p.x << ", " << p.z;
            ++waypoints;
        }
    }
    EXPECT_GT(waypoints, 1000);
}

// Neighbouring tiles' ground meshes share their edge heights.
TEST_F(GroundTest, NeighbouringTilesShareTheirEdgeHeights) {
    const auto tiles = Tiles();
    int edges = 0;
    for (const auto& [cell, name] : tiles) {
        const Ref<Mesh> mesh = Resources::Load<Mesh>("world/ground/" + name);
        ASSERT_TRUE(mesh) << name;
        for (const auto& [dc, dr] : {std::pair{1L, 0L}, std::pair{0L, 1L}}) {
            const auto next = tiles.find({cell.first + dc, cell.second + dr});
            if (next == tiles.end()) continue;
            const Ref<Mesh> other = Resources::Load<Mesh>("world/ground/" + next->second);
            ASSERT_TRUE(other) << next->second;
            ASSERT_EQ(mesh->vertexCount(), other->vertexCount());
            const int side = int(std::lround(std::sqrt(double(mesh->vertexCount()))));
            for (int k = 0; k < side; ++k) {
                // East edge against the next tile's west edge, or north edge against its south edge.
                const int here = dc ? k * side + side - 1 : (side - 1) * side + k;
                const int there = dc ? k * side : k;
                ASSERT_EQ(mesh->vertices()[size_t(here)].y, other->vertices()[size_t(there)].y) << name << " / " << next->second;
            }
            ++edges;
        }
    }
    EXPECT_GT(edges, 100);
}

// The world's outer edges hold walls, so nothing leaves the ground.
TEST_F(GroundTest, TheWorldsBoundsAreWalled) {
    const auto tiles = Tiles();
    long minColumn = tiles.begin()->first.first, maxColumn = tiles.rbegin()->first.first;
    int walls = 0;
    for (const auto& [cell, name] : tiles) {
        if (cell.first != minColumn && cell.first != maxColumn) continue;
        ASSERT_TRUE(SceneManager::LoadScene(name, LoadSceneMode::Single)) << name;
        // A ray along the ground towards the outside meets a wall before it leaves the tile.
        const float outward = cell.first == minColumn ? -1.0f : 1.0f;
        const float x = float(cell.first) * kTileSize + 500.0f;
        const float z = float(cell.second) * kTileSize + 500.0f;
        RaycastHit down;
        ASSERT_TRUE(Physics::Raycast(Vector3(x, kRayTop, z), Vector3::down, down, 2.0f * kRayTop, kTerrainMask));
        RaycastHit wall;
        ASSERT_TRUE(Physics::Raycast(down.point + Vector3::up * 60.0f, Vector3(outward, 0.0f, 0.0f), wall, 600.0f, kTerrainMask))
            << name;
        EXPECT_GT(std::fabs(wall.point.x - x), 490.0f) << name;
        ++walls;
    }
    EXPECT_GT(walls, 10);
}

class OffRoadDriveTest : public DriveHarnessTest {};

// A new career's truck leaves the depot's road at 40 km/h for the grass beside it and drives on
// across it: ten seconds after it left the road it still stands on its wheels on the ground.
TEST_F(OffRoadDriveTest, ATruckDrivenOffTheRoadOntoTheGrassStaysOnItsWheels) {
    FixedGameSeed seed(7);
    const DriveScript script = Script(R"({
      "scene": "Game", "source": "Tilt", "steeringMode": 1, "end": 4.0,
      "steps": [
        { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
        { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
        { "at": 2.00, "waypoint": [1191.7, 12.5, -3499.3], "speed": 40, "radius": 8, "timeout": 60 },
        { "at": 2.00, "waypoint": [1176.5, 12.5, -3515.0], "speed": 40, "radius": 8, "timeout": 60 },
        { "at": 2.00, "waypoint": [1146.8, 10.8, -3545.6], "speed": 40, "radius": 8, "timeout": 60 },
        { "at": 2.00, "waypoint": [1085.0, 9.0, -3540.0], "speed": 40, "radius": 8, "timeout": 60 },
        { "at": 2.00, "waypoint": [1040.0, 9.0, -3520.0], "speed": 40, "radius": 8, "timeout": 60 },
        { "at": 2.00, "call": "ReleaseThrottle" },
        { "at": 2.00, "call": "PressBrake" }
      ]
    })");
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->output = [](const std::string&) {};
    session->forceNewCareer = true;
    session->PlayDrive(script);
    ASSERT_TRUE(SceneManager::LoadScene(0));
    bool cleared = false, wasOnRoad = false;
    double leftAt = -1.0, time = 0.0;
    float speedLeaving = 0.0f;
    Ref<GameObject> truck;
    for (int i = 0; i < int(200.0 / kStep); ++i) {
        PlayerLoop::RunFrame(kStep);
        time += kStep;
        Ref<GameManager> manager = GameManager::GetInstance();
        if (!manager || !manager->truckObject) continue;
        truck = manager->truckObject;
        if (!cleared) ClearRoads(), cleared = true;
        const Vector3 p = truck->transform()->position();
        const bool onRoad = Physics::Raycast(p + Vector3::up * 3.0f, Vector3::down, 10.0f, kRoadMask, QueryTriggerInteraction::Ignore);
        wasOnRoad = wasOnRoad || onRoad;
        if (wasOnRoad && !onRoad && leftAt < 0.0) {
            leftAt = time;
            speedLeaving = truck->GetComponent<Rigidbody>()->velocity().magnitude() * 3.6f;
        }
        if (leftAt >= 0.0 && time >= leftAt + 10.0) break;
    }
    ASSERT_TRUE(truck);
    ASSERT_GE(leftAt, 0.0) << "the truck never left the road";
    EXPECT_GT(speedLeaving, 30.0f);
    EXPECT_GT(truck->transform()->up().y, 0.9f);
    int grounded = 0, wheels = 0;
    for (const Ref<TyreWheel>& wheel : truck->GetComponentsInChildren<TyreWheel>()) grounded += wheel->grounded, ++wheels;
    EXPECT_GE(wheels, 4);
    EXPECT_EQ(grounded, wheels);
    const Vector3 p = truck->transform()->position();
    EXPECT_FALSE(Physics::Raycast(p + Vector3::up * 3.0f, Vector3::down, 10.0f, kRoadMask, QueryTriggerInteraction::Ignore))
        << "back on the road at " << WorldManager::ToWorld(p).x << ", " << WorldManager::ToWorld(p).z;
    RaycastHit ground;
    ASSERT_TRUE(Physics::Raycast(p + Vector3::up * 3.0f, Vector3::down, ground, 10.0f, kTerrainMask, QueryTriggerInteraction::Ignore));
    EXPECT_LT(p.y - ground.point.y, 2.0f);
}

}  // namespace
}  // namespace longhaul::test
