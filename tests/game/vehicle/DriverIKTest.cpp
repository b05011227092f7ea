/*
 * Checks where the driver's hands go for a given steering wheel angle. PlaceHands turns the angle
 * into poses for the two hand targets, blending between rest poses and grip points that ride on
 * the wheel, and sets an animator flag for each hand; a separate IK pass then copies targets,
 * elbow hints and weights to the animator. The component is disabled after its first frame, so the
 * pose tests call PlaceHands directly, and the last test enables it again to run the pass.
 */
#include <gtest/gtest.h>

#include "game/vehicle/DriverIK.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/render/Animator.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A steering wheel carrying the two hand targets and the eight grip points, each at its own place
// and turn, and an avatar with its animator and the hand IK.
class DriverIKTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        wheel = GameObject::Create("SteeringWheel")->transform();
        wheel->SetPosition(Vector3(0.3f, 1.5f, 2.0f));
        Ref<GameObject> avatar = GameObject::Create("Driver");
        animator = avatar->AddComponent<Animator>();
        ik = avatar->AddComponent<DriverIK>();
        ik->animator = animator;
        int n = 0;
        const auto point = [&](const char* name) {
            Ref<Transform> t = GameObject::Create(name)->transform();
            // Parented without keeping the world pose, so the local values below are relative to
            // the wheel.
            t->SetParent(wheel, false);
            ++n;
            // The n % 3 factor bends the row: points 1, 2 and 3 get y = 0.02, 0.08 and 0. With
            // distinct places and turns, a hand sent to the wrong grip fails the check.
            t->SetLocalPosition(Vector3(0.05f * n, 0.02f * n * (n % 3), -0.03f * n));
            t->SetLocalRotation(Quaternion::Euler(5.0f * n, -7.0f * n, 3.0f * n));
            return t;
        };
        // The order of these calls fixes each point's number and with it its pose.
        ik->rightHandTarget = point("RightHand");
        ik->leftHandTarget = point("LeftHand");
        ik->rightGripPos1 = point("RightPos1");
        ik->rightGripPos2 = point("RightPos2");
        ik->rightGripNeg1 = point("RightNeg1");
        ik->rightGripNeg2 = point("RightNeg2");
        ik->leftGripPos1 = point("LeftPos1");
        ik->leftGripPos2 = point("LeftPos2");
        ik->leftGripNeg1 = point("LeftNeg1");
        ik->leftGripNeg2 = point("LeftNeg2");
        ik->leftElbowHint = point("LeftElbow");
        ik->rightElbowHint = point("RightElbow");
        // One frame lets the component start while the targets still stand at their authored
        // poses, which the tests use as the rest poses.
        Frames(1);
        ik->SetEnabled(false);
    }
    static void ExpectPose(const Transform& t, const Vector3& position, const Quaternion& rotation, const char* what) {
        EXPECT_NEAR((t.position() - position).magnitude(), 0.0f, 1e-4f) << what;
        EXPECT_NEAR(Quaternion::Angle(t.rotation(), rotation), 0.0f, 0.05f) << what;
    }
    // Takes a pose in the wheel's space and compares it in world space; the wheel's rotation has
    // to be the left factor.
    void ExpectLocal(const Transform& t, const Vector3& position, const Quaternion& rotation, const char* what) const {
        ExpectPose(t, wheel->TransformPoint(position), wheel->rotation() * rotation, what);
    }
    bool Right() const { return animator->GetBool(DriverIK::kRightFlag); }
    bool Left() const { return animator->GetBool(DriverIK::kLeftFlag); }

    Ref<Transform> wheel;
    Ref<Animator> animator;
    Ref<DriverIK> ik;
};

TEST_F(DriverIKTest, AtTheCentreBothHandsRest) {
    // Neither flag is set while a hand holds its place; in the cases below a flag goes up when
    // that hand is between two points.
    ik->PlaceHands(0.0f);
    ExpectLocal(*ik->rightHandTarget, ik->rightHandRest.position, ik->rightHandRest.rotation, "right");
    ExpectLocal(*ik->leftHandTarget, ik->leftHandRest.position, ik->leftHandRest.rotation, "left");
    EXPECT_FALSE(Right());
    EXPECT_FALSE(Left());
}

