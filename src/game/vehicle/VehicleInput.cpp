/*
 * Turns raw controls from keyboard, mouse, phone or touch HUD into the values that the wheels and
 * the drivetrain receive. A source overrides GetInput; the base calls it from ReadInput once per
 * update and settles gear requests and reversing there. ApplyInput then runs per physics step: it
 * smooths the raw values, lets the steering limiter and the driving aids correct them, clamps them
 * and hands them on. The raw input fields, speed and reversing are shared between the two rhythms,
 * and the aids act on the throttle through throttleLimit, so their order counts.
 */
#include "game/vehicle/VehicleInput.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SettingsStore.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Clutch.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/core/Messages.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// Zero counts as positive, so a caller always gets a usable direction.
float SignOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// Moves `value` toward `target` at 1 / (base + v x gain) per second, with the base and gain pair
// chosen by the side: away from the centre or back toward it. Crossing the centre is boosted.
float SteerToward(float value, float target, float v, float dt, float outBase, float inBase, float outGain,
                  float inGain, float boost) {
    // Here the value moves left, so at or below zero it is leaving the centre. With an out base of
    // 0.5, an out gain of 0.05 and v = 10, the rate is 1 / (0.5 + 0.5) = 1 per second, or 0.02 in
    // a step of 0.02 s.
    if (target < value) {
        const bool away = value <= 0.0f;
        float rate = 1.0f / ((away ? outBase : inBase) + v * (away ? outGain : inGain));
        // Counter-steering: from 0.6 to a target of -1 the rate grows by the factor 1 + boost *
        // 0.4. Equal deflections on both sides give no boost.
        if (target < 0.0f && value > 0.0f) rate *= 1.0f + boost * Mathf::Abs(Mathf::Abs(value) - Mathf::Abs(target));
        // The bound at the target prevents overshoot, which would otherwise make the value swing
        // around it.
        return Mathf::Max(value - rate * dt, target);
    }
    // The mirror image for a move to the right, where a value at or above zero is leaving the
    // centre.
    if (target > value) {
        const bool away = value >= 0.0f;
        float rate = 1.0f / ((away ? outBase : inBase) + v * (away ? outGain : inGain));
        if (target > 0.0f && value < 0.0f) rate *= 1.0f + boost * Mathf::Abs(Mathf::Abs(value) - Mathf::Abs(target));
        return Mathf::Min(value + rate * dt, target);
    }
    return value;
}

// A pedal that rises at 1 / pressTime and falls at 1 / releaseTime per second toward its input;
// a released pedal falls without a floor (the step's bounds clamp it).
float PedalToward(float value, float input, float dt, float pressTime, float releaseTime) {
    if (input <= 0.0f) return value - dt / releaseTime;
    // Easing off partly: from 0.8 to an input of 0.5 the pedal falls at the release rate and stops
    // at 0.5.
    if (input < value) return Mathf::Max(input, value - dt / releaseTime);
    if (input > value) return Mathf::Min(input, value + dt / pressTime);
    return value;
}

// Scales the whole vector, so the direction of travel is kept. The division is reached with a
// length above the cap, hence not with zero.
void ClampVelocity(Rigidbody& body, float cap) {
    const Vector3 v = body.velocity();
    const float length = v.magnitude();
    if (length > cap) body.SetVelocity(v * (cap / length));
}

}  // namespace

// ---- base ----

void VehicleInput::GetInput(float&, float&, float&, float&, float&, bool&, int&) {}

void VehicleInput::Start() { CacheComponents(); }
void VehicleInput::Update() { ReadInput(); }
void VehicleInput::FixedUpdate() { ApplyInput(); }

// Runs once at Start. The wheel list is copied here, so the axle set-up must have filled allWheels
// before, and later changes to that list do not reach this copy. Without an axle set-up the list
// is empty and the wheel loops do nothing.
void VehicleInput::CacheComponents() {
    SettingsStore::GetInstance();
    body = GetComponent<Rigidbody>();
    chassis = GetComponent<VehicleChassis>();
    drivetrain = GetComponent<Drivetrain>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    wheels = axleSetup ? axleSetup->allWheels : std::vector<Ref<TyreWheel>>{};
    cachedTransform = transform();
    initialSpeedLimit = speedLimit;
}

int VehicleInput::CurrentGear() const { return drivetrain ? drivetrain->gear : 0; }

// Counts from the current gear: in gear 3 the up button returns 4, and both buttons in the same
// frame cancel out. With no button the current gear comes back, which ReadInput takes as no
// request.
int VehicleInput::SteppedGear(const std::string& upButton, const std::string& downButton) {
    int gear = CurrentGear();
    if (ButtonDown(upButton)) ++gear;
    if (ButtonDown(downButton)) --gear;
    return gear;
}

// Keeps a missing axis or button from throwing out of the update: the value becomes 0 or false.
// The flag is shared by the names a source reads, so the first missing one is logged and later
// ones stay silent instead of filling the log each frame.
template <class Read>
static auto ReadNamed(const std::string& name, bool& reported, const Object* source, Read read)
    -> decltype(read(name)) {
    try {
        return read(name);
    } catch (const std::invalid_argument&) {
        if (!reported) {
            reported = true;
            Debug::LogError("The input settings have no axis or button '" + name + "'; it reads as released", source);
        }
        return {};
    }
}

