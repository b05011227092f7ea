#include "platform/time/PlayerLoop.h"
#include "platform/time/GuiPassHooks.h"
#include "platform/time/ApplicationQuit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Messages.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/input/Input.h"
#include "platform/io/Debug.h"
#include "platform/time/Time.h"

namespace engine {

// Access to the loop's bookkeeping fields of behaviours and of the clock.
struct PlayerLoopAccess {
    static int& Slot(MonoBehaviour* b, size_t list) { return b->Loop().loopSlot[list]; }
    static detail::CoroutineRecord*& First(MonoBehaviour* b) { return b->Loop().firstCoroutine; }
    static detail::CoroutineRecord*& Last(MonoBehaviour* b) { return b->Loop().lastCoroutine; }
    static int& InvokeCount(MonoBehaviour* b) { return b->Loop().invokeCount; }
    static Time::State& Clock() { return Time::s_; }
    static void PrefetchStartsAhead(const std::vector<Ref<MonoBehaviour>>& list, size_t i);
};

namespace detail {

enum class WaitKind : unsigned char { NextFrame, Seconds, Realtime, EndOfFrame, FixedUpdate, Until, While, Awaited, Custom };

// One running coroutine: a stack of routine frames (nested IEnumerators run on top of the one
// that yielded them) and what the top frame waits for. The fields a pass reads come first.
struct CoroutineRecord {
    RoutineHandle top;  // the frame that runs next; null once every frame is gone
    Ref<MonoBehaviour> owner;
    int yieldFrame = 0;
    WaitKind wait = WaitKind::NextFrame;
    bool finished = false;
    bool running = false;
    std::uint32_t generation = 1;  // counts the uses of this pooled record (see Coroutine)
    double due = 0;
    // The owner's list of its live coroutines (start order); listOwner is null once unlinked.
    CoroutineRecord* ownerPrev = nullptr;
    CoroutineRecord* ownerNext = nullptr;  // also the pool's free list
    MonoBehaviour* listOwner = nullptr;
    // What only some coroutines need, made on first use and kept with the pooled record.
    struct Extra {
        std::vector<RoutineHandle> below;  // the frames under top, outermost first
        std::function<bool()> predicate;
        Coroutine awaited;
        std::shared_ptr<CustomYieldInstruction> custom;
        std::string name;  // set when started by name
    };
    std::unique_ptr<Extra> extra;

    Extra& More() {
        if (!extra) extra = std::make_unique<Extra>();
        return *extra;
    }
    bool HasBelow() const { return extra && !extra->below.empty(); }
    // Drops the predicate, awaited coroutine and custom wait.
    void ClearWaitObjects() {
        if (!extra) return;
        extra->predicate = nullptr;
        extra->awaited = {};
        extra->custom.reset();
    }

    // Innermost first. A frame's destructor may stop or start coroutines, so each frame leaves
    // the record before it is destroyed.
    void DestroyFrames() {
        if (top) std::exchange(top, {}).destroy();
        while (HasBelow()) {
            RoutineHandle h = extra->below.back();
            extra->below.pop_back();
            h.destroy();
        }
    }
};

}  // namespace detail

namespace {

using detail::CoroutineRecord;

// Records live in chunks that are never freed, so that a handle can still read its record's
// generation after the coroutine is gone (even across a loop reset). A free record is reused.
class RecordPool {
public:
    CoroutineRecord* Acquire() {
        if (CoroutineRecord* r = free_) {
            free_ = r->ownerNext;
            r->ownerNext = nullptr;
            return r;
        }
        if (left_ == 0) {
            chunks_.push_back(std::make_unique<CoroutineRecord[]>(kChunk));
            next_ = chunks_.back().get();
            left_ = kChunk;
        }
        --left_;
        return next_++;
    }

