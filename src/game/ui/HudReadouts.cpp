/*
 * Keeps the driving HUD's text and bars in step with meters, engine speed, road speed, speed
 * limit, units and damage. Most read-outs register for events in OnEnable, remove themselves in
 * OnDisable and write the text when an event arrives. Several also fetch the present value on
 * enabling, since an event raised while they were off did not reach them. The speed limit is the
 * exception and is polled each frame. Values from the career go through Profile(), which may be
 * null, and text goes through SetText, which tolerates an unassigned label.
 */
#include "game/ui/HudReadouts.h"

#include <climits>
#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/core/MeterEvents.h"
#include "game/core/SettingsStore.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {

namespace {

// Returns a borrowed pointer that the career state keeps owning; null when there is no career or
// no profile. Callers fetch it afresh instead of storing it.
PlayerProfile* Profile() {
    CareerState* career = CareerContext::Get();
    return career && career->profile ? career->profile.get() : nullptr;
}

void SetText(const Ref<Text>& text, std::string_view value) {
    if (text) text->SetText(value);
}

// The whole-number damage of the selected truck record; 0 without one.
int SelectedTruckDamage() {
    PlayerProfile* profile = Profile();
    if (!profile) return 0;
    const int index = profile->GetStats()->GetSelectedTruckIndex();
    const auto& trucks = profile->GetTrucks();
    // Covers an index of -1, one past the end and an empty slot in the list. The sign is tested
    // first because the later cast to an unsigned size would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(trucks.size()) || !trucks[static_cast<std::size_t>(index)]) return 0;
    return trucks[static_cast<std::size_t>(index)]->damage;
}

int CargoDamage() {
    PlayerProfile* profile = Profile();
    return profile && profile->currentJob ? profile->currentJob->cargoDamage : 0;
}

}  // namespace

// Drops the fraction toward zero without rounding: 99.9 gives "99" and -0.5 gives "0". NaN has to
// be caught first, because it fails both range comparisons and converting it to int is undefined.
// Values beyond the int range, infinities included, are held at the nearest limit for the same
// reason.
std::string WholeNumberText(float value) {
    if (std::isnan(value)) return "0";
    const double whole = std::trunc(static_cast<double>(value));
    if (whole >= static_cast<double>(INT_MAX)) return engine::NumberFormat::Shortest(INT_MAX);
    if (whole <= static_cast<double>(INT_MIN)) return engine::NumberFormat::Shortest(INT_MIN);
    return engine::NumberFormat::Shortest(static_cast<int>(whole));
}

// ---- meters ----

void MeterABar::OnEnable() {
    // Registered before the raise below, so that this bar is already listening when the current
    // ratio goes out. The raise is a normal event and not private to this bar.
    MeterEvents::AddOnMeterAChanged(this, &MeterABar::Show);
    if (PlayerProfile* profile = Profile()) MeterEvents::TryRaiseOnMeterAChanged(profile->GetMeterARatio());
}

void MeterABar::OnDisable() { MeterEvents::RemoveOnMeterAChanged(this, &MeterABar::Show); }

// The ratio is a fraction of one: 0.756 becomes 75.6 and shows "75%". Truncation means "100%"
// appears only once the product reaches 100.
void MeterABar::Show(float ratio) { SetText(label, WholeNumberText(ratio * 100.0f) + "%"); }

void MeterBBar::OnEnable() {
    // Same order as the A meter: listen first, then announce the profile's current ratio.
    MeterEvents::AddOnMeterBChanged(this, &MeterBBar::Show);
    if (PlayerProfile* profile = Profile()) MeterEvents::TryRaiseOnMeterBChanged(profile->GetMeterBRatio());
}

void MeterBBar::OnDisable() { MeterEvents::RemoveOnMeterBChanged(this, &MeterBBar::Show); }

void MeterBBar::Show(float ratio) { SetText(label, WholeNumberText(ratio * 100.0f) + "%"); }

// ---- rpm ----

void RpmBar::OnEnable() { TruckEvents::AddOnEngineRpmChanged(this, &RpmBar::OnRpm); }

void RpmBar::OnDisable() { TruckEvents::RemoveOnEngineRpmChanged(this, &RpmBar::OnRpm); }

void RpmBar::OnRpm(float rpm, float maxRpm) {
    if (!fill) return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative maxima,
    // before the division. The warning is logged once per component, while the bar is emptied each
    // time.
    if (!(maxRpm > 0.0f)) {
        if (!warnedMaximum_) {
            warnedMaximum_ = true;
            Debug::LogWarning("RpmBar: the reported maximum rpm is 0; the bar shows 0", this);
        }
        fill->SetFillAmount(0.0f);
        return;
    }
    // The fill is a fraction: 1500 of 2500 rpm gives 0.6.
    fill->SetFillAmount(rpm / maxRpm);
}

// ---- speed ----

void SpeedReadout::OnEnable() {
    TruckEvents::AddOnSpeedReported(this, &SpeedReadout::Show);
    SettingsStore::AddChanged(this, &SpeedReadout::ApplyUnits);
    // Picks up a unit setting that changed while this read-out was disabled.
    ApplyUnits();
}

void SpeedReadout::OnDisable() {
    TruckEvents::RemoveOnSpeedReported(this, &SpeedReadout::Show);
    SettingsStore::RemoveChanged(this, &SpeedReadout::ApplyUnits);
}

