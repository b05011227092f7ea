// The driving HUD of the content pack in a headless new career: the gameplay scene's HUD is bound,
// the truck's rev counter follows the drive, and the zones, popups and buttons are clicked through
// as the world and the player raise them.
#include <gtest/gtest.h>

#include "DriveHarnessFixture.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/ui/HudButtons.h"
#include "game/ui/HudKeys.h"
#include "game/ui/HudController.h"
#include "game/ui/NeedleGauges.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/SceneBehaviours.h"
#include "game/ui/ServicePopups.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace longhaul::test {
namespace {

class DrivingHudRunTest : public DriveHarnessTest {
protected:
    static constexpr double kDt = 0.02;

    // Runs the new career's pull-away script until `seconds` after the truck took to the road.
    Ref<GameObject> DriveFor(double seconds) {
        session = StartCareerDrive("drive/pull-away.json", script);
        if (!session) return {};
        double start = -1.0;
        for (int i = 0; i < int((script->end + 60.0) / kDt) && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            if (!player || !player->truck()) continue;
            if (start < 0.0) start = Time::timeAsDouble();
            if (Time::timeAsDouble() - start >= seconds) return player->truck();
        }
        ADD_FAILURE() << "the truck never drove for " << seconds << " s";
        return {};
    }

    static Ref<Button> ButtonAt(const Ref<HudController>& hud, const std::string& path) {
        Ref<Transform> found = hud->transform()->Find(path);
        return found ? found->GetComponent<Button>() : Ref<Button>();
    }
    static void Click(const Ref<Button>& button) {
        ASSERT_TRUE(button);
        button->OnPointerClick(PointerEventData{});
    }
    static PlayerStats& Stats() { return *CareerContext::Get()->profile->GetStats(); }
    static TruckEvents& TruckHub() { return *TruckEvents::GetInstance(); }
    static GameEvents& GameHub() { return *GameEvents::GetInstance(); }