float VehicleInput::RawAxis(const std::string& name) {
    return ReadNamed(name, reportedMissingInput_, this, [](const std::string& n) { return Input::GetAxisRaw(n); });
}
bool VehicleInput::Button(const std::string& name) {
    return ReadNamed(name, reportedMissingInput_, this, [](const std::string& n) { return Input::GetButton(n); });
}
bool VehicleInput::ButtonDown(const std::string& name) {
    return ReadNamed(name, reportedMissingInput_, this, [](const std::string& n) { return Input::GetButtonDown(n); });
}

// Polls the source and settles the gear. The results stay in the input fields until the next
// update, so several physics steps may use the same reading. The speed tested here comes from the
// latest ApplyInput.
void VehicleInput::ReadInput() {
    // The sources read the drivetrain's gear: without it there is nothing to drive.
    if (!drivetrain) return;
    Drivetrain& d = *drivetrain;
    // A source that reports no gear asks for none: the current gear stands.
    int gear = d.gear;
    GetInput(throttleInput, brakeInput, steerInput, handbrakeInput, clutchInput, starterInput, gear);
    // While a shift is under way a differing gear is dropped, not queued; the source has to report
    // it again afterwards.
    if (!d.shifting && gear != d.gear) d.RequestGear(gear);

    // The test has no lower bound, so a negative speed counts as standing too.
    const bool standing = speed <= kStandstillSpeed;
    // One pair of pedals drives both ways. Braking at a standstill selects reverse, and from then
    // on the brake pedal acts as throttle; the throttle pedal at a standstill selects first gear
    // again. With both pedals down the throttle test comes later and so decides reversing.
    if (d.automaticGearbox && d.autoReverse) {
        if (brakeInput > 0.0f && standing) {
            reversing = true;
            if (d.gear != d.firstReverseGear) d.RequestGear(d.firstReverseGear);
        }
        if (throttleInput > 0.0f && standing) {
            reversing = false;
            if (d.gear != d.firstGear) d.RequestGear(d.firstGear);
        }
        // Relies on GetInput having written both pedals in this update. Swapping values left from
        // the last one would exchange them back and forth.
        if (reversing) std::swap(throttleInput, brakeInput);
    } else if (d.automaticGearbox) {
        // Without automatic reversing, a gear below first other than neutral is left as it is, so
        // pressing the throttle does not cancel it.
        if (throttleInput > 0.0f && standing) {
            reversing = false;
            if (d.gear > d.firstGear || d.gear == d.neutralGear) d.RequestGear(d.firstGear);
        }
    } else {
        reversing = false;
    }
    // Taken after the swap: in reverse these flags describe what the pedals do, not which one is
    // pressed.
    brakePressed = brakeInput > 0.0f;
    throttlePressed = throttleInput > 0.0f;
}

