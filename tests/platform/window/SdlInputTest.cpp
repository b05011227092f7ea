#include <gtest/gtest.h>

#include <SDL.h>

#include "WindowFixture.h"
#include "platform/input/Input.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"

namespace engine::test {
namespace {

class SdlInputTest : public WindowTest {
protected:
    static void PushKey(SDL_Keycode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Drops what the window system queued on its own (exposure, focus).
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        input_ = std::make_unique<SdlInput>(*window_);
        input_->PollEvents();
        Input::BeginFrame(0.0f);
    }
    std::unique_ptr<SdlInput> input_;
};

TEST_F(SdlInputTest, KeyEventsFromTheQueueDriveTheInputState) {
    PushKey(SDLK_UP, true);
    PushKey(SDLK_a, true);
    input_->PollEvents();
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    // A held key stays held across frames until its key-up event arrives.
    Input::BeginFrame(1.0f / 30.0f);
    input_->PollEvents();
    EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow));
    PushKey(SDLK_UP, false);
    input_->PollEvents();
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
}

TEST_F(SdlInputTest, MouseEventsArePixelsFromTheBottomLeft) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    SDL_PushEvent(&button);
    input_->PollEvents();
    // The window is as large as its drawable here (no high-DPI scaling under a virtual display).
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 10.0f * float(Screen::width()) / float(kWidth));
    EXPECT_FLOAT_EQ(Input::mousePosition().y, float(Screen::height()) - 20.0f * float(Screen::height()) / float(kHeight));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
}

TEST_F(SdlInputTest, TheCloseButtonQuitsTheGame) {
    EXPECT_FALSE(Application::quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input_->PollEvents();
    EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
}  // namespace engine::test
