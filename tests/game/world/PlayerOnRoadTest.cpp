// The player truck on the road: its lane, the off-road check and the respawn, the guidance along
// the route, the job routes and the relocation points.
#include <gtest/gtest.h>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PlayerProfile.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/ui/PanelTransitions.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Shader.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/physics/Rigidbody.h"
#include "support/NavigationFixture.h"

namespace longhaul::test {
namespace {

// The navigation road of four lanes along +x, a world manager, and a truck with the tracker.
class PlayerOnRoadTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
        truck = GameObject::Create("Truck");
        // The truck starts half way along lane 0, which runs from x = 0 to 100, and faces in the
        // lane's direction.
        truck->transform()->SetPositionAndRotation(Vector3(50.0f, 0.0f, 0.0f), Quaternion::LookRotation(Vector3(1, 0, 0)));
        body = truck->AddComponent<Rigidbody>();
        // Without gravity the truck stays where a test puts it while frames run. Otherwise it
        // would fall, and the height checks would measure the fall.
        body->SetUseGravity(false);
        coupling = truck->AddComponent<PlayerTruckController>();
        tracker = truck->AddComponent<PlayerTruckTracker>();
        // The three counters follow the stages of a respawn: started, truck placed, finished. The
        // tests compare them to prove that no stage is skipped or repeated.
        GameEvents::AddOnTruckRespawnStarted([this] { ++started; });
        GameEvents::AddOnTruckRespawned([this] { ++respawned; });
        GameEvents::AddOnTruckRespawnFinished([this] { ++finished; });
    }

    // A trailer with a rig whose kingpin stands 1.5 m behind... ahead of its origin, and the
    // truck's hitch 1 m behind the truck's origin; coupled.
    Ref<GameObject> CoupleTrailer(bool withRig = true) {
        Ref<GameObject> trailer = GameObject::Create("Trailer");
        // The trailer starts well away from the truck and turned by 40 degrees, so a test can tell
        // whether a respawn both moved and turned it.
        trailer->transform()->SetPositionAndRotation(Vector3(20.0f, 0.0f, 30.0f), Quaternion::Euler(0.0f, 40.0f, 0.0f));
        trailer->AddComponent<Rigidbody>()->SetUseGravity(false);
        if (withRig) {
            Ref<GameObject> kingpin = GameObject::Create("Kingpin");
            // With false the kingpin does not keep its world position when it is attached. Its
            // place follows from the local position set next.
            kingpin->transform()->SetParent(trailer->transform(), false);
            // The kingpin is 6 m ahead of the trailer's origin and as high as the truck's hitch.
            // When the two meet and both vehicles face the same way, the trailer's origin is 6 + 1
            // = 7 m behind the truck's.
            kingpin->transform()->SetLocalPosition(Vector3(0.0f, 1.2f, 6.0f));
            trailer->AddComponent<TrailerRig>()->hitchPoint = kingpin;
        }
        Ref<GameObject> hitch = GameObject::Create("Hitch");
        hitch->transform()->SetParent(truck->transform(), false);
        hitch->transform()->SetLocalPosition(Vector3(0.0f, 1.2f, -1.0f));
        // Setting these two fields is all the coupling the tests need; no physics joint is made
        // here.
        coupling->hitch = hitch;
        coupling->trailer = trailer;
        return trailer;
    }

    Ref<WorldManager> world;
    Ref<GameObject> truck;
    Ref<Rigidbody> body;
    Ref<PlayerTruckController> coupling;
    Ref<PlayerTruckTracker> tracker;
    int started = 0, respawned = 0, finished = 0;
};

TEST_F(PlayerOnRoadTest, PublishesTheScenePositionBeforeTheFirstFrameAndTheAbsoluteOneAfter) {
    world->originOffset = Vector3(1000.0f, 0.0f, 0.0f);
    EXPECT_EQ(PlayerTruckTracker::GetPosition(), Vector3(50.0f, 0.0f, 0.0f));
    // With the offset the truck's absolute x is 1050, far beyond the road's end at 400. The check
    // is switched off so that the frame does not respawn the truck and change the position under
    // test.
    tracker->respawnCheckEnabled = false;
    Frames(1);
    EXPECT_EQ(PlayerTruckTracker::GetPosition(), Vector3(1050.0f, 0.0f, 0.0f));
}

