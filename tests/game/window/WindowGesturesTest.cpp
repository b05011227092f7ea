// Mouse drags, finger pinches and key releases pushed into the window's event queue reach the
// game's camera rigs and HUD keys through the player loop, as a person's input does.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "game/environment/CameraRig.h"
#include "game/environment/GarageOrbitCamera.h"
#include "game/events/UIEvents.h"
#include "game/ui/GearShiftControls.h"
#include "game/ui/OrbitCameraRig.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/SdlWindow.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

constexpr double kStep = 1.0 / 30.0;

// A window whose events the loop reads at each frame's start; skipped without a display.
class WindowGesturesTest : public engine::test::WindowTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    WindowGesturesTest() : WindowTest(kWidth, kHeight, Drawing::WindowOnly) {}

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        input_ = std::make_unique<SdlInput>(*window_);
        input_->PollEvents();  // what the window system queued on its own
        PlayerLoop::AddHook(LoopPhase::FrameStart, [this] { input_->PollEvents(); });
    }
    void TearDown() override {
        input_.reset();
        WindowTest::TearDown();
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void PushKey(SDL_Keycode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        Push(event);
    }
    // Window pixels from the top left.
    static void PushMouseMove(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        Push(event);
    }
    static void PushMouseButton(bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(event);
    }
    // Normalised window coordinates from the top left.
    static void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        Push(event);
    }
    static void Frame() { PlayerLoop::RunFrame(kStep); }

    // The menu's showroom: a screen-wide transparent image whose touch control drives the orbit
    // rig on the showroom's arm.
    void BuildShowroom() {
        Ref<GameObject> cameraObject = GameObject::Create("Main Camera");
        cameraObject->SetTag(std::string(Camera::kMainCameraTag));
        cameraObject->AddComponent<Camera>();
        Ref<GameObject> pivot = GameObject::Create("ShowroomPivot");
        Ref<GameObject> arm = GameObject::Create("ShowroomArm");
        arm->transform()->SetParent(pivot->transform(), false);
        rig = arm->AddComponent<OrbitCameraRig>();
        rig->pivot = pivot->transform();

        Ref<Canvas> canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        canvas->scaler.referenceResolution = Vector2(float(Screen::width()), float(Screen::height()));
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        Ref<GameObject> touch = GameObject::Create("ShowroomTouch");
        touch->transform()->SetParent(canvas->transform(), false);
        Ref<RectTransform> rect = touch->AddComponent<RectTransform>();
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        rect->SetSizeDelta({0.0f, 0.0f});
        touch->AddComponent<Image>()->color = Color(1, 1, 1, 0);
        control = touch->AddComponent<TouchCameraControl>();
        control->gesturesEnabled = true;
        control->cameraControl = rig;
        Frame();  // the draw list the pointer hits
    }

    std::unique_ptr<SdlInput> input_;
    Ref<OrbitCameraRig> rig;
    Ref<TouchCameraControl> control;
};

