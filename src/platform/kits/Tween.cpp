/*
 * Runs timed changes on owner objects from one shared list of records. Value, Move and DelayedCall
 * fill a Record and pass it to Kit::Add, which gives it an id and registers the per-frame hook
 * when needed; the returned handle finds the record again by that id. Step advances the list,
 * eases the time fraction and calls the records' callbacks. Those callbacks may add or cancel
 * tweens, so cancelling only sets a dead flag and Step erases dead records after its loop, which
 * keeps indices valid meanwhile.
 */
#include "platform/kits/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {

float EvaluateTweenEase(int ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case static_cast<int>(TweenEase::InOutCubic):
            // Gives 0.0625 at t = 0.25 and 0.9375 at t = 0.75; the halves mirror each other and
            // meet at 0.5.
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case static_cast<int>(TweenEase::InOutElastic): {
            // The formula only comes near 0 and 1 at the ends, so those are returned exactly.
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            const float c = 2.0f * std::numbers::pi_v<float> / 4.5f;
            const float s = std::sin((20.0f * t - 11.125f) * c);
            // Both branches give 0.5 at t = 0.5, where s is -1. The result can leave 0..1: at t =
            // 0.4 it is about -0.12.
            return t < 0.5f ? -std::pow(2.0f, 20.0f * t - 10.0f) * s / 2.0f
                            : std::pow(2.0f, -20.0f * t + 10.0f) * s / 2.0f + 1.0f;
        }
        default:
            return t;
    }
}

namespace {

struct Record {
    int id = 0;
    Ref<Object> owner;
    float duration = 0.0f;
    float delay = 0.0f;
    float passed = 0.0f;
    int ease = static_cast<int>(TweenEase::Linear);
    bool unscaled = false;
    bool started = false;
    // Set on completion, cancellation, a failed callback or loss of the owner; Find skips the
    // record from then on.
    bool dead = false;
    // Applies the eased fraction; called at the first step after the delay (with the start) and
    // every step after.
    std::function<void(Record&, float)> apply;
    std::function<void(Record&)> onStart;  // reads start values when the tween begins
    std::function<void()> onComplete;
    Vector3 target;
    float lastValue = 0.0f;
};

struct Kit {
    std::vector<Record> records;
    int nextId = 0;
    int hookId = 0;

    static Kit& Get() {
        static Kit kit;
        return kit;
    }
    // Searches the list in order. The pointer holds only until the list grows, so callers use it
    // at once and don't keep it. Ids start at 1, so a default handle with id 0 finds nothing.
    Record* Find(int id) {
        for (Record& r : records) {
            if (r.id == id && !r.dead) return &r;
        }
        return nullptr;
    }
    TweenHandle Add(Record record) {
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::PreLateUpdate, [] { Tweens::Step(); });
        record.id = ++nextId;
        const int id = record.id;
        records.push_back(std::move(record));
        return TweenHandle(id);
    }
};

// Drops all tweens without calling their callbacks and zeroes hookId so that the next Add
// registers a hook again. nextId runs on, so a handle from before the reset can't match a new
// tween.
ResetHook g_reset([] {
    Kit& kit = Kit::Get();
    kit.records.clear();
    kit.hookId = 0;
});

// k isn't limited to 0..1, so an elastic ease carries the value past both ends.
template <class T>
T Lerp(const T& a, const T& b, float k) {
    return a + (b - a) * k;
}

Color LerpColor(const Color& a, const Color& b, float k) {
    return Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k);
}

Color Lerp(const Color& a, const Color& b, float k) { return LerpColor(a, b, k); }

// A tween of a value from `from` to `to` that hands each step's value to `onUpdate`.
template <class T>
TweenHandle AddValueTween(const Ref<Object>& owner, const T& from, const T& to, float seconds,
                          std::function<void(const T&)> onUpdate) {
    Record r;
    r.owner = owner;
    r.duration = seconds;
    r.apply = [from, to, update = std::move(onUpdate)](Record&, float k) {
        if (update) update(Lerp(from, to, k));
    };
    return Kit::Get().Add(std::move(r));
}

// Turns an exception into a log entry and a false result, so a failing callback doesn't break off
// the loop in Step.
bool RunGuarded(int id, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogError("Tweens: a callback of tween " + std::to_string(id) + " threw");
    }
    return false;
}

}  // namespace

bool TweenHandle::isActive() const { return Kit::Get().Find(id_) != nullptr; }

