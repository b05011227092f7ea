/*
 * Builds small scenes in code, steps the physics by hand and compares joints, wheel suspension and
 * body state with numbers worked out from the setup. The joint tests hang floating bodies on one
 * another or on the world, push them and measure angles, anchors and gaps. The wheel tests share
 * one car builder that makes its own ground. The last test replays a mixed scene and compares the
 * final floats bit by bit. Where a test needs a second scene, it resets the engine and sets the
 * fixed step again, because the fixture's setup runs once per test.
 */
#include <cmath>
#include <cstring>

#include "platform/core/Engine.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/PlayerLoop.h"

namespace engine::test {
namespace {

using JointTest = PhysicsTest;

// Gravity and angular drag are off, so a body moves only through what the test applies and what a
// joint does to it.
Ref<Rigidbody> FloatingBody(const Vector3& p, float mass) {
    auto go = GameObject::Create("Body");
    go->transform()->SetPosition(p);
    go->AddComponent<BoxCollider>();
    auto rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0.0f);
    return rb;
}

// A turn by t about x has x = sin(t/2) and w = cos(t/2), so twice the arctangent gives t back; y
// and z, which carry the swing, are ignored. At 80 degrees x is 0.643 and w is 0.766, which gives
// 40 degrees doubled.
float TwistAngle(const Quaternion& rel) {
    // Rotation about x of a twist-swing split.
    return 2.0f * std::atan2(rel.x, rel.w) * Mathf::Rad2Deg;
}

TEST_F(JointTest, CharacterJointKeepsItsLimitsAndAnchors) {
    auto a = FloatingBody({0, 0, 0}, 1000.0f);
    auto b = FloatingBody({1.5f, 0, 0}, 1000.0f);
    // The kinematic body stays unrotated at the origin, so the world rotation of b is also its
    // rotation relative to a.
    a->SetIsKinematic(true);
    auto j = b->gameObject()->AddComponent<CharacterJoint>();
    // The anchor lies at 1.5 - 0.75 = 0.75 in the world, halfway between the two bodies.
    j->SetAnchor({-0.75f, 0, 0});
    j->SetAxis({1, 0, 0});
    j->SetSwingAxis({0, 1, 0});
    j->SetLowTwistLimit({-80});
    j->SetHighTwistLimit({80});
    j->SetSwing1Limit({15});
    j->SetSwing2Limit({15});
    j->SetConnectedBody(a);
    float maxTwist = 0, maxSwing = 0;
    // Three seconds of torque about the twist axis press the joint against its high limit; the
    // peak is kept because the body may bounce back.
    for (int i = 0; i < 150; ++i) {
        b->AddTorque({20000, 0, 0});
        Steps(1);
        maxTwist = std::max(maxTwist, std::fabs(TwistAngle(b->rotation())));
    }
    // The swing phase starts again from the aligned pose at rest, so nothing left from the twist
    // phase enters its peak.
    b->transform()->SetRotation(Quaternion::identity);
    b->SetAngularVelocity(Vector3::zero);
    for (int i = 0; i < 150; ++i) {
        b->AddTorque({0, 20000, 0});
        Steps(1);
        // Twist about x leaves the body's right vector where it is, so its angle to world x
        // measures swing alone.
        Vector3 f = b->transform()->right();
        maxSwing = std::max(maxSwing, Vector3::Angle(Vector3::right, f));
    }
    EXPECT_LE(maxTwist, 81.0f);
    // The lower bound shows that the torque really drove the joint near its 80 degree limit; a
    // locked joint would pass the upper bound alone.
    EXPECT_GT(maxTwist, 70.0f);
    EXPECT_LE(maxSwing, 16.0f);
    // Pulled at rest, the anchors stay together.
    b->SetAngularVelocity(Vector3::zero);
    for (int i = 0; i < 100; ++i) {
        b->AddForce({10000, 0, 0});
        Steps(1);
    }
    // Both anchors are taken to world space, where a perfect joint would make them one point;
    // under the pull they may part by less than 1 cm.
    Vector3 anchorB = b->transform()->TransformPoint(j->anchor());
    Vector3 anchorA = a->transform()->TransformPoint(j->connectedAnchor());
    EXPECT_LT(Vector3::Distance(anchorA, anchorB), 0.01f);
}

TEST_F(JointTest, HingeSpringReturnsToItsTarget) {
    auto b = FloatingBody({0, 0, 0}, 1000.0f);
    // No connected body is set, so the hinge holds the body to the world.
    auto h = b->gameObject()->AddComponent<HingeJoint>();
    h->SetAxis({0, 1, 0});
    h->SetUseSpring(true);
    h->SetSpring({150000, 5000, 0});
    // The joint goes through one step unrotated before the body is turned, so the 30 degrees are
    // read against that pose.
    Steps(1);
    b->transform()->SetRotation(Quaternion::AngleAxis(30.0f, Vector3::up));
    // Hands the new rotation to physics without a step, so the spring has had no time to pull the
    // angle back before it is read.
    Physics::SyncTransforms();
    EXPECT_NEAR(std::fabs(h->angle()), 30.0f, 0.5f);
    Steps(300);
    EXPECT_LT(std::fabs(h->angle()), 1.0f);
}

TEST_F(JointTest, ConnectedAnchorFollowsTheMovedBodyAndGapsCloseSlowly) {
    auto a = FloatingBody({0, 0, 0}, 1000.0f);
    auto b = FloatingBody({3, 0, 0}, 1000.0f);
    b->transform()->SetPosition({10, 0, 0});  // moved before the anchor is configured
    auto j = a->gameObject()->AddComponent<CharacterJoint>();
    j->SetAnchor({5, 0, 0});
    j->SetConnectedBody(b);
    // With b at 10, the anchor at world x = 5 is 5 - 10 = -5 in its space. The old position 3
    // would have given 2.
    EXPECT_NEAR(j->connectedAnchor().x, -5.0f, 1e-5f);
    // The anchors already coincide, so the joint must not pull b away from 10.
    Steps(20);
    EXPECT_NEAR(b->position().x, 10.0f, 0.01f);

    // A 5 m gap closes at the capped speed.
    j->SetConnectedAnchor({-10, 0, 0});
    // The new anchor on b lies at world 10 - 10 = 0 while the one on a is at 5. They meet when b
    // is 5 + 10 = 15 m from a, and the 8 s run leaves time to get there at about 1 m/s.
    float maxSpeed = 0;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        maxSpeed = std::max({maxSpeed, a->velocity().magnitude(), b->velocity().magnitude()});
    }
    EXPECT_LE(maxSpeed, 1.05f);
    EXPECT_NEAR(b->position().x - a->position().x, 15.0f, 0.02f);