// One physics step of control. The order matters: the smoothed values are the input of the limiter
// and the aids, the aids set throttleLimit for the clamp that follows them, and the wheels and
// drivetrain are written last.
void VehicleInput::ApplyInput() {
    if (!drivetrain) return;
    Drivetrain& d = *drivetrain;
    const float dt = Time::fixedDeltaTime();

    // Starts each step fully open, so a limit set by an aid lasts no longer than the slip that
    // caused it.
    throttleLimit = 1.0f;
    previousSteering = steering;
    speed = chassis ? chassis->forwardSpeed : 0.0f;
    speedKmh = speed * kKmhPerMs;
    const bool grounded = d.AnyDrivenWheelGrounded();

    if (smoothingEnabled) {
        SmoothSteering(dt);
        SmoothThrottle(dt);
        SmoothBrake(dt);
        SmoothSlowSteering(dt);
    } else {
        steering = steerInput;
        brake = brakeInput;
        throttle = throttleInput;
    }
    // Overrides the smoothed pedal during a shift. The clamp below normally lifts the zero to
    // idleThrottle, and with smoothing on the throttle climbs from there at its press rate once
    // the shift ends.
    if (d.shifting) throttle = 0.0f;

    // Neutral or reverse, with a total ratio of zero or below, turns off the steering limiter,
    // traction control and stability control. Anti-lock braking does not depend on it.
    const bool forwardGear = d.totalRatio > 0.0f;
    if (steeringLimiterEnabled && forwardGear && speedKmh > steeringLimiterMinSpeed) {
        LimitSteering(dt);
    } else {
        // Resetting the blend lets the limiter fade in from no effect the next time it engages,
        // instead of jerking the wheel.
        limiterBlend = 0.0f;
        steeringLimit = 1.0f;
    }

    tractionControlActive = false;
    // A missing clutch counts as closed. Below 0.9 the clutch is open enough that traction control
    // stays out.
    const float engagement = d.clutch ? d.clutch->engagement : 1.0f;
    if (tractionControlEnabled && forwardGear && engagement >= 0.9f && grounded && throttle > d.idleThrottle &&
        speedKmh > tractionControlMinSpeed) {
        TractionControl();
    }
    stabilityControlActive = false;
    // Has to follow traction control: that one assigns throttleLimit, while this one subtracts
    // from it. The other way round, the stability reduction could be overwritten.
    if (stabilityControlEnabled && forwardGear && grounded && speedKmh > stabilityMinSpeed) StabilityControl();
    absActive = false;
    if (absEnabled && brake > 0.0f && speedKmh > absMinSpeed && grounded) AntiLockBrakes();

    const int gear = d.gear;
    // The index is checked before the ratio is read. A gear outside the table, neutral and reverse
    // all fall under reverseThrottleLimit.
    const bool ratioPositive = gear >= 0 && gear < int(d.gearRatios.size()) && d.gearRatios[size_t(gear)] > 0.0f;
    const float maxThrottle = ratioPositive ? throttleLimit : reverseThrottleLimit;
    if (d.limiterCut) {
        throttle = 0.0f;
    } else if (d.limiterReleased) {
        // Takes the raw pedal here, past the smoothing and the limits of the aids.
        throttle = throttleInput;
    } else {
        throttle = Mathf::Clamp(throttle, d.idleThrottle, maxThrottle);
    }
    // A released pedal may have been smoothed to below zero, and steering at a standstill adds up
    // without a bound; these clamps bring both back into range.
    brake = Mathf::Clamp01(brake);
    steering = Mathf::Clamp(steering, -1.0f, 1.0f);
    steeringDelta = steering - previousSteering;

    // Under these conditions the wheels' brake values belong to AntiLockBrakes. Writing the common
    // value here would put the brake back on a wheel it has just released.
    const bool absOwnsBrakes = absEnabled && speedKmh > absMinSpeed && brakeInput > 0.0f;
    for (const auto& wheel : wheels) {
        if (!wheel) continue;
        if (!absOwnsBrakes) wheel->brakeInput = brake;
        wheel->handbrakeInput = handbrakeInput;
        wheel->steerInput = steering;
    }
    d.throttle = throttle;
    // With an automatic clutch an untouched pedal leaves the engagement alone, while a manual
    // clutch is written on each step. The pedal works inversely: an input of 0.25 gives an
    // engagement of 0.75.
    if (d.clutch && (clutchInput != 0.0f || !d.automaticClutch)) d.clutch->SetEngagement(1.0f - clutchInput);
    d.starterHeld = starterInput;

    // Must be set before VelocityCap, which uses this factor to turn the cruise speed back into
    // metres per second.
    displaySpeedFactor = SettingsStore::GetDistanceUnit() == 1 ? kMphPerMs : kKmhPerMs;
    displaySpeed = speed * displaySpeedFactor;

    // Without a limit the cap is infinite, and the body's velocity is left untouched.
    const float cap = VelocityCap(d.GetCruiseControl());
    if (body && std::isfinite(cap)) ClampVelocity(*body, cap);
}

// The speed limit bounds the speed also under cruise control; a set point above 0 adds its own,
// lower bound.
float VehicleInput::VelocityCap(bool cruiseControl) const {
    // speedLimit is in km/h, and 0 or less means no limit. cruiseSpeed is in the unit shown to the
    // player, hence the other divisor. With a limit of 90 km/h and cruise at 72 km/h, the caps are
    // 25 and 20 m/s, and 20 holds.
    float cap = speedLimit > 0.0f ? speedLimit / kKmhPerMs : std::numeric_limits<float>::infinity();
    if (cruiseControl && cruiseSpeed > 0.0f && displaySpeedFactor > 0.0f) {
        cap = Mathf::Min(cap, cruiseSpeed / displaySpeedFactor);
    }
    return cap;
}

// Has two modes: near a standstill the input is a turning rate, so letting go does not centre the
// wheels; above that it is a target the steering moves to. With an input of 1, a base of 0.5 and v
// = 0, a step of 0.02 s adds 0.04.
void VehicleInput::SmoothSteering(float dt) {
    const float v = speed;
    if (v <= kSteerStandstillSpeed) {
        // At a near standstill the input turns the wheels at a rate and leaves them where they are.
        steering += steerInput * dt / (steerOutBase + v * steerOutSpeedGain);
        return;
    }
    steering = SteerToward(steering, steerInput, v, dt, steerOutBase, steerInBase, steerOutSpeedGain,
                           steerInSpeedGain, counterSteerBoost);
}

// A second steering value with base times of its own but the same speed gains. It has no
// standstill mode, so it returns to the centre at low speed as well.
void VehicleInput::SmoothSlowSteering(float dt) {
    slowSteering = SteerToward(slowSteering, steerInput, speed, dt, slowSteerOutBase, slowSteerInBase,
                               steerOutSpeedGain, steerInSpeedGain, counterSteerBoost);
}

// Keeps its state in throttle, which later stages of the same step also change; the next step
// therefore continues from the value that was finally applied.
void VehicleInput::SmoothThrottle(float dt) {
    throttle = PedalToward(throttle, throttleInput, dt, throttlePressTime, throttleReleaseTime);
}

void VehicleInput::SmoothBrake(float dt) {
    brake = PedalToward(brake, brakeInput, dt, brakePressTime, brakeReleaseTime);
}

