#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/time/Coroutine.h"

namespace engine {

class MonoBehaviour;

// Points of the frame where platform systems hook in (physics, rendering, the GUI back end).
enum class LoopPhase {
    FrameStart,     // after the clock and input advanced, before Start messages
    PhysicsStep,    // once per fixed step, after FixedUpdate
    AfterFixedSteps,  // after the frame's fixed steps (also when none ran), before Update
    PreLateUpdate,  // after Update and coroutines
    Render,         // after LateUpdate
    GUI,            // before OnGUI messages
    EndOfFrame,     // after WaitForEndOfFrame resumptions, before deferred destruction
};

// One frame, in order:
//   clock and input; Start of behaviours that became ready; fixed steps (each: FixedUpdate,
//   PhysicsStep hooks, WaitForFixedUpdate resumptions; as many as the scaled time allows, capped
//   by maximumDeltaTime); Update; invokes; coroutine resumptions; LateUpdate; Render hooks;
//   OnGUI; WaitForEndOfFrame resumptions; EndOfFrame hooks; deferred destruction.
class PlayerLoop {
public:
    // Advances the clock by `unscaledDelta` seconds and runs one frame.
    static void RunFrame(double unscaledDelta);
    static void RunFrames(int count, double unscaledDelta);
    // Runs frames of `unscaledDelta` until `seconds` of unscaled time have passed.
    static void RunSeconds(double seconds, double unscaledDelta);

    // Hooks run in registration order; the returned id removes them. Cleared by reset.
    static int AddHook(LoopPhase phase, std::function<void()> hook);
    static void RemoveHook(int id);

    // Runs pending Start messages now (the loop does this at the start of every frame).
    static void RunPendingStarts();

    // Counts for tests and benchmarks.
    static size_t activeBehaviourCount();
    static size_t runningCoroutineCount();
    // Behaviours the loop calls for Update (those that override it).
    static size_t updatingBehaviourCount();

    // Drops every behaviour, coroutine, invoke and hook and puts the clock at zero (Engine::Reset).
    static void Reset();

private:
    friend class MonoBehaviour;
    static void Register(MonoBehaviour* behaviour);    // became active and enabled
    static void Unregister(MonoBehaviour* behaviour);  // disabled or deactivated
    static Coroutine Start(MonoBehaviour* owner, IEnumerator routine, std::string name);
    static void Stop(MonoBehaviour* owner, const Coroutine& coroutine);
    static void StopByName(MonoBehaviour* owner, std::string_view name);
    static void StopAll(MonoBehaviour* owner);
    static void ForgetOwner(MonoBehaviour* owner);  // the owner's memory goes away
    static void AddInvoke(MonoBehaviour* owner, std::string name, std::function<void()> action, float delay,
                          float interval, bool repeating);
    static void CancelInvokes(MonoBehaviour* owner, const std::string* name);
    static bool HasInvoke(const MonoBehaviour* owner, const std::string* name);
};

}  // namespace engine
