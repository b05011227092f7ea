// The driving HUD of the content pack in a headless new career: the gameplay scene's HUD is bound,
// the truck's rev counter follows the drive, and the zones, popups and buttons are clicked through
// as the world and the player raise them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "DriveHarnessFixture.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/SaveStore.h"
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
#include "game/vehicle/TruckSmallParts.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Collider.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace longhaul::test {
namespace {

// Holds a running career drive for the HUD tests. DriveFor starts the session and steps frames
// until the truck has been on the road long enough; the tests then raise events on the two hubs,
// click buttons by their path under the HUD and read the panels and the player's stats. The
// accessors look up the current career and hubs on each call, so they may be used only once a
// session has started them.
class DrivingHudRunTest : public DriveHarnessTest {
protected:
    // Seconds of game time per frame, so 50 frames make one second and the loops below turn
    // seconds into frame counts by dividing by it.
    static constexpr double kDt = 0.02;

    // Runs the new career's pull-away script until `seconds` after the truck took to the road.
    Ref<GameObject> DriveFor(double seconds) {
        // The call fills in the script member, which the frame limit below reads. A null session
        // returns a null truck, and the callers assert on it.
        session = StartCareerDrive("drive/pull-away.json", script);
        if (!session) return {};
        // Negative means that no truck has been seen yet, as game time is not negative.
        double start = -1.0;
        // The 60 s on top of the script's length leave room for loading before the truck exists. A
        // script of 10 s would be given 3500 frames before the loop gives up.
        for (int i = 0; i < int((script->end + 60.0) / kDt) && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            if (!player || !player->truck()) continue;
            // Set on the first frame that has a truck, so loading time does not count towards the
            // seconds asked for.
            if (start < 0.0) start = Time::timeAsDouble();
            if (Time::timeAsDouble() - start >= seconds) return player->truck();
        }
        // This failure does not stop the test by itself; the null returned after it trips the
        // caller's own assertion.
        ADD_FAILURE() << "the truck never drove for " << seconds << " s";
        return {};
    }

    // The path runs from the HUD's own transform, with names parted by slashes. A path that leads
    // nowhere and an object without a button both give null, which Click reports as a failure.
    static Ref<Button> ButtonAt(const Ref<HudController>& hud, const std::string& path) {
        Ref<Transform> found = hud->transform()->Find(path);
        return found ? found->GetComponent<Button>() : Ref<Button>();
    }
    // Calls the button's handler directly, so neither the pointer's position nor anything drawn on
    // top plays a part. The assertion leaves only this helper: after a missing button the calling
    // test goes on, and its next check fails as well.
    static void Click(const Ref<Button>& button) {
        ASSERT_TRUE(button);
        button->OnPointerClick(PointerEventData{});
    }
    static PlayerStats& Stats() { return *CareerContext::Get()->profile->GetStats(); }
    static TruckEvents& TruckHub() { return *TruckEvents::GetInstance(); }
    static GameEvents& GameHub() { return *GameEvents::GetInstance(); }

