/*
 * Puts traffic cars on hand-built straight and curved lanes, lets them decide, and checks when a
 * car changes lane, starts an overtake or ends one. A case builds lanes and a group, places cars
 * with Put, runs Think, SenseAndThink or a manager pass, and then reads the controller's lane,
 * target, distance and overtaking state. The loops call Clear after each case, because the scene
 * outlives an iteration and leftover cars or lanes could change the next decision. CurvedLane and
 * ExactNearestDistance serve the last test, which holds the car's stored distance against a
 * brute-force projection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CarControllerFixture.h"

namespace longhaul::cars::test {
namespace {

class TrafficCarOvertakingTest : public CarTest {
protected:
    // Two lanes along +z, left at x = -3.5, both continuing onto an open lane.
    void TwoLanes(float length = 1000.0f) {
        // The last argument is the z where the lane starts, so with the default length Next begins
        // at z = 1010, 10 m beyond the end of both lanes.
        next = Lane("Next", 0, 500, length + 10);
        left = Lane("Left", -3.5f, length);
        right = Lane("Right", 0, length);
        left->nextLanes = {next};
        right->nextLanes = {next};
        Group({left, right});
    }

    // Destroys immediately rather than at the end of a frame, since the next case builds its lanes
    // straight away with no frame in between. Passing true includes inactive objects in the
    // search.
    void Clear() {
        for (const Ref<TrafficCarController>& car : Object::FindObjectsOfType<TrafficCarController>(true))
            Object::DestroyImmediate(car->gameObject());
        for (const Ref<ScriptedCar>& car : Object::FindObjectsOfType<ScriptedCar>(true))
            Object::DestroyImmediate(car->gameObject());
        for (const Ref<TrafficCarLane>& lane : Object::FindObjectsOfType<TrafficCarLane>(true))
            Object::DestroyImmediate(lane->gameObject());
    }

    // A slow car 3 m ahead of `car` on its lane, seen by its rays.
    Ref<ScriptedCar> SenseSlowCarAhead(const Ref<TrafficCarController>& car, float speed) {
        Ref<ScriptedCar> ahead = Scripted(car->GetPosition() + Vector3(0, 0, 3), speed);
        // Allows up to three rounds of a frame followed by a decision and stops as soon as the
        // overtake begins. If it never begins the helper still returns, so callers must assert
        // overtaking() themselves.
        for (int i = 0; i < 3 && !car->overtaking(); ++i) {
            Frames(1);
            Think({car});
        }
        return ahead;
    }

    Ref<TrafficCarLane> next, left, right;
};

TEST_F(TrafficCarOvertakingTest, OnTheLeftLaneACarKeepsRightOnce20MetresAreFreeAndTheTruckIsNotThere) {
    struct Case {
        std::vector<float> others;  // forward offsets of cars on the right lane
        Vector3 truck;              // car-local: right, up, forward
        bool moves;
    };
    const Case cases[] = {
        {{}, {0, 0, -200}, true},        {{15}, {0, 0, -200}, false},     {{-15}, {0, 0, -200}, false},
        {{25, -25}, {0, 0, -200}, true}, {{}, {3.5f, 0, 0}, false},       {{}, {3.5f, 0, 19}, false},
        {{}, {3.5f, 0, -19}, false},     {{}, {3.5f, 0, 21}, true},       {{}, {1.0f, 0, 0}, true},
        {{}, {6.0f, 0, 0}, true},
    };
    // The car stands on the left lane at z = 300. Of the cars on the right lane, those 15 m away
    // block the move and those 25 m away do not. The truck blocks at 3.5 m to the right and 19 m
    // ahead or behind, but not at 21 m, nor at 1 m or 6 m to the side.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.others.size() << " cars, truck " << c.truck.x << " " << c.truck.z);
        TwoLanes();
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, left, 300, 10);
        for (float offset : c.others) {
            Ref<TrafficCarController> other = MakeCar("Other");
            Put(other, right, 300 + offset, 10);
            Follow(other, right);
        }
        // The lanes run along +z, so a car-local offset can be added to the world position without
        // rotating it.
        car->SetPlayer(Vector3(-3.5f, 0, 300) + c.truck, Vector3::zero);
        Think({car});
        EXPECT_EQ(car->lane() == right.get(), c.moves);
        Clear();
    }
}

TEST_F(TrafficCarOvertakingTest, WithoutAnOpenContinuationACarMovesLeftOnlyOntoAClearOrShortLane) {
    struct Case {
        float leftLength;
        bool carOnLeft;
        bool moves;
    };
    // These lanes get no nextLanes. The left one starts at z = 290, so the car at z = 300 is level
    // with its 10 m mark. The 30 m lane ends at z = 320 and is taken even though a car stands on
    // it at z = 310.
    for (const Case c : {Case{1000, false, true}, Case{1000, true, false}, Case{30, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.leftLength << " " << c.carOnLeft);
        Ref<TrafficCarLane> l = Lane("Left", -3.5f, c.leftLength, 290);
        Ref<TrafficCarLane> r = Lane("Right", 0, 1000);
        Group({l, r});
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, r, 300, 10);
        if (c.carOnLeft) {
            Ref<TrafficCarController> other = MakeCar("Other");
            Put(other, l, 20, 10);  // 10 m ahead
            Follow(other, l);
        }
        Think({car});
        EXPECT_EQ(car->lane() == l.get(), c.moves);
        Clear();
    }
}

TEST_F(TrafficCarOvertakingTest, OnlyASlowSteadyCarWithRoomAheadIsOvertaken) {
    struct Case {
        const char* name;
        float aheadSpeed;
        float ownMax;
        float at;
        bool manoeuvring;
        bool overtakes;
    };
    // For the own maximum, 85% of 10 is 8.5, so a car doing 9 is not worth passing. For the
    // remaining lane, 1000 - 850 leaves 150 m, under the 200 m needed, while a start at 100 leaves
    // 900 m.
    const Case cases[] = {
        {"slow", 2, 15, 100, false, true},
        {"over 90% of the lane limit", 13, 15, 100, false, false},
        {"over 85% of the own maximum", 9, 10, 100, false, false},
        {"under 200 m of lane left", 2, 15, 850, false, false},
        {"manoeuvring", 2, 15, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLanes();
        Ref<TrafficCarController> car = MakeCar("Car", c.ownMax);
        Put(car, right, c.at, 10);
        Ref<ScriptedCar> ahead = Scripted(car->GetPosition() + Vector3(0, 0, 3), c.aheadSpeed);
        ahead->manoeuvring = c.manoeuvring;
        SenseAndThink({car});
        // Checked in the refused cases too, so that a refusal comes from the overtaking rules and
        // not from a car that was never sensed.
        EXPECT_EQ(car->carAhead(), static_cast<ITrafficCar*>(ahead.get())) << "the rays see it";
        EXPECT_EQ(car->overtaking(), c.overtakes);
        if (c.overtakes) {
            EXPECT_NEAR(car->target().x, -3.5f, 1e-3f) << "targets come one lane width to the left";
            EXPECT_EQ(car->lane(), right.get()) << "an overtaking car stays on its lane";
        }
        Clear();
    }
}

// Straight for 300 m, then a right-hand arc of radius 150 m for 250 m.
Ref<TrafficCarLane> CurvedLane(const std::string& name) {
    Ref<TrafficCarLane> lane = GameObject::Create(name)->AddComponent<TrafficCarLane>();
    std::vector<SplinePoint> points;
    float distance = 0.0f;
    Vector3 previous(0, 0, 0);
    auto add = [&](const Vector3& p) {
        if (!points.empty()) distance += Vector3::Distance(previous, p);
        points.emplace_back(p.x, p.y, p.z, distance, 0.0f);
        previous = p;
    };
    for (int z = 0; z <= 300; z += 10) add(Vector3(0, 0, float(z)));
    for (int i = 1; i <= 50; ++i) {
        // Each step covers 5 m of arc, so 50 steps turn the lane by 250 / 150 = 1.67 rad, about 95
        // degrees. The loop starts at 1 because the straight part has already added the point at z
        // = 300.
        const float angle = float(i) * 5.0f / 150.0f;
        add(Vector3(150.0f - 150.0f * std::cos(angle), 0, 300.0f + 150.0f * std::sin(angle)));
    }
    // Fractions need a second pass, because the total length is known only after the last point
    // has been added.
    for (SplinePoint& point : points) point.fraction = point.distance / distance;
    lane->path.points = points;
    lane->defaultSpeed = 50;
    lane->CaptureLinks();
    return lane;
}

// Samples the path every centimetre and keeps the first closest point. It is slow, but gives an
// answer that does not depend on the controller's own projection.
float ExactNearestDistance(const SplinePointList& path, const Vector3& p) {
    float best = std::numeric_limits<float>::max(), answer = 0.0f;
    for (float d = 0.0f; d <= path.GetLength(); d += 0.01f) {
        const float gap = Vector3::Distance(path.GetPositionAtDistance(d), p);
        if (gap < best) best = gap, answer = d;
    }
    return answer;
}

TEST_F(TrafficCarOvertakingTest, AnOvertakeEndedNearTheLanesEndLeavesTheCarAtOrBehindItsPlace) {
    for (const bool curved : {false, true}) {
        SCOPED_TRACE(curved);
        Ref<TrafficCarLane> n = Lane("Next", 0, 500, 2000);
        Ref<TrafficCarLane> r = curved ? CurvedLane("Right") : Lane("Right", 0, 550);
        Ref<TrafficCarLane> l = Lane("Left", -3.5f, 550);
        r->nextLanes = {n};
        l->nextLanes = {n};
        Group({l, r});
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, r, 100, 10);
        Ref<ScriptedCar> ahead = SenseSlowCarAhead(car, 2);
        ASSERT_TRUE(car->overtaking());
        // With the slow car gone, the end of the overtake depends on the car's place on the lane
        // and not on traffic ahead.
        Object::DestroyImmediate(ahead->gameObject());

        // 40 m before the end, one lane width to the left of the lane.
        const float length = r->path.GetLength();
        const Vector3 direction = r->path.GetDirectionAtDistance(length - 40);
        // Turns the direction a quarter to the left in the ground plane: (0, 0, 1) becomes (-1, 0,
        // 0).
        const Vector3 leftSide(-direction.z, 0, direction.x);
        const Vector3 at = r->path.GetPositionAtDistance(length - 40) + leftSide * 3.5f;
        car->SetDistance(length - 40);
        car->SetPose(at, Quaternion::LookRotation(direction), 10);
        manager->RunPass(kStep);
        EXPECT_FALSE(car->overtaking());
        const float projected = ExactNearestDistance(r->path, at);
        EXPECT_LE(car->distance(), projected + 1e-3f) << "never ahead of the car";
        // The stored distance may lag the true projection by less than 2 m, which keeps a constant
        // or badly stale value from passing the check above.
        EXPECT_GT(car->distance(), projected - 2.0f);
        Clear();
    }
}

}  // namespace
}  // namespace longhaul::cars::test
