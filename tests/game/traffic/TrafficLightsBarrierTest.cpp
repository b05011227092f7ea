/*
 * Runs a traffic car's lights and engine sound, the day-night clock and the waypoint barrier
 * through simulated time and checks what comes out. The light tests raise the car's events and
 * read the lamp's colour back. The barrier tests queue agents at one waypoint and read
 * stopWaypoint, which stays set while an agent is held and is cleared at its release. Time moves
 * on through Frames and Seconds, so the checks sit just before and just after a due moment, such
 * as 4.9 s and 5.1 s around a 5 s wait.
 */
#include <gtest/gtest.h>

#include "game/environment/DayNightManager.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Material.h"
#include "platform/audio/AudioSource.h"
#include "TrafficFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;

class TrafficLightsTest : public test::TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        car = AddVehicle("Car");
        Ref<Renderer> lamp = LaneNetworkBuilder::AddBoxRenderer(*car->gameObject(), "Lamp", Vector3(0, 1, -2.5f), Vector3(1, 0.2f, 0.1f));
        // The material has no shader: the tests read the light values back through GetLight and
        // need no drawn picture.
        lamp->SetSharedMaterial(Object::Create<Material>(Ref<Shader>()));
        lights = car->gameObject()->AddComponent<TrafficVehicleLights>();
        lights->lightRenderers = {lamp};
        Frames(1);  // Start: dark, bound to the vehicle
    }
    // Green carries the indicator, +2 lit on one side, -2 lit on the other and 0 dark; blue
    // carries the tail light.
    Color Light() const { return TrafficVehicleLights::GetLight(*lights->lightRenderers[0]); }

    Ref<TrafficVehicle> car;
    Ref<TrafficVehicleLights> lights;
};

TEST_F(TrafficLightsTest, TheIndicatorBlinksOnOneSideAtATimeAndGoesDarkAtOnce) {
    EXPECT_EQ(Light(), Color(0, 0, 0, 0));
    car->OnIndicatorPositive.Raise(true);
    // The extra 0.01 s puts the check just past the step due at 0.2 s; the next one falls at 0.41
    // s, just past the step at 0.4 s.
    Seconds(0.21);
    EXPECT_EQ(Light().g, 0.0f) << "dark at 0.2 s";
    Seconds(0.2);
    EXPECT_EQ(Light().g, 2.0f) << "lit at 0.4 s";

    // The positive side is not switched off first, so raising the negative one has to end the
    // routine already running. The six samples below span half a second, longer than the 0.2 s
    // between steps, so a left-over step of the old side would show as +2.
    car->OnIndicatorNegative.Raise(true);
    Seconds(0.21);  // the new routine's first step
    for (int step = 0; step < 6; ++step) {
        Seconds(0.1);
        EXPECT_NE(Light().g, 2.0f) << "only the new side blinks";
    }
    // Moves on until the lamp is lit on the negative side, so that the dark reading after the
    // switch-off cannot be just the dark half of a blink.
    Seconds(0.3);
    while (Light().g != -2.0f) Seconds(0.1);
    car->OnIndicatorNegative.Raise(false);
    // No frame has run since the event, so the handler itself has to write the dark value.
    EXPECT_EQ(Light().g, 0.0f);
    Seconds(1.0);
    EXPECT_EQ(Light().g, 0.0f) << "no step of the stopped routine lights it again";
}

TEST_F(TrafficLightsTest, TheTailLightFollowsTheBrakeAndTheTimeOfDay) {
    Ref<DayNightManager> dayNight = GameObject::Create("DayNight")->AddComponent<DayNightManager>();
    // With the brake on blue is 3 at both times; with it off blue is 1 at minute 720 and 0 at
    // minute 100.
    const struct {
        float minute;
        bool brake;
        float blue;
    } cases[] = {{720, true, 3.0f}, {720, false, 1.0f}, {100, false, 0.0f}, {100, true, 3.0f}};
    for (const auto& c : cases) {
        // The time is set before the event because the colour is read right after the raise, with
        // no frame between: the handler works from the time it finds.
        dayNight->timeOfDay = c.minute;
        car->OnBrakeLights.Raise(c.brake);
        EXPECT_EQ(Light().b, c.blue) << c.minute << " " << c.brake;
        EXPECT_EQ(Light().a, 0.0f);
    }
}

