// The route and move steps of drive scripts: what the reader refuses, and a route that never
// comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DriveHarnessFixture.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul::test {
namespace {

TEST(DriveRouteReader, RefusesBadRouteValuesNamingTheField) {
    struct Case {
        const char* step;
        const char* field;
    } cases[] = {
        {R"({ "at": 0, "route": true, "metres": 0 })", "metres"},
        {R"({ "at": 0, "route": true, "metres": -5 })", "metres"},
        {R"({ "at": 0, "route": true, "speedOffset": 1e999 })", "(file)"},  // beyond a double
        {R"({ "at": 0, "route": true, "speedOffset": "fast" })", "speedOffset"},
        {R"({ "at": 0, "route": true, "colour": 1 })", "colour"},
        {R"({ "at": 0, "route": false })", "route"},
        {R"({ "at": 0, "move": [1, 2] })", "move"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string text = std::string(R"({ "end": 10, "steps": [ )") + c.step + " ] }";
        EXPECT_FALSE(DriveScriptReader::Parse(text, "route.json", error)) << c.step;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    std::string error;
    const auto script = DriveScriptReader::Parse(
        R"({ "end": 10, "steps": [ { "at": 0, "route": true, "speedOffset": 5, "stopAtSignals": false,
             "detour": true, "metres": 300 }, { "at": 0, "move": [150, 0, 0] } ] })",
        "route.json", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->steps[0].hold);
    EXPECT_FALSE(script->steps[1].hold);
}

using DriveRouteTest = DriveHarnessTest;

TEST_F(DriveRouteTest, ARouteThatNeverComesEndsTheRunNamingTheStep) {
    const Run run = Play(Script(R"({ "end": 5, "steps": [ { "at": 0, "route": true } ] })"));
    EXPECT_TRUE(run.failed);
    EXPECT_FALSE(run.complete);
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("step 0 (route): no route within 30 s") != std::string::npos;
    })) << (run.lines.empty() ? std::string() : run.lines.back());
}

// The route's line: points a step apart from the nearest one, toward the goal (the list's
// front) or toward the list's back, up to the reach walked along the polyline.
TEST(DriveRouteLine, WalksFromTheNearestPointUpToTheReach) {
    const std::vector<Vector3> points = {{0, 0, 20}, {0, 0, 10}, {0, 0, 0}, {10, 0, 0}};
    const struct {
        Vector3 position;
        float reach;
        bool towardFront;
        std::vector<Vector3> line;
    } cases[] = {
        {{0.5f, 0, 1}, 5.0f, true, {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}}},
        {{0, 0, 9}, 13.0f, true, {{0, 0, 10}, {0, 0, 12}, {0, 0, 14}, {0, 0, 16}, {0, 0, 18}, {0, 0, 20}}},
        {{0, 0, 11}, 14.0f, false, {{0, 0, 10}, {0, 0, 8}, {0, 0, 6}, {0, 0, 4}, {0, 0, 2}, {0, 0, 0}, {2, 0, 0},
                                    {4, 0, 0}}},
        {{0, 0, 21}, 10.0f, true, {{0, 0, 20}}},  // the goal itself
    };
    for (const auto& c : cases) {
        const std::vector<Vector3> line = DriveRoute::LineAhead(points, c.position, c.reach, c.towardFront, 2.0f);
        ASSERT_EQ(line.size(), c.line.size()) << c.position.z;
        for (size_t i = 0; i < line.size(); ++i) EXPECT_LT(Vector3::Distance(line[i], c.line[i]), 1e-4f) << i;
    }
    EXPECT_TRUE(DriveRoute::LineAhead({}, Vector3::zero, 10.0f, true).empty());
}

