/*
 * Checks the texts that show a truck's parameters and the differences a candidate part would make.
 * Values come from the truck's definition and installed parts, are converted by the distance unit
 * in the settings, and are then rounded and given a suffix. A difference compares the candidate
 * with the part installed in the same slot and yields a text, a sign and a visibility, which
 * ShowDifference puts on a text object. The unit is shared state in the settings store, so the
 * tests set it before formatting.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GameFixture.h"
#include "game/career/GameServices.h"
#include "game/career/ParameterText.h"
#include "game/career/PartShop.h"
#include "game/core/SettingsStore.h"

namespace longhaul::test {
namespace {

class ParameterTextTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        SettingsStore::GetInstance();
        // Stock and LimiterOn change no parameter, so the difference to another part of their slot
        // is simply that part's own value.
        stock = MakePart("Stock");
        faster = MakePart("Faster", {{TruckParameter::TopSpeed, 10.0f}, {TruckParameter::FuelCapacity, 0.5f}});
        slower = MakePart("Slower", {{TruckParameter::TopSpeed, -2.5f}});
        MakeSlot("Engine", PartKind::NoModel, {stock, faster, slower});
        limiterOn = MakePart("LimiterOn");
        limiterOff = MakePart("LimiterOff", {{TruckParameter::SpeedLimiterOff, 1.0f}});
        MakeSlot("Limiter", PartKind::NoModel, {limiterOn, limiterOff});
    }

    static const ParameterText& texts() { return GameServices::GetParameterText(); }

    Ref<PartDefinition> stock, faster, slower, limiterOn, limiterOff;
};

TEST_F(ParameterTextTest, ValuesAreRoundedAndConvertedByTheDistanceUnit) {
    struct Case {
        TruckParameter parameter;
        float base;
        int unit;
        const char* text;
    };
    // Metric values round halves to the even number: 2.5 gives 2, 3.5 gives 4 and 210.5 gives 210.
    // Speeds in miles round up instead, so 161 km/h, about 100.04 mph, becomes 101. Litres are
    // multiplied by 0.22, which turns 400 into 88. Tonnes keep their decimals.
    const Case cases[] = {
        {TruckParameter::TopSpeed, 100.0f, 0, "100 km/h"},
        {TruckParameter::TopSpeed, 100.0f, 1, "63 mph"},  // 62.137 rounded up
        {TruckParameter::TopSpeed, 100.0f, 2, "63 mph"},  // any unit but 0 is imperial here
        {TruckParameter::TopSpeed, 2.5f, 0, "2 km/h"},
        {TruckParameter::TopSpeed, 3.5f, 0, "4 km/h"},
        {TruckParameter::TopSpeed, 161.0f, 1, "101 mph"},
        {TruckParameter::FuelCapacity, 2.5f, 0, "2 l"},
        {TruckParameter::FuelCapacity, 400.0f, 1, "88 gal"},
        {TruckParameter::FuelCapacity, 12.5f, 1, "3 gal"},  // 2.75
        {TruckParameter::EnginePower, 210.5f, 0, "210 hp"},
        {TruckParameter::Parameter3, 3.0f, 0, "3"},
        {TruckParameter::Parameter4, 30.5f, 1, "30 %"},
        {TruckParameter::Parameter5, 7500.0f, 0, "7.5 t"},
        {TruckParameter::Parameter5, 120000.0f, 0, "120 t"},
        {TruckParameter::Parameter5, 1250.0f, 1, "1.25 t"},
    };
    for (const Case& c : cases) {
        auto definition = MakeTruckDefinition({});
        // One base value goes into all the fields, and the parameter of the case decides which of
        // them is read.
        definition->topSpeed = definition->fuelCapacity = definition->enginePower = c.base;
        // This field is an int, so a fractional base loses its decimals here.
        definition->parameter3 = static_cast<int>(c.base);
        definition->parameter4 = definition->parameter5 = c.base;
        SettingsStore::SetDistanceUnit(c.unit);
        EXPECT_EQ(texts().FormatValue(*MakeTruck(definition), c.parameter), c.text);
    }
}

TEST_F(ParameterTextTest, TheSpeedLimiterIsShownAsOneOfTwoTexts) {
    auto definition = MakeTruckDefinition({});
    EXPECT_EQ(texts().FormatValue(*MakeTruck(definition, {{limiterOn, true}}), TruckParameter::SpeedLimiterOff), "Limited");
    EXPECT_EQ(texts().FormatValue(*MakeTruck(definition, {{limiterOff, true}}), TruckParameter::SpeedLimiterOff), "Unlimited");
    EXPECT_EQ(texts().GetUnitSuffix(TruckParameter::SpeedLimiterOff), "");
    // A parameter nothing has set is shown as 0 with its unit, not as an empty text.
    EXPECT_EQ(texts().FormatValue(*MakeTruck(definition), TruckParameter::Parameter7), "0 %");
}

TEST_F(ParameterTextTest, DifferencesToTheInstalledPartAreSignedAndColoured) {
    struct Case {
        const char* what;
        // A pointer, so that a case can have no candidate at all.
        Ref<PartDefinition>* candidate;
        TruckParameter parameter;
        int unit;
        bool visible;
        const char* text;
        bool positive;
    };
    // Kilometre and litre differences keep their decimals, while converted ones are rounded to
    // whole numbers, so -2.5 km/h becomes -2 mph. Half a litre is 0.11 gallons and rounds to 0:
    // the label stays visible, but has no plus sign and does not count as positive.
    const Case cases[] = {
        {"no candidate", nullptr, TruckParameter::TopSpeed, 0, false, "", false},
        {"the installed part itself", &stock, TruckParameter::TopSpeed, 0, false, "", false},
        {"faster", &faster, TruckParameter::TopSpeed, 0, true, "+10", true},
        {"faster in miles", &faster, TruckParameter::TopSpeed, 1, true, "+6", true},  // 6.2137
        {"slower", &slower, TruckParameter::TopSpeed, 0, true, "-2.5", false},
        {"slower in miles", &slower, TruckParameter::TopSpeed, 1, true, "-2", false},  // -1.553 rounds to -2
        {"half a litre", &faster, TruckParameter::FuelCapacity, 0, true, "+0.5", true},
        {"half a litre in gallons", &faster, TruckParameter::FuelCapacity, 1, true, "0", false},
        {"limiter lifted", &limiterOff, TruckParameter::SpeedLimiterOff, 0, true, "Unlocked", true},
    };
    auto definition = MakeTruckDefinition({});
    auto truck = MakeTruck(definition, {{stock, true}, {limiterOn, true}});
    for (const Case& c : cases) {
        SettingsStore::SetDistanceUnit(c.unit);
        DifferenceLabel label = texts().DescribeDifference(*truck, c.parameter, c.candidate ? c.candidate->get() : nullptr);
        EXPECT_EQ(label.visible, c.visible) << c.what;
        EXPECT_EQ(label.text, c.text) << c.what;
        EXPECT_EQ(label.positive, c.positive) << c.what;
    }

    auto limiterFree = MakeTruck(definition, {{limiterOff, true}});
    // Going back to the limited part is a loss, so the text changes and the label is not positive.
    DifferenceLabel back = texts().DescribeDifference(*limiterFree, TruckParameter::SpeedLimiterOff, limiterOn.get());
    EXPECT_EQ(back.text, "Locked");
    EXPECT_FALSE(back.positive);
    // The first part is the one replaced: 10 - (-2.5) = 12.5.
    EXPECT_FLOAT_EQ(texts().GetDifference(*slower, *faster, TruckParameter::TopSpeed), 12.5f);
    EXPECT_FLOAT_EQ(texts().GetDifferenceToInstalled(*MakeTruck(definition), TruckParameter::TopSpeed, *faster), 10.0f)
        << "nothing installed in the slot: the candidate's whole value";
}

TEST_F(ParameterTextTest, ADifferenceLabelOnATextObjectIsShownInItsColourOrHidden) {
    auto truck = MakeTruck(MakeTruckDefinition({}), {{stock, true}, {limiterOn, true}});
    Ref<GameObject> object = GameObject::Create("Difference");
    Ref<engine::Text> label = object->AddComponent<engine::Text>();
    SettingsStore::SetDistanceUnit(0);

    texts().ShowDifference(object, *truck, TruckParameter::TopSpeed, faster.get());
    EXPECT_TRUE(object->activeSelf());
    EXPECT_EQ(label->text, "+10");
    // The label stores its colour as floats, so it is compared after conversion to bytes.
    EXPECT_EQ(Color32(label->color), Color32(36, 137, 1, 255));

    texts().ShowDifference(object, *truck, TruckParameter::TopSpeed, slower.get());
    EXPECT_EQ(label->text, "-2.5");
    EXPECT_EQ(label->color, Color(1.0f, 0.0f, 0.0f, 1.0f));

    // Without a candidate the whole object is switched off and the text is left as it was; code
    // that reads the text has to check the object's active state as well.
    texts().ShowDifference(object, *truck, TruckParameter::TopSpeed, nullptr);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(label->text, "-2.5") << "a hidden label keeps its last text";

    // The two setters change text and colour directly, without going through a part comparison.
    ParameterText::SetText(object, "Unlocked");
    ParameterText::SetPositive(object, true);
    EXPECT_EQ(label->text, "Unlocked");
    EXPECT_EQ(Color32(label->color), ParameterText::kPositiveColour);

    // An object without a text, and no object, are left alone.
    Ref<GameObject> bare = GameObject::Create("Bare");
    // A missing candidate would hide a label, but this object has no text component and so stays
    // active.
    texts().ShowDifference(bare, *truck, TruckParameter::TopSpeed, nullptr);
    EXPECT_TRUE(bare->activeSelf());
    ParameterText::SetText(Ref<GameObject>(), "x");
    ParameterText::SetPositive(Ref<GameObject>(), false);
}

}  // namespace
}  // namespace longhaul::test
