#include "platform/time/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/input/Input.h"
#include "platform/io/Debug.h"
#include "platform/time/Time.h"

namespace engine {

// Access to the loop's bookkeeping fields of behaviours and of the clock.
struct PlayerLoopAccess {
    static void SetIndex(MonoBehaviour* b, int i) { b->loopIndex_ = i; }
    static int& CoroutineCount(MonoBehaviour* b) { return b->coroutineCount_; }
    static int& InvokeCount(MonoBehaviour* b) { return b->invokeCount_; }
    static Time::State& Clock() { return Time::s_; }
};

namespace detail {

enum class WaitKind { NextFrame, Seconds, Realtime, EndOfFrame, FixedUpdate, Until, While, Awaited, Custom };

// One running coroutine: a stack of routine frames (nested IEnumerators run on top of the one
// that yielded them) and what the top frame waits for.
struct CoroutineRecord {
    MonoBehaviour* owner = nullptr;
    Ref<MonoBehaviour> ownerRef;
    std::string name;  // set when started by name
    std::vector<RoutineHandle> stack;
    WaitKind wait = WaitKind::NextFrame;
    int yieldFrame = 0;
    double due = 0;
    std::function<bool()> predicate;
    std::weak_ptr<CoroutineRecord> awaited;
    std::shared_ptr<CustomYieldInstruction> custom;
    bool finished = false;
    bool running = false;

    void DestroyFrames() {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
        stack.clear();
    }
    ~CoroutineRecord() { DestroyFrames(); }
};

}  // namespace detail

bool Coroutine::IsRunning() const {
    auto r = record_.lock();
    return r && !r->finished;
}

namespace {

using detail::CoroutineRecord;
using detail::WaitKind;

struct InvokeRecord {
    MonoBehaviour* owner = nullptr;
    Ref<MonoBehaviour> ownerRef;
    std::string name;
    std::function<void()> action;
    double start = 0;     // first due time
    double interval = 0;  // repeat interval; 0 for a single call
    long long fired = 0;  // calls made since start (the next is due at start + fired * interval)
    bool repeating = false;
    bool cancelled = false;

    double NextDue() const { return start + static_cast<double>(fired) * interval; }
};

struct Hook {
    int id;
    LoopPhase phase;
    std::function<void()> fn;
};

struct LoopState {
    std::vector<MonoBehaviour*> behaviours;  // active and started, in enabling order; null = free slot
    size_t freeSlots = 0;
    std::vector<Ref<MonoBehaviour>> pendingStarts;
    std::vector<std::shared_ptr<CoroutineRecord>> coroutines;
    std::vector<InvokeRecord> invokes;
    std::vector<Hook> hooks;
    int nextHookId = 1;
};

LoopState& L() {
    static LoopState state;
    return state;
}

template <class F>
void Guarded(Object* context, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e, context);
    }
}

void RunHooks(LoopPhase phase) {
    auto& s = L();
    if (s.hooks.empty()) return;
    auto hooks = s.hooks;  // a hook may add or remove hooks
    for (auto& h : hooks) {
        if (h.phase == phase) Guarded(nullptr, h.fn);
    }
}

// Calls `message` on every behaviour that was active and enabled when the phase began.
template <class F>
void ForEachBehaviour(F&& message) {
    auto& list = L().behaviours;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        MonoBehaviour* b = list[i];
        if (!b) continue;
        try {
            message(*b);
        } catch (const std::exception& e) {
            Debug::LogException(e, b);
        }
    }
}

void Compact() {
    auto& s = L();
    if (s.freeSlots > 0) {
        auto& list = s.behaviours;
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        for (size_t i = 0; i < list.size(); ++i) PlayerLoopAccess::SetIndex(list[i], static_cast<int>(i));
        s.freeSlots = 0;
    }
    auto& cs = s.coroutines;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& r) { return r->finished && !r->running; }), cs.end());
    auto& is = s.invokes;
    is.erase(std::remove_if(is.begin(), is.end(), [](auto& r) { return r.cancelled; }), is.end());
}

}  // namespace

// ---- coroutine stepping -----------------------------------------------------------------

