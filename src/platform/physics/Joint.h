#pragma once
// Joints between the body on this object and a connected body (none: the world). Every kind is
// one six-degree-of-freedom spring constraint underneath, so limits and springs are set alike
// and asymmetric limits work. A joint enters the world when it and both bodies are there, leaves
// it before either body does, and is removed for good when its connected body is destroyed.
//
// A joint that starts away from its configured pose closes the gap at no more than
// maxCorrectionSpeed (m/s): its target moves from the current pose to the configured one at
// that speed.
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"

namespace engine {

class Rigidbody;

struct JointSpring {
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;  // degrees
};

struct SoftJointLimit {
    float limit = 0.0f;  // degrees
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
};

class Joint : public Component {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody() const { return connectedBody_; }
    // With autoConfigureConnectedAnchor on, the connected anchor is set from the anchor's world
    // position at this moment (in the connected body's frame, or the world's).
    void SetConnectedBody(const Ref<Rigidbody>& body);
    // Local to this object's transform.
    Vector3 anchor() const { return anchor_; }
    void SetAnchor(const Vector3& value);
    Vector3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(const Vector3& value);
    bool autoConfigureConnectedAnchor = true;
    // Local to this object's transform.
    Vector3 axis() const { return axis_; }
    void SetAxis(const Vector3& value);
    // Whether the two bodies collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool value);
    float maxCorrectionSpeed() const { return maxCorrectionSpeed_; }
    void SetMaxCorrectionSpeed(float value);

    int physicsSlot() const { return slot_; }

protected:
    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDestroy() override;
    // Settings changed: the constraint is rebuilt before the next step.
    void Changed();

private:
    friend class PhysicsWorld;
    Ref<Rigidbody> connectedBody_;
    bool connectedSet_ = false;
    Vector3 anchor_;
    Vector3 connectedAnchor_;
    Vector3 axis_{1.0f, 0.0f, 0.0f};
    bool enableCollision_ = false;
    float maxCorrectionSpeed_ = 1.0f;
    int slot_ = -1;
};

// Turns about `axis`, optionally pulled towards spring.targetPosition (degrees).
class HingeJoint final : public Joint {
public:
    bool useSpring() const { return useSpring_; }
    void SetUseSpring(bool value);
    JointSpring spring() const { return spring_; }
    void SetSpring(const JointSpring& value);
    // Degrees about the axis from the pose at connection.
    float angle() const;

private:
    bool useSpring_ = false;
    JointSpring spring_;
};

// Twist about `twistAxis` within [lowTwistLimit, highTwistLimit], swing about `swingAxis`
// within ±swing1Limit and about their cross product within ±swing2Limit. `twistAxis` is the
// joint's axis.
class CharacterJoint final : public Joint {
public:
    Vector3 twistAxis() const { return axis(); }
    void SetTwistAxis(const Vector3& value) { SetAxis(value); }
    Vector3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(const Vector3& value);
    SoftJointLimit lowTwistLimit() const { return lowTwist_; }
    void SetLowTwistLimit(const SoftJointLimit& value);
    SoftJointLimit highTwistLimit() const { return highTwist_; }
    void SetHighTwistLimit(const SoftJointLimit& value);
    SoftJointLimit swing1Limit() const { return swing1_; }
    void SetSwing1Limit(const SoftJointLimit& value);
    SoftJointLimit swing2Limit() const { return swing2_; }
    void SetSwing2Limit(const SoftJointLimit& value);

private:
    Vector3 swingAxis_{0.0f, 1.0f, 0.0f};
    SoftJointLimit lowTwist_{-20.0f};
    SoftJointLimit highTwist_{70.0f};
    SoftJointLimit swing1_{40.0f};
    SoftJointLimit swing2_{40.0f};
};

}  // namespace engine