// Narrows the steering range as sideways slip grows. A mean slip of 0.3 leaves a limit of 0.7; a
// mean of 1.4 gives -0.4, and the target becomes 1 * -0.4 * 0.5 = -0.2. The slips are summed with
// their signs, so opposite ones cancel out.
void VehicleInput::LimitSteering(float dt) {
    float s = 0.0f;
    int count = 0;
    for (const auto& wheel : wheels) {
        if (!wheel) continue;
        s += wheel->normSlipY;
        ++count;
    }
    if (count > 0) s /= float(count);
    steeringLimit = Mathf::Clamp(1.0f - Mathf::Abs(s), -1.0f, 1.0f);
    // Fades the limit in at a pace set by the player's steering sensitivity. With a blend of 0.25
    // and a limit of 0.6 the result is 0.75 + 0.15 = 0.9. Once the blend has passed 1, the limit
    // applies in full.
    if (limiterBlend <= 1.0f) {
        limiterBlend += dt * SettingsStore::GetSteeringSensitivity();
        steeringLimit = (1.0f - limiterBlend) + limiterBlend * steeringLimit;
    }
    // Replaces the value stored at the start of the step, so steeringDelta then shows the
    // limiter's correction without the smoothing before it.
    previousSteering = steering;
    // Past the tyres' peak (a negative limit) the steering is pushed toward the slide.
    const float c = steeringLimit > 0.0f ? Mathf::Clamp(steering, -steeringLimit, steeringLimit)
                                         : SignOf(s) * steeringLimit * 0.5f;
    limiterCorrection = c - steering;
    const float stepRate = chassis ? chassis->stepScale : 1.0f;
    // stepScale is 0.02 divided by the step length, so multiplied by dt it gives 0.02 whatever the
    // step, and the factor is -0.8. The steering thus goes a fifth of the way to c: from 0.9 with
    // c = 0.7 it becomes 0.7 + 0.2 * 0.8 = 0.86.
    steering = c + limiterCorrection * (stepRate * -40.0f) * dt;
}

// Judges by the worst driven wheel. Forward slip counts with its sign, so wheelspin raises the
// maximum and braking slip does not; sideways slip counts in both directions.
void VehicleInput::TractionControl() {
    float m = 0.0f;
    for (const auto& wheel : drivetrain->drivenWheels) {
        if (wheel) m = Mathf::Max(m, Mathf::Max(wheel->normSlipX, Mathf::Abs(wheel->normSlipY)));
    }
    const float e = m - tractionSlipThreshold - tractionSlipOffset;
    if (e <= 1.0f) return;
    // Closes the throttle as the excess runs from 1 to 2: 1.3 gives 0.7 and turns the aid on. An
    // excess of 1.05 would give 0.95, and limits above 0.9 are opened again so that slight slip
    // does not make the aid flicker.
    throttleLimit = Mathf::Clamp(2.0f - e, 0.0f, 1.0f);
    if (throttleLimit > 0.9f) {
        throttleLimit = 1.0f;
    } else {
        tractionControlActive = true;
    }
}

// Lowers the throttle when the truck travels in another direction than it points. Very low speeds
// are left out, as the direction of the velocity says little there.
void VehicleInput::StabilityControl() {
    if (speed <= 1.0f || !body || !cachedTransform) return;
    const Vector3 up = cachedTransform->up();
    const Vector3 velocity = body->velocity();
    // Removes the part of the velocity along the truck's up axis, so bouncing does not count as
    // sliding.
    const Vector3 d = (velocity - up * Vector3::Dot(velocity, up)).normalized();
    const float sine = Vector3::Dot(Vector3::Cross(cachedTransform->forward(), d), up);
    // Rounding can push the sine of two unit vectors just past 1, where asin would return NaN; the
    // clamp prevents that.
    const float a = std::asin(Mathf::Clamp(sine, -1.0f, 1.0f));
    // Angles within 0.1 radian, about 5.7 degrees, are tolerated. Beyond that, an angle of 0.2
    // with a gain of 0.5 takes 0.1 off the limit, which does not drop below idleThrottle.
    if (a < -0.1f || a > 0.1f) {
        throttleLimit = Mathf::Max(throttleLimit - stabilityGain * Mathf::Abs(a), drivetrain->idleThrottle);
        stabilityControlActive = true;
    }
}

// Switches each wheel's brake on or off anew per step, so a wheel near its limit pulses. Braking
// slip is negative: with an offset of 0, a slip of -1.2 releases the wheel and -0.8 brakes it. It
// writes the wheels directly, which is why ApplyInput skips their brake value then.
void VehicleInput::AntiLockBrakes() {
    for (const auto& wheel : wheels) {
        if (!wheel) continue;
        if (-wheel->normSlipX >= 1.0f + absSlipOffset) {
            wheel->brakeInput = 0.0f;
            absActive = true;
        } else {
            wheel->brakeInput = brake;
            absActive = false;
        }
    }
}

// ---- keyboard and mouse ----

const std::vector<std::string>& KeyboardVehicleInput::GearButtons() {
    // The position in this list is the gear index that GetInput reports, so reordering the names
    // would remap the gears.
    static const std::vector<std::string> buttons{"Gear0", "Gear1", "Gear2", "Gear3",
                                                  "Gear4", "Gear5", "Gear6", "Gear7"};
    return buttons;
}