TEST_F(PlayerOnRoadTest, ShaderVectorsCarryTheForwardAndTheTrailerOrZero) {
    Frames(1);
    EXPECT_EQ(Shader::GetGlobalVector(PlayerTruckTracker::kTruckForwardProperty), Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    // Without a trailer the vector is zero with w = 1, so an earlier trailer's position does not
    // linger in the shaders.
    EXPECT_EQ(Shader::GetGlobalVector(PlayerTruckTracker::kTrailerPositionProperty), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Ref<GameObject> trailer = CoupleTrailer();
    // Called directly, so the trailer's position is read back before a frame could move anything.
    tracker->SetShaderGlobals();
    const Vector3 p = trailer->transform()->position();
    EXPECT_EQ(Shader::GetGlobalVector(PlayerTruckTracker::kTrailerPositionProperty), Vector4(p.x, p.y, p.z, 1.0f));
}

TEST_F(PlayerOnRoadTest, TheOffRoadCheckIsStrictAndThreeDimensional) {
    // One frame lets the tracker find its lane. The cases then set the position and ask at once,
    // so all of them are measured against lane 0.
    Frames(1);
    ASSERT_NE(tracker->currentLane, nullptr);
    ASSERT_EQ(tracker->currentLane->id, 0);
    // The limit is 100 m from the lane's nearest point, and exactly 100 m still counts as on the
    // road. In the last case the height of 60 and the 80 to the side give the square root of 3600
    // + 6400, which is 100.
    struct Case {
        Vector3 position;
        bool off;
    } cases[] = {
        {{50.0f, 100.0f, 0.0f}, false},   // exactly the snap distance above the point
        {{50.0f, 100.01f, 0.0f}, true},   // a hair beyond, straight up
        {{50.0f, -100.5f, 0.0f}, true},   // below counts too
        {{50.0f, 60.0f, 80.0f}, false},   // 100 m in 3D
    };
    for (const Case& c : cases) {
        truck->transform()->SetPosition(c.position);
        EXPECT_EQ(tracker->IsOffRoad(), c.off) << c.position.y << " " << c.position.z;
    }
    tracker->respawnCheckEnabled = false;
    EXPECT_FALSE(tracker->IsOffRoad());
}

TEST_F(PlayerOnRoadTest, ATruckFarFromTheLanesTakesTheNearestAndIsRespawnedInItsFirstFrame) {
    // At z = 150 the truck is beyond the 100 m limit. Lane 1 covers x from 100 to 200 and is
    // therefore the nearest lane.
    truck->transform()->SetPosition(Vector3(150.0f, 0.0f, 150.0f));
    Frames(1);
    ASSERT_NE(tracker->currentLane, nullptr);
    EXPECT_EQ(tracker->currentLane->id, 1);
    EXPECT_EQ(respawned, 1);
    EXPECT_EQ(finished, 1) << "no transition object: covered and uncovered at once";
    // The truck keeps its x, goes to the lane's z and is lifted by kRespawnLift above it.
    EXPECT_NEAR(truck->transform()->position().z, 0.0f, 1e-3f);
    EXPECT_NEAR(truck->transform()->position().y, PlayerTruckTracker::kRespawnLift, 1e-4f);
    EXPECT_NEAR(truck->transform()->position().x, 150.0f, 1e-3f);
}

TEST_F(PlayerOnRoadTest, WithoutLoadedNavigationLanesTheCheckIsSkipped) {
    // The records stay in the lane table, but their NavLanes go with the tiles. With no points to
    // measure against, the truck must be left alone although it is 150 m from the road.
    for (const Ref<GameObject>& tile : tiles) Object::DestroyImmediate(tile);
    truck->transform()->SetPosition(Vector3(150.0f, 0.0f, 150.0f));
    Frames(2);
    EXPECT_TRUE(tracker->currentLane == nullptr || !tracker->currentLane->component);
    EXPECT_EQ(started, 0);
}

TEST_F(PlayerOnRoadTest, ATeleportRequestDropsTheCurrentLaneBonus) {
    Frames(1);
    ASSERT_NE(tracker->currentLane, nullptr);
    // A request without a target moves nothing, but it still clears the current lane, so the next
    // lane search starts without a preference for the old one.
    TruckEvents::GetInstance()->RaiseOnTeleportRequested(Ref<GameObject>());
    EXPECT_EQ(tracker->currentLane, nullptr);
}

// A help popup's or the HUD's move: the truck goes onto the lane nearest the target, facing along
// it, the trailer it pulls on its hitch; no target, or the coupled trailer a resumed job names,
// moves nothing.
TEST_F(PlayerOnRoadTest, ATeleportRequestPutsTheTruckOnTheRoadNearestItsTargetWithItsTrailer) {
    Ref<GameObject> trailer = CoupleTrailer();
    // Three metres beside the lane is well within the limit, so the frame finds a lane without
    // respawning the truck and the counter still stands at zero below.
    truck->transform()->SetPosition(Vector3(50.0f, 0.0f, 3.0f));
    Frames(1);
    const Vector3 before = truck->transform()->position();
    // Both targets must be refused. Moving to the coupled trailer would mean that the truck chases
    // an object it pulls along itself.
    for (const Ref<GameObject>& target : {Ref<GameObject>(), trailer}) {
        TruckEvents::GetInstance()->RaiseOnTeleportRequested(target);
        EXPECT_EQ(truck->transform()->position(), before) << (target ? "the coupled trailer" : "no target");
    }
    EXPECT_EQ(respawned, 0);

    Ref<GameObject> target = GameObject::Create("Pickup");
    // The pickup is 12 m to the side of lane 2, so the expected z of 0 differs clearly from the
    // target's own.
    target->transform()->SetPosition(Vector3(250.0f, 0.0f, 12.0f));
    TruckEvents::GetInstance()->RaiseOnTeleportRequested(target);
    EXPECT_EQ(respawned, 1);
    const Vector3 at = truck->transform()->position();
    EXPECT_NEAR(at.x, 250.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-3f) << "on the lane, not at the target";
    EXPECT_NEAR(at.y, PlayerTruckTracker::kRespawnLift, 1e-3f);
    EXPECT_LT(Vector3::Distance(truck->transform()->forward(), Vector3(1, 0, 0)), 1e-3f);
    // The trailer is checked by its kingpin and not by its origin, because those two points have
    // to meet for the coupling to fit.
    const Vector3 kingpin = trailer->GetComponent<TrailerRig>()->hitchPoint->transform()->position();
    EXPECT_LT(Vector3::Distance(kingpin, coupling->hitch->transform()->position()), 0.01f);
}

TEST_F(PlayerOnRoadTest, ARespawnDuringACoverPlacesTheTruckOnceAndRaisesEachEventOnce) {
    auto panel = GameObject::Create("Transitions")->AddComponent<PanelTransitions>();
    panel->duration = 0.5f;  // a cover of 15 frames
    truck->transform()->SetPosition(Vector3(150.0f, 0.0f, 150.0f));
    int placements = 0;
    GameEvents::AddOnTruckRespawned([&] { ++placements; });
    // Enough frames for the whole cover, the placement and the uncovering. The truck stays off the
    // road until it is placed, so an off-road check that ignored the running respawn would start
    // another one and raise the counters.
    Frames(70);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(respawned, 1);
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tracker->IsRespawning());
    EXPECT_FALSE(tracker->IsOffRoad());
}

TEST_F(PlayerOnRoadTest, TheTrailerIsPutOnTheTrucksHitchAndBothBodiesMoveFreely) {
    Ref<GameObject> trailer = CoupleTrailer();
    // 130 m beside the lane exceeds the limit, so the frame itself triggers the respawn.
    truck->transform()->SetPosition(Vector3(250.0f, 0.0f, 130.0f));
    Frames(1);
    ASSERT_EQ(respawned, 1);
    const Vector3 kingpin = trailer->GetComponent<TrailerRig>()->hitchPoint->transform()->position();
    EXPECT_LT(Vector3::Distance(kingpin, coupling->hitch->transform()->position()), 0.01f);
    EXPECT_LT(Vector3::Distance(trailer->transform()->forward(), Vector3(1, 0, 0)), 1e-3f);
    // A kinematic body ignores forces, so if either were left that way after the placement, the
    // truck could not drive or pull its trailer.
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(trailer->GetComponent<Rigidbody>()->isKinematic());
}

TEST_F(PlayerOnRoadTest, ATrailerWithoutARigStandsTheFixedDistanceBehind) {
    Ref<GameObject> trailer = CoupleTrailer(false);
    // The lane is set by hand and the respawn is called directly, without a frame. At z = 3 the
    // off-road check would not have asked for one.
    tracker->currentLane = navigation->GetLane(2);
    truck->transform()->SetPosition(Vector3(250.0f, 0.0f, 3.0f));
    tracker->RespawnOnRoad();
    const Vector3 truckAt = truck->transform()->position();
    EXPECT_NEAR(truckAt.z, 0.0f, 1e-3f);
    EXPECT_LT(Vector3::Distance(trailer->transform()->position(), coupling->hitch->transform()->position()), 1e-3f)
        << "no hitch offset: the trailer's origin on the truck's hitch";
    EXPECT_LT(Vector3::Distance(truck->transform()->forward(), Vector3(1, 0, 0)), 1e-4f) << "facing along the lane";
}

// Of its lane's traffic lanes the nearer one takes the truck, the first listed on a tie.
TEST_F(PlayerOnRoadTest, TheRespawnTakesTheNearerTrafficLaneAndTheFirstListedOnATie) {
    Ref<NavLane> nav = tiles[2]->GetComponentInChildren<NavLane>();
    ASSERT_TRUE(nav && nav->sourceLanes.size() == 1u);
    Ref<TrafficLaneGroup> group = nav->GetComponent<TrafficLaneGroup>();
    ASSERT_TRUE(group);
    // The second lane lies at z = 4 and runs the other way, from x = 300 to 200. The truck's
    // facing therefore tells which lane was chosen, as well as its z does.
    nav->sourceLanes.push_back(LaneNetworkBuilder::AddLane(*group, 1, {Vector3(300, 0, 4), Vector3(200, 0, 4)}));
    // At z = 3 the lanes are 3 m and 1 m away, so the second takes the truck. At z = 2 both are 2
    // m away and the first listed wins, and at z = 1 the first is nearer.
    struct Case {
        float z;
        float placedZ;
        float facingX;
    } cases[] = {{3.0f, 4.0f, -1.0f}, {2.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        // The lane and the position are set anew for each case, since the respawn before it moved
        // the truck onto a lane.
        tracker->currentLane = navigation->GetLane(2);
        truck->transform()->SetPosition(Vector3(250.0f, 0.0f, c.z));
        tracker->RespawnOnRoad();
        EXPECT_NEAR(truck->transform()->position().z, c.placedZ, 1e-3f) << c.z;
        EXPECT_NEAR(truck->transform()->forward().x, c.facingX, 1e-3f) << c.z;
    }
}

TEST_F(PlayerOnRoadTest, TrafficWithinTheClearRadiusGoesAndBeyondStays) {
    auto traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
    // Makes a car at the height a respawned truck has, so that its distance from the truck lies
    // along x alone, and enters it in the traffic manager's list, where the clearing looks for it.
    auto car = [&](float x) {
        Ref<GameObject> object = GameObject::Create("Car");
        object->transform()->SetPosition(Vector3(x, PlayerTruckTracker::kRespawnLift, 0.0f));
        Ref<TrafficVehicle> vehicle = object->AddComponent<TrafficVehicle>();
        traffic->vehicles.push_back(vehicle);
        return vehicle;
    };
    // The truck is placed at x = 250, so the first car is 19.9 m from it and the second 31 m.
    Ref<TrafficVehicle> near = car(230.1f), far = car(219.0f);
    tracker->currentLane = navigation->GetLane(2);
    truck->transform()->SetPosition(Vector3(250.0f, 0.0f, 3.0f));
    tracker->RespawnOnRoad();
    EXPECT_EQ(near->position().y, TrafficManager::kParkingDepth) << "29.9 m: despawned and parked";
    EXPECT_EQ(far->position(), Vector3(219.0f, PlayerTruckTracker::kRespawnLift, 0.0f)) << "31 m: stays";
    // The cleared car is moved to the pool for reuse and not destroyed, which is why its position
    // can still be read above.
    EXPECT_EQ(traffic->carPool.size(), 1u);
}

TEST_F(PlayerOnRoadTest, ARespawnWithoutTrafficOrLaneStillPlacesOrUncovers) {
    tracker->currentLane = navigation->GetLane(2);
    truck->transform()->SetPosition(Vector3(250.0f, 0.0f, 3.0f));
    // Clearing traffic needs a manager, and there is none here. The respawn reports this once and
    // still puts the truck on the lane.
    tracker->RespawnOnRoad();
    EXPECT_EQ(CountLog(LogType::Error, "no traffic manager"), 1);
    EXPECT_NEAR(truck->transform()->position().z, 0.0f, 1e-3f);

    for (const Ref<GameObject>& tile : tiles) Object::DestroyImmediate(tile);
    // With the tiles gone and no current lane, neither the remembered lane nor a new search can
    // offer a place to put the truck.
    tracker->currentLane = nullptr;
    truck->transform()->SetPosition(Vector3(10.0f, 5.0f, 7.0f));
    // The full sequence is started here, and not just the placement, because the point is that it
    // reaches its end. A respawn that stopped half way would leave the screen covered.
    tracker->StartRespawn();
    EXPECT_EQ(truck->transform()->position(), Vector3(10.0f, 5.0f, 7.0f)) << "no lane near: nothing moves";
    EXPECT_EQ(finished, 1) << "the cover still uncovers";
}

TEST_F(PlayerOnRoadTest, TheDeveloperRouteKeyEndsAtTheTargetsAbsolutePosition) {
    world->originOffset = Vector3(5000.0f, 0.0f, 3000.0f);
    tracker->respawnCheckEnabled = false;
    Ref<GameObject> target = GameObject::Create("Target");
    target->transform()->SetPosition(Vector3(10.0f, 0.0f, 20.0f));
    tracker->debugRouteTarget = target->transform();
    // Keys fed outside a frame are read by calling the frame step directly.
    Input::SetKey(KeyCode::Return, true);
    tracker->DebugKeys();
    Input::SetKey(KeyCode::Return, false);
    ASSERT_TRUE(NavigationManager::lastRequest);
    // The goal is the target's scene position plus the origin offset: 10 + 5000 and 20 + 3000. The
    // offset must be added before the search, since the lanes are stored in absolute coordinates.
    EXPECT_EQ(NavigationManager::lastRequest->goal, Vector3(5010.0f, 0.0f, 3020.0f));
    // The manager's own goal takes the height of the route line, while the recorded request keeps
    // the target's y.
    EXPECT_EQ(navigation->routeGoal, Vector3(5010.0f, navigation->routeLineHeight, 3020.0f));
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, 10.0f);
}

// Guidance along a route from x = 5 to x = 395.
TEST_F(PlayerOnRoadTest, EnteringTheArrivalRadiusHidesTheLineOnceAndLeavingItSearchesAgain) {
    tracker->respawnCheckEnabled = false;
    // RequestRoute only starts the search. The route, its points and the ready flag may be read
    // once WaitForRoute has returned.
    RequestRoute();
    WaitForRoute();
    ASSERT_TRUE(navigation->routeReady);
    // The request is cleared so that a value found later proves a new search. The other guidance
    // tests use the same step.
    NavigationManager::lastRequest.reset();
    // From x = 360 it is 35 m to the goal at 395, which is inside the arrival radius. The later
    // position, x = 300, is 95 m away and outside it.
    truck->transform()->SetPosition(Vector3(360.0f, 0.0f, 0.0f));
    Frames(1);
    EXPECT_TRUE(navigation->arrived);
    EXPECT_FALSE(drivingLine->enabled());
    // The line is switched on by hand. If the arrival hid it in every frame, the next one would
    // switch it off again.
    drivingLine->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(drivingLine->enabled()) << "hidden once, not every frame";
    EXPECT_FALSE(NavigationManager::lastRequest);
    truck->transform()->SetPosition(Vector3(300.0f, 0.0f, 0.0f));
    Frames(1);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    // The new search goes to the same goal, and it is forced.
    EXPECT_EQ(NavigationManager::lastRequest->goal, navigation->routeGoal);
    EXPECT_FALSE(navigation->arrived);
}

TEST_F(PlayerOnRoadTest, TheRemainingDistanceFallsByTheDistanceDrivenAndIsZeroWhileSearching) {
    tracker->respawnCheckEnabled = false;
    // Each lane entered one point in, so that every lane's span counts.
    for (LaneRecord& lane : navigation->graph->lanes)
        for (LaneConnection& c : lane.connections) c.entryPointIndex = 1;
    truck->transform()->SetPosition(Vector3(15.0f, 0.0f, 0.0f));
    RequestRoute();
    WaitForRoute();
    Frames(1);
    const float first = NavigationManager::GetRemainingDistance();
    truck->transform()->SetPosition(Vector3(215.0f, 0.0f, 0.0f));
    Frames(1);
    const float second = NavigationManager::GetRemainingDistance();
    // The truck drove from x = 15 to 215, which is 200 m. The distance is counted in steps between
    // points 10 m apart, so a difference of three steps is allowed.
    EXPECT_NEAR(first - second, 200.0f, 3 * 10.0f) << first << " then " << second;
    // On lane 2 the steps onto lanes 1 and 2 are done, and the next one leads onto lane 3.
    EXPECT_EQ(NavigationManager::LastPathLane()->id, 3) << "the driven steps are trimmed";
    // The flag is set by hand to imitate a running search, during which the old path must not be
    // measured. It is static, so it is put back at once for whatever runs next.
    NavigationManager::searchRunning.store(true);
    EXPECT_EQ(NavigationManager::GetRemainingDistance(), 0.0f);
    NavigationManager::searchRunning.store(false);
}

// A junction lane sampled every metre, which the tables place in no node, counts its length and
// not ten times it.
TEST_F(PlayerOnRoadTest, ADenselySampledLaneOnTheRouteCountsItsLengthOnce) {
    tracker->respawnCheckEnabled = false;
    for (LaneRecord& lane : navigation->graph->lanes)
        for (LaneConnection& c : lane.connections) c.entryPointIndex = 1;
    truck->transform()->SetPosition(Vector3(15.0f, 0.0f, 0.0f));
    RequestRoute();
    WaitForRoute();
    Frames(1);
    const float coarse = NavigationManager::GetRemainingDistance();
    // The first route is cleared, so that the second distance comes from the new search alone.
    NavigationManager::ClearRoute();
    Ref<NavLane> junctionLane = tiles[1]->GetComponentInChildren<NavLane>();
    ASSERT_TRUE(junctionLane);
    std::vector<Vector3> points;
    // This makes 101 points, 1 m apart, on the same stretch from x = 100 to 200. Counted at 10 m
    // for each step, the lane would add about 1000 m instead of 100.
    for (int k = 0; k <= 100; ++k) points.emplace_back(100.0f + float(k), 0.0f, 0.0f);
    junctionLane->densePoints = true;
    junctionLane->SetPoints(std::move(points));
    // The exit moves to index 100, the last of the new points, because exit indices refer to the
    // lane's own points. Index 10 would now lie only 10 m into the lane. Lane 2 is entered at its
    // point 1, as in the first run.
    navigation->graph->lanes[1].connections = {{2, 100, 1}};
    RequestRoute();
    WaitForRoute();
    Frames(1);
    const float dense = NavigationManager::GetRemainingDistance();
    EXPECT_GT(coarse, 200.0f);
    EXPECT_NEAR(dense, coarse, 10.0f) << "the same road, sampled ten times as densely";
}

// Turning onto a lane, the truck is nearest its first point: the lane's length still counts.
TEST_F(PlayerOnRoadTest, AtItsLanesFirstPointTheTruckStillHasThatLaneToDrive) {
    tracker->respawnCheckEnabled = false;
    RequestRoute();
    WaitForRoute();
    Frames(1);
    const LaneRecord* lane = &navigation->graph->lanes[2];
    // Trimming to lane 2 leaves the step onto lane 3, the state of a truck that has just turned
    // onto lane 2.
    NavigationManager::TrimPath(lane);
    ASSERT_EQ(NavigationManager::LastPathLane()->id, 3);
    const Vector3 goal = navigation->routeGoal;
    // x = 204 is nearest to the lane's first point at 200, and x = 209 to the second at 210. If
    // the first point made lane 2 count as nothing, this distance would be about a lane's length
    // too short and the difference below would turn negative.
    const float atFirst = RouteMath::RemainingDistance(navigation->path, lane, Vector3(204.0f, 0.0f, 0.0f), goal);
    const float atSecond = RouteMath::RemainingDistance(navigation->path, lane, Vector3(209.0f, 0.0f, 0.0f), goal);
    EXPECT_GT(atSecond, 80.0f);
    EXPECT_NEAR(atFirst - atSecond, 5.0f, 10.0f) << atFirst << " then " << atSecond;
}

TEST_F(PlayerOnRoadTest, LeavingTheRouteReroutesOnlyOnceAnEntryLaneIsKnown) {
    tracker->respawnCheckEnabled = false;
    RequestRoute();
    WaitForRoute();
    Frames(1);
    ASSERT_FALSE(navigation->path.empty());
    // A lane off the route: lane 3's connection list is emptied and the truck stands on lane 0
    // heading backwards, so it cannot reach the next route lane.
    const LaneRecord* saved = navigation->routeEntryLane;
    // Without an entry lane the tracker cannot tell whether the truck has ever been on the route,
    // so leaving it must not start a search.
    navigation->routeEntryLane = nullptr;
    NavigationManager::lastRequest.reset();
    // Lane 0, where the truck stands, now leads nowhere, so the next lane of the route cannot be
    // reached from it.
    navigation->GetLane(0)->connections.clear();
    truck->transform()->SetPositionAndRotation(Vector3(50.0f, 0.0f, 0.0f), Quaternion::LookRotation(Vector3(-1, 0, 0)));
    navigation->path.push_back(navigation->path.back());  // keep a step to reach
    Frames(1);
    EXPECT_FALSE(NavigationManager::lastRequest) << "no entry lane: no re-route";
    // Only the entry lane changes between the two frames, so it alone decides that the second one
    // asks for a new route.
    navigation->routeEntryLane = navigation->GetLane(3);
    (void)saved;
    Frames(1);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    EXPECT_EQ(NavigationManager::lastRequest->goal, navigation->routeGoal);
    EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, 10.0f);
    // The new search starts at the truck's present position, not at the start of the old route.
    EXPECT_EQ(NavigationManager::lastRequest->start, Vector3(50.0f, 0.0f, 0.0f));
}

