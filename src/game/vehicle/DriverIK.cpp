/*
 * Turns the steering wheel's angle into poses for two hand targets and feeds them to the
 * animator's IK pass. The rest poses are captured once at start and each placement begins again
 * from them, so blends do not pile up from frame to frame. Within a placement the conditions run
 * in order, and a later one overwrites or blends on from an earlier one.
 */
#include "game/vehicle/DriverIK.h"

#include "game/vehicle/VehicleInput.h"

namespace longhaul {

namespace {

using Pose = DriverIK::Pose;

Pose LocalPose(const Transform& t) { return {t.localRotation(), t.localPosition()}; }

void SetLocal(Transform& t, const Quaternion& rotation, const Vector3& position) {
    t.SetLocalRotation(rotation);
    t.SetLocalPosition(position);
}

// The target's world pose between a's and b's (t clamped to 0..1).
void LerpT(Transform& target, const Transform& a, const Transform& b, float t) {
    // Both values are read before the write because callers also pass the target itself as a.
    const Vector3 position = Vector3::Lerp(a.position(), b.position(), t);
    const Quaternion rotation = Quaternion::Lerp(a.rotation(), b.rotation(), t);
    target.SetPositionAndRotation(position, rotation);
}

// Multiplying on the right applies the turn about the rest pose's own axes.
Quaternion Turned(const Quaternion& rest, float x, float z) { return rest * Quaternion::Euler(x, 0.0f, z); }

}  // namespace

// The animator, elbow hints and wheel source are not part of this check; the methods that use them
// test them separately.
bool DriverIK::Complete() const {
    return leftHandTarget && leftGripNeg1 && leftGripNeg2 && leftGripPos1 && leftGripPos2 && rightHandTarget && rightGripPos1 &&
           rightGripPos2 && rightGripNeg1 && rightGripNeg2;
}

// Has to run before the first PlaceHands: a later capture would store targets and grips that have
// already been moved.
void DriverIK::CaptureRestPose() {
    if (!Complete()) return;
    rightHandRest = LocalPose(*rightHandTarget);
    leftHandRest = LocalPose(*leftHandTarget);
    rightGripPos2Rest = LocalPose(*rightGripPos2);
    leftGripNeg2Rest = LocalPose(*leftGripNeg2);
    rightGripNeg2Rest = LocalPose(*rightGripNeg2);
    leftGripPos2Rest = LocalPose(*leftGripPos2);
}

void DriverIK::UpdateHandTargets() {
    if (!steeringWheelSource) return;
    PlaceHands(steeringWheelSource->currentAngle - steeringWheelSource->baseAngle);
}

void DriverIK::PlaceHands(float angle) {
    if (!Complete()) return;
    const float theta = Mathf::Clamp(angle, -kMaxAngle, kMaxAngle);
    wheelAngle = theta;
    // A flag is true while its hand slides between grips and false while it holds one; the last
    // condition that applies decides.
    bool rightFlag = false;
    bool leftFlag = false;
    Transform& right = *rightHandTarget;
    Transform& left = *leftHandTarget;

    // Right hand.
    float c = Mathf::Clamp((theta < -190.0f ? -280.0f : -40.0f) - theta, 0.0f, 60.0f);
    // The twist begins at -40 degrees and grows to 60: an angle of -70 gives 30, -100 gives 60.
    // Below -190 it counts from -280 instead, so -300 gives 20.
    rightTwist = c;
    SetLocal(right, Turned(rightHandRest.rotation, -c, 0.5f * c), rightHandRest.position - Vector3(0.0013f * c, 0.0f, 0.0f));
    if (theta > 60.0f) {
        // The blend runs from 0 at 60 degrees to 1 at 90, so at 75 the hand is halfway to the
        // grip.
        LerpT(right, right, *rightGripPos1, theta / 30.0f - 2.0f);
        rightFlag = true;
    }
    if (theta > 90.0f) LerpT(right, *rightGripPos1, *rightGripPos2, theta / 30.0f - 3.0f);
    if (theta > 110.0f) {
        rightFlag = false;
        // Local values are copied, so hand target and grip need the same parent frame. The offset
        // 0.078 is 0.0013 * 60, the pose with which the range above 200 degrees begins.
        SetLocal(right, Turned(rightGripPos2->localRotation(), -60.0f, 30.0f), rightGripPos2->localPosition() + Vector3(0.0f, 0.0f, 0.078f));
    }
    if (theta < -110.0f) {
        rightFlag = true;
        // Between -110 and -150 the blend goes from 0.2 to 1; the next one starts at this grip and
        // reaches the second at -200.
        LerpT(right, right, *rightGripNeg1, theta / -50.0f - 2.0f);
    }
    if (theta < -150.0f) LerpT(right, right, *rightGripNeg2, theta / -50.0f - 3.0f);
    if (theta < -190.0f) {
        rightFlag = false;
        // Moves the grip point, not the hand; the hand picks this up through the blend toward
        // rightGripNeg2 in the next call.
        SetLocal(*rightGripNeg2, Turned(rightGripNeg2Rest.rotation, -c, 0.5f * c),
                 rightGripNeg2Rest.position - Vector3(0.0f, 0.0f, 0.0016f * c));
    }
    if (theta > 200.0f) {
        // Runs from -60 at 200 degrees to 0 at 260, which turns the hand back into the grip's rest
        // pose.
        c = Mathf::Clamp(theta - 260.0f, -60.0f, 0.0f);
        rightTwist = c;
        SetLocal(right, Turned(rightGripPos2Rest.rotation, c, -0.5f * c), rightGripPos2Rest.position - Vector3(0.0f, 0.0f, 0.0013f * c));
    }

    // Left hand, the mirror image.
    float e = Mathf::Clamp(theta + (theta > 190.0f ? -280.0f : -40.0f), 0.0f, 60.0f);
    // Mirrors the right twist: 70 degrees gives 30, and above 190 it counts from 280, so 300 gives
    // 20.
    leftTwist = e;
    SetLocal(left, Turned(leftHandRest.rotation, -e, -0.5f * e), leftHandRest.position + Vector3(0.0013f * e, 0.0f, 0.0f));
    if (theta < -60.0f) {
        LerpT(left, left, *leftGripNeg1, theta / -30.0f - 2.0f);
        leftFlag = true;
    }
    if (theta < -90.0f) LerpT(left, *leftGripNeg1, *leftGripNeg2, theta / -30.0f - 3.0f);
    if (theta < -110.0f) {
        leftFlag = false;
        SetLocal(left, Turned(leftGripNeg2->localRotation(), -60.0f, -30.0f), leftGripNeg2->localPosition() + Vector3(0.0f, 0.0f, 0.078f));
    }
    if (theta > 110.0f) {
        leftFlag = true;
        LerpT(left, left, *leftGripPos1, theta / 50.0f - 2.0f);
    }
    if (theta > 150.0f) LerpT(left, left, *leftGripPos2, theta / 50.0f - 3.0f);
    if (theta > 190.0f) {
        leftFlag = false;
        SetLocal(*leftGripPos2, Turned(leftGripPos2Rest.rotation, -e, -0.5f * e), leftGripPos2Rest.position - Vector3(0.0f, 0.0f, 0.0016f * e));
    }
    if (theta < -200.0f) {
        // At -200 this is 60, which matches the pose set below -110; at -260 it reaches 0.
        e = Mathf::Clamp(theta + 260.0f, 0.0f, 60.0f);
        leftTwist = e;
        SetLocal(left, Turned(leftGripNeg2Rest.rotation, -e, -0.5f * e), leftGripNeg2Rest.position + Vector3(0.0f, 0.0f, 0.0013f * e));
    }

    if (animator) {
        animator->SetBool(kRightFlag, rightFlag);
        animator->SetBool(kLeftFlag, leftFlag);
    }
}

void DriverIK::OnAnimatorIK(int /*layer*/) {
    // One missing reference skips the whole pass, so no hand goal is set here without its elbow
    // hint.
    if (!animator || !leftHandTarget || !rightHandTarget || !leftElbowHint || !rightElbowHint) return;
    Animator& a = *animator;
    a.SetIKHintPositionWeight(AvatarIKHint::LeftElbow, leftHandWeight);
    a.SetIKHintPositionWeight(AvatarIKHint::RightElbow, rightHandWeight);
    a.SetIKHintPosition(AvatarIKHint::LeftElbow, leftElbowHint->position());
    a.SetIKHintPosition(AvatarIKHint::RightElbow, rightElbowHint->position());
    a.SetIKPositionWeight(AvatarIKGoal::LeftHand, leftHandWeight);
    a.SetIKPositionWeight(AvatarIKGoal::RightHand, rightHandWeight);
    a.SetIKPosition(AvatarIKGoal::LeftHand, leftHandTarget->position());
    a.SetIKPosition(AvatarIKGoal::RightHand, rightHandTarget->position());
    a.SetIKRotationWeight(AvatarIKGoal::LeftHand, leftHandWeight);
    a.SetIKRotationWeight(AvatarIKGoal::RightHand, rightHandWeight);
    a.SetIKRotation(AvatarIKGoal::LeftHand, leftHandTarget->rotation());
    a.SetIKRotation(AvatarIKGoal::RightHand, rightHandTarget->rotation());
}

#define IK_FIELD(name) Field(#name, &DriverIK::name)
ENGINE_REFLECT_DEFINE(DriverIK, "DriverIK", Base<MonoBehaviour>(), IK_FIELD(animator), IK_FIELD(leftHandWeight),
                      IK_FIELD(rightHandWeight), IK_FIELD(leftHandTarget), IK_FIELD(leftGripNeg1), IK_FIELD(leftGripNeg2),
                      IK_FIELD(leftGripPos1), IK_FIELD(leftGripPos2), IK_FIELD(rightHandTarget), IK_FIELD(rightGripPos1),
                      IK_FIELD(rightGripPos2), IK_FIELD(rightGripNeg1), IK_FIELD(rightGripNeg2), IK_FIELD(leftElbowHint),
                      IK_FIELD(rightElbowHint), IK_FIELD(steeringWheelSource));
#undef IK_FIELD

}  // namespace longhaul
