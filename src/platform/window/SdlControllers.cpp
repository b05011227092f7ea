/*
 * Feeds SDL game controllers into the input state and sends the game's steering force to a wheel
 * or to rumble motors. Events enter through HandleEvent, directly or from PollEvents, and open or
 * close pads, set keys or write axis values. InstallForceFeedback hands the device to
 * ForceFeedback and keeps only a weak reference. The device stores each requested force, and the
 * per-frame Update passes it to the hardware. It also points back to the controllers, so their
 * destructor must detach it.
 */
#include "platform/window/SdlControllers.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/input/Input.h"
#include "platform/io/Debug.h"

namespace engine {

namespace {

constexpr int kMaxButtons = 20;  // JoystickButton0..19

// Relies on the joystick button key codes being consecutive.
KeyCode ButtonKey(int button) { return KeyCode(int(KeyCode::JoystickButton0) + button); }

std::string PadName(SDL_GameController* controller) {
    const char* name = SDL_GameControllerName(controller);
    return name ? name : "unnamed";
}

}  // namespace

// With a dead zone of 0.15, a reading of 0.575 gives 0.425 / 0.85 = 0.5. The output grows from 0
// at the zone's edge, without a jump, and keeps the reading's sign.
float ControllerBindings::Shape(float raw) const {
    if (!std::isfinite(raw)) return 0.0f;
    const float magnitude = std::min(std::fabs(raw), 1.0f);
    // A dead zone of 1 or more would make the divisor below zero or negative.
    if (magnitude < deadZone || deadZone >= 1.0f) return 0.0f;
    return std::copysign((magnitude - deadZone) / (1.0f - deadZone), raw);
}

SdlControllers::SdlControllers(ControllerBindings bindings) : bindings_(std::move(bindings)) {
    // The second attempt runs only when the first fails, so a system without haptics still gets
    // its controllers.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0 &&
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Debug::LogWarning(std::string("Game controllers are unavailable: ") + SDL_GetError());
    }
    // One code per binding, in the same order: axisCodes_[i] belongs to bindings_.axes[i].
    for (const ControllerBindings::Axis& axis : bindings_.axes)
        axisCodes_.push_back(int(SDL_GameControllerGetAxisFromString(axis.controllerAxis.c_str())));
    // Controllers already plugged in arrive as device-added events too.
}

SdlControllers::~SdlControllers() {
    // The device may outlive this object, so its pointer back is cleared here. This comes before
    // the pads close, because stopping the rumble needs an open controller.
    if (auto device = forceFeedback_.lock()) {
        device->Detach();
        // Another device may have been installed since; that one stays.
        if (ForceFeedback::Device() == device) ForceFeedback::SetDevice(nullptr);
    }
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

// Takes SDL's device index, which can shift as devices come and go; the instance id read from it
// is what identifies the pad later.
void SdlControllers::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller announced twice is kept once.
    if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; })) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Debug::LogWarning(std::string("A game controller did not open: ") + SDL_GetError());
        return;
    }
    pads_.push_back({controller, id, 0});
    Debug::Log("Game controller connected: " + PadName(controller));
}

void SdlControllers::Close(int32_t instanceId) {
    const auto pad = std::find_if(pads_.begin(), pads_.end(), [instanceId](const Pad& p) { return p.id == instanceId; });
    if (pad == pads_.end()) return;
    // The pad must still be in the list here, so that a button also held on another pad stays
    // down.
    for (int button = 0; button < kMaxButtons; ++button) SetButton(*pad, button, false);
    for (std::size_t i = 0; i < bindings_.axes.size(); ++i) {
        const std::string& name = bindings_.axes[i].inputAxis;
        if (axisCodes_[i] >= 0) Input::SetControllerValue(name, 0.0f);
    }
    // The name must be read before the handle is closed.
    Debug::Log("Game controller unplugged: " + PadName(pad->controller) + "; its axes read 0");
    SDL_GameControllerClose(pad->controller);
    pads_.erase(pad);
}

