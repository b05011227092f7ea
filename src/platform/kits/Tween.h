#pragma once
// The tween kit: values (float, Color, Vector2, Vector3) and transform moves that run over a time
// on an owner object, with an ease, a start delay, update and completion callbacks, and delayed
// calls. Every tween has a unique id (never 0); tweens are cancelled by id, by owner or all at
// once, and one owner may run several at a time. The kit steps once per frame after Update and
// coroutines (the PreLateUpdate phase), on scaled time unless a tween asks for unscaled time, so
// scaled tweens stand still while the game is paused. A tween whose owner was destroyed is
// dropped without calling its callbacks. A callback that throws is logged; that tween is dropped
// and the others go on.
//
// Eases, by number (t is the time fraction 0..1, the result the value fraction):
//    1  linear            t                                              (the default)
//    7  in-out cubic      4t^3 for t < 1/2, else 1 - (-2t + 2)^3 / 2
//   31  in-out elastic    -2^(20t - 10) sin((20t - 11.125) c) / 2 for t < 1/2,
//                         else 2^(-20t + 10) sin((20t - 11.125) c) / 2 + 1, with c = 2 pi / 4.5;
//                         exactly 0 at t = 0 and exactly 1 at t = 1
// An unknown number eases linearly.
#include <functional>

#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

class Transform;

enum class TweenEase : int { Linear = 1, InOutCubic = 7, InOutElastic = 31 };

// Evaluates ease `ease` at time fraction t (clamped to 0..1).
float EvaluateTweenEase(int ease, float t);

// Settings of one running tween, reached by its id; every setter does nothing once the tween
// has ended or was cancelled.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(int id) : id_(id) {}

    int id() const { return id_; }
    // True until the tween completed or was cancelled.
    bool isActive() const;

    TweenHandle& SetEase(int ease);
    TweenHandle& SetEase(TweenEase ease) { return SetEase(static_cast<int>(ease)); }
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetIgnoreTimeScale(bool unscaled);
    TweenHandle& SetOnComplete(std::function<void()> onComplete);

private:
    int id_ = 0;
};

class Tweens {
public:
    static TweenHandle Value(const Ref<Object>& owner, float from, float to, float seconds,
                             std::function<void(float)> onUpdate);
    static TweenHandle Value(const Ref<Object>& owner, const Color& from, const Color& to, float seconds,
                             std::function<void(const Color&)> onUpdate);
    static TweenHandle Value(const Ref<Object>& owner, const Vector2& from, const Vector2& to, float seconds,
                             std::function<void(const Vector2&)> onUpdate);
    static TweenHandle Value(const Ref<Object>& owner, const Vector3& from, const Vector3& to, float seconds,
                             std::function<void(const Vector3&)> onUpdate);
    // Moves the transform's world position (or local position) from where it is at the start.
    static TweenHandle Move(const Ref<Transform>& transform, const Vector3& to, float seconds);
    static TweenHandle MoveLocal(const Ref<Transform>& transform, const Vector3& to, float seconds);
    // Calls `action` once after `seconds`.
    static TweenHandle DelayedCall(const Ref<Object>& owner, float seconds, std::function<void()> action);

    static void Cancel(int id);
    static void Cancel(const Ref<Object>& owner);
    static void CancelAll();
    static bool IsTweening(int id);
    static bool IsTweening(const Ref<Object>& owner);
    // Running tweens (delayed ones included).
    static int count();
    // The target position of a move; zero for other tweens.
    static Vector3 MoveTarget(int id);
    // The latest value of a float value tween.
    static float LastValue(int id);

    // One step of every tween by the frame's time (the loop calls it; tests may too).
    static void Step();
};

}  // namespace engine
