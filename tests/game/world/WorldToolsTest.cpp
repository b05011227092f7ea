/*
 * Tests helpers for the game world: a gear speed readout, a pair of speed trap gates, a placement
 * frame with a lane walk, and a cargo gallery. The tests build small object graphs by hand, drive
 * them through frames, simulated seconds or direct calls, and then read fields, logged messages or
 * the objects found in the scene. Event subscriptions and the log are shared state, so they are
 * checked by counts.
 */
#include <gtest/gtest.h>

#include "game/career/CareerSaveHandlers.h"
#include "game/career/CargoDefinition.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/JobTrailer.h"
#include "game/world/CargoGallery.h"
#include "game/world/NavLane.h"
#include "game/world/WorldTools.h"
#include "platform/assets/Resources.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/TextMesh.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

class WorldToolsTest : public test::GameTest {};

TEST_F(WorldToolsTest, GearTopSpeeds) {
    struct Case {
        float radius, rpm, finalDrive, ratio, speed;
    };
    // The product of the two ratios divides the result, so a ratio of zero has to give zero
    // instead of a division by zero. Doubling the ratio from 1 to 2 halves the speed from 97.4 to
    // 48.7.
    const Case cases[] = {
        {0.5f, 5000, 6.09f, 0.0f, 0.0f},
        {0.5f, 5000, 6.09f, 1.0f, 0.5f * 25.4f * 3.14f * 5000 * 3.1415927f / (6.09f * 1056)},
        {0.5f, 5000, 6.09f, 2.0f, 48.7f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GearSpeedReadout::GearTopSpeed(c.radius, c.rpm, c.finalDrive, c.ratio), c.speed, 0.05f) << c.ratio;
    }
    // Pins the formula's value as a plain number, so an error made both in the table's expression
    // and in the code would still show.
    EXPECT_NEAR(GearSpeedReadout::GearTopSpeed(0.5f, 5000, 6.09f, 1.0f), 97.4f, 0.05f);
}

TEST_F(WorldToolsTest, ReadoutKeepsOneSubscription) {
    // The event is static and may already have subscribers, so the counts are compared with this
    // starting value and not with zero.
    const int before = TruckEvents::OnSpeedReadout.Count();
    auto readout = GameObject::Create("Truck")->AddComponent<GearSpeedReadout>();
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before + 1);
    readout->SetEnabled(false);
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before);
    // Enabling again must add one subscription back and no more; a second one would handle each
    // event twice.
    readout->SetEnabled(true);
    EXPECT_EQ(TruckEvents::OnSpeedReadout.Count(), before + 1);
    Frames(1);  // without a drivetrain there is nothing to read
    EXPECT_TRUE(readout->gearSpeeds.empty());
}

TEST_F(WorldToolsTest, SpeedTrapLogsTheMeanSpeed) {
    auto exit = GameObject::Create("Exit")->AddComponent<SpeedTrapGate>();
    // The gates stand 100 m apart, the entry gate being left where it was created. The truck
    // passes the second gate 5 s after the first, so the mean speed is 100 / 5 = 20 m/s.
    exit->transform()->SetPosition({100, 0, 0});
    auto entry = GameObject::Create("Entry")->AddComponent<SpeedTrapGate>();
    entry->partner = exit;
    Ref<GameObject> truck = GameObject::Create("Truck");
    // The layer needs its name before the truck enters a gate, since the tracked layer is given by
    // name while objects carry a number.
    LayerMask::SetLayerName(8, std::string(SpeedTrapGate::kTrackedLayer));  // as the physics settings name it
    truck->SetLayer(8);
    Ref<Collider> body = truck->AddComponent<BoxCollider>();
    Ref<Collider> other = GameObject::Create("Other")->AddComponent<BoxCollider>();

    entry->OnTriggerEnter(other);  // not on the tracked layer
    // An ignored collider must leave the partner gate untouched, so no distance has been handed
    // over yet.
    EXPECT_EQ(exit->gateDistance, 0.0f);
    Seconds(1);
    entry->OnTriggerEnter(body);
    Seconds(5);
    exit->OnTriggerEnter(body);
    EXPECT_EQ(CountLog(LogType::Log, "mean speed 20.00 m/s"), 1);
    // One message comes from each gate the truck enters, which makes two for one measurement.
    EXPECT_EQ(CountLog(LogType::Log, "tracking Truck"), 2);
    EXPECT_EQ(CountLog(LogType::Log, "tracking Other"), 0);
}

TEST_F(WorldToolsTest, PlacementFrameFollowsTheLocalDirection) {
    auto placement = GameObject::Create("Frame")->AddComponent<OrientedPlacementFrame>();
    // The frame is the transform's rotation and position combined: local (0, 0, 1) turns into (1,
    // 0, 0), and adding (3, 1, -2) gives (4, 1, -2). The inverse frame must bring that point back
    // to where it started.
    placement->transform()->SetPositionAndRotation({3, 1, -2}, Quaternion::Euler(0, 90, 0));
    placement->direction = Vector3(0, 0, 1);
    Frames(1);
    // local forward turned by 90 degrees about the vertical points along world x
    const Vector3 ahead = placement->frame.MultiplyPoint3x4(Vector3(0, 0, 1));
    EXPECT_LT(Vector3::Distance(ahead, Vector3(4, 1, -2)), 1e-4f);
    EXPECT_LT(Vector3::Distance(placement->inverseFrame.MultiplyPoint3x4(ahead), Vector3(0, 0, 1)), 1e-4f);

    // A zero vector gives no direction to build a frame from, so the next frame is expected to
    // replace it with the transform's own forward vector.
    placement->direction = Vector3::zero;
    Frames(1);
    EXPECT_LT(Vector3::Distance(placement->direction, placement->transform()->forward()), 1e-5f);
}

