/*
 * Checks how a rigid body moves, what forces do to it and how it stays in step with its object's
 * transform. The tests build objects, advance the world with the fixture's Steps or Frames, then
 * compare the body's state with values worked out by hand for a step of 0.02 s. Steps serves the
 * cases about the simulation alone, while Frames serves those where the shown pose may lag behind
 * the simulated one. Gravity is switched off where it would blur the expected number. Cases that
 * loop destroy their objects at the end of each round, so that leftovers do not meet the next
 * ones.
 */
#include <cmath>

#include "platform/assets/Mesh.h"
#include "platform/io/Debug.h"
#include "platform/time/PlayerLoop.h"
#include "platform/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, FreeFallFollowsTheSemiImplicitOrder) {
    auto go = GameObject::Create("Ball");
    go->transform()->SetPosition({0, 10, 0});
    go->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto rb = go->AddComponent<Rigidbody>();
    Steps(50);
    // Velocity is updated before position, so step k falls k * 9.81 * 0.0004 and the sum of 1 to
    // 50 is 1275, a drop of about 5.003. Updating position first would sum to 1225, about 0.2
    // less, far outside the tolerance.
    EXPECT_NEAR(go->transform()->position().y, 10.0f - 9.81f * 0.0004f * (50 * 51 / 2), 2e-4f);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-4f);
}

TEST_F(BodyTest, ForceModesChangeVelocityForOneStep) {
    struct Case {
        ForceMode mode;
        float dv;
    };
    // A push of 10 on mass 2 over 0.02 s: Force gives 10 * 0.02 / 2 = 0.1 and Acceleration leaves
    // out the mass, 0.2. Impulse leaves out the time, 10 / 2 = 5, and VelocityChange leaves out
    // both, 10.
    for (Case c : {Case{ForceMode::Force, 0.1f}, Case{ForceMode::Acceleration, 0.2f}, Case{ForceMode::Impulse, 5.0f},
                   Case{ForceMode::VelocityChange, 10.0f}}) {
        auto go = Box({0, 0, 0}, Vector3::one, true, 2.0f);
        auto rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.dv, 1e-5f) << int(c.mode);
        Steps(1);  // forces are cleared after the step
        EXPECT_NEAR(rb->velocity().x, c.dv, 1e-5f) << int(c.mode);
        // The next round puts its box at the same place, where it would collide with this one.
        Object::DestroyImmediate(go);
    }
}

// A relative force acts along the body's own axes: on a body turned 90 degrees to the right,
// its forward is the world's +x.
TEST_F(BodyTest, RelativeForcesActAlongTheBodysForward) {
    struct Case {
        ForceMode mode;
        float dv;  // after one step of 0.02 s, for 10 along forward
    };
    for (Case c : {Case{ForceMode::VelocityChange, 10.0f}, Case{ForceMode::Acceleration, 0.2f}}) {
        auto go = Box({0, 0, 0}, Vector3::one, true, 2.0f);
        go->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        auto rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddRelativeForce({0, 0, 10}, c.mode);
        Steps(1);
        // Taken as a world force, the push would show up in z and leave x at 0.
        EXPECT_NEAR(rb->velocity().x, c.dv, 1e-4f) << int(c.mode);
        EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-4f) << int(c.mode);
        Object::DestroyImmediate(go);
    }
}

TEST_F(BodyTest, ForceAtPositionAndPointVelocity) {
    auto go = Box({0, 0, 0}, Vector3::one, true, 6.0f);
    auto rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // A unit cube of mass 6 has 6 / 12 * (1 + 1) = 1 about each axis, which keeps the spin below
    // easy to work out.
    EXPECT_NEAR(rb->inertiaTensor().x, 1.0f, 1e-5f);
    rb->AddForceAtPosition({10, 0, 0}, {0, 0, 0.5f});
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 10.0f * 0.02f / 6.0f, 1e-5f);
    // The push along x at z 0.5 gives a torque of 0.5 * 10 = 5 about y. Over 0.02 s with an
    // inertia of 1 that makes 0.1 rad/s.
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0.1f, 1e-4f);
    Vector3 p{0.3f, 0.2f, -0.4f};
    // A point on a spinning body moves with the linear velocity plus angular velocity x arm, where
    // the arm starts at the centre of mass and not at the pivot.
    Vector3 expected = rb->velocity() + Vector3::Cross(rb->angularVelocity(), p - rb->worldCenterOfMass());
    Vector3 got = rb->GetPointVelocity(p);
    EXPECT_NEAR((got - expected).magnitude(), 0.0f, 1e-5f);
}