void KeyboardVehicleInput::GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch,
                                    bool& starter, int& gear) {
    throttle = RawAxis(throttleAxis);
    brake = RawAxis(brakeAxis);
    steer = RawAxis(steerAxis);
    handbrake = RawAxis(handbrakeAxis);
    clutch = RawAxis(clutchAxis);
    starter = Button(starterButton);
    gear = SteppedGear(gearUpButton, gearDownButton);
    // In manual mode the held button names the gear and replaces the stepped result. If several
    // are held, the lowest index wins.
    if (drivetrain && drivetrain->manualMode) {
        const auto& buttons = GearButtons();
        gear = 1;  // neutral while no gear button is held
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (Button(buttons[i])) {
                gear = int(i);
                break;
            }
        }
    }
}

void MouseVehicleInput::GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch,
                                 bool& starter, int& gear) {
    throttle = Input::GetMouseButton(0) ? 1.0f : 0.0f;
    brake = Input::GetMouseButton(1) ? 1.0f : 0.0f;
    const float width = float(Screen::width());
    // Maps the pointer across the screen to -1 to 1: at a width of 1000, x = 750 gives 0.5 and the
    // middle gives 0. A pointer outside the window goes beyond 1 and is clamped in ApplyInput. A
    // zero width reads as straight ahead.
    steer = width > 0.0f ? (Input::mousePosition().x - 0.5f * width) / width * 2.0f : 0.0f;
    handbrake = Input::GetMouseButton(2) ? 1.0f : 0.0f;
    clutch = RawAxis(clutchAxis);
    starter = ButtonDown(starterButton);
    gear = SteppedGear(gearUpButton, gearDownButton);
}

// ---- mobile ----

float MobileVehicleInput::TiltOf(Quaternion attitude, ScreenOrientation orientation, float sensitivity) {
    // Flipping z and w converts the gyroscope's right-handed attitude to the engine's left-handed
    // axes.
    const Quaternion q(attitude.x, attitude.y, -attitude.z, -attitude.w);
    float turn = 0.0f;
    switch (orientation) {
        case ScreenOrientation::LandscapeLeft: turn = -90.0f; break;
        case ScreenOrientation::LandscapeRight: turn = 90.0f; break;
        case ScreenOrientation::PortraitUpsideDown: turn = 180.0f; break;
        default: break;
    }
    const Vector3 v = (q * Quaternion::Euler(0.0f, 0.0f, turn)) * Vector3::up;
    // The lean is the z part of a rotated unit vector. Multiplied by 4 it reaches full lock early:
    // at sensitivity 1, a lean of 0.25, about 14 degrees, is enough.
    float t = v.z;
    if (orientation == ScreenOrientation::LandscapeRight) t = -t;
    return Mathf::Clamp(sensitivity * (t * 4.0f), -1.0f, 1.0f);
}

// Subtracting the zone makes the steering start from 0 at its edge instead of jumping. With a zone
// of 0.1, a tilt of 0.05 gives 0, 0.3 gives 0.2 and full tilt gives 0.9.
float MobileVehicleInput::ApplyDeadZone(float t) const {
    if (Mathf::Abs(t) < tiltDeadZone) return 0.0f;
    return t - tiltDeadZone * SignOf(t);
}

void MobileVehicleInput::GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch,
                                  bool& starter, int& gear) {
    const bool cruise = drivetrain && drivetrain->GetCruiseControl();
    // Cruise control holds the throttle fully open; the velocity cap in ApplyInput is what keeps
    // the truck at the set speed.
    throttle = cruise ? 1.0f : throttleValue;
    brake = brakeValue;
    // Mode 0 steers by tilting the device; other modes use the value set by the on-screen
    // controls.
    if (SettingsStore::GetSteeringMode() != 0) {
        steer = steerValue;
    } else {
        const float sensitivity = SettingsStore::GetSteeringSensitivity();
        steer = ApplyDeadZone(TiltOf(Input::gyro().attitude, Screen::orientation, sensitivity));
    }
    handbrake = handbrakeValue;
    clutch = clutchValue;
    if (!drivetrain || drivetrain->automaticGearbox || drivetrain->automaticClutch) {
        starter = starterHeld;
    } else {
        // With a manual clutch the engine cranks only while the clutch is at least slightly open.
        const float engagement = drivetrain->clutch ? drivetrain->clutch->engagement : 1.0f;
        starter = starterHeld && engagement != 1.0f;
    }
    // Reporting the current gear makes the base request no shift of its own; the gear is changed
    // through SetGearIndex and ChangeDirectionRoutine.
    gear = CurrentGear();
}

// The base must run first, as it caches the drivetrain that the routine and GetInput use. Stalling
// is permitted in gearbox mode 2 alone, and not without a truck record. starterHeld is set right
// away, so the engine is asked to crank from the first reading.
void MobileVehicleInput::Start() {
    VehicleInput::Start();
    const CareerState* career = CareerContext::Get();
    if (career && career->currentTruck) {
        stallAllowed = career->currentTruck->GetGearboxMode() == 2;
    } else {
        stallAllowed = false;
        Debug::Log("MobileVehicleInput.Start: no current truck record; the engine may not stall", this);
    }
    engineCheck_ = StartCoroutine(StartEngineSequence());
    starterHeld = true;
}