TEST_F(TrafficLightsTest, TheLightsBurnOutsideTheDayWindowWhoseBoundsCountAsDay) {
    Ref<DayNightManager> dayNight = GameObject::Create("DayNight")->AddComponent<DayNightManager>();
    // The rows come from the manager's own bounds, so they hold for another window too: one minute
    // before the start and one after the end lie outside, the bounds themselves inside.
    const struct {
        int minute;
        bool lightsOn;
    } cases[] = {{dayNight->dayStart - 1, true}, {dayNight->dayStart, false}, {dayNight->dayEnd, false}, {dayNight->dayEnd + 1, true}};
    for (const auto& c : cases) {
        dayNight->timeOfDay = c.minute;
        EXPECT_EQ(dayNight->AreLightsOn(), c.lightsOn) << c.minute;
        EXPECT_EQ(dayNight->IsDaytime(), !c.lightsOn);
    }
}

TEST_F(TrafficLightsTest, TheEnginePitchRunsFromStandingToTheTargetSpeedNearThePlayer) {
    Ref<AudioSource> audio = car->gameObject()->AddComponent<AudioSource>();
    Ref<TrafficEngineSound> sound = car->gameObject()->AddComponent<TrafficEngineSound>();
    sound->engineAudio = audio;
    Frames(1);
    // Near the player the pitch climbs from 0.8 at rest to 1.1 at speed 50 and stays there: 25 is
    // halfway, 0.8 + 0.15 = 0.95, and 70 gives no more than 50. The last row, at 60 m, expects
    // 0.95 at rest, the pitch the row before it left, where a near car would give 0.8.
    const struct {
        float distance, current, pitch;
    } cases[] = {{10, 0, 0.8f}, {10, 50, 1.1f}, {10, 70, 1.1f}, {10, 25, 0.95f}, {60, 0, 0.95f}};
    for (const auto& c : cases) {
        car->playerDistance = c.distance;
        car->driver->currentSpeed = c.current;
        Frames(1);
        EXPECT_NEAR(audio->pitch, c.pitch, 1e-4f) << c.distance << " " << c.current;
    }
}

// ---- the waypoint barrier -------------------------------------------------------------------

// A barrier at waypoint 5 (x = 50) of the first lane, facing -x, so that agents past it lie behind.
class WaypointBarrierTest : public test::TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
        Ref<RoadArea> area = AddRoad(12, 10.0f);
        Ref<GameObject> object = GameObject::Create("Barrier");
        object->transform()->SetParent(area->transform());
        // Waypoint 5 of a road with 10 m steps lies at x = 50. Forward points at the arriving
        // cars, which come along +x, so a car with x above 50 counts as behind the barrier.
        object->transform()->SetPositionAndRotation(Vector3(50, 0, 0), Quaternion::LookRotation(Vector3(-1, 0, 0)));
        animator = object->AddComponent<Animator>();
        barrier = object->AddComponent<WaypointBarrier>();
        // No frame runs in this method, so the fields set after AddComponent are in place before
        // the barrier's first frame.
        barrier->waypoint = road[0]->waypoints[5];
        barrier->animator = animator;
    }

    // An agent that reached the barrier waypoint and asked to pass.
    Ref<TrafficVehicle> Arrive(const std::string& name, float x) {
        // The agent counts as being at waypoint 5 whatever x it stands at. Requests go in at once,
        // so the order of the Arrive calls is the order of the queue.
        Ref<TrafficVehicle> v = AddVehicle(name, Vector3(x, 0, 0));
        PutOnLane(*v, road[0], 5);
        v->stopWaypoint = road[0]->waypoints[5];
        barrier->RequestPass(v);
        return v;
    }

    // The player's truck far off the lanes, so that its agent never gets a waypoint.
    void TruckOffTheLanes() {
        Ref<GameObject> truck = GameObject::Create("Truck");
        truck->transform()->SetPosition(Vector3(500, 0, 500));
        truck->AddComponent<PlayerRoadAgent>();
        career.truckObject = truck;
        Frames(1);
    }

    Ref<Animator> animator;
    Ref<WaypointBarrier> barrier;
};

