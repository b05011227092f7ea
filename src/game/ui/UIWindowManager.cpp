/*
 * Moves windows between one current slot and a stack of covered ones. Showing covers and pushes
 * the current window, then shows the next, either at once or from a coroutine that waits out the
 * covered window's transition. While that coroutine runs, the covered window is both current_ and
 * the top of covered_, and Back, CloseAll and openCount treat this state separately. A running
 * delayedShow_ is the only mark of it, so the handle has to be reset whenever the wait ends.
 */
#include "game/ui/UIWindowManager.h"

#include <algorithm>

#include "platform/scene/SceneManager.h"

namespace longhaul {

void UIWindow::Show(std::shared_ptr<WindowData> windowData) {
    data = std::move(windowData);
    visible = true;
    gameObject()->SetActive(true);
}

void UIWindow::Hide() {
    visible = false;
    gameObject()->SetActive(false);
}

void UIWindow::OnCovered() {
    visible = false;
    gameObject()->SetActive(false);
}

void UIWindow::OnUncovered() {
    visible = true;
    gameObject()->SetActive(true);
}

void UIWindow::BringToFront() { transform()->SetAsLastSibling(); }

// Unlike the base window, the animated one leaves its object's active state alone and lets the
// animator play the change. Without an animator only the flag, the data and the sibling order
// change.
void UIAnimatedWindow::Show(std::shared_ptr<WindowData> windowData) {
    data = std::move(windowData);
    visible = true;
    BringToFront();
    if (animator) animator->SetBool(openParameter, true);
}

void UIAnimatedWindow::Hide() {
    visible = false;
    if (animator) animator->SetBool(openParameter, false);
}

void UIAnimatedWindow::OnCovered() {
    visible = false;
    // Only the trigger is set. The open flag keeps the value Show gave it, so the animator can
    // tell a covered window from a hidden one.
    if (animator) animator->SetTrigger(coverTrigger);
}

void UIAnimatedWindow::OnUncovered() {
    visible = true;
    BringToFront();
    if (animator) animator->SetTrigger(uncoverTrigger);
}

void UIAnimatedWindow::SendToBack() { transform()->SetAsFirstSibling(); }

Ref<UIWindowManager> UIWindowManager::GetInstance() { return Object::FindObjectOfType<UIWindowManager>(); }

void UIWindowManager::Awake() {
    covered_.clear();
    current_ = nullptr;
}

void UIWindowManager::Start() {
    if (initialWindow) ShowWithData(initialWindow, nullptr);
}

void UIWindowManager::OnDisable() {
    // The engine stops the delayed show with the object; the window waiting is never shown.
    CancelPendingShow();
}

Ref<UIWindow> UIWindowManager::FindWindow(std::string_view name) const {
    for (const NamedWindow& entry : windows) {
        if (entry.name == name) return entry.window;
    }
    return nullptr;
}

void UIWindowManager::ShowWithData(const Ref<UIWindow>& window, std::shared_ptr<WindowData> windowData) {
    if (!window) {
        Debug::LogError("UIWindowManager.ShowWithData: the window is missing", this);
        return;
    }
    if (ShowPending()) {
        // The covered window is already stacked and announced closed: only the window to come changes.
        pending_ = window;
        pendingData_ = std::move(windowData);
        return;
    }
    if (current_) {
        Ref<UIWindow> covered = current_;
        covered->OnCovered();
        covered_.push_back(covered);
        float delay = 0.0f;
        // A plain window, or a transition time of 0 or less, leaves the delay at 0, and the next
        // window is shown within this call.
        if (auto* animated = dynamic_cast<UIAnimatedWindow*>(covered.get()); animated && animated->transitionTime > 0.0f) {
            delay = animated->transitionTime;
        }
        RaiseClosed();
        if (delay != 0.0f) {
            pending_ = window;
            pendingData_ = std::move(windowData);
            delayedShow_ = StartCoroutine(ShowAfterDelay(delay));
            return;
        }
    }
    // Set before Show and the opened event, so a handler that asks for the current window gets the
    // new one.
    current_ = window;
    window->Show(std::move(windowData));
    RaiseOpened();
}

IEnumerator UIWindowManager::ShowAfterDelay(float delay) {
    co_yield WaitForSeconds(delay);
    // The pending state is taken out and cleared before Show and the opened event. With the handle
    // still set, a handler calling Back or ShowWithData could be taken for one acting during the
    // wait.
    Ref<UIWindow> window = pending_;
    std::shared_ptr<WindowData> windowData = std::move(pendingData_);
    pending_ = nullptr;
    delayedShow_ = Coroutine();
    if (!window) co_return;  // destroyed while waiting
    current_ = window;
    window->Show(std::move(windowData));
    RaiseOpened();
}

void UIWindowManager::CancelPendingShow() {
    if (delayedShow_.IsRunning()) StopCoroutine(delayedShow_);
    delayedShow_ = Coroutine();
    pending_ = nullptr;
    pendingData_.reset();
}

void UIWindowManager::Back() {
    // Drops windows destroyed while covered, so that the one brought back below is not a dead
    // reference.
    PruneStack();
    if (ShowPending()) {
        // The covered window is still current and on top of the stack: it comes back.
        CancelPendingShow();
        // Only opened is raised here, because closed already went out when this window was
        // covered.
        if (!covered_.empty()) {
            current_ = covered_.back();
            covered_.pop_back();
            current_->OnUncovered();
            RaiseOpened();
        }
        return;
    }
    if (!current_ && covered_.empty()) return;
    if (current_) {
        Ref<UIWindow> closing = current_;
        current_ = nullptr;
        closing->Hide();
        RaiseClosed();
    }
    if (covered_.empty()) return;
    // With A covered and B current, B is hidden and closed is raised, then A leaves the stack,
    // becomes current and opened is raised.
    current_ = covered_.back();
    covered_.pop_back();
    current_->OnUncovered();
    RaiseOpened();
}

void UIWindowManager::CloseAll() {
    PruneStack();
    if (ShowPending()) {
        // The covered window was announced closed when it was covered; it stays covered.
        CancelPendingShow();
        covered_.clear();
        current_ = nullptr;
        return;
    }
    if (current_) {
        Ref<UIWindow> closing = current_;
        current_ = nullptr;
        closing->Hide();
        RaiseClosed();
    }
    covered_.clear();
}

void UIWindowManager::LoadScene(std::string_view name) { SceneManager::LoadScene(name, LoadSceneMode::Single); }

int UIWindowManager::openCount() const {
    const auto alive = std::count_if(covered_.begin(), covered_.end(), [](const Ref<UIWindow>& w) { return bool(w); });
    // During a delayed show the covered window sits in both places and must count once: A covered
    // with B waiting gives 1, and 2 once B is shown. ShowPending is part of the test because a
    // window shown over itself also tops the stack, and then both entries count.
    const bool currentStacked = current_ && !covered_.empty() && covered_.back() == current_ && ShowPending();
    return static_cast<int>(alive) + (current_ && !currentStacked ? 1 : 0);
}

void UIWindowManager::RaiseOpened() const {
    if (raiseEvents) RaiseOnWindowOpened();
}

void UIWindowManager::RaiseClosed() const {
    if (raiseEvents) RaiseOnWindowClosed();
}

void UIWindowManager::PruneStack() {
    covered_.erase(std::remove_if(covered_.begin(), covered_.end(), [](const Ref<UIWindow>& w) { return !w; }),
                   covered_.end());
}

ENGINE_REFLECT_DEFINE(UIWindow, "UIWindow", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(UIToggleWindow, "UIToggleWindow", Base<UIWindow>());
ENGINE_REFLECT_DEFINE(UIAnimatedWindow, "UIAnimatedWindow", Base<UIWindow>(), Field("animator", &UIAnimatedWindow::animator),
                      Field("transitionTime", &UIAnimatedWindow::transitionTime),
                      Field("openParameter", &UIAnimatedWindow::openParameter),
                      Field("coverTrigger", &UIAnimatedWindow::coverTrigger),
                      Field("uncoverTrigger", &UIAnimatedWindow::uncoverTrigger));
ENGINE_REFLECT_DEFINE(UIWindowManager::NamedWindow, "UIWindowManager+NamedWindow",
                      Field("name", &UIWindowManager::NamedWindow::name),
                      Field("window", &UIWindowManager::NamedWindow::window));
ENGINE_REFLECT_DEFINE(UIWindowManager, "UIWindowManager", Base<MonoBehaviour>(),
                      Field("initialWindow", &UIWindowManager::initialWindow),
                      Field("raiseEvents", &UIWindowManager::raiseEvents),
                      Field("windows", &UIWindowManager::windows));

}  // namespace longhaul
