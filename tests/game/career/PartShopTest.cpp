/*
 * Exercises the part shop on trucks built from one five-slot model: default parts, installing,
 * level locks, prices, purchases, the workshop list and the repair of empty slots. The fixture has
 * the shop fill a truck's record list, then each test changes that truck, or further trucks it
 * makes, through the shop and reads the records back. Money, experience and skill levels sit in
 * the shared profile, so a test sets them before the call whose price or part state depends on
 * them. Owning a part and having it installed are separate facts: a record in the list means
 * owned, its flag means installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GameFixture.h"
#include "game/career/GameServices.h"
#include "game/career/InGameWallet.h"
#include "game/career/PartShop.h"
#include "game/career/TruckDealer.h"

namespace longhaul::test {
namespace {

class PartShopTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        stockEngine = MakePart("StockEngine");
        // The numbers serve the tests below: 1005 times 0.9 is 904.5, which shows that prices are
        // truncated, and level 3 keeps the part locked at zero experience.
        engine = MakePart("Engine", {{TruckParameter::EnginePower, 50.0f}}, 1005, 3);
        engine->secondPrice = 6;
        engines = MakeSlot("Engine", PartKind::NoModel, {stockEngine, engine});
        gearbox = MakeSlot("Gearbox", PartKind::GearboxMode, {MakePart("Automatic"), MakePart("Manual"), MakePart("Clutch")});
        paint = MakeSlot("Paint", PartKind::Paint, {MakePart("White")});
        paint->parts[0]->useOwnColours = true;
        paint->parts[0]->materialAName = "WhiteBody";
        paint->parts[0]->defaultColours = {Color(1, 1, 1, 1), Color(0.5f, 0.5f, 0.5f, 1), Color(0, 0, 0, 1)};
        hidden = MakeSlot("Cabin", PartKind::Model, {MakePart("Cabin")});
        // Hiding a slot only affects the workshop list. The slot still gets a default part, so its
        // cabin counts among the six records of a new truck.
        hidden->workshopMode = PartSlot::kHiddenFromWorkshop;
        // A slot without parts checks that filling the defaults copes with having nothing to
        // install; it adds no record.
        empty = MakeSlot("Empty", PartKind::Model, {});
        definition = MakeTruckDefinition({engines, gearbox, paint, hidden, empty});
        truck = MakeTruck(definition);
        shop().InitDefaultParts(*truck);
        profile->trucks.push_back(truck);
    }

    static const PartShop& shop() { return GameServices::GetPartShop(); }

    int InstalledCount(const PartSlot* slot) const { return static_cast<int>(shop().GetInstalledPartsOfSlot(slot, *truck).size()); }

    Ref<PartDefinition> stockEngine, engine;
    Ref<PartSlot> engines, gearbox, paint, hidden, empty;
    Ref<TruckDefinition> definition;
    std::shared_ptr<TruckRecord> truck;
};

// The six records are one engine, three gearbox modes, one paint and one cabin. The gearbox is the
// exception to one record per slot: all its modes are owned from the start, but only the first is
// installed.
TEST_F(PartShopTest, ANewTruckOwnsEveryGearboxModeAndOneInstalledDefaultPerSlot) {
    ASSERT_EQ(truck->parts.size(), 6u) << "stock engine, three gearbox modes, paint, cabin";
    for (const auto& part : gearbox->parts) EXPECT_TRUE(shop().OwnsDefinition(part.get(), *truck)) << part->name();
    EXPECT_TRUE(shop().FindPartRecord(gearbox->parts[0].get(), *truck)->installed);
    EXPECT_EQ(truck->GetGearboxMode(), 0);
    // The empty slot is left out on purpose, since it has no part that could be installed.
    for (const auto& slot : {engines, gearbox, paint, hidden}) {
        EXPECT_EQ(InstalledCount(slot.get()), 1) << slot->name();
        EXPECT_TRUE(shop().FindInstalledPart(*truck, slot.get())->definition->IsDefault()) << slot->name();
    }
    EXPECT_FALSE(shop().OwnsDefinition(engine.get(), *truck));

    auto paintRecord = shop().FindInstalledPart(*truck, paint.get());
    EXPECT_EQ(paintRecord->savedColours, paint->parts[0]->defaultColours);
    EXPECT_EQ(paintRecord->previewColours, paint->parts[0]->defaultColours);
    EXPECT_EQ(paintRecord->savedMode, 2);
    EXPECT_TRUE(shop().FindInstalledPart(*truck, engines.get())->savedColours.empty()) << "only paint has colours";

    shop().InitDefaultParts(*truck);
    EXPECT_EQ(truck->parts.size(), 6u) << "the part list is replaced, not extended";
}

TEST_F(PartShopTest, InstallingLeavesExactlyOneInstalledRecordInTheSlot) {
    shop().AddNewPart(engine, *truck);
    auto record = shop().FindPartRecord(engine.get(), *truck);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->installed) << "an added part is owned, not installed";
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Owned);

    shop().InstallPart(record, *truck);
    EXPECT_TRUE(record->installed);
    EXPECT_EQ(InstalledCount(engines.get()), 1);
    EXPECT_EQ(shop().FindInstalledPart(*truck, engines.get()), record);
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Installed);
    // Installing clears the flag of the part it replaces but keeps its record, so the old engine
    // can be put back without buying it again.
    EXPECT_EQ(shop().GetPartState(*stockEngine, *truck), PartState::Owned);

    shop().InstallDefinition(stockEngine.get(), *truck);
    EXPECT_FALSE(record->installed);
    EXPECT_EQ(InstalledCount(engines.get()), 1);

    shop().AddNewPart(engine, *truck);
    EXPECT_EQ(truck->parts.size(), 7u) << "a second record of an owned definition is dropped";

    // This record shares its definition with one the truck owns but is a different object.
    // InstallPart goes by the record itself, so the stock engine stays installed.
    auto stranger = std::make_shared<TruckPartRecord>(engine);
    shop().InstallPart(stranger, *truck);
    EXPECT_FALSE(stranger->installed) << "a record outside the list is not installed";
    EXPECT_EQ(shop().FindInstalledPart(*truck, engines.get())->definition, stockEngine);
}

TEST_F(PartShopTest, InstallingADefinitionTheTruckDoesNotOwnChangesNothing) {
    auto other = MakePart("Other");
    MakeSlot("OtherSlot", PartKind::Model, {other});
    shop().InstallDefinition(other.get(), *truck);
    EXPECT_EQ(CountLog(LogType::Error, "does not own the part"), 1);
    EXPECT_EQ(truck->parts.size(), 6u);
}

TEST_F(PartShopTest, APartBelowItsLevelIsOfferedOnceATruckOfTheSameModelOwnsIt) {
    // The sibling shares the truck's definition object, which makes it the same model. The other
    // truck has a definition of its own and so counts as another model, although it uses the very
    // same engine slot.
    auto sibling = MakeTruck(definition);
    shop().InitDefaultParts(*sibling);
    profile->trucks.push_back(sibling);
    auto otherModel = MakeTruck(MakeTruckDefinition({engines}));
    profile->trucks.push_back(otherModel);

    stats().experience = 0;  // level 0, the part needs 3
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Locked);
    shop().AddNewPart(engine, *otherModel);
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Locked) << "owned by another model only";
    shop().AddNewPart(engine, *sibling);
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Available);
    EXPECT_EQ(GameServices::GetTruckDealer().GetOwnedTrucksOf(definition.get()).size(), 2u);

    // Emptying the sibling takes away the shared ownership, so the part can now be available only
    // because the level is high enough.
    sibling->parts.clear();
    stats().experience = PlayerProfile::ExperienceForLevel(3);
    EXPECT_EQ(shop().GetPartState(*engine, *truck), PartState::Available);
}

TEST_F(PartShopTest, PricesTakeThePriceSkillTruncated) {
    AddSkill(PlayerProfile::kPriceSkill, {1.0f, 0.9f});
    EXPECT_EQ(engine->GetPrice(), 1005);
    // Level 1 reads the second table value, 0.9: 1005 becomes 904.5 and then 904, and the truck's
    // 333 becomes 299.7 and then 299. Rounding to nearest would give 300 for the truck.
    profile->skillLevels[std::string(PlayerProfile::kPriceSkill)] = 1;
    EXPECT_EQ(engine->GetPrice(), 904);
    definition->price = 333;
    EXPECT_EQ(definition->GetPrice(), 299);
}

TEST_F(PartShopTest, BuyingAddsAnOwnedPartOnlyWhenTheWalletCoversIt) {
    AddSkill(PlayerProfile::kPriceSkill, {1.0f, 0.9f});
    profile->skillLevels[std::string(PlayerProfile::kPriceSkill)] = 1;
    int changes = 0;
    InGameWallet::AddOnMoneyChanged([&] { ++changes; });

    // One less than the reduced price of 904. The refusal must leave the money, the part list and
    // the change counter alone, which is why the counter reads 1 after the next purchase.
    stats().money = 903;
    EXPECT_FALSE(shop().BuyDefinitionForMoney(engine, *truck));
    EXPECT_EQ(stats().money, 903);
    EXPECT_FALSE(shop().OwnsDefinition(engine.get(), *truck));
    EXPECT_EQ(CountLog(LogType::Error, std::string(PartShop::kNotEnoughMoneyLogLine)), 1);

    stats().money = 904;
    EXPECT_TRUE(shop().BuyDefinitionForMoney(engine, *truck));
    EXPECT_EQ(stats().money, 0);
    ASSERT_TRUE(shop().OwnsDefinition(engine.get(), *truck));
    EXPECT_FALSE(shop().FindPartRecord(engine.get(), *truck)->installed);
    EXPECT_EQ(changes, 1);

    auto second = MakeTruck(definition);
    // Exactly the second price. With the 0.9 multiplier the part would cost 5 and leave 1, so a
    // balance of 0 shows that the skill is not applied here.
    stats().secondCurrency = 6;
    EXPECT_TRUE(shop().BuyDefinitionForSecondCurrency(engine, *second));
    EXPECT_EQ(stats().secondCurrency, 0) << "the second price, without the multiplier";

    auto record = std::make_shared<TruckPartRecord>(engine);
    // The record goes in already marked as installed, and buying must clear the mark: a bought
    // part is only owned until InstallPart puts it in. The price is again 904, so 2000 leaves
    // 1096.
    record->installed = true;
    auto third = MakeTruck(definition);
    stats().money = 2000;
    EXPECT_TRUE(shop().BuyPartForMoney(record, *third));
    EXPECT_EQ(shop().FindPartRecord(engine.get(), *third), record);
    EXPECT_FALSE(record->installed);
    EXPECT_EQ(stats().money, 1096);
}

TEST_F(PartShopTest, TheWorkshopListsNeitherPaintNorHiddenSlots) {
    auto listed = shop().GetWorkshopSlots(*truck);
    // The slots come in the order of the truck's definition, and one without parts is still
    // listed.
    EXPECT_EQ(listed, (std::vector<Ref<PartSlot>>{engines, gearbox, empty}));
    EXPECT_EQ(shop().GetPartSlots(*truck).size(), 5u);
}

TEST_F(PartShopTest, EmptySlotsGetTheirDefaultPartInstalledOnce) {
    struct Case {
        const char* what;
        bool ownsDefault;
    };
    // Both cases leave the engine slot with nothing installed, once by removing the default record
    // and once by clearing its flag. The repair must add a record in the first case and reuse the
    // existing one in the second.
    for (const Case& c : {Case{"default part not owned", false}, Case{"default part owned, not installed", true}}) {
        SCOPED_TRACE(c.what);
        auto damaged = MakeTruck(definition);
        shop().InitDefaultParts(*damaged);
        auto stock = shop().FindPartRecord(stockEngine.get(), *damaged);
        if (c.ownsDefault) {
            stock->installed = false;
        } else {
            std::erase(damaged->parts, stock);
        }
        shop().AddNewPart(engine, *damaged);  // owned, not installed: does not fill the slot
        const size_t parts = damaged->parts.size();
        const int errors = CountLog(LogType::Error);

        shop().EnsureSlotsFilled({damaged});
        auto installed = shop().GetInstalledPartsOfSlot(engines.get(), *damaged);
        ASSERT_EQ(installed.size(), 1u);
        EXPECT_EQ(installed[0]->definition, stockEngine);
        EXPECT_EQ(damaged->parts.size(), c.ownsDefault ? parts : parts + 1) << "one record per definition";
        // The log is not cleared between the cases, so the first sees one message and the second
        // sees two.
        EXPECT_EQ(CountLog(LogType::Error, "no part installed in its slot Engine"), c.ownsDefault ? 2 : 1);

        shop().EnsureSlotsFilled({damaged});
        EXPECT_EQ(CountLog(LogType::Error), errors + 1) << "a repaired slot stays repaired";
    }
}

}  // namespace
}  // namespace longhaul::test
