// The repair popup (zone kind, engine views, fee and repair), the parking popup (show and move
// on) and the rest warning (thresholds rounded half to even, its fade, the rest purchase).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/ServiceDefinition.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/ui/ServicePopups.h"
#include "game/vehicle/Drivetrain.h"
#include "platform/ui/Image.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Makes an object under a parent, inactive unless told otherwise. The local transform is kept, and
// the order of the calls sets the sibling order that the front and back checks rely on.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, bool active = false) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    object->SetActive(active);
    return object;
}

// Only the price is set. For a repair it is the price of one point of damage, for a rest the price
// of the whole rest.
Ref<ServiceDefinition> Price(int price) {
    Ref<ServiceDefinition> settings = ScriptableObject::CreateInstance<ServiceDefinition>();
    settings->price = price;
    return settings;
}

class ServicePopupsTest : public test::FlowTest {
protected:
    // The popup objects are active and only their panels are hidden, so the components keep
    // receiving events while nothing is shown.
    void SetUp() override {
        FlowTest::SetUp();
        PlacePlayerTruck();
        Ref<GameObject> engine = GameObject::Create("Engine");
        // The engine object stays inactive, so the drivetrain does not run by itself and
        // engineRunning holds what the tests write to it.
        engine->SetActive(false);
        drivetrain = engine->AddComponent<Drivetrain>();
        manager->playerTruck->drivetrain = drivetrain;
        canvas = GameObject::Create("Canvas");
        Ref<GameObject> repairObject = Child(canvas, "Repair", true);
        repair = repairObject->AddComponent<RepairPopup>();
        repair->panel = Child(repairObject, "Panel");
        repair->blockedView = Child(repair->panel, "Blocked");
        repair->feeView = Child(repair->panel, "Fee");
        repair->feeText = Child(repair->feeView, "FeeText", true)->AddComponent<Text>();
        repair->damageBar = Child(repair->feeView, "Bar", true)->AddComponent<Slider>();
        Ref<GameObject> parkingObject = Child(canvas, "Parking", true);
        parking = parkingObject->AddComponent<ParkingZonePopup>();
        parking->panel = Child(parkingObject, "Panel");
        // A last sibling after Parking. Without it the parking popup would already be in front,
        // and the check that it moves there would prove nothing.
        Child(canvas, "Other", true);
        profile->trucks[0]->damage = 37;
        Frames(1);
    }
    // An exited value of 0 means that the truck enters the zone, 1 that it leaves. Empty settings
    // stand for a zone without a price of its own.
    void Zone(int kind, int exited, Ref<Object> settings = {}) {
        TruckEvents::GetInstance()->RaiseOnServiceZoneTrigger(kind, std::move(settings), exited);
    }
    // Sets the flag before raising the event, so a listener that reads the drivetrain sees the
    // same state as the event reports.
    void Engine(int state) {
        drivetrain->engineRunning = state == 1;
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(state);
    }
    // Both views are checked here and in offered(), so neither is true when the two are shown
    // together or both are hidden.
    bool blocked() const { return repair->blockedView->activeSelf() && !repair->feeView->activeSelf(); }
    bool offered() const { return !repair->blockedView->activeSelf() && repair->feeView->activeSelf(); }

    Ref<Drivetrain> drivetrain;
    Ref<GameObject> canvas;
    Ref<RepairPopup> repair;
    Ref<ParkingZonePopup> parking;
};

TEST_F(ServicePopupsTest, ARepairZoneShowsTheBlockedViewWhileTheEngineRunsAndTheFeeOnceItStops) {
    // The engine already runs when the zone is entered, and no engine event has been raised. The
    // popup must read the drivetrain to choose its first view.
    drivetrain->engineRunning = true;
    Zone(2, 0, Price(50));
    EXPECT_TRUE(repair->IsShown());
    EXPECT_TRUE(blocked());
    Engine(3);
    EXPECT_TRUE(offered());
    // 37 points of damage at 50 each make 1850, and the bar shows the same damage as a fraction of
    // 100.
    EXPECT_EQ(repair->feeText->text, "1850");
    EXPECT_FLOAT_EQ(repair->damageBar->value(), 0.37f);
    Engine(1);
    EXPECT_TRUE(blocked());
    // State 2 leaves the blocked view up although the helper has just cleared engineRunning. The
    // switch to the fee is tied to state 3.
    Engine(2);
    EXPECT_TRUE(blocked()) << "other states change nothing";
    // Leaving a zone of another kind must not close the repair popup, since zones can overlap.
    for (int kind : {1, 3}) {
        Zone(kind, 1);
        EXPECT_TRUE(repair->IsShown()) << kind;
    }
    Zone(2, 1);
    EXPECT_FALSE(repair->IsShown());
    // Entering a zone of another kind must not open it either.
    Zone(1, 0);
    EXPECT_FALSE(repair->IsShown());
}