// All pads share one set of keys, and a key is down while at least one pad holds its button. If
// two pads hold button 0, releasing it on one leaves the key down. The pad must be an element of
// pads_, or its new state would not be counted.
void SdlControllers::SetButton(Pad& pad, int button, bool down) {
    if (button < 0 || button >= kMaxButtons) return;
    const uint32_t bit = 1u << button;
    if (bool(pad.buttons & bit) == down) return;
    pad.buttons = down ? pad.buttons | bit : pad.buttons & ~bit;
    const bool anyHolds = std::any_of(pads_.begin(), pads_.end(), [bit](const Pad& p) { return p.buttons & bit; });
    if (anyHolds != Input::GetKey(ButtonKey(button))) Input::SetKey(ButtonKey(button), anyHolds);
}

bool SdlControllers::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        // Here the event carries a device index, but on removal an instance id.
        case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == event.cbutton.which; });
            if (pad != pads_.end()) SetButton(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        // Dividing by 32767 takes -32768 slightly past -1, hence the lower limit.
        case SDL_CONTROLLERAXISMOTION: {
            // Sticks read -32768..32767, triggers 0..32767.
            const float raw = std::max(float(event.caxis.value) / 32767.0f, -1.0f);
            for (std::size_t i = 0; i < bindings_.axes.size(); ++i) {
                // Goes on after a match, since one stick may feed several inputs, as leftx does
                // with Steer and CarSteer.
                if (axisCodes_[i] != event.caxis.axis) continue;
                const ControllerBindings::Axis& binding = bindings_.axes[i];
                const float value = bindings_.Shape(raw);
                Input::SetControllerValue(binding.inputAxis, binding.invert ? -value : value);
            }
            return true;
        }
        // SDL also reports controllers as plain joysticks; these events are consumed without
        // effect, so that input does not count twice.
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: return true;
        default: return false;
    }
}

void SdlControllers::PollEvents() {
    SDL_Event event;
    // SDL_PeepEvents does not gather new input itself, so the pump comes first. Only joystick and
    // controller event types are then removed; window and keyboard events stay queued.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0) HandleEvent(event);
}

void SdlControllers::Update(uint32_t nowMs) {
    if (auto device = forceFeedback_.lock()) device->Update(nowMs);
}

// Searched anew on each call, so rumble moves to another pad when the first is unplugged.
SDL_GameController* SdlControllers::RumbleController() const {
    for (const Pad& pad : pads_) {
        if (SDL_GameControllerHasRumble(pad.controller)) return pad.controller;
    }
    return nullptr;
}

bool SdlControllers::InstallForceFeedback() {
    SDL_Haptic* wheel = nullptr;
    for (int i = 0; i < SDL_NumHaptics() && !wheel; ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (!haptic) continue;
        // The first device with a constant force is kept open; the others are closed again.
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT)
            wheel = haptic;
        else
            SDL_HapticClose(haptic);
    }
    if (!wheel && !RumbleController()) {
        Debug::Log("No force-feedback wheel or controller with rumble is connected; force feedback is off");
        return false;
    }
    auto device = std::make_shared<SdlForceFeedback>(*this, wheel, 0);
    if (wheel) {
        const char* name = SDL_HapticName(SDL_HapticIndex(wheel));
        Debug::Log(std::string("Force feedback through the wheel ") + (name ? name : "unnamed"));
    } else {
        Debug::Log("Force feedback through the rumble of " + PadName(RumbleController()));
    }
    // Must come before the move below, which empties the local pointer.
    forceFeedback_ = device;
    ForceFeedback::SetDevice(std::move(device));
    return true;
}

SdlForceFeedback::SdlForceFeedback(SdlControllers& controllers, SDL_Haptic* haptic, std::intptr_t window)
    : controllers_(&controllers), haptic_(haptic), window_(window) {}

// Stopping comes first because it needs the controllers to silence the motors. With the pointer
// cleared, Update returns at once.
void SdlForceFeedback::Detach() {
    StopEffect();
    Free();
    controllers_ = nullptr;
}

SdlForceFeedback::~SdlForceFeedback() {
    StopEffect();
    Free();
}

