// The driving HUD: damage read-outs and their colour steps, the cargo read-out, the meter-A
// warning flash and the count-up, the side menu and its panels, and the hub events it follows.
#include <gtest/gtest.h>

#include "game/career/CargoDefinition.h"
#include "game/career/ServiceDefinition.h"
#include "game/flow/GameClock.h"
#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/ui/HudController.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/ServicePopups.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Steps are shared pointers, so a test can change a threshold in place after the table has been
// handed to the HUD.
std::shared_ptr<ReadoutColorStep> Step(float threshold, Color color) {
    auto step = std::make_shared<ReadoutColorStep>();
    step->threshold = threshold;
    step->color = color;
    return step;
}

// Children are inactive unless asked otherwise, which suits panels that an event is meant to open.
// Under an inactive parent the flag is only stored and takes effect once the parent is activated.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, bool active = false) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    object->SetActive(active);
    return object;
}

// Wires a complete HUD by hand on top of the flow fixture, which supplies the profile, its stats
// and the time stepping.
class HudControllerTest : public test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        hudObject = GameObject::Create("Hud");
        // Stays inactive until all fields are set, so that the HUD starts with its wiring
        // complete. Activating it earlier would let it start on empty references.
        hudObject->SetActive(false);
        hud = hudObject->AddComponent<HudController>();
        hud->sideMenuAnimator = Child(hudObject, "SideMenu", true)->AddComponent<Animator>();
        hud->counterAnimator = Child(hudObject, "Counter", true)->AddComponent<Animator>();
        hud->truckDamageText = Child(hudObject, "TruckText", true)->AddComponent<Text>();
        hud->cargoDamageText = Child(hudObject, "CargoText", true)->AddComponent<Text>();
        hud->truckDamageFill = Child(hudObject, "TruckFill", true)->AddComponent<Image>();
        hud->cargoDamageFill = Child(hudObject, "CargoFill", true)->AddComponent<Image>();
        hud->cargoShownObject = Child(hudObject, "CargoShown");
        hud->noCargoObject = Child(hudObject, "NoCargo");
        hud->cargoLabel = Child(hudObject, "CargoLabel", true)->AddComponent<Text>();
        hud->meterWarning = Child(hudObject, "Warning", true)->AddComponent<Image>();
        hud->meterSliders = {Child(hudObject, "Meter1", true)->AddComponent<Slider>(),
                             Child(hudObject, "Meter2", true)->AddComponent<Slider>()};
        hud->pickupPanel = Child(hudObject, "Pickup");
        hud->offerPanel = Child(hudObject, "Offer");
        hud->relocationPanel = Child(hudObject, "Relocation");
        hud->jobHint = Child(hudObject, "Hint");
        hud->completionObject = Child(hudObject, "Completion");
        hud->jobInfo = Child(hudObject, "JobInfo");
        Ref<GameObject> popupObject = Child(hudObject, "Popup", true);
        hud->popup = popupObject->AddComponent<PopupPanel>();
        hud->popup->panel = Child(popupObject, "PopupPanel", true);
        // Listed from high to low because the lookup takes the first step that is at or below the
        // damage share. With the 0.0 step in front, every share would come out green.
        hud->readoutColors = {Step(0.8f, red), Step(0.5f, yellow), Step(0.0f, green)};
        hudObject->SetActive(true);
        // One frame lets the start-up step run before a test begins.
        Frames(1);
    }
    // Sets the maximum too, so the ratio does not depend on the profile's defaults: 0.2 becomes
    // 2000 of 10000.
    void SetMeterRatio(float ratio) {
        stats().meterAMax = 10000;
        stats().meterA = ratio * 10000;
    }
    TruckEvents& truckHub() { return *TruckEvents::GetInstance(); }
    GameEvents& gameHub() { return *GameEvents::GetInstance(); }

    const Color red{1, 0, 0, 1}, yellow{1, 1, 0, 1}, green{0, 1, 0, 1};
    Ref<GameObject> hudObject;
    Ref<HudController> hud;
};

