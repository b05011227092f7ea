#include "game/ui/UIWindowManager.h"

#include <algorithm>

namespace longhaul {

void UIWindow::ShowWindow(std::shared_ptr<WindowData> windowData) {
    data = std::move(windowData);
    visible = true;
    gameObject()->SetActive(true);
}

void UIWindow::HideWindow() {
    visible = false;
    gameObject()->SetActive(false);
}

Ref<UIWindowManager> UIWindowManager::GetInstance() { return Object::FindObjectOfType<UIWindowManager>(); }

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
    if (current_) {
        covered_.push_back(current_);
        if (current_ != window) current_->HideWindow();
        RaiseClosed();
    }
    current_ = window;
    window->ShowWindow(std::move(windowData));
    RaiseOpened();
}

void UIWindowManager::Back() {
    PruneStack();
    if (!current_ && covered_.empty()) return;
    if (current_) current_->HideWindow();
    current_ = nullptr;
    RaiseClosed();
    if (covered_.empty()) return;
    current_ = covered_.back();
    covered_.pop_back();
    current_->ShowWindow(current_->data);
    RaiseOpened();
}

void UIWindowManager::CloseAll() {
    PruneStack();
    if (!current_ && covered_.empty()) return;
    if (current_) current_->HideWindow();
    current_ = nullptr;
    covered_.clear();
    RaiseClosed();
}

int UIWindowManager::openCount() const {
    const auto alive = std::count_if(covered_.begin(), covered_.end(), [](const Ref<UIWindow>& w) { return bool(w); });
    return static_cast<int>(alive) + (current_ ? 1 : 0);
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
ENGINE_REFLECT_DEFINE(UIWindowManager::NamedWindow, "UIWindowManager+NamedWindow",
                      Field("name", &UIWindowManager::NamedWindow::name),
                      Field("window", &UIWindowManager::NamedWindow::window));
ENGINE_REFLECT_DEFINE(UIWindowManager, "UIWindowManager", Base<MonoBehaviour>(),
                      Field("raiseEvents", &UIWindowManager::raiseEvents),
                      Field("windows", &UIWindowManager::windows));

}  // namespace longhaul
