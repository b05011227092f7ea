/*
 * Checks how traffic offences become fines: the charger hears an offence event, takes the price
 * from the profile's money, shows a toast, saves, and marks a job that is under way. Tests raise
 * the events and read the outcome from the balance, the toast ids, the save count and the log.
 * Cooldowns run on game time, which the tests move forward by hand.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/career/PenaltyCharger.h"
#include "game/career/ShopItemAsset.h"

namespace longhaul::test {
namespace {

// A charger with four fines of different prices, the fine toasts and a profile with money 1000.
class PenaltyChargerTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        AddToastCenter(PenaltyCharger::kCollisionToast, "Collision fine");
        // The toast centre has to exist by now, because these two toasts are appended to its list.
        for (int id : {PenaltyCharger::kVehicleToast, PenaltyCharger::kRuleToast}) {
            auto toast = ScriptableObject::CreateInstance<ToastDefinition>();
            toast->id = id;
            ToastCenter::GetInstance()->entries.push_back(toast);
        }
        charger = GameObject::Create("Fines")->AddComponent<PenaltyCharger>();
        // Four different prices let the amount paid reveal which fine was picked.
        charger->collisionFine = MakeFine("Collision", 100);
        charger->vehicleFine = MakeFine("Vehicle", 200);
        charger->limitedTruckFine = MakeFine("Limited", 300);
        charger->unlimitedTruckFine = MakeFine("Unlimited", 400);
        stats().money = kMoney;
    }

    static Ref<ShopItemAsset> MakeFine(std::string name, int price) {
        auto fine = ScriptableObject::CreateInstance<ShopItemAsset>();
        fine->SetName(std::move(name));
        fine->price = price;
        return fine;
    }

    int Paid() { return kMoney - stats().money; }

    static constexpr int kMoney = 1000;
    Ref<PenaltyCharger> charger;
};

TEST_F(PenaltyChargerTest, CollisionsChargeOncePerCooldownOfStrictlyMoreThanThirtySeconds) {
    TruckEvents::GetInstance()->RaiseOnCollisionOffence();
    EXPECT_EQ(Paid(), 100);
    Seconds(10.0);
    TruckEvents::GetInstance()->RaiseOnCollisionOffence();
    EXPECT_EQ(Paid(), 100);
    EXPECT_EQ(CountLog(LogType::Log, "seconds since the last: 10"), 1);
    // Now 31 seconds have passed since the charged collision. The refused one at 10 seconds did
    // not restart the cooldown, or only 21 would count and this one would be refused too.
    Seconds(21.0);
    TruckEvents::GetInstance()->RaiseOnCollisionOffence();
    EXPECT_EQ(Paid(), 200);
    EXPECT_EQ(toasts, (std::vector<int>{5, 5}));
    EXPECT_EQ(saves, 2);
}

TEST_F(PenaltyChargerTest, CooldownsStandStillWhileTheGameIsPaused) {
    TruckEvents::GetInstance()->RaiseOnCollisionOffence();
    Time::SetTimeScale(0.0f);
    // At time scale 0 these 60 seconds add no game time, so the cooldown is still running
    // afterwards.
    Seconds(60.0);
    TruckEvents::GetInstance()->RaiseOnCollisionOffence();
    EXPECT_EQ(Paid(), 100);
    Time::SetTimeScale(1.0f);
}

TEST_F(PenaltyChargerTest, TrafficVehicleOffencesChargeEveryTimeAndTheBalanceMayGoNegative) {
    for (int i = 0; i < 6; ++i) TruckEvents::GetInstance()->RaiseOnTrafficVehicleOffence();
    // Six fines of 200 make 1200, which takes the balance from 1000 to -200; it is not stopped at
    // zero.
    EXPECT_EQ(stats().money, kMoney - 6 * 200);
    EXPECT_EQ(toasts, std::vector<int>(6, 6));
}

TEST_F(PenaltyChargerTest, RuleOffencesPickTheFineByTheSpeedLimiterAndKeepQuietOnCooldown) {
    manager->currentTruck = MakeTruck(Ref<TruckDefinition>());
    ASSERT_TRUE(manager->currentTruck->IsSpeedLimited());
    TruckEvents::GetInstance()->RaiseOnTrafficRuleOffence();
    EXPECT_EQ(Paid(), 300);
    Seconds(20.0);
    TruckEvents::GetInstance()->RaiseOnTrafficRuleOffence();
    EXPECT_EQ(Paid(), 300);
    EXPECT_EQ(CountLog(LogType::Log, "Fine charged"), 1);
    // Unlike a collision on cooldown, a rule offence on cooldown leaves no log line.
    EXPECT_EQ(CountLog(LogType::Log, "cooldown"), 0);
    EXPECT_EQ(toasts, std::vector<int>{7});

    manager->currentTruck = MakeTruck(Ref<TruckDefinition>(), {{MakePart("No limiter", {{TruckParameter::SpeedLimiterOff, 1.0f}}), true}});
    ASSERT_FALSE(manager->currentTruck->IsSpeedLimited());
    // 20 and 11 seconds make 31 since the first fine. The truck now has its limiter off, so 400 is
    // added to the earlier 300.
    Seconds(11.0);
    TruckEvents::GetInstance()->RaiseOnTrafficRuleOffence();
    EXPECT_EQ(Paid(), 700);
}

TEST_F(PenaltyChargerTest, TheFineSkillScalesThePrice) {
    // The profile has level 0 in this skill and reads the first value, so 500 times 0.8 gives 400.
    AddSkill(std::string(PenaltyCharger::kFineSkill), {0.8f});
    charger->Charge(MakeFine("Test", 500));
    EXPECT_EQ(Paid(), 400);
    EXPECT_EQ(CountLog(LogType::Log, "Test, price 500, paid 400"), 1);
}

TEST_F(PenaltyChargerTest, OnlyABegunJobIsMarkedPenalised) {
    auto job = std::make_shared<DeliveryJob>();
    profile->currentJob = job;
    TruckEvents::GetInstance()->RaiseOnTrafficVehicleOffence();
    EXPECT_FALSE(job->penalised);
    job->begun = true;
    TruckEvents::GetInstance()->RaiseOnTrafficVehicleOffence();
    EXPECT_TRUE(job->penalised);
}

TEST_F(PenaltyChargerTest, AMissingFineLogsAnErrorAndChargesNothingButStillToasts) {
    charger->vehicleFine = Ref<ShopItemAsset>();
    TruckEvents::GetInstance()->RaiseOnTrafficVehicleOffence();
    EXPECT_EQ(Paid(), 0);
    EXPECT_EQ(CountLog(LogType::Error, "no fine"), 1);
    EXPECT_EQ(toasts, std::vector<int>{6});
    // With nothing charged there is nothing to save, although the toast is still shown.
    EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace longhaul::test
