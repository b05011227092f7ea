// The tutorial window as the window draws it: a marked area over the whole screen is outlined on
// the screen's edges in its colour, with its mask filling the rest of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "game/screens/TutorialWindow.h"
#include "game/ui/TutorialData.h"
#include "game/ui/TutorialManager.h"
#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "support/TutorialFixture.h"
#include "support/window/WindowFixture.h"
#include "support/CanvasFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class TutorialWindowDrawTest : public engine::test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeCamera(Vector3::zero, Color::black);
        // Reference size = screen size: the canvas scale and k are 1.
        Ref<Canvas> canvas = engine::test::FittedCanvas(Vector2(kWidth, kHeight));
        tutorials = GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
        Ref<GameObject> windowObject = Stretched("TutorialWindow", canvas->gameObject());
        window = windowObject->AddComponent<TutorialWindow>();
        window->popup = Stretched("Popup", windowObject);
    }
    // Draws a frame; false when it cannot be read back.
    bool DrawFrame() {
        Draw();
        return !HasFatalFailure();
    }
    // A pixel by its position from the bottom left.
    Color32 At(int x, int y) const { return Pixel(x, kHeight - 1 - y); }

    Ref<TutorialManager> tutorials;
    Ref<TutorialWindow> window;
};

// Signed distance from a point to the rounded rectangle (0, 0)-(w, h) with corner radius r
// (negative inside).
float RoundedRectDistance(float x, float y, float w, float h, float r) {
    const float qx = std::abs(x - w / 2) - (w / 2 - r), qy = std::abs(y - h / 2) - (h / 2 - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

TEST_F(TutorialWindowDrawTest, AWholeScreenAreaIsOutlinedOnTheScreensEdgesInItsColourAndFilledByItsMask) {
    window->maskMaterial = Object::Create<Material>(Ref<Shader>());
    window->maskMaterial->SetColor(Color(0, 0, 1, 0.5f));
    Ref<TutorialData> page = ScriptableObject::CreateInstance<TutorialData>();
    auto area = std::make_shared<TutorialMarkedArea>();
    area->toX = area->toY = 1;
    area->color = Color(1, 0.5f, 0, 1);
    page->markedAreas.push_back(area);
    window->Show(page);
    ASSERT_TRUE(DrawFrame());

    // The outline runs along the rounded rectangle on the screen's edges, its width of 5 centred
    // on it; pixels within 0.75 of the stroke's border are not judged.
    const float half = window->lineWidth / 2;
    const Color32 stroke(255, 127, 0, 255), mask(0, 0, 128, 255), background(0, 0, 0, 255);
    int strokes = 0, masks = 0, backgrounds = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float d = RoundedRectDistance(x + 0.5f, y + 0.5f, kWidth, kHeight, TutorialWindow::kCornerRadius);
            if (std::abs(std::abs(d) - half) < 0.75f) continue;
            const Color32 expected = std::abs(d) < half ? stroke : d < 0 ? mask : background;
            (std::abs(d) < half ? strokes : d < 0 ? masks : backgrounds) += 1;
            ASSERT_TRUE(Near(At(x, y), expected))
                << "pixel " << x << ", " << y << " is " << int(At(x, y).r) << " " << int(At(x, y).g) << " " << int(At(x, y).b);
        }
    }
    // Every kind was judged: two rows of stroke on each edge, the mask inside, the rounded corners.
    EXPECT_GT(strokes, 2 * (kWidth + kHeight));
    EXPECT_GT(masks, (kWidth - 10) * (kHeight - 10));
    EXPECT_GT(backgrounds, 0);

    window->OnContinue();
    ASSERT_TRUE(DrawFrame());
    EXPECT_TRUE(Near(At(0, kHeight / 2), background)) << "closed: nothing drawn";
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), background));
}

}  // namespace
}  // namespace longhaul::test