// The truck stays on the lane it was re-routed from while the new route still does not lead on
// from it: no second search from that lane.
TEST_F(PlayerOnRoadTest, AReroutedTruckStillOffTheRouteOnTheSameLaneIsNotReroutedEveryFrame) {
    tracker->respawnCheckEnabled = false;
    RequestRoute();
    WaitForRoute();
    Frames(1);
    ASSERT_FALSE(navigation->path.empty());
    navigation->GetLane(0)->connections.clear();
    truck->transform()->SetPositionAndRotation(Vector3(50.0f, 0.0f, 0.0f), Quaternion::LookRotation(Vector3(-1, 0, 0)));
    // Off the route: a step it cannot reach, and an entry lane elsewhere.
    auto offRoute = [this] {
        ASSERT_FALSE(navigation->path.empty());
        navigation->path.push_back(navigation->path.back());
        navigation->routeEntryLane = navigation->GetLane(3);
        NavigationManager::lastRequest.reset();
    };
    offRoute();
    Frames(1);
    ASSERT_TRUE(NavigationManager::lastRequest) << "the first time: a re-route";
    // The first re-route has to finish before the loop. Otherwise a missing request could be due
    // to the search still running and not to the remembered lane.
    WaitForRoute();
    for (int frame = 0; frame < 3; ++frame) {
        // An empty path leaves no route to depart from, so there is nothing more to test.
        if (navigation->path.empty()) break;
        offRoute();
        Frames(1);
        EXPECT_FALSE(NavigationManager::lastRequest) << "frame " << frame << ": asked from this lane already";
    }
}