// Force 5000 gives 32767, and -20000 is limited to full force, 65535.
uint16_t SdlForceFeedback::RumbleLevel(int force) {
    const long magnitude = std::min(std::labs(long(force)), long(kFullForce));
    return uint16_t(magnitude * 65535 / kFullForce);
}

void SdlForceFeedback::Initialise(std::intptr_t window) {
    window_ = window;
    // The effect is created once; later calls change only the window. Its level is 0 until Update
    // sends a force.
    if (!haptic_ || effect_ >= 0) return;
    SDL_HapticEffect effect{};
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
    effect.constant.direction.dir[0] = 1;
    effect.constant.length = SDL_HAPTIC_INFINITY;
    effect_ = SDL_HapticNewEffect(haptic_, &effect);
    if (effect_ < 0) Debug::LogWarning(std::string("The wheel refused its constant-force effect: ") + SDL_GetError());
}

bool SdlForceFeedback::StartEffect() {
    running_ = true;
    // Makes the next Update send the force even if it equals the last one sent.
    sent_ = false;
    if (haptic_) return effect_ >= 0 && SDL_HapticRunEffect(haptic_, effect_, 1) == 0;
    return controllers_ && controllers_->RumbleController() != nullptr;
}

void SdlForceFeedback::SetForces(int x, int y) {
    (void)y;  // one axis: the steering
    force_ = x;
}

void SdlForceFeedback::SetAutoCenter(bool on) {
    if (haptic_ && (SDL_HapticQuery(haptic_) & SDL_HAPTIC_AUTOCENTER)) SDL_HapticSetAutocenter(haptic_, on ? 100 : 0);
}

bool SdlForceFeedback::StopEffect() {
    if (!running_) return true;
    running_ = false;
    if (haptic_) return effect_ < 0 || SDL_HapticStopEffect(haptic_, effect_) == 0;
    // Stops the motors now instead of letting the last request run out.
    Rumble(0, 0);
    return true;
}

// The effect goes before the device it belongs to. The reset fields make a second call do nothing.
void SdlForceFeedback::Free() {
    if (haptic_) {
        if (effect_ >= 0) SDL_HapticDestroyEffect(haptic_, effect_);
        SDL_HapticClose(haptic_);
    }
    haptic_ = nullptr;
    effect_ = -1;
}

void SdlForceFeedback::Rumble(uint16_t level, uint32_t durationMs) {
    if (SDL_GameController* controller = controllers_ ? controllers_->RumbleController() : nullptr) {
        SDL_GameControllerRumble(controller, level, level, durationMs);
        ++rumbleRequests_;
    }
}

void SdlForceFeedback::Update(uint32_t nowMs) {
    if (!running_ || !controllers_) return;
    const bool changed = !sent_ || force_ != sentForce_;
    if (haptic_) {
        // The wheel's effect has no time limit, so an unchanged force needs no renewal.
        if (!changed || effect_ < 0) return;
        SDL_HapticEffect effect{};
        effect.type = SDL_HAPTIC_CONSTANT;
        effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        effect.constant.direction.dir[0] = force_ < 0 ? -1 : 1;
        effect.constant.length = SDL_HAPTIC_INFINITY;
        // The level carries only the size and the direction the sign: force -5000 gives direction
        // -1 and level 16383.
        effect.constant.level = int16_t(std::min(std::labs(long(force_)), long(kFullForce)) * 32767 / kFullForce);
        SDL_HapticUpdateEffect(haptic_, effect_, &effect);
    } else {
        // Unsigned subtraction survives the wrap of the millisecond counter: from 4294967290 to 94
        // is 100 ms, so the renewal is due. Renewing at half the rumble's length leaves no gap.
        if (!changed && nowMs - lastSentMs_ < kRenewMs) return;
        if (!changed && force_ == 0) return;  // the motors are already still
        Rumble(RumbleLevel(force_), force_ == 0 ? 0 : kRumbleMs);
    }
    sent_ = true;
    sentForce_ = force_;
    lastSentMs_ = nowMs;
}

}  // namespace engine