TEST_F(ServicePopupsTest, RepairChargesWithoutABalanceCheckClearsTheDamageReportsSavesAndCloses) {
    struct Case {
        int damage, moneyAfter;
    };
    std::vector<std::string> events;
    [[maybe_unused]] auto reset = TruckEvents::AddOnTruckReset([&](int part, std::shared_ptr<const engine::Collision> hit) {
        events.push_back("reset " + std::to_string(part) + (hit ? " hit" : " none"));
    });
    [[maybe_unused]] auto damage = TruckEvents::AddOnDamageChanged([&](int part, float percent) {
        events.push_back("damage " + std::to_string(part) + " " + std::to_string(percent));
    });
    [[maybe_unused]] auto saved = GameEvents::AddOnProfileSaved([&] { events.push_back("saved"); });
    // 1000 - 37 * 50 gives -850: the repair goes through although the money is short. With no
    // damage the charge is 0, but the reset, the damage report and the save still happen.
    for (const Case& c : {Case{37, -850}, Case{0, 1000}}) {
        SCOPED_TRACE(c.damage);
        stats().money = 1000;
        profile->trucks[0]->damage = c.damage;
        Zone(2, 0, Price(50));
        // Entering the zone may raise events of its own, so the list is emptied to hold only what
        // Repair causes.
        events.clear();
        repair->Repair();
        EXPECT_EQ(stats().money, c.moneyAfter);
        EXPECT_EQ(profile->trucks[0]->damage, 0);
        // The comparison fixes the order as well: the save is announced last, after the reset and
        // the damage report.
        EXPECT_EQ(events, (std::vector<std::string>{"reset 0 none", "damage 0 0.000000", "saved"}));
        EXPECT_EQ(repair->damageBar->value(), 0.0f);
        EXPECT_FALSE(repair->IsShown());
    }
}

TEST_F(ServicePopupsTest, ARepairWithNeitherZoneNorDefaultSettingsChargesNothingAndSaysSo) {
    stats().money = 1000;
    // No settings come with the zone and no default is set yet, so there is no price to charge
    // even though the truck has damage.
    Zone(2, 0);
    repair->Repair();
    EXPECT_EQ(stats().money, 1000);
    EXPECT_TRUE(log().Contains(LogType::Warning, "no zone or default settings"));
    repair->defaultSettings = Price(10);
    profile->trucks[0]->damage = 5;
    Zone(2, 0);
    repair->Repair();
    // 1000 - 5 * 10 = 950.
    EXPECT_EQ(stats().money, 950) << "the default settings stand in for a zone without its own";
}

TEST_F(ServicePopupsTest, AParkingSpotShowsTheOfferAndMovingOnClearsTheTrafficFirst) {
    GameEvents::GetInstance()->RaiseOnParkingZoneEntered(ParkingKind::SpotKind2);
    EXPECT_TRUE(parking->IsShown());
    // The popup keeps the kind of spot it was opened for, and Relocate later passes the same
    // number on.
    EXPECT_EQ(parking->zoneId, 2);
    // The highest sibling index is drawn last, so the popup lies over everything else on the
    // canvas.
    EXPECT_EQ(parking->transform()->GetSiblingIndex(), canvas->transform()->childCount() - 1);
    std::vector<std::string> order;
    [[maybe_unused]] auto clear = TruckEvents::AddOnClearTraffic([&] { order.push_back("clear"); });
    [[maybe_unused]] auto relocate = GameEvents::AddOnRelocateRequested([&](ParkingKind k) { order.push_back("relocate " + std::to_string(int(k))); });
    parking->Relocate();
    // The traffic has to be cleared before the relocation is requested, and one shared list
    // records the order of the two events.
    EXPECT_EQ(order, (std::vector<std::string>{"clear", "relocate 2"}));
    EXPECT_FALSE(parking->IsShown());
    // A second visit that ends by driving away, to show that leaving the zone closes the popup
    // without a relocation.
    GameEvents::GetInstance()->RaiseOnParkingZoneEntered(ParkingKind::SpotKind1);
    GameEvents::GetInstance()->RaiseOnParkingZoneLeft();
    EXPECT_FALSE(parking->IsShown());
}