TEST_F(BodyTest, TorqueAboutUpTurnsForwardTowardRight) {
    auto go = Box({0, 0, 0}, Vector3::one, true, 1.0f);
    auto rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // One radian a second for 0.1 s turns the body about 0.1 rad, so forward.x comes to nearly
    // 0.1. The limit of 0.05 mainly tests the sign of the turn.
    rb->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
    Steps(5);
    Vector3 f = go->transform()->forward();
    EXPECT_GT(f.x, 0.05f);
    // The same convention must hold for quaternions: a positive angle about up takes forward to
    // right. If the two disagreed, simulated turns would run against scripted ones.
    Vector3 expected = Quaternion::AngleAxis(+90.0f, Vector3::up) * Vector3::forward;
    EXPECT_NEAR(expected.x, 1.0f, 1e-5f);
}

TEST_F(BodyTest, CenterOfMassFromCollidersAndItsResets) {
    auto root = GameObject::Create("Body");
    auto rb = root->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto a = GameObject::Create("A");
    a->transform()->SetParent(root->transform());
    a->AddComponent<BoxCollider>();
    auto b = GameObject::Create("B");
    b->transform()->SetParent(root->transform());
    b->transform()->SetLocalPosition({4, 0, 0});
    b->AddComponent<BoxCollider>()->SetSize({3, 1, 1});
    // The boxes weigh in by volume: 1 at x 0 and 3 at x 4, so (0 + 12) / 4 = 3.
    EXPECT_NEAR(rb->centerOfMass().x, 3.0f, 1e-5f);

    rb->SetCenterOfMass({1, 0, 0});
    Steps(1);
    EXPECT_NEAR(rb->centerOfMass().x, 1.0f, 1e-5f);
    EXPECT_NEAR(root->transform()->position().x, 0.0f, 1e-5f);  // the pivot never moves
    // An explicit centre lasts through a step but not through a change of detection mode, which
    // works it out from the colliders again.
    rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    EXPECT_NEAR(rb->centerOfMass().x, 3.0f, 1e-5f);

    rb->SetCenterOfMass({1, 0, 0});
    auto mesh = Object::Create<Mesh>();
    mesh->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 1, 3, 2, 0, 3, 1});
    auto mc = a->AddComponent<MeshCollider>();
    mc->SetConvex(true);
    mc->SetSharedMesh(mesh);
    // The hull fits inside A's unit box near x 0, so the recomputed centre stays well above 1. The
    // exact number is left open.
    EXPECT_NE(rb->centerOfMass().x, 1.0f);  // recomputed, the explicit value dropped
}

