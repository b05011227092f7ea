#include "game/screens/TutorialWindow.h"

#include "game/core/SceneSingleton.h"
#include "game/ui/TutorialManager.h"

namespace longhaul {

Ref<TutorialWindow> TutorialWindow::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialWindow>()); }

void TutorialWindow::Show(const Ref<TutorialData>& page) {
    if (!page) return;
    currentPage = page;
    if (text) {
        text->text = page->text;
        if (page->textAlignment >= 0 && page->textAlignment <= static_cast<int>(TextAnchor::LowerRight))
            text->alignment = static_cast<TextAnchor>(page->textAlignment);
    }
    PopupObject()->SetActive(true);
}

void TutorialWindow::OnContinue() {
    const std::string next = currentPage ? currentPage->nextPageId : std::string();
    Close();
    if (!next.empty()) TutorialManager::ShowTutorial(next);
}

void TutorialWindow::Close() {
    currentPage = nullptr;
    if (popup) popup->SetActive(false);
}

ENGINE_REFLECT_DEFINE(TutorialWindow, "TutorialWindow", Base<MonoBehaviour>(), Field("popup", &TutorialWindow::popup),
                      Field("text", &TutorialWindow::text));

}  // namespace longhaul
