/*
 * Checks the HSV to RGB conversion by itself, then a picker joined to a square that has its
 * slider, image and texture component on one object. A channel set on the picker must move the
 * slider and repaint the square, and a slider move must come back to the picker as saturation and
 * value. The fixture records the picker's reports, so a loop between the two would show as an
 * extra entry.
 */
#include <gtest/gtest.h>

#include "game/ui/ColorPicker.h"
#include "platform/assets/Texture2D.h"
#include "platform/ui/Toggle.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

TEST(ColorMathTest, HsvToRgbCoversEverySector) {
    struct Case {
        float h, s, v;
        Color rgb;
    };
    // Hue runs in degrees, and 360 must give the same red as 0. In the mixed case the largest
    // channel is 0.8, the smallest 0.8 * (1 - 0.5) = 0.4, and hue 30, halfway from red to yellow,
    // puts green at 0.6. With saturation 0 the hue has no effect.
    for (const Case& c : {Case{0, 1, 1, Color(1, 0, 0, 1)}, Case{60, 1, 1, Color(1, 1, 0, 1)}, Case{120, 1, 1, Color(0, 1, 0, 1)},
                          Case{180, 1, 1, Color(0, 1, 1, 1)}, Case{240, 1, 1, Color(0, 0, 1, 1)}, Case{300, 1, 1, Color(1, 0, 1, 1)},
                          Case{360, 1, 1, Color(1, 0, 0, 1)}, Case{30, 0.5f, 0.8f, Color(0.8f, 0.6f, 0.4f, 1)},
                          Case{200, 0, 0.25f, Color(0.25f, 0.25f, 0.25f, 1)}}) {
        const Color got = ColorMath::HsvToRgb(c.h, c.s, c.v, 1.0f);
        EXPECT_NEAR(got.r, c.rgb.r, 1e-5f) << c.h;
        EXPECT_NEAR(got.g, c.rgb.g, 1e-5f) << c.h;
        EXPECT_NEAR(got.b, c.rgb.b, 1e-5f) << c.h;
    }
}

// The picker, and the square with its slider and image on one object.
class ColorSquareTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        picker = GameObject::Create("Picker")->AddComponent<PaintColorPicker>();
        Ref<GameObject> object = GameObject::Create("Square");
        // Inactive until the picker is assigned, so the square never becomes active without one.
        object->SetActive(false);
        slider = object->AddComponent<TwoAxisSlider>();
        image = object->AddComponent<RawImage>();
        square = object->AddComponent<ColorSquareTexture>();
        square->picker = picker;
        object->SetActive(true);
        // Added last, so the list holds only what a test itself causes.
        picker->OnHsvChanged().Add([this](float, float s, float v) { fed.push_back({s, v}); });
    }
    Ref<PaintColorPicker> picker;
    Ref<TwoAxisSlider> slider;
    Ref<RawImage> image;
    Ref<ColorSquareTexture> square;
    std::vector<std::pair<float, float>> fed;
};

TEST_F(ColorSquareTest, ThePickerMovesTheSliderWithoutFeedingBack) {
    picker->AssignChannel(PaintColorPicker::kSaturationChannel, 0.3f);
    EXPECT_FLOAT_EQ(slider->GetNormalizedX(), 0.3f);
    EXPECT_EQ(fed.size(), 1u) << "the slider's change did not reach the picker again";
    // The flag must be true again after the picker's own update, or the drag below would be
    // ignored.
    EXPECT_TRUE(square->acceptSliderChange);

    // A drag on the square sets saturation and value.
    slider->SetNormalizedY(0.6f);
    EXPECT_FLOAT_EQ(picker->GetValue(), 0.6f);
    EXPECT_FLOAT_EQ(picker->GetSaturation(), 0.3f);
}

TEST_F(ColorSquareTest, TheSquareShowsSaturationRightwardAndValueUpwardAtThePickersHue) {
    auto texture = RefCast<Texture2D>(image->texture);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 100);
    picker->AssignChannel(PaintColorPicker::kHueChannel, 1.0f / 3.0f);  // green
    // Read from the image again, so the check holds whether the new hue repaints the texture or
    // replaces it.
    texture = RefCast<Texture2D>(image->texture);
    const Color corner = texture->GetPixel(99, 99);
    // Pixel 99 of 100 stands for 0.99, not 1: green is the value 0.99 and red is 0.99 * (1 - 0.99)
    // = 0.0099. A scale of 99/99 would give red 0 and miss the tolerance of 0.005.
    EXPECT_NEAR(corner.g, 0.99f, 0.01f);
    EXPECT_NEAR(corner.r, 0.0099f, 0.005f);
    EXPECT_EQ(texture->GetPixel(0, 0), Color(0, 0, 0, 1));
}

}  // namespace
}  // namespace longhaul::test
