/*
 * Turns the two menu buttons into a started career and a loaded game scene. NewCareer and Continue
 * differ in how they treat the typed name, then both go through Play, which passes the name to the
 * GameStarter, counts the launch and loads the scene now or after the rate popup.
 */
#include "game/flow/StartWindow.h"

#include "game/flow/GameManager.h"
#include "game/flow/PlayerNameRule.h"
#include "game/ui/RateAppPopup.h"

namespace longhaul {

void StartWindow::Start() {
    // The listeners test this reference on each click, so a click does nothing once it is empty.
    Ref<StartWindow> self = MakeRef(this);
    if (newCareerButton)
        newCareerButton->onClick.AddListener([self] {
            if (self) self->NewCareer();
        });
    if (continueButton) {
        // Evaluated once, at start; Continue() therefore asks again when it runs.
        continueButton->interactable = GameStarter::HasCareerToContinue();
        continueButton->onClick.AddListener([self] {
            if (self) self->Continue();
        });
    }
}

Ref<GameStarter> StartWindow::FindStarter() {
    if (!starter) starter = Object::FindObjectOfType<GameStarter>();
    if (!starter) Debug::LogError("The start window finds no game starter", this);
    return starter;
}

GameStarter::Outcome StartWindow::NewCareer() {
    const std::string name = nameField ? nameField->text() : std::string();
    if (name.empty() || !NameAccepted(name)) return GameStarter::Outcome::Nothing;
    // The last career is kept; the slot names the new one once it is saved.
    return Play(name, true);
}

GameStarter::Outcome StartWindow::Continue() {
    if (!GameStarter::HasCareerToContinue()) return GameStarter::Outcome::Nothing;
    const std::string typed = nameField ? nameField->text() : std::string();
    // An empty name skips the check, which would refuse it, and becomes kDefaultName below.
    if (!typed.empty() && !NameAccepted(typed)) return GameStarter::Outcome::Nothing;
    return Play(typed.empty() ? std::string(kDefaultName) : typed);
}

bool StartWindow::NameAccepted(const std::string& name) const {
    const std::optional<std::string> problem = PlayerNameRule::Problem(name);
    if (problem) Debug::LogError("The start window refuses the typed name: " + *problem, this);
    return !problem;
}

GameStarter::Outcome StartWindow::Play(std::string name, bool newCareer) {
    Ref<GameStarter> menu = FindStarter();
    if (!menu) return GameStarter::Outcome::Nothing;
    // ChooseProfile takes no name, so it has to be set on the starter first.
    menu->nameField = std::move(name);
    const GameStarter::Outcome outcome = menu->ChooseProfile(newCareer);
    // Any other outcome goes back to the caller with no launch counted and no scene loaded.
    if (outcome != GameStarter::Outcome::Continued && outcome != GameStarter::Outcome::NewCareer) return outcome;
    Ref<RateAppPopup> popup = RateAppPopup::GetInstance();
    if (popup) popup->RegisterLaunch();
    if (popup && popup->IsShowingPanel()) {
        // The coroutine runs on this window, so the window has to live until the popup closes.
        // Play returns the outcome at once, before the scene is loaded.
        StartCoroutine(LoadAfterRatePopup(popup, menu));
    } else {
        menu->LoadGameScene();  // which replaces the menu, this window included
    }
    return outcome;
}

IEnumerator StartWindow::LoadAfterRatePopup(Ref<RateAppPopup> popup, Ref<GameStarter> menu) {
    // Frames pass while the popup holds the time scale at 0.
    while (popup && popup->IsShowingPanel()) co_yield nullptr;
    // Tested again because the starter may have gone during the wait.
    if (menu) menu->LoadGameScene();
}

ENGINE_REFLECT_DEFINE(StartWindow, "StartWindow", Base<MonoBehaviour>(), Field("starter", &StartWindow::starter),
                      Field("nameField", &StartWindow::nameField), Field("newCareerButton", &StartWindow::newCareerButton),
                      Field("continueButton", &StartWindow::continueButton));

}  // namespace longhaul