TEST_F(WaypointBarrierTest, AgentsPassOneAtATimeEachAfterItsOwnWait) {
    TruckOffTheLanes();
    Ref<TrafficVehicle> first = Arrive("First", 49);
    Ref<TrafficVehicle> second = Arrive("Second", 42);
    // The first agent is already being served and no longer counts as waiting, so the single entry
    // is the second one's, however often it asks.
    for (int frame = 0; frame < 10; ++frame) barrier->RequestPass(second);
    EXPECT_EQ(barrier->waitingAgents.size(), 1u) << "queued once";
    Seconds(4.9);
    EXPECT_TRUE(first->stopWaypoint);
    Seconds(0.2);
    EXPECT_FALSE(first->stopWaypoint) << "released after 5 s";
    EXPECT_EQ(animator->currentState(), WaypointBarrier::kOpenState);
    first->transform()->SetPosition(Vector3(60, 0, 0));  // behind the barrier but only 10 m away
    // Longer than a full 5 s wait: had the second agent's wait begun already, it would be released
    // by now.
    Seconds(6.0);
    EXPECT_TRUE(second->stopWaypoint) << "the second waits until the first is more than 12.5 m away";
    // 63 - 50 = 13 m, just over the 12.5 m limit. The next frame closes the barrier and starts the
    // second agent's own 5 s.
    first->transform()->SetPosition(Vector3(63, 0, 0));
    Frames(1);
    EXPECT_EQ(animator->currentState(), WaypointBarrier::kCloseState);
    Seconds(4.8);
    EXPECT_TRUE(second->stopWaypoint);
    Seconds(0.3);
    EXPECT_FALSE(second->stopWaypoint);
}

// The player's truck is off the lanes, so its agent never gets a waypoint: the barrier is armed all
// the same and closes behind each car.
TEST_F(WaypointBarrierTest, WithTheTruckOffTheLanesThreeCarsPassOneAfterAnother) {
    TruckOffTheLanes();
    EXPECT_TRUE(barrier->armed);
    std::vector<Ref<TrafficVehicle>> cars = {Arrive("A", 49), Arrive("B", 44), Arrive("C", 39)};
    // A's wait starts when it asks, B's and C's when the car before them is gone. x = 70 is 20 m
    // past the barrier, so one frame is enough to close it and the next lap can measure 4.9 s and
    // 5.1 s afresh.
    for (const auto& car : cars) {
        Seconds(4.9);
        EXPECT_TRUE(car->stopWaypoint) << car->name();
        Seconds(0.2);
        EXPECT_FALSE(car->stopWaypoint) << car->name();
        car->transform()->SetPosition(Vector3(70, 0, 0));
        Frames(1);
        EXPECT_TRUE(barrier->ready) << car->name();
    }
}

TEST_F(WaypointBarrierTest, ReleasingThePlayerShiftsTheOriginAndATrafficVehicleShiftsNothing) {
    Ref<WorldManager> world = WorldManager::GetInstance();
    Ref<PlayerRoadAgent> player = LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(48, 0, 0), Vector3(1, 0, 0));
    player->stopWaypoint = road[0]->waypoints[5];
    Frames(1);
    barrier->RequestPass(player);
    Seconds(5.1);
    // The shift equals the place where the player's agent stood at its release, x = 48, not the
    // barrier's x = 50.
    EXPECT_EQ(world->originOffset, Vector3(48, 0, 0));
    EXPECT_FALSE(player->stopWaypoint);

    // Reports the player as passed by a direct call instead of driving it through, which frees the
    // barrier for the car.
    barrier->OnAgentPassed();
    Ref<TrafficVehicle> car = Arrive("Car", 45);
    Seconds(5.1);
    EXPECT_EQ(world->originOffset, Vector3(48, 0, 0)) << "a traffic vehicle's release moves nothing";
}