    // Ends this use of the record: handles to it read as gone from now on.
    void Release(CoroutineRecord* r) {
        r->DestroyFrames();
        r->owner.reset();
        r->yieldFrame = 0;
        r->wait = detail::WaitKind::NextFrame;
        r->finished = false;
        r->running = false;
        ++r->generation;
        r->due = 0;
        r->ownerPrev = nullptr;
        r->listOwner = nullptr;
        r->ClearWaitObjects();
        if (r->extra) r->extra->name.clear();
        r->ownerNext = free_;
        free_ = r;
    }

private:
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<CoroutineRecord[]>> chunks_;
    CoroutineRecord* next_ = nullptr;
    size_t left_ = 0;
    CoroutineRecord* free_ = nullptr;
};

RecordPool& Pool() {
    static RecordPool* pool = new RecordPool;  // outlives every handle, including those in statics
    return *pool;
}

}  // namespace

void* detail::RoutinePromise::operator new(std::size_t size) { return PoolAllocate(size); }
void detail::RoutinePromise::operator delete(void* memory, std::size_t size) noexcept { PoolRelease(memory, size); }

detail::CoroutineRecord* Coroutine::record() const {
    return record_ && record_->generation == generation_ ? record_ : nullptr;
}

Coroutine::operator bool() const { return record() != nullptr; }

bool Coroutine::IsRunning() const {
    CoroutineRecord* r = record();
    return r && !r->finished;
}

namespace {

using detail::WaitKind;

struct InvokeRecord {
    MonoBehaviour* owner = nullptr;
    Ref<MonoBehaviour> ownerRef;
    std::string name;
    // Held apart, so that it stays in place while an action adds invokes.
    std::unique_ptr<std::function<void()>> action;
    double start = 0;     // first due time
    double interval = 0;  // repeat interval; 0 for a single call
    long long fired = 0;  // calls made since start (the next is due at start + fired * interval)
    bool repeating = false;
    bool cancelled = false;

