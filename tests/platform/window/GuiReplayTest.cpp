/*
 * Checks what recorded GUI calls look like on screen, by drawing them over a rendered scene and
 * examining the pixels read back. A test makes a black camera, records labels or textures through
 * the static GUI calls, and then calls DrawWithGui, which leaves the result in the fixture's frame
 * buffer. Centroid, Count and single-pixel probes read that buffer, so they mean something only
 * after a draw. GUI state such as the colour, matrix and depth is shared, so its value at the
 * moment of a GUI call matters, not its value at the draw.
 */
#include <gtest/gtest.h>

#include "support/window/WindowFixture.h"
#include "platform/assets/Texture2D.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Text.h"
#include "platform/window/GuiReplay.h"

namespace engine::test {
namespace {

// Screen positions in these tests have y growing downwards, as GUI rectangles do, while texture
// rows grow upwards.
class GuiReplayTest : public WindowTest {
protected:
    // The scene through the window's renderer, then the GUI records over it.
    void DrawWithGui(GuiReplay& replay) {
        // The order matters: the scene would paint over the GUI if it came second, and the read
        // must come last to capture both. The read also sets the frame size that Centroid and
        // Count loop over.
        renderer_->DrawFrame();
        replay.DrawGui(kWidth, kHeight);
        ASSERT_TRUE(renderer_->ReadFrame(frame_, frameWidth_, frameHeight_));
    }
    // A texture of one colour.
    static Ref<Texture2D> Solid(int width, int height, const Color& colour) {
        Ref<Texture2D> texture = Object::Create<Texture2D>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) texture->SetPixel(x, y, colour);
        // SetPixel alone is not enough; the pixels are handed over for drawing by Apply.
        texture->Apply();
        return texture;
    }
    // The mean position of the pixels of `colour` (±3); false when there are none.
    bool Centroid(Color32 colour, Vector2& mean) const {
        // Sums are kept in double and divided once at the end. When nothing matches, the function
        // returns before the division and leaves `mean` untouched, so callers must check the
        // result first.
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (int y = 0; y < frameHeight_; ++y)
            for (int x = 0; x < frameWidth_; ++x)
                if (Near(Pixel(x, y), colour)) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n == 0) return false;
        mean = Vector2(float(sx / n), float(sy / n));
        return true;
    }
    // Pixels of `colour` (±3) inside and outside a rectangle.
    void Count(const Rect& rect, Color32 colour, int& inside, int& outside) const {
        // Both counters restart here, so the same variables can serve several calls.
        inside = outside = 0;
        for (int y = 0; y < frameHeight_; ++y) {
            for (int x = 0; x < frameWidth_; ++x) {
                if (!Near(Pixel(x, y), colour)) continue;
                // The right and bottom edges are excluded: a rectangle at x 20 with width 100
                // takes columns 20 to 119. A rectangle of zero size contains nothing, so its
                // matches all land in `outside`; a negative size would also contain nothing.
                const bool in = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
                (in ? inside : outside)++;
            }
        }
    }
};

TEST_F(GuiReplayTest, ALabelDrawsPixelsOfItsColourInsideItsRectangleOnly) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    const Rect box(20.0f, 30.0f, 100.0f, 30.0f);
    GUI::color = Color(1.0f, 0.8f, 0.0f);
    GUI::fontSize = 24;
    GUI::Label(box, "SPEED 88");
    // The label is on the list as soon as the call returns, before anything is drawn.
    ASSERT_EQ(GUI::labels().size(), 1u);
    EXPECT_EQ(GUI::labels()[0].fontSize, 24);
    DrawWithGui(replay);
    int inside = 0, outside = 0;
    // 0.8 of 255 is 204. Glyph pixels blended with the black background fall outside the tolerance
    // and are counted in neither total, so the minimum below is a loose one.
    Count(box, Color32(255, 204, 0, 255), inside, outside);
    EXPECT_GT(inside, 40) << "the glyphs are drawn in the label's colour";
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(Near(Pixel(5, 5), Color32(0, 0, 0, 255))) << "the scene shows around the label";
}