// A moving car's next metres along its path meet the line when they come within the path
// clearance of a line point in front of the truck (a car turning across its way), not when they
// stop short of it, stay on the next lane or meet the line behind the truck.
TEST(DriveRouteLine, AVehiclesNextMetresMeetTheLineAheadOfTheTruck) {
    // The truck at the origin heading +z; its line runs 20 m ahead.
    const std::vector<Vector3> line = DriveRoute::LineAhead({{0, 0, 20}, {0, 0, 0}, {0, 0, -10}}, Vector3::zero, 20.0f, true);
    const struct {
        const char* what;
        std::vector<Vector3> path;
        float reach;
        bool meets;
    } cases[] = {
        {"turning across 10 m ahead", {{-8, 0, 14}, {-4, 0, 11}, {4, 0, 9}}, 10.0f, true},
        {"the same, stopping short", {{-8, 0, 14}, {-4, 0, 11}, {4, 0, 9}}, 3.0f, false},
        {"on the next lane", {{3.5f, 0, 18}, {3.5f, 0, 2}}, 16.0f, false},
        {"across behind the truck", {{-8, 0, -2}, {8, 0, -2}}, 16.0f, false},
        {"its position on the line", {{1, 0, 5}}, 0.0f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveRoute::PathMeetsLine(c.path, c.reach, line, Vector3::zero, Vector3::forward), c.meets) << c.what;
}

// The speed the route drive allows ahead of a lower limit: what the truck can still brake from
// at the planned deceleration, a fork followed along the line, junction lanes capped, nothing
// beyond the reach or off the line.
TEST(DriveRouteLimit, SlowsAheadOfALowerLimitOnItsLineAndThroughJunctions) {
    constexpr float a = DriveRoute::kLimitDecel;
    Ref<GameObject> group = GameObject::Create("Junction lanes");
    group->AddComponent<TrafficLaneGroup>()->junction = true;
    Ref<GameObject> junctionLane = GameObject::Create("Junction lane");
    junctionLane->transform()->SetParent(group->transform());
    Ref<TrafficLane> inJunction = junctionLane->AddComponent<TrafficLane>();
    auto point = [](const Vector3& at, float limit, const Ref<TrafficLane>& lane = {}) {
        Ref<GameObject> go = GameObject::Create("Waypoint");
        go->transform()->SetPosition(at);
        Ref<TrafficWaypoint> w = go->AddComponent<TrafficWaypoint>();
        w->speedLimit = limit;
        w->lane = lane;
        return w;
    };
    // 22 m/s along +z for 40 m, then 8 m/s; at z = 20 a fork: straight on (the line) or off to +x.
    std::vector<Ref<TrafficWaypoint>> road;
    for (int z = 0; z <= 60; z += 10) road.push_back(point(Vector3(0, 0, float(z)), z < 40 ? 22.0f : 8.0f));
    for (size_t i = 1; i < road.size(); ++i) road[i - 1]->next.push_back(road[i]);
    Ref<TrafficWaypoint> sideRoad = point(Vector3(10, 0, 30), 2.0f);
    road[2]->next.insert(road[2]->next.begin(), sideRoad);
    const std::vector<Vector3> line = DriveRoute::LineAhead({{0, 0, 100}, {0, 0, 0}}, Vector3::zero, 100.0f, true);

    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 100.0f), std::sqrt(8.0f * 8.0f + 2.0f * a * 40.0f), 1e-3f);
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 25.0f), 22.0f, 1e-3f) << "the lower limit lies past the reach";
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[4], line, 100.0f), 8.0f, 1e-3f) << "at the lower limit";
    // Off the line the side road's 2 m/s does not count; a line along the side road takes it.
    const std::vector<Vector3> turn = DriveRoute::LineAhead({{10, 0, 30}, {0, 0, 20}, {0, 0, 0}}, Vector3::zero, 60.0f, true);
    const float side = 20.0f + std::sqrt(200.0f);
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], turn, 100.0f), std::sqrt(2.0f * 2.0f + 2.0f * a * side), 1e-3f);

    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 100.0f, -12.0f), 10.0f, 1e-3f) << "the offset on every limit";
    // A junction lane 20 m on, limit 22: capped at the junction speed.
    road[2]->lane = inJunction;
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 100.0f),
                std::sqrt(DriveRoute::kJunctionSpeed * DriveRoute::kJunctionSpeed + 2.0f * a * 20.0f), 1e-3f);
    const float raised = DriveRoute::kJunctionSpeed + 5.0f;
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 100.0f, 5.0f), std::sqrt(raised * raised + 2.0f * a * 20.0f), 1e-3f)
        << "a positive offset raises the junction speed";
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[0], line, 100.0f, -12.0f),
                std::sqrt(DriveRoute::kJunctionSpeed * DriveRoute::kJunctionSpeed + 2.0f * a * 20.0f), 1e-3f)
        << "a negative one leaves it";
    EXPECT_NEAR(DriveRoute::LimitAhead(*road[2], line, 100.0f), DriveRoute::kJunctionSpeed, 1e-3f) << "inside the junction";
}

