/*
 * Checks how a truck record turns its owned and installed parts into numbers, modes and yes/no
 * answers. The fixture builds one truck definition with four part slots, and the tests fill the
 * record's part list with entries whose installed flag decides whether they count. From there they
 * read parameters directly, or refresh the cached copies and then apply the speed limiter to them.
 * Some tests also count log messages, since an unusual truck is reported as well as answered. The
 * last tests cover thumbnail sprites and whether a running job blocks a change of truck.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GameFixture.h"
#include "game/career/DeliveryJob.h"

namespace longhaul::test {
namespace {

// GoogleTest makes a new fixture object for every test, so parts and definition are rebuilt each
// time and a test can fill its own records without affecting the next.
class TruckRecordTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        engine = MakePart("Engine", {{TruckParameter::EnginePower, 50.0f}, {TruckParameter::TopSpeed, 5.0f}});
        bigEngine = MakePart("BigEngine", {{TruckParameter::EnginePower, 90.0f},
                                           {TruckParameter::EnginePower, 500.0f},  // a repeated type: first value counts
                                           {TruckParameter::Parameter7, 40.0f}});  // 7 is not read from the table
        engines = MakeSlot("Engine", PartKind::NoModel, {MakePart("StockEngine"), engine, bigEngine});
        auto manual = MakePart("Manual");
        auto clutch = MakePart("ManualClutch");
        // Order matters here: the tests expect the index of the installed part as the gearbox
        // mode, so Automatic is 0, Manual 1 and ManualClutch 2. Inserting a part in front would
        // shift every expected value.
        gearbox = MakeSlot("Gearbox", PartKind::GearboxMode, {MakePart("Automatic"), manual, clutch});
        limiterOff = MakePart("LimiterOff", {{TruckParameter::SpeedLimiterOff, 1.0f}});
        // A separate part with the same value, so that both can be installed at once and parameter
        // 6 adds up to 2 instead of 1.
        secondLimiterOff = MakePart("LimiterOff2", {{TruckParameter::SpeedLimiterOff, 1.0f}});
        limiters = MakeSlot("Limiter", PartKind::NoModel, {MakePart("LimiterOn"), limiterOff, secondLimiterOff});
        // The second position is the variant: HighRoof at index 1 must give true, Standard at
        // index 0 false.
        body = MakeSlot("Body", PartKind::BodyVariant, {MakePart("Standard"), MakePart("HighRoof")});
        // Has to come last, because it takes the slots built above. The 120 is the base top speed,
        // which the engine's 5 raises to 125.
        definition = MakeTruckDefinition({engines, gearbox, limiters, body}, 120.0f);
    }

    Ref<PartDefinition> engine, bigEngine, limiterOff, secondLimiterOff;
    Ref<PartSlot> engines, gearbox, limiters, body;
    Ref<TruckDefinition> definition;
};

TEST_F(TruckRecordTest, ANewTruckHasAFullTankABlankThumbnailAndNoCachedValues) {
    TruckRecord truck(definition);
    EXPECT_FLOAT_EQ(truck.GetFuel(), 400.0f);
    ASSERT_TRUE(truck.thumbnail);
    EXPECT_EQ(truck.thumbnail->width(), 256);
    EXPECT_EQ(truck.thumbnail->height(), 128);
    EXPECT_EQ(truck.thumbnail->mipmapCount(), 1);
    EXPECT_TRUE(truck.available);
    EXPECT_FLOAT_EQ(truck.cachedTopSpeed, 0.0f);

    // A default-constructed record has neither definition nor thumbnail, and reading a parameter
    // from it must give 0 instead of failing.
    TruckRecord loaded;
    EXPECT_FALSE(loaded.thumbnail);
    EXPECT_FLOAT_EQ(loaded.GetParameter(TruckParameter::TopSpeed), 0.0f) << "no definition: every parameter is 0";
}

TEST_F(TruckRecordTest, ParametersAddTheInstalledPartsToTheBase) {
    struct Case {
        const char* what;
        // Each pair points to a fixture member and says whether the part is installed or merely
        // owned. An owned part must add nothing, so the engine gives 210 + 50 = 260 when installed
        // but leaves 210 when not.
        std::vector<std::pair<Ref<PartDefinition>*, bool>> parts;
        TruckParameter parameter;
        float value;
    };
    const std::vector<Case> cases = {
        {"no parts", {}, TruckParameter::EnginePower, 210.0f},
        {"no parts, int base", {}, TruckParameter::Parameter3, 2.0f},
        {"no parts, parameter 6", {}, TruckParameter::SpeedLimiterOff, 0.0f},
        {"no parts, parameter 7", {}, TruckParameter::Parameter7, 0.0f},
        {"installed", {{&engine, true}}, TruckParameter::EnginePower, 260.0f},
        {"installed, second type", {{&engine, true}}, TruckParameter::TopSpeed, 125.0f},
        {"owned only", {{&engine, false}}, TruckParameter::EnginePower, 210.0f},
        {"repeated type", {{&bigEngine, true}}, TruckParameter::EnginePower, 300.0f},
        {"7 outside a gearbox slot", {{&bigEngine, true}}, TruckParameter::Parameter7, 0.0f},
        {"two installed", {{&engine, true}, {&bigEngine, true}}, TruckParameter::EnginePower, 350.0f},
    };
    for (const Case& c : cases) {
        TruckRecord truck(definition);
        for (auto [part, installed] : c.parts) {
            auto record = std::make_shared<TruckPartRecord>(*part);
            record->installed = installed;
            truck.parts.push_back(record);
        }
        EXPECT_FLOAT_EQ(truck.GetParameter(c.parameter), c.value) << c.what;
        // The parts' share is the total without the base: for both engines 350 - 210 = 140, which
        // is 50 + 90. The repeated 500 in the big engine must not appear in it.
        EXPECT_FLOAT_EQ(truck.GetPartsContribution(c.parameter), c.value - truck.GetBaseParameter(c.parameter)) << c.what;
    }
}

TEST_F(TruckRecordTest, TheSpeedLimiterHoldsNinetyUnlessParameterSixIsExactlyOne) {
    struct Case {
        const char* what;
        std::vector<Ref<PartDefinition>*> installed;
        float topSpeed;
        bool limited;
    };
    const std::vector<Case> cases = {
        {"no parts", {}, 90.0f, true},
        {"one limiter-off part", {&limiterOff}, 125.0f, false},
        {"two limiter-off parts make 2", {&limiterOff, &secondLimiterOff}, 90.0f, true},
    };
    for (const Case& c : cases) {
        TruckRecord truck(definition);
        // The engine is installed in every case, which puts the top speed at 125, above the limit
        // of 90, so a limited and an unlimited truck give different results.
        truck.parts.push_back(std::make_shared<TruckPartRecord>(engine));
        truck.parts.back()->installed = true;
        for (auto* part : c.installed) {
            truck.parts.push_back(std::make_shared<TruckPartRecord>(*part));
            truck.parts.back()->installed = true;
        }
        truck.RefreshCachedParameters();
        EXPECT_FLOAT_EQ(truck.cachedTopSpeed, 125.0f) << c.what << ": refreshing caches the parameter itself";
        // Works on the cached value, so it must follow the refresh. With parameter 6 at 0 or 2 the
        // 125 drops to 90; only at exactly 1 does it stay. The other cached values must come
        // through unchanged.
        truck.ApplySpeedLimiter();
        EXPECT_FLOAT_EQ(truck.cachedTopSpeed, c.topSpeed) << c.what;
        EXPECT_EQ(truck.IsSpeedLimited(), c.limited) << c.what;
        EXPECT_FLOAT_EQ(truck.cachedEnginePower, 260.0f) << c.what;
        EXPECT_FLOAT_EQ(truck.cachedFuelCapacity, 400.0f) << c.what;
        EXPECT_FLOAT_EQ(truck.cachedParameter5, 7500.0f) << c.what;
        EXPECT_FLOAT_EQ(truck.cachedParameter4, 30.0f) << c.what;
        EXPECT_FLOAT_EQ(truck.cachedParameter3, 2.0f) << c.what;
    }
}

TEST_F(TruckRecordTest, GearboxModeAndParameterSevenFollowTheInstalledGearboxPart) {
    for (int mode = 0; mode < 3; ++mode) {
        TruckRecord truck(definition);
        // All three gearbox parts are owned and just one is installed, so the mode has to come
        // from the installed flag and not from the first record found.
        for (int i = 0; i < 3; ++i) {
            truck.parts.push_back(std::make_shared<TruckPartRecord>(gearbox->parts[static_cast<size_t>(i)]));
            truck.parts.back()->installed = i == mode;
        }
        EXPECT_EQ(truck.GetGearboxMode(), mode);
        EXPECT_FLOAT_EQ(truck.GetParameter(TruckParameter::Parameter7), 10.0f * static_cast<float>(mode));
        // The ratio is parameter 7 divided by 100: mode 2 gives 20 and so 0.2.
        EXPECT_FLOAT_EQ(truck.GetParameter7Ratio(), 0.1f * static_cast<float>(mode));
    }
    EXPECT_EQ(TruckRecord(definition).GetGearboxMode(), 0) << "nothing installed: the automatic mode";
}

// The transmission is one value read three ways: the part kind 0 value, the gearbox mode and the
// transmission type agree for every gearbox part and for none installed.
TEST_F(TruckRecordTest, TheTransmissionValueAgreesUnderItsThreeNames) {
    // Starting at -1 covers the truck with no gearbox part installed, since no index equals -1.
    // The expected value is then 0, the same as for the automatic part.
    for (int installed = -1; installed < 3; ++installed) {
        SCOPED_TRACE(installed);
        TruckRecord truck(definition);
        for (int i = 0; i < 3; ++i) {
            truck.parts.push_back(std::make_shared<TruckPartRecord>(gearbox->parts[static_cast<size_t>(i)]));
            truck.parts.back()->installed = i == installed;
        }
        const int expected = installed < 0 ? 0 : installed;
        EXPECT_EQ(truck.GetPowerParameter(0), expected);
        EXPECT_EQ(truck.GetGearboxMode(), expected);
        EXPECT_EQ(truck.GetTransmissionType(), expected);
    }
    EXPECT_EQ(TruckRecord(definition).GetPowerParameter(3), 0);
    // The count covers the whole test, so it also shows that reading kind 0 in the loop gave no
    // such warning.
    EXPECT_EQ(CountLog(LogType::Warning, "part kind 3 has no value"), 1);
}

TEST_F(TruckRecordTest, TheBodyVariantIsTheInstalledSecondPartOfItsSlot) {
    TruckRecord truck(definition);
    EXPECT_FALSE(truck.IsVariantInstalled());
    EXPECT_EQ(CountLog(LogType::Error, "has no part records"), 1);

    for (int installed = 0; installed < 2; ++installed) {
        truck.parts.clear();
        for (int i = 0; i < 2; ++i) {
            truck.parts.push_back(std::make_shared<TruckPartRecord>(body->parts[static_cast<size_t>(i)]));
            truck.parts.back()->installed = i == installed;
        }
        EXPECT_EQ(truck.IsVariantInstalled(), installed == 1);
    }
    // The records stay in the list but none is installed. That is a plain false and not an error,
    // so the error count below is still the 1 from the empty list.
    for (auto& part : truck.parts) part->installed = false;
    EXPECT_FALSE(truck.IsVariantInstalled());
    EXPECT_EQ(CountLog(LogType::Error), 1);
}

TEST_F(TruckRecordTest, HasPartOfKindTellsTheAlternativeBodyAndReportsATruckWithoutOne) {
    TruckRecord truck(definition);
    // An empty part list is false and logs an error. Installed parts without a body part, tried at
    // the end, are false too but log a different message.
    EXPECT_FALSE(truck.HasPartOfKind());
    EXPECT_EQ(CountLog(LogType::Error, "no installed part"), 1);

    for (int installed = 0; installed < 2; ++installed) {
        truck.parts.clear();
        for (int i = 0; i < 2; ++i) {
            truck.parts.push_back(std::make_shared<TruckPartRecord>(body->parts[static_cast<size_t>(i)]));
            truck.parts.back()->installed = i == installed;
        }
        EXPECT_EQ(truck.HasPartOfKind(), installed == 1);
    }
    // Installed parts, but none of the body-variant kind.
    truck.parts.clear();
    truck.parts.push_back(std::make_shared<TruckPartRecord>(gearbox->parts[0]));
    truck.parts.back()->installed = true;
    EXPECT_FALSE(truck.HasPartOfKind());
    EXPECT_EQ(CountLog(LogType::Error, "no installed body-variant part"), 1);
}

TEST_F(TruckRecordTest, EveryThumbnailSpriteIsNewAndTheLastIsKept) {
    TruckRecord truck(definition);
    Ref<Sprite> first = truck.GetThumbnailSprite();
    Ref<Sprite> second = truck.GetThumbnailSprite();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(truck.sprite, second);
    EXPECT_FLOAT_EQ(second->rect().width, 256.0f);
    // The pivot is in pixels, at half the width of 256.
    EXPECT_FLOAT_EQ(second->pivot().x, 128.0f);

    TruckRecord loaded;
    ASSERT_TRUE(loaded.GetThumbnailSprite());
    EXPECT_EQ(loaded.thumbnail->width(), 256) << "a missing thumbnail is made";
}

TEST_F(TruckRecordTest, ATruckCanBeChangedUnlessTheBegunJobRunsWithAnother) {
    auto first = MakeTruck(definition);
    auto second = MakeTruck(definition);
    auto stranger = MakeTruck(definition);
    // List positions matter: first is index 0 and second is index 1, while stranger is left out on
    // purpose.
    profile->GetTrucks() = {first, second};
    EXPECT_TRUE(second->CanBeSelected()) << "no job";

    auto job = std::make_shared<DeliveryJob>();
    profile->currentJob = job;
    EXPECT_TRUE(second->CanBeSelected()) << "a job without cargo";
    job->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
    // Names first as the job's truck. Second can still be selected, because the index has no
    // effect until the job has begun.
    job->truckIndex = 0;
    EXPECT_TRUE(second->CanBeSelected()) << "not begun";

    job->begun = true;
    EXPECT_TRUE(first->CanBeSelected());
    EXPECT_FALSE(second->CanBeSelected());
    // Counted before stranger is asked, so the single message belongs to the refusal of second.
    EXPECT_EQ(CountLog(LogType::Log, "cannot be changed"), 1);
    EXPECT_FALSE(stranger->CanBeSelected()) << "a record outside the list is not the job's truck";
}

}  // namespace
}  // namespace longhaul::test