    double NextDue() const { return start + static_cast<double>(fired) * interval; }
};

struct Hook {
    int id;
    std::function<void()> fn;
    bool removed = false;  // removed while hooks ran; erased when they are done
};

constexpr size_t kPhaseCount = static_cast<size_t>(LoopPhase::EndOfFrame) + 1;

constinit GuiPassHooks g_guiPass;

// Lists of behaviours, one per per-frame message (bit i of loopMessages() is list i), and one of
// every registered behaviour. Each is in enabling order; a removed behaviour leaves a null that
// the end of the frame compacts away.
enum : size_t { kFixedList, kUpdateList, kLateList, kGuiList, kAllList, kListCount };

struct BehaviourList {
    std::vector<MonoBehaviour*> items;
    size_t removed = 0;
};

struct LoopState {
    BehaviourList lists[kListCount];
    std::vector<Ref<MonoBehaviour>> pendingStarts;
    std::vector<CoroutineRecord*> coroutines;  // in start order; each stays until the end of the frame it ended in
    size_t finishedCoroutines = 0;            // of those, the ended ones
    int fixedWaiters = 0;  // live coroutines waiting for the next fixed step
    int endWaiters = 0;    // live coroutines waiting for the end of the frame
    std::vector<InvokeRecord> invokes;
    std::vector<std::unique_ptr<Hook>> hooks[kPhaseCount];
    int hookDepth = 0;
    bool hooksRemoved = false;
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

void EraseRemovedHooks() {
    auto& s = L();
    s.hooksRemoved = false;
    for (auto& list : s.hooks) {
        list.erase(std::remove_if(list.begin(), list.end(), [](auto& h) { return h->removed; }), list.end());
    }
}

// Hooks of the phase that existed when it began, in registration order. A hook added meanwhile
// waits for the next pass; one removed meanwhile still runs in this pass.
void RunHooks(LoopPhase phase) {
    auto& s = L();
    auto& list = s.hooks[static_cast<size_t>(phase)];
    if (list.empty()) return;
    ++s.hookDepth;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Hook* h = list[i].get();  // the hook itself stays put when the list grows
        Guarded(nullptr, h->fn);
    }
    if (--s.hookDepth == 0 && s.hooksRemoved) EraseRemovedHooks();
}

// Calls `message` on every behaviour of the list that was active and enabled when the phase began.
template <class F>
void ForEachBehaviour(size_t which, F&& message) {
    auto& list = L().lists[which].items;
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

// A walk over many coroutine records asks for the record a few steps further on and for the
// routine frame of a nearer one (whose record has come in meanwhile): both are spread over the
// heap, and a long walk would otherwise wait on memory at every step.
constexpr size_t kPrefetchAhead = 16;

// The owner's shared state (read to see it is alive) is asked for with the frame; both are named
// in the record's first line, which has come in by then.
void PrefetchRecordsAhead(const std::vector<CoroutineRecord*>& list, size_t i, size_t n) {
    if (i + 2 * kPrefetchAhead < n) __builtin_prefetch(list[i + 2 * kPrefetchAhead]);
    if (i + kPrefetchAhead < n) {
        const CoroutineRecord* r = list[i + kPrefetchAhead];
        __builtin_prefetch(r->top.address());
        __builtin_prefetch(r->owner.state().get());
    }
}

}  // namespace

// The same for a list of behaviours to start: their shared states furthest on, the behaviours
// nearer, then their loop side data, the shared states of their game objects and the game
// objects, each read by the check whether the behaviour is active and enabled.
void PlayerLoopAccess::PrefetchStartsAhead(const std::vector<Ref<MonoBehaviour>>& list, size_t i) {
    constexpr size_t kAhead = kPrefetchAhead;
    const size_t n = list.size();
    if (i + 2 * kAhead < n) __builtin_prefetch(list[i + 2 * kAhead].state().get());
    if (i + kAhead < n) __builtin_prefetch(list[i + kAhead].get());
    if (i + kAhead / 2 < n) {
        if (const MonoBehaviour* b = list[i + kAhead / 2].get()) __builtin_prefetch(b->LoopIfMade());
    }
    if (i + kAhead / 4 < n) {
        if (const MonoBehaviour* b = list[i + kAhead / 4].get()) {
            if (const auto* side = b->LoopIfMade()) __builtin_prefetch(side->gameObject.state().get());
        }
    }
    if (i + kAhead / 8 < n) {
        if (const MonoBehaviour* b = list[i + kAhead / 8].get()) {
            if (const auto* side = b->LoopIfMade()) __builtin_prefetch(side->gameObject.get());
        }
    }
}

namespace {

void Compact() {
    auto& s = L();
    for (size_t k = 0; k < kListCount; ++k) {
        BehaviourList& bl = s.lists[k];
        if (bl.removed == 0) continue;
        auto& list = bl.items;
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        for (size_t i = 0; i < list.size(); ++i) PlayerLoopAccess::Slot(list[i], k) = static_cast<int>(i);
        bl.removed = 0;
    }
    if (s.finishedCoroutines > 0) {
        auto& cs = s.coroutines;
        size_t kept = 0;
        for (size_t i = 0; i < cs.size(); ++i) {
            PrefetchRecordsAhead(cs, i, cs.size());
            CoroutineRecord* r = cs[i];
            if (r->finished && !r->running) {
                --s.finishedCoroutines;
                Pool().Release(r);
            } else {
                cs[kept++] = r;
            }
        }
        cs.resize(kept);
    }
    auto& is = s.invokes;
    is.erase(std::remove_if(is.begin(), is.end(), [](auto& r) { return r.cancelled; }), is.end());
}

}  // namespace

// ---- coroutine stepping -----------------------------------------------------------------

namespace {

void CountWaiter(WaitKind wait, int delta) {
    if (wait == WaitKind::FixedUpdate) L().fixedWaiters += delta;
    else if (wait == WaitKind::EndOfFrame) L().endWaiters += delta;
}

void LinkToOwner(CoroutineRecord& r, MonoBehaviour* owner) {
    r.listOwner = owner;
    r.ownerPrev = PlayerLoopAccess::Last(owner);
    r.ownerNext = nullptr;
    if (r.ownerPrev) r.ownerPrev->ownerNext = &r;
    else PlayerLoopAccess::First(owner) = &r;
    PlayerLoopAccess::Last(owner) = &r;
}

// Takes the record out of its owner's list. Its ownerNext is left as it was, so that a walk
// standing on it goes on to the records that followed it.
void UnlinkFromOwner(CoroutineRecord& r) {
    MonoBehaviour* owner = r.listOwner;
    if (!owner) return;
    if (r.ownerPrev) r.ownerPrev->ownerNext = r.ownerNext;
    else PlayerLoopAccess::First(owner) = r.ownerNext;
    if (r.ownerNext) r.ownerNext->ownerPrev = r.ownerPrev;
    else PlayerLoopAccess::Last(owner) = r.ownerPrev;
    r.listOwner = nullptr;
    r.ownerPrev = nullptr;
}

// An ended record that is not running lets go of its owner's handle at once: its owner is being
// stopped or destroyed now, so its shared state is at hand (at the end of the frame it is not).
void Finish(CoroutineRecord& r) {
    if (r.finished) return;
    r.finished = true;
    ++L().finishedCoroutines;
    CountWaiter(r.wait, -1);
    UnlinkFromOwner(r);
    if (!r.running) {
        r.DestroyFrames();
        r.owner.reset();
    }
}

// A wait for the next frame holds no predicate, awaited coroutine or custom wait.
void SetNextFrame(CoroutineRecord& r) {
    r.yieldFrame = Time::frameCount();
    if (r.wait == WaitKind::NextFrame) return;
    CountWaiter(r.wait, -1);
    r.wait = WaitKind::NextFrame;
    r.ClearWaitObjects();
}

void SetWait(CoroutineRecord& r, detail::Yield&& y) {
    CountWaiter(r.wait, -1);
    r.yieldFrame = Time::frameCount();
    r.ClearWaitObjects();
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
            } else if constexpr (std::is_same_v<V, detail::PredicateWait>) {
                r.wait = v.resumeWhen ? WaitKind::Until : WaitKind::While;
                r.More().predicate = v.predicate ? std::move(*v.predicate) : std::function<bool()>{};
            } else if constexpr (std::is_same_v<V, Coroutine>) {
                r.wait = WaitKind::Awaited;
                r.More().awaited = v;
            } else if constexpr (std::is_same_v<V, std::shared_ptr<CustomYieldInstruction>>) {
                r.wait = WaitKind::Custom;
                r.More().custom = std::move(v);
            }
        },
        std::move(y));
    CountWaiter(r.wait, 1);
}

