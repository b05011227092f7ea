// Stacked toggle windows as the window draws them: a window covered by another is not drawn, and
// it shows again when the one above it goes back.
#include <gtest/gtest.h>

#include "game/ui/UIWindowManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/window/WindowFixture.h"
#include "support/CanvasFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class ToggleWindowDrawTest : public engine::test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MakeCamera(Vector3::zero, Color::black);
        canvas = engine::test::FittedCanvas(Vector2(kWidth, kHeight));
        manager = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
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
        WindowTest::Draw();
        if (HasFatalFailure()) return {};
        return Pixel(int(x * kWidth), kHeight - 1 - int(y * kHeight));
    }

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
