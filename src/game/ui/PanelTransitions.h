#pragma once
// The screen transitions of the driving scene: Show covers the screen and runs the queued actions
// once it is covered; Hide uncovers it and runs its action at the end. The transition itself (a
// fade, a wipe) is a PanelTransition object; without one the actions run at once. A scene
// singleton.
#include <functional>
#include <memory>
#include <vector>

#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One cover or uncover animation, stepped once per frame until it reports its end.
class PanelTransition {
public:
    virtual ~PanelTransition() = default;
    // Starts covering (true) or uncovering (false) the screen.
    virtual void Begin(bool cover) = 0;
    // Advances one frame; true once the started animation has ended.
    virtual bool Step(float deltaTime) = 0;
};

class PanelTransitions : public SceneSingleton<PanelTransitions> {
public:
    using Action = std::function<void()>;

    std::shared_ptr<PanelTransition> transition;

    // Queues the action and plays the cover; a call while a cover plays queues the action again
    // and lets the running cover go on. Without a scene object the action runs at once.
    static void Show(Action action);
    // Plays the uncover and runs the action at its end (at once without a transition object).
    static void Hide(Action action);

    bool IsPlaying() const { return phase_ != Phase::Idle; }

    void Update() override;

private:
    enum class Phase { Idle, Covering, Uncovering };

    void QueueShow(Action action);
    void QueueHide(Action action);
    void RunCovered();

    Phase phase_ = Phase::Idle;
    std::vector<Action> covered_;
    std::vector<Action> uncovered_;
};

ENGINE_REFLECT_DECLARE(PanelTransitions);

}  // namespace longhaul