// A lane of two waypoints, the first inactive, under a navigation lane.
TEST_F(WorldToolsTest, WalkLaneWaypointsSpreadsTheInactiveFlagAndKeepsTheVisitedSet) {
    // In the first pass nothing has been visited, so the inactive flag reaches the second waypoint
    // and the navigation lane. In the second pass that waypoint counts as visited: the walk stops
    // before it, and both stay as they were.
    for (bool visitSecond : {false, true}) {
        auto nav = GameObject::Create("Nav")->AddComponent<NavLane>();
        auto lane = GameObject::Create("Lane")->AddComponent<TrafficLane>();
        lane->transform()->SetParent(nav->transform());
        lane->navLane = nav;
        auto first = GameObject::Create("W0")->AddComponent<TrafficWaypoint>();
        auto second = GameObject::Create("W1")->AddComponent<TrafficWaypoint>();
        for (const auto& w : {first, second}) {
            w->transform()->SetParent(lane->transform());
            w->lane = lane;
        }
        first->next = {second};
        second->previous = {first};
        first->isActive = false;
        second->isActive = true;
        WaypointSet visited;
        if (visitSecond) visited.insert(second.get());
        const WaypointSet given = visited;

        // The list starts with a null reference, which the walk has to skip to reach the real
        // waypoint.
        OrientedPlacementFrame::WalkLaneWaypoints({Ref<TrafficWaypoint>(), first}, visited);
        EXPECT_EQ(second->isActive, visitSecond);
        EXPECT_EQ(nav->usable, visitSecond);
        // The caller's set is compared with the copy taken before the call: the walk may not leave
        // its own visits behind in it.
        EXPECT_EQ(visited, given);
        // The lane and its waypoints are children of this object and go with it, so the second
        // pass starts afresh.
        Object::DestroyImmediate(nav->gameObject());
    }
}

TEST_F(WorldToolsTest, CargoGalleryLaysOutEveryCargoAndClears) {
    UseContentPack();
    AddManagerWithProfile();
    Ref<GameObject> current = GameObject::Create("Current trailer");
    // Stands for the trailer in use. Building and clearing the gallery creates and destroys
    // trailers, and neither may replace this reference.
    manager->trailer = current;
    const auto definitions = Resources::LoadAll<CargoDefinition>(CareerAssetFolders::kCargo);
    ASSERT_EQ(definitions.size(), 4u);

    CargoGallery::Build();
    const auto labels = Object::FindObjectsOfType<TextMesh>();
    ASSERT_EQ(labels.size(), definitions.size());
    std::vector<Vector3> expectedTrailers;
    for (size_t i = 0; i < definitions.size(); ++i) {
        // Each cargo gets a row of its own, 20 m further along z, and its entries stand 7.5 m
        // apart along x. The third entry of the second cargo is therefore at (15, 0, 20), with
        // that row's label at x = -5.
        const float z = 20.0f * static_cast<float>(i);
        Ref<GameObject> label = GameObject::Find(definitions[i]->name() + std::string(CargoGallery::kLabelSuffix));
        ASSERT_TRUE(label) << definitions[i]->name();
        Ref<TextMesh> text = label->GetComponent<TextMesh>();
        EXPECT_EQ(text->text, definitions[i]->name());
        EXPECT_EQ(text->anchor, TextAnchor::MiddleRight);
        EXPECT_EQ(text->alignment, TextAlignment::Right);
        EXPECT_EQ(text->fontSize, 30);
        EXPECT_LT(Vector3::Distance(label->transform()->position(), Vector3(-5, 0, z)), 1e-4f);
        EXPECT_LT(Quaternion::Angle(label->transform()->rotation(), Quaternion::Euler(90, 22.5f, 0)), 0.01f);
        for (size_t j = 0; j < definitions[i]->entries.size(); ++j) {
            // A null entry yields no trailer but still takes up its column, so the position comes
            // from j and not from the number of trailers so far.
            if (definitions[i]->entries[j]) expectedTrailers.push_back(Vector3(7.5f * static_cast<float>(j), 0, z));
        }
    }
    const auto trailers = Object::FindObjectsOfType<TrailerRoot>();
    ASSERT_EQ(trailers.size(), expectedTrailers.size());
    for (const Vector3& at : expectedTrailers) {
        int found = 0;
        // Adds one for each trailer at this place. With equal totals and exactly one match per
        // place, none is missing, doubled or standing elsewhere.
        for (const auto& trailer : trailers) found += Vector3::Distance(trailer->transform()->position(), at) < 1e-3f;
        EXPECT_EQ(found, 1) << at.x << " " << at.z;
    }
    EXPECT_EQ(manager->trailer, current);

    CargoGallery::Clear();
    EXPECT_TRUE(Object::FindObjectsOfType<TextMesh>().empty());
    EXPECT_TRUE(Object::FindObjectsOfType<TrailerRoot>().empty());
    EXPECT_EQ(manager->trailer, current);
}

}  // namespace
}  // namespace longhaul
