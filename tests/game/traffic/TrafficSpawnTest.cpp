/*
 * Checks where and how the traffic manager puts vehicles on the road, and how it takes them off
 * again. Vehicles come from GetPooledVehicle, which reuses a parked one or creates a new one up to
 * a cap, and go back through DespawnVehicle. FillArea places them along the lanes of an area and
 * SpawnBehindPlayer puts one on the lane next to the player's. The fixture supplies a single
 * prefab and a helper that builds lanes from bare x positions, so that the expected places can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/SettingsStore.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/render/Camera.h"
#include "TrafficFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

// The manager with one car prefab (a vehicle object of the scene that never drives).
class TrafficSpawnTest : public test::TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        // The prefab is an object of the scene, so it is kept far below the road and inactive,
        // where it cannot pass for a car in traffic.
        prefab = AddVehicle("Car prefab", Vector3(0, -500, 0));
        prefab->active = false;
        traffic->vehiclePrefabs = {prefab};
    }

    // Looks in both pools, since a vehicle may be parked among the cars or among the trucks.
    bool Pooled(const Ref<TrafficVehicle>& v) const {
        return std::find(traffic->carPool.begin(), traffic->carPool.end(), v) != traffic->carPool.end() ||
               std::find(traffic->truckPool.begin(), traffic->truckPool.end(), v) != traffic->truckPool.end();
    }

    // The vehicles on the road, in creation order.
    std::vector<Ref<TrafficVehicle>> OnRoad() const {
        std::vector<Ref<TrafficVehicle>> result;
        // The list keeps parked vehicles and may hold empty references, so both are filtered out.
        for (const auto& v : traffic->vehicles)
            if (v && v->active) result.push_back(v);
        return result;
    }

    // One lane (its own area) of waypoints at the given x along +x.
    Ref<TrafficLane> LaneAt(const std::vector<float>& xs, float z = 0.0f) {
        // Each call builds a new area and points fillArea at it, so a later FillArea(fillArea)
        // leaves the lanes of earlier calls alone.
        Ref<RoadArea> area = LaneNetworkBuilder::AddArea<RoadArea>("Lane area");
        Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*area, "Lane group");
        std::vector<Vector3> points;
        for (float x : xs) points.push_back(Vector3(x, 0, z));
        fillArea = area;
        return LaneNetworkBuilder::AddLane(*group, 0, points);
    }

    Ref<TrafficVehicle> prefab;
    Ref<TrafficArea> fillArea;
};

TEST_F(TrafficSpawnTest, TheCapFollowsTheQualityLevel) {
    const struct {
        int level, cap;
    } cases[] = {{0, 80}, {1, 100}, {2, 120}};
    for (const auto& c : cases) {
        // Called for its effect: the settings store has to exist before the manager is enabled,
        // since the cap is 120 without one.
        SettingsStore::GetInstance();
        SettingsStore::ApplyQualityLevel(c.level);
        traffic->SetEnabled(false);
        // 7 is none of the expected caps, so a right answer can only come from enabling the
        // manager again.
        traffic->maxVehicles = 7;
        traffic->SetEnabled(true);
        EXPECT_EQ(traffic->maxVehicles, c.cap) << c.level;
    }
}

// Without a settings store the cap is the highest level's; a level outside the table keeps it.
TEST_F(TrafficSpawnTest, TheCapComesFromTheStoreOrIs120WithoutOne) {
    EXPECT_EQ(TrafficManager::VehicleCap(nullptr, 7), 120);
    SettingsStore* store = SettingsStore::GetInstance();
    // The quality level is static and would outlast this test, so it is put back at the end.
    const int before = SettingsStore::GetQualityLevel();
    const struct {
        int level, cap;
    } cases[] = {{0, 80}, {1, 100}, {2, 120}, {3, 7}, {-1, 7}};
    // Levels 3 and -1 have no cap of their own and return the 7 passed in; without a store the
    // answer is 120 whatever the level.
    for (const auto& c : cases) {
        SettingsStore::ApplyQualityLevel(c.level);
        EXPECT_EQ(TrafficManager::VehicleCap(store, 7), c.cap) << c.level;
        EXPECT_EQ(TrafficManager::VehicleCap(nullptr, 7), 120) << c.level;
    }
    SettingsStore::ApplyQualityLevel(before);
}

TEST_F(TrafficSpawnTest, NewInstancesStopAtTheCapAndEnteringTrafficAtTwiceIt) {
    traffic->maxVehicles = 3;
    // The cap is counted on the manager's child objects, so three plain objects are enough to
    // reach it, though none of them is a vehicle.
    for (int i = 0; i < 3; ++i) GameObject::Create("Parked " + std::to_string(i))->transform()->SetParent(traffic->transform());
    EXPECT_FALSE(traffic->GetPooledVehicle(false));
    // Nothing is handed back in the loop, so each call has to create a vehicle: from 3 children up
    // to 2 * 3 = 6, where it returns nothing and the loop ends.
    int created = 0;
    while (traffic->GetPooledVehicle(true)) ++created;
    EXPECT_EQ(created, 3);
    EXPECT_EQ(traffic->transform()->childCount(), 6);
}

TEST_F(TrafficSpawnTest, APooledVehicleComesBackWithItsColour) {
    Ref<TrafficVehicle> first = traffic->GetPooledVehicle(false);
    ASSERT_TRUE(first);
    MaterialPropertyBlock block;
    first->renderers[0]->GetPropertyBlock(block);
    // The colour is an index from 0 to 14 kept in the renderer's property block. It is compared
    // across a despawn, because a fresh draw on reuse would repaint a car that already has its
    // colour.
    const float colour = block.GetFloat(TrafficManager::kColorIndexProperty);
    EXPECT_GE(colour, 0.0f);
    EXPECT_LE(colour, 14.0f);
    traffic->DespawnVehicle(first);
    Ref<TrafficVehicle> again = traffic->GetPooledVehicle(false);
    EXPECT_EQ(again, first);
    MaterialPropertyBlock after;
    again->renderers[0]->GetPropertyBlock(after);
    EXPECT_EQ(after.GetFloat(TrafficManager::kColorIndexProperty), colour);
}

TEST_F(TrafficSpawnTest, ADespawnedVehicleIsParkedOutOfSightAndOutOfReach) {
    Ref<Camera> camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    // From 20 m behind the origin the camera looks along +z, so a vehicle at the origin is in view
    // before it is despawned. Without that, the later check for invisibility would prove nothing.
    camera->transform()->SetPositionAndRotation(Vector3(0, 2, -20), Quaternion::identity);
    Ref<TrafficVehicle> v = traffic->GetPooledVehicle(false);
    ASSERT_TRUE(v);
    // GetPooledVehicle hands the vehicle out without putting it to work; the one who asks for it
    // does that.
    v->active = true;
    EXPECT_TRUE(v->renderers[0]->isVisible()) << "at the scene origin, in front of the camera";
    traffic->DespawnVehicle(v);
    EXPECT_FALSE(v->renderers[0]->isVisible());
    EXPECT_FALSE(v->GetComponent<Collider>()->enabled());
    EXPECT_TRUE(v->driver->body->isKinematic());
    EXPECT_LT(v->position().y, -1000.0f);
    // Ten frames show that no component of the parked vehicle brings it back up.
    Frames(10);
    EXPECT_LT(v->position().y, -1000.0f);
    Ref<TrafficVehicle> again = traffic->GetPooledVehicle(false);
    ASSERT_EQ(again, v);
    EXPECT_TRUE(v->GetComponent<Collider>()->enabled()) << "placing it again turns them back on";
    EXPECT_TRUE(v->renderers[0]->enabled());
}

TEST_F(TrafficSpawnTest, ParkedTrucksAreReusedSoTheChildCountStaysBounded) {
    // Makes the copies towing vehicles, which are parked in a pool of their own.
    prefab->towsTrailer = true;
    // If parked trucks were not found again, every cycle would add a child, until the cap made
    // GetPooledVehicle return nothing.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        Ref<TrafficVehicle> truck = traffic->GetPooledVehicle(false);
        ASSERT_TRUE(truck) << cycle;
        EXPECT_TRUE(truck->towsTrailer);
        traffic->DespawnVehicle(truck);
    }
    EXPECT_EQ(traffic->transform()->childCount(), 1);
    EXPECT_EQ(traffic->vehicles.size(), 1u);
}

TEST_F(TrafficSpawnTest, DespawningNearAPointIgnoresHeightAndNeverTakesThePlayersAgent) {
    // 1 m away on the ground plane but 100 m down: the distance leaves height out, so the 2 m
    // radius takes it.
    Ref<TrafficVehicle> below = AddVehicle("Below", Vector3(1, -100, 0));
    Ref<TrafficVehicle> far = AddVehicle("Far", Vector3(30, 0, 0));
    traffic->vehicles = {below, far};
    traffic->DespawnVehiclesNear(Vector3::zero, 2.0f);
    EXPECT_TRUE(Pooled(below));
    EXPECT_FALSE(Pooled(far));

    Ref<PlayerRoadAgent> player = LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(5, 0, 5), Vector3(1, 0, 0));
    // The player's agent may be handed in like any other; the call has to leave its place and its
    // active flag as they were.
    traffic->DespawnVehicle(player);
    EXPECT_EQ(player->position(), Vector3(5, 0, 5));
    EXPECT_TRUE(player->active);
}

TEST_F(TrafficSpawnTest, TheSpeedCheckAnswersWithinFiftyMetresOfASpeedCheckVehicle) {
    career.truckObject = GameObject::Create("Truck");
    EXPECT_FALSE(traffic->IsPlayerNearSpeedCheck()) << "no speed-check vehicle";
    Ref<TrafficVehicle> check = AddVehicle("Check");
    traffic->speedCheckVehicles = {check};
    // The truck stands at the origin, so z is the distance itself; at exactly 50 m the answer is
    // already no.
    const struct {
        float distance;
        bool near;
    } cases[] = {{49.9f, true}, {50.0f, false}};
    for (const auto& c : cases) {
        check->transform()->SetPosition(Vector3(0, 0, c.distance));
        EXPECT_EQ(traffic->IsPlayerNearSpeedCheck(), c.near) << c.distance;
    }
}

TEST_F(TrafficSpawnTest, ASixWaypointLaneOffersOnlyItsFourthPair) {
    // The six waypoints form five pairs 300 m apart, and the fourth starts at x = 1900, the one
    // place where a vehicle is expected.
    LaneAt({1000, 1300, 1600, 1900, 2200, 2500});
    traffic->FillArea(fillArea);
    const auto placed = OnRoad();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->position(), Vector3(1900, 0, 0));
}

TEST_F(TrafficSpawnTest, TheFillStepShrinksToTheFirstSegmentAndSpawnsStay200MetresApart) {
    // The fill starts at the fourth waypoint, x = 1000, and the 40 m to the next one become its
    // step. A spawn has to be more than 200 m from the last: five steps give exactly 200 and are
    // refused, six give 240. So the places run 1000, 1240 and on to 1000 + 12 * 240 = 3880; the
    // next, 4120, would lie past the lane's end.
    Ref<TrafficLane> lane = LaneAt({0, 400, 700, 1000, 1040, 2040, 3040, 4040, 4041});
    traffic->FillArea(fillArea);
    std::vector<float> xs;
    for (const auto& v : OnRoad()) xs.push_back(v->position().x);
    std::sort(xs.begin(), xs.end());
    const std::vector<float> expected = {1000, 1240, 1480, 1720, 1960, 2200, 2440, 2680, 2920, 3160, 3400, 3640, 3880};
    ASSERT_EQ(xs.size(), expected.size());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-2f) << i;
}

TEST_F(TrafficSpawnTest, ACandidateNearTheSceneOriginIsNeverALanesFirstSpawn) {
    // The fourth waypoint, where the fill would begin, lies exactly on the scene origin.
    LaneAt({-300, -200, -100, 0, 150, 300, 450, 600});
    traffic->FillArea(fillArea);
    const auto placed = OnRoad();
    // Without this an empty road would pass the loop below unnoticed.
    ASSERT_FALSE(placed.empty());
    for (const auto& v : placed) EXPECT_GT(Vector3::Distance(v->position(), Vector3::zero), 200.0f);
}

TEST_F(TrafficSpawnTest, OnlyRoadAreasAreFilled) {
    Ref<JunctionArea> junctionArea = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*junctionArea, "Junction lanes");
    LaneNetworkBuilder::AddStraightLane(*group, 0, Vector3(1000, 0, 0), Vector3(1, 0, 0), 8, 300.0f);
    traffic->FillArea(junctionArea);
    EXPECT_TRUE(OnRoad().empty()) << "a junction area without a free junction gets nothing";
    // The counterpart: a road area filled by the same call does get vehicles, so the empty result
    // above comes from the kind of area.
    LaneAt({1000, 1300, 1600, 1900, 2200, 2500, 2800, 3100});
    traffic->FillArea(fillArea);
    EXPECT_FALSE(OnRoad().empty());
}

// Junction lanes cross: a car put on one keeps clear of the car on a lane that crosses its way,
// which the lane's own occupants do not show; a lane that crosses nothing still gets its car.
TEST_F(TrafficSpawnTest, TheJunctionFillKeepsCarsOnCrossingLanesApart) {
    Ref<JunctionArea> area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    Ref<TrafficJunction> junction = area->gameObject()->AddComponent<TrafficJunction>();
    area->junctions.push_back(junction);
    Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*area, "Junction lanes");
    // Two-point lanes, so that the fill's pair is always the first: the first two cross 1 m from
    // their starts, which lie 1.4 m apart; the third lies 40 m away and crosses neither.
    const std::vector<Ref<TrafficLane>> lanes{
        LaneNetworkBuilder::AddLane(*group, 0, {Vector3(1000, 0, 0), Vector3(1020, 0, 0)}),
        LaneNetworkBuilder::AddLane(*group, 1, {Vector3(1001, 0, -1), Vector3(1001, 0, 19)}),
        LaneNetworkBuilder::AddLane(*group, 2, {Vector3(1000, 0, 40), Vector3(1020, 0, 40)}),
    };
    for (const Ref<TrafficLane>& lane : lanes) {
        // A movement describes the same way as its lane by sharing the lane's waypoints, which
        // links the crossing found between two movements to the two lanes. Its waypoints are set
        // before Refresh, and it is refreshed before the junction takes it.
        auto movement = std::make_shared<JunctionMovement>();
        movement->waypoints = lane->waypoints;
        movement->Refresh();
        junction->AddMovement(movement);
    }
    // Runs after the last movement is added, because a conflict is a matter between two movements.
    // The checks below make sure the layout really crosses before the fill is judged.
    junction->ComputeConflicts();
    ASSERT_EQ(junction->movements[0]->conflicts.size(), 1u) << "the first two movements cross";
    ASSERT_TRUE(junction->movements[2]->conflicts.empty());
    traffic->FillArea(area);
    const auto placed = OnRoad();
    ASSERT_EQ(placed.size(), 2u) << "one of the two crossing lanes and the lane 40 m away";
    EXPECT_GT(Vector3::Distance(placed[0]->position(), placed[1]->position()), 20.0f);
}

TEST_F(TrafficSpawnTest, RepeatedFillsPlaceNoVehicleOnTopOfAnother) {
    Ref<TrafficLane> lane = LaneAt({1000, 1300, 1600, 1900, 2200, 2500, 2800, 3100});
    traffic->FillArea(fillArea);
    const size_t once = OnRoad().size();
    traffic->FillArea(fillArea);
    const auto placed = OnRoad();
    // The count alone would not show a car set on top of another, so the pairwise distances are
    // checked as well.
    EXPECT_EQ(placed.size(), once) << "the second fill finds every candidate taken";
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_GT(Vector3::Distance(placed[i]->position(), placed[j]->position()), 20.0f);
}

// A car placed inside the band where the drivers turn to physics would appear next to the truck,
// in its way: the fill keeps clear of the truck and of the trailer it pulls.
TEST_F(TrafficSpawnTest, TheFillKeepsClearOfThePlayersTruckAndItsTrailer) {
    const struct {
        const char* what;
        bool truck;
        bool trailer;
    } cases[] = {{"truck", true, false}, {"trailer", false, true}};
    for (const auto& c : cases) {
        // Clears the cars of the case before; the new lane has the same coordinates as the old
        // one, and left-over cars would block its places.
        for (const auto& v : OnRoad()) traffic->DespawnVehicle(v);
        LaneAt({1000, 1300, 1600, 1900, 2200, 2500, 2800, 3100, 3400, 3700});
        // Beside the waypoint at x = 2200 and 10 m off the lane, in the middle of the stretch
        // being filled.
        const Vector3 at(2200, 0, 10);
        // The reference that is not under test is emptied, so the truck and the trailer are each
        // shown to keep cars away alone.
        career.truckObject = c.truck ? GameObject::Create("Truck") : Ref<GameObject>();
        career.trailer = c.trailer ? GameObject::Create("Trailer") : Ref<GameObject>();
        (c.truck ? career.truckObject : career.trailer)->transform()->SetPosition(at);
        traffic->FillArea(fillArea);
        const auto placed = OnRoad();
        // At least three cars show that the fill worked around the spot and did not just give up
        // on the lane.
        EXPECT_GE(placed.size(), 3u) << c.what;
        for (const auto& v : placed)
            EXPECT_GE(Vector3::Distance(v->position(), at), TrafficManager::kPlayerSpawnClearance) << c.what << " " << v->position().x;
    }
}

TEST_F(TrafficSpawnTest, TheBehindPlayerSpawnNeedsATwoLaneRoadBehindTheCameraAndEightyMetres) {
    Ref<Camera> camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    AddRoad(30, 10.0f);
    Ref<TrafficLane> single = LaneAt({0, 100, 200, 300});
    Ref<JunctionArea> junctionArea = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
    Ref<TrafficLaneGroup> junctionGroup = LaneNetworkBuilder::AddGroup(*junctionArea, "Junction lanes");
    // This lane has a neighbour in its group and is long enough, so the kind of area is the one
    // thing that rules it out.
    Ref<TrafficLane> inJunction = LaneNetworkBuilder::AddStraightLane(*junctionGroup, 0, Vector3(0, 0, 50), Vector3(1, 0, 0), 30, 10.0f);
    LaneNetworkBuilder::AddStraightLane(*junctionGroup, 1, Vector3(0, 0, 54), Vector3(1, 0, 0), 30, 10.0f);
    Ref<PlayerRoadAgent> player = LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(150, 0, 4), Vector3(1, 0, 0));
    // The first row meets all the conditions and each later row breaks one of them. 80 m along is
    // refused, so the way behind the player has to be longer than that.
    const struct {
        const char* what;
        Ref<TrafficLane> lane;
        float along;
        bool cameraLooksBack;
        bool spawns;
    } cases[] = {
        {"two lanes, 150 m along, the point behind the camera", road[1], 150.0f, false, true},
        {"80 m along", road[1], 80.0f, false, false},
        {"a single-lane group", single, 150.0f, false, false},
        {"a junction area", inJunction, 150.0f, false, false},
        {"the point in front of the camera", road[1], 150.0f, true, false},
    };
    for (const auto& c : cases) {
        const size_t before = OnRoad().size();
        // On a 30-waypoint lane, waypoint 15 lies at x = 150, where the player stands; the
        // four-waypoint lane has no such index and uses its third.
        player->path = {c.lane->waypoints[c.lane->waypoints.size() > 15 ? 15 : 2]};
        player->distanceAlongLane = c.along;
        camera->transform()->SetPositionAndRotation(Vector3(150, 2, 4), Quaternion::LookRotation(Vector3(c.cameraLooksBack ? -1 : 1, 0, 0)));
        traffic->SpawnBehindPlayer(player);
        EXPECT_EQ(OnRoad().size() > before, c.spawns) << c.what;
        if (OnRoad().size() > before) {
            const Ref<TrafficVehicle> placed = OnRoad().back();
            EXPECT_EQ(placed->currentLane, road[0]) << "the adjacent lane";
            // 80 m behind the player: 150 - 80 = 70.
            EXPECT_NEAR(placed->position().x, 70.0f, 1e-3f);
            EXPECT_FLOAT_EQ(placed->driver->currentSpeed, 20.0f);
            // Takes the car off again, so that it cannot be in the way of the rows that follow.
            traffic->DespawnVehicle(placed);
        }
    }
}

// The truck is being replaced while a vehicle starts work: the traffic keeps running and the
// vehicle takes the new truck as its target.
TEST_F(TrafficSpawnTest, AVehicleStartedWithoutATruckFindsItAfterTheNextTruckSpawn) {
    Ref<TrafficVehicle> v = AddVehicle("Early", Vector3(0, 0, 0));
    traffic->vehicles.push_back(v);
    // There is no truck yet, so the vehicle gets no target and a distance of 10000, which makes it
    // count as far from the player.
    v->Initialize();
    EXPECT_TRUE(traffic->isActiveAndEnabled());
    EXPECT_FALSE(v->playerTarget);
    EXPECT_EQ(v->playerDistance, 10000.0f);

    Ref<GameObject> truck = GameObject::Create("Truck");
    // Both career fields are set before the event is raised, because the target is checked right
    // after it with no frame between.
    career.truckObject = truck;
    career.playerTruck = truck->AddComponent<PlayerTruckController>();
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(v->playerTarget, truck->transform());
}

TEST_F(TrafficSpawnTest, AnAttachedTrailerTurnsItsVehicleToPhysicsAndComesBackFromItsPool) {
    Ref<TrafficTrailer> trailerPrefab = GameObject::Create("Trailer prefab")->AddComponent<TrafficTrailer>();
    trailerPrefab->gameObject()->AddComponent<Rigidbody>();
    traffic->trailerPrefabs = {trailerPrefab};
    Ref<TrafficVehicle> truck = traffic->GetPooledVehicle(false);
    ASSERT_TRUE(truck);
    // The vehicle's own prefab is not marked as towing; being given a trailer is enough to change
    // how it drives.
    traffic->AttachRandomTrailer(truck);
    ASSERT_TRUE(truck->trailer);
    Ref<TrafficTrailer> trailer = truck->trailer;
    EXPECT_EQ(trailer->vehicle, truck);
    EXPECT_EQ(trailer->transform()->parent(), traffic->transform());
    EXPECT_FALSE(truck->driver->kinematicMode) << "a towing vehicle runs in physics mode";
    EXPECT_FALSE(trailer->body->isKinematic());
    // The trailer adds 10 m to the room the vehicle needs.
    EXPECT_FLOAT_EQ(truck->GetExtraClearance(), 10.0f);

    // Despawning the vehicle has to undo the pair: both references are cleared and the trailer is
    // parked far below the road. A link left in place would tie the pooled trailer to a vehicle
    // that may come back without it.
    traffic->DespawnVehicle(truck);
    EXPECT_FALSE(truck->trailer);
    ASSERT_EQ(traffic->trailerPool.size(), 1u);
    EXPECT_FALSE(trailer->vehicle);
    EXPECT_LT(trailer->transform()->position().y, -1000.0f);
    Ref<TrafficVehicle> again = traffic->GetPooledVehicle(false);
    traffic->AttachRandomTrailer(again);
    EXPECT_EQ(again->trailer, trailer) << "the parked trailer is reused";
    EXPECT_TRUE(traffic->trailerPool.empty());
}

}  // namespace
}  // namespace longhaul