// The event names do not tell their purpose here: A presses the starter, B releases it and C
// stalls the engine. OnDisable must remove the same pairs, or a source that is switched off would
// still react.
void MobileVehicleInput::OnEnable() {
    UIEvents::AddOnSteeringModeA(this, &MobileVehicleInput::PressStarter);
    UIEvents::AddOnSteeringModeB(this, &MobileVehicleInput::ReleaseStarter);
    UIEvents::AddOnSteeringModeC(this, &MobileVehicleInput::StallEngine);
}

void MobileVehicleInput::OnDisable() {
    UIEvents::RemoveOnSteeringModeA(this, &MobileVehicleInput::PressStarter);
    UIEvents::RemoveOnSteeringModeB(this, &MobileVehicleInput::ReleaseStarter);
    UIEvents::RemoveOnSteeringModeC(this, &MobileVehicleInput::StallEngine);
}

// Gives the engine time to start before it may stall. If it is not running above idle by then,
// canStall keeps its value.
IEnumerator MobileVehicleInput::StartEngineSequence() {
    co_yield WaitForSeconds(kEngineStartCheckDelay);
    if (drivetrain && drivetrain->rpm > drivetrain->idleRpm) drivetrain->canStall = stallAllowed;
}

void MobileVehicleInput::PressStarter() {
    starterHeld = true;
    // Cancels the pending check, so the full delay counts again from this press.
    if (engineCheck_) StopCoroutine(engineCheck_);
    engineCheck_ = StartCoroutine(StartEngineSequence());
}

void MobileVehicleInput::StallEngine() {
    if (!drivetrain) return;
    // Set whatever stallAllowed says. The next start check writes stallAllowed back once the
    // engine runs above idle.
    drivetrain->canStall = true;
    drivetrain->StopEngine();
    if (drivetrain->GetCruiseControl()) UIEvents::GetInstance()->RaiseOnCouplingRequested();
}

// Writes the gear directly, without RequestGear. Index 1 leaves forward unchanged, so passing
// through neutral keeps the last direction.
void MobileVehicleInput::SetGearIndex(int g) {
    if (drivetrain) drivetrain->gear = g;
    if (g == 0) {
        forward = false;
    } else if (g >= 2) {
        forward = true;
    }
}

// Clears the steering and the two pedals; handbrake, clutch and starter keep their values.
void MobileVehicleInput::ResetControls() {
    steerValue = 0.0f;
    throttleValue = 0.0f;
    brakeValue = 0.0f;
}

void MobileVehicleInput::ChangeDirectionAfterDelay(bool toForward) {
    StartCoroutine(ChangeDirectionRoutine(toForward));
}

IEnumerator MobileVehicleInput::ChangeDirectionRoutine(bool toForward) {
    // The wait grows with the speed displayed when the routine starts, and is zero at a
    // standstill.
    co_yield WaitForSeconds(displaySpeed * kDirectionDelayPerSpeed);
    if (!drivetrain) co_return;
    const int gear = toForward ? drivetrain->firstGear : drivetrain->firstReverseGear;
    // The gear is in place before the request is made, so the change does not wait for a shift to
    // finish.
    drivetrain->gear = gear;
    drivetrain->RequestGear(gear);
    drivetrain->shiftReady = true;
}

// ---- touch ----

// Reports the drivetrain's own gear, so that the base requests no shift for this source.
void TouchVehicleInput::GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch,
                                 bool& starter, int& gear) {
    // Only the brake passes through from the HUD; the other controls read as released.
    throttle = 0.0f;
    brake = brakeValue;
    steer = 0.0f;
    handbrake = 0.0f;
    clutch = 0.0f;
    starter = false;
    gear = CurrentGear();
}

// The value-changed event serves as the press and the option-selected event as the release.
// OnDisable has to mirror these pairs.
void TouchVehicleInput::OnEnable() {
    UIEvents::AddOnControlValueChanged(this, &TouchVehicleInput::OnControlPressed);
    UIEvents::AddOnControlOptionSelected(this, &TouchVehicleInput::OnControlReleased);
}

void TouchVehicleInput::OnDisable() {
    UIEvents::RemoveOnControlValueChanged(this, &TouchVehicleInput::OnControlPressed);
    UIEvents::RemoveOnControlOptionSelected(this, &TouchVehicleInput::OnControlReleased);
}

// The value sent with the event is ignored: a change on the brake control means full braking until
// its release event.
void TouchVehicleInput::OnControlPressed(HudControlId id, float) {
    if (id == HudControlId::Brake) brakeValue = 1.0f;
}

void TouchVehicleInput::OnControlReleased(HudControlId id) {
    if (id == HudControlId::Brake) brakeValue = 0.0f;
}

// As GetInput reports this same gear back, the base sends no request after the write.
void TouchVehicleInput::SetGearIndex(int g) {
    if (drivetrain) drivetrain->gear = g;
}

void TouchVehicleInput::ResetControls() {
    throttleValue = 0.0f;
    steerValue = 0.0f;
    brakeValue = 0.0f;
}