// A mouse drag across the showroom turns the rig by the drag's pixels: sideways the yaw, up and
// down the pitch (dragging down raises the view), also after the button was held for longer than
// the touch control's resynchronisation (every 5 s).
TEST_F(WindowGesturesTest, AMouseDragAcrossTheShowroomTurnsTheOrbitRig) {
    BuildShowroom();
    const Ref<Transform> pivot = rig->pivot;
    const float pixelScale = float(Screen::width()) / float(kWidth);  // window to drawable pixels
    struct Case {
        const char* name;
        int dx, dy;  // window pixels per frame, y down
        int yawSign, pitchSign;
        int heldFrames;  // before the drag moves
    };
    const Case cases[] = {
        {"right", 6, 0, 1, 0, 0},
        {"left", -6, 0, -1, 0, 0},
        {"down", 0, 5, 0, 1, 0},
        {"up", 0, -5, 0, -1, 0},
        {"held, then right", 6, 0, 1, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig->yaw = 180.0f;
        rig->pitch = 40.0f;
        Frames(1);
        const float yaw = rig->yaw, pitch = rig->pitch;
        int x = kWidth / 2, y = kHeight / 2;
        PushMouseMove(x, y);
        PushMouseButton(true);
        Frame();
        Frames(c.heldFrames);
        constexpr int kDragFrames = 8;
        for (int i = 0; i < kDragFrames; ++i) {
            x += c.dx;
            y += c.dy;
            PushMouseMove(x, y);
            Frame();
        }
        PushMouseButton(false);
        Frame();
        // The inertia carries the rig the whole way the drag asked for.
        Frames(150);
        ASSERT_NEAR(rig->yawVelocity, 0.0f, 1e-4f);
        ASSERT_NEAR(rig->pitchVelocity, 0.0f, 1e-4f);
        const float travelled = kDragFrames * float(kStep) * pixelScale;
        EXPECT_NEAR(rig->yaw - yaw, float(c.yawSign) * rig->yawSensitivity * float(std::abs(c.dx)) * travelled, 1e-2f);
        EXPECT_NEAR(rig->pitch - pitch, float(c.pitchSign) * rig->pitchSensitivity * float(std::abs(c.dy)) * travelled,
                    1e-2f);
        EXPECT_LT(Quaternion::Angle(pivot->localRotation(), Quaternion::Euler(rig->pitch, rig->yaw, 0.0f)),
                  1e-2f);
        EXPECT_FALSE(control->pointerDown);
    }
}

// Two fingers moving apart on the showroom are a pinch that brings the rig's camera closer
// without turning it.
TEST_F(WindowGesturesTest, TwoFingersMovingApartOnTheShowroomZoomTheOrbitRigIn) {
    BuildShowroom();
    rig->SetDistance(10.0f);
    Frames(1);
    const float before = rig->targetDistance;
    PushFinger(SDL_FINGERDOWN, 1, 0.4f, 0.5f);
    PushFinger(SDL_FINGERDOWN, 2, 0.6f, 0.5f);
    Frame();
    for (float spread : {0.15f, 0.2f, 0.25f}) {
        PushFinger(SDL_FINGERMOTION, 1, 0.5f - spread, 0.5f);
        PushFinger(SDL_FINGERMOTION, 2, 0.5f + spread, 0.5f);
        Frame();
    }
    PushFinger(SDL_FINGERUP, 1, 0.25f, 0.5f);
    PushFinger(SDL_FINGERUP, 2, 0.75f, 0.5f);
    Frame();
    EXPECT_LT(rig->targetDistance, before);
    EXPECT_EQ(rig->yawVelocity, 0.0f) << "a pinch does not turn the rig";
    EXPECT_EQ(control->activePointers, 0);
}

// F and V are the HUD's shift keys: a release of F pushed to the window is GetKeyUp for one frame
// and raises the shift-up command (0) once; holding and repeats raise nothing.
TEST_F(WindowGesturesTest, ReleasingFRaisesTheShiftUpCommandOnce) {
    GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    std::vector<int> commands;
    const HandlerToken token =
        UIEvents::AddOnHudCommand([&commands](GearCommand c) { commands.push_back(static_cast<int>(c)); });
    std::vector<bool> keyUps;
    PlayerLoop::AddHook(LoopPhase::EndOfFrame, [&keyUps] { keyUps.push_back(Input::GetKeyUp(KeyCode::F)); });
    Ref<GameObject> button = GameObject::Create("ShiftUp");
    button->AddComponent<Button>();
    button->AddComponent<ShiftButton>()->direction = 0;
    Frame();

    PushKey(SDLK_f, true);
    Frame();
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.state = SDL_PRESSED;
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_f;
    Push(repeat);
    Frame();
    EXPECT_TRUE(commands.empty()) << "a press or a held key raises nothing";
    PushKey(SDLK_f, false);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(commands, std::vector<int>{0});
    EXPECT_EQ(keyUps, (std::vector<bool>{false, false, false, true, false, false}));
    UIEvents::RemoveOnHudCommand(token);
}

// The garage camera zooms by two fingers: moving apart brings it closer, together takes it
// further; one finger alone is no pinch.
TEST_F(WindowGesturesTest, TwoFingersMovingApartZoomTheGarageCameraIn) {
    Ref<GameObject> target = GameObject::Create("Truck");
    Ref<GameObject> cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag(std::string(Camera::kMainCameraTag));
    cameraObject->AddComponent<Camera>();
    Ref<GarageOrbitCamera> orbit = cameraObject->AddComponent<GarageOrbitCamera>();
    orbit->target = target->transform();
    orbit->pinchEnabled = true;
    ASSERT_GT(Screen::dpi(), 0.0f) << "the window reports the screen's density";

    struct Case {
        const char* name;
        int fingers;
        float from, to;  // each finger's distance from the middle, as a share of the width
        int sign;        // of the change of the zoom's target distance
    };
    const Case cases[] = {
        // A pixel a frame each, so that the zoom stays inside its limits.
        {"apart", 2, 0.1f, 0.1f + 4.0f / kWidth, -1},
        {"together", 2, 0.1f + 4.0f / kWidth, 0.1f, 1},
        {"one finger", 1, 0.1f, 0.1f + 4.0f / kWidth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orbit->desiredDistance = orbit->currentDistance = 15.0f;
        for (int f = 0; f < c.fingers; ++f) PushFinger(SDL_FINGERDOWN, f + 1, 0.5f + (f ? c.from : -c.from), 0.5f);
        Frame();
        ASSERT_EQ(Input::touchCount(), c.fingers);
        const float before = orbit->desiredDistance;
        constexpr int kMoves = 4;
        std::vector<float> distances;
        for (int i = 1; i <= kMoves; ++i) {
            const float spread = c.from + (c.to - c.from) * float(i) / kMoves;
            for (int f = 0; f < c.fingers; ++f)
                PushFinger(SDL_FINGERMOTION, f + 1, 0.5f + (f ? spread : -spread), 0.5f);
            Frame();
            distances.push_back(orbit->desiredDistance);
        }
        for (int f = 0; f < c.fingers; ++f) PushFinger(SDL_FINGERUP, f + 1, 0.5f + (f ? c.to : -c.to), 0.5f);
        Frame();
        Frame();
        EXPECT_EQ(Input::touchCount(), 0);
        // Each frame's change has the case's sign (0: none).
        auto sign = [](float x) { return x > 0.0f ? 1 : x < 0.0f ? -1 : 0; };
        float previous = before;
        for (const float d : distances) {
            EXPECT_EQ(sign(d - previous), c.sign) << d << " after " << previous;
            previous = d;
        }
        EXPECT_EQ(orbit->desiredDistance, previous) << "no pinch once the fingers are lifted";
        EXPECT_EQ(sign(orbit->currentDistance - 15.0f), c.sign) << "the camera follows its zoom";
    }
}

}  // namespace
}  // namespace longhaul::test