TEST_F(BodyTest, CompoundDoesNotDependOnComponentOrder) {
    auto build = [](bool bodyFirst) {
        auto root = GameObject::Create("Body");
        // The parts are added while the root is inactive, so activation finds the full set
        // whichever order they came in.
        root->SetActive(false);
        if (bodyFirst) root->AddComponent<Rigidbody>();
        root->AddComponent<BoxCollider>()->SetCenter({2, 0, 0});
        auto child = GameObject::Create("Child");
        child->transform()->SetParent(root->transform());
        child->AddComponent<SphereCollider>();
        if (!bodyFirst) root->AddComponent<Rigidbody>();
        root->SetActive(true);
        return root->GetComponent<Rigidbody>();
    };
    auto first = build(true);
    auto last = build(false);
    EXPECT_NEAR((first->centerOfMass() - last->centerOfMass()).magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR((first->inertiaTensor() - last->inertiaTensor()).magnitude(), 0.0f, 1e-5f);
    // Equal results could also be equally wrong; this shows that the box offset to x 2 really
    // pulls the centre away from the pivot.
    EXPECT_GT(first->centerOfMass().x, 0.5f);
}

TEST_F(BodyTest, MovingARootTeleportsItsBodyAndKeepsVelocity) {
    for (auto mode : {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate}) {
        auto root = GameObject::Create("SceneRoot");
        auto truck = Box({0, 0, 0}, Vector3::one, true);
        truck->transform()->SetParent(root->transform());
        auto rb = truck->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetInterpolation(mode);
        rb->SetVelocity({10, 0, 0});
        Frames(3, 1.0 / 30.0);
        float before = truck->transform()->position().x;
        // The body's own transform is not touched: the move reaches it through its parent.
        root->transform()->SetPosition(root->transform()->position() + Vector3(-1000, 0, 0));
        // With interpolation the expression takes the position from itself and gives 0, so this
        // line compares only the None case, where the shown and simulated poses agree.
        EXPECT_NEAR(rb->position().x - (mode == RigidbodyInterpolation::None ? before - 1000.0f : rb->position().x), 0.0f,
                    1e-3f);
        Frames(1, 1.0 / 30.0);
        float after = truck->transform()->position().x;
        EXPECT_GT(after, before - 1000.0f);           // no swing back
        EXPECT_LT(after, before - 1000.0f + 0.7f);    // at most two steps of 10 m/s
        EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-4f);
        Object::DestroyImmediate(root);
    }
}

// Moves a body's transform by a fixed offset on its first trigger message.
class MoveOnTrigger : public MonoBehaviour {
public:
    // While this is null, messages do nothing. It is cleared after the move, so a second trigger
    // message cannot move the body again.
    Ref<Transform> target;
    Vector3 offset;
    void OnTriggerEnter(const Ref<Collider>&) override {
        if (!target) return;
        target->SetPosition(target->position() + offset);
        target.reset();
    }
};

// A not interpolated body moved by game code, between frames or from a trigger message after the
// step, keeps the move while another body is shown interpolated.
TEST_F(BodyTest, AMoveNextToAnInterpolatedBodyReachesTheNextStep) {
    for (bool fromTrigger : {false, true}) {
        SCOPED_TRACE(fromTrigger ? "moved from a trigger message" : "moved between frames");
        // The car stands 50 units away, so it takes part in the interpolation but never touches
        // the trailer.
        auto car = Box({0, 0, 50}, Vector3::one, true);
        auto carBody = car->GetComponent<Rigidbody>();
        carBody->SetUseGravity(false);
        carBody->SetInterpolation(RigidbodyInterpolation::Interpolate);
        carBody->SetVelocity({0, 0, 10});
        auto trailer = Box({0, 0, 0}, Vector3::one, true);
        auto trailerBody = trailer->GetComponent<Rigidbody>();
        trailerBody->SetUseGravity(false);
        trailerBody->SetVelocity({5, 0, 0});
        Ref<GameObject> zone;
        Frames(3, 1.0 / 45.0);  // under one step a frame: the car is shown interpolated
        const float before = trailer->transform()->position().x;
        if (fromTrigger) {
            // The zone reaches from before to before + 4 in x, and the trailer's front half
            // already lies inside it.
            zone = Box({before + 2.0f, 0, 0}, Vector3(4, 4, 4));  // overlaps the trailer at once
            zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
            auto mover = trailer->AddComponent<MoveOnTrigger>();
            mover->target = trailer->transform();
            mover->offset = Vector3(-1000, 0, 0);
            Frames(1, 1.0 / 45.0);
        } else {
            trailer->transform()->SetPosition(trailer->transform()->position() + Vector3(-1000, 0, 0));
        }
        Frames(3, 1.0 / 45.0);
        const float after = trailer->transform()->position().x;
        EXPECT_GT(after, before - 1000.0f) << "no swing back";
        // Five steps of 0.02 s at 5 m/s cover 0.5, and 0.1 is left as margin.
        EXPECT_LT(after, before - 1000.0f + 0.6f) << "at most five steps at 5 m/s";
        EXPECT_NEAR(trailerBody->velocity().x, 5.0f, 1e-4f);
        Object::DestroyImmediate(car);
        Object::DestroyImmediate(trailer);
        if (zone) Object::DestroyImmediate(zone);
    }
}

