#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

// A script component that takes part in its object's inverse-kinematics pass.
class AnimatorIKReceiver {
public:
    virtual ~AnimatorIKReceiver() = default;
    virtual void OnAnimatorIK(int layer) = 0;
};

// The parameters that drive an object's animation states. No animation runs yet: the animator
// keeps its boolean parameters and its inverse-kinematics goals for the code that sets and reads
// them. After each frame's animation step (before LateUpdate), every enabled animator sends
// OnAnimatorIK(0) to the enabled IK receivers among the script components of its object.
class Animator final : public Behaviour {
public:
    void SetBool(std::string_view name, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view name) const;

    // Starts a state on a layer at a normalised time (0 its start, 1 its end). No clips run: the
    // animator records the request, which the code and tests read back.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    const std::string& currentState() const { return state_; }
    int currentLayer() const { return layer_; }
    float currentNormalizedTime() const { return normalizedTime_; }
    // Play requests since the animator was made.
    int playCount() const { return playCount_; }

    // Inverse-kinematics goals and elbow/knee hints; weights are clamped to 0..1.
    void SetIKPosition(AvatarIKGoal goal, const Vector3& position) { goals_[Index(goal)].position = position; }
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) { goals_[Index(goal)].rotation = rotation; }
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKHintPosition(AvatarIKHint hint, const Vector3& position) { hints_[Index(hint)].position = position; }
    void SetIKHintPositionWeight(AvatarIKHint hint, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const { return goals_[Index(goal)].position; }
    Quaternion GetIKRotation(AvatarIKGoal goal) const { return goals_[Index(goal)].rotation; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].rotationWeight; }
    Vector3 GetIKHintPosition(AvatarIKHint hint) const { return hints_[Index(hint)].position; }
    float GetIKHintPositionWeight(AvatarIKHint hint) const { return hints_[Index(hint)].positionWeight; }

    // Sends the IK pass to the object's script components.
    void RunIKPass();

protected:
    void OnComponentEnable() override;

private:
    struct Goal {
        Vector3 position;
        Quaternion rotation = Quaternion::identity;
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };
    template <class E>
    static size_t Index(E e) {
        return static_cast<size_t>(e);
    }

    std::map<std::string, bool, std::less<>> bools_;
    std::string state_;
    int layer_ = -1;
    float normalizedTime_ = 0.0f;
    int playCount_ = 0;
    std::array<Goal, 4> goals_{};
    std::array<Goal, 4> hints_{};
};

ENGINE_REFLECT_DECLARE(Animator);

}  // namespace engine