namespace {

void Finish(CoroutineRecord& r) {
    if (r.finished) return;
    r.finished = true;
    if (r.ownerRef) --PlayerLoopAccess::CoroutineCount(r.owner);
    if (!r.running) r.DestroyFrames();
}

void SetWait(CoroutineRecord& r, detail::Yield&& y) {
    r.yieldFrame = Time::frameCount();
    r.predicate = nullptr;
    r.awaited.reset();
    r.custom.reset();
    std::visit(
        [&](auto&& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, detail::NextFrame>) {
                r.wait = WaitKind::NextFrame;
            } else if constexpr (std::is_same_v<V, WaitForSeconds>) {
                r.wait = WaitKind::Seconds;
                r.due = Time::timeAsDouble() + v.seconds;
            } else if constexpr (std::is_same_v<V, WaitForSecondsRealtime>) {
                r.wait = WaitKind::Realtime;
                r.due = Time::unscaledTimeAsDouble() + v.seconds;
            } else if constexpr (std::is_same_v<V, WaitForEndOfFrame>) {
                r.wait = WaitKind::EndOfFrame;
            } else if constexpr (std::is_same_v<V, WaitForFixedUpdate>) {
                r.wait = WaitKind::FixedUpdate;
            } else if constexpr (std::is_same_v<V, WaitUntil>) {
                r.wait = WaitKind::Until;
                r.predicate = std::move(v.predicate);
            } else if constexpr (std::is_same_v<V, WaitWhile>) {
                r.wait = WaitKind::While;
                r.predicate = std::move(v.predicate);
            } else if constexpr (std::is_same_v<V, Coroutine>) {
                r.wait = WaitKind::Awaited;
                r.awaited = v.record();
            } else if constexpr (std::is_same_v<V, std::shared_ptr<CustomYieldInstruction>>) {
                r.wait = WaitKind::Custom;
                r.custom = std::move(v);
            }
        },
        std::move(y));
}

// Resumes the top frame; finished nested frames hand control back to the frame below at once,
// and a newly yielded nested routine runs its first step at once.
void Step(const std::shared_ptr<CoroutineRecord>& keep) {
    CoroutineRecord& r = *keep;
    while (!r.finished && !r.stack.empty()) {
        detail::RoutineHandle h = r.stack.back();
        r.running = true;
        h.resume();
        r.running = false;
        if (r.finished) {  // stopped from inside its own step
            r.DestroyFrames();
            return;
        }
        auto& promise = h.promise();
        if (promise.error) {
            auto error = promise.error;
            Finish(r);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Debug::LogException(e, r.ownerRef.get());
            } catch (...) {
                Debug::LogError("A coroutine ended with an unknown exception", r.ownerRef.get());
            }
            return;
        }
        if (h.done()) {
            h.destroy();
            r.stack.pop_back();
            if (r.stack.empty()) Finish(r);
            continue;
        }
        detail::Yield y = std::move(promise.current);
        promise.current = detail::NextFrame{};
        if (auto* nested = std::get_if<detail::NestedRoutine>(&y)) {
            if (nested->handle) r.stack.push_back(nested->handle);
            else SetWait(r, detail::NextFrame{});
            continue;
        }
        SetWait(r, std::move(y));
        return;
    }
}

enum class ResumePoint { AfterFixedStep, AfterUpdate, EndOfFrame };

bool Ready(CoroutineRecord& r, ResumePoint point) {
    const bool laterFrame = Time::frameCount() > r.yieldFrame;
    switch (r.wait) {
        case WaitKind::FixedUpdate: return point == ResumePoint::AfterFixedStep;
        case WaitKind::EndOfFrame: return point == ResumePoint::EndOfFrame;
        default: break;
    }
    if (point != ResumePoint::AfterUpdate) return false;
    switch (r.wait) {
        case WaitKind::NextFrame: return laterFrame;
        case WaitKind::Seconds: return laterFrame && r.due <= Time::timeAsDouble() + kTimeEpsilon;
        case WaitKind::Realtime: return laterFrame && r.due <= Time::unscaledTimeAsDouble() + kTimeEpsilon;
        case WaitKind::Until: return r.predicate();
        case WaitKind::While: return !r.predicate();
        case WaitKind::Awaited: {
            auto other = r.awaited.lock();
            return !other || other->finished;
        }
        case WaitKind::Custom: return !r.custom || !r.custom->keepWaiting();
        default: return false;
    }
}

void ResumeCoroutines(ResumePoint point) {
    auto& list = L().coroutines;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<CoroutineRecord> r = list[i];
        if (r->finished || r->running) continue;
        if (!r->ownerRef) {
            Finish(*r);
            continue;
        }
        bool ready = false;
        try {
            ready = Ready(*r, point);
        } catch (const std::exception& e) {
            Debug::LogException(e, r->ownerRef.get());
            Finish(*r);
            continue;
        }
        if (ready) Step(r);
    }
}

