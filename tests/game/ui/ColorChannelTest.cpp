/*
 * Checks the colour picker's conversions, its channel sliders, the gradient strips beside them and
 * the hex text field. The picker is the centre: a slider or a typed text writes to it, it works
 * out the other channels and notifies, and the attached pieces then show the new colour. The
 * fixture records each notification in `colours`, so a test can tell one change from an echo.
 * Attached pieces are set up on inactive objects and activated last, so they start with their
 * picker already assigned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/ColorPicker.h"
#include "platform/assets/Texture2D.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

TEST(ColorMathTest, RgbToHsvGivesTheUsualHue) {
    struct Case {
        float r, g, b;
        double h, s, v;
    };
    // Inputs are cut to bytes first: 0.5 * 255 = 127.5 becomes 127, so grey has the value 127/255
    // and not 0.5. Grey and black have no hue of their own and give 0 for hue and saturation.
    for (const Case& c : {Case{1, 1, 0, 60, 1, 1}, Case{0.5f, 0.5f, 0.5f, 0, 0, 127.0 / 255.0}, Case{1, 0, 0, 0, 1, 1},
                          Case{0, 1, 0, 120, 1, 1}, Case{0, 1, 1, 180, 1, 1}, Case{0, 0, 1, 240, 1, 1},
                          Case{1, 0, 1, 300, 1, 1}, Case{0, 0, 0, 0, 0, 0}}) {
        const HsvTriple hsv = ColorMath::RgbToHsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.hue, c.h, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.saturation, c.s, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.value, c.v, 1e-9) << c.r << " " << c.g << " " << c.b;
    }
    HsvTriple triple;
    // Normalized hue is the angle divided by 360, so 0.5 stands for 180 degrees.
    triple.SetNormalizedHue(0.5f);
    EXPECT_DOUBLE_EQ(triple.hue, 180.0);
    EXPECT_FLOAT_EQ(triple.GetNormalizedHue(), 0.5f);
}

TEST(ColorMathTest, HsvToRgbCountsHue360AsRedAndKeepsAlpha) {
    struct Case {
        float h, s, v, a;
        Color rgb;
    };
    // Hue 360 has to wrap to the same red as 0. At half saturation the weakest channel is value *
    // (1 - saturation), here green at 0.5; at saturation 0 all three equal the value and the hue
    // does not matter.
    for (const Case& c : {Case{360, 1, 1, 1, Color(1, 0, 0, 1)}, Case{300, 0.5f, 1, 1, Color(1, 0.5f, 1, 1)},
                          Case{0, 0, 0.3f, 0.5f, Color(0.3f, 0.3f, 0.3f, 0.5f)}}) {
        const Color got = ColorMath::HsvToRgb(c.h, c.s, c.v, c.a);
        EXPECT_NEAR(got.r, c.rgb.r, 1e-6f) << c.h;
        EXPECT_NEAR(got.g, c.rgb.g, 1e-6f) << c.h;
        EXPECT_NEAR(got.b, c.rgb.b, 1e-6f) << c.h;
        EXPECT_FLOAT_EQ(got.a, c.rgb.a) << c.h;
    }
}

TEST(HexColorFieldTest, ParsesTheAcceptedFormsOnly) {
    struct Case {
        std::string text;
        bool ok;
        Color32 colour;
    };
    // In the short forms each digit is doubled: 0F8 becomes 00 FF 88, that is 0, 255, 136. Three
    // and six digits give alpha 255, four and eight carry their own. One leading # is allowed; a
    // second one, a trailing blank or any other length fails.
    for (const Case& c : {Case{"0F8", true, Color32(0, 255, 136, 255)}, Case{"#0F8", true, Color32(0, 255, 136, 255)},
                          Case{"FF000080", true, Color32(255, 0, 0, 128)}, Case{"#f008", true, Color32(255, 0, 0, 136)},
                          Case{"12ab34", true, Color32(0x12, 0xAB, 0x34, 255)}, Case{"", false, Color32()},
                          Case{"#", false, Color32()}, Case{"12345", false, Color32()}, Case{"GG0", false, Color32()},
                          Case{"##0F8", false, Color32()}, Case{"0F8 ", false, Color32()},
                          Case{"FF0000800", false, Color32()}}) {
        // The start value shows that the output is written on failure too: it must come back as a
        // default Color32, not as 1, 2, 3, 4.
        Color32 got(1, 2, 3, 4);
        EXPECT_EQ(HexColorField::TryParseHex(c.text, got), c.ok) << c.text;
        EXPECT_EQ(got, c.colour) << c.text;
    }
}

// A picker and the pieces that attach to it, each on its own object.
class ColorChannelTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        picker = GameObject::Create("Picker")->AddComponent<PaintColorPicker>();
        picker->OnColourChanged().Add([this](Color c) { colours.push_back(c); });
    }

    // The Slider goes on before the component that drives it, and the object wakes only once
    // picker and channel are set. Tests never assign the component's `slider`; it finds the one on
    // its own object.
    Ref<ColorChannelSlider> AddSlider(ColorChannel channel) {
        Ref<GameObject> object = GameObject::Create("Slider");
        object->SetActive(false);
        object->AddComponent<Slider>();
        Ref<ColorChannelSlider> slider = object->AddComponent<ColorChannelSlider>();
        slider->picker = picker;
        slider->channel = channel;
        object->SetActive(true);
        return slider;
    }

    Ref<ColorChannelSliderImage> AddStrip(ColorChannel channel, int direction) {
        Ref<GameObject> object = GameObject::Create("Strip");
        object->SetActive(false);
        object->AddComponent<RawImage>();
        Ref<ColorChannelSliderImage> strip = object->AddComponent<ColorChannelSliderImage>();
        strip->picker = picker;
        strip->channel = channel;
        strip->direction = direction;
        object->SetActive(true);
        Frames(1);  // Start builds the first strip
        return strip;
    }

    // Gives an empty reference when the strip has no image or the image holds no Texture2D, so
    // callers check it before use.
    static Ref<Texture2D> TextureOf(const Ref<ColorChannelSliderImage>& strip) {
        return strip->image ? RefCast<Texture2D>(strip->image->texture) : Ref<Texture2D>();
    }

    Ref<PaintColorPicker> picker;
    std::vector<Color> colours;
};

TEST_F(ColorChannelTest, APlayerMovedSliderReachesThePickerOnceWithoutEcho) {
    Ref<ColorChannelSlider> red = AddSlider(ColorChannel::Red);
    Ref<ColorChannelSlider> hue = AddSlider(ColorChannel::Hue);
    red->slider->SetNormalizedValue(0.4f);  // the player's drag
    // One drag, one notification: moving the hue slider to follow must not count as a second
    // change.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_NEAR(picker->GetColour().r, 0.4f, 1e-6f);
    EXPECT_TRUE(red->listen);
    // The hue slider followed the recomputed hue without writing it back.
    EXPECT_NEAR(hue->slider->normalizedValue(), picker->GetHue(), 1e-6f);
    EXPECT_TRUE(hue->listen);
    EXPECT_EQ(colours.size(), 1u);
}

TEST_F(ColorChannelTest, AfterAValueChangeTheFirstHueDragReachesThePicker) {
    Ref<ColorChannelSlider> hue = AddSlider(ColorChannel::Hue);
    Ref<ColorChannelSlider> value = AddSlider(ColorChannel::Value);
    // Only value changes, so the hue slider has nothing to follow and no change event of its own.
    // If its `listen` flag were cleared all the same, nothing would set it again before the drag
    // below, and that drag would be lost.
    picker->AssignChannel(ColorChannel::Value, 0.4f);  // hue stays as it was
    EXPECT_FLOAT_EQ(value->slider->normalizedValue(), 0.4f);
    ASSERT_TRUE(hue->listen) << "a notification that left the hue slider alone kept its flag";
    colours.clear();
    hue->slider->SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(picker->GetHue(), 0.5f);
    EXPECT_EQ(colours.size(), 1u);
}

TEST_F(ColorChannelTest, StripsHaveTheirChannelsSizeAndDirection) {
    struct Case {
        ColorChannel channel;
        int direction;
        int width, height;
        Rect uv;
    };
    // Directions 0 and 1 lay the strip along x, 2 and 3 along y. It has one pixel per step along
    // its length, 255 for colour and alpha, 360 for hue and 100 for saturation and value, and is
    // one pixel thick. The uv size is 2 across the thin side and 1 along the strip.
    for (const Case& c : {Case{ColorChannel::Red, 0, 255, 1, Rect(0, 0, 1, 2)}, Case{ColorChannel::Alpha, 1, 255, 1, Rect(0, 0, 1, 2)},
                          Case{ColorChannel::Hue, 2, 1, 360, Rect(0, 0, 2, 1)},
                          Case{ColorChannel::Saturation, 3, 1, 100, Rect(0, 0, 2, 1)},
                          Case{ColorChannel::Value, 0, 100, 1, Rect(0, 0, 1, 2)}}) {
        Ref<ColorChannelSliderImage> strip = AddStrip(c.channel, c.direction);
        Ref<Texture2D> texture = TextureOf(strip);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), c.width);
        EXPECT_EQ(texture->height(), c.height);
        EXPECT_EQ(strip->image->uvRect.width, c.uv.width);
        EXPECT_EQ(strip->image->uvRect.height, c.uv.height);
    }
}

TEST_F(ColorChannelTest, AReversedHueStripRunsFrom359To0) {
    Ref<Texture2D> texture = TextureOf(AddStrip(ColorChannel::Hue, 1));
    ASSERT_TRUE(texture);
    // The expected colour goes through Color32 because the texture holds bytes; without that
    // rounding the exact comparison would fail.
    auto expected = [](float hue) { return Color(Color32(ColorMath::HsvToRgb(hue, 1, 1, 1))); };
    EXPECT_EQ(texture->GetPixel(0, 0), expected(359));
    EXPECT_EQ(texture->GetPixel(359, 0), expected(0));
    EXPECT_EQ(texture->GetPixel(359, 0), Color(1, 0, 0, 1));
}

TEST_F(ColorChannelTest, TheValueStripEndsAt99Hundredths) {
    // Without saturation every pixel is grey, so its channels show the value directly. Pixel i has
    // the value i / 100, so the last of the 100 pixels is 0.99 and full white does not occur.
    picker->AssignChannel(ColorChannel::Saturation, 0.0f);
    Ref<Texture2D> texture = TextureOf(AddStrip(ColorChannel::Value, 0));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetPixel(99, 0), Color(Color32(Color(0.99f, 0.99f, 0.99f, 1))));
    EXPECT_EQ(texture->GetPixel(0, 0), Color(0, 0, 0, 1));
}

TEST_F(ColorChannelTest, OnlyColourDependentStripsRebuildAndTheOldTextureGoesAtOnce) {
    for (ColorChannel channel : {ColorChannel::Red, ColorChannel::Green, ColorChannel::Blue, ColorChannel::Alpha, ColorChannel::Hue,
                                 ColorChannel::Saturation, ColorChannel::Value}) {
        Ref<ColorChannelSliderImage> strip = AddStrip(channel, 0);
        Ref<Texture2D> before = TextureOf(strip);
        ASSERT_TRUE(before);
        // From the second round on green already is 0.25, and the strips still have to rebuild, so
        // an assignment notifies even when the value stays the same.
        picker->AssignChannel(ColorChannel::Green, 0.25f);
        const bool rebuilds = channel != ColorChannel::Alpha && channel != ColorChannel::Hue;
        EXPECT_EQ(TextureOf(strip) != before, rebuilds) << static_cast<int>(channel);
        // No frame runs in between: the replaced texture must be destroyed during the notification
        // itself, not later.
        EXPECT_EQ(before.IsDestroyed(), rebuilds) << static_cast<int>(channel);
    }
}

TEST_F(ColorChannelTest, AChannelOutsideTheRangeLogsAndBuildsNothing) {
    Ref<ColorChannelSliderImage> strip = AddStrip(static_cast<ColorChannel>(7), 0);
    // The strip still finds its image but leaves it without a texture, and the error is logged
    // once although a frame has run.
    EXPECT_FALSE(strip->image->texture);
    EXPECT_EQ(CountLog(LogType::Error, ColorChannelSliderImage::kBadChannelError), 1);
}

class HexFieldTest : public ColorChannelTest {
protected:
    // The base SetUp comes first, since the field needs the picker it creates.
    void SetUp() override {
        ColorChannelTest::SetUp();
        Ref<GameObject> object = GameObject::Create("Hex");
        object->SetActive(false);
        input = object->AddComponent<InputField>();
        field = object->AddComponent<HexColorField>();
        field->picker = picker;
        object->SetActive(true);
    }
    Ref<InputField> input;
    Ref<HexColorField> field;
};

TEST_F(HexFieldTest, ShowsThePickerColourWithAlphaOnlyWhenAsked) {
    picker->SetColor(Color(Color32(0x12, 0xAB, 0x00, 0x80)));
    EXPECT_EQ(input->text(), "12AB00");
    // The new setting shows with the next notification, which the blue change brings. Alpha is
    // still 0x80 from the colour set above, so the text gains FF for blue and 80 at the end.
    field->includeAlpha = true;
    picker->AssignChannel(ColorChannel::Blue, 1.0f);
    EXPECT_EQ(input->text(), "12ABFF80");
}

TEST_F(HexFieldTest, TypedDigitsSetThePickerAndBadTextLeavesIt) {
    // Invoking the event takes the place of a player who finishes typing.
    input->onEndEdit.Invoke("#0F8");
    EXPECT_EQ(Color32(picker->GetColour()), Color32(0, 255, 136, 255));
    // GetHue is normalized, so it is scaled to degrees first. For 0, 255, 136 the hue is 120 + 60
    // * 136 / 255 = 152.
    EXPECT_NEAR(picker->GetHue() * 360.0f, ColorMath::RgbToHsv(0, 255, 136).hue, 1e-3);
    const Color before = picker->GetColour();
    colours.clear();
    // Text that does not parse must leave the colour as it is, send no notification and write one
    // log line.
    input->onEndEdit.Invoke("not a colour");
    EXPECT_EQ(picker->GetColour(), before);
    EXPECT_TRUE(colours.empty());
    EXPECT_EQ(CountLog(LogType::Log, HexColorField::kInvalidTextLine), 1);
}

}  // namespace
}  // namespace longhaul::test