TEST_F(PlayerOnRoadTest, TheTabKeyReroutesTheTrackedTruckToTheGoal) {
    tracker->respawnCheckEnabled = false;
    RequestRoute();
    WaitForRoute();
    Frames(1);
    // The tracker has made itself known to the manager, which needs it to learn where the truck is
    // when the key is pressed.
    EXPECT_EQ(navigation->trackedAgent, tracker);
    NavigationManager::lastRequest.reset();
    Input::SetKey(KeyCode::Tab, true);
    // The key is held only between these two calls, so the manager's update is called directly and
    // no frame runs.
    navigation->Update();
    Input::SetKey(KeyCode::Tab, false);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    EXPECT_EQ(NavigationManager::lastRequest->goal, navigation->routeGoal);
}

TEST_F(PlayerOnRoadTest, TrimPathDropsTheStepsFromTheTrucksLaneOn) {
    RequestRoute();
    WaitForRoute();
    ASSERT_EQ(navigation->path.size(), 3u);  // goal first: onto lanes 3, 2 and 1
    ASSERT_EQ(NavigationManager::LastPathLane()->id, 1);
    // The path is stored goal first, so the truck's next step is at the back. Trimming to lane 2
    // removes the steps onto 1 and 2 from there and leaves the one onto 3.
    NavigationManager::TrimPath(navigation->GetLane(2));
    EXPECT_EQ(navigation->path.size(), 1u);
    EXPECT_EQ(NavigationManager::LastPathLane()->id, 3);
    // Lane 0 is the start lane, and the path holds no step onto it. An unknown lane must not empty
    // the path.
    NavigationManager::TrimPath(navigation->GetLane(0));
    EXPECT_EQ(navigation->path.size(), 1u) << "no step onto that lane: unchanged";
}

