#pragma once
// Window tests that play the game's own content: scenes, prefabs and the content's settings.
#include "support/window/WindowFixture.h"

namespace longhaul::test {

// Points the streaming assets at the content pack and applies its physics and input settings,
// as the game does at start. For fixtures that reset the engine themselves.
void UseContentSettings();

// A window of the size the game's window tests draw at, over the content pack (UseContentSettings);
// skips without a display like every window test.
class ContentWindowTest : public engine::test::WindowTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    ContentWindowTest() : WindowTest(kWidth, kHeight) {}

    void SetUp() override;
};

}  // namespace longhaul::test