// Resumes the top frame; finished nested frames hand control back to the frame below at once,
// and a newly yielded nested routine runs its first step at once.
// What follows a resume of frame h, the top of r: true when r goes on at once (with the frame
// below, or with a nested routine's first step).
bool AfterResume(CoroutineRecord& r, detail::RoutineHandle h) {
    if (r.finished) {  // stopped from inside its own step
        r.DestroyFrames();
        return false;
    }
    auto& promise = h.promise();
    if (promise.error) {
        auto error = promise.error;
        MonoBehaviour* owner = r.owner.get();
        Finish(r);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Debug::LogException(e, owner);
        } catch (...) {
            Debug::LogError("A coroutine ended with an unknown exception", owner);
        }
        return false;
    }
    if (h.done()) {
        r.top = {};
        h.destroy();
        if (r.HasBelow()) {
            r.top = r.extra->below.back();
            r.extra->below.pop_back();
        } else {
            Finish(r);
        }
        return true;
    }
    if (promise.current.index() == 0) {  // NextFrame
        SetNextFrame(r);
        return false;
    }
    detail::Yield y = std::move(promise.current);
    promise.current = detail::NextFrame{};
    if (auto* nested = std::get_if<detail::NestedRoutine>(&y)) {
        if (nested->handle) {
            r.More().below.push_back(r.top);
            r.top = nested->handle;
        } else {
            SetNextFrame(r);
        }
        return true;
    }
    SetWait(r, std::move(y));
    return false;
}

void Step(CoroutineRecord& r) {
    while (!r.finished && r.top) {
        detail::RoutineHandle h = r.top;
        r.running = true;
        h.resume();
        r.running = false;
        if (!AfterResume(r, h)) return;
    }
}

// Step for a record that waited for the next frame, with the common case (it yields null again)
// kept in the caller's loop.
inline void StepFromNextFrame(CoroutineRecord& r, int frame) {
    detail::RoutineHandle h = r.top;
    if (!h) return;
    r.running = true;
    h.resume();
    r.running = false;
    const auto& promise = h.promise();
    if (!r.finished && !promise.error && !h.done() && promise.current.index() == 0) [[likely]] {
        r.yieldFrame = frame;  // still a wait for the next frame
        return;
    }
    if (AfterResume(r, h)) Step(r);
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
        case WaitKind::Until: return r.extra->predicate();
        case WaitKind::While: return !r.extra->predicate();
        case WaitKind::Awaited: {
            CoroutineRecord* other = r.extra->awaited.record();
            return !other || other->finished;
        }
        case WaitKind::Custom: return !r.extra->custom || !r.extra->custom->keepWaiting();
        default: return false;
    }
}