TEST_F(PlayerOnRoadTest, ARefreshFromThePlayerAnnouncesOnlyWithAPlayerTruck) {
    GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    std::vector<std::string> seen;
    // Both handlers write to one list, so the test sees the order of the two events as well as
    // their number.
    UIEvents::AddOnHudCommand([&](GearCommand c) { seen.push_back("hud" + std::to_string(int(c))); });
    TruckEvents::AddOnRouteRecalculated([&] { seen.push_back("recalculated"); });
    // No career is set yet, so there is no player truck and neither event may be raised.
    NavigationManager::RefreshFromPlayer();
    EXPECT_TRUE(seen.empty());
    CareerState career;
    career.playerTruck = coupling;
    CareerContext::Set(&career);
    NavigationManager::RefreshFromPlayer();
    // The context holds a pointer to the local career, so it is cleared before that object goes
    // out of scope.
    CareerContext::Set(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"hud4", "recalculated"}));
}

TEST_F(PlayerOnRoadTest, ClearingTheRouteAnnouncesZero) {
    RequestRoute();
    WaitForRoute();
    NavigationManager::ClearRoute();
    ASSERT_FALSE(announced.empty());
    // The last value announced must be zero, so that a display of the distance does not keep the
    // old route's figure.
    EXPECT_EQ(announced.back(), 0);
}

