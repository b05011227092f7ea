#pragma once
// Builders of lane networks made in code: areas, lane groups, lanes and waypoints as scene
// objects, wired as the group's start would wire them (lanes collected, waypoints owned, previous
// links built), and scripted agents whose pose the test sets each frame.
#include <cstdio>
#include <string>
#include <vector>

#include "game/traffic/JunctionArea.h"
#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/assets/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul::test {

// A traffic agent whose position and heading the test sets; it counts its turn signals and calls
// the junction operations the way the driving agents do.
class ScriptedAgent : public PathFollowerAgent {
public:
    int leftSignals = 0;
    int rightSignals = 0;
    Ref<TrafficJunction> currentJunction;

    void SignalTurnLeft() override { ++leftSignals; }
    void SignalTurnRight() override { ++rightSignals; }

    // Stands at the position facing along the heading (horizontal).
    void Place(const Vector3& position, const Vector3& heading) {
        transform()->SetPositionAndRotation(position, Quaternion::LookRotation(heading));
    }

    // Within 20 m of a waypoint with a junction: route there, releasing another junction first.
    void Approach(const Ref<TrafficWaypoint>& waypoint) {
        Ref<TrafficJunction> junction = waypoint->junction;
        if (!junction) return;
        if (currentJunction && currentJunction != junction) {
            currentJunction->ReleaseAgent(*this);
            inJunction = false;
        }
        junction->AssignRoute(*this, waypoint.get());
        currentJunction = junction;
    }

    // Reaching a junction entry without a stop waypoint enters it.
    void ReachEntry() {
        if (currentJunction && !stopWaypoint) currentJunction->EnterJunction(*this);
    }

    // Past the junction: released, the inside flag cleared.
    void Leave() {
        if (!currentJunction) return;
        currentJunction->ReleaseAgent(*this);
        inJunction = false;
        currentJunction = nullptr;
    }
};

class LaneNetworkBuilder {
public:
    // An area of kind A on a new root object.
    template <class A = TrafficArea>
    static Ref<A> AddArea(const std::string& name, const Vector3& position = Vector3()) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        return object->AddComponent<A>();
    }

    // A group on a child object of the area, listed in the area's groups.
    static Ref<TrafficLaneGroup> AddGroup(TrafficArea& area, const std::string& name, int kind = 0) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(area.transform());
        Ref<TrafficLaneGroup> group = object->AddComponent<TrafficLaneGroup>();
        group->kind = kind;
        area.groups.push_back(group);
        return group;
    }

    // A lane of waypoints at the points (world positions), linked first to last, with running
    // straight distances; listed in the group's lanes.
    static Ref<TrafficLane> AddLane(TrafficLaneGroup& group, int laneIndex, const std::vector<Vector3>& points,
                                    const std::string& name = {}) {
        const std::string laneName = name.empty() ? group.name() + "/lane" + std::to_string(laneIndex) : name;
        Ref<GameObject> object = GameObject::Create(laneName);
        object->transform()->SetParent(group.transform());
        Ref<TrafficLane> lane = object->AddComponent<TrafficLane>();
        lane->laneIndex = laneIndex;
        float distance = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            Ref<GameObject> point = GameObject::Create(laneName + "/" + std::to_string(i));
            point->transform()->SetParent(object->transform());
            point->transform()->SetPosition(points[i]);
            Ref<TrafficWaypoint> waypoint = point->AddComponent<TrafficWaypoint>();
            waypoint->index = static_cast<int>(i);
            if (i > 0) distance += Vector3::Distance(points[i - 1], points[i]);
            waypoint->distance = distance;
            char id[16];
            std::snprintf(id, sizeof id, "%06d", nextId_++);
            waypoint->id = laneName + "#" + id;
            if (i > 0) Link(lane->waypoints.back(), waypoint);
            waypoint->lane = lane;
            lane->waypoints.push_back(waypoint);
        }
        lane->SetGroup(MakeRef(&group));
        group.lanes.push_back(lane);
        return lane;
    }

    // A straight lane of `count` waypoints `step` metres apart from `start` along `direction`.
    static Ref<TrafficLane> AddStraightLane(TrafficLaneGroup& group, int laneIndex, const Vector3& start,
                                            const Vector3& direction, int count, float step,
                                            const std::string& name = {}) {
        std::vector<Vector3> points;
        for (int i = 0; i < count; ++i) points.push_back(start + direction.normalized() * (step * static_cast<float>(i)));
        return AddLane(group, laneIndex, points, name);
    }

    // from -> to, and the previous link back.
    static void Link(const Ref<TrafficWaypoint>& from, const Ref<TrafficWaypoint>& to) {
        from->next.push_back(to);
        to->previous.push_back(from);
    }

    // The last waypoint of `from` links to the first of `to`.
    static void Join(TrafficLane& from, TrafficLane& to) { Link(from.waypoints.back(), to.waypoints.front()); }

    template <class Agent = ScriptedAgent>
    static Ref<Agent> AddAgent(const std::string& name, const Vector3& position, const Vector3& heading) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetPositionAndRotation(position, Quaternion::LookRotation(heading));
        return object->AddComponent<Agent>();
    }

    // A mesh renderer drawing a box of that size around the centre, on a child of the parent.
    static Ref<MeshRenderer> AddBoxRenderer(GameObject& parent, const std::string& name, const Vector3& center,
                                            const Vector3& size) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(parent.transform());
        object->transform()->SetPosition(center);
        Ref<Mesh> mesh = Object::Create<Mesh>();
        const Vector3 h = size * 0.5f;
        std::vector<Vector3> vertices;
        for (int corner = 0; corner < 8; ++corner) {
            vertices.push_back(Vector3(corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z));
        }
        mesh->SetVertices(vertices);
        mesh->SetTriangles({0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7});
        object->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        return object->AddComponent<MeshRenderer>();
    }

private:
    static inline int nextId_ = 0;
};

}  // namespace longhaul::test