    // Both are members so that the session lives on after DriveFor returns. Members are destroyed
    // in reverse order, so the session goes before the script.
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
    // The speed checks mean nothing with a dead engine, so the test ends here if it is not
    // running.
    ASSERT_TRUE(needle->drivetrain->engineRunning);
    EXPECT_GT(needle->speedKmh, 5.0f) << "the body's speed after six seconds of throttle";
    // The speed needle reads Euler(|km/h| x -0.9, -90, 0).
    const Vector3 angles = needle->speedNeedle->transform()->localRotation().eulerAngles();
    // The angle may come back wrapped: at 20 km/h the needle stands at -18 degrees, which can read
    // as 342. DeltaAngle takes the shorter way round, so both count as equal. The tolerance of 2
    // degrees is a little over 2 km/h on this dial.
    EXPECT_NEAR(Mathf::DeltaAngle(angles.x, needle->speedKmh * -0.9f), 0.0f, 2.0f);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// One drive serves the whole test, so its blocks depend on their order: each starts from the menu,
// money and popups that the one before left behind.
TEST_F(DrivingHudRunTest, TheHudIsBoundAndItsZonesPopupsAndButtonsClickThrough) {
    ASSERT_TRUE(DriveFor(3.0));
    Ref<HudController> hud = Object::FindObjectOfType<HudController>();
    ASSERT_TRUE(hud);
    EXPECT_EQ(Object::FindObjectsOfType<HudController>().size(), 1u);
    // These references are set by the scene's binding, and the blocks below dereference many of
    // them. They are grouped, so a failure says that one of the group is null but not which.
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
    // A panel counts as shown only if its parents are active too. The check for hiding uses the
    // panel's own flag instead, because a closed side menu would make the wider check pass even
    // with the panel left on.
    EXPECT_TRUE(hud->pickupPanel->activeInHierarchy());
    EXPECT_TRUE(hud->IsSideMenuOpen());
    TruckHub().RaiseOnPickupZoneExited();
    EXPECT_FALSE(hud->pickupPanel->activeSelf());

    // A repair zone with the engine running, then stopped: blocked, then the fee; the repair.
    Ref<RepairPopup> repair = hud->repairPopup;
    CareerState* game = CareerContext::Get();
    ASSERT_TRUE(game->playerTruck && game->playerTruck->IsEngineRunning());
    // A reference into the profile, so the repair's effect on the damage can be read from it after
    // the click.
    TruckRecord& record = *game->profile->GetTrucks().at(Stats().GetSelectedTruckIndex());
    record.damage = 37;
    // The last argument tells the direction: 0 for entering the zone and 1 for leaving it, as the
    // rest zone below shows.
    TruckHub().RaiseOnServiceZoneTrigger(RepairPopup::kZoneKind, Ref<Object>(), 0);
    EXPECT_TRUE(repair->IsShown());
    EXPECT_TRUE(repair->blockedView->activeInHierarchy());
    EXPECT_FALSE(repair->feeView->activeSelf());
    // Only the event is raised here. The popup has to change from the blocked view to the fee on
    // hearing it, without being entered again.
    TruckHub().RaiseOnEngineStateChanged(EngineState::kStopped);
    EXPECT_TRUE(repair->feeView->activeInHierarchy());
    EXPECT_EQ(repair->feeText->text, "1850") << "50 x 37";
    // Less than the fee on purpose: the repair goes through and leaves a debt, 1000 - 1850 = -850.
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
    // Both handlers write to one list, which makes the order between the two hubs visible. They
    // hold it by reference, so it must outlive each raise that follows.
    TruckEvents::AddOnClearTraffic([&] { order.push_back("clear"); });
    GameEvents::AddOnRelocateRequested([&](ParkingKind k) { order.push_back("relocate " + std::to_string(int(k))); });
    GameHub().RaiseOnParkingZoneEntered(ParkingKind::SpotKind1);
    EXPECT_TRUE(hud->relocationPanel->activeInHierarchy());
    Ref<ParkingZonePopup> parking = Object::FindObjectOfType<ParkingZonePopup>();
    ASSERT_TRUE(parking);
    EXPECT_TRUE(parking->IsShown());
    Click(ButtonAt(hud, "SideMenu/Relocation/Confirm"));
    // The traffic has to be cleared before the relocation is asked for. The 1 is the kind that was
    // passed on entering the zone.
    EXPECT_EQ(order, (std::vector<std::string>{"clear", "relocate 1"}));
    EXPECT_FALSE(hud->relocationPanel->activeSelf());
    EXPECT_TRUE(hud->jobHint->activeSelf());
    GameHub().RaiseOnParkingZoneLeft();
    EXPECT_FALSE(parking->IsShown());

    // Pay and rest: the rest offer's price and a partial rest.
    Stats().money = 100;
    Click(ButtonAt(hud, "SideMenu/PayAndRest"));
    // The price is read from the offer, so the check holds whatever it is, even if the balance
    // falls below zero.
    EXPECT_EQ(Stats().money, 100 - hud->restOffer->price);
    EXPECT_TRUE(TimeSkipOverlay::IsPlaying());
    ASSERT_TRUE(TimeSkipOverlay::GetInstance());
    EXPECT_EQ(TimeSkipOverlay::GetInstance().get(), hud->timeSkipOverlay.get());
    EXPECT_FALSE(TimeSkipOverlay::GetInstance()->restoreFully);
    // 200 frames, or 4 s, for the overlay to play out; the meter is read only after that.
    for (int i = 0; i < int(4.0 / kDt); ++i) PlayerLoop::RunFrame(kDt);
    // The cast drops the fraction before the comparison: a maximum of 55 would give 49.5 and so
    // 49.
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

// The session script drives the new career's truck out of the depot: it stops in a repair zone
// (kind 2) by the first bend, stops and starts the engine there, and drives on down the access
// road, where a job point lies across its way.
class HudSessionRunTest : public DrivingHudRunTest {
protected:
    // Absolute places on the script's way: the repair zone round its second point, and a job
    // point on the straight between its fifth and sixth points, facing down the road.
    static constexpr float kRepairZone[3] = {1176.5f, 12.5f, -3515.0f};
    static constexpr float kJobPoint[3] = {1100.85f, 6.55f, -3592.95f};
    // Degrees about the vertical axis, with 0 along +z. The way from the repair zone to the job
    // point is (-75.65, -77.95) in x and z, which is this same bearing, so the bay lies lengthwise
    // along the truck's path.
    static constexpr float kJobPointYaw = -135.9f;

    // A named yes-or-no question about a panel, with the answer from the frame before. A trace
    // line is written only when the two differ.
    struct Watch {
        std::string name;
        std::function<bool()> shown;
        bool last = false;
    };

    // Places the repair zone and the job point once the scenes are up.
    void PlaceZones() {
        Ref<GameObject> repair = GameObject::Create("Session Repair Zone");
        // The constants are absolute places; ToLocal turns them into the scene's own coordinates,
        // so this has to wait until the world is up.
        repair->transform()->SetPosition(WorldManager::ToLocal(kRepairZone[0], kRepairZone[1], kRepairZone[2]));
        Ref<BoxCollider> box = repair->AddComponent<BoxCollider>();
        // As a trigger the box reports the truck without blocking it. It reaches 12 m each way
        // from its centre, which gives the truck room to stop inside.
        box->SetIsTrigger(true);
        box->SetSize({24.0f, 8.0f, 24.0f});
        repair->AddComponent<ServiceZone>()->zoneId = RepairPopup::kZoneKind;
        Ref<GameObject> bay = GameObject::Create("Session Bay");
        bay->transform()->SetPositionAndRotation(WorldManager::ToLocal(kJobPoint[0], kJobPoint[1], kJobPoint[2]),
                                                 Quaternion::Euler(0.0f, kJobPointYaw, 0.0f));
        Ref<BoxCollider> volume = bay->AddComponent<BoxCollider>();
        volume->SetIsTrigger(true);
        volume->SetSize({8.0f, 6.0f, 16.0f});
        jobPoint = bay->AddComponent<JobPointMarker>();
        jobPoint->kind = 1;
        jobPoint->Activate();
    }

    // The new career takes the tutorial offer of the pickup it stands in, as the job list would.
    static bool TakeOfferWhereTheTruckStands() {
        // Takes the first tutorial offer of a zone that the truck stands in, and no more than one.
        // Zones without a location or a delivery point are passed over.
        for (const Ref<DeliveryZone>& zone : Object::FindObjectsOfType<DeliveryZone>()) {
            if (!zone->playerInside || !zone->location) continue;
            Ref<DeliveryPoint> point = zone->location->GetPoint();
            if (!point) continue;
            // The offers are generated before the list is walked, and an entry may be null, hence
            // the check in the loop.
            point->GenerateJobs(true);
            for (const auto& offer : point->offers) {
                if (offer && offer->isTutorial) {
                    offer->Activate();
                    return true;
                }
            }
        }
        return false;
    }

    // Plays the session and returns its trace: one line per panel change, with the script time.
    std::vector<std::string> PlaySession() {
        std::vector<std::string> trace;
        session = StartCareerDrive("drive/hud-session.json", script);
        if (!session) return trace;
        int saves = 0;
        // Counts saves so that the repair can tell whether its own click caused one. The handler
        // refers to a local, so the count is good only while this function runs.
        SaveStore::AddOnSaved([&saves] { ++saves; });
        Ref<HudController> hud;
        Ref<RepairPopup> repair;
        Ref<ParkingZonePopup> parking;
        std::vector<Watch> watches;
        double start = -1.0;
        // Each click is made once, although its view may stay up for many frames.
        bool repaired = false, confirmed = false;
        double confirmedAt = 0.0;
        char line[160];
        // Puts the time since the truck appeared before the text, as in "t 12.34 confirm". It may
        // be called only once start is set. Only the short prefix goes through the buffer, so a
        // long text is not cut.
        auto say = [&](const std::string& text) {
            std::snprintf(line, sizeof line, "t %.2f ", Time::timeAsDouble() - start);
            trace.push_back(line + text);
        };
        // The limit is the script's length plus 120 s, as loading takes time and the script's
        // clock stands still while a waypoint is being driven to.
        for (int i = 0; i < int((script->end + 120.0) / kDt) && !session->complete() && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            if (!player || !player->truck()) continue;
            if (start < 0.0) {
                // The session's waypoint drive keeps no watch for traffic.
                ClearRoads();
                start = Time::timeAsDouble();
                hud = Object::FindObjectOfType<HudController>();
                const auto popups = Object::FindObjectsOfType<ParkingZonePopup>(true);
                if (!popups.empty()) parking = popups.front();
                if (!hud || !parking) {
                    ADD_FAILURE() << "the gameplay scene holds no HUD or parking popup";
                    break;
                }
                repair = hud->repairPopup;
                // The questions refer to the locals above, so these must be found first. Their
                // order also fixes the order of lines within one frame: the repair popup is
                // reported before its blocked view.
                watches = {
                    {"pickup panel", [&] { return hud->pickupPanel->activeInHierarchy(); }},
                    {"side menu open", [&] { return hud->IsSideMenuOpen(); }},
                    {"repair popup", [&] { return repair->IsShown(); }},
                    {"repair blocked view", [&] { return repair->IsShown() && repair->blockedView->activeInHierarchy(); }},
                    {"repair fee view", [&] { return repair->IsShown() && repair->feeView->activeInHierarchy(); }},
                    {"relocation offer", [&] { return hud->relocationPanel->activeInHierarchy(); }},
                    {"parking popup", [&] { return parking->IsShown(); }},
                    {"job hint", [&] { return hud->jobHint->activeSelf(); }},
                };
                // Panels already up on the first frame are written as shown; hidden ones stay
                // silent until they change.
                for (Watch& w : watches) {
                    w.last = w.shown();
                    if (w.last) say(w.name + " shown");
                }
                CareerState* game = CareerContext::Get();
                // Set before the zone is placed, so the fee is settled when the truck gets there:
                // 50 x 37 = 1850.
                game->profile->GetTrucks().at(Stats().GetSelectedTruckIndex())->damage = 37;
                PlaceZones();
                if (!TakeOfferWhereTheTruckStands()) say("no offer at the pickup");
            }
            for (Watch& w : watches) {
                const bool now = w.shown();
                if (now != w.last) say(w.name + (now ? " shown" : " hidden"));
                w.last = now;
            }
            // The fee view comes up only after the script has stopped the engine in the zone, so
            // the click waits for it. The watches have already run this frame, so the popup's
            // hiding is written on the next one, after the money line.
            if (!repaired && repair->IsShown() && repair->feeView->activeInHierarchy()) {
                repaired = true;
                TruckRecord& record = *CareerContext::Get()->profile->GetTrucks().at(Stats().GetSelectedTruckIndex());
                // Taken before the click, so the line can show both balances, 8000 and 6150, and
                // whether the save count rose in between.
                const int money = Stats().money, before = saves;
                say("repair for " + repair->feeText->text);
                Click(ButtonAt(hud, "RepairPopup/Panel/Fee/Repair"));
                say("money " + std::to_string(money) + " -> " + std::to_string(Stats().money) + ", damage " +
                    std::to_string(int(record.damage)) + (saves > before ? ", profile saved" : ", not saved"));
            }
            if (!confirmed && hud->relocationPanel->activeInHierarchy()) {
                confirmed = true;
                confirmedAt = Time::timeAsDouble();
                say("confirm");
                Click(ButtonAt(hud, "SideMenu/Relocation/Confirm"));
            }
            // One more second of frames lets the changes that follow the confirm reach the trace
            // before the session ends.
            if (confirmed && Time::timeAsDouble() - confirmedAt > 1.0) break;
        }
        // Without a truck the HUD is still null and start is unset, so no closing line is written.
        if (hud) say(std::string("at the end: job hint ") + (hud->jobHint->activeSelf() ? "shown" : "hidden"));
        return trace;
    }

    Ref<JobPointMarker> jobPoint;
};

TEST_F(HudSessionRunTest, TheTraceNamesEachPanelChangeInOrderAndRepeats) {
    // Both launches draw the same traffic.
    const FixedGameSeed seed(17);
    const std::vector<std::string> run = PlaySession();
    std::string all;
    for (const std::string& line : run) all += line + "\n";
    // The panel changes in order (times stripped).
    const std::vector<std::string> expected = {
        "pickup panel shown", "side menu open shown", "pickup panel hidden",
        "repair popup shown", "repair blocked view shown", "repair blocked view hidden", "repair fee view shown",
        "repair for 1850", "money 8000 -> 6150, damage 0, profile saved", "repair popup hidden",
        "relocation offer shown", "parking popup shown", "confirm", "relocation offer hidden",
        "at the end: job hint shown",
    };
    // The place of the next expected line. Lines that are not listed are passed over, so the trace
    // may hold more than the list, but the listed ones must come in this order.
    size_t next = 0;
    for (const std::string& line : run) {
        // Cuts the time off: in "t 12.34 confirm" the search starts after "t ", finds the space at
        // 7 and keeps what follows it.
        const std::string text = line.substr(line.find(' ', 2) + 1);
        if (next < expected.size() && text.rfind(expected[next], 0) == 0) ++next;
    }
    EXPECT_EQ(next, expected.size()) << "missing from \"" << (next < expected.size() ? expected[next] : "") << "\" on:\n" << all;
    EXPECT_EQ(CountLog(LogType::Error), 0);

    // A second launch: a fresh engine and save folder.
    TearDown();
    SetUp();
    // The whole lines are compared, times included, so the second run must match to a hundredth of
    // a second and not just in order.
    EXPECT_EQ(PlaySession(), run);
}

}  // namespace
}  // namespace longhaul::test
