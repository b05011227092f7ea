#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// One state of the animator's small state table: while current, the object's look takes the
// state's alpha and active flag (read by the interface's drawing).
struct AnimatorState {
    std::string name;
    float alpha = 1.0f;
    bool active = true;
};

// A change of state: from a named state (empty: from any state) when a boolean parameter has a
// value or a trigger is set (the trigger is consumed), blending over `duration` seconds.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::string parameter;
    bool isTrigger = false;
    bool value = true;  // the boolean's value that fires it
    float duration = 0.0f;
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
    // A trigger stays set until a transition of the state table consumes it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // Consumes the trigger: true when it was set.
    bool ConsumeTrigger(std::string_view name);

    // The state table, authored in content; the first state is current at the start. Each
    // frame's animation step takes at most one transition from the current state.
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    // The current state's name (empty without a table), the transitions taken so far, and the
    // alpha of the look, blended over the running transition.
    const std::string& currentState() const { return current_; }
    int transitionCount() const { return transitionCount_; }
    float currentAlpha() const { return alpha_; }
    bool currentActive() const { return active_; }
    // One animation step of `deltaTime` seconds (the frame's step calls it).
    void StepStates(float deltaTime);

    // Starts a state on a layer at a normalised time (0 its start, 1 its end). No clips run: the
    // animator records the request, which the code and tests read back; a state of the table
    // becomes current at once with its look.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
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
    std::map<std::string, bool, std::less<>> triggers_;
    std::string current_;
    int transitionCount_ = 0;
    float alpha_ = 1.0f;
    bool active_ = true;
    float blendFrom_ = 1.0f;
    float blendTo_ = 1.0f;
    float blendTime_ = 0.0f;
    float blendDuration_ = 0.0f;
    int layer_ = -1;
    float normalizedTime_ = 0.0f;
    int playCount_ = 0;
    std::array<Goal, 4> goals_{};
    std::array<Goal, 4> hints_{};
};

ENGINE_REFLECT_DECLARE(AnimatorState);
ENGINE_REFLECT_DECLARE(AnimatorTransition);
ENGINE_REFLECT_DECLARE(Animator);

}  // namespace engine