    std::optional<DriveScript> script;
    Ref<HeadlessSession> session;
};

TEST_F(DrivingHudRunTest, TheTrucksRevCounterFollowsTheDrivetrainAndTheBody) {
    Ref<GameObject> truck = DriveFor(6.0);
    ASSERT_TRUE(truck);
    Ref<RevCounterNeedle> needle = truck->GetComponent<RevCounterNeedle>();
    ASSERT_TRUE(needle);
    EXPECT_EQ(needle->drivetrain, truck->GetComponent<Drivetrain>());
    ASSERT_TRUE(needle->speedNeedle && needle->revNeedle);
    EXPECT_TRUE(needle->speedNeedle->transform()->IsChildOf(*truck->transform()));
    EXPECT_GE(needle->speedBands.size(), 2u);
    ASSERT_TRUE(needle->drivetrain->engineRunning);
    EXPECT_GT(needle->speedKmh, 5.0f) << "the body's speed after six seconds of throttle";
    // The speed needle reads Euler(|km/h| x -0.9, -90, 0).
    const Vector3 angles = needle->speedNeedle->transform()->localRotation().eulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(angles.x, needle->speedKmh * -0.9f), 0.0f, 2.0f);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(DrivingHudRunTest, TheHudIsBoundAndItsZonesPopupsAndButtonsClickThrough) {
    ASSERT_TRUE(DriveFor(3.0));
    Ref<HudController> hud = Object::FindObjectOfType<HudController>();
    ASSERT_TRUE(hud);
    EXPECT_EQ(Object::FindObjectsOfType<HudController>().size(), 1u);
    EXPECT_TRUE(hud->sideMenuAnimator && hud->counterAnimator && hud->truckDamageText && hud->cargoDamageText);
    EXPECT_TRUE(hud->truckDamageFill && hud->cargoDamageFill && hud->cargoShownObject && hud->noCargoObject && hud->cargoLabel);
    EXPECT_EQ(hud->meterSliders.size(), 2u);
    EXPECT_EQ(hud->readoutColors.size(), 3u);
    EXPECT_TRUE(hud->popup && hud->restOffer && hud->meterWarning && hud->meterRecoveryPopup && hud->timeSkipOverlay);
    EXPECT_TRUE(hud->pickupPanel && hud->jobHint && hud->offerPanel && hud->relocationPanel && hud->completionObject);
    EXPECT_TRUE(hud->repairPopup && hud->jobInfo);
    EXPECT_TRUE(Object::FindObjectOfType<IgnitionKey>()) << "the button family is on the HUD";
    EXPECT_TRUE(Object::FindObjectOfType<PauseButton>());
    EXPECT_TRUE(RefCast<TutorialPopupListener>(hud->popup)) << "the HUD's popup is the help popup";
    EXPECT_EQ(hud->truckDamageText->text, "0%");
    EXPECT_FALSE(hud->meterWarning->gameObject()->activeSelf());

    // Pickup zone: the pickup panel in the opened side menu.
    TruckHub().RaiseOnPickupZoneEntered();
    EXPECT_TRUE(hud->pickupPanel->activeInHierarchy());
    EXPECT_TRUE(hud->IsSideMenuOpen());
    TruckHub().RaiseOnPickupZoneExited();
    EXPECT_FALSE(hud->pickupPanel->activeSelf());

    // A repair zone with the engine running, then stopped: blocked, then the fee; the repair.
    Ref<RepairPopup> repair = hud->repairPopup;
    CareerState* game = CareerContext::Get();
    ASSERT_TRUE(game->playerTruck && game->playerTruck->IsEngineRunning());
    TruckRecord& record = *game->profile->GetTrucks().at(Stats().GetSelectedTruckIndex());
    record.damage = 37;
    TruckHub().RaiseOnServiceZoneTrigger(RepairPopup::kZoneKind, Ref<Object>(), 0);
    EXPECT_TRUE(repair->IsShown());
    EXPECT_TRUE(repair->blockedView->activeInHierarchy());
    EXPECT_FALSE(repair->feeView->activeSelf());
    TruckHub().RaiseOnEngineStateChanged(EngineState::kStopped);
    EXPECT_TRUE(repair->feeView->activeInHierarchy());
    EXPECT_EQ(repair->feeText->text, "1850") << "50 x 37";
    Stats().money = 1000;
    Click(ButtonAt(hud, "RepairPopup/Panel/Fee/Repair"));
    EXPECT_EQ(Stats().money, -850);
    EXPECT_EQ(record.damage, 0);
    EXPECT_FALSE(repair->IsShown());
    EXPECT_EQ(hud->truckDamageText->text, "0%") << "the reset refreshed the read-out";
    TruckHub().RaiseOnServiceZoneTrigger(RepairPopup::kZoneKind, Ref<Object>(), 1);

    // A rest zone reaches the recovery popup.
    TruckHub().RaiseOnServiceZoneTrigger(MeterARecoveryPopup::kZoneKind, Ref<Object>(), 0);
    EXPECT_TRUE(hud->meterRecoveryPopup->IsShown());
    TruckHub().RaiseOnServiceZoneTrigger(MeterARecoveryPopup::kZoneKind, Ref<Object>(), 1);
    EXPECT_FALSE(hud->meterRecoveryPopup->IsShown());

    // Parking at a job point: the relocation offer and the parking popup; confirm.
    std::vector<std::string> order;
    TruckEvents::AddOnClearTraffic([&] { order.push_back("clear"); });
    GameEvents::AddOnRelocateRequested([&](ParkingKind k) { order.push_back("relocate " + std::to_string(int(k))); });
    GameHub().RaiseOnParkingZoneEntered(ParkingKind::SpotKind1);
    EXPECT_TRUE(hud->relocationPanel->activeInHierarchy());
    Ref<ParkingZonePopup> parking = Object::FindObjectOfType<ParkingZonePopup>();
    ASSERT_TRUE(parking);
    EXPECT_TRUE(parking->IsShown());
    Click(ButtonAt(hud, "SideMenu/Relocation/Confirm"));
    EXPECT_EQ(order, (std::vector<std::string>{"clear", "relocate 1"}));
    EXPECT_FALSE(hud->relocationPanel->activeSelf());
    EXPECT_TRUE(hud->jobHint->activeSelf());
    GameHub().RaiseOnParkingZoneLeft();
    EXPECT_FALSE(parking->IsShown());

    // Pay and rest: the rest offer's price and a partial rest.
    Stats().money = 100;
    Click(ButtonAt(hud, "SideMenu/PayAndRest"));
    EXPECT_EQ(Stats().money, 100 - hud->restOffer->price);
    EXPECT_TRUE(TimeSkipOverlay::IsPlaying());
    EXPECT_FALSE(hud->timeSkipOverlay->restoreFully);
    for (int i = 0; i < int(4.0 / kDt); ++i) PlayerLoop::RunFrame(kDt);
    EXPECT_EQ(Stats().meterA, float(int(Stats().meterAMax * 0.9f)));

    // The side menu's toggle and the pause button.
    const bool open = hud->IsSideMenuOpen();
    Click(ButtonAt(hud, "MenuToggle"));
    EXPECT_NE(hud->IsSideMenuOpen(), open);
    int paused = 0;
    GameEvents::AddOnGamePaused([&] { ++paused; });
    Click(ButtonAt(hud, "Pause"));
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

}  // namespace
}  // namespace longhaul::test