TEST_F(HudControllerTest, DamageReadoutsShowThePercentTheFillAndTheFirstStepAtOrBelowTheShare) {
    struct Case {
        int damage;
        std::vector<float> thresholds;
        int expectedStep;
    };
    const Color colours[] = {red, yellow, green};
    // 37 % passes over 0.8 and 0.5 and lands on 0.0. 50 % equals the 0.5 step, and equal counts.
    // 10 % lies below all three of 0.8, 0.5 and 0.2, and then the last step is used.
    for (const Case& c : {Case{37, {0.8f, 0.5f, 0.0f}, 2}, Case{10, {0.8f, 0.5f, 0.2f}, 2}, Case{90, {0.8f, 0.5f, 0.2f}, 0},
                          Case{50, {0.8f, 0.5f, 0.2f}, 1}}) {
        SCOPED_TRACE(c.damage);
        for (std::size_t i = 0; i < 3; ++i) hud->readoutColors[i]->threshold = c.thresholds[i];
        profile->trucks[0]->damage = c.damage;
        hud->RefreshDamage();
        EXPECT_EQ(hud->truckDamageText->text, std::to_string(c.damage) + "%");
        EXPECT_FLOAT_EQ(hud->truckDamageFill->fillAmount(), c.damage / 100.0f);
        EXPECT_EQ(hud->truckDamageText->color, colours[c.expectedStep]);
        EXPECT_EQ(hud->truckDamageFill->color, colours[c.expectedStep]);
    }
}

TEST_F(HudControllerTest, AnEmptyColourTableLeavesTheColourAndLogsALine) {
    hud->readoutColors.clear();
    const Color before = hud->truckDamageText->color;
    // Called directly with an empty table: the colour must survive, and the log must say why
    // nothing changed.
    hud->SetTruckReadoutColor(37);
    EXPECT_EQ(hud->truckDamageText->color, before);
    EXPECT_EQ(CountLog(LogType::Warning, "no colour steps"), 1);
}

TEST_F(HudControllerTest, TheCargoReadoutFollowsTheTrailer) {
    truckHub().RaiseOnTrailerAttached();
    EXPECT_TRUE(hud->cargoShownObject->activeSelf());
    EXPECT_FALSE(hud->noCargoObject->activeSelf());
    // The percent text is switched by its own enabled flag, not by its object, and goes off again
    // when the trailer is detached.
    EXPECT_TRUE(hud->cargoDamageText->enabled());
    EXPECT_EQ(hud->cargoLabel->text, HudController::kCargoLabel);
    truckHub().RaiseOnTrailerDetached();
    EXPECT_FALSE(hud->cargoShownObject->activeSelf());
    EXPECT_TRUE(hud->noCargoObject->activeSelf());
    EXPECT_FALSE(hud->cargoDamageText->enabled());
    EXPECT_EQ(hud->cargoLabel->text, "");
}

TEST_F(HudControllerTest, ARatioOfExactlyPointTwoFlashesTheWarningOnceAndTheFlashStandsStillWhilePaused) {
    // Above the limit the tick still moves the sliders; only the flash is held back.
    SetMeterRatio(0.25f);
    gameHub().RaiseOnGameClockTick();
    EXPECT_FALSE(hud->meterWarning->gameObject()->activeSelf()) << "0.25 does not flash";
    EXPECT_FLOAT_EQ(hud->meterSliders[1]->value(), 0.25f);

    // The limit belongs to the flash, so exactly 0.2 triggers it. No later tick is raised, which
    // leaves one flash to follow to its end.
    SetMeterRatio(0.2f);
    gameHub().RaiseOnGameClockTick();
    ASSERT_TRUE(hud->meterWarning->gameObject()->activeSelf());
    // Halfway through the one-second fade-in the alpha should be near 0.5; the wide bounds allow
    // for frame steps.
    Seconds(0.5);
    const float halfway = hud->meterWarning->color.a;
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f);
    Time::SetTimeScale(0.0f);
    // With the time scale at 0 these three seconds must not move the alpha. A fade driven by real
    // time would have finished by now.
    Seconds(3.0);
    EXPECT_FLOAT_EQ(hud->meterWarning->color.a, halfway) << "game time stands still";
    Time::SetTimeScale(1.0f);
    // 0.5 s plus 0.6 s is 1.1 s of game time, just past the peak. Another 1.1 s makes 2.2 s,
    // beyond the two seconds of the whole flash.
    Seconds(0.6);
    EXPECT_GT(hud->meterWarning->color.a, 0.8f) << "faded in after 1 s";
    Seconds(1.1);
    EXPECT_FALSE(hud->meterWarning->gameObject()->activeSelf()) << "faded out after another 1 s";
}