    // Destroying the joint frees the bodies from the next step.
    Object::Destroy(j);
    // Destroy is deferred, so a frame has to run before the joint is gone; Steps alone runs no
    // frames.
    Frames(1);
    b->SetVelocity({1, 0, 0});
    Steps(10);
    // At 1 m/s for 10 steps of 0.02 s, b gains 0.2 m and reaches about 15.2; a joint still alive
    // would hold it near 15.
    EXPECT_GT(b->position().x - a->position().x, 15.1f);
}

// ---- wheels -----------------------------------------------------------------------------

using WheelTest = PhysicsTest;

// The wheels are stored front axle first and, within an axle, negative x first. Tests index them
// by this order.
struct Car {
    Ref<Rigidbody> body;
    std::vector<Ref<WheelCollider>> wheels;
};

Car MakeCar(const Vector3& at, float slope = 0.0f) {
    auto ground = GameObject::Create("Ground");
    ground->transform()->SetRotation(Quaternion::Euler(-slope, 0, 0));
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    // Moves the slab down its own tilted axis by half its thickness, so the top face passes
    // through the origin at any slope.
    ground->transform()->SetPosition(ground->transform()->TransformDirection({0, -0.5f, 0}));
    Car car;
    auto go = GameObject::Create("Car");
    go->transform()->SetPosition(at);
    go->transform()->SetRotation(Quaternion::Euler(-slope, 0, 0));
    go->AddComponent<BoxCollider>()->SetSize({1.6f, 0.5f, 4});
    car.body = go->AddComponent<Rigidbody>();
    car.body->SetMass(1200);
    // Front axle at z = 1.2, rear at z = -1.8: the centre of mass 40 % of the base behind the front.
    car.body->SetCenterOfMass({0, 0, 0});
    for (float z : {1.2f, -1.8f}) {
        for (float x : {-0.8f, 0.8f}) {
            auto wgo = GameObject::Create("Wheel");
            // Passing false keeps the local pose, so the wheel takes on the position and tilt of
            // the car.
            wgo->transform()->SetParent(go->transform(), false);
            wgo->transform()->SetLocalPosition({x, 0, z});
            car.wheels.push_back(wgo->AddComponent<WheelCollider>());
        }
    }
    return car;
}