// The HUD and the drive scripts reach the operations by name.
static const bool registeredMessages = [] {
    using M = Messages<MobileVehicleInput>;
    // These strings are what callers use, so they must stay as they are when a method is renamed.
    // Registration happens during static initialisation, before any scene code can send a message.
    M::Method("PressThrottle", &MobileVehicleInput::PressThrottle);
    M::Method("SetThrottle", &MobileVehicleInput::SetThrottle);
    M::Method("ReleaseThrottle", &MobileVehicleInput::ReleaseThrottle);
    M::Method("PressBrake", &MobileVehicleInput::PressBrake);
    M::Method("ReleaseBrake", &MobileVehicleInput::ReleaseBrake);
    M::Method("SteerLeft", &MobileVehicleInput::SteerLeft);
    M::Method("SteerRight", &MobileVehicleInput::SteerRight);
    M::Method("SetSteer", &MobileVehicleInput::SetSteer);
    M::Method("ReleaseSteer", &MobileVehicleInput::ReleaseSteer);
    M::Method("SetHandbrake", &MobileVehicleInput::SetHandbrake);
    M::Method("SetClutch", &MobileVehicleInput::SetClutch);
    M::Method("ToggleClutch", &MobileVehicleInput::ToggleClutch);
    M::Method("SetGearIndex", &MobileVehicleInput::SetGearIndex);
    M::Method("SetForward", &MobileVehicleInput::SetForward);
    M::Method("ResetControls", &MobileVehicleInput::ResetControls);
    M::Method("PressStarter", &MobileVehicleInput::PressStarter);
    M::Method("ReleaseStarter", &MobileVehicleInput::ReleaseStarter);
    M::Method("StallEngine", &MobileVehicleInput::StallEngine);
    M::Method("ChangeDirectionAfterDelay", &MobileVehicleInput::ChangeDirectionAfterDelay);
    // Registered as a routine because it is a coroutine, unlike the plain methods around it.
    M::Routine("StartEngineSequence", &MobileVehicleInput::StartEngineSequence);
    using T = Messages<TouchVehicleInput>;
    // Shares its names with the mobile source, so the same messages work on both, but has none for
    // handbrake, clutch or starter.
    T::Method("PressThrottle", &TouchVehicleInput::PressThrottle);
    T::Method("SetThrottle", &TouchVehicleInput::SetThrottle);
    T::Method("ReleaseThrottle", &TouchVehicleInput::ReleaseThrottle);
    T::Method("SteerLeft", &TouchVehicleInput::SteerLeft);
    T::Method("SteerRight", &TouchVehicleInput::SteerRight);
    T::Method("SetSteer", &TouchVehicleInput::SetSteer);
    T::Method("ReleaseSteer", &TouchVehicleInput::ReleaseSteer);
    T::Method("PressBrake", &TouchVehicleInput::PressBrake);
    T::Method("ReleaseBrake", &TouchVehicleInput::ReleaseBrake);
    T::Method("SetGearIndex", &TouchVehicleInput::SetGearIndex);
    T::Method("ResetControls", &TouchVehicleInput::ResetControls);
    return true;
}();