// The traffic the route drive stops for: a collider on the traffic layer within the clearance
// of the line in front of the truck, in a bend too, a trigger as well; nothing beside the lane,
// behind the truck, on another layer, or of the truck's and the trailer's own objects.
TEST_F(DriveRouteTest, TrafficOnTheLineAheadIsFoundAndNothingElse) {
    const int traffic = LayerMask::NameToLayer("Traffic");
    ASSERT_GE(traffic, 0);
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(0, 0, 1));
    Ref<GameObject> trailer = GameObject::Create("Trailer");
    trailer->transform()->SetPosition(Vector3(0, 0, -9));
    // Straight on for 10 m from the point nearest to the truck (1 m behind it), then a right turn
    // along +x; the line runs 2 m past the bend.
    const std::vector<Vector3> route = {{12, 0, 10}, {6, 0, 10}, {0, 0, 10}, {0, 0, 5}, {0, 0, 0}, {0, 0, -10}};
    const std::vector<Vector3> line = DriveRoute::LineAhead(route, truck->transform()->position(), 12.0f, true);
    auto car = [&](const char* name, const Vector3& at, int layer, bool trigger, const Ref<GameObject>& parent) {
        Ref<GameObject> go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent->transform());
        go->transform()->SetPosition(at);
        Ref<BoxCollider> box = go->AddComponent<BoxCollider>();
        box->SetSize(Vector3(1.8f, 1.5f, 4.5f));
        box->SetIsTrigger(trigger);
        go->SetLayer(layer);
        return go;
    };
    const struct {
        const char* name;
        Vector3 at;
        bool otherLayer, trigger, ofTruck, ofTrailer, found;
    } cases[] = {
        {"ahead in the lane", {0, 0, 6}, false, false, false, false, true},
        {"in the bend", {3, 0, 10}, false, false, false, false, true},
        {"a trigger ahead", {0, 0, 6}, false, true, false, false, true},
        {"on the next lane", {3.6f, 0, 4}, false, false, false, false, false},
        {"behind the truck", {0, 0, -3}, false, false, false, false, false},
        {"past the reach", {6, 0, 10}, false, false, false, false, false},
        {"on another layer", {0, 0, 6}, true, false, false, false, false},
        {"the truck's own", {0, 0, 6}, false, false, true, false, false},
        {"the trailer's own", {0, 0, 6}, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        Ref<GameObject> parent = c.ofTruck ? truck : c.ofTrailer ? trailer : Ref<GameObject>();
        Ref<GameObject> go = car(c.name, c.at, c.otherLayer ? 0 : traffic, c.trigger, parent);
        const Ref<Collider> hit = DriveRoute::TrafficOnLine(line, *truck, trailer.get());
        EXPECT_EQ(bool(hit), c.found) << c.name;
        if (hit) {
            EXPECT_EQ(hit->gameObject(), go) << c.name;
        }
        GameObject::DestroyImmediate(go);
    }

    // A passable car is skipped and reported; a blocking one behind it is still found.
    Ref<GameObject> waiting = car("waiting", {0, 0, 4}, traffic, false, {});
    Ref<GameObject> blocking = car("blocking", {0, 0, 8}, traffic, false, {});
    const auto passable = [&](const Collider& c) { return c.gameObject() == waiting; };
    Ref<Collider> passed;
    const Ref<Collider> hit = DriveRoute::TrafficOnLine(line, *truck, trailer.get(), passable, DriveRoute::kClearanceRadius, &passed);
    ASSERT_TRUE(hit && passed);
    EXPECT_EQ(hit->gameObject(), blocking);
    EXPECT_EQ(passed->gameObject(), waiting);
    GameObject::DestroyImmediate(blocking);
    passed = nullptr;
    EXPECT_FALSE(DriveRoute::TrafficOnLine(line, *truck, trailer.get(), passable, DriveRoute::kClearanceRadius, &passed));
    ASSERT_TRUE(passed) << "only the passable car on the line";
    EXPECT_EQ(passed->gameObject(), waiting);
}

}  // namespace
}  // namespace longhaul::test
