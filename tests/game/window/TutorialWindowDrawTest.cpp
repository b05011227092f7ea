// The tutorial window as the window draws it: a marked area over the whole screen is outlined on
// the screen's edges in its colour, with its mask filling the rest of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/TutorialWindow.h"
#include "game/ui/TutorialData.h"
#include "game/ui/TutorialManager.h"
#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "support/DisplayCheck.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class TutorialWindowDrawTest : public engine::test::PlatformTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        PlatformTest::SetUp();
        if (const std::string missing = engine::test::DisplayMissing(); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        window_ = SdlWindow::Open({kWidth, kHeight, false}, error);
        ASSERT_TRUE(window_) << error;
        renderer_ = std::make_unique<GlRenderer>(window_.get());
        Ref<Camera> camera = GameObject::Create("Camera")->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::black;
        // Reference size = screen size: the canvas scale and k are 1.
        Ref<Canvas> canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        canvas->scaler.referenceResolution = Vector2(kWidth, kHeight);
        canvas->FitToScreen();
        tutorials = GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
        Ref<GameObject> windowObject = Stretched("TutorialWindow", canvas->gameObject());
        window = windowObject->AddComponent<TutorialWindow>();
        window->popup = Stretched("Popup", windowObject);
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
        PlatformTest::TearDown();
    }
    static Ref<GameObject> Stretched(const char* name, const Ref<GameObject>& parent) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(parent->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetSizeDelta({0, 0});
        return object;
    }
    // Draws a frame; false when it cannot be read back. Rows come from the top.
    bool DrawFrame() {
        CullingPass::RunAll();
        UIDrawList::Build();
        renderer_->DrawFrame();
        int width = 0, height = 0;
        return renderer_->ReadFrame(frame_, width, height) && width == kWidth && height == kHeight;
    }
    // A pixel by its position from the bottom left.
    Color32 At(int x, int y) const {
        const uint8_t* p = frame_.data() + (size_t(kHeight - 1 - y) * size_t(kWidth) + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool Near(Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> frame_;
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