void RunInvokes() {
    auto& s = L();
    if (s.invokes.empty() || Time::timeScale() <= 0.0f) return;
    const double now = Time::timeAsDouble();
    const size_t n = s.invokes.size();
    for (size_t i = 0; i < n; ++i) {
        // The vector may grow while an action runs; index, never hold a reference across the call.
        if (s.invokes[i].cancelled || !s.invokes[i].ownerRef) continue;
        if (s.invokes[i].NextDue() > now + kTimeEpsilon) continue;
        ++s.invokes[i].fired;
        MonoBehaviour* owner = s.invokes[i].owner;
        if (!s.invokes[i].repeating) {
            s.invokes[i].cancelled = true;
            --PlayerLoopAccess::InvokeCount(owner);
        }
        std::function<void()> action = s.invokes[i].action;
        Guarded(owner, action);
    }
}

void RunFixedSteps() {
    const float step = Time::fixedDeltaTime();
    const double now = Time::timeAsDouble();
    auto& ts = PlayerLoopAccess::Clock();
    const int cap = std::max(1, static_cast<int>(std::ceil(Time::maximumDeltaTime() * std::max(1.0f, Time::timeScale()) / step)));
    int steps = 0;
    while (ts.fixedTime + step <= now + kTimeEpsilon) {
        if (++steps > cap) {
            ts.fixedTime = now;  // drop the backlog rather than spiral
            break;
        }
        ts.fixedTime += step;
        ts.fixedUnscaledTime += step;
        ts.inFixedStep = true;
        ForEachBehaviour([](MonoBehaviour& b) { b.FixedUpdate(); });
        RunHooks(LoopPhase::PhysicsStep);
        ResumeCoroutines(ResumePoint::AfterFixedStep);
        ts.inFixedStep = false;
    }
}

}  // namespace

// ---- registration -----------------------------------------------------------------------

void PlayerLoop::Register(MonoBehaviour* b) {
    auto& s = L();
    if (!b->started_) {
        if (!b->startQueued_) {
            b->startQueued_ = true;
            s.pendingStarts.push_back(MakeRef(b));
        }
        return;
    }
    if (b->loopIndex_ >= 0) return;
    b->loopIndex_ = static_cast<int>(s.behaviours.size());
    s.behaviours.push_back(b);
}

void PlayerLoop::Unregister(MonoBehaviour* b) {
    auto& s = L();
    const int i = b->loopIndex_;
    b->loopIndex_ = -1;
    if (i < 0 || static_cast<size_t>(i) >= s.behaviours.size() || s.behaviours[static_cast<size_t>(i)] != b) return;
    s.behaviours[static_cast<size_t>(i)] = nullptr;
    ++s.freeSlots;
}

