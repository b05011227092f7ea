#pragma once
// A road of lanes made in code, the traffic manager on its own object, and traffic vehicles put
// together the way the vehicle prefabs are: agent, driver, body, collider and renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/LaneNetworkBuilder.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

class TrafficTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("Hubs")->AddComponent<GameEvents>();
        traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        CareerContext::Set(&career);
    }
    void TearDown() override {
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }

    // A two-lane road area along +x: lane 0 at z = 0, lane 1 at z = 4, `count` waypoints `step`
    // metres apart from x = 0.
    Ref<RoadArea> AddRoad(int count = 12, float step = 10.0f, int lanes = 2) {
        Ref<RoadArea> area = LaneNetworkBuilder::AddArea<RoadArea>("Road");
        Ref<TrafficLaneGroup> group = LaneNetworkBuilder::AddGroup(*area, "Road lanes");
        for (int i = 0; i < lanes; ++i) {
            road.push_back(LaneNetworkBuilder::AddStraightLane(*group, i, Vector3(0, 0, 4.0f * i), Vector3(1, 0, 0), count, step));
        }
        return area;
    }

    // A vehicle object as the prefabs build it, standing at the position facing the heading.
    Ref<TrafficVehicle> AddVehicle(const std::string& name, const Vector3& position = Vector3(),
                                   const Vector3& heading = Vector3(1, 0, 0)) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetPositionAndRotation(position, Quaternion::LookRotation(heading));
        Ref<Rigidbody> body = object->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        object->AddComponent<BoxCollider>();
        Ref<TrafficVehicle> vehicle = object->AddComponent<TrafficVehicle>();
        Ref<TrafficCarDriver> driver = object->AddComponent<TrafficCarDriver>();
        driver->body = body;
        driver->agent = vehicle;
        vehicle->driver = driver;
        vehicle->renderers.push_back(LaneNetworkBuilder::AddBoxRenderer(*object, name + " body", position, Vector3(2, 1.5f, 5)));
        return vehicle;
    }

    // Puts the vehicle on the lane heading for its waypoint `index`.
    static void PutOnLane(PathFollowerAgent& agent, const Ref<TrafficLane>& lane, int index) {
        agent.currentLane = lane;
        agent.path.clear();
        agent.path.push_back(lane->waypoints[index]);
        agent.currentWaypoint = lane->waypoints[index];
        agent.lastPlannedWaypoint = lane->waypoints[index];
        agent.UpdateLane(true);
    }

    CareerState career;
    Ref<TrafficManager> traffic;
    std::vector<Ref<TrafficLane>> road;
};

}  // namespace longhaul::test