// The player's own agent asks the barrier at the waypoint ahead of the truck, once as that
// waypoint comes ahead and not again at every update while the truck waits; its release shifts
// the origin as a requested one does.
TEST_F(WaypointBarrierTest, ThePlayersAgentAsksTheBarrierAheadOnceAndIsLetThrough) {
    Ref<WorldManager> world = WorldManager::GetInstance();
    // Enters the road in the manager's area table by hand. The agent then has to find the waypoint
    // 3 m ahead by itself, as neither PutOnLane nor RequestPass is called for it.
    traffic->areasByScene.TryAdd(1, Array<Ref<TrafficArea>>(std::vector<Ref<TrafficArea>>{Object::FindObjectOfType<RoadArea>()}));
    Ref<PlayerRoadAgent> player = LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(47, 0, 0), Vector3(1, 0, 0));
    player->stopWaypoint = road[0]->waypoints[5];
    Frames(1);
    ASSERT_EQ(player->currentWaypoint, road[0]->waypoints[5]);
    EXPECT_TRUE(barrier->busy) << "the pass is under way";
    // The barrier is busy during this second, so a repeated request would show up in the queue.
    Seconds(1.0);
    EXPECT_TRUE(barrier->waitingAgents.empty()) << "asked once";
    // 1.0 + 3.5 = 4.5 s is still inside the wait; the 0.7 s below brings it to 5.2 s.
    Seconds(3.5);
    EXPECT_TRUE(player->stopWaypoint) << "the barrier's 5 s wait";
    Seconds(0.7);
    EXPECT_FALSE(player->stopWaypoint);
    EXPECT_EQ(world->originOffset, Vector3(47, 0, 0));
    EXPECT_EQ(barrier->currentAgent, player);
    EXPECT_TRUE(barrier->waitingAgents.empty());
}

// A car that leaves the road (despawned) while queued, while its pass is under way or while the
// barrier stands open for it holds no one behind it: each time the next car still on the road is
// served after its own wait.
TEST_F(WaypointBarrierTest, ACarThatLeavesTheRoadHoldsNoOneBehindIt) {
    TruckOffTheLanes();
    Ref<TrafficVehicle> open = Arrive("Open", 49);
    Ref<TrafficVehicle> queued = Arrive("Queued", 44);
    Ref<TrafficVehicle> waiting = Arrive("Waiting", 39);
    Ref<TrafficVehicle> last = Arrive("Last", 34);
    traffic->DespawnVehicle(queued);
    EXPECT_EQ(barrier->waitingAgents.size(), 2u) << "the despawned car left the queue";
    Seconds(5.1);
    ASSERT_FALSE(open->stopWaypoint);
    EXPECT_EQ(barrier->currentAgent, open);
    traffic->DespawnVehicle(open);  // while the barrier stands open for it, short of passing
    Frames(1);
    EXPECT_TRUE(barrier->busy) << "the next car's pass is under way";
    Seconds(2.0);
    traffic->DespawnVehicle(waiting);  // during its wait
    // 2.0 + 3.1 = 5.1 s, the full wait of the despawned car. It is not cut short, so the last
    // car's 5 s begin only now.
    Seconds(3.1);
    EXPECT_TRUE(barrier->busy) << "the last car's pass follows the despawned one's wait";
    EXPECT_NE(barrier->currentAgent, waiting) << "nothing opens for the despawned car";
    EXPECT_TRUE(last->stopWaypoint) << "its own wait starts after the despawned one's";
    Seconds(5.1);
    EXPECT_FALSE(last->stopWaypoint);
    EXPECT_EQ(barrier->currentAgent, last);
}

TEST_F(WaypointBarrierTest, ABarrierWhoseLaneHoldsThePlayerAtStartClearsTheLane) {
    // One car before the barrier's waypoint and one past it, both on the player's lane, have to
    // go; the car on the other lane stays.
    Ref<TrafficVehicle> a = AddVehicle("A", Vector3(20, 0, 0));
    PutOnLane(*a, road[0], 3);
    Ref<TrafficVehicle> b = AddVehicle("B", Vector3(70, 0, 0));
    PutOnLane(*b, road[0], 8);
    Ref<TrafficVehicle> other = AddVehicle("Other lane", Vector3(20, 0, 4));
    PutOnLane(*other, road[1], 3);
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(30, 0, 0));
    Ref<PlayerRoadAgent> player = truck->AddComponent<PlayerRoadAgent>();
    PutOnLane(*player, road[0], 4);
    career.truckObject = truck;
    // These are the test's first frames, so the barrier starts with the player already on its
    // lane. It takes the player as its current agent and is not ready for others.
    Frames(2);
    EXPECT_FALSE(a->active);
    EXPECT_FALSE(b->active);
    EXPECT_TRUE(other->active);
    EXPECT_TRUE(player->active);
    EXPECT_EQ(barrier->currentAgent, player);
    EXPECT_FALSE(barrier->ready);
}

}  // namespace
}  // namespace longhaul
