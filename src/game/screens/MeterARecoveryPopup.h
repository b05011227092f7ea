#pragma once
// The rest popup of a rest zone: shown while the truck is in the zone, with the confirm panel
// while the engine is off. Confirming pays the fee and plays the rest overlay with a full rest.
#include <memory>

#include "game/Platform.h"
#include "game/career/ServiceDefinition.h"
#include "game/ui/RestViews.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Slider.h"

namespace longhaul {

class PlayerProfile;
class TimeSkipOverlay;

class MeterARecoveryPopup : public RestZonePopupView {
public:
    // Shown while the engine runs.
    Ref<GameObject> engineRunningPanel;
    // Shown while the engine is off; holds the confirm button.
    Ref<GameObject> readyPanel;
    Ref<TimeSkipOverlay> overlay;
    Ref<ServiceDefinition> service;
    // Follows the meter-A ratio every frame.
    Ref<Slider> meterSlider;
    bool inZone = false;
    // The current profile, taken when the popup is enabled.
    std::shared_ptr<PlayerProfile> profile;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Shows the panel in front, caches the truck and shows the panel of its engine state.
    void Show() override;
    // Own zone entered: shows; left: hides. While inside it, a nested zone of another kind hides
    // the popup on entry and shows it again on exit. The zone data is not read.
    void ApplyVisibility(int kind, Ref<Object> zone, int exited) override;
    // 1 (started): the running panel; 3 (stopped): the ready panel; other states change nothing.
    void OnEngineStateChanged(int state);
    // Pays the fee (no balance check), plays the full rest, reports the meter, re-centres the
    // world on the truck and hides.
    void Confirm();

private:
    void ShowEnginePanels(bool running);
};

ENGINE_REFLECT_DECLARE(MeterARecoveryPopup);

}  // namespace longhaul