TEST_F(GuiReplayTest, TextLongerThanItsRectangleIsClippedToIt) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    const Rect narrow(10.0f, 10.0f, 30.0f, 12.0f);
    GUI::color = Color::white;
    GUI::fontSize = 32;  // taller and wider than the box
    GUI::Label(narrow, "WWWWWWWW");
    DrawWithGui(replay);
    int inside = 0, outside = 0;
    Count(narrow, Color32(255, 255, 255, 255), inside, outside);
    // Without this check the next one would also pass if no text were drawn.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // Several sizes in one pass each get a font, and the next frame still draws.
    GUI::fontSize = 12;
    GUI::Label(Rect(10.0f, 60.0f, 140.0f, 20.0f), "RPM 1500");
    DrawWithGui(replay);
    // Only `inside` is checked this time, over the new label's rectangle, so white pixels of the
    // first label elsewhere cannot affect the result.
    Count(Rect(10.0f, 60.0f, 140.0f, 20.0f), Color32(255, 255, 255, 255), inside, outside);
    EXPECT_GT(inside, 0);
}

TEST_F(GuiReplayTest, TexturesFillTheirRectangleTintedAndInCallOrderWithLabels) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    // Top half red, bottom half blue (rows run from the bottom).
    Ref<Texture2D> texture = Object::Create<Texture2D>(4, 4);
    // Rows 2 and 3 are the upper half in texture space, so on screen red should fill y 10 to 39 of
    // the rectangle below and blue y 40 to 69.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, y >= 2 ? Color::red : Color::blue);
    texture->Apply();
    GUI::Label(Rect(100.0f, 20.0f, 50.0f, 30.0f), "88");  // hidden by the texture drawn after it
    GUI::DrawTexture(Rect(90.0f, 10.0f, 60.0f, 60.0f), texture);
    GUI::color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    GUI::DrawTexture(Rect(10.0f, 80.0f, 20.0f, 20.0f), Ref<Texture2D>());  // draws nothing
    DrawWithGui(replay);
    EXPECT_TRUE(Near(Pixel(120, 15), Color32(255, 0, 0, 255))) << "the texture's top shows at the top";
    EXPECT_TRUE(Near(Pixel(120, 65), Color32(0, 0, 255, 255)));
    // Five pixels left of the texture's edge at x 90, so the background must remain.
    EXPECT_TRUE(Near(Pixel(85, 40), Color32(0, 0, 0, 255)));
    int white = 0, outside = 0;
    // The empty rectangle makes this a count of white over the whole frame. It would therefore
    // also catch a white quad drawn for the null texture.
    Count(Rect(0.0f, 0.0f, 0.0f, 0.0f), Color32(255, 255, 255, 255), white, outside);
    EXPECT_EQ(outside, 0) << "the label under the texture does not show";

    // Applied again with other pixels, the texture is uploaded again; tinted half green.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color::white);
    texture->Apply();
    // White texels take on the tint unchanged, so pure green proves both the new pixels and the
    // tint: the old red or blue texels could not give it.
    GUI::color = Color(0.0f, 1.0f, 0.0f);
    GUI::DrawTexture(Rect(90.0f, 10.0f, 60.0f, 60.0f), texture);
    DrawWithGui(replay);
    EXPECT_TRUE(Near(Pixel(120, 40), Color32(0, 255, 0, 255)));
}

