// Stacked toggle windows as the window draws them: a window covered by another is not drawn, and
// it shows again when the one above it goes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/UIWindowManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "support/DisplayCheck.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class ToggleWindowDrawTest : public engine::test::PlatformTest {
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
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        canvas->scaler.referenceResolution = Vector2(kWidth, kHeight);
        canvas->FitToScreen();
        manager = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
        PlatformTest::TearDown();
    }
    // A toggle window whose image fills the screen between two shares of its size, hidden at first.
    Ref<UIToggleWindow> MakeWindow(const char* name, Vector2 from, Vector2 to, const Color& color) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(canvas->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetAnchorMin(from);
        rect->SetAnchorMax(to);
        rect->SetSizeDelta({0, 0});
        object->AddComponent<Image>()->color = color;
        Ref<UIToggleWindow> window = object->AddComponent<UIToggleWindow>();
        object->SetActive(false);
        return window;
    }
    // The pixel at a share of the screen from the bottom left, after drawing a frame.
    Color32 Draw(float x, float y) {
        CullingPass::RunAll();
        UIDrawList::Build();
        renderer_->DrawFrame();
        int width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadFrame(frame_, width, height));
        const int px = int(x * kWidth), py = kHeight - 1 - int(y * kHeight);
        const uint8_t* p = frame_.data() + (size_t(py) * size_t(kWidth) + size_t(px)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool Near(Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> frame_;
    Ref<Canvas> canvas;
    Ref<UIWindowManager> manager;
};

TEST_F(ToggleWindowDrawTest, ACoveredToggleWindowDrawsNothingUntilTheWindowAboveGoesBack) {
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255);
    Ref<UIToggleWindow> below = MakeWindow("Below", {0, 0}, {1, 1}, Color::red);
    Ref<UIToggleWindow> above = MakeWindow("Above", {0, 0}, {0.5f, 0.5f}, Color::blue);

    manager->Show(below);
    EXPECT_TRUE(Near(Draw(0.75f, 0.75f), red));
    manager->Show(above);
    ASSERT_EQ(manager->current(), above);
    EXPECT_TRUE(Near(Draw(0.75f, 0.75f), black)) << "the covered window is not drawn";
    EXPECT_TRUE(Near(Draw(0.25f, 0.25f), blue));
    manager->Back();
    EXPECT_TRUE(Near(Draw(0.75f, 0.75f), red));
    EXPECT_TRUE(Near(Draw(0.25f, 0.25f), red)) << "the window gone back is not drawn";
}

}  // namespace
}  // namespace longhaul::test
