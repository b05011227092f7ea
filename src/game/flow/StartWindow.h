#pragma once
// The menu's start window: a name field with New career and Continue over the menu's GameStarter.
// New career starts a career under the typed name even when a last one exists (that one stays in
// its save folder); with no name typed it does nothing. Continue takes up the last career, and is
// not interactable without one. A typed name that PlayerNameRule refuses starts nothing: one
// error line says why. Either loads the game scene once a career is current.
// Closing the window that way counts a launch for the rate popup; while the popup then shows a
// panel, the game scene waits for the player's answer (the menu, popup included, is replaced).
#include <string_view>

#include "game/Platform.h"
#include "game/flow/GameStarter.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"

namespace longhaul {

class RateAppPopup;

class StartWindow : public MonoBehaviour {
public:
    // A career continued with no name typed keeps this name should it have to start anew.
    static constexpr std::string_view kDefaultName = "Driver";

    Ref<GameStarter> starter;  // found among the loaded objects when unset
    Ref<InputField> nameField;
    Ref<Button> newCareerButton;
    Ref<Button> continueButton;

    // What the buttons do; each returns how the start went.
    GameStarter::Outcome NewCareer();
    GameStarter::Outcome Continue();

protected:
    void Start() override;

private:
    GameStarter::Outcome Play(std::string name, bool newCareer = false);
    bool NameAccepted(const std::string& name) const;
    IEnumerator LoadAfterRatePopup(Ref<RateAppPopup> popup, Ref<GameStarter> menu);
    Ref<GameStarter> FindStarter();
};

ENGINE_REFLECT_DECLARE(StartWindow);

}  // namespace longhaul
