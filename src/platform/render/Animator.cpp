#include "platform/render/Animator.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Reset.h"
#include "platform/math/Mathf.h"
#include "platform/time/PlayerLoop.h"

namespace engine {

namespace {

// The animators that were enabled; their IK pass runs before LateUpdate.
struct AnimatorPass {
    std::vector<Ref<Animator>> animators;
    int hookId = 0;

    static AnimatorPass& Get() {
        static AnimatorPass pass;
        return pass;
    }
    void Add(Animator& animator) {
        for (const Ref<Animator>& held : animators) {
            if (held.get() == &animator) return;
        }
        animators.push_back(MakeRef(&animator));
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::PreLateUpdate, [] { Get().Run(); });
    }
    void Run() {
        std::erase_if(animators, [](const Ref<Animator>& a) { return !a; });
        const std::vector<Ref<Animator>> now = animators;
        for (const Ref<Animator>& animator : now) {
            if (animator && animator->isActiveAndEnabled()) animator->RunIKPass();
        }
    }
};

ResetHook g_reset([] {
    AnimatorPass& pass = AnimatorPass::Get();
    pass.animators.clear();
    pass.hookId = 0;
});

}  // namespace

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    state_ = std::string(stateName);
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
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        if (auto* receiver = dynamic_cast<AnimatorIKReceiver*>(behaviour.get())) receiver->OnAnimatorIK(0);
    }
}

ENGINE_REFLECT_DEFINE(Animator, EngineType("Animator"), Base<Behaviour>());

}  // namespace engine