TEST_F(WheelTest, SprungMassesAndTheSettledSuspension) {
    Car car = MakeCar({0, 0.6f, 0});
    // The axles are 3 m apart with the centre of mass 1.2 m behind the front one. The front
    // carries 1.8 / 3 of 1200 kg, 720 or 360 a wheel, and the rear 480 or 240 a wheel.
    const float expected[] = {360, 360, 240, 240};
    // Read before any step (a component sizing its springs at activation does), then settled.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(car.wheels[i]->sprungMass(), expected[i], 0.5f) << i;
    Steps(300);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(car.wheels[i]->sprungMass(), expected[i], 0.5f) << i;
        WheelHit hit;
        ASSERT_TRUE(car.wheels[i]->GetGroundHit(hit));
        // At rest the suspension force equals the weight of the sprung mass, 360 * 9.81 = 3531.6 N
        // at a front wheel, within 1 %.
        EXPECT_NEAR(hit.force, expected[i] * 9.81f, expected[i] * 9.81f * 0.01f) << i;
    }
}

TEST_F(WheelTest, StiffnessZeroSlidesAndBrakesHoldOnASlope) {
    Car slide = MakeCar({0, 0.6f, 0});
    // Without sideways grip, nothing should slow the 3 m/s slide along x during the half second
    // measured below.
    for (auto& w : slide.wheels) w->sidewaysFriction.stiffness = 0.0f;
    Steps(50);
    slide.body->SetVelocity({3, 0, 0});
    Steps(25);
    EXPECT_NEAR(slide.body->velocity().x, 3.0f, 0.05f);
    Engine::Reset(dataDir());
    Time::SetFixedDeltaTime(0.02f);

    // An arctangent of 0.1 is about 5.7 degrees, a slope that rises 1 m in 10.
    Car car = MakeCar({0, 0.6f, 0}, std::atan(0.1f) * Mathf::Rad2Deg);
    for (auto& w : car.wheels) w->brakeTorque = 10000000.0f;
    Steps(100);
    // The start is taken after 2 s, so the drop onto the suspension does not count; the following
    // 10 s measure creep alone.
    Vector3 start = car.body->position();
    Steps(500);
    EXPECT_LT(Vector3::Distance(start, car.body->position()), 0.01f);
}

TEST_F(WheelTest, MotorTorqueKeepsTheBodyAwake) {
    // The smallest torque must keep the body from sleeping, while exactly zero lets it fall asleep
    // within 12 s.
    for (float torque : {0.00001f, 0.0f}) {
        Car car = MakeCar({0, 0.6f, 0});
        for (auto& w : car.wheels) w->motorTorque = torque;
        Steps(600);
        EXPECT_EQ(car.body->IsSleeping(), torque == 0.0f) << torque;
        Engine::Reset(dataDir());
        Time::SetFixedDeltaTime(0.02f);
    }
}

TEST_F(WheelTest, WorldPoseFollowsSteerSpinAndCompression) {
    Car car = MakeCar({0, 0.6f, 0});
    auto& w = car.wheels[0];
    Vector3 p;
    Quaternion q;
    w->GetWorldPose(p, q);
    // The hub hangs the full 0.3 m of suspension travel below its mount at 0.6.
    EXPECT_NEAR(p.y, 0.6f - 0.3f, 1e-4f);  // full extension before the first step
    Steps(200);
    w->GetWorldPose(p, q);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);  // the hub one radius above the ground
    w->steerAngle = 30.0f;
    w->GetWorldPose(p, q);
    // No step has run since the steer angle was set, so the pose must read it directly. Spin turns
    // about the axle and leaves the wheel's right vector alone, so this angle is steering only.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::right, q * Vector3::right, Vector3::up), 30.0f, 0.5f);
    for (auto& wheel : car.wheels) wheel->motorTorque = 200.0f;
    Steps(20);
    EXPECT_GT(w->rpm(), 1.0f);
    w->GetWorldPose(p, q);
    // Rolling tips the wheel's up vector forward or back, which shows as a z part; the sign
    // depends on how far it has turned.
    EXPECT_GT(std::fabs((q * Vector3::up).z), 0.01f);
}