void ResumeCoroutines(ResumePoint point) {
    auto& s = L();
    if (point == ResumePoint::AfterFixedStep && s.fixedWaiters == 0) return;
    if (point == ResumePoint::EndOfFrame && s.endWaiters == 0) return;
    auto& list = s.coroutines;
    const size_t n = list.size();
    const int frame = Time::frameCount();
    for (size_t i = 0; i < n; ++i) {
        PrefetchRecordsAhead(list, i, n);
        // Records stay allocated until the end of the frame, however the list grows meanwhile.
        CoroutineRecord* r = list[i];
        if (r->finished || r->running) continue;
        if (!r->owner) {
            Finish(*r);
            continue;
        }
        if (r->wait == WaitKind::NextFrame) {
            if (point == ResumePoint::AfterUpdate && frame > r->yieldFrame) StepFromNextFrame(*r, frame);
            continue;
        }
        bool ready = false;
        try {
            ready = Ready(*r, point);
        } catch (const std::exception& e) {
            Debug::LogException(e, r->owner.get());
            Finish(*r);
            continue;
        }
        if (ready) Step(*r);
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
        std::function<void()>& action = *s.invokes[i].action;  // records are erased at the end of the frame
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
        ForEachBehaviour(kFixedList, [](MonoBehaviour& b) { b.FixedUpdate(); });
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
    if (b->inLoop_) return;
    b->inLoop_ = true;
    const unsigned messages = b->loopMessages_ | (1u << kAllList);
    int* slots = b->Loop().loopSlot;
    for (size_t k = 0; k < kListCount; ++k) {
        if (!(messages & (1u << k))) continue;
        auto& list = s.lists[k].items;
        slots[k] = static_cast<int>(list.size());
        list.push_back(b);
    }
}

void PlayerLoop::Unregister(MonoBehaviour* b) {
    if (!b->inLoop_) return;
    b->inLoop_ = false;
    auto& s = L();
    int* slots = b->Loop().loopSlot;
    for (size_t k = 0; k < kListCount; ++k) {
        const int i = slots[k];
        if (i < 0) continue;
        slots[k] = -1;
        auto& list = s.lists[k].items;
        if (static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)] == b) {
            list[static_cast<size_t>(i)] = nullptr;
            ++s.lists[k].removed;
        }
    }
}

void PlayerLoop::RunPendingStarts() {
    auto& s = L();
    // Start may enable more behaviours; they are started in this pass too.
    for (size_t i = 0; i < s.pendingStarts.size(); ++i) {
        PlayerLoopAccess::PrefetchStartsAhead(s.pendingStarts, i);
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
        s.pendingStarts[i].reset();  // now, while its shared state is at hand
    }
    s.pendingStarts.clear();
}

// ---- coroutines and invokes -------------------------------------------------------------

Coroutine PlayerLoop::Start(MonoBehaviour* owner, IEnumerator routine, std::string name) {
    auto& s = L();
    // Room first, so that a failed push leaves no record out; growth doubles the capacity.
    if (s.coroutines.size() == s.coroutines.capacity()) s.coroutines.reserve(std::max<size_t>(64, s.coroutines.capacity() * 2));
    CoroutineRecord* r = Pool().Acquire();
    r->owner = MakeRef(owner);
    if (!name.empty()) r->More().name = std::move(name);
    r->top = routine.Release();
    LinkToOwner(*r, owner);
    s.coroutines.push_back(r);
    Coroutine handle{r, r->generation};
    Step(*r);  // the first step runs at once
    return handle;
}

void PlayerLoop::Stop(MonoBehaviour* owner, const Coroutine& coroutine) {
    CoroutineRecord* r = coroutine.record();
    if (r && r->owner.get() == owner) Finish(*r);
}

// Both walk the owner's own list in start order. Ending a routine destroys its frame, which may
// run code that stops or starts coroutines; records stay allocated until the end of the frame.
void PlayerLoop::StopByName(MonoBehaviour* owner, std::string_view name) {
    for (CoroutineRecord* r = PlayerLoopAccess::First(owner); r;) {
        CoroutineRecord* next = r->ownerNext;
        if (!r->finished && r->extra && !r->extra->name.empty() && r->extra->name == name) Finish(*r);
        r = next;
    }
}

void PlayerLoop::StopAll(MonoBehaviour* owner) {
    while (CoroutineRecord* r = PlayerLoopAccess::First(owner)) Finish(*r);
}