// Pairs the fields with the names under which they can be reached from outside the code; a changed
// string breaks what refers to it. The derived classes below list just their own fields and get
// these through Base.
ENGINE_REFLECT_DEFINE(VehicleInput, "VehicleInput", Base<MonoBehaviour>(),
                      Field("limiterBlend", &VehicleInput::limiterBlend),
                      Field("brake", &VehicleInput::brake),
                      Field("throttle", &VehicleInput::throttle),
                      Field("steering", &VehicleInput::steering),
                      Field("slowSteering", &VehicleInput::slowSteering),
                      Field("previousSteering", &VehicleInput::previousSteering),
                      Field("steeringDelta", &VehicleInput::steeringDelta),
                      Field("limiterCorrection", &VehicleInput::limiterCorrection),
                      Field("steeringLimit", &VehicleInput::steeringLimit),
                      Field("throttleLimit", &VehicleInput::throttleLimit),
                      Field("brakePressed", &VehicleInput::brakePressed),
                      Field("throttlePressed", &VehicleInput::throttlePressed),
                      Field("steerInput", &VehicleInput::steerInput),
                      Field("brakeInput", &VehicleInput::brakeInput),
                      Field("throttleInput", &VehicleInput::throttleInput),
                      Field("handbrakeInput", &VehicleInput::handbrakeInput),
                      Field("clutchInput", &VehicleInput::clutchInput),
                      Field("starterInput", &VehicleInput::starterInput),
                      Field("speedLimit", &VehicleInput::speedLimit),
                      Field("initialSpeedLimit", &VehicleInput::initialSpeedLimit),
                      Field("cruiseSpeed", &VehicleInput::cruiseSpeed),
                      Field("cruiseSpeedShown", &VehicleInput::cruiseSpeedShown),
                      Field("speed", &VehicleInput::speed),
                      Field("speedKmh", &VehicleInput::speedKmh),
                      Field("smoothingEnabled", &VehicleInput::smoothingEnabled),
                      Field("throttlePressTime", &VehicleInput::throttlePressTime),
                      Field("throttleReleaseTime", &VehicleInput::throttleReleaseTime),
                      Field("reverseThrottleLimit", &VehicleInput::reverseThrottleLimit),
                      Field("brakePressTime", &VehicleInput::brakePressTime),
                      Field("brakeReleaseTime", &VehicleInput::brakeReleaseTime),
                      Field("steerOutBase", &VehicleInput::steerOutBase),
                      Field("steerInBase", &VehicleInput::steerInBase),
                      Field("steerOutSpeedGain", &VehicleInput::steerOutSpeedGain),
                      Field("steerInSpeedGain", &VehicleInput::steerInSpeedGain),
                      Field("counterSteerBoost", &VehicleInput::counterSteerBoost),
                      Field("steeringLimiterEnabled", &VehicleInput::steeringLimiterEnabled),
                      Field("steeringLimiterMinSpeed", &VehicleInput::steeringLimiterMinSpeed),
                      Field("tractionControlEnabled", &VehicleInput::tractionControlEnabled),
                      Field("tractionControlActive", &VehicleInput::tractionControlActive),
                      Field("tractionSlipThreshold", &VehicleInput::tractionSlipThreshold),
                      Field("tractionControlMinSpeed", &VehicleInput::tractionControlMinSpeed),
                      Field("tractionSlipOffset", &VehicleInput::tractionSlipOffset),
                      Field("absEnabled", &VehicleInput::absEnabled),
                      Field("absActive", &VehicleInput::absActive),
                      Field("absSlipOffset", &VehicleInput::absSlipOffset),
                      Field("absMinSpeed", &VehicleInput::absMinSpeed),
                      Field("stabilityControlEnabled", &VehicleInput::stabilityControlEnabled),
                      Field("stabilityControlActive", &VehicleInput::stabilityControlActive),
                      Field("stabilityGain", &VehicleInput::stabilityGain),
                      Field("stabilityMinSpeed", &VehicleInput::stabilityMinSpeed),
                      Field("reversing", &VehicleInput::reversing),
                      Field("displaySpeed", &VehicleInput::displaySpeed),
                      Field("speedHoldMinimum", &VehicleInput::speedHoldMinimum),
                      Field("displaySpeedFactor", &VehicleInput::displaySpeedFactor),
                      Field("throttleHeld", &VehicleInput::throttleHeld),
                      Field("slowSteerOutBase", &VehicleInput::slowSteerOutBase),
                      Field("slowSteerInBase", &VehicleInput::slowSteerInBase),
                      Field("wheels", &VehicleInput::wheels),
                      Field("cachedTransform", &VehicleInput::cachedTransform),
                      Field("body", &VehicleInput::body),
                      Field("drivetrain", &VehicleInput::drivetrain),
                      Field("chassis", &VehicleInput::chassis),
                      Field("axleSetup", &VehicleInput::axleSetup));
ENGINE_REFLECT_DEFINE(KeyboardVehicleInput, "KeyboardVehicleInput", Base<VehicleInput>(),
                      Field("throttleAxis", &KeyboardVehicleInput::throttleAxis),
                      Field("brakeAxis", &KeyboardVehicleInput::brakeAxis),
                      Field("steerAxis", &KeyboardVehicleInput::steerAxis),
                      Field("handbrakeAxis", &KeyboardVehicleInput::handbrakeAxis),
                      Field("clutchAxis", &KeyboardVehicleInput::clutchAxis),
                      Field("gearUpButton", &KeyboardVehicleInput::gearUpButton),
                      Field("gearDownButton", &KeyboardVehicleInput::gearDownButton),
                      Field("starterButton", &KeyboardVehicleInput::starterButton));
ENGINE_REFLECT_DEFINE(MouseVehicleInput, "MouseVehicleInput", Base<VehicleInput>(),
                      Field("clutchAxis", &MouseVehicleInput::clutchAxis),
                      Field("gearUpButton", &MouseVehicleInput::gearUpButton),
                      Field("gearDownButton", &MouseVehicleInput::gearDownButton),
                      Field("starterButton", &MouseVehicleInput::starterButton));
// The handle of the pending engine check is left out, as it has meaning only while the game runs.
ENGINE_REFLECT_DEFINE(MobileVehicleInput, "MobileVehicleInput", Base<VehicleInput>(),
                      Field("tiltDeadZone", &MobileVehicleInput::tiltDeadZone),
                      Field("throttleValue", &MobileVehicleInput::throttleValue),
                      Field("brakeValue", &MobileVehicleInput::brakeValue),
                      Field("steerValue", &MobileVehicleInput::steerValue),
                      Field("handbrakeValue", &MobileVehicleInput::handbrakeValue),
                      Field("forward", &MobileVehicleInput::forward),
                      Field("starterHeld", &MobileVehicleInput::starterHeld),
                      Field("stallAllowed", &MobileVehicleInput::stallAllowed),
                      Field("clutchValue", &MobileVehicleInput::clutchValue));
ENGINE_REFLECT_DEFINE(TouchVehicleInput, "TouchVehicleInput", Base<VehicleInput>(),
                      Field("throttleValue", &TouchVehicleInput::throttleValue),
                      Field("steerValue", &TouchVehicleInput::steerValue),
                      Field("brakeValue", &TouchVehicleInput::brakeValue));

}  // namespace longhaul