TEST_F(GuiReplayTest, TexturesTurnWithTheMatrixAndLowerDepthsDrawOnTop) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    Ref<Texture2D> halves = Object::Create<Texture2D>(4, 4);  // top half red, bottom half blue
    Ref<Texture2D> green = Object::Create<Texture2D>(2, 2);
    Ref<Texture2D> white = Object::Create<Texture2D>(2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) halves->SetPixel(x, y, y >= 2 ? Color::red : Color::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            green->SetPixel(x, y, Color::green);
            white->SetPixel(x, y, Color::white);
        }
    halves->Apply();
    green->Apply();
    white->Apply();
    // A quarter turn clockwise about the centre puts the texture's top on the right.
    const Matrix4x4 saved = GUI::matrix;
    // The pivot is the centre of the rectangle (90 + 30, 10 + 30), so the square turns in place
    // and covers the same pixels. Red is then expected at x 145 and blue at x 95; a turn the other
    // way would swap them.
    GUI::RotateMatrixAboutPivot(90.0f, Vector2(120.0f, 40.0f));
    GUI::DrawTexture(Rect(90.0f, 10.0f, 60.0f, 60.0f), halves);
    // Restored so that the two squares below are recorded unrotated.
    GUI::matrix = saved;
    GUI::depth = 1;
    GUI::DrawTexture(Rect(10.0f, 75.0f, 40.0f, 40.0f), green);
    GUI::depth = 2;
    GUI::DrawTexture(Rect(10.0f, 75.0f, 40.0f, 40.0f), white);  // called later, drawn under
    DrawWithGui(replay);
    EXPECT_TRUE(Near(Pixel(145, 40), Color32(255, 0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(95, 40), Color32(0, 0, 255, 255)));
    // The centre of the two overlapping squares. Call order alone would leave white here, so green
    // shows that depth decides first.
    EXPECT_TRUE(Near(Pixel(30, 95), Color32(0, 255, 0, 255)));
}

TEST_F(GuiReplayTest, ARotatedNeedlePointsAlongItsAngleFromThePivot) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    // A needle pointing up from the centre of its texture: the top half coloured, the rest clear.
    Ref<Texture2D> needle = Object::Create<Texture2D>(4, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x) needle->SetPixel(x, y, y >= 8 ? Color(1.0f, 0.5f, 0.0f) : Color(0, 0, 0, 0));
    needle->Apply();
    // Centred on (80, 60), the rectangle spans x 77 to 83 and y 20 to 100, with the coloured half
    // from y 20 to the pivot at y 60.
    Rect rect(0.0f, 0.0f, 6.0f, 80.0f);
    rect.SetCenter(Vector2(80.0f, 60.0f));
    const Vector2 pivot = rect.center();
    const Matrix4x4 saved = GUI::matrix;
    GUI::RotateMatrixAboutPivot(90.0f, pivot);
    GUI::DrawTexture(rect, needle);
    GUI::matrix = saved;
    // Stops the test here if the record is missing, since element 0 is read next.
    ASSERT_EQ(GUI::commands().size(), 1u);
    // The needle's tip, the middle of the rectangle's top edge, through the recorded matrix.
    Vector2 corners[4];
    GUI::commands()[0].ScreenCorners(corners);
    // Before the turn the top edge has its middle at (80, 20), 40 above the pivot; a quarter turn
    // clockwise takes it to (120, 60).
    const Vector2 tip = (corners[0] + corners[1]) * 0.5f;
    EXPECT_NEAR(tip.x, pivot.x + 40.0f, 0.01f) << "a quarter turn clockwise points the needle to the right";
    EXPECT_NEAR(tip.y, pivot.y, 0.01f);
    DrawWithGui(replay);
    const Color32 orange(255, 128, 0, 255);
    const Vector2 along = (tip - pivot).normalized();
    // The distances stay clear of the seam at the pivot and of the tip at 40. The turned needle
    // covers y 57 to 63, so even the nearest upright probe, at y 56, misses it.
    for (float d : {4.0f, 12.0f, 24.0f, 36.0f}) {
        const Vector2 p = pivot + along * d;
        EXPECT_TRUE(Near(Pixel(int(p.x), int(p.y)), orange)) << "needle-coloured at " << d << " px from the pivot";
        const Vector2 q = pivot - along * d;  // the clear tail
        EXPECT_TRUE(Near(Pixel(int(q.x), int(q.y)), Color32(0, 0, 0, 255))) << d;
        EXPECT_TRUE(Near(Pixel(int(pivot.x), int(pivot.y - d)), Color32(0, 0, 0, 255))) << "not upright " << d;
    }
    int inside = 0, outside = 0;
    // Columns 80 to 120 and rows 56 to 63 enclose the turned needle with a pixel to spare at the
    // tip and above.
    Count(Rect(pivot.x, pivot.y - 4.0f, 41.0f, 8.0f), orange, inside, outside);
    EXPECT_EQ(outside, 0) << "no needle pixels off its direction";
}