void SpeedReadout::ApplyUnits() {
    // Only the factor and the label change here; Show uses the new factor from the next speed
    // report on.
    unitFactor = SettingsStore::GetDistanceUnit() != 0 ? kMiles : kKilometres;
    SetText(unitText, SettingsStore::GetSpeedUnitLabel());
}

// The reported speed is scaled first and truncated afterwards: 45 with a factor of 0.5 is 22.5 and
// shows "22".
void SpeedReadout::Show(int speed) { SetText(valueText, WholeNumberText(static_cast<float>(speed) * unitFactor)); }

void SpeedLimitReadout::Update() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->playerTruck) return;
    // The component lookup runs only while no agent is held; after that the stored reference
    // serves each frame.
    if (!roadAgent) roadAgent = career->playerTruck->GetComponent<PlayerRoadAgent>();
    if (!roadAgent) return;
    const float limit = roadAgent->GetSpeedLimitForDisplay();
    // Exactly 0 stands for no limit. Other values are rounded, unlike the speed read-out's
    // truncation: 49.7 shows "50".
    if (limit != 0.0f) SetText(valueText, engine::NumberFormat::Shortest(Mathf::RoundToInt(limit)));
    else SetText(valueText, kNoLimitText);
}

// The first text is written here, while OnEnable only registers for later setting changes.
void SpeedUnitLabel::Start() { Refresh(); }

void SpeedUnitLabel::OnEnable() { SettingsStore::AddChanged(this, &SpeedUnitLabel::Refresh); }

void SpeedUnitLabel::OnDisable() { SettingsStore::RemoveChanged(this, &SpeedUnitLabel::Refresh); }

void SpeedUnitLabel::Refresh() { SetText(unitText, SettingsStore::GetSpeedUnitLabel()); }

// ---- damage ----

void DamageReadout::OnEnable() {
    TruckEvents::AddOnDamageChanged(this, &DamageReadout::Show);
    TruckEvents::AddOnTrailerAttached(this, &DamageReadout::ShowCargo);
    TruckEvents::AddOnTrailerDetached(this, &DamageReadout::HideCargo);
    // Fills the truck text from the saved record, 0 without one, so it is right before the first
    // damage event.
    Show(0, static_cast<float>(SelectedTruckDamage()));
    PlayerProfile* profile = Profile();
    // The profile test must come first, and IsEmpty guards the reads of the job after it. The
    // cargo panel is switched on only for a job whose trailer is already attached; otherwise it
    // keeps its state.
    if (profile && !DeliveryJob::IsEmpty(profile->currentJob) && profile->currentJob->trailerAttached) {
        Show(1, static_cast<float>(profile->currentJob->cargoDamage));
        if (cargoPanel) cargoPanel->SetActive(true);
    }
}

void DamageReadout::OnDisable() {
    TruckEvents::RemoveOnDamageChanged(this, &DamageReadout::Show);
    TruckEvents::RemoveOnTrailerAttached(this, &DamageReadout::ShowCargo);
    TruckEvents::RemoveOnTrailerDetached(this, &DamageReadout::HideCargo);
}

void DamageReadout::Show(int part, float percent) {
    // The float's shortest form: 12.5 shows its fraction, 37 shows "37".
    const std::string text = engine::NumberFormat::FixedShortest(percent) + std::string(kPercentSuffix);
    // Part 0 is the truck and part 1 the cargo; other parts are ignored.
    if (part == 0) SetText(truckText, text);
    else if (part == 1) SetText(cargoText, text);
}

// Writes the job's damage before the panel appears, so it does not open with an older figure.
// Without a job the figure is 0.
void DamageReadout::ShowCargo() {
    Show(1, static_cast<float>(CargoDamage()));
    if (cargoPanel) cargoPanel->SetActive(true);
}

void DamageReadout::HideCargo() {
    // Hides the panel only; the text stays and is rewritten by ShowCargo on the next attachment.
    if (cargoPanel) cargoPanel->SetActive(false);
}

ENGINE_REFLECT_DEFINE(MeterABar, "MeterABar", Base<MonoBehaviour>(), Field("label", &MeterABar::label));
ENGINE_REFLECT_DEFINE(MeterBBar, "MeterBBar", Base<MonoBehaviour>(), Field("label", &MeterBBar::label));
ENGINE_REFLECT_DEFINE(RpmBar, "RpmBar", Base<MonoBehaviour>(), Field("fill", &RpmBar::fill));
ENGINE_REFLECT_DEFINE(SpeedReadout, "SpeedReadout", Base<MonoBehaviour>(), Field("valueText", &SpeedReadout::valueText),
                      Field("unitText", &SpeedReadout::unitText), Field("unitFactor", &SpeedReadout::unitFactor));
ENGINE_REFLECT_DEFINE(SpeedLimitReadout, "SpeedLimitReadout", Base<MonoBehaviour>(), Field("valueText", &SpeedLimitReadout::valueText));
ENGINE_REFLECT_DEFINE(SpeedUnitLabel, "SpeedUnitLabel", Base<MonoBehaviour>(), Field("unitText", &SpeedUnitLabel::unitText));
ENGINE_REFLECT_DEFINE(DamageReadout, "DamageReadout", Base<MonoBehaviour>(), Field("truckText", &DamageReadout::truckText),
                      Field("cargoPanel", &DamageReadout::cargoPanel), Field("cargoText", &DamageReadout::cargoText));

}  // namespace longhaul