// A body rebuilt while its transform shows an interpolated pose (a collider added between frames)
// stays at its simulated pose and shows no swing back.
TEST_F(BodyTest, ABodyRebuiltWhileShownInterpolatedKeepsItsSimulatedPose) {
    auto car = Box({0, 0, 0}, Vector3::one, true);
    auto rb = car->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({10, 0, 0});
    // The 66.7 ms are not a whole number of 20 ms steps, so the shown pose falls between two
    // simulated ones and trails the body.
    Frames(3, 1.0 / 45.0);
    const float simulated = rb->position().x;
    const float shown = car->transform()->position().x;
    ASSERT_GT(simulated - shown, 0.05f) << "the case needs an interpolated pose";
    auto part = GameObject::Create("Part");
    part->transform()->SetParent(car->transform(), false);
    part->transform()->SetLocalPosition({0, 0, 2});
    part->AddComponent<BoxCollider>();
    // Applies the added collider now, without a step, so the next check sees the rebuild alone.
    // Had the body taken its pose from the transform, it would have dropped back to the shown x.
    Physics::SyncTransforms();
    EXPECT_NEAR(rb->position().x, simulated, 1e-4f);
    Frames(1, 1.0 / 45.0);
    EXPECT_GT(car->transform()->position().x, shown) << "no swing back";
    EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-4f);
}

TEST_F(BodyTest, InvalidInputsAreRefusedAndTheOldValueStays) {
    auto go = Box({0, 0, 0}, Vector3::one, true);
    auto rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({1, 0, 0});
    const float nan = std::nanf("");
    rb->SetVelocity({nan, 0, 0});
    rb->AddForce({0, nan, 0});
    rb->SetMass(std::numeric_limits<float>::infinity());
    // One error each for the velocity, the force and the mass. The counts further down add to
    // these, as the log is not cleared.
    EXPECT_EQ(CountLog(LogType::Error, "refused"), 3);
    EXPECT_EQ(rb->velocity().x, 1.0f);
    EXPECT_EQ(rb->mass(), 1.0f);
    // The setter on the transform takes the value; the refusal comes when the step reads it. The
    // body goes on from its last good position, 1 m/s * 0.02 s = 0.02, and the step writes a
    // finite pose back.
    go->transform()->SetPosition({nan, 0, 0});
    Steps(1);
    EXPECT_GE(CountLog(LogType::Error, "refused"), 4);
    EXPECT_NEAR(rb->position().x, 0.02f, 1e-5f);
    Steps(1);
    EXPECT_TRUE(std::isfinite(go->transform()->position().x));
    // A zero quaternion has no direction to normalise, so it is replaced by the identity with a
    // warning, unlike the refused values above.
    rb->SetRotation(Quaternion(0, 0, 0, 0));
    EXPECT_EQ(CountLog(LogType::Warning, "identity"), 1);
}

TEST_F(BodyTest, KinematicMovesPushAndReportTheirVelocity) {
    auto mover = Box({0, 0, 0}, Vector3::one, true);
    auto rb = mover->GetComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    rb->MovePosition({0.2f, 0, 0});
    Steps(1);
    EXPECT_NEAR(mover->transform()->position().x, 0.2f, 1e-5f);
    // The velocity is derived from the move: 0.2 in one step of 0.02 s is 10.
    EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-3f);
    rb->SetIsKinematic(false);
    EXPECT_NEAR(mover->transform()->position().x, 0.2f, 1e-5f);
}

TEST_F(BodyTest, DeactivationRemovesAndReactivationRestartsAtRest) {
    auto go = Box({0, 0, 0}, Vector3::one, true);
    auto rb = go->GetComponent<Rigidbody>();
    rb->SetVelocity({3, 0, 0});
    go->SetActive(false);
    // No step runs between the switch and the ray, so queries have to follow activation at once.
    EXPECT_FALSE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}));
    go->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(rb->velocity().x, 0.0f);
}

}  // namespace
}  // namespace engine::test
