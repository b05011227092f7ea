/*
 * Drives the rest popup from two truck events, zone triggers and engine state changes, which it
 * hears while enabled. Zone events decide whether the popup shows, and the engine decides which of
 * its two panels is active. Confirm charges the fee and hands the rest itself to the overlay,
 * which restores the profile when its bar has run.
 */
#include "game/screens/MeterARecoveryPopup.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/core/MeterEvents.h"
#include "game/events/TruckEvents.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/WorldManager.h"

namespace longhaul {

namespace {

void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void MeterARecoveryPopup::OnEnable() {
    TruckEvents::AddOnServiceZoneTrigger(this, &MeterARecoveryPopup::ApplyVisibility);
    TruckEvents::AddOnEngineStateChanged(this, &MeterARecoveryPopup::OnEngineStateChanged);
    CareerState* game = CareerContext::Get();
    // This copy feeds the slider in Update; Confirm looks the current profile up again before it
    // charges.
    profile = game ? game->profile : nullptr;
}

void MeterARecoveryPopup::OnDisable() {
    // Must name the same handlers as OnEnable, or a disabled popup would still be called.
    TruckEvents::RemoveOnServiceZoneTrigger(this, &MeterARecoveryPopup::ApplyVisibility);
    TruckEvents::RemoveOnEngineStateChanged(this, &MeterARecoveryPopup::OnEngineStateChanged);
}

void MeterARecoveryPopup::Update() {
    if (meterSlider && profile) meterSlider->SetValue(profile->GetMeterARatio());
}

void MeterARecoveryPopup::ShowEnginePanels(bool running) {
    // The two panels are set together, so one is on exactly when the other is off.
    SetActive(engineRunningPanel, running);
    SetActive(readyPanel, !running);
}

void MeterARecoveryPopup::Show() {
    PopupPanel::Show();
    // Comes before the engine check below, which needs the cached truck; with no truck the engine
    // counts as off and the ready panel shows.
    CacheGameData();
    ShowEnginePanels(playerTruck && playerTruck->IsEngineRunning());
}

void MeterARecoveryPopup::ApplyVisibility(int kind, Ref<Object>, int exited) {
    if (kind == kZoneKind) {
        inZone = exited == 0;
        if (inZone) {
            Show();
        } else {
            Hide();
        }
        return;
    }
    // Zones of other kinds matter only inside the own zone; elsewhere they must not open the
    // popup.
    if (!inZone) return;
    if (exited != 0) {
        Show();
    } else {
        Hide();
    }
}

void MeterARecoveryPopup::OnEngineStateChanged(int state) {
    if (state == EngineState::kStarted) ShowEnginePanels(true);
    if (state == EngineState::kStopped) ShowEnginePanels(false);
}

void MeterARecoveryPopup::Confirm() {
    CareerState* game = CareerContext::Get();
    if (!game || !game->profile) {
        Debug::LogError("MeterARecoveryPopup.Confirm: no current profile", this);
        return;
    }
    if (!service) Debug::LogWarning("MeterARecoveryPopup.Confirm: no service settings, the rest is free", this);
    // The fee goes in as a negative amount: a price of 500 adds -500, and missing settings add 0.
    InGameWallet::AddMoney(-(service ? service->price : 0), game->profile->GetStats()->money);
    if (overlay) {
        // 1 asks for a full rest. Play starts a routine and returns, so the lines below run while
        // the bar is still moving.
        overlay->Play(1);
    } else {
        Debug::LogError("MeterARecoveryPopup.Confirm: no time-skip overlay", this);
    }
    MeterEvents::TryRaiseOnMeterAChanged(game->profile->GetMeterARatio());
    Ref<WorldManager> world = WorldManager::GetInstance();
    if (world && game->truckObject) world->ShiftOrigin(game->truckObject->transform()->position());
    Hide();
}

ENGINE_REFLECT_DEFINE(MeterARecoveryPopup, "MeterARecoveryPopup", Base<RestZonePopupView>(),
                      Field("engineRunningPanel", &MeterARecoveryPopup::engineRunningPanel),
                      Field("readyPanel", &MeterARecoveryPopup::readyPanel), Field("overlay", &MeterARecoveryPopup::overlay),
                      Field("service", &MeterARecoveryPopup::service), Field("meterSlider", &MeterARecoveryPopup::meterSlider),
                      Field("inZone", &MeterARecoveryPopup::inZone));

}  // namespace longhaul
