#pragma once
// The stacked window system: full-screen menus are windows; the scene's UIWindowManager keeps
// them in a stack. Showing a window covers the current one and pushes it; going back hides the
// current one and uncovers the one below. Two parameterless static events announce every change
// of the visible top window (the game manager pauses and resumes on them):
//     show over another window   closed, then opened
//     show with none open        opened
//     back to a covered window   closed, then opened
//     back from the last window  closed
//     close all                  closed
// A manager raises them only while its raiseEvents flag is set (off by default; scenes set it).
//
// Covering an animated window with a transition time delays the new window's show by that many
// seconds of scaled time (the covering animation plays meanwhile). During that wait a Back or a
// CloseAll cancels the pending show (Back returns to the covered window), and another Show only
// replaces the window waiting to be shown. After a Back from the last window no window is current.
#include <any>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

// What a caller hands to the window it shows, by key; none for a plain Show.
using WindowData = std::map<std::string, std::any>;

// One full-screen window. The base is shown and hidden by activating its object (the toggle
// window's reactions), so plain windows authored as "UIWindow" keep working.
class UIWindow : public MonoBehaviour {
public:
    // True while this window is the top window.
    bool visible = false;
    // The data of the last Show; none for a plain Show.
    std::shared_ptr<WindowData> data;

    // Made the top window, with the caller's data.
    virtual void Show(std::shared_ptr<WindowData> windowData);
    // Closed.
    virtual void Hide();
    // Another window was opened on top of it.
    virtual void OnCovered();
    // The window above it was closed; it is on top again.
    virtual void OnUncovered();

    // Second names of Show and Hide.
    void ShowWindow(std::shared_ptr<WindowData> windowData) { Show(std::move(windowData)); }
    void HideWindow() { Hide(); }

    // Drawn above its siblings: the last sibling of its parent.
    void BringToFront();
};

// Shown, hidden, covered and uncovered by activating and deactivating its object.
class UIToggleWindow : public UIWindow {};

// A window whose look follows its animator: the open flag and the cover and uncover triggers.
class UIAnimatedWindow : public UIWindow {
public:
    Ref<Animator> animator;
    // Seconds the covering animation takes; the manager shows the next window this much later.
    float transitionTime = 1.0f;
    // Parameter names of the animator.
    std::string openParameter = "Open";
    std::string coverTrigger = "Cover";
    std::string uncoverTrigger = "Uncover";

    void Show(std::shared_ptr<WindowData> windowData) override;
    void Hide() override;
    void OnCovered() override;
    void OnUncovered() override;

    // Drawn below its siblings: the first sibling of its parent.
    void SendToBack();
};

class UIWindowManager : public MonoBehaviour {
public:
    // A window that callers look up by name.
    struct NamedWindow {
        std::string name;
        Ref<UIWindow> window;
    };

    using WindowOpenedHandler = Action<>;
    using WindowClosedHandler = Action<>;

    // Shown at Start when set.
    Ref<UIWindow> initialWindow;
    // Whether this manager raises the window events.
    bool raiseEvents = false;
    std::vector<NamedWindow> windows;

    // A window became the top window (shown or uncovered).
    LONGHAUL_HUB_EVENT(OnWindowOpened, WindowOpenedHandler)
    // The top window stopped being on top (covered, or closed by Back or CloseAll).
    LONGHAUL_HUB_EVENT(OnWindowClosed, WindowClosedHandler)
    LONGHAUL_HUB_ALIAS(WindowOpened, OnWindowOpened)
    LONGHAUL_HUB_ALIAS(WindowClosed, OnWindowClosed)

    // The active manager of the loaded scenes, searched on every call; none when there is none.
    static Ref<UIWindowManager> GetInstance();

    // The window of the first entry named exactly `name`; none when no entry matches.
    Ref<UIWindow> FindWindow(std::string_view name) const;

    void Show(const Ref<UIWindow>& window) { ShowWithData(window, nullptr); }
    // Covers the current window (pushing it) and shows `window` with the data, after the covered
    // window's transition time when it is animated. A null or destroyed window is refused with an
    // error line and changes nothing. A window already current or stacked is stacked once more.
    void ShowWithData(const Ref<UIWindow>& window, std::shared_ptr<WindowData> windowData);
    // Hides the current window and uncovers the one below; nothing when no window is open.
    void Back();
    // Hides the current window and forgets every covered one (they stay covered).
    void CloseAll();
    // Loads the named scene in single mode, which ends this manager with its scene.
    void LoadScene(std::string_view name);

    // The top window; none when no window is open. While a delayed show waits, the covered
    // window, which is also on top of the stack.
    Ref<UIWindow> currentWindow() const { return current_; }
    Ref<UIWindow> current() const { return current_; }
    // The covered windows, the most recently covered last.
    const std::vector<Ref<UIWindow>>& windowStack() const { return covered_; }
    // The window waiting for its delayed show; none when no show waits.
    Ref<UIWindow> pendingWindow() const { return delayedShow_.IsRunning() ? pending_ : Ref<UIWindow>(); }
    // Open windows, the top one included.
    int openCount() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    IEnumerator ShowAfterDelay(float delay);
    bool ShowPending() const { return delayedShow_.IsRunning(); }
    void CancelPendingShow();
    void RaiseOpened() const;
    void RaiseClosed() const;
    // Drops destroyed windows from the covered stack.
    void PruneStack();

    Ref<UIWindow> current_;
    std::vector<Ref<UIWindow>> covered_;
    Ref<UIWindow> pending_;
    std::shared_ptr<WindowData> pendingData_;
    Coroutine delayedShow_;
};

ENGINE_REFLECT_DECLARE(UIWindow);
ENGINE_REFLECT_DECLARE(UIToggleWindow);
ENGINE_REFLECT_DECLARE(UIAnimatedWindow);
ENGINE_REFLECT_DECLARE(UIWindowManager::NamedWindow);
ENGINE_REFLECT_DECLARE(UIWindowManager);

}  // namespace longhaul