class RestWarningTest : public test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        canvas = GameObject::Create("Canvas");
        Child(canvas, "First", true);
        Ref<GameObject> overlayObject = Child(canvas, "Overlay");
        // The overlay's object stays inactive here. Buying a rest has to get it playing.
        overlay = overlayObject->AddComponent<TimeSkipOverlay>();
        Ref<GameObject> itemObject = Child(canvas, "RestOffer", true);
        item = itemObject->AddComponent<MeterAShopItem>();
        item->panelImage = Child(itemObject, "Warning")->AddComponent<Image>();
        item->timeSkipOverlay = overlay;
        item->restSettings = Price(250);
        // The clip's name matters, because soundRequests looks for it in the log.
        item->warningSound = AudioClip::Create("warning", 1, 1, 8000, false);
        // A maximum of 10000 makes one percent equal to 100 units, so 8000 is exactly 80 percent.
        stats().meterAMax = 10000;
        Frames(1);
    }
    // Sets the meter and raises one clock tick, on which the shop item compares the level with its
    // thresholds.
    void Tick(float meterA) {
        stats().meterA = meterA;
        GameEvents::GetInstance()->RaiseOnGameClockTick();
    }
    bool warned() const { return item->panelImage->gameObject()->activeSelf(); }
    // Counts the log lines that name both the clip and PlayOneShot. The count covers the whole
    // log, so tests compare it before and after a step or start from an empty log.
    int soundRequests() const {
        int n = 0;
        for (const auto& entry : log().entries())
            if (entry.message.find("warning") != std::string::npos && entry.message.find("PlayOneShot") != std::string::npos) ++n;
        return n;
    }

    Ref<GameObject> canvas;
    Ref<TimeSkipOverlay> overlay;
    Ref<MeterAShopItem> item;
};

// At a tenth of a percent, 6996 of 10000 rounds to 70.0 and warns, while 7006 rounds to 70.1 and
// does not. Rounding to whole percent would make both of them 70.
TEST_F(RestWarningTest, TheWarningFadesInAtSeventyEightyAndNinetyPercentRoundedHalfToEven) {
    struct Case {
        float meterA;
        bool warns;
    };
    for (const Case& c : {Case{6996, true}, Case{8000, true}, Case{9000, true}, Case{7006, false}, Case{5000, false}}) {
        SCOPED_TRACE(c.meterA);
        // The previous row may have left the warning up, which would hide a missing warning in
        // this one.
        item->panelImage->gameObject()->SetActive(false);
        const int soundsBefore = soundRequests();
        Tick(c.meterA);
        EXPECT_EQ(warned(), c.warns);
        EXPECT_EQ(soundRequests() - soundsBefore, c.warns ? 1 : 0);
        if (!c.warns) continue;
        EXPECT_EQ(item->panelImage->transform()->GetSiblingIndex(), 0);
        Seconds(0.5);
        // The fade is linear over one second: about half opaque here, and exactly 1 once the time
        // has passed.
        EXPECT_NEAR(item->panelImage->color.a, 0.5f, 0.05f);
        Seconds(0.6);
        EXPECT_EQ(item->panelImage->color.a, 1.0f);
    }
}

// 8000.4 is 80.004 percent and still rounds to 80.0. There is no memory of a threshold already
// reported, so the sound plays again.
TEST_F(RestWarningTest, TwoTicksAtTheSameThresholdBothWarnAndTheCloseButtonFadesOut) {
    Tick(8000);
    Tick(8000.4f);
    EXPECT_EQ(soundRequests(), 2);
    // Lets the fade-in finish, so that the fade-out starts from a fully opaque image.
    Seconds(1.1);
    item->FadeOut();
    Seconds(1.1);
    EXPECT_FALSE(warned());
    EXPECT_EQ(item->panelImage->transform()->GetSiblingIndex(), item->transform()->childCount() - 1);
}

TEST_F(RestWarningTest, AFullMeterAsksForTheMissingRoutineOnEveryTickAndDoesNothingElse) {
    for (int tick = 1; tick <= 3; ++tick) {
        Tick(10000);
        // The exact count shows that each tick logs one error and that nothing else logs any.
        EXPECT_EQ(log().Count(LogType::Error), tick);
        EXPECT_TRUE(log().Contains(LogType::Error, MeterAShopItem::kFullMeterRoutine));
        EXPECT_FALSE(warned());
    }
}

TEST_F(RestWarningTest, BuyingARestChargesWithoutABalanceCheckAndPlaysAPartialRest) {
    stats().money = 100;
    stats().meterA = 9500;
    item->BuyRest();
    // 100 - 250 = -150: the purchase is not refused when the money is short.
    EXPECT_EQ(stats().money, -150);
    EXPECT_TRUE(overlay->isPlaying);
    EXPECT_FALSE(overlay->restoreFully);
    Seconds(2.1);
    // The partial rest takes the meter from 9500 to 9000 and not down to zero, and it is over
    // within 2.1 seconds.
    EXPECT_EQ(stats().meterA, 9000.0f);
}

}  // namespace
}  // namespace longhaul