// Job routes.
class JobRouteTest : public PlayerOnRoadTest {
protected:
    void SetUp() override {
        PlayerOnRoadTest::SetUp();
        // The job tests place goals and run frames without regard to the off-road rule, so a
        // respawn must not interfere.
        tracker->respawnCheckEnabled = false;
        profile = std::make_shared<PlayerProfile>();
        career.profile = profile;
        CareerContext::Set(&career);
        job = std::make_shared<DeliveryJob>();
        job->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        job->pickup = ScriptableObject::CreateInstance<DeliveryPoint>();
        // The pickup at 100, the trailer's spawn position at 120 and the destination at 390 are
        // all different, so a request's goal tells which of them was chosen.
        job->pickup->markerPosition = Vector3(100.0f, 0.0f, 0.0f);
        job->destination = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->destination->markerPosition = Vector3(390.0f, 0.0f, 0.0f);
        job->spawnPosition = Vector3(120.0f, 0.0f, 0.0f);
        profile->currentJob = job;
    }
    void TearDown() override {
        // The context points to a member of this fixture, so it is cleared before the base class
        // tears down the scene and before the member is destroyed.
        CareerContext::Set(nullptr);
        PlayerOnRoadTest::TearDown();
    }

    CareerState career;
    std::shared_ptr<PlayerProfile> profile;
    std::shared_ptr<DeliveryJob> job;
};

