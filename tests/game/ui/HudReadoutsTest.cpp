// The HUD read-outs: meter percentages, the rpm bar, speed in the chosen unit, the speed limit
// ahead, the unit label and the truck and cargo damage.
#include <cmath>

#include <gtest/gtest.h>

#include "HudInstrumentsFixture.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/core/SettingsStore.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/ui/HudReadouts.h"

namespace longhaul {
namespace {

// The tests build one HUD read-out at a time, feed it through raised events, settings or a frame
// of its own, and compare the text, image fill or panel state it leaves behind. Make assigns a
// component's fields before the component wakes, so a check straight after Make already sees what
// enabling displayed. Truck events and settings are shared static state, while the career values
// come from the fixture's stats, profile and manager. That is why the order matters: listeners go
// in before the component under test, and career data is set before the component is enabled.
Ref<Text> MakeText(std::string name) { return GameObject::Create(std::move(name))->AddComponent<Text>(); }

// A component on a new object, woken and enabled once `configure` has set its fields.
template <class T, class F>
Ref<T> Make(F configure) {
    Ref<GameObject> object = GameObject::Create("Readout");
    // The object is inactive while the component is added, so enabling waits for SetActive(true)
    // below. On an active object the component would wake with its label and image references
    // still empty.
    object->SetActive(false);
    Ref<T> component = object->AddComponent<T>();
    configure(*component);
    object->SetActive(true);
    return component;
}

using HudReadoutsTest = test::HudInstrumentsTest;

TEST_F(HudReadoutsTest, MeterBarsShowTheTruncatedPercentAndEnablingRefreshesEveryListener) {
    stats().meterAMax = 1000.0f;
    stats().meterA = 250.0f;
    std::vector<float> heard;
    // The listener is registered before the bar exists, so the single ratio it hears, 250 / 1000 =
    // 0.25, must come from the bar being enabled.
    const HandlerToken token = MeterEvents::AddOnMeterAChanged([&](float ratio) { heard.push_back(ratio); });
    Ref<MeterABar> bar = Make<MeterABar>([](MeterABar& b) { b.label = MakeText("MeterA"); });
    EXPECT_EQ(heard, std::vector<float>{0.25f});
    EXPECT_EQ(bar->label->text, "25%");
    MeterEvents::RemoveOnMeterAChanged(token);

    struct Case {
        float ratio;
        const char* text;
    };
    Ref<MeterBBar> barB = Make<MeterBBar>([](MeterBBar& b) { b.label = MakeText("MeterB"); });
    // 0.999 separates truncating from rounding: 99.9 percent has to read 99, and only a full 1.0
    // may read 100.
    for (const Case& c : {Case{0.999f, "99%"}, Case{1.0f, "100%"}, Case{0.0f, "0%"}}) {
        SCOPED_TRACE(c.ratio);
        bar->Show(c.ratio);
        barB->Show(c.ratio);
        EXPECT_EQ(bar->label->text, c.text);
        EXPECT_EQ(barB->label->text, c.text);
    }
}

TEST_F(HudReadoutsTest, TheRpmBarFillsByTheReportedMaximumAndAZeroMaximumShowsNothing) {
    Ref<RpmBar> bar = Make<RpmBar>([](RpmBar& b) { b.fill = GameObject::Create("Fill")->AddComponent<Image>(); });
    TruckEvents::GetInstance()->RaiseOnEngineRpmChanged(1500.0f, 6000.0f);
    EXPECT_FLOAT_EQ(bar->fill->fillAmount(), 0.25f);
    // Two reports with a zero maximum must empty the bar instead of dividing by zero, and must
    // leave one warning between them, not one per report.
    TruckEvents::GetInstance()->RaiseOnEngineRpmChanged(1500.0f, 0.0f);
    TruckEvents::GetInstance()->RaiseOnEngineRpmChanged(1800.0f, 0.0f);
    EXPECT_FLOAT_EQ(bar->fill->fillAmount(), 0.0f);
    EXPECT_EQ(CountLog(LogType::Warning, "maximum rpm is 0"), 1);
}

TEST_F(HudReadoutsTest, MilesChangeTheLabelAtOnceAndTheNumberAtTheNextReport) {
    Ref<SpeedReadout> readout = Make<SpeedReadout>([](SpeedReadout& r) {
        r.valueText = MakeText("Speed");
        r.unitText = MakeText("Unit");
    });
    Ref<SpeedUnitLabel> label = Make<SpeedUnitLabel>([](SpeedUnitLabel& l) { l.unitText = MakeText("UnitLabel"); });
    Frames(1);
    const std::string kmh = SettingsStore::GetSpeedUnitLabel();
    EXPECT_EQ(label->unitText->text, kmh);

    SettingsStore::SetDistanceUnit(1);
    // Reports carry km/h whatever unit is chosen: 100 km/h is about 62.14 mph, shown as 62.
    TruckEvents::GetInstance()->RaiseOnSpeedReported(100);
    EXPECT_EQ(readout->valueText->text, "62");
    const std::string mph = SettingsStore::GetSpeedUnitLabel();
    EXPECT_NE(mph, kmh);
    EXPECT_EQ(readout->unitText->text, mph);
    EXPECT_EQ(label->unitText->text, mph);

    // No speed is reported between this change and the next checks, so the unit texts can only
    // have followed the setting itself. It also puts the shared setting back to kilometres.
    SettingsStore::SetDistanceUnit(0);
    EXPECT_EQ(readout->unitText->text, kmh);
    EXPECT_EQ(label->unitText->text, kmh);
    EXPECT_EQ(readout->valueText->text, "62") << "the number waits for the next report";
    TruckEvents::GetInstance()->RaiseOnSpeedReported(100);
    EXPECT_EQ(readout->valueText->text, "100");
}

// A speed in m/s whose km/h form is exactly `kmh` (searched a few steps around the quotient).
float MetresPerSecondFor(float kmh) {
    // The quotient is rounded to a float, so converting it back can land a step beside kmh. The
    // loop moves x one representable value at a time, up when the result is too small and down
    // otherwise. After eight steps it returns whatever it has, so callers must check the result.
    float x = kmh / 3.6f;
    for (int i = 0; i < 8 && SpeedUnits::MetresPerSecondToKmh(x) != kmh; ++i) {
        x = std::nextafter(x, SpeedUnits::MetresPerSecondToKmh(x) < kmh ? 1e9f : 0.0f);
    }
    return x;
}

TEST_F(HudReadoutsTest, TheSpeedLimitRoundsHalvesToEvenAndNoWaypointShowsTheNoLimitText) {
    PlaceTruckWithDrivetrain();
    Ref<PlayerRoadAgent> agent = manager->playerTruck->gameObject()->AddComponent<PlayerRoadAgent>();
    agent->SetEnabled(false);  // its own step would look for a lane
    Ref<TrafficWaypoint> waypoint = GameObject::Create("Waypoint")->AddComponent<TrafficWaypoint>();
    Ref<SpeedLimitReadout> readout = Make<SpeedLimitReadout>([](SpeedLimitReadout& r) { r.valueText = MakeText("Limit"); });

    Frames(1);
    EXPECT_EQ(readout->valueText->text, SpeedLimitReadout::kNoLimitText);
    agent->currentWaypoint = waypoint;
    // Both values are exact ties, and together they pin the rule: truncation would show 49 for
    // 49.5, and rounding halves up would show 51 for 50.5.
    for (float kmh : {49.5f, 50.5f}) {
        SCOPED_TRACE(kmh);
        waypoint->speedLimit = MetresPerSecondFor(kmh);
        // The tie must survive the conversion from m/s exactly. A value slightly off would round
        // normally and prove nothing about halves.
        ASSERT_EQ(agent->GetSpeedLimitForDisplay(), kmh);
        Frames(1);
        EXPECT_EQ(readout->valueText->text, "50");
    }
}

TEST_F(HudReadoutsTest, DamageShowsTheFloatPercentAndTheCargoOnlyWithAnAttachedTrailer) {
    profile->trucks[0]->damage = 37;
    Ref<GameObject> cargoPanel = GameObject::Create("CargoPanel");
    cargoPanel->SetActive(false);
    // Used for two read-outs in turn: the texts are new each time, but the cargo panel is the same
    // object, so its state carries over.
    auto configure = [&](DamageReadout& r) {
        r.truckText = MakeText("Truck");
        r.cargoText = MakeText("Cargo");
        r.cargoPanel = cargoPanel;
    };
    Ref<DamageReadout> readout = Make<DamageReadout>(configure);
    EXPECT_EQ(readout->truckText->text, "37%");
    EXPECT_FALSE(cargoPanel->activeSelf()) << "no job";
    EXPECT_EQ(readout->cargoText->text, "");

    TruckEvents::GetInstance()->RaiseOnDamageChanged(0, 12.5f);
    EXPECT_EQ(readout->truckText->text, "12.5%");
    // A first argument of 2 must change neither text, while 0 above updated the truck's.
    TruckEvents::GetInstance()->RaiseOnDamageChanged(2, 80.0f);
    EXPECT_EQ(readout->truckText->text, "12.5%");
    EXPECT_EQ(readout->cargoText->text, "");

    // A job without an attached trailer leaves the panel alone; with one it shows the cargo.
    auto job = MakeCurrentOffer(1000);
    job->cargoDamage = 4;
    Object::Destroy(readout->gameObject());
    // The frame lets the first read-out go before a second one takes over the same panel.
    Frames(1);
    readout = Make<DamageReadout>(configure);
    EXPECT_FALSE(cargoPanel->activeSelf());
    // Setting the field raises no event, so the read-out is switched off and on to make it read
    // the job again.
    job->trailerAttached = true;
    readout->gameObject()->SetActive(false);
    readout->gameObject()->SetActive(true);
    EXPECT_TRUE(cargoPanel->activeSelf());
    EXPECT_EQ(readout->cargoText->text, "4%");

    TruckEvents::GetInstance()->RaiseOnTrailerDetached();
    EXPECT_FALSE(cargoPanel->activeSelf());
    // Changed while detached, so the 9% below shows that attaching reads the damage afresh instead
    // of bringing back the earlier 4%.
    job->cargoDamage = 9;
    TruckEvents::GetInstance()->RaiseOnTrailerAttached();
    EXPECT_TRUE(cargoPanel->activeSelf());
    EXPECT_EQ(readout->cargoText->text, "9%");
}

}  // namespace
}  // namespace longhaul
