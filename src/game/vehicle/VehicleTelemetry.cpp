/*
 * Prints values read from three sibling components, which Start looks up once and OnGUI then reads
 * on each pass. The drivetrain lines go through automatic layout, while the wheel lines sit at
 * fixed heights. Without a drivetrain or an axle set-up the matching part is skipped, and a
 * missing clutch or chassis shows a placeholder number instead.
 */
#include "game/vehicle/VehicleTelemetry.h"

#include <cmath>
#include <cstdio>

#include "game/vehicle/Clutch.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/ui/GUI.h"

namespace longhaul {

namespace {

// Text beyond 159 characters is cut off. The values pass through C varargs, so each must match its
// format specifier; flags are cast to int by the callers.
template <class... A>
std::string Format(const char* format, A... values) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace

void VehicleTelemetry::Start() {
    drivetrain = GetComponent<Drivetrain>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    chassis = GetComponent<VehicleChassis>();
}

float VehicleTelemetry::Round(float x, int digits) {
    // Scaling is done in double, so the product with the power of ten loses less than it would in
    // float.
    const double m = std::pow(10.0, digits);
    const double y = static_cast<double>(x) * m;
    double r;
    const double fraction = y - std::trunc(y);
    // Halving, rounding and doubling lands on an even number: 2.5 gives 2 * round(1.25) = 2, and
    // 3.5 gives 2 * round(1.75) = 4. The fraction carries the sign of y, hence the fabs.
    if (std::fabs(fraction) == 0.5) r = 2.0 * std::round(y / 2.0);  // the even neighbour
    else r = y >= 0.0 ? std::floor(y + 0.5) : std::ceil(y - 0.5);
    return static_cast<float>(r / m);
}

void VehicleTelemetry::OnGUI() {
    DrivetrainBlock();
    WheelGrid();
}

void VehicleTelemetry::DrivetrainBlock() const {
    if (!drivetrain) return;
    const Drivetrain& d = *drivetrain;
    // The clutch is optional, and without one engagement and capacity print as 0.
    const float engagement = d.clutch ? d.clutch->GetEngagement() : 0.0f;
    const float clutchCapacity = d.clutch ? d.clutch->capacity : 0.0f;
    const float step = Time::fixedDeltaTime();
    GUILayout::Label(Format("Clutch engagement: %.3f", engagement));
    GUILayout::Label(Format("Rpm: %.0f", Round(d.rpm, 0)));
    // Friction is added back to the net torque: net 300 with friction 50 prints an engine torque
    // of 350.
    GUILayout::Label(Format("Friction torque: %.1f  engine torque: %.1f", d.currentFriction, d.netTorque + d.currentFriction));
    // An impulse divided by the step length is the mean torque over that step: 10 over 0.02 s
    // prints 500. A zero step prints 0 rather than dividing.
    GUILayout::Label(Format("Clutch torque: %.1f", step > 0.0f ? d.clutchImpulse / step : 0.0f));
    GUILayout::Label(Format("Net torque: %.1f", d.netTorque));
    GUILayout::Label(Format("Shift ready: %d  shifting: %d", int(d.shiftReady), int(d.shifting)));
    GUILayout::Label(Format("Clutch capacity: %.1f", clutchCapacity));
    GUILayout::Label(Format("Gear: %d  clutch target: %.3f", d.gear, d.clutchTarget));
    GUILayout::Label(Format("Power: %.1f / %.1f hp  max torque: %.1f  torque scale: %.3f", d.currentPowerHp * d.torqueMultiplier,
                            d.scaledPowerHp * d.torqueMultiplier, d.maxTorque, d.torqueMultiplier));
    GUILayout::Label(Format("Starter torque: %.1f", d.starterTorque));
    const float a = d.currentPowerHp;
    const float b = d.scaledPowerHp;
    // Relative to the current power, so 400 against 300 prints 25 %. Zero current power prints 0.
    GUILayout::Label(Format("Power difference: %.1f %%", a != 0.0f ? (a - b) / a * 100.0f : 0.0f));
    GUILayout::Label(Format("Input source: %d", chassis ? static_cast<int>(chassis->inputSource) : -1));
}

void VehicleTelemetry::WheelGrid() const {
    if (!axleSetup) return;
    // All wheel lines share one x, so only their height tells them apart.
    const auto at = [](float y, std::string text) { GUI::Label(Rect(kGridX, y, kGridWidth, kGridHeight), std::move(text)); };
    for (const Ref<TyreWheel>& wheel : axleSetup->allWheels) {
        if (!wheel) continue;
        const TyreWheel& w = *wheel;
        const int i = w.wheelIndex;
        // The blocks below are 80 apart with rows of 20, which leaves room for exactly four
        // wheels. Index 4 would print over the first row of the next block.
        if (i < 0 || i > 3) continue;
        // Wheels 0 and 1 alternate in the lines from 280 to 380, so a line added to one must not
        // take a height used by the other.
        if (i == 0) {
            at(280.0f, Format("Ray hit distance: %.3f", w.hitDistance));
            at(340.0f, Format("Wheel 0 spin: %.2f", w.angularVelocity));
            at(380.0f, Format("Wheel 0 slip speed: %.2f", std::fabs(w.slipSpeed)));
        }
        if (i == 1) {
            at(300.0f, Format("Ray hit normal: %.3f, %.3f", w.contactNormal.x, w.contactNormal.z));
            at(320.0f, Format("Compression: %.3f  load: %.0f", w.compression, w.load));
            at(360.0f, Format("Wheel 1 spin: %.2f", w.angularVelocity));
        }
        // The row follows wheelIndex and not the place in the list: wheel 2 prints at 440, 520 and
        // 600.
        const float row = 20.0f * static_cast<float>(i);
        at(400.0f + row, Format("Wheel %d peak slip ratio: %.3f  angle: %.3f", i, w.peakSlipRatio, w.peakSlipAngle));
        at(480.0f + row, Format("Wheel %d slip ratio: %.3f  force: %.0f  normalised: %.3f  slip speed: %.2f", i, w.slipRatio,
                                w.longitudinalForce, Round(w.normSlipX, 3), w.slipSpeed));
        // The combined value is the length of the two normalised slips taken as a vector: 0.6 and
        // 0.8 give 1.
        at(560.0f + row, Format("Wheel %d slip angle: %.3f  force: %.0f  normalised: %.3f  combined: %.3f", i, w.slipAngle,
                                w.lateralForce, Round(w.normSlipY, 3), std::sqrt(w.normSlipX * w.normSlipX + w.normSlipY * w.normSlipY)));
    }
}

// Only the base is registered. The three references are not listed as fields, and Start fills
// them.
ENGINE_REFLECT_DEFINE(VehicleTelemetry, "VehicleTelemetry", Base<MonoBehaviour>());

}  // namespace longhaul