void PlayerLoop::ForgetOwner(MonoBehaviour* owner) {
    for (CoroutineRecord* r = PlayerLoopAccess::First(owner); r;) {
        CoroutineRecord* next = r->ownerNext;
        r->listOwner = nullptr;
        r->ownerPrev = nullptr;
        r = next;
    }
    PlayerLoopAccess::First(owner) = nullptr;
    PlayerLoopAccess::Last(owner) = nullptr;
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
    r.action = std::make_unique<std::function<void()>>(std::move(action));
    r.start = Time::timeAsDouble() + std::max(0.0f, delay);
    r.interval = repeating ? interval : 0.0;
    r.repeating = repeating;
    ++PlayerLoopAccess::InvokeCount(owner);
    auto& s = L();
    // A repeating invoke with no delay fires at once (unless time stands still).
    if (repeating && delay <= 0.0f && Time::timeScale() > 0.0f) {
        r.fired = 1;
        std::function<void()>& first = *r.action;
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
        --PlayerLoopAccess::InvokeCount(owner);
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
    ObjectRegistry::ScriptScope scope;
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
    ForEachBehaviour(kUpdateList, [](MonoBehaviour& b) { b.Update(); });
    RunInvokes();
    ResumeCoroutines(ResumePoint::AfterUpdate);
    RunHooks(LoopPhase::PreLateUpdate);
    ForEachBehaviour(kLateList, [](MonoBehaviour& b) { b.LateUpdate(); });
    RunHooks(LoopPhase::Render);
    RunHooks(LoopPhase::GUI);
    if (g_guiPass.begin) g_guiPass.begin();
    ForEachBehaviour(kGuiList, [](MonoBehaviour& b) {
        if (g_guiPass.script) g_guiPass.script();
        b.OnGUI();
    });
    if (g_guiPass.end) g_guiPass.end();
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

void SetGuiPassHooks(const GuiPassHooks& hooks) { g_guiPass = hooks; }

int PlayerLoop::AddHook(LoopPhase phase, std::function<void()> hook) {
    auto& s = L();
    int id = s.nextHookId++;
    s.hooks[static_cast<size_t>(phase)].push_back(std::make_unique<Hook>(Hook{id, std::move(hook)}));
    return id;
}

void PlayerLoop::RemoveHook(int id) {
    auto& s = L();
    for (auto& list : s.hooks) {
        for (auto& h : list) {
            if (h->id != id || h->removed) continue;
            h->removed = true;
            s.hooksRemoved = true;
        }
    }
    if (s.hookDepth == 0 && s.hooksRemoved) EraseRemovedHooks();
}

void SendApplicationQuit() {
    // A copy: a handler may enable, disable or destroy behaviours.
    std::vector<Ref<MonoBehaviour>> receivers;
    for (MonoBehaviour* b : L().lists[kAllList].items)
        if (b) receivers.push_back(MakeRef(b));
    for (const Ref<MonoBehaviour>& b : receivers) {
        if (!b || !b->isActiveAndEnabled()) continue;
        const MessageEntry* entry = MessageTable::Find(kApplicationQuitMessage, *b, false);
        if (!entry || entry->takesArgument) continue;
        Guarded(b.get(), [&] { entry->call(*b, nullptr); });
    }
}

size_t PlayerLoop::activeBehaviourCount() {
    const auto& all = L().lists[kAllList];
    return all.items.size() - all.removed;
}

size_t PlayerLoop::updatingBehaviourCount() {
    const auto& list = L().lists[kUpdateList];
    return list.items.size() - list.removed;
}

size_t PlayerLoop::runningCoroutineCount() {
    const auto& s = L();
    return s.coroutines.size() - s.finishedCoroutines;
}

void PlayerLoop::ForEachRunningCoroutine(const std::function<void(const MonoBehaviour*, const std::string&)>& visit) {
    static const std::string kNoName;
    for (const CoroutineRecord* r : L().coroutines) {
        if (r->finished) continue;
        visit(r->owner.get(), r->extra ? r->extra->name : kNoName);
    }
}

void PlayerLoop::Reset() {
    auto& s = L();
    for (MonoBehaviour* b : s.lists[kAllList].items) {
        if (!b) continue;
        b->inLoop_ = false;
        for (int& slot : b->Loop().loopSlot) slot = -1;
    }
    // A frame's destructor may start coroutines; those are dropped too.
    for (size_t i = 0; i < s.coroutines.size(); ++i) {
        CoroutineRecord* r = s.coroutines[i];
        if (r->listOwner) PlayerLoop::ForgetOwner(r->listOwner);
        r->finished = true;
        r->DestroyFrames();
    }
    for (CoroutineRecord* r : s.coroutines) Pool().Release(r);
    s = LoopState{};
    Time::Reset();
}

}  // namespace engine