TEST_F(HudControllerTest, MeterAStuckAtZeroStartsOneCountUpAndTheReadoutShowsTheDamageAfterIt) {
    profile->trucks[0]->damage = 37;
    SetMeterRatio(0.0f);
    // Five ticks half a second apart all see the meter at zero. Only the first may start the
    // count-up; the rest must notice that one is running.
    for (int tick = 0; tick < 5; ++tick) {
        gameHub().RaiseOnGameClockTick();
        Seconds(0.5);
    }
    EXPECT_TRUE(hud->countUpRunning());
    // A count-up started on a later tick would have written a number below 10 by now.
    EXPECT_GE(std::stoi(hud->truckDamageText->text), 20) << hud->truckDamageText->text;
    // Long enough for the count-up to finish. The text then has to return from the counted number
    // to the truck's damage.
    Seconds(10.0);
    EXPECT_FALSE(hud->countUpRunning());
    EXPECT_EQ(hud->truckDamageText->text, "37%");
}

TEST_F(HudControllerTest, EveryServiceZoneOpensAClosedSideMenuAndTheAnimatorsStayOpposite) {
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        // Closes the menu that the previous kind opened, so each kind starts from a closed menu.
        // The first pass skips this because the menu begins closed.
        if (hud->IsSideMenuOpen()) {
            hud->ToggleSideMenu();
            EXPECT_TRUE(hud->counterAnimator->GetBool(HudController::kOpenParameter)) << "the opposite of the menu";
        }
        // The last argument is 1, the value for leaving a zone, so the menu opens on an exit as
        // well as on an entry.
        truckHub().RaiseOnServiceZoneTrigger(kind, Ref<Object>(), 1);
        EXPECT_TRUE(hud->IsSideMenuOpen());
        EXPECT_FALSE(hud->counterAnimator->GetBool(HudController::kOpenParameter));
    }
}

