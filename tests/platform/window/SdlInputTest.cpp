/*
 * Puts made-up SDL events into SDL's own queue and checks what SdlInput turns them into: keys,
 * mouse, touches, typed text and the request to quit. Polling applies the queued events to the
 * shared Input state, and Input::BeginFrame starts a new frame, which ends the one-frame signals
 * such as a key going down. Tests of input alone call these two steps by hand, while the click
 * test lets the player loop poll at the start of each frame. Positions are changed from SDL's
 * top-left origin to the engine's bottom-left one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/window/WindowFixture.h"
#include "platform/input/Input.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace engine::test {
namespace {

class SdlInputTest : public WindowTest {
protected:
    static void PushKey(SDL_Keycode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on error. The queue keeps a copy, so the local event may go out of scope.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Drops what the window system queued on its own (exposure, focus).
    void SetUp() override {
        WindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that method, so it has to be
        // checked here before window_ is dereferenced.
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
    // Nothing new is queued: the key stays down by its stored state, while GetKeyDown has already
    // ended with the new frame.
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
    // SDL counts y downwards from the top. With a window and drawable both 120 high, 20 becomes
    // 120 - 20 = 100.
    EXPECT_FLOAT_EQ(Input::mousePosition().y, float(Screen::height()) - 20.0f * float(Screen::height()) / float(kHeight));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
}

// Through the player loop, as in the game: the window's events are read at the frame's start and
// the event system turns the mouse into clicks, the typed text into an input field's edit.
TEST_F(SdlInputTest, AClickReachesAButtonOnceAndTypedTextWithReturnEndsAnEdit) {
    PlayerLoop::AddHook(LoopPhase::FrameStart, [this] { input_->PollEvents(); });
    Ref<Canvas> canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    // Matching the reference resolution to the screen lets the sizes and positions below be given
    // in screen pixels.
    canvas->scaler.referenceResolution = Vector2(float(Screen::width()), float(Screen::height()));
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Left half a button, right half a field (screen pixels from the bottom left).
    auto make = [&](const char* name, float centreX) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(canvas->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        rect->SetSizeDelta({float(Screen::width()) / 2.0f, float(Screen::height())});
        // The position is relative to the canvas centre. On a screen 200 wide, the button's centre
        // at 50 becomes -50 and the field's at 150 becomes 50.
        rect->SetAnchoredPosition({centreX - float(Screen::width()) / 2.0f, 0.0f});
        object->AddComponent<Image>();
        return object;
    };
    Ref<Button> button = make("Button", float(Screen::width()) * 0.25f)->AddComponent<Button>();
    Ref<InputField> field = make("Field", float(Screen::width()) * 0.75f)->AddComponent<InputField>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string text) { ended.push_back(text); });
    PlayerLoop::RunFrame(1.0 / 30.0);  // the draw list the pointer hits

    auto click = [&](int windowX) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = windowX;
        motion.motion.y = kHeight / 2;
        SDL_PushEvent(&motion);
        // Press and release get a frame each, so the event system sees the button held before it
        // is let go. The motion queued above is read in the same frame as the press.
        for (bool down : {true, false}) {
            SDL_Event press{};
            press.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            press.button.button = SDL_BUTTON_LEFT;
            press.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&press);
            PlayerLoop::RunFrame(1.0 / 30.0);
        }
    };
    click(kWidth / 4);
    EXPECT_EQ(clicks, 1);
    click(kWidth * 3 / 4);
    ASSERT_TRUE(field->isFocused());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text lives in a fixed array inside the event; snprintf keeps to its size and ends it
    // with a zero.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ann");
    SDL_PushEvent(&text);
    PushKey(SDLK_RETURN, true);
    // Text and Return are handled in one frame in queue order, so the edit already holds "Ann"
    // when Return ends it.
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_EQ(ended, std::vector<std::string>{"Ann"});
    // Neither the click on the field nor the Return key may count as another click on the button.
    EXPECT_EQ(clicks, 1);
}

// Fingers are touches by id, in pixels from the bottom left, with their movement this frame.
TEST_F(SdlInputTest, FingerEventsAreTouchesThatMoveAndEnd) {
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    };
    // SDL gives finger positions as shares of the window from 0 to 1, so 0.25 is a quarter of its
    // width.
    finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f);
    input_->PollEvents();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Input::GetTouch(1).position.x, 0.75f * float(Screen::width()));
    EXPECT_FLOAT_EQ(Input::GetTouch(1).position.y, 0.5f * float(Screen::height()));
    Input::BeginFrame(1.0f / 30.0f);
    // Apart by a tenth of the width each.
    finger(SDL_FINGERMOTION, 1, 0.15f, 0.5f);
    finger(SDL_FINGERMOTION, 2, 0.85f, 0.5f);
    input_->PollEvents();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // From 0.25 to 0.15 is a tenth of the width to the left, hence the minus sign.
    EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, -0.1f * float(Screen::width()), 1e-3f);
    EXPECT_NEAR(Input::GetTouch(1).deltaPosition.x, 0.1f * float(Screen::width()), 1e-3f);
    Input::BeginFrame(1.0f / 30.0f);
    finger(SDL_FINGERUP, 1, 0.15f, 0.5f);
    input_->PollEvents();
    // A lifted finger is still listed during the frame in which it ends, so the game can see the
    // Ended phase.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Input::BeginFrame(1.0f / 30.0f);
    EXPECT_EQ(Input::touchCount(), 1);
    // With the first finger gone the second moves up to index 0. An index can change between
    // frames, so a finger has to be followed by its id.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(SdlInputTest, TheCloseButtonQuitsTheGame) {
    // Checked first so that a request already pending cannot make the test pass.
    EXPECT_FALSE(Application::quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input_->PollEvents();
    EXPECT_TRUE(Application::quitRequested());
}

// The C key alone is the clutch; with Ctrl held it quits, as Ctrl+C does in the terminal.
TEST_F(SdlInputTest, CtrlCQuitsTheGameAndCAloneDoesNot) {
    const auto pushC = [](Uint16 mod) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.sym = SDLK_c;
        // The modifiers travel inside the key event, so Ctrl needs no key event of its own here.
        key.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    };
    pushC(KMOD_NONE);
    input_->PollEvents();
    EXPECT_TRUE(Input::GetKey(KeyCode::C));
    EXPECT_FALSE(Application::quitRequested());
    // C is let go first, so the next event is a fresh press that differs from the first in its
    // modifier.
    PushKey(SDLK_c, false);
    pushC(KMOD_LCTRL);
    input_->PollEvents();
    EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
}  // namespace engine::test