TEST_F(DriverIKTest, TurnedLeftTheRightHandTwistsAndTheLeftSlidesOverItsGrips) {
    ik->PlaceHands(-100.0f);
    // The twist stops at 60 although the wheel is at 100. The hand's shift follows from it: 60 x
    // 0.0013 = 0.078.
    EXPECT_EQ(ik->rightTwist, 60.0f);
    ExpectLocal(*ik->rightHandTarget, ik->rightHandRest.position - Vector3(0.078f, 0.0f, 0.0f),
                ik->rightHandRest.rotation * Quaternion::Euler(-60.0f, 0.0f, 30.0f), "right");
    EXPECT_FALSE(Right());
    const Transform& a = *ik->leftGripNeg1;
    const Transform& b = *ik->leftGripNeg2;
    // The grips are 30 degrees of wheel angle apart: 100 / 30 - 3 = 0.33, a third of the way from
    // the first grip to the second.
    const float t = 100.0f / 30.0f - 3.0f;
    ExpectPose(*ik->leftHandTarget, Vector3::Lerp(a.position(), b.position(), t), Quaternion::Lerp(a.rotation(), b.rotation(), t),
               "left");
    EXPECT_TRUE(Left());
}

TEST_F(DriverIKTest, TurnedRightTheRightHandMovesToItsGripsAndTheLeftFollows) {
    // Taken before the call, from the stored rest pose, because the target itself is about to
    // move.
    const Vector3 restWorld = wheel->TransformPoint(ik->rightHandRest.position);
    ik->PlaceHands(75.0f);
    // 75 lies midway between 60 and 90, hence the blend of 0.5.
    EXPECT_NEAR((ik->rightHandTarget->position() - Vector3::Lerp(restWorld, ik->rightGripPos1->position(), 0.5f)).magnitude(),
                0.0f, 1e-4f);
    EXPECT_TRUE(Right());

    ik->PlaceHands(120.0f);
    // At 120 the right hand has arrived at its second grip and twists there, so its flag is down
    // again. The 0.078 shift now runs along z instead of x.
    ExpectLocal(*ik->rightHandTarget, ik->rightGripPos2->localPosition() + Vector3(0.0f, 0.0f, 0.078f),
                ik->rightGripPos2->localRotation() * Quaternion::Euler(-60.0f, 0.0f, 30.0f), "right");
    EXPECT_FALSE(Right());
    // The left hand mirrors the right one's twist with a shift toward +x, and its slide to the
    // grip starts from that twisted place, not from rest.
    const Vector3 twisted = wheel->TransformPoint(ik->leftHandRest.position + Vector3(0.0013f * 60.0f, 0.0f, 0.0f));
    EXPECT_NEAR((ik->leftHandTarget->position() - Vector3::Lerp(twisted, ik->leftGripPos1->position(), 0.4f)).magnitude(), 0.0f,
                1e-4f);
    EXPECT_TRUE(Left());
}

TEST_F(DriverIKTest, AnglesBeyondTheLockBehaveAsTheLock) {
    // The two grip points that the far turns move keep their last pose, so the lock is taken twice.
    for (float lock : {340.0f, -340.0f}) {
        ik->PlaceHands(lock);
        ik->PlaceHands(lock);
        const Vector3 right = ik->rightHandTarget->position();
        const Vector3 left = ik->leftHandTarget->position();
        // Scales the lock to 400 degrees with the same sign; the stored angle must come back as
        // 340 or -340.
        ik->PlaceHands(lock * 400.0f / 340.0f);
        EXPECT_EQ(ik->wheelAngle, lock);
        EXPECT_NEAR((ik->rightHandTarget->position() - right).magnitude(), 0.0f, 1e-6f) << lock;
        EXPECT_NEAR((ik->leftHandTarget->position() - left).magnitude(), 0.0f, 1e-6f) << lock;
    }
}

TEST_F(DriverIKTest, TheIKPassHandsTheTargetsAndHintsToTheAnimator) {
    ik->SetEnabled(true);
    ik->PlaceHands(75.0f);
    // Only the left weight is lowered, so a mix-up of the two hands would show in the weights
    // below.
    ik->leftHandWeight = 0.5f;
    Frames(1);
    // Compared with the targets as they stand after the frame, so the check holds even if the
    // frame places the hands again.
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), ik->rightHandTarget->position());
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), ik->leftHandTarget->position());
    EXPECT_EQ(animator->GetIKHintPosition(AvatarIKHint::LeftElbow), ik->leftElbowHint->position());
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.5f);
    EXPECT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 1.0f);
    // The elbow hint has no weight of its own here: it follows the weight of its hand.
    EXPECT_EQ(animator->GetIKHintPositionWeight(AvatarIKHint::LeftElbow), 0.5f);
}

}  // namespace
}  // namespace longhaul::test
