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
// A manager raises them only while its raiseEvents flag is set. So far a window is shown by
// activating its object; animated and toggled windows come with the menu screens.
#include <any>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// What a caller hands to the window it shows, by key; none for a plain Show.
using WindowData = std::map<std::string, std::any>;

// One full-screen window.
class UIWindow : public MonoBehaviour {
public:
    // True while this window is the top window.
    bool visible = false;
    // The data of the last ShowWithData; none for a plain Show.
    std::shared_ptr<WindowData> data;

    // Makes the window the visible one (activates its object) with the data.
    virtual void ShowWindow(std::shared_ptr<WindowData> windowData);
    // Hides it (deactivates its object); also when it is only covered.
    virtual void HideWindow();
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

    // Whether this manager raises the window events.
    bool raiseEvents = true;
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
    // Covers the current window (pushing it) and shows `window` with the data. A null or
    // destroyed window is refused with an error line and changes nothing.
    void ShowWithData(const Ref<UIWindow>& window, std::shared_ptr<WindowData> windowData);
    // Hides the current window and uncovers the one below; nothing when no window is open.
    void Back();
    // Hides the current window and forgets every covered one; nothing when no window is open.
    void CloseAll();

    // The top window; none when no window is open.
    Ref<UIWindow> current() const { return current_; }
    // Open windows, the top one included.
    int openCount() const;

private:
    void RaiseOpened() const;
    void RaiseClosed() const;
    // Drops destroyed windows from the covered stack.
    void PruneStack();

    Ref<UIWindow> current_;
    std::vector<Ref<UIWindow>> covered_;
};

ENGINE_REFLECT_DECLARE(UIWindow);
ENGINE_REFLECT_DECLARE(UIWindowManager::NamedWindow);
ENGINE_REFLECT_DECLARE(UIWindowManager);

}  // namespace longhaul
