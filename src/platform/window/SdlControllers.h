#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ForceFeedback.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Haptic;

namespace engine {

class SdlForceFeedback;

// Which controller sticks and triggers feed which axes of the input settings (Input::SetControllerValue). Axes are
// named as SDL names them ("leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger").
// Buttons need no table: button N in SDL's order (0 A, 1 B, 2 X, 3 Y, 4 back, 5 guide, 6 start,
// 7 and 8 the stick clicks, 9 left and 10 right shoulder, 11 to 14 the pad up, down, left, right)
// holds KeyCode JoystickButtonN, which the input settings bind to named buttons.
struct ControllerBindings {
    struct Axis {
        std::string controllerAxis;
        std::string inputAxis;
        bool invert = false;
    };
    // Stick and trigger readings below this magnitude read 0; above it the range is rescaled.
    float deadZone = 0.15f;
    // The keyboard's driving axes and the analog ones of the wheel-axis input source; names the
    // input settings lack are left alone.
    std::vector<Axis> axes{{"leftx", "Steer"},         {"righttrigger", "Throttle"},    {"lefttrigger", "Brake"},
                           {"leftx", "CarSteer"},      {"righttrigger", "CarThrottle"}, {"lefttrigger", "CarBrake"},
                           {"rightx", "CameraX"},      {"righty", "CameraY", true}};

    // A raw reading (-1..1, triggers 0..1) after the dead zone.
    float Shape(float raw) const;
};

// The game controllers, plugged in or out at any time: sticks and triggers into the input
// settings' axes, buttons into the input state as joystick-button keys. A controller
// unplugged while in use leaves its axes at 0 and its buttons released, with one log line.
class SdlControllers {
public:
    explicit SdlControllers(ControllerBindings bindings = {});
    ~SdlControllers();
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;

    // Takes the controller events out of `event`; false for any other event.
    bool HandleEvent(const SDL_Event& event);
    // Drains SDL's queue of controller events, when no window does (tests, a window-less run).
    void PollEvents();
    // Renews the force-feedback device's effect; call once per frame.
    void Update(uint32_t nowMs);

    int count() const { return int(pads_.size()); }
    // The first open controller with rumble motors, or null.
    _SDL_GameController* RumbleController() const;

    // Installs the force-feedback device when a force-feedback wheel or a controller with rumble
    // is connected; otherwise the device stays absent and one line says so. False when absent.
    bool InstallForceFeedback();

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t id = -1;  // the joystick instance id
        uint32_t buttons = 0;
    };
    void Open(int deviceIndex);
    void Close(int32_t instanceId);
    void SetButton(Pad& pad, int button, bool down);

    ControllerBindings bindings_;
    std::vector<Pad> pads_;
    std::vector<int> axisCodes_;  // SDL's axis of each binding; -1 for an unknown name
    std::weak_ptr<SdlForceFeedback> forceFeedback_;
};

// The force-feedback device over SDL. A wheel with a constant-force effect gets the requested
// force as that effect's level (|x| / 10 000 of full), its sign as the direction; otherwise the
// first controller with rumble runs both motors at |x| / 10 000 × 65 535, renewed every 100 ms
// for 200 ms, so that the motors stop on their own when the game stops asking.
class SdlForceFeedback final : public ForceFeedbackDevice {
public:
    static constexpr uint32_t kRenewMs = 100;
    static constexpr uint32_t kRumbleMs = 200;
    static constexpr int kFullForce = 10000;

    // `haptic` is an open constant-force device (owned from here on), or null for rumble.
    SdlForceFeedback(SdlControllers& controllers, _SDL_Haptic* haptic, std::intptr_t window);
    ~SdlForceFeedback() override;

    std::intptr_t ForegroundWindow() override { return window_; }
    void Initialise(std::intptr_t window) override;
    void Acquire() override {}
    bool StartEffect() override;
    void SetForces(int x, int y) override;
    void SetAutoCenter(bool on) override;
    bool StopEffect() override;
    void Free() override;

    // The controllers are going away: the device goes silent and stays so.
    void Detach();
    // Sends the force when it changed or its renewal is due.
    void Update(uint32_t nowMs);
    // The motor level of a force (0..65535).
    static uint16_t RumbleLevel(int force);
    // Rumble requests sent so far.
    int rumbleRequests() const { return rumbleRequests_; }

private:
    void Rumble(uint16_t level, uint32_t durationMs);

    SdlControllers* controllers_;
    _SDL_Haptic* haptic_ = nullptr;
    int effect_ = -1;
    std::intptr_t window_ = 0;
    int force_ = 0;
    int sentForce_ = 0;
    bool running_ = false;
    bool sent_ = false;
    uint32_t lastSentMs_ = 0;
    int rumbleRequests_ = 0;
};

}  // namespace engine
