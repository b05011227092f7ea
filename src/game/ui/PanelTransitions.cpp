/*
 * Fades an overlay image over the screen and runs queued callbacks once it is fully covered or
 * uncovered. Show and Hide pass to the scene's component, which starts, joins or reverses a fade
 * coroutine; its end sets the resting state and flushes the queue. If the screen is already in the
 * wanted state, or no component exists, the callback runs without a fade. The queue, the
 * transforms kept above the overlay and the flush guard are static, so they are shared by all
 * instances and outlive any one of them.
 */
#include "game/ui/PanelTransitions.h"

#include <algorithm>
#include <exception>
#include <string>

#include "game/ui/DialogBox.h"

namespace longhaul {

std::vector<PanelCallback>& PanelTransitions::Pending() {
    static std::vector<PanelCallback> pending;
    static ResetHook hook([] { pending.clear(); });
    return pending;
}

std::vector<Ref<Transform>>& PanelTransitions::KeepAbove() {
    static std::vector<Ref<Transform>> keep;
    static ResetHook hook([] { keep.clear(); });
    return keep;
}

// True while Flush is running callbacks, since a callback may itself call Show or Hide and reach
// Flush again.
bool& PanelTransitions::Flushing() {
    static bool flushing = false;
    static ResetHook hook([] { flushing = false; });
    return flushing;
}

void PanelTransitions::Awake() {
    if (!overlay) overlay = GetComponent<Image>();
    if (overlay) {
        overlay->SetEnabled(false);
        overlay->color.a = 0.0f;
    }
}

// The stopped coroutine can no longer flush, so this is where its callbacks still get their turn.
void PanelTransitions::OnDestroy() {
    // Queued callbacks of this scene's fade run now, as without a component.
    if (runningFade_.IsRunning()) StopCoroutine(runningFade_);
    runningFade_ = Coroutine();
    Flush(false);
}

// Without a component the callback is run before this returns, and the returned coroutine is
// empty.
Coroutine PanelTransitions::Show(PanelCallback callback, const Ref<Transform>& keepAbove, float duration) {
    Ref<PanelTransitions> component = GetInstance();
    if (!component) return RunImmediately(std::move(callback), nullptr);
    return component->BeginShow(std::move(callback), keepAbove, duration);
}

Coroutine PanelTransitions::Hide(PanelCallback callback, const Ref<Transform>& keepAbove, float duration) {
    Ref<PanelTransitions> component = GetInstance();
    if (!component) return RunImmediately(std::move(callback), nullptr);
    return component->BeginHide(std::move(callback), keepAbove, duration);
}

// 0 keeps the current duration; a positive value replaces it for later fades too.
void PanelTransitions::TakeDuration(float requested) {
    if (requested < 0.0f) {
        Debug::Log("PanelTransitions: a negative fade duration (" + std::to_string(requested) + ") is ignored", this);
        return;
    }
    if (requested != 0.0f) duration = requested;
}

// Reverses a running fade-out, joins a running fade-in, or starts a new one. A joined fade keeps
// the length it was started with.
Coroutine PanelTransitions::BeginShow(PanelCallback callback, const Ref<Transform>& keepAbove, float requested) {
    TakeDuration(requested);
    if (keepAbove) KeepAbove().push_back(keepAbove);
    switch (fadeState) {
        case FadingOut:
            if (runningFade_.IsRunning()) StopCoroutine(runningFade_);
            // Callbacks of the interrupted hide run before the new one is queued, so they are not
            // held until the end of the opposite fade.
            FlushPending();
            runningFade_ = Coroutine();
            keepOnTop = true;
            runningFade_ = StartCoroutine(FadeIn(duration));
            break;
        case Covered:
            return RunImmediately(std::move(callback), this);
        default:
            if (!runningFade_.IsRunning()) {
                keepOnTop = true;
                runningFade_ = StartCoroutine(FadeIn(duration));
            }
            break;
    }
    // Queuing after the start is early enough: FadeIn yields at least once before it flushes.
    if (callback) Pending().push_back(std::move(callback));
    fadeState = FadingIn;
    return runningFade_;
}

// Mirror of BeginShow: a running fade-in is stopped and its callbacks run first, and an uncovered
// screen runs the callback at once.
Coroutine PanelTransitions::BeginHide(PanelCallback callback, const Ref<Transform>& keepAbove, float requested) {
    TakeDuration(requested);
    if (keepAbove) KeepAbove().push_back(keepAbove);
    switch (fadeState) {
        case FadingIn:
            if (runningFade_.IsRunning()) StopCoroutine(runningFade_);
            FlushPending();
            runningFade_ = Coroutine();
            keepOnTop = true;
            runningFade_ = StartCoroutine(FadeOut(duration));
            break;
        case Uncovered:
            return RunImmediately(std::move(callback), this);
        default:
            if (!runningFade_.IsRunning()) {
                keepOnTop = true;
                runningFade_ = StartCoroutine(FadeOut(duration));
            }
            break;
    }
    fadeState = FadingOut;
    if (callback) Pending().push_back(std::move(callback));
    return runningFade_;
}

// The last sibling is drawn on top, so the order here is overlay, dialog box, then the kept
// transforms in the order they were added. The fades repeat it at each step, which also covers
// panels added meanwhile.
void PanelTransitions::KeepOnTop() {
    if (!keepOnTop) return;
    if (overlay) overlay->transform()->SetAsLastSibling();
    if (Ref<DialogBox> box = DialogBox::GetInstance()) box->transform()->SetAsLastSibling();
    for (const Ref<Transform>& t : KeepAbove()) {
        if (t) t->SetAsLastSibling();
    }
}

void PanelTransitions::SetAlpha(float value) {
    if (overlay) overlay->color.a = value;
}

IEnumerator PanelTransitions::FadeIn(float d) {
    if (overlay) overlay->SetEnabled(true);
    // Starts from the present alpha so that a reversed fade does not jump: alpha 0.4 with 0.5 s
    // begins at 0.2 and has 0.3 s left. A duration of 0 skips the loop and its division.
    float elapsed = alpha() * d;
    while (elapsed < d) {
        KeepOnTop();
        elapsed += std::min(Time::deltaTime(), d);
        SetAlpha(std::clamp(elapsed / d, 0.0f, 1.0f));
        co_yield nullptr;
    }
    SetAlpha(1.0f);
    // Leaves one frame at full cover before the callbacks change what lies beneath.
    co_yield nullptr;
    // Handle and state are settled before the flush, so a callback that calls Hide finds a covered
    // screen and starts a fresh fade-out.
    runningFade_ = Coroutine();
    fadeState = Covered;
    FlushPending();
}

IEnumerator PanelTransitions::FadeOut(float d) {
    if (overlay) overlay->SetEnabled(true);
    // Counts down from the present alpha, so a half-covered screen needs half the duration.
    float remaining = alpha() * d;
    while (remaining > 0.0f) {
        KeepOnTop();
        remaining -= std::max(Time::deltaTime(), 0.0f);
        SetAlpha(std::clamp(remaining / d, 0.0f, 1.0f));
        co_yield nullptr;
    }
    SetAlpha(0.0f);
    co_yield nullptr;
    runningFade_ = Coroutine();
    // Switched off only once fully transparent, and before the callbacks run.
    if (overlay) overlay->SetEnabled(false);
    fadeState = Uncovered;
    FlushPending();
}

IEnumerator PanelTransitions::WaitEndOfFrame() { co_yield WaitForEndOfFrame(); }

// Queues the callback and flushes at once, along with whatever else is waiting. With a component
// the caller gets a coroutine lasting until the end of the frame, so it can be yielded on like a
// fade.
Coroutine PanelTransitions::RunImmediately(PanelCallback callback, PanelTransitions* component) {
    if (callback) Pending().push_back(std::move(callback));
    if (component) {
        Flush(true);
        return component->StartCoroutine(component->WaitEndOfFrame());
    }
    Flush(false);
    return Coroutine();
}

void PanelTransitions::FlushPending() { Flush(bool(GetInstance())); }

// Runs the queued callbacks in one of two orders. Newest first, a queue of A, B, C runs C, B, A,
// and a D queued by C stays for a later flush. Oldest first, the loop goes on until the queue is
// empty, including entries added on the way. A nested call returns at once.
void PanelTransitions::Flush(bool newestFirst) {
    bool& flushing = Flushing();
    if (flushing) return;
    flushing = true;
    std::vector<PanelCallback>& pending = Pending();
    auto run = [](const PanelCallback& entry) {
        if (entry.hasTarget && !entry.target) return;  // its owner is gone
        // An exception must not leave this function, or the guard would stay set and block every
        // later flush.
        try {
            if (entry.action) entry.action();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("PanelTransitions: a fade callback failed: ") + e.what());
        } catch (...) {
            Debug::LogError("PanelTransitions: a fade callback failed");
        }
    };
    if (newestFirst) {
        // The queue as it is now, from the last entry down; entries queued meanwhile wait.
        for (size_t i = pending.size(); i-- > 0;) {
            // Moved out and erased before it runs, because the callback may add to the queue and
            // reallocate it.
            PanelCallback entry = std::move(pending[i]);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            run(entry);
        }
    } else {
        while (!pending.empty()) {
            PanelCallback entry = std::move(pending.front());
            pending.erase(pending.begin());
            run(entry);
        }
    }
    // Kept transforms last for one flush; a later fade has to name them again.
    KeepAbove().clear();
    flushing = false;
}