TEST_F(WheelTest, SubstepsAreHonoured) {
    auto run = [&](int steps) {
        Car car = MakeCar({0, 0.6f, 0});
        for (auto& w : car.wheels) {
            // The count is the same below and above the speed threshold, so the car's speed cannot
            // change it.
            w->ConfigureVehicleSubsteps(1000.0f, steps, steps);
            w->motorTorque = 300.0f;
        }
        Steps(50);
        // Read before the reset, which ends the scene the wheel belongs to.
        float rpm = car.wheels[0]->rpm();
        Engine::Reset(dataDir());
        Time::SetFixedDeltaTime(0.02f);
        return rpm;
    };
    // Exact inequality is enough: the two runs differ in nothing but the substep count.
    EXPECT_NE(run(1), run(8));
}

// ---- determinism --------------------------------------------------------------------------

using DeterminismTest = PhysicsTest;

// Builds the scene, runs 100 fixed steps at the given frame length and returns ten floats per
// body. Box comes as a plain function pointer, which drops default arguments, so every call passes
// all four.
std::vector<float> RunScene(double frame, Ref<GameObject> (*Box)(const Vector3&, const Vector3&, bool, float)) {
    Time::SetFixedDeltaTime(0.02f);
    auto ground = Box({0, -0.5f, 0}, {100, 1, 100}, false, 1.0f);
    std::vector<Ref<Rigidbody>> bodies;
    for (int i = 0; i < 20; ++i) {
        auto go = GameObject::Create("Box");
        // The boxes climb by 1.05 m, leaving 0.05 m between unit cubes, and are shifted sideways
        // in cycles of four and three, so they land unevenly on one another.
        go->transform()->SetPosition({float(i % 4) * 0.3f, 0.5f + float(i) * 1.05f, float(i % 3) * 0.2f});
        go->AddComponent<BoxCollider>();
        auto rb = go->AddComponent<Rigidbody>();
        if (i % 5 == 0) rb->SetVelocity({2, 0, 1});
        // Interpolation depends on the frame length, so an interpolated body shows whether that
        // leaks into the simulated state.
        if (i == 7) rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
        bodies.push_back(rb);
    }
    auto a = Box({20, 3, 0}, Vector3::one, true, 1.0f);
    auto b = Box({22, 3, 0}, Vector3::one, true, 1.0f);
    auto hinge = b->AddComponent<HingeJoint>();
    // The anchor sits at 22 - 1 = 21, midway between the two boxes.
    hinge->SetAnchor({-1, 0, 0});
    hinge->SetConnectedBody(a->GetComponent<Rigidbody>());
    bodies.push_back(a->GetComponent<Rigidbody>());
    bodies.push_back(b->GetComponent<Rigidbody>());
    Car car = MakeCar({-20, 0.6f, 0});
    for (auto& w : car.wheels) w->motorTorque = 100.0f;
    car.body->SetInterpolation(RigidbodyInterpolation::Interpolate);
    bodies.push_back(car.body);
    const double total = 100 * 0.02 + 1e-6;
    // Runs are comparable only after equal numbers of fixed steps, here 2 / 0.02 = 100. The small
    // extras absorb rounding, and the loop below adds frames until fixed time has reached 2 s.
    PlayerLoop::RunSeconds(total, frame);
    while (Time::fixedTimeAsDouble() + 1e-9 < 100 * 0.02) PlayerLoop::RunFrame(frame);
    std::vector<float> state;
    // The order of bodies is fixed: 20 boxes, the hinged pair and the car make 23 * 10 = 230
    // floats, so equal offsets mean the same quantity in each run.
    for (auto& rb : bodies) {
        Vector3 p = rb->position();
        Quaternion q = rb->rotation();
        Vector3 v = rb->velocity();
        state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
    }
    return state;
}

TEST_F(DeterminismTest, SameStatesAcrossResetsAndFrameRates) {
    auto first = RunScene(1.0 / 50.0, &PhysicsTest::Box);
    Engine::Reset(dataDir());
    auto second = RunScene(1.0 / 50.0, &PhysicsTest::Box);
    // Equal sizes must hold before memcmp, which reads the same number of bytes from both arrays.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // One frame length is longer than the 0.02 s step and one shorter, so some frames run several
    // steps and others none. The comparison is bitwise, so even 0 and -0 would differ.
    for (double frame : {1.0 / 30.0, 1.0 / 144.0}) {
        Engine::Reset(dataDir());
        auto other = RunScene(frame, &PhysicsTest::Box);
        ASSERT_EQ(first.size(), other.size());
        EXPECT_EQ(std::memcmp(first.data(), other.data(), first.size() * sizeof(float)), 0) << frame;
    }
}

}  // namespace
}  // namespace engine::test
