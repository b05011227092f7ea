/*
 * Runs the animators' small state machine and their inverse-kinematics callbacks. Enabling an
 * animator adds it to one shared AnimatorPass, whose single hook in the PreLateUpdate phase steps
 * each active animator's states and then calls the IK receivers on its object. SetBool and
 * SetTrigger only record parameters, which take effect when StepStates next tests the transitions.
 * Play and StepStates share the current state and blend fields, so a Play call also ends a running
 * blend.
 */
#include "platform/render/Animator.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Reset.h"
#include "platform/math/Mathf.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {

namespace {

// The animators that were enabled; their IK pass runs before LateUpdate.
struct AnimatorPass {
    // Disabled animators stay listed and are skipped by Run; entries whose reference has become
    // null are dropped at the start of the next pass.
    std::vector<Ref<Animator>> animators;
    int hookId = 0;

    static AnimatorPass& Get() {
        static AnimatorPass pass;
        return pass;
    }
    // Runs on every enable, so an animator already listed is not added twice, which would step it
    // twice a frame. The hook is added with the first animator only.
    void Add(Animator& animator) {
        for (const Ref<Animator>& held : animators) {
            if (held.get() == &animator) return;
        }
        animators.push_back(MakeRef(&animator));
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::PreLateUpdate, [] { Get().Run(); });
    }
    void Run() {
        std::erase_if(animators, [](const Ref<Animator>& a) { return !a; });
        // Iterates over a copy because an IK callback may enable another animator, and the
        // push_back in Add would invalidate the loop. The newcomer is first stepped in the next
        // pass.
        const std::vector<Ref<Animator>> now = animators;
        for (const Ref<Animator>& animator : now) {
            if (!animator || !animator->isActiveAndEnabled()) continue;
            animator->StepStates(Time::deltaTime());
            if (animator) animator->RunIKPass();
        }
    }
};

ResetHook g_reset([] {
    AnimatorPass& pass = AnimatorPass::Get();
    pass.animators.clear();
    // With the id back at 0, the next Add registers a hook again.
    pass.hookId = 0;
});

}  // namespace

// A name missing from the table still becomes current and keeps the old look, but the next
// StepStates then falls back to the first state. If names repeat, the last match wins, as in
// StepStates.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    current_ = std::string(stateName);
    for (const AnimatorState& s : states) {
        if (s.name != current_) continue;
        alpha_ = blendFrom_ = blendTo_ = s.alpha;
        active_ = s.active;
        blendTime_ = blendDuration_ = 0.0f;
    }
    layer_ = layer;
    normalizedTime_ = normalizedTime;
    ++playCount_;
}

void Animator::SetBool(std::string_view name, bool value) {
    auto found = bools_.find(name);
    if (found != bools_.end()) found->second = value;
    else bools_.emplace(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
    auto found = bools_.find(name);
    return found != bools_.end() && found->second;
}

void Animator::SetTrigger(std::string_view name) {
    auto found = triggers_.find(name);
    if (found != triggers_.end()) found->second = true;
    else triggers_.emplace(std::string(name), true);
}

void Animator::ResetTrigger(std::string_view name) {
    auto found = triggers_.find(name);
    if (found != triggers_.end()) found->second = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    auto found = triggers_.find(name);
    return found != triggers_.end() && found->second;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    auto found = triggers_.find(name);
    if (found == triggers_.end() || !found->second) return false;
    found->second = false;
    return true;
}

// Advances the running blend first and tests transitions second, so a blend started in this step
// receives its first time in the next one.
void Animator::StepStates(float deltaTime) {
    if (states.empty()) return;
    const AnimatorState* state = nullptr;
    for (const AnimatorState& s : states) {
        if (s.name == current_) state = &s;
    }
    // Covers the very first step, when current_ is empty, as well as a current name that the table
    // does not contain.
    if (!state) {
        state = &states.front();
        current_ = state->name;
        alpha_ = blendFrom_ = blendTo_ = state->alpha;
        active_ = state->active;
    }
    // The test also keeps the division away from a zero duration. Blending from 1 to 0 over 0.5 s,
    // a first step of 0.1 s gives 1 + (0 - 1) * 0.2 = 0.8.
    if (blendTime_ < blendDuration_) {
        blendTime_ = std::min(blendDuration_, blendTime_ + std::max(0.0f, deltaTime));
        alpha_ = blendFrom_ + (blendTo_ - blendFrom_) * (blendTime_ / blendDuration_);
    }
    for (const AnimatorTransition& t : transitions) {
        if (!t.from.empty() && t.from != current_) continue;
        // Without this, an any-state transition whose boolean stays set would re-enter its own
        // target and restart the blend every frame.
        if (t.to == current_ && t.from.empty()) continue;
        // Table order decides: the first transition that tests a set trigger uses it up. A boolean
        // never set reads as false, so it fires a transition whose value is false.
        const bool fires = t.isTrigger ? ConsumeTrigger(t.parameter) : GetBool(t.parameter) == t.value;
        if (!fires) continue;
        const AnimatorState* next = nullptr;
        for (const AnimatorState& s : states) {
            if (s.name == t.to) next = &s;
        }
        if (!next) continue;
        current_ = next->name;
        ++transitionCount_;
        active_ = next->active;
        // Starts from the alpha shown now, so interrupting a blend causes no jump. The active flag
        // is not blended and switches at once.
        blendFrom_ = alpha_;
        blendTo_ = next->alpha;
        blendTime_ = 0.0f;
        blendDuration_ = std::max(0.0f, t.duration);
        if (blendDuration_ == 0.0f) alpha_ = blendTo_;
        break;
    }
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) { goals_[Index(goal)].positionWeight = Mathf::Clamp01(weight); }

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) { goals_[Index(goal)].rotationWeight = Mathf::Clamp01(weight); }

void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
    hints_[Index(hint)].positionWeight = Mathf::Clamp01(weight);
}

void Animator::OnComponentEnable() { AnimatorPass::Get().Add(*this); }

void Animator::RunIKPass() {
    const Ref<GameObject> object = gameObject();
    if (!object) return;
    for (const Ref<MonoBehaviour>& behaviour : object->GetComponents<MonoBehaviour>()) {
        // Checked for each behaviour in turn, since an earlier callback may have disabled or
        // destroyed a later one.
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        // AnimatorIKReceiver is unrelated to MonoBehaviour, so only a run-time cast can find it on
        // the same object.
        if (auto* receiver = dynamic_cast<AnimatorIKReceiver*>(behaviour.get())) receiver->OnAnimatorIK(0);
    }
}

ENGINE_REFLECT_DEFINE(AnimatorState, "AnimatorState", Field("name", &AnimatorState::name),
                      Field("alpha", &AnimatorState::alpha), Field("active", &AnimatorState::active));
ENGINE_REFLECT_DEFINE(AnimatorTransition, "AnimatorTransition", Field("from", &AnimatorTransition::from),
                      Field("to", &AnimatorTransition::to), Field("parameter", &AnimatorTransition::parameter),
                      Field("isTrigger", &AnimatorTransition::isTrigger), Field("value", &AnimatorTransition::value),
                      Field("duration", &AnimatorTransition::duration));
// EngineType takes the name and assembly from the engine table, whereas the two records above keep
// the default assembly.
ENGINE_REFLECT_DEFINE(Animator, EngineType("Animator"), Base<Behaviour>(), Field("states", &Animator::states),
                      Field("transitions", &Animator::transitions));

}  // namespace engine
