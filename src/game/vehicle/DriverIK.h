#pragma once
// Keeps the hands of the driver avatar on the steering wheel. Each frame it reads the wheel's
// rotation and moves two hand targets: near the centre a hand stays at rest and only twists;
// further round it slides over a chain of grip points, lets go and takes a new grip. In the
// animator's IK pass it hands the targets and the elbow hints to the avatar.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"

namespace longhaul {

class InputRotationFollower;

class DriverIK : public MonoBehaviour, public AnimatorIKReceiver {
public:
    static constexpr float kMaxAngle = 340.0f;
    static constexpr std::string_view kRightFlag = "rightHandShiftFlag";
    static constexpr std::string_view kLeftFlag = "leftHandShiftFlag";

    struct Pose {
        Quaternion rotation = Quaternion::identity;
        Vector3 position;
    };

    Ref<Animator> animator;
    float leftHandWeight = 1.0f;
    float rightHandWeight = 1.0f;
    Ref<Transform> leftHandTarget;
    Ref<Transform> leftGripNeg1, leftGripNeg2;
    Ref<Transform> leftGripPos1, leftGripPos2;
    Ref<Transform> rightHandTarget;
    Ref<Transform> rightGripPos1, rightGripPos2;
    Ref<Transform> rightGripNeg1, rightGripNeg2;
    Ref<Transform> leftElbowHint, rightElbowHint;
    // The cab's steering wheel: its turn from its base angle is the wheel angle, in degrees.
    Ref<InputRotationFollower> steeringWheelSource;
    float wheelAngle = 0.0f;
    float rightTwist = 0.0f;
    float leftTwist = 0.0f;
    Pose rightHandRest, leftHandRest, rightGripPos2Rest, leftGripNeg2Rest, rightGripNeg2Rest, leftGripPos2Rest;

    void Start() override { CaptureRestPose(); }
    void Update() override { UpdateHandTargets(); }
    void OnAnimatorIK(int layer) override;

    void CaptureRestPose();
    void UpdateHandTargets();
    // The hand targets for a wheel angle (degrees).
    void PlaceHands(float angle);

private:
    bool Complete() const;
};

ENGINE_REFLECT_DECLARE(DriverIK);

}  // namespace longhaul