// The popups sit hidden (inactive) until the HUD hands them their zone.
TEST_F(HudControllerTest, KindsTwoAndOneReachTheRepairAndRecoveryPopupsAndOtherKindsNeither) {
    hud->repairPopup = Child(hudObject, "Repair")->AddComponent<RepairPopup>();
    hud->meterRecoveryPopup = Child(hudObject, "Recovery")->AddComponent<MeterARecoveryPopup>();
    struct Case {
        int kind;
        int exited;
        bool repairShown;
        bool recoveryShown;
    };
    // The rows share both popups and run in order: the exit rows with 1 hide what the row before
    // them opened, so the next kind starts with both closed. Kinds 3 and 4 open neither.
    for (const Case& c : {Case{3, 0, false, false}, Case{2, 0, true, false}, Case{2, 1, false, false}, Case{1, 0, false, true},
                          Case{1, 1, false, false}, Case{4, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " exited " << c.exited);
        truckHub().RaiseOnServiceZoneTrigger(c.kind, Ref<Object>(), c.exited);
        EXPECT_EQ(hud->repairPopup->IsShown(), c.repairShown);
        EXPECT_EQ(hud->meterRecoveryPopup->IsShown(), c.recoveryShown);
        EXPECT_TRUE(hud->IsSideMenuOpen());
    }
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// Follows one payment from the charge through the overlay to the refilled meter, then repeats it
// with no overlay set.
TEST_F(HudControllerTest, PayAndRestChargesThePriceWithoutABalanceCheckAndPlaysAPartialRest) {
    Ref<GameClock> clock = GameObject::Create("GameClock")->AddComponent<GameClock>();
    hud->restOffer = ScriptableObject::CreateInstance<ServiceDefinition>();
    hud->restOffer->price = 250;
    Ref<TimeSkipOverlay> overlay = Child(hudObject, "Overlay")->AddComponent<TimeSkipOverlay>();
    hud->timeSkipOverlay = overlay;
    stats().money = 100;
    SetMeterRatio(0.5f);
    Frames(1);
    ASSERT_TRUE(clock->IsRunning());
    hud->PayAndRest();
    // 100 minus 250 gives -150: the price is taken even when the balance does not cover it.
    EXPECT_EQ(stats().money, -150);
    EXPECT_TRUE(overlay->isPlaying);
    EXPECT_FALSE(overlay->restoreFully);
    // The clock stands still while the overlay plays and runs again once it has ended.
    EXPECT_FALSE(clock->IsRunning());
    Seconds(TimeSkipOverlay::kDefaultDuration + 0.1);
    // The meter rises from 5000 to nine tenths of 10000, not to the full maximum, because the rest
    // is partial.
    EXPECT_EQ(stats().meterA, 9000.0f) << "int(0.9 x maximum)";
    EXPECT_TRUE(clock->IsRunning());

    hud->timeSkipOverlay = nullptr;
    hud->PayAndRest();
    // The charge does not depend on the overlay: another 250 takes -150 down to -400, and the log
    // gets one error.
    EXPECT_EQ(stats().money, -400);
    EXPECT_EQ(CountLog(LogType::Error, "no time-skip overlay"), 1);
}

TEST_F(HudControllerTest, ConfirmingARelocationClearsTrafficBeforeTheRequestAndShowsTheHint) {
    std::vector<std::string> order;
    // Both listeners write to one list, which makes the order between two different hubs visible.
    // The tokens are needed to remove them at the end.
    auto clear = TruckEvents::AddOnClearTraffic([&] { order.push_back("clear"); });
    auto relocate = GameEvents::AddOnRelocateRequested([&](ParkingKind k) { order.push_back("relocate " + std::to_string(int(k))); });
    gameHub().RaiseOnParkingZoneEntered(ParkingKind::SpotKind1);
    EXPECT_TRUE(hud->relocationPanel->activeSelf());
    EXPECT_TRUE(hud->IsSideMenuOpen());
    hud->jobHint->SetActive(false);
    // Takes no argument, so the HUD has to remember the parking kind from the zone event. It comes
    // back as "relocate 1".
    hud->ConfirmRelocation();
    EXPECT_EQ(order, (std::vector<std::string>{"clear", "relocate 1"}));
    EXPECT_FALSE(hud->relocationPanel->activeSelf());
    EXPECT_TRUE(hud->jobHint->activeSelf());
    // The listeners hold references to locals of this test and must be gone before those locals
    // are.
    TruckEvents::RemoveOnClearTraffic(clear);
    GameEvents::RemoveOnRelocateRequested(relocate);
}

TEST_F(HudControllerTest, TheSuggestedPairingOneRowPerEvent) {
    struct Row {
        const char* event;
        std::function<void()> raise;
        std::function<Ref<GameObject>()> object;
        bool before;
        bool after;
    };
    // Turns a pointer to a HUD field into a function that reads the field when called. The popup's
    // panel is not a HUD field, so its row brings its own function.
    auto obj = [](Ref<GameObject> HudController::*field, Ref<HudController> h) { return [h, field] { return (*h).*field; }; };
    const Row rows[] = {
        {"pickup entered", [&] { truckHub().RaiseOnPickupZoneEntered(); }, obj(&HudController::pickupPanel, hud), false, true},
        {"pickup exited", [&] { truckHub().RaiseOnPickupZoneExited(); }, obj(&HudController::pickupPanel, hud), true, false},
        {"drop-off entered", [&] { truckHub().RaiseOnDropoffZoneEntered(); }, obj(&HudController::offerPanel, hud), false, true},
        {"drop-off exited", [&] { truckHub().RaiseOnDropoffZoneExited(); }, obj(&HudController::offerPanel, hud), true, false},
        {"plain help trigger", [&] { truckHub().RaiseOnTutorialTriggerPlain(); }, [&] { return hud->popup->panel; }, true, false},
        {"job started", [&] { truckHub().RaiseOnJobStarted(); }, obj(&HudController::jobHint, hud), true, false},
        {"job completed", [&] { gameHub().RaiseOnJobCompleted(); }, obj(&HudController::completionObject, hud), false, true},
        {"job cleared", [&] { gameHub().RaiseOnJobCleared(); }, obj(&HudController::jobHint, hud), false, true},
        {"relocation requested", [&] { gameHub().RaiseOnRelocateRequested(ParkingKind::SpotKind2); },
         obj(&HudController::jobHint, hud), false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        // Forces the object into the opposite state first, so each row passes only if its event
        // really changes it, whatever earlier rows did.
        row.object()->SetActive(row.before);
        row.raise();
        EXPECT_EQ(row.object()->activeSelf(), row.after);
    }
}

TEST_F(HudControllerTest, TheHelpTriggerReachesNoHudHandlerAndTheMoveIsTheOfferPanelsButton) {
    std::vector<Ref<GameObject>> teleports;
    auto token = TruckEvents::AddOnTeleportRequested([&](Ref<GameObject> t) { teleports.push_back(t); });
    hud->offerPanel->SetActive(true);
    Ref<GameObject> target = GameObject::Create("Target");
    // The trigger with a target must neither request a teleport nor close the panel; both happen
    // only through the call below.
    truckHub().RaiseOnTutorialTrigger(target);
    EXPECT_TRUE(teleports.empty());
    EXPECT_TRUE(hud->offerPanel->activeSelf());
    hud->TeleportAndCloseOffer(target);
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(teleports.size(), 1u);
    EXPECT_EQ(teleports[0], target);
    EXPECT_FALSE(hud->offerPanel->activeSelf());
    TruckEvents::RemoveOnTeleportRequested(token);
}

TEST_F(HudControllerTest, TheStartUpHintFollowsTheJob) {
    struct Case {
        const char* name;
        bool job;
        bool begun;
        bool hint;
        bool info;
    };
    // The hint shows until a job has begun, and the info shows as soon as a job exists. A selected
    // but not yet begun job therefore shows both.
    for (const Case& c : {Case{"no job", false, false, true, false}, Case{"selected job", true, false, true, true},
                          Case{"started job", true, true, false, true}}) {
        SCOPED_TRACE(c.name);
        if (c.job) {
            std::shared_ptr<DeliveryJob> job = MakeCurrentOffer(1000);
            job->begun = c.begun;
        } else {
            profile->currentJob = nullptr;
        }
        // Set to the opposite of the expected value, so the start-up step has to write it in each
        // row.
        hud->jobHint->SetActive(!c.hint);
        hud->jobInfo->SetActive(false);
        // Called directly to repeat start-up on the same HUD with a different job, since it
        // already ran once during set-up.
        hud->Start();
        EXPECT_EQ(hud->jobHint->activeSelf(), c.hint);
        EXPECT_EQ(hud->jobInfo->activeSelf(), c.info);
        EXPECT_FALSE(hud->meterWarning->gameObject()->activeSelf());
    }
}

}  // namespace
}  // namespace longhaul