TEST_F(JobRouteTest, RestoringLeadsToTheJobsNextGoal) {
    // A job not yet begun leads to the pickup. A begun one leads to the trailer's spawn position,
    // and with the trailer attached it leads to the destination, with points 10 m apart instead of
    // 5.
    struct Case {
        bool begun, coupled;
        Vector3 goal;
        float spacing;
    } cases[] = {
        {false, false, {100.0f, 0.0f, 0.0f}, 5.0f},
        {true, false, {120.0f, 0.0f, 0.0f}, 5.0f},
        {true, true, {390.0f, 0.0f, 0.0f}, 10.0f},
    };
    for (const Case& c : cases) {
        // Clearing the request for each case keeps the previous one's goal from passing for the
        // new one.
        NavigationManager::lastRequest.reset();
        job->begun = c.begun;
        job->trailerAttached = c.coupled;
        tracker->RestoreJobRoute();
        // The request is looked for after one more frame, not directly after the call.
        Frames(1);
        ASSERT_TRUE(NavigationManager::lastRequest) << c.begun << c.coupled;
        EXPECT_EQ(NavigationManager::lastRequest->goal, c.goal);
        EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, c.spacing);
        EXPECT_EQ(NavigationManager::lastRequest->arrivalDistance, 5.0f);
        EXPECT_TRUE(NavigationManager::lastRequest->force);
        EXPECT_EQ(NavigationManager::lastRequest->mode, 0);
    }
}

TEST_F(JobRouteTest, AStateChangeWaitsFiveFramesForTheDropPoint) {
    job->begun = true;
    job->trailerAttached = true;
    // The drop point becomes known after two frames, inside the wait of five, or after six, when
    // the wait has run out.
    for (int late : {2, 6}) {
        NavigationManager::lastRequest.reset();
        // An index of -1 means that no drop point has been chosen yet, which is the state the wait
        // is for.
        job->dropPointIndex = -1;
        GameEvents::GetInstance()->RaiseOnJobStateChanged(ParkingKind(1));
        Frames(late);
        job->dropPointIndex = 5;  // beyond every location's drop points: the destination
        // Eight further frames carry both cases past the end of the wait, so a missing request is
        // final and not just late.
        Frames(8);
        if (late == 2) {
            ASSERT_TRUE(NavigationManager::lastRequest);
            EXPECT_EQ(NavigationManager::lastRequest->goal, Vector3(390.0f, 0.0f, 0.0f));
            // This way to the destination uses a spacing of 5, whereas restoring the same job's
            // route uses 10.
            EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, 5.0f);
        } else {
            EXPECT_FALSE(NavigationManager::lastRequest) << "six frames late: no route";
        }
    }
}

