/*
 * Gives physics tests a common fixture and a component that logs physics messages. The fixture
 * sets the fixed step to 0.02 s after the base setup, builds boxes and steps the simulation
 * directly. A test adds the probe to an object, runs steps and then reads the lists it filled.
 */
#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine::test {

class PhysicsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Time::SetFixedDeltaTime(0.02f);
    }

public:
    // The position is the centre, so a box 1 m high at y = -0.5 has its top at 0. The mass is
    // ignored unless a body is asked for.
    static Ref<GameObject> Box(const Vector3& position, const Vector3& size = Vector3::one, bool body = false,
                               float mass = 1.0f) {
        auto go = GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->AddComponent<BoxCollider>()->SetSize(size);
        if (body) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }
protected:
    // Steps physics without running frames, so 50 steps are one simulated second. The length must
    // match the fixed step set in SetUp.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) Physics::Simulate(0.02f);
    }
};

// Records the physics messages it gets.
class PhysicsProbe : public MonoBehaviour {
public:
    // Names go here for both kinds of message, but a trigger fills only others and a collision
    // only collisions, so indices match across lists only while one kind arrives.
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    std::vector<Ref<Collider>> others;
    bool throwOnEnter = false;
    void OnTriggerEnter(const Ref<Collider>& other) override { Note("TriggerEnter", other); }
    void OnTriggerStay(const Ref<Collider>& other) override { Note("TriggerStay", other); }
    void OnTriggerExit(const Ref<Collider>& other) override { Note("TriggerExit", other); }
    void OnCollisionEnter(const Collision& c) override {
        // Throws before anything is recorded, so a failed enter leaves no trace in the lists.
        if (throwOnEnter) throw std::runtime_error("probe failure");
        events.push_back("CollisionEnter");
        collisions.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override {
        events.push_back("CollisionStay");
        collisions.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override {
        events.push_back("CollisionExit");
        collisions.push_back(c);
    }
    int Count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }

private:
    void Note(const char* e, const Ref<Collider>& other) {
        events.push_back(e);
        others.push_back(other);
    }
};

}  // namespace engine::test