TEST_F(GuiReplayTest, ABarOfNegativeHeightDrawsUpwardsFromItsOrigin) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    const Rect bar(60.0f, 100.0f, 10.0f, -40.0f);  // as a bar filled to 40 px
    GUI::DrawTexture(bar, Solid(2, 8, Color::green));
    DrawWithGui(replay);
    int inside = 0, outside = 0;
    // The same area written with a positive height, since Count needs one: from y 100 up by 40
    // gives rows 60 to 99. The edges lie on whole pixels, so an exact count of 400 can be
    // expected.
    Count(Rect(60.0f, 60.0f, 10.0f, 40.0f), Color32(0, 255, 0, 255), inside, outside);
    EXPECT_EQ(inside, 10 * 40) << "the whole span above the origin";
    EXPECT_EQ(outside, 0) << "nothing below the origin";
}

TEST_F(GuiReplayTest, StyledLabelsTakeTheStylesSizeColourAndAlignment) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    const Rect box(10.0f, 10.0f, 140.0f, 100.0f);
    struct Case {
        TextAnchor alignment;
        Color colour;
        float wantX, wantY;  // the text's expected place in the box: 0 start, 1 end
    };
    // Three distinct colours let one frame hold the three labels and Centroid still find each
    // separately.
    const Case cases[] = {{TextAnchor::UpperLeft, Color(0.0f, 1.0f, 1.0f), 0.0f, 0.0f},
                          {TextAnchor::MiddleCenter, Color(1.0f, 0.0f, 1.0f), 0.5f, 0.5f},
                          {TextAnchor::LowerRight, Color(1.0f, 1.0f, 0.0f), 1.0f, 1.0f}};
    // White, so that the colours searched for are the styles' own.
    GUI::color = Color::white;
    for (const Case& c : cases) {
        Ref<GUIStyle> style = Object::Create<GUIStyle>();
        style->fontSize = 20;
        style->textColor = c.colour;
        style->alignment = c.alignment;
        GUI::Label(box, "88", style);
        ASSERT_EQ(GUI::labels().back().fontSize, 20);
    }
    DrawWithGui(replay);
    for (const Case& c : cases) {
        Vector2 mean;
        ASSERT_TRUE(Centroid(Color32(c.colour), mean)) << int(c.alignment);
        // The text is small next to the box: its centre lies near the expected side.
        const float x = (mean.x - box.x) / box.width, y = (mean.y - box.y) / box.height;
        // The scaling pulls the expected centre in from the edges, because text flush with a side
        // has its centre inside the box: 0 becomes 0.1, 0.5 stays, 1 becomes 0.9. For the upper
        // left label that is 14 px across, give or take about 17.
        EXPECT_NEAR(x, 0.5f + (c.wantX - 0.5f) * 0.8f, 0.12f) << int(c.alignment);
        EXPECT_NEAR(y, 0.5f + (c.wantY - 0.5f) * 0.8f, 0.15f) << int(c.alignment);
    }
}

TEST_F(GuiReplayTest, AStyleFontThatCannotBeReadIsOneErrorAndTheLabelStillDraws) {
    MakeCamera(Vector3::zero, Color::black);
    GuiReplay replay(std::make_unique<RenderBackEnd>());
    Ref<GUIStyle> style = Object::Create<GUIStyle>();
    style->font = "/nonexistent/NoSuchFace.ttf";
    style->fontSize = 18;
    const Rect box(10.0f, 10.0f, 120.0f, 30.0f);
    GUI::Label(box, "RPM", style);
    DrawWithGui(replay);
    // A second frame from the same single record: the error must not be repeated per frame, and
    // the pixels counted below come from this later draw.
    DrawWithGui(replay);
    EXPECT_EQ(CountLog(LogType::Error, "/nonexistent/NoSuchFace.ttf"), 1);
    int inside = 0, outside = 0;
    Count(box, Color32(255, 255, 255, 255), inside, outside);
    EXPECT_GT(inside, 0) << "drawn in the built-in font";
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace engine::test
