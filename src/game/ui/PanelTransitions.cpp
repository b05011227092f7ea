#include "game/ui/PanelTransitions.h"

#include <utility>

namespace longhaul {

void PanelTransitions::Show(Action action) {
    if (Ref<PanelTransitions> panel = GetInstance()) {
        panel->QueueShow(std::move(action));
    } else if (action) {
        action();
    }
}

void PanelTransitions::Hide(Action action) {
    if (Ref<PanelTransitions> panel = GetInstance()) {
        panel->QueueHide(std::move(action));
    } else if (action) {
        action();
    }
}

void PanelTransitions::QueueShow(Action action) {
    covered_.push_back(std::move(action));
    if (!transition) {
        RunCovered();
        return;
    }
    if (phase_ == Phase::Covering) return;
    phase_ = Phase::Covering;
    transition->Begin(true);
}

void PanelTransitions::QueueHide(Action action) {
    if (!transition) {
        if (action) action();
        return;
    }
    uncovered_.push_back(std::move(action));
    if (phase_ == Phase::Uncovering) return;
    phase_ = Phase::Uncovering;
    transition->Begin(false);
}

void PanelTransitions::RunCovered() {
    // The actions may queue further ones (a Hide): run what was queued up to now.
    std::vector<Action> actions = std::move(covered_);
    covered_.clear();
    for (Action& action : actions)
        if (action) action();
}

void PanelTransitions::Update() {
    if (phase_ == Phase::Idle || !transition) return;
    if (!transition->Step(Time::unscaledDeltaTime())) return;
    if (phase_ == Phase::Covering) {
        phase_ = Phase::Idle;
        RunCovered();
    } else {
        phase_ = Phase::Idle;
        std::vector<Action> actions = std::move(uncovered_);
        uncovered_.clear();
        for (Action& action : actions)
            if (action) action();
    }
}

ENGINE_REFLECT_DEFINE(PanelTransitions, "PanelTransitions", Base<MonoBehaviour>());

}  // namespace longhaul
