/*
 * Opens and closes a window whose account child depends on the current profile. Show and
 * OnUncovered both end in Open, which looks the profile up afresh, so a profile change made while
 * the window is up takes effect at the next opening.
 */
#include "game/ui/ProfileGatedWindow.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"

namespace longhaul {

void ProfileGatedWindow::Show(std::shared_ptr<WindowData> windowData) {
    data = std::move(windowData);
    visible = true;
    BringToFront();
    Open();
}

void ProfileGatedWindow::Hide() {
    visible = false;
    gameObject()->SetActive(false);
}

// The window data is left in place, so OnUncovered can reopen without being given it again.
void ProfileGatedWindow::OnCovered() {
    visible = false;
    gameObject()->SetActive(false);
}

void ProfileGatedWindow::OnUncovered() {
    visible = true;
    Open();
}

void ProfileGatedWindow::Open() {
    gameObject()->SetActive(true);
    if (!accountObject) return;
    CareerState* career = CareerContext::Get();
    const bool hasId = career && career->profile && !career->profile->GetId().empty();
    accountObject->gameObject()->SetActive(hasId);
}

ENGINE_REFLECT_DEFINE(ProfileGatedWindow, "ProfileGatedWindow", Base<UIWindow>(),
                      Field("accountObject", &ProfileGatedWindow::accountObject));

}  // namespace longhaul
