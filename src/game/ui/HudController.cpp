/*
 * Keeps the driving HUD's panels, side menu, job hint, damage read-outs and meter in step with hub
 * events. Zone events show or hide a panel object, and the showing ones also open the side menu.
 * Damage is read afresh from the career profile in RefreshDamage, which sets text, fill and colour
 * together. Clock ticks feed the meter sliders, a fading warning and a count-up that borrows the
 * truck read-out for a while. Button actions go the other way: they raise hub events or charge the
 * wallet. The profile may be absent, in which case damage reads as 0 and a clock tick does
 * nothing.
 */
#include "game/ui/HudController.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckRecord.h"
#include "game/events/TruckEvents.h"
#include "game/ui/RestViews.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/ServicePopups.h"
#include "platform/kits/Tween.h"

namespace longhaul {

namespace {

// The two colours differ in alpha alone, so tweening between them fades the warning without
// changing its tint.
const Color kWarningClear{1, 1, 1, 0};
const Color kWarningFull{1, 1, 1, 1};

// Returns a borrowed pointer that the career state's profile keeps alive. Callers fetch it again
// for each use and test it for null; it should not be stored across frames.
PlayerProfile* Profile() {
    CareerState* game = CareerContext::Get();
    return game && game->profile ? game->profile.get() : nullptr;
}

// Falls back to 0 when there is no profile, the selected index lies outside the list or the entry
// is empty. The negative test comes first, and the size is cast so that both sides compare as
// signed numbers.
int TruckDamage() {
    PlayerProfile* profile = Profile();
    if (!profile) return 0;
    const int index = profile->GetStats()->GetSelectedTruckIndex();
    const auto& trucks = profile->GetTrucks();
    if (index < 0 || index >= static_cast<int>(trucks.size()) || !trucks[index]) return 0;
    return trucks[index]->damage;
}

int CargoDamage() {
    PlayerProfile* profile = Profile();
    return profile && profile->currentJob ? profile->currentJob->cargoDamage : 0;
}

std::string Percent(int value) { return std::to_string(value) + "%"; }

void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void HudController::OnEnable() {
    // Several handlers are also called directly, by Start or by other methods here, so they must
    // work without an event behind them. The list has to match OnDisable pair by pair.
    GameEvents::AddOnGameClockTick(this, &HudController::OnClockTick);
    TruckEvents::AddOnTruckReset(this, &HudController::OnTruckReset);
    TruckEvents::AddOnDropoffZoneEntered(this, &HudController::ShowOfferPanel);
    TruckEvents::AddOnDropoffZoneExited(this, &HudController::CloseOfferPanel);
    TruckEvents::AddOnServiceZoneTrigger(this, &HudController::OnServiceZone);
    TruckEvents::AddOnTrailerAttached(this, &HudController::ShowCargoReadout);
    TruckEvents::AddOnTrailerDetached(this, &HudController::HideCargoReadout);
    TruckEvents::AddOnPickupZoneEntered(this, &HudController::ShowPickupPanel);
    TruckEvents::AddOnPickupZoneExited(this, &HudController::HidePickupPanel);
    // The help trigger itself is left to the help popup: the move it offers is a button here.
    TruckEvents::AddOnTutorialTriggerPlain(this, &HudController::HidePopup);
    GameEvents::AddOnParkingZoneEntered(this, &HudController::OfferRelocation);
    GameEvents::AddOnParkingZoneLeft(this, &HudController::HideRelocationOffer);
    GameEvents::AddOnJobCleared(this, &HudController::OnJobChanged);
    TruckEvents::AddOnJobStarted(this, &HudController::HideJobHint);
    GameEvents::AddOnJobCompleted(this, &HudController::ShowJobCompletion);
    GameEvents::AddOnRelocateRequested(this, &HudController::OnRelocateRequested);
}

void HudController::OnDisable() {
    GameEvents::RemoveOnGameClockTick(this, &HudController::OnClockTick);
    TruckEvents::RemoveOnTruckReset(this, &HudController::OnTruckReset);
    TruckEvents::RemoveOnDropoffZoneEntered(this, &HudController::ShowOfferPanel);
    TruckEvents::RemoveOnDropoffZoneExited(this, &HudController::CloseOfferPanel);
    TruckEvents::RemoveOnServiceZoneTrigger(this, &HudController::OnServiceZone);
    TruckEvents::RemoveOnTrailerAttached(this, &HudController::ShowCargoReadout);
    TruckEvents::RemoveOnTrailerDetached(this, &HudController::HideCargoReadout);
    TruckEvents::RemoveOnPickupZoneEntered(this, &HudController::ShowPickupPanel);
    TruckEvents::RemoveOnPickupZoneExited(this, &HudController::HidePickupPanel);
    TruckEvents::RemoveOnTutorialTriggerPlain(this, &HudController::HidePopup);
    GameEvents::RemoveOnParkingZoneEntered(this, &HudController::OfferRelocation);
    GameEvents::RemoveOnParkingZoneLeft(this, &HudController::HideRelocationOffer);
    GameEvents::RemoveOnJobCleared(this, &HudController::OnJobChanged);
    TruckEvents::RemoveOnJobStarted(this, &HudController::HideJobHint);
    GameEvents::RemoveOnJobCompleted(this, &HudController::ShowJobCompletion);
    GameEvents::RemoveOnRelocateRequested(this, &HudController::OnRelocateRequested);
}

// Sets the first state before any event has arrived. The damage values are filled in first, then
// the cargo part is switched to its empty look until a trailer is reported attached.
void HudController::Start() {
    RefreshDamage();
    HideCargoReadout();
    // Starts both inactive and transparent, which is the state the fade-in in OnClockTick begins
    // from and HideMeterWarning returns to.
    if (meterWarning) {
        meterWarning->gameObject()->SetActive(false);
        meterWarning->color = kWarningClear;
    }
    PlayerProfile* profile = Profile();
    // A job counts here once it has cargo. Its hint shows while it has not begun, and jobInfo is
    // switched on; without such a job the hint shows and jobInfo stays as authored.
    if (profile && profile->currentJob && profile->currentJob->cargo) {
        SetActive(jobHint, !profile->currentJob->begun);
        SetActive(jobInfo, true);
        return;
    }
    SetActive(jobHint, true);
}

// Without an animator the menu counts as closed.
bool HudController::IsSideMenuOpen() const { return sideMenuAnimator && sideMenuAnimator->GetBool(kOpenParameter); }

// The counter animator gets the opposite of the menu's new state, because its line reads the
// parameter after the line above has set it. From closed, the menu is set to true and the counter
// to false. Swapping the two lines would give both the same value.
void HudController::ToggleSideMenu() {
    if (!sideMenuAnimator) return;
    sideMenuAnimator->SetBool(kOpenParameter, !sideMenuAnimator->GetBool(kOpenParameter));
    if (counterAnimator) counterAnimator->SetBool(kOpenParameter, !sideMenuAnimator->GetBool(kOpenParameter));
}

// Tests first because the toggle would close a menu that is already open, for instance when a
// second zone is entered.
void HudController::OpenSideMenu() {
    if (!IsSideMenuOpen()) ToggleSideMenu();
}

// The kind picks at most one popup. The menu is opened for other kinds too, or when the matching
// popup is not assigned.
void HudController::OnServiceZone(int kind, Ref<Object> zone, int exited) {
    // A popup on an inactive object hears no hub event: the HUD hands it the zone. One that listens
    // as well sees the zone twice, which shows or hides it the same way.
    if (kind == RepairPopup::kZoneKind && repairPopup) {
        repairPopup->OnServiceZone(kind, zone, exited);
    } else if (kind == RestZonePopupView::kZoneKind && meterRecoveryPopup) {
        meterRecoveryPopup->ApplyVisibility(kind, zone, exited);
    }
    OpenSideMenu();
}

void HudController::ShowPickupPanel() {
    SetActive(pickupPanel, true);
    OpenSideMenu();
}

// Hides the panel but leaves the side menu as it is, since another panel may have opened it.
void HudController::HidePickupPanel() { SetActive(pickupPanel, false); }

void HudController::ShowOfferPanel() {
    SetActive(offerPanel, true);
    OpenSideMenu();
}

void HudController::CloseOfferPanel() { SetActive(offerPanel, false); }

// The target is moved into the raise, so it must not be used afterwards. The panel closes even if
// no hub was there to take the request.
void HudController::TeleportAndCloseOffer(Ref<GameObject> target) {
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnTeleportRequested(std::move(target));
    CloseOfferPanel();
}

// Remembers the zone because the confirming button passes none. If another zone is entered before
// the player confirms, the later one replaces it.
void HudController::OfferRelocation(ParkingKind zone) {
    relocationZone = zone;
    SetActive(relocationPanel, true);
    OpenSideMenu();
}

void HudController::HideRelocationOffer() { SetActive(relocationPanel, false); }

// Traffic is cleared before the relocation is asked for, and the panel and hint are settled in
// between. Hiding the offer does not reset relocationZone, so it is still valid in the last line.
// That raise also reaches this object's own OnRelocateRequested handler while it is enabled.
void HudController::ConfirmRelocation() {
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnClearTraffic();
    HideRelocationOffer();
    SetActive(jobHint, true);
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnRelocateRequested(relocationZone);
}

// Puts the hint back, which HideJobHint took away when the job started, so the HUD again points to
// finding a job.
void HudController::ShowJobCompletion() {
    SetActive(completionObject, true);
    SetActive(pickupPanel, false);
    SetActive(jobHint, true);
}

void HudController::HideJobHint() { SetActive(jobHint, false); }
void HudController::ShowJobHint() { SetActive(jobHint, true); }

void HudController::ShowPopup() {
    if (popup) popup->Show();
}

void HudController::HidePopup() {
    if (popup) popup->Hide();
}

void HudController::PayAndRest() {
    // Checked before the charge, so without a profile no money moves and no overlay plays.
    PlayerProfile* profile = Profile();
    if (!profile) {
        Debug::LogError("HudController.PayAndRest: no current profile", this);
        return;
    }
    // A payment is an addition of the negated price: a price of 150 adds -150. With no offer
    // assigned the amount is 0.
    InGameWallet::AddMoney(-(restOffer ? restOffer->price : 0), profile->GetStats()->money);
    if (timeSkipOverlay) {
        timeSkipOverlay->Play(0);
    } else {
        Debug::LogError("HudController.PayAndRest: no time-skip overlay", this);
    }
}

// Each widget is optional. The divisor is a float on purpose: 37 gives a fill of 0.37, where
// integer division would give 0 for anything below 100.
void HudController::RefreshDamage() {
    const int truck = TruckDamage();
    const int cargo = CargoDamage();
    if (truckDamageText) truckDamageText->text = Percent(truck);
    if (cargoDamageText) cargoDamageText->text = Percent(cargo);
    if (truckDamageFill) truckDamageFill->SetFillAmount(truck / 100.0f);
    if (cargoDamageFill) cargoDamageFill->SetFillAmount(cargo / 100.0f);
    SetTruckReadoutColor(truck);
    SetCargoReadoutColor(cargo);
}

// The fill image decides whether this HUD has a cargo read-out at all; without it nothing is
// switched. The refresh reads the damage of the current job, so the text does not show a number
// left from before it was hidden.
void HudController::ShowCargoReadout() {
    if (!cargoDamageFill) return;
    SetActive(cargoShownObject, true);
    SetActive(noCargoObject, false);
    if (cargoDamageText) cargoDamageText->SetEnabled(true);
    RefreshDamage();
    if (cargoLabel) cargoLabel->text = std::string(kCargoLabel);
}

// Disables the text component and empties the label, but leaves the fill image itself alone. It
// has no early return, so Start can use it on a HUD without a fill.
void HudController::HideCargoReadout() {
    SetActive(cargoShownObject, false);
    SetActive(noCargoObject, true);
    if (cargoDamageText) cargoDamageText->SetEnabled(false);
    if (cargoLabel) cargoLabel->text.clear();
}

// Takes the first step whose threshold the share reaches, so the list must run from the highest
// threshold to the lowest. With thresholds 0.7, 0.3 and 0, a value of 50 becomes 0.5, fails the
// first and takes the second. In rising order the 0 step would win for every percentage from 0 up.
Color HudController::ReadoutColorFor(int percent, const Color& current) const {
    if (readoutColors.empty()) {
        Debug::LogWarning("HUD read-out colours: no colour steps, the colour stays", this);
        return current;
    }
    const float share = percent / 100.0f;
    for (const auto& step : readoutColors)
        if (step && step->threshold <= share) return step->color;
    // Reached when the share lies below all thresholds: the last step serves as the default, and
    // an empty last entry keeps the current colour.
    return readoutColors.back() ? readoutColors.back()->color : current;
}

void HudController::SetTruckReadoutColor(int percent) {
    // Needed for more than speed: the next line reads the fill's colour when there is no text, so
    // at least one of the two must exist.
    if (!truckDamageText && !truckDamageFill) return;
    const Color color = ReadoutColorFor(percent, truckDamageText ? truckDamageText->color : truckDamageFill->color);
    if (truckDamageText) truckDamageText->color = color;
    if (truckDamageFill) truckDamageFill->color = color;
}

// Works as the truck version does, with its own pair of widgets but the same list of colour steps.
void HudController::SetCargoReadoutColor(int percent) {
    if (!cargoDamageText && !cargoDamageFill) return;
    const Color color = ReadoutColorFor(percent, cargoDamageText ? cargoDamageText->color : cargoDamageFill->color);
    if (cargoDamageText) cargoDamageText->color = color;
    if (cargoDamageFill) cargoDamageFill->color = color;
}

void HudController::SetWarningColor(const Color& color) {
    if (meterWarning) meterWarning->color = color;
}

void HudController::OnClockTick() {
    PlayerProfile* profile = Profile();
    if (!profile) return;
    const float ratio = profile->GetMeterARatio();
    for (const Ref<Slider>& slider : meterSliders)
        if (slider) slider->SetValue(ratio);
    if ((ratio == 0.1f || ratio == 0.2f || ratio == 0.3f) && meterWarning) {
        // The object has been inactive since Start or the last hide, so it is activated before the
        // fade. The completion callbacks then chain: fade in, FadeOutMeterWarning,
        // HideMeterWarning, which takes two times kWarningFadeSeconds in all.
        meterWarning->gameObject()->SetActive(true);
        Tweens::Value(MakeRef(this), kWarningClear, kWarningFull, kWarningFadeSeconds,
                      [this](const Color& c) { SetWarningColor(c); })
            .SetOnComplete([this] { FadeOutMeterWarning(); });
    }
    // The count-up starts when the ratio becomes 0, never while one runs.
    const bool becameZero = ratio == 0.0f && (!lastRatioKnown_ || lastRatio_ != 0.0f);
    // Stored after becameZero has used the old values; storing first would compare the ratio with
    // itself. Going from 0.05 to 0 starts the count-up, a further tick at 0 does not, and a first
    // tick at 0 does because no earlier ratio is known.
    lastRatioKnown_ = true;
    lastRatio_ = ratio;
    if (becameZero && !countUpRunning_) StartCoroutine(CountUpReadout());
}

void HudController::FadeOutMeterWarning() {
    Tweens::Value(MakeRef(this), kWarningFull, kWarningClear, kWarningFadeSeconds,
                  [this](const Color& c) { SetWarningColor(c); })
        .SetOnComplete([this] { HideMeterWarning(); });
}

// Last link of the fade chain. By now the warning is transparent, so switching it off makes no
// visible jump.
void HudController::HideMeterWarning() {
    if (meterWarning) meterWarning->gameObject()->SetActive(false);
}

// Borrows the truck read-out to count from 0% to 100%, waiting kCountUpStep after each of the 101
// values. The text and colours follow the count, while the fill amount stays at the real damage. A
// RefreshDamage from elsewhere shows the real number until the next step overwrites it.
IEnumerator HudController::CountUpReadout() {
    countUpRunning_ = true;
    for (int n = 0; n <= 100; ++n) {
        SetTruckReadoutColor(n);
        if (truckDamageText) truckDamageText->text = Percent(n);
        co_yield WaitForSeconds(kCountUpStep);
    }
    // Allows a later count-up again, then puts the real damage back in place of the 100% left by
    // the loop.
    countUpRunning_ = false;
    RefreshDamage();
}

ENGINE_REFLECT_DEFINE_CLASS(ReadoutColorStep, "ReadoutColorStep", Field("threshold", &ReadoutColorStep::threshold),
                            Field("color", &ReadoutColorStep::color));

// Lists the references and colour steps set from outside. Values the controller works out while
// running, such as relocationZone, lastRatio_ and countUpRunning_, are left out.
ENGINE_REFLECT_DEFINE(HudController, "HudController", Base<MonoBehaviour>(),
                      Field("sideMenuAnimator", &HudController::sideMenuAnimator),
                      Field("counterAnimator", &HudController::counterAnimator),
                      Field("meterSliders", &HudController::meterSliders),
                      Field("truckDamageText", &HudController::truckDamageText),
                      Field("cargoDamageText", &HudController::cargoDamageText),
                      Field("truckDamageFill", &HudController::truckDamageFill),
                      Field("cargoDamageFill", &HudController::cargoDamageFill),
                      Field("cargoShownObject", &HudController::cargoShownObject),
                      Field("noCargoObject", &HudController::noCargoObject), Field("cargoLabel", &HudController::cargoLabel),
                      Field("readoutColors", &HudController::readoutColors), Field("popup", &HudController::popup),
                      Field("restOffer", &HudController::restOffer), Field("meterWarning", &HudController::meterWarning),
                      Field("meterRecoveryPopup", &HudController::meterRecoveryPopup),
                      Field("timeSkipOverlay", &HudController::timeSkipOverlay), Field("pickupPanel", &HudController::pickupPanel),
                      Field("jobHint", &HudController::jobHint), Field("offerPanel", &HudController::offerPanel),
                      Field("relocationPanel", &HudController::relocationPanel),
                      Field("completionObject", &HudController::completionObject),
                      Field("repairPopup", &HudController::repairPopup), Field("jobInfo", &HudController::jobInfo));

}  // namespace longhaul
