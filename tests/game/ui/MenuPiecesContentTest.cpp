/*
 * Loads two menu prefabs from the content pack and checks that their authored references connect
 * the controls to the components behind them. The colour picker is tested both ways: a colour set
 * on it reaches a slider and the hex field, and a moved slider reaches it. The truck card is
 * tested from its toggle to the window's selection and the animator flag.
 */
#include <gtest/gtest.h>

#include "game/ui/ColorPicker.h"
#include "game/ui/TruckCards.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

class MenuPiecesContentTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // The pack has to be in use before a test loads its prefab.
        UseContentPack();
    }
};

TEST_F(MenuPiecesContentTest, ThePickerPrefabsSlidersStripsAndHexFieldFollowThePicker) {
    Ref<GameObject> root = Object::Instantiate(Resources::Load<GameObject>("prefabs/ui/PaintColorPicker"));
    ASSERT_TRUE(root);
    Frames(1);
    Ref<PaintColorPicker> picker = root->GetComponent<PaintColorPicker>();
    ASSERT_TRUE(picker);
    picker->SetColor(Color(Color32(0, 255, 136, 255)));
    const HsvTriple expected = ColorMath::RgbToHsv(0, 255, 136);
    Ref<ColorChannelSlider> hue = root->transform()->Find("Hue")->GetComponent<ColorChannelSlider>();
    ASSERT_TRUE(hue && hue->slider);
    EXPECT_NEAR(hue->slider->normalizedValue(), expected.GetNormalizedHue(), 1e-6f);
    // The channels 0, 255 and 136 are 00, FF and 88 in hexadecimal.
    EXPECT_EQ(root->transform()->Find("Hex")->GetComponent<InputField>()->text(), "00FF88");
    Ref<ColorChannelSliderImage> strip = root->transform()->Find("Value/Strip")->GetComponent<ColorChannelSliderImage>();
    ASSERT_TRUE(strip && strip->image);
    EXPECT_EQ(RefCast<Texture2D>(strip->image->texture)->width(), 100);

    // A drag of the value slider reaches the picker.
    root->transform()->Find("Value")->GetComponent<Slider>()->SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(picker->GetValue(), 0.5f);
}

TEST_F(MenuPiecesContentTest, ACardPrefabsToggleDrivesItsCard) {
    Ref<GameObject> card = Object::Instantiate(Resources::Load<GameObject>("prefabs/ui/TruckSelectItem"));
    ASSERT_TRUE(card);
    Ref<TruckSelectItem> item = card->GetComponent<TruckSelectItem>();
    ASSERT_TRUE(item && item->toggle && item->nameText && item->thumbnail);
    // The window and the record are assigned before Setup, which fills in the name; the toggle
    // then passes that same record to the window.
    item->window = GameObject::Create("Select")->AddComponent<TruckSelectWindow>();
    item->record = MakeTruck(MakeTruckDefinition({}));
    item->Setup();
    EXPECT_EQ(item->nameText->text, "Test truck");
    item->toggle->SetIsOn(true);
    EXPECT_EQ(item->window->selectedTruck, item->record);
    EXPECT_TRUE(item->animator->GetBool(kTruckCardSelectedFlag));
}

}  // namespace
}  // namespace longhaul::test
