/*
 * Runs the career code against the real content pack instead of hand-made definitions, so a
 * changed asset can break these tests as well as changed code. SetUp loads the configured
 * GameManager and gives it an empty profile, which DefaultTruckFactory then fills. The tests cover
 * the links between definitions, the starting package, the first truck with its parts, and the
 * random cargo picks. Several also count logged errors, since a faulty asset may only show itself
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/career/CargoDefinition.h"
#include "game/career/DefaultTruckFactory.h"
#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/flow/GameManager.h"
#include "platform/assets/Resources.h"
#include "platform/math/Random.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The game's own content pack: the configured game manager and the definitions.
class CareerAssetsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Must come before the first Resources::Load, which looks for the prefab in this pack.
        UseContentPack();
        Ref<GameObject> prefab = Resources::Load<GameObject>("config/GameManager");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // manager without checking it.
        ASSERT_TRUE(prefab);
        // Works on an instance, as the loaded prefab is the template.
        manager = Object::Instantiate(prefab)->GetComponent<GameManager>();
        ASSERT_TRUE(manager);
        profile = std::make_shared<PlayerProfile>();
        manager->profile = profile;
    }
};

TEST_F(CareerAssetsTest, EveryDefinitionLoadsCleanly) {
    auto assets = Resources::LoadAll<ScriptableObject>("definitions");
    // A lower bound guards against a pack that loads nothing, in which case the error count would
    // be zero too.
    EXPECT_GT(assets.size(), 50u);
    EXPECT_EQ(CountLog(LogType::Error), 0);
    // Links are checked in both directions: the truck lists its slots, each slot lists its parts,
    // and each part must point back to that same slot. An empty slot fails, because a default part
    // could not be fitted to it.
    for (const auto& truck : Resources::LoadAll<TruckDefinition>("definitions/trucks")) {
        for (const auto& slot : truck->slots) {
            ASSERT_TRUE(slot) << truck->name();
            ASSERT_FALSE(slot->parts.empty()) << slot->name();
            for (const auto& part : slot->parts) EXPECT_EQ(part->slot, slot) << part->name() << " is linked to its slot";
        }
    }
}

TEST_F(CareerAssetsTest, TheConfiguredStartingPackageDiffersFromTheStatsDefaults) {
    const GameConfig& config = manager->config;
    struct Case {
        bool unlocked;
        int money;
        int secondCurrency;
        int skillPoints;
        int experience;
    };
    for (const Case& c : {Case{false, 8000, 5, 0, 0}, Case{true, 23000, 8, 1, 200}}) {
        // A fresh profile for each case, so that the second package is not applied on top of the
        // first.
        PlayerProfile fresh;
        EXPECT_EQ(fresh.GetStats()->money, PlayerStats::kDefaultMoney);
        config.ApplyStartingPackage(fresh, c.unlocked);
        EXPECT_EQ(fresh.GetStats()->money, c.money) << c.unlocked;
        EXPECT_EQ(fresh.GetStats()->secondCurrency, c.secondCurrency) << c.unlocked;
        EXPECT_EQ(fresh.GetStats()->skillPoints, c.skillPoints) << c.unlocked;
        EXPECT_EQ(fresh.GetStats()->experience, c.experience) << c.unlocked;
    }
    // If the two amounts were equal, the money checks above could pass without the package being
    // applied.
    EXPECT_NE(config.startingMoney, PlayerStats::kDefaultMoney);
    ASSERT_TRUE(config.startingTruck);
    EXPECT_EQ(config.startingTruck, manager->truckDefinitions.at(0));
    // The start pose faces along the depot's access lane, out towards the south-west.
    const Vector3 forward = config.GetStartRotation() * Vector3(0, 0, 1);
    // The direction is level and has unit length, so x and z both below -0.5 keep it within 15
    // degrees of the exact diagonal, where both are about -0.707.
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    EXPECT_LT(forward.x, -0.5f);
    EXPECT_LT(forward.z, -0.5f);
    EXPECT_EQ(manager->skillDefinitions.size(), 6u);
    EXPECT_EQ(manager->longDistanceThreshold, 2400);
}

TEST_F(CareerAssetsTest, ANewCareerGetsTheStartingTruckWithItsDefaultParts) {
    // Takes no arguments: the truck turns up in the profile that SetUp gave to the manager.
    DefaultTruckFactory::CreateDefaultTruck();
    ASSERT_EQ(profile->GetTrucks().size(), 1u);
    auto truck = profile->GetTrucks()[0];
    EXPECT_EQ(truck->definition, manager->truckDefinitions[0]);
    EXPECT_EQ(profile->GetStats()->selectedTruckIndex, 0);
    EXPECT_FLOAT_EQ(truck->GetFuel(), truck->definition->fuelCapacity);
    EXPECT_EQ(truck->GetPosition(), manager->config.startPosition);
    EXPECT_EQ(truck->GetRotation(), manager->config.GetStartRotation());
    ASSERT_TRUE(truck->thumbnail);
    EXPECT_EQ(truck->thumbnail->name(), "StartingTruck");
    EXPECT_EQ(CountLog(LogType::Error), 0);

    const PartShop& shop = GameServices::GetPartShop();
    for (const auto& slot : truck->definition->slots) {
        // Exactly one part may be installed in a slot, and for a new truck it has to be the
        // default one.
        EXPECT_EQ(shop.GetInstalledPartsOfSlot(slot.get(), *truck).size(), 1u) << slot->name();
        EXPECT_TRUE(shop.FindInstalledPart(*truck, slot.get())->definition->IsDefault()) << slot->name();
        // Gearbox mode slots go further: all their modes must be owned, although only one is
        // installed, so the player can switch between them from the start.
        if (slot->kind != PartKind::GearboxMode) continue;
        for (const auto& mode : slot->parts) EXPECT_TRUE(shop.OwnsDefinition(mode.get(), *truck)) << mode->name();
    }
    // The cached values are rebuilt first and the limiter applied to them afterwards; the 90 is
    // read once both are done.
    truck->RefreshCachedParameters();
    truck->ApplySpeedLimiter();
    EXPECT_FLOAT_EQ(truck->cachedTopSpeed, 90.0f) << "the stock limiter is on";
    EXPECT_EQ(truck->GetGearboxMode(), 0);
    EXPECT_FALSE(truck->IsVariantInstalled());
}

TEST_F(CareerAssetsTest, ACareerThatOwnsATruckOnlyGetsItsEmptySlotsFilled) {
    DefaultTruckFactory::CreateDefaultTruck();
    auto truck = profile->GetTrucks()[0];
    auto engineSlot = truck->definition->slots[0];
    GameServices::GetPartShop().UninstallSlot(engineSlot.get(), *truck);
    // Counted after the uninstall and unchanged at the end, which shows that uninstalling leaves
    // the part owned and that the refill installs an owned part again instead of adding another.
    const size_t parts = truck->parts.size();

    DefaultTruckFactory::CreateDefaultTruck();
    ASSERT_EQ(profile->GetTrucks().size(), 1u);
    EXPECT_EQ(profile->GetTrucks()[0], truck);
    EXPECT_EQ(truck->parts.size(), parts);
    EXPECT_EQ(GameServices::GetPartShop().GetInstalledPartsOfSlot(engineSlot.get(), *truck).size(), 1u);
    // One emptied slot gives one log entry; the slots that still had a part are passed over
    // silently.
    EXPECT_EQ(CountLog(LogType::Error, "no part installed"), 1);
}

TEST_F(CareerAssetsTest, WithoutTheStockThumbnailTheTruckIsMadeWithoutOne) {
    const auto pack = dataDir() / "pack";
    // The assets path is pointed at a new, empty directory, so the thumbnail cannot be found. The
    // manager and its definitions were loaded in SetUp and stay usable, so the truck itself is
    // still made.
    std::filesystem::create_directories(pack);
    Application::SetStreamingAssetsPath(pack.string());
    DefaultTruckFactory::CreateDefaultTruck();
    ASSERT_EQ(profile->GetTrucks().size(), 1u);
    EXPECT_FALSE(profile->GetTrucks()[0]->thumbnail);
    EXPECT_EQ(CountLog(LogType::Error, std::string(DefaultTruckFactory::kMissingThumbnailLogLine)), 1);
}

TEST_F(CareerAssetsTest, CargoPicksStayWithinTheEntriesAndVariants) {
    auto machinery = Resources::Load<CargoDefinition>("definitions/cargo/Machinery");
    auto timber = Resources::Load<CargoDefinition>("definitions/cargo/Timber");
    ASSERT_TRUE(machinery && timber);
    // A fixed seed makes the picks the same on each run; the fifty rounds check that they stay in
    // range, not how they are spread.
    Random::InitState(7);
    for (int i = 0; i < 50; ++i) {
        // Passing true limits the pick to restricted entries. Machinery has one, at index 1, so
        // the result is certain despite the random numbers.
        EXPECT_EQ(machinery->PickEntryIndex(true), 1) << "the low loader is the restricted entry";
        const int any = machinery->PickEntryIndex(false);
        EXPECT_TRUE(any == 0 || any == 1);
        EXPECT_EQ(timber->PickEntryIndex(true), 0) << "no restricted entry: any entry";
        const int trailer = timber->PickVariantIndex(0);
        EXPECT_TRUE(trailer >= 0 && trailer < 3) << "the trailer's own three colours";
        const int load = timber->PickSecondVariantIndex(0);
        EXPECT_TRUE(load == 0 || load == 1);
    }
    // -1 stands for "no variant" as well as for an entry index out of range; only the latter,
    // index 4 here, logs the error counted below.
    EXPECT_EQ(machinery->PickVariantIndex(1), -1) << "neither the entry nor its trailer has variants";
    EXPECT_EQ(machinery->PickSecondVariantIndex(0), -1);
    EXPECT_EQ(machinery->PickVariantIndex(4), -1);
    EXPECT_EQ(CountLog(LogType::Error, "has no entry 4"), 1);
}

}  // namespace
}  // namespace longhaul::test
