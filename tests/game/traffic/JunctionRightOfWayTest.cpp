/*
 * Puts scripted agents and a player on a junction where two movements cross, and checks who
 * enters, who is stopped and who is let go. Agents announce themselves through Approach, the
 * player through ReserveMovementsContaining; both become reservations on a movement, which give
 * way to inside counts once the junction lets them in. The tests either run whole frames or call
 * single junction methods, moving agents by hand between steps. State sits on the movements, the
 * agents' stop waypoints and the lights, so some tests reset it between situations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/TrafficLight.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using test::LaneNetworkBuilder;
using test::ScriptedAgent;

// Two approaches into one junction: north to south along one lane (priority 0) and west to east
// through a connector lane onto an exit lane (priority 2, the signalled one). They cross at
// (0, 0, 2).
class JunctionRightOfWayTest : public engine::test::PlatformTest {
protected:
    // Order matters: lanes are joined and entries flagged before Build, which creates the
    // movements, and ComputeConflicts compares the movements it finds. The light comes last
    // because it is attached to a movement.
    void SetUp() override {
        PlatformTest::SetUp();
        area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
        junction = area->gameObject()->AddComponent<TrafficJunction>();
        group = LaneNetworkBuilder::AddGroup(*area, "Lanes");
        north = LaneNetworkBuilder::AddLane(*group, 0, {{0, 0, 20}, {0, 0, 0}, {0, 0, -20}});
        west = LaneNetworkBuilder::AddLane(*group, 1, {{-20, 0, 2}});
        connector = LaneNetworkBuilder::AddLane(*group, 2, {{20, 0, 2}});
        exitLane = LaneNetworkBuilder::AddLane(*group, 3, {{30, 0, 2}});
        LaneNetworkBuilder::Join(*west, *connector);
        LaneNetworkBuilder::Join(*connector, *exitLane);
        // Approach is given just a waypoint, so each entry carries the junction it leads into.
        for (const auto& entry : {north->waypoints[0], west->waypoints[0]}) {
            entry->junctionEntry = true;
            entry->junction = junction;
        }
        junction->Build(0);
        junction->ComputeConflicts();
        ASSERT_EQ(junction->movements.size(), 2u);
        // Build lists the movement from lane 0 before the one from lane 1. The tests depend on
        // this order, one of them for deciding who goes first.
        mn = junction->movements[0];
        mw = junction->movements[1];
        // The smaller number has precedence. mn stays on one lane and gets 0; mw changes lane
        // twice, west to connector to exit, and gets 2. A fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_EQ(mn->priority, 0);
        ASSERT_EQ(mw->priority, 2);
        // mn runs along x = 0 and mw along z = 2, so they meet once, on mn's leg from z = 20 to z
        // = 0.
        ASSERT_EQ(mn->conflicts.size(), 1u);
        light = GameObject::Create("Light")->AddComponent<TrafficLight>();
        // mn has no light by default; the turn-taking test gives it one.
        mw->light = light;
    }

    Ref<TrafficWaypoint> NorthEntry() const { return north->waypoints[0]; }
    Ref<TrafficWaypoint> WestEntry() const { return west->waypoints[0]; }

    // A traffic agent on the north approach, `metres` before its entry, heading south.
    Ref<ScriptedAgent> FromNorth(const std::string& name, float metres) {
        return LaneNetworkBuilder::AddAgent(name, Vector3(0, 0, 20 + metres), Vector3::back);
    }
    // With `metres` = 5 the agent stands at x = -25, short of the entry at x = -20, and heads
    // along +x.
    Ref<ScriptedAgent> FromWest(const std::string& name, float metres) {
        return LaneNetworkBuilder::AddAgent(name, Vector3(-20 - metres, 0, 2), Vector3::right);
    }
    // The player is a separate agent type: the tests register it with ReserveMovementsContaining,
    // not with Approach.
    Ref<PlayerRoadAgent> PlayerFromNorth(float metres) {
        return LaneNetworkBuilder::AddAgent<PlayerRoadAgent>("Player", Vector3(0, 0, 20 + metres), Vector3::back);
    }

    Ref<JunctionArea> area;
    Ref<TrafficJunction> junction;
    Ref<TrafficLaneGroup> group;
    Ref<TrafficLane> north, west, connector, exitLane;
    // mn is the north-to-south movement and mw the west-to-east one, as found by Build.
    std::shared_ptr<JunctionMovement> mn, mw;
    Ref<TrafficLight> light;
};

TEST_F(JunctionRightOfWayTest, TheLowerPriorityMovementWaitsUntilTheOtherHasCleared) {
    Ref<ScriptedAgent> southbound = FromNorth("Southbound", 5);
    Ref<ScriptedAgent> eastbound = FromWest("Eastbound", 5);
    southbound->Approach(NorthEntry());
    eastbound->Approach(WestEntry());
    ASSERT_TRUE(junction->IsRegistered(southbound.get()));
    EXPECT_EQ(southbound->path.back(), north->waypoints[2]) << "the movement is loaded into the queue";

    // One frame settles both sides: southbound moves inside, while mw, with the larger priority
    // number, is stopped and its agent is told to wait at its own entry.
    Frames(1);
    EXPECT_TRUE(southbound->inJunction);
    EXPECT_TRUE(mw->stopped);
    EXPECT_EQ(eastbound->stopWaypoint, WestEntry());
    EXPECT_EQ(eastbound->lastStopWaypoint, WestEntry());

    southbound->Place(Vector3(0, 0, 6), Vector3::back);  // still before the crossing
    Frames(1);
    EXPECT_EQ(eastbound->stopWaypoint, WestEntry());

    // z = -5 is 7 m beyond the crossing at z = 2. The same frame frees mw and lets eastbound in.
    southbound->Place(Vector3(0, 0, -5), Vector3::back);  // past it
    Frames(1);
    EXPECT_FALSE(mw->stopped);
    EXPECT_FALSE(eastbound->stopWaypoint);
    EXPECT_FALSE(eastbound->lastStopWaypoint);
    EXPECT_TRUE(eastbound->inJunction);
}

TEST_F(JunctionRightOfWayTest, SignalledMovementsStopAtTheirFirstOrAlternativeWaypoint) {
    // The junction takes this setting over into `usesSignals` when a frame runs, which is checked
    // below.
    area->trafficLights = true;
    // This waypoint is 10 m before the west entry, so the two possible stops can be told apart.
    Ref<TrafficWaypoint> alternative = LaneNetworkBuilder::AddLane(*group, 4, {{-30, 0, 2}})->waypoints[0];
    mw->alternativeStopWaypoint = alternative;
    Ref<ScriptedAgent> eastbound = FromWest("Eastbound", 5);
    eastbound->Approach(WestEntry());

    light->green = false;
    Frames(1);
    EXPECT_TRUE(junction->usesSignals);
    EXPECT_TRUE(mw->stopped) << "red with a resolvable conflict";
    EXPECT_EQ(eastbound->stopWaypoint, WestEntry());

    // Green, but held by the other movement's agent inside.
    Ref<ScriptedAgent> southbound = FromNorth("Southbound", 1);
    southbound->Approach(NorthEntry());
    // Puts southbound inside without running a frame, so the next frame starts with the crossing
    // movement already occupied.
    southbound->ReachEntry();
    ASSERT_TRUE(southbound->inJunction);
    light->green = true;
    // Cleared so that the check after the frame sees a fresh assignment and not the entry left
    // over from the red phase.
    eastbound->stopWaypoint = eastbound->lastStopWaypoint = nullptr;
    Frames(1);
    EXPECT_TRUE(mw->stopped);
    // Red held the agent at the movement's first waypoint; green with the way blocked uses the
    // alternative one.
    EXPECT_EQ(eastbound->stopWaypoint, alternative);

    // Green and clear: released.
    southbound->Leave();
    Frames(1);
    EXPECT_FALSE(mw->stopped);
    EXPECT_FALSE(eastbound->stopWaypoint);
}

// Two crossing movements of one precedence, both green and both with a car waiting: one goes
// first and the other follows once its car is through, where each waiting for the other would
// hold both queues for good.
TEST_F(JunctionRightOfWayTest, TwoGreenCrossingMovementsOfOnePrecedenceTakeTurns) {
    area->trafficLights = true;
    // Build gave 0 and 2. Equal numbers take the precedence away, so the order in the list has to
    // decide.
    mn->priority = mw->priority = 1;
    Ref<TrafficLight> northLight = GameObject::Create("North light")->AddComponent<TrafficLight>();
    mn->light = northLight;
    northLight->green = light->green = true;
    Ref<ScriptedAgent> southbound = FromNorth("Southbound", 5);
    Ref<ScriptedAgent> eastbound = FromWest("Eastbound", 5);
    southbound->Approach(NorthEntry());
    eastbound->Approach(WestEntry());
    Frames(2);
    // Exactly one may be stopped: with both stopped nobody would move, with neither stopped both
    // would enter the crossing.
    ASSERT_NE(mn->stopped, mw->stopped) << "one of the two goes";
    EXPECT_FALSE(mn->stopped) << "the one listed first";
    EXPECT_TRUE(southbound->inJunction);
    EXPECT_EQ(eastbound->stopWaypoint, WestEntry());

    southbound->Leave();
    Frames(2);
    EXPECT_FALSE(mw->stopped);
    EXPECT_FALSE(eastbound->stopWaypoint);
    EXPECT_TRUE(eastbound->inJunction);
}

TEST_F(JunctionRightOfWayTest, OnlyTheNearestReservedAgentEntersEachFrame) {
    Ref<ScriptedAgent> far = FromNorth("Far", 5);
    Ref<ScriptedAgent> near = FromNorth("Near", 1);
    Ref<ScriptedAgent> middle = FromNorth("Middle", 2);
    // They register as far, near, middle, at 5, 1 and 2 m, so entering in order of registration
    // would fail the checks below.
    for (const auto& agent : {far, near, middle}) agent->Approach(NorthEntry());
    ASSERT_EQ(mn->reservedCount, 3);

    const std::vector<Ref<ScriptedAgent>> order{near, middle, far};
    // After the first pass (frame = 0) only `near` is inside, with insideCount 1 and reservedCount
    // 3 - 0 - 1 = 2. After the third pass the counts are 3 and 0.
    for (size_t frame = 0; frame < order.size(); ++frame) {
        Frames(1);
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i]->inJunction, i <= frame) << frame << " " << i;
        EXPECT_EQ(mn->insideCount, static_cast<int>(frame + 1));
        EXPECT_EQ(mn->reservedCount, static_cast<int>(order.size() - frame - 1));
    }
}

TEST_F(JunctionRightOfWayTest, AnAgentInsideHoldsTheOtherMovementUntilItHasPassedTheCrossing) {
    Ref<ScriptedAgent> eastbound = FromWest("Eastbound", 5);
    eastbound->Approach(WestEntry());
    struct Case {
        const char* what;
        float z;  // the agent inside, heading south; the crossing is at z = 2
        bool player;
        bool held;
    };
    const Case cases[] = {
        {"1 m before the crossing", 3, false, false},
        {"at the crossing", 2, false, true},
        {"1 m past it", 1, false, true},
        {"only the player inside", 3, true, true},
    };
    for (const auto& c : cases) {
        // The common base type lets the rest of the loop treat traffic and player alike.
        Ref<PathFollowerAgent> inside;
        if (c.player) {
            // The player reserves by waypoint, the traffic agent through Approach; in both
            // branches the reservation comes before EnterJunction.
            Ref<PlayerRoadAgent> player = PlayerFromNorth(0);
            junction->ReserveMovementsContaining(*player, NorthEntry().get());
            inside = player;
        } else {
            Ref<ScriptedAgent> agent = FromNorth("Inside", 0);
            agent->Approach(NorthEntry());
            inside = agent;
        }
        junction->EnterJunction(*inside);
        // Moved after entering, so the agent counts as inside wherever the case puts it.
        inside->transform()->SetPosition(Vector3(0, 0, c.z));
        // eastbound and both movements live on through the loop, so each case has to start with mw
        // free and no stop waypoint set.
        mw->stopped = false;
        eastbound->stopWaypoint = eastbound->lastStopWaypoint = nullptr;

        // Called directly instead of through a frame, so eastbound stays outside with its
        // reservation and the result comes from this one evaluation.
        junction->EvaluatePriority(*mn);
        EXPECT_EQ(mw->stopped, c.held) << c.what;
        EXPECT_EQ(eastbound->stopWaypoint == WestEntry(), c.held) << c.what;
        // Takes the agent out again, so that the next case has just its own agent inside.
        junction->RemoveAgent(*inside);
    }
}

TEST_F(JunctionRightOfWayTest, ThePlayerEntersOnlyCloseToTheEntryAndWithoutSignals) {
    Ref<PlayerRoadAgent> player = PlayerFromNorth(3.5f);
    junction->ReserveMovementsContaining(*player, NorthEntry().get());
    ASSERT_EQ(player->movements.size(), 1u);
    EXPECT_EQ(player->path.size(), 3u) << "the movement's waypoints are queued";

    Frames(1);
    // The limit lies between the two distances tried here: 3.5 m is too far and 2.9 m is close
    // enough.
    EXPECT_FALSE(player->inJunction) << "3.5 m away";
    player->transform()->SetPosition(Vector3(0, 0, 22.9f));
    Frames(1);
    EXPECT_TRUE(player->inJunction) << "2.9 m away";

    // Starts over for the signal case. The agent's own flag is reset by hand so that the last
    // check cannot meet a leftover true.
    junction->RemoveAgent(*player);
    player->inJunction = false;
    junction->usesSignals = true;
    // 1 m from the entry, nearer than the 2.9 m that let the player in above, so distance cannot
    // be what keeps it out.
    player->transform()->SetPosition(Vector3(0, 0, 21));
    junction->ReserveMovementsContaining(*player, NorthEntry().get());
    Frames(1);
    EXPECT_FALSE(player->inJunction) << "never while the junction uses signals";
}

TEST_F(JunctionRightOfWayTest, DisabledMovementsAreNeverAssignedAndSmallTurnsSignalNothing) {
    // One disabled waypoint in the middle rules out the whole movement, although its entry stays
    // enabled.
    north->waypoints[1]->isEnabled = false;
    Ref<ScriptedAgent> agent = FromNorth("Car", 5);
    // The queue holds one waypoint beforehand, to show that a refused Approach does not load the
    // movement's three.
    agent->path = {north->waypoints[0]};
    agent->Approach(NorthEntry());
    EXPECT_FALSE(junction->IsRegistered(agent.get()));
    EXPECT_EQ(agent->path.size(), 1u) << "the queue is unchanged";

    struct Case {
        float degrees;
        int left, right;
    };
    // Signalling begins somewhere above 10 degrees and at the latest at 12. A positive angle puts
    // the exit at positive x and signals right, a negative one signals left.
    const Case cases[] = {{10, 0, 0}, {12, 0, 1}, {-12, 1, 0}};
    for (const auto& c : cases) {
        // From the agent at the origin heading north: the entry 10 m ahead, the exit at the angle.
        const float r = c.degrees * Mathf::Deg2Rad;
        Ref<TrafficLane> turn = LaneNetworkBuilder::AddLane(*group, 9, {{0, 0, 10}, {40 * std::sin(r), 0, 40 * std::cos(r)}});
        turn->waypoints[0]->junctionEntry = true;
        turn->waypoints[0]->junction = junction;
        // Build is not run again, so the movement is added by hand. Each case has an entry of its
        // own, which keeps the turns of earlier cases out of the result.
        auto movement = std::make_shared<JunctionMovement>();
        movement->waypoints = turn->waypoints;
        junction->AddMovement(movement);
        Ref<ScriptedAgent> turner = LaneNetworkBuilder::AddAgent("Turner", Vector3(), Vector3::forward);
        turner->Approach(turn->waypoints[0]);
        ASSERT_TRUE(junction->IsRegistered(turner.get()));
        EXPECT_EQ(turner->leftSignals, c.left) << c.degrees;
        EXPECT_EQ(turner->rightSignals, c.right) << c.degrees;
    }
}

TEST_F(JunctionRightOfWayTest, ReleasingThePlayerInsideAMovementKeepsItButDropsEveryReservation) {
    Ref<PlayerRoadAgent> player = PlayerFromNorth(10);
    junction->ReserveMovementsContaining(*player, NorthEntry().get());
    // The player can hold reservations on several movements at once, here one on each.
    junction->ReserveMovementsContaining(*player, WestEntry().get());
    ASSERT_EQ(mn->reservedCount, 1);
    ASSERT_EQ(mw->reservedCount, 1);

    // This waypoint belongs to mn, so the player stays registered, yet the reservations on both
    // movements go. Being registered and holding a reservation are separate states.
    junction->ReleasePlayer(*player, north->waypoints[1].get());
    EXPECT_TRUE(junction->IsRegistered(player.get()));
    EXPECT_EQ(mn->reservedCount, 0);
    EXPECT_EQ(mw->reservedCount, 0);
    EXPECT_TRUE(mn->reservedAgents.empty());

    // With null there is no waypoint that a movement could contain, so the registration ends as
    // well.
    junction->ReleasePlayer(*player, nullptr);
    EXPECT_FALSE(junction->IsRegistered(player.get()));
}

// A released agent leaves no reservation behind: the movement it held no longer keeps others
// waiting, and it never receives this junction's stop waypoint while it drives elsewhere.
TEST_F(JunctionRightOfWayTest, AnAgentReleasedBeforeEnteringLeavesNoReservation) {
    Ref<JunctionArea> nextArea = LaneNetworkBuilder::AddArea<JunctionArea>("Next junction", Vector3(0, 0, -200));
    Ref<TrafficJunction> next = nextArea->gameObject()->AddComponent<TrafficJunction>();
    Ref<TrafficLaneGroup> nextGroup = LaneNetworkBuilder::AddGroup(*nextArea, "Next lanes");
    Ref<TrafficLane> nextLane = LaneNetworkBuilder::AddLane(*nextGroup, 0, {{0, 0, -190}, {0, 0, -210}});
    nextLane->waypoints[0]->junctionEntry = true;
    nextLane->waypoints[0]->junction = next;
    // Build alone is enough here: with a single movement there is nothing to conflict with.
    next->Build(0);

    struct Case {
        bool staleOnNorth;  // the released agent held the priority movement, else the other one
    };
    for (const Case c : {Case{true}, Case{false}}) {
        // The two cars swap approaches between the cases, so a leftover reservation is looked for
        // both on the movement with precedence and on the one that yields.
        Ref<ScriptedAgent> released = c.staleOnNorth ? FromNorth("Released", 5) : FromWest("Released", 5);
        Ref<ScriptedAgent> waiting = c.staleOnNorth ? FromWest("Waiting", 5) : FromNorth("Waiting", 5);
        released->Approach(c.staleOnNorth ? NorthEntry() : WestEntry());
        waiting->Approach(c.staleOnNorth ? WestEntry() : NorthEntry());
        // Approaching the entry of another junction is what releases the agent from the first one.
        released->Approach(nextLane->waypoints[0]);  // within 20 m of the next junction

        for (const auto& movement : junction->movements) EXPECT_FALSE(movement->IsReserved(released.get()));
        Frames(1);
        EXPECT_TRUE(waiting->inJunction) << "the waiting movement is released the next frame";
        EXPECT_FALSE(waiting->stopWaypoint);
        // Several frames, so that a stop waypoint handed out late would also be caught.
        for (int frame = 0; frame < 5; ++frame) {
            Frames(1);
            EXPECT_NE(released->stopWaypoint, WestEntry());
            EXPECT_NE(released->stopWaypoint, NorthEntry());
        }
        // Both cars leave and one more frame runs before the next case puts new cars on the same
        // approaches.
        waiting->Leave();
        released->Leave();
        Frames(1);
    }
}

}  // namespace
}  // namespace longhaul