TweenHandle& TweenHandle::SetEase(int ease) {
    if (Record* r = Kit::Get().Find(id_)) r->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (Record* r = Kit::Get().Find(id_)) r->delay = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetIgnoreTimeScale(bool unscaled) {
    if (Record* r = Kit::Get().Find(id_)) r->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::SetOnComplete(std::function<void()> onComplete) {
    if (Record* r = Kit::Get().Find(id_)) r->onComplete = std::move(onComplete);
    return *this;
}

TweenHandle Tweens::Value(const Ref<Object>& owner, float from, float to, float seconds, std::function<void(float)> onUpdate) {
    Record r;
    r.owner = owner;
    r.duration = seconds;
    r.lastValue = from;
    r.apply = [from, to, update = std::move(onUpdate)](Record& self, float k) {
        // Stored before update runs, because a callback that adds tweens can grow the list and
        // leave self dangling.
        self.lastValue = Lerp(from, to, k);
        if (update) update(self.lastValue);
    };
    return Kit::Get().Add(std::move(r));
}

TweenHandle Tweens::Value(const Ref<Object>& owner, const Color& from, const Color& to, float seconds,
                          std::function<void(const Color&)> onUpdate) {
    return AddValueTween(owner, from, to, seconds, std::move(onUpdate));
}

TweenHandle Tweens::Value(const Ref<Object>& owner, const Vector2& from, const Vector2& to, float seconds,
                          std::function<void(const Vector2&)> onUpdate) {
    return AddValueTween(owner, from, to, seconds, std::move(onUpdate));
}

TweenHandle Tweens::Value(const Ref<Object>& owner, const Vector3& from, const Vector3& to, float seconds,
                          std::function<void(const Vector3&)> onUpdate) {
    return AddValueTween(owner, from, to, seconds, std::move(onUpdate));
}

namespace {
TweenHandle AddMove(const Ref<Transform>& transform, const Vector3& to, float seconds, bool local) {
    Record r;
    r.owner = transform;
    r.duration = seconds;
    r.target = to;
    // Shared by both callbacks and by the copies Step makes of apply. onStart fills it once the
    // delay is over, so the move begins where the transform is then, not where it was at creation.
    auto start = std::make_shared<Vector3>();
    r.onStart = [start, local](Record& self) {
        auto* t = static_cast<Transform*>(self.owner.get());
        *start = local ? t->localPosition() : t->position();
    };
    r.apply = [start, to, local](Record& self, float k) {
        auto* t = static_cast<Transform*>(self.owner.get());
        const Vector3 p = Lerp(*start, to, k);
        if (local) t->SetLocalPosition(p);
        else t->SetPosition(p);
    };
    return Kit::Get().Add(std::move(r));
}
}  // namespace

TweenHandle Tweens::Move(const Ref<Transform>& transform, const Vector3& to, float seconds) {
    return AddMove(transform, to, seconds, false);
}

TweenHandle Tweens::MoveLocal(const Ref<Transform>& transform, const Vector3& to, float seconds) {
    return AddMove(transform, to, seconds, true);
}

// With no duration, the first step that reaches the delay is also the last, so a call with 0
// seconds still waits for the next step.
TweenHandle Tweens::DelayedCall(const Ref<Object>& owner, float seconds, std::function<void()> action) {
    Record r;
    r.owner = owner;
    r.duration = 0.0f;
    r.delay = std::max(0.0f, seconds);
    r.onComplete = std::move(action);
    return Kit::Get().Add(std::move(r));
}

void Tweens::Cancel(int id) {
    if (Record* r = Kit::Get().Find(id)) r->dead = true;
}

void Tweens::Cancel(const Ref<Object>& owner) {
    for (Record& r : Kit::Get().records) {
        if (r.owner == owner) r.dead = true;
    }
}

void Tweens::CancelAll() {
    for (Record& r : Kit::Get().records) r.dead = true;
}

bool Tweens::IsTweening(int id) { return Kit::Get().Find(id) != nullptr; }

bool Tweens::IsTweening(const Ref<Object>& owner) {
    for (const Record& r : Kit::Get().records) {
        if (!r.dead && r.owner && r.owner == owner) return true;
    }
    return false;
}

// A tween whose owner is gone stays in the list until the next step, so the owner is tested too.
int Tweens::count() {
    const auto& records = Kit::Get().records;
    return static_cast<int>(std::count_if(records.begin(), records.end(), [](const Record& r) { return !r.dead && r.owner; }));
}

Vector3 Tweens::MoveTarget(int id) {
    const Record* r = Kit::Get().Find(id);
    return r ? r->target : Vector3();
}

float Tweens::LastValue(int id) {
    const Record* r = Kit::Get().Find(id);
    return r ? r->lastValue : 0.0f;
}

void Tweens::Step() {
    Kit& kit = Kit::Get();
    const float scaled = Time::deltaTime();
    const float unscaled = Time::unscaledDeltaTime();
    // Tweens added by callbacks of this step start with the next one.
    const size_t count = kit.records.size();
    for (size_t i = 0; i < count; ++i) {
        if (kit.records[i].dead) continue;
        if (!kit.records[i].owner) {
            kit.records[i].dead = true;  // owner destroyed: dropped silently
            continue;
        }
        Record& r = kit.records[i];
        r.passed += r.unscaled ? unscaled : scaled;
        if (r.passed < r.delay) continue;
        // Time beyond the delay counts: delay 1, duration 2 and passed 1.5 give t = 0.25. A zero
        // or negative duration ends at once, without a division.
        const float t = r.duration > 0.0f ? std::min(1.0f, (r.passed - r.delay) / r.duration) : 1.0f;
        const float k = EvaluateTweenEase(r.ease, t);
        bool ok = true;
        if (!r.started) {
            r.started = true;
            if (r.onStart) ok = RunGuarded(r.id, [&] { r.onStart(r); });
        }
        // Callbacks may add tweens (growing the list): reach the record by index afterwards.
        if (ok && kit.records[i].apply) {
            // A copy, because a callback that adds tweens can move the records and destroy the
            // function while it runs.
            auto apply = kit.records[i].apply;
            Record& self = kit.records[i];
            ok = RunGuarded(self.id, [&] { apply(self, k); });
        }
        // A callback may have cancelled its own tween, which then ends without onComplete.
        if (!ok || kit.records[i].dead) {
            kit.records[i].dead = true;
            continue;
        }
        if (t >= 1.0f) {
            // Marked before onComplete runs, so the tween already counts as ended inside that
            // callback. The function is moved out because the list may grow while it runs.
            kit.records[i].dead = true;
            std::function<void()> complete = std::move(kit.records[i].onComplete);
            // The update callback may have destroyed the owner, so it is tested again.
            if (complete && kit.records[i].owner) RunGuarded(kit.records[i].id, complete);
        }
    }
    std::erase_if(kit.records, [](const Record& r) { return r.dead; });
}

}  // namespace engine
