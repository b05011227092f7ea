/*
 * Checks what a car does when it has reached its target and must ask its lane for the next one.
 * Each test sets up a short chain of lanes, places a car close to the end of one and lets it
 * think. The outcome depends on the lanes that follow: all closed, none at all, or one that limits
 * how often cars may enter. The last case also depends on the manager's clock, so that test steps
 * time frame by frame to chosen moments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CarControllerFixture.h"

namespace longhaul::cars::test {
namespace {

using TrafficCarAdvanceTest = CarTest;

bool Braking(const Ref<TrafficCarController>& car) { return car->throttle() == 0.0f && car->brake() == 1.0f; }

// Puts the car at `distance` with its target reached, so its next think asks the lane.
void AtReachedTarget(const Ref<TrafficCarController>& car, const Ref<TrafficCarLane>& lane, float distance,
                     float speed) {
    // The same point serves as target and as position, so no way is left to the target. Activation
    // comes last, once lane, position and speed are set.
    const Vector3 at = lane->path.GetPositionAtDistance(distance);
    car->Place(lane.get(), distance, at);
    car->transform()->SetPosition(at);
    car->SetPose(at, Quaternion::identity, speed);
    car->SetActive(true);
}

TEST_F(TrafficCarAdvanceTest, ALaneWhoseFollowingLanesAreAllClosedStopsCars20MetresBeforeItsEnd) {
    struct Case {
        float at;
        bool holds;
    };
    // 2 m before the stop point the car aims at it; 1 m before, it is held.
    for (const Case c : {Case{178, false}, Case{179, true}}) {
        SCOPED_TRACE(c.at);
        Ref<TrafficCarLane> closed = Lane("Closed", 0, 100, 200);
        closed->open = false;
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 200);
        lane->nextLanes = {closed};
        // The links are assigned before this call, so that it finds the closed lane among them.
        lane->CaptureLinks();
        Ref<TrafficCarController> car = MakeCar("Car");
        AtReachedTarget(car, lane, c.at, 0);
        Think({car});
        // The lane is 200 m long and the stop point lies 20 m before its end: 180 / 200 = 0.9.
        EXPECT_NEAR(lane->stopFraction, 0.9f, 1e-5f);
        EXPECT_EQ(car->holding(), c.holds);
        if (!c.holds) {
            EXPECT_LT(Vector3::Distance(car->target(), Vector3(0, 0, 180)), 1e-4f);
            EXPECT_FALSE(car->nextTargetValid());
        }
        // The distance is that of the point the car is bound for, not of its body: it reads 180 in
        // both cases, though the car stands at 178 or 179 m.
        EXPECT_NEAR(car->distance(), 180, 1e-3f);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
        Object::DestroyImmediate(closed->gameObject());
    }
}

TEST_F(TrafficCarAdvanceTest, ACarAtTheEndWithNoFollowingLaneKeepsItsLastTarget) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 200);
    Ref<TrafficCarController> car = MakeCar("Car");
    const Vector3 last(0, 0, 199);
    car->Place(lane.get(), 199, last);
    car->transform()->SetPosition(last);
    car->SetPose(last, Quaternion::identity, 4);
    car->SetActive(true);
    Think({car}, 5);
    EXPECT_EQ(car->lane(), lane.get());
    EXPECT_LT(Vector3::Distance(car->target(), last), 1e-5f);
    EXPECT_TRUE(Braking(car));
}

TEST_F(TrafficCarAdvanceTest, ALimitedEntryLaneAdmitsASecondCarOnlyAfterItsInterval) {
    // From A, the limited lane B comes first in the choice while the whole seconds are even; D is
    // the other way.
    Ref<TrafficCarLane> onward = Lane("Onward", 0, 500, 400);
    Ref<TrafficCarLane> b = Lane("B", 0, 100, 200);
    Ref<TrafficCarLane> d = Lane("D", 10, 100, 200);
    b->limitedEntry = true;
    b->nextLanes = {onward};
    d->nextLanes = {onward};
    b->CaptureLinks();
    d->CaptureLinks();
    Ref<TrafficCarLane> a = Lane("A", 0, 100, 100);
    a->nextLanes = {b, d};
    a->CaptureLinks();
    auto waitUntil = [&](auto done) {
        while (!done(TrafficCarManager::GetTime())) Frames(1, 0.01);
    };
    // The early part of an even second is chosen for the later steps. From 4.12 s, the second car
    // comes at 12.02 s and the third at 12.17 s, both in an even second again. B then comes first
    // in the choice for all three, so only the interval can send the second car to D.
    waitUntil([](float t) { return int(t) % 2 == 0 && t - std::floor(t) > 0.1f && t - std::floor(t) < 0.15f; });
    const float first = TrafficCarManager::GetTime();
    auto enter = [&](const std::string& name) {
        Ref<TrafficCarController> car = MakeCar(name);
        AtReachedTarget(car, a, 98, 10);
        Think({car});
        TrafficCarLane* entered = car->lane();
        // The car is removed after its think, so a later refusal can't come from a car standing in
        // the way.
        Object::DestroyImmediate(car->gameObject());
        return entered;
    };
    EXPECT_EQ(enter("First"), b.get());
    waitUntil([&](float t) { return t >= first + 7.9f; });
    EXPECT_EQ(enter("Second"), d.get()) << "7.9 s after the first";
    waitUntil([&](float t) { return t >= first + 8.05f; });
    // Guards the timing: in an odd second B would not come first, and the last check would say
    // nothing about the interval.
    ASSERT_EQ(int(TrafficCarManager::GetTime()) % 2, 0);
    EXPECT_EQ(enter("Third"), b.get()) << "8 s after the first";
}

}  // namespace
}  // namespace longhaul::cars::test