TEST_F(JobRouteTest, TruckChangeJobClearAndRelocationClearTheRoute) {
    for (int which = 0; which < 3; ++which) {
        // Each of the three events clears the route, so every pass needs a newly searched one
        // before it raises its own.
        RequestRoute();
        WaitForRoute();
        ASSERT_TRUE(navigation->routeReady);
        if (which == 0) GameEvents::GetInstance()->RaiseOnActiveTruckChanged(false);
        if (which == 1) GameEvents::GetInstance()->RaiseOnJobCleared();
        if (which == 2) GameEvents::GetInstance()->RaiseOnRelocateRequested(ParkingKind::NoSpot);
        EXPECT_FALSE(navigation->routeReady) << which;
        EXPECT_FALSE(drivingLine->enabled()) << which;
    }
}

// Relocation points.
TEST_F(PlayerOnRoadTest, RelocationPointsStayAbsoluteAcrossOriginShifts) {
    // The points are added while the offset is still zero, so their absolute positions are 1000
    // and 3000.
    NavigationManager::AddPoint(Vector3(1000.0f, 0.0f, 0.0f));
    NavigationManager::AddPoint(Vector3(3000.0f, 0.0f, 0.0f));
    // Two shifts in a row show that stored points are not moved along with the origin. The truck
    // at absolute 2900 is 100 m from the second point and 1900 m from the first. Compared with its
    // scene position of 0, the first point would win.
    world->originOffset = Vector3(2500.0f, 0.0f, 0.0f);
    world->originOffset = Vector3(2900.0f, 0.0f, 0.0f);
    truck->transform()->SetPosition(Vector3(0.0f, 0.0f, 0.0f));  // absolute x = 2900
    CareerState career;
    career.profile = std::make_shared<PlayerProfile>();
    career.profile->currentJob = std::make_shared<DeliveryJob>();
    career.playerTruck = coupling;
    career.truckObject = truck;
    career.currentTruck = std::make_shared<TruckRecord>(Ref<TruckDefinition>());
    CareerContext::Set(&career);
    NavigationManager::RelocateTruckToRoute();
    CareerContext::Set(nullptr);
    // The job's spawn position and the truck's record must both receive the point, since the two
    // are stored separately.
    EXPECT_EQ(career.profile->currentJob->spawnPosition, Vector3(3000.0f, 0.0f, 0.0f));
    EXPECT_EQ(career.currentTruck->GetPosition(), Vector3(3000.0f, 0.0f, 0.0f));
}

TEST_F(PlayerOnRoadTest, TheNearestRelocationPointIsTheFirstOfEquals) {
    // Without points the result is the zero position, which cannot be told apart from a real point
    // at the origin. Callers have to know whether there are points at all.
    EXPECT_EQ(NavigationManager::NearestRelocationPoint(Vector3(1, 2, 3)), Vector3());
    NavigationManager::AddPoint(Vector3(-10.0f, 0.0f, 0.0f));
    NavigationManager::AddPoint(Vector3(10.0f, 0.0f, 0.0f));
    // Both points are 10 m away, so the one added first is taken. A shift of 0.1 m makes it 10.1
    // against 9.9 and turns the choice.
    EXPECT_EQ(NavigationManager::NearestRelocationPoint(Vector3()), Vector3(-10.0f, 0.0f, 0.0f));
    EXPECT_EQ(NavigationManager::NearestRelocationPoint(Vector3(0.1f, 0.0f, 0.0f)), Vector3(10.0f, 0.0f, 0.0f));
}

TEST_F(PlayerOnRoadTest, RelocationWithoutPointsTouchesNothing) {
    Ref<Camera> camera = GameObject::Create("Main")->AddComponent<Camera>();
    camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    NavigationManager::RelocateTruckToRoute();
    // A mask of -1 has all bits set, so the camera still draws every layer. The relocation must
    // give up before it touches the main camera, or the view would stay changed with nothing to
    // restore it.
    EXPECT_EQ(camera->cullingMask, -1);
}

TEST_F(PlayerOnRoadTest, SnappingAPoseRecordsTheNodeAndLeavesThePose) {
    // Asked before the snap, this gives 0. The same input gives 62 afterwards, so the result
    // depends on whether a node has been recorded.
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(1.25f), 0);
    TruckRecord record{Ref<TruckDefinition>()};
    record.SetPosition(Vector3(390.0f, 0.0f, 4.0f));
    record.SetRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    // A copy taken before the call. The position and the rotation are compared with it below,
    // because the snap may record a node but must not move the truck.
    const TruckRecord before = record;
    NavigationManager::SnapPoseToRoute(record);
    // Node 1 is the one recorded for a pose at x = 390, near the far end of the road.
    EXPECT_EQ(navigation->snappedNode, navigation->GetNode(1));
    EXPECT_EQ(record.position, before.position);
    EXPECT_EQ(record.rotation, before.rotation);
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(1.25f), 62);
    EXPECT_EQ(CountLog(LogType::Log, "Snapping"), 1);
    EXPECT_EQ(CountLog(LogType::Error, "Snapping"), 0) << "the truck spawner snaps every spawn: no error";
}

}  // namespace
}  // namespace longhaul::test
