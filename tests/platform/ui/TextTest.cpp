// Text measured with FreeType on the default font: advances, kerning, sizes and a missing font.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class TextTest : public test::PlatformTest {
protected:
    // Measures through the shared text component and leaves its string and font size changed, so a
    // test that needs its own values must set them again afterwards.
    float Width(const std::string& s, int size = 20) {
        text->text = s;
        text->fontSize = size;
        return text->preferredWidth();
    }
    void SetUp() override {
        PlatformTest::SetUp();
        text = GameObject::Create("Label")->AddComponent<Text>();
        // Skipping in SetUp keeps the test body from running, so the measurements are not reported
        // as failures on a machine without the font.
        if (!Font::Load("")) GTEST_SKIP() << "the default font is not installed";
    }
    Ref<Text> text;
};

TEST_F(TextTest, TheWidthIsTheSumOfAdvancesWithKerningBetweenNeighbours) {
    EXPECT_GT(Width("H"), 0.0f);
    EXPECT_NEAR(Width("HH"), 2.0f * Width("H"), 1e-3f) << "no kerning between H and H";
    EXPECT_LT(Width("AV"), Width("A") + Width("V")) << "the pair is kerned closer";
    EXPECT_FLOAT_EQ(Width(""), 0.0f);
}

TEST_F(TextTest, TwiceTheSizeDoublesTheWidthWithinAPixel) {
    for (const char* s : {"Fuel", "Delivery complete", "AVA Wy"}) {
        // The one pixel of tolerance is for the whole string, not for each character.
        EXPECT_NEAR(Width(s, 28), 2.0f * Width(s, 14), 1.0f) << s;
    }
}

TEST_F(TextTest, LinesAndPixelsPerUnitShapeThePreferredSize) {
    text->text = "Short\nA longer line";
    const float width = text->preferredWidth();
    // The current font size is passed on because Width would otherwise switch to 20. The width
    // equals that of the longer line alone, so lines are not added together.
    EXPECT_FLOAT_EQ(width, Width("A longer line", text->fontSize));
    text->text = "One\nTwo";
    const float two = text->preferredHeight();
    text->text = "One";
    // Two lines are exactly twice as high as one, with nothing extra between them.
    EXPECT_NEAR(two, 2.0f * text->preferredHeight(), 1e-3f);
    const float one = text->preferredHeight();
    text->pixelsPerUnit = 2.0f;
    // The preferred size is given in units, so twice the pixels per unit halves it.
    EXPECT_NEAR(text->preferredHeight(), one / 2.0f, 1e-3f);
}

TEST_F(TextTest, AMissingFontIsOneErrorLineAndMeasuresZero) {
    text->font = "/nonexistent/fonts/Missing.ttf";
    text->text = "Fuel";
    EXPECT_EQ(text->preferredWidth(), 0.0f);
    EXPECT_EQ(text->preferredHeight(), 0.0f);
    // Width and height were both measured with the missing font, yet the failure is reported once.
    EXPECT_EQ(CountLog(LogType::Error, "/nonexistent/fonts/Missing.ttf"), 1) << "one line for the path";
}

TEST_F(TextTest, SetTextMarksVerticesAndLayoutDirtyOnlyOnAChange) {
    struct Step {
        const char* value;
        int vertices, layout;  // marks after the step
    };
    // The numbers are running totals. Setting the same value adds nothing, and clearing the text
    // marks the vertices but not the layout, so the layout total stays at 1 until "Oil".
    const Step steps[] = {{"Fuel", 1, 1}, {"Fuel", 1, 1}, {"", 2, 1}, {"", 2, 1}, {"Oil", 3, 2}};
    for (const Step& step : steps) {
        text->SetText(step.value);
        EXPECT_EQ(text->verticesDirtyCount(), static_cast<uint64_t>(step.vertices)) << step.value;
        EXPECT_EQ(text->layoutDirtyCount(), static_cast<uint64_t>(step.layout)) << step.value;
    }
}

TEST(Utf8Test, DecodesAndEncodesAndReplacesMalformedBytes) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC"), std::u32string(U"a\u00E9\u20AC"));
    EXPECT_EQ(EncodeUtf8(U"a\u00E9\u20AC\U0001F600"), std::string("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // A lead byte with nothing after it gives one replacement character. In the next check a stray
    // continuation byte is replaced and the valid letter behind it is kept.
    EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string(U"\uFFFD"));
    EXPECT_EQ(DecodeUtf8("\x80z"), std::u32string(U"\uFFFDz"));
}

}  // namespace
}  // namespace engine