void PlayerLoop::RunPendingStarts() {
    auto& s = L();
    // Start may enable more behaviours; they are started in this pass too.
    for (size_t i = 0; i < s.pendingStarts.size(); ++i) {
        MonoBehaviour* b = s.pendingStarts[i].get();
        if (!b) continue;
        b->startQueued_ = false;
        if (b->started_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        Guarded(b, [&] { b->Start(); });
        if (!b->IsAlive()) continue;
        Guarded(b, [&] {
            IEnumerator routine = b->StartRoutine();
            if (routine.valid() && b->gameObject()->activeInHierarchy()) Start(b, std::move(routine), {});
        });
        if (b->isActiveAndEnabled()) Register(b);
    }
    s.pendingStarts.clear();
}

// ---- coroutines and invokes -------------------------------------------------------------

Coroutine PlayerLoop::Start(MonoBehaviour* owner, IEnumerator routine, std::string name) {
    auto r = std::make_shared<CoroutineRecord>();
    r->owner = owner;
    r->ownerRef = MakeRef(owner);
    r->name = std::move(name);
    r->stack.push_back(routine.Release());
    ++owner->coroutineCount_;
    L().coroutines.push_back(r);
    Coroutine handle{std::weak_ptr<CoroutineRecord>(r)};
    Step(r);  // the first step runs at once
    return handle;
}

void PlayerLoop::Stop(MonoBehaviour* owner, const Coroutine& coroutine) {
    auto r = coroutine.record().lock();
    if (r && r->owner == owner) Finish(*r);
}

void PlayerLoop::StopByName(MonoBehaviour* owner, std::string_view name) {
    auto list = L().coroutines;
    for (auto& r : list) {
        if (r->owner == owner && !r->finished && !r->name.empty() && r->name == name) Finish(*r);
    }
}

void PlayerLoop::StopAll(MonoBehaviour* owner) {
    auto list = L().coroutines;
    for (auto& r : list) {
        if (r->owner == owner && !r->finished) Finish(*r);
    }
}

void PlayerLoop::AddInvoke(MonoBehaviour* owner, std::string name, std::function<void()> action, float delay,
                           float interval, bool repeating) {
    if (repeating && !(interval > 0.00001f)) {
        Debug::LogError("Invoke repeat rate has to be larger than 0.00001", owner);
        return;
    }
    InvokeRecord r;
    r.owner = owner;
    r.ownerRef = MakeRef(owner);
    r.name = std::move(name);
    r.action = std::move(action);
    r.start = Time::timeAsDouble() + std::max(0.0f, delay);
    r.interval = repeating ? interval : 0.0;
    r.repeating = repeating;
    ++owner->invokeCount_;
    auto& s = L();
    // A repeating invoke with no delay fires at once (unless time stands still).
    if (repeating && delay <= 0.0f && Time::timeScale() > 0.0f) {
        r.fired = 1;
        std::function<void()> first = r.action;
        s.invokes.push_back(std::move(r));
        Guarded(owner, first);
        return;
    }
    s.invokes.push_back(std::move(r));
}

void PlayerLoop::CancelInvokes(MonoBehaviour* owner, const std::string* name) {
    for (auto& r : L().invokes) {
        if (r.cancelled || r.owner != owner) continue;
        if (name && r.name != *name) continue;
        r.cancelled = true;
        --owner->invokeCount_;
    }
}

bool PlayerLoop::HasInvoke(const MonoBehaviour* owner, const std::string* name) {
    for (auto& r : L().invokes) {
        if (!r.cancelled && r.owner == owner && (!name || r.name == *name)) return true;
    }
    return false;
}

// ---- the frame --------------------------------------------------------------------------

void PlayerLoop::RunFrame(double unscaledDelta) {
    if (!(unscaledDelta >= 0.0)) unscaledDelta = 0.0;
    auto& ts = PlayerLoopAccess::Clock();
    ++ts.frameCount;
    ts.unscaledDeltaTime = static_cast<float>(unscaledDelta);
    ts.unscaledTime += unscaledDelta;
    const double clamped = std::min(unscaledDelta, static_cast<double>(ts.maximumDeltaTime));
    const double scaled = clamped * ts.timeScale;
    ts.deltaTime = static_cast<float>(scaled);
    ts.time += scaled;
    ts.smoothDeltaTime = ts.frameCount == 1 ? ts.deltaTime : ts.smoothDeltaTime + (ts.deltaTime - ts.smoothDeltaTime) * 0.2f;

    Input::BeginFrame(static_cast<float>(unscaledDelta));
    RunHooks(LoopPhase::FrameStart);
    RunPendingStarts();
    RunFixedSteps();
    RunHooks(LoopPhase::AfterFixedSteps);
    ForEachBehaviour([](MonoBehaviour& b) { b.Update(); });
    RunInvokes();
    ResumeCoroutines(ResumePoint::AfterUpdate);
    RunHooks(LoopPhase::PreLateUpdate);
    ForEachBehaviour([](MonoBehaviour& b) { b.LateUpdate(); });
    RunHooks(LoopPhase::Render);
    RunHooks(LoopPhase::GUI);
    ForEachBehaviour([](MonoBehaviour& b) { b.OnGUI(); });
    ResumeCoroutines(ResumePoint::EndOfFrame);
    RunHooks(LoopPhase::EndOfFrame);
    ObjectRegistry::ProcessEndOfFrame(Time::timeAsDouble());
    Compact();
}

void PlayerLoop::RunFrames(int count, double unscaledDelta) {
    for (int i = 0; i < count; ++i) RunFrame(unscaledDelta);
}

void PlayerLoop::RunSeconds(double seconds, double unscaledDelta) {
    if (!(unscaledDelta > 0.0)) return;
    const long long frames = std::llround(seconds / unscaledDelta);
    for (long long i = 0; i < frames; ++i) RunFrame(unscaledDelta);
}

int PlayerLoop::AddHook(LoopPhase phase, std::function<void()> hook) {
    auto& s = L();
    int id = s.nextHookId++;
    s.hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void PlayerLoop::RemoveHook(int id) {
    auto& hooks = L().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const Hook& h) { return h.id == id; }), hooks.end());
}

size_t PlayerLoop::activeBehaviourCount() { return L().behaviours.size() - L().freeSlots; }

size_t PlayerLoop::runningCoroutineCount() {
    size_t n = 0;
    for (auto& r : L().coroutines) n += r->finished ? 0 : 1;
    return n;
}

void PlayerLoop::Reset() {
    auto& s = L();
    for (MonoBehaviour* b : s.behaviours) {
        if (b) b->loopIndex_ = -1;
    }
    for (auto& r : s.coroutines) {
        r->finished = true;
        r->DestroyFrames();
    }
    s = LoopState{};
    Time::Reset();
}

}  // namespace engine