// Passes this object as the callback's owner, so the entry is skipped if the tester is gone by
// then.
void PanelTransitionsTester::FadeInTest() {
    PanelTransitions::Show(PanelCallback(MakeRef<Object>(this), [] { Debug::Log("PanelTransitionsTester: faded in"); }),
                           nullptr, duration);
}

void PanelTransitionsTester::FadeOutTest() {
    PanelTransitions::Hide(PanelCallback(MakeRef<Object>(this), [] { Debug::Log("PanelTransitionsTester: faded out"); }),
                           nullptr, duration);
}

void PanelTransitionsTester::Start() { StartCoroutine(Loop()); }

// Alternates show and hide endlessly, waiting on each returned coroutine. The null callbacks are
// not queued, and the logged times bracket the show fade.
IEnumerator PanelTransitionsTester::Loop() {
    while (true) {
        Debug::Log("PanelTransitionsTester: " + std::to_string(Time::realtimeSinceStartup()));
        co_yield nullptr;
        co_yield PanelTransitions::Show(nullptr, nullptr, duration);
        Debug::Log("PanelTransitionsTester: " + std::to_string(Time::realtimeSinceStartup()));
        co_yield nullptr;
        co_yield PanelTransitions::Hide(nullptr, nullptr, duration);
    }
}

// The member fadeState is reflected under the name "state", so renaming the member leaves the
// reflected name as it is.
ENGINE_REFLECT_DEFINE(PanelTransitions, "PanelTransitions", Base<MonoBehaviour>(), Field("state", &PanelTransitions::fadeState),
                      Field("overlay", &PanelTransitions::overlay), Field("duration", &PanelTransitions::duration),
                      Field("keepOnTop", &PanelTransitions::keepOnTop));
ENGINE_REFLECT_DEFINE(PanelTransitionsTester, "PanelTransitionsTester", Base<MonoBehaviour>(),
                      Field("duration", &PanelTransitionsTester::duration));

}  // namespace longhaul
