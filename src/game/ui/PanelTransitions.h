#pragma once
// Full-screen fades that hide world changes: Show fades the overlay in to cover the screen, Hide
// fades it out; each request's callback runs when the fade that covers it completes, at once when
// the overlay is already in the wanted state. During a fade the overlay, then the dialog box, then
// the transforms callers asked to keep visible are put last among their siblings every frame.
// Without a component in the scene every request runs its callback at once.
//
// The callback queue and the keep-above list are static. The queue runs newest first with a
// component (oldest first without one) and is never re-entered: a callback that requests another
// fade while the queue runs only queues its own. A callback held with a target object is skipped
// once that object is destroyed; a throwing callback is logged and the others run. When the
// component is destroyed during a fade its queued callbacks run at once, so none is left for a
// later fade of another scene. Fades run on scaled time.
#include <functional>
#include <type_traits>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/Image.h"

namespace longhaul {

// A queued callback; with a target it is skipped once the target is destroyed.
struct PanelCallback {
    std::function<void()> action;
    Ref<Object> target;
    bool hasTarget = false;

    PanelCallback() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&>>>
    PanelCallback(F f) : action(std::move(f)) {}  // NOLINT: implicit from a callable
    PanelCallback(std::nullptr_t) {}                                   // NOLINT: no callback
    PanelCallback(const Ref<Object>& owner, std::function<void()> a) : action(std::move(a)), target(owner), hasTarget(true) {}
    explicit operator bool() const { return bool(action); }
};

class PanelTransitions : public SceneSingleton<PanelTransitions> {
public:
    enum State : int { FadingOut = 0, FadingIn = 1, Uncovered = 2, Covered = 3 };

    // 0 fading out, 1 fading in, 2 uncovered, 3 covered (serialized as "state").
    int fadeState = Uncovered;
    // Taken from this object in Awake when not set.
    Ref<Image> overlay;
    float duration = 1.0f;
    bool keepOnTop = true;

    // Cover the screen, then run the callback. A duration other than 0 becomes the length of this
    // and later fades; a negative one is ignored with a log line. Returns the fade covering the
    // request (a wait for the end of the frame when it completed at once; none without a
    // component).
    static Coroutine Show(PanelCallback callback, const Ref<Transform>& keepAbove = nullptr, float duration = 0.0f);
    // Uncover the screen, then run the callback.
    static Coroutine Hide(PanelCallback callback, const Ref<Transform>& keepAbove = nullptr, float duration = 0.0f);
    static Coroutine ShowKeeping(const Ref<Transform>& keepAbove) { return Show(nullptr, keepAbove); }
    static Coroutine HideKeeping(const Ref<Transform>& keepAbove) { return Hide(nullptr, keepAbove); }
    // Runs the queued callbacks.
    static void FlushPending();

    static int pendingCount() { return static_cast<int>(Pending().size()); }
    static const std::vector<Ref<Transform>>& keepAboveOverlay() { return KeepAbove(); }

    Coroutine BeginShow(PanelCallback callback, const Ref<Transform>& keepAbove, float duration);
    Coroutine BeginHide(PanelCallback callback, const Ref<Transform>& keepAbove, float duration);
    void KeepOnTop();
    const Coroutine& runningFade() const { return runningFade_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static std::vector<PanelCallback>& Pending();
    static std::vector<Ref<Transform>>& KeepAbove();
    static bool& Flushing();
    static void Flush(bool newestFirst);
    static Coroutine RunImmediately(PanelCallback callback, PanelTransitions* component);

    void TakeDuration(float requested);
    IEnumerator FadeIn(float d);
    IEnumerator FadeOut(float d);
    IEnumerator WaitEndOfFrame();
    void SetAlpha(float alpha);
    float alpha() const { return overlay ? overlay->color.a : 0.0f; }

    Coroutine runningFade_;
};

// Development aid: fades in and out in a loop, logging the real time of each step.
class PanelTransitionsTester : public MonoBehaviour {
public:
    float duration = 1.0f;

    void FadeInTest();
    void FadeOutTest();

protected:
    void Start() override;

private:
    IEnumerator Loop();
};

ENGINE_REFLECT_DECLARE(PanelTransitions);
ENGINE_REFLECT_DECLARE(PanelTransitionsTester);

}  // namespace longhaul
