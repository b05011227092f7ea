/*
 * Simulates engine, clutch and gearbox in fixed steps and couples them to the driven wheels.
 * StartRoutine first derives the curves, gear indexes, driven wheels, clutch capacity and idle
 * throttle that the steps rely on. FixedUpdate then settles clutch and gear, sums up the wheels,
 * runs the fuel, torque and speed stages, and exchanges impulses through the clutch before writing
 * the new spin back to the wheels. The stages pass results through member fields, so their order
 * matters, and some values read early in a step come from the step before.
 */
#include "game/vehicle/Drivetrain.h"

#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/core/Messages.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// A gearbox of seven ratios: reverse, neutral and five forward gears.
std::vector<float> DefaultGearRatios() { return {-4.0f, 0.0f, 4.0f, 2.5f, 1.7f, 1.25f, 1.0f}; }

std::string TruckName(const Drivetrain& d) { return d.gameObject() ? d.gameObject()->name() : std::string(); }

}  // namespace

void RegisterDrivetrainMessages() {
    Messages<Drivetrain>::Routine(std::string(Drivetrain::kFuelSumRoutine), &Drivetrain::FuelSumRoutine);
    Messages<Drivetrain>::Routine(std::string(Drivetrain::kSpeedReadoutRoutine), &Drivetrain::SpeedReadoutRoutine);
}

Drivetrain::Drivetrain() : gearRatios(DefaultGearRatios()) {}

// ---- engine ----

float Drivetrain::GetEngineTorque(float throttleValue, float atRpm) const {
    // Without a table the torque follows two parabolas that meet at maxTorqueRpm. The rising one
    // gives 0 at 0 rpm and 75 percent of maxTorque at half that speed; the other passes through
    // the torque of maximum power at maxPowerRpm. The two speeds must differ, and omegaAtMaxPower
    // must already be set.
    if (!useTorqueTable || torqueTableRows < 1) {
        const float c = maxTorqueRpm;
        const float e = maxPowerRpm;
        const float tp = maxPowerHp * hpToKw * 1000.0f / omegaAtMaxPower;
        float t;
        if (atRpm < c) {
            const float x = atRpm / c - 1.0f;
            t = maxTorque * (1.0f - x * x);
        } else {
            const float x = atRpm - c;
            t = maxTorque - x * x * (maxTorque - tp) / ((e - c) * (e - c));
        }
        if (t < 0.0f || atRpm < 0.0f) return 0.0f;
        return t * throttleValue;
    }
    const int rows = Mathf::Min(torqueTableRows, int(torqueTable.size()));
    int k = rows;
    // Finds the first row above atRpm, so the rows must be sorted by rpm. With rows 1000/800 and
    // 1500/1000, 1250 rpm gives 900.
    for (int i = 0; i < rows; ++i) {
        if (torqueTable[i].size() >= 2 && torqueTable[i][0] > atRpm) {
            k = i;
            break;
        }
    }
    // No extrapolation: a speed below the first row, or at or above the last, gives zero torque.
    if (rows == 0 || k == 0 || k == rows) return 0.0f;
    const auto& a = torqueTable[k - 1];
    const auto& b = torqueTable[k];
    if (a.size() < 2 || b.size() < 2) return 0.0f;
    const float t = Mathf::InverseLerp(a[0], b[0], atRpm);
    return (a[1] + (b[1] - a[1]) * t) * throttleValue;
}

float Drivetrain::PowerCurveTorque(float throttleValue, float atRpm) const {
    const float w = atRpm * rpmToRadPerSec;
    // At the speed of maximum power the terms are p/w + p/w - p/w, so the sum is p/w; the factor
    // 1000 below turns kilowatts into watts and the result into newton metres.
    float t = powerCurveC1 + powerCurveC2 * w + powerCurveC3 * w * w;
    if (atRpm < maxTorqueRpm) {
        const float x = atRpm / maxTorqueRpm - 1.0f;
        t *= 1.0f - x * x;
    }
    return t * 1000.0f * throttleValue;
}

float Drivetrain::FrictionTorque(float load, float atRpm) const {
    // d falls from 1 at standstill to 0.1 at idle and stays there. The bracket below reaches 1 at
    // maxRpm; with d at 0.1 it is 0.55 at half of maxRpm.
    const float d = atRpm < idleRpm ? 1.0f - 0.9f * atRpm / idleRpm : 0.1f;
    return frictionReferenceTorque * load * frictionFactor * (d + (1.0f - d) * atRpm / maxRpm);
}

float Drivetrain::HorsepowerAt(float atRpm, float throttleValue, bool withFriction) const {
    float t = GetEngineTorque(throttleValue, atRpm);
    if (withFriction) t -= FrictionTorque(throttleValue, atRpm);
    return kwToHp * rpmToRadPerSec * atRpm * t * 0.001f;
}

void Drivetrain::RebuildPowerCurve(bool deriveFromTable, float scale) {
    // Must come first: the parabolas in GetEngineTorque divide by omegaAtMaxPower.
    omegaAtMaxPower = maxPowerRpm * rpmToRadPerSec;
    const float p = maxPowerHp * hpToKw * scale;
    scaledPowerKw = p;
    scaledPowerHp = maxPowerHp * scale;
    const float w = omegaAtMaxPower;
    powerCurveC1 = p / w;
    powerCurveC2 = p / (w * w);
    powerCurveC3 = -p / (w * w * w);
    // FrictionTorque multiplies by this value, so it has to be current before the net curves are
    // scanned.
    frictionReferenceTorque = GetEngineTorque(1.0f, maxPowerRpm);

    const float from = idleRpm;
    const float to = maxRpm;
    const auto net = [this](float r) { return GetEngineTorque(1.0f, r) - FrictionTorque(1.0f, r); };
    for (float r = from; r < to; r += 1.0f) {
        const float a = net(r);
        const float b = net(r + 1.0f);
        // Walks the curve in 1 rpm steps and records each rising step, so the last rise is kept;
        // on a curve with one hump that is its peak. If no step rises, the old values remain.
        if (b > a) {
            peakNetTorque = b;
            peakNetTorqueRpm = r + 1.0f;
        }
        if (deriveFromTable) {
            const float ga = GetEngineTorque(1.0f, r);
            const float gb = GetEngineTorque(1.0f, r + 1.0f);
            if (gb > ga) {
                maxTorque = gb;
                maxTorqueRpm = r + 1.0f;
            }
        }
    }
    const auto gross = [this](float r) { return kwToHp * rpmToRadPerSec * r * GetEngineTorque(1.0f, r) * 0.001f; };
    for (float r = from; r < to; r += 1.0f) {
        const float a = HorsepowerAt(r, 1.0f, true);
        const float b = HorsepowerAt(r + 1.0f, 1.0f, true);
        if (b > a) {
            peakNetPowerHp = b;
            peakNetPowerRpm = r + 1.0f;
        }
        if (deriveFromTable) {
            const float ga = gross(r);
            const float gb = gross(r + 1.0f);
            if (gb > ga) {
                maxPowerHp = gb;
                maxPowerRpm = r + 1.0f;
            }
        }
    }
    ratedPowerHp = maxPowerHp;
    powerCurveScale = scale;
}

void Drivetrain::FindIdleThrottle() {
    const float t = GetEngineTorque(torqueMultiplier, idleRpm);
    const float f = torqueMultiplier * frictionReferenceTorque * frictionFactor * (0.9f * idleRpm / maxRpm + 0.1f);
    netIdleTorque = t - f;
    idleThrottle = 0.0f;
    if (f <= 0.0f) {
        idleThrottleBase = 0.0f;
        return;
    }
    float g = 0.0f;
    // Looks for the smallest throttle, in steps of 0.0001, whose torque covers the idle friction:
    // 1000 of torque against 150 of friction gives about 0.15. The negated comparison is also true
    // for NaN, so g < 1 ends the loop then, as it does when the torque is too small.
    for (int k = 0; !(f <= t * g) && g < 1.0f; ++k) g = float(k + 1) * 0.0001f;
    idleThrottleBase = idleThrottle = g;
}

void Drivetrain::StartEngine() {
    // Any engagement other than fully closed counts as a pressed pedal; only a truck with neither
    // automatic needs it to start.
    const bool pedalPressed = clutch && clutch->GetEngagement() != 1.0f;
    if (!automaticGearbox && !automaticClutch && !pedalPressed) return;
    engineSpeed = idleRpm * rpmToRadPerSec * 1.5f;
    engineOn = true;
}

void Drivetrain::StopEngine() {
    engineSpeed = 0.0f;
    // Clearing engineOn also takes away the idle hold in SpeedLimitStage, which could otherwise
    // lift the speed back to idle.
    engineOn = false;
}

void Drivetrain::SetCruiseControl(bool on) {
    cruiseControl = on;
    Debug::Log(std::string("Cruise control ") + (on ? "on" : "off"), this);
}

void Drivetrain::SetTorqueMultiplier(float value) {
    torqueMultiplier = value;
    UpdateClutchCapacity();
}

void Drivetrain::IdleGovernorStage() {
    if (rpm <= idleRpm + 0.05f * maxRpm) {
        // The factor is 1 at or below idle and shrinks by 0.002 per rpm above it: with idle 600
        // and maxRpm 2400, 700 rpm gives 0.8 of the base.
        idleThrottle = idleThrottleBase * (idleRpm + 500.0f - Mathf::Max(rpm, idleRpm)) * 0.002f;
    } else {
        idleThrottle = 0.0f;
    }
    currentPowerHp = HorsepowerAt(rpm, torqueMultiplier, true);
}

void Drivetrain::TorqueStage() {
    const float dt = Time::fixedDeltaTime();
    const float now = Time::time();
    // Uses the boost worked out in the previous step, which is cleared and set anew below.
    grossTorque = hasFuel ? GetEngineTorque(torqueMultiplier, rpm) * (throttle + idleThrottleBoost) : 0.0f;
    currentFriction = FrictionTorque(torqueMultiplier, rpm);
    starterTorque = 0.0f;
    idleThrottleBoost = 0.0f;
    // Below the stall speed friction is left out, so it cannot push a standing engine backwards.
    netTorque = rpm < kStallRpm ? 0.0f : grossTorque - currentFriction;
    if (rpm < idleRpm) idleThrottleBoost = 1.0f - rpm / idleRpm;
    // The starter works in pulses: about 0.1 s of cranking, then 0.2 s of pause. During the pause
    // the condition fails and the else branch clears starterPulseEnd, so the next pulse gets a new
    // end time.
    if (starterHeld && rpm < idleRpm && now > starterNextPulse) {
        if (starterPulseEnd == 0.0f) starterPulseEnd = now + 0.1f;
        if (now > starterPulseEnd) starterNextPulse = now + 0.2f;
        idleThrottleBoost = 1.0f;
        starterTorque = hasFuel ? netIdleTorque : 0.0f;
    } else {
        starterPulseEnd = 0.0f;
    }
    torqueImpulse = (netTorque + starterTorque) * dt;
}

void Drivetrain::SpeedLimitStage() {
    const float maxSpeed = maxRpm * rpmToRadPerSec;
    const float idleSpeed = idleRpm * rpmToRadPerSec;
    if (!engineOn && starterHeld && engineSpeed > idleSpeed) engineOn = true;
    if (engineSpeed >= maxSpeed) {
        // With no cut time the limiter clamps the speed at once. Otherwise the cut is only flagged
        // here, and LimiterTimerStage ends it once its time is up.
        if (revLimitCutTime == 0.0f && revLimiter) engineSpeed = maxSpeed;
        else limiterCut = true;
    } else if (!canStall && engineOn) {
        // The idle hold keeps a running engine from stalling; an engine that is off stays off.
        if (engineSpeed <= idleSpeed) engineSpeed = idleSpeed;
    } else if (engineSpeed < 0.0f) {
        engineSpeed = 0.0f;
    }
    // Below the stall speed no friction acts: an engine that is off and not cranked stops there.
    if (!engineOn && starterTorque == 0.0f && engineSpeed * radPerSecToRpm < kStallRpm) engineSpeed = 0.0f;
    rpm = engineSpeed * radPerSecToRpm;
    // Started above 500 rpm and stopped below 30: between the two the last state holds, so an
    // engine wavering around one limit does not send a stream of events.
    if (rpm > 500.0f && engineState != 1) {
        engineState = 1;
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(EngineState::kStarted);
        engineRunning = true;
    }
    if (rpm < 30.0f && engineState != 3) {
        engineState = 3;
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(EngineState::kStopped);
        engineRunning = false;
    }
}

void Drivetrain::LimiterTimerStage() {
    if (!revLimiter) {
        limiterCut = limiterReleased = false;
        return;
    }
    // limiterReleased is true for a single step, the one in which the cut ends; a cut time of 0.1
    // s takes five steps of 0.02 s.
    limiterReleased = false;
    if (!limiterCut) return;
    limiterTimer += Time::fixedDeltaTime();
    // The timer sums step times in float: allow for their rounding.
    if (limiterTimer >= revLimitCutTime - 1e-5f) {
        limiterTimer = 0.0f;
        limiterCut = false;
        limiterReleased = true;
    }
}

void Drivetrain::SignalRpm() { TruckEvents::GetInstance()->RaiseOnEngineRpmChanged(rpm, maxRpm); }

// ---- transmission ----

void Drivetrain::Awake() {
    // A table has to be switched on after this and before StartRoutine passes its gate for the
    // curves to be built from it.
    useTorqueTable = false;
    torqueTableRows = 0;
    body = GetComponent<Rigidbody>();
    cachedTransform = transform();
    // The chassis hands its active source to the drivetrain; one woken before it looks itself.
    const Ref<VehicleChassis> chassis = GetComponent<VehicleChassis>();
    input = chassis && chassis->activeInput ? chassis->activeInput : GetComponent<VehicleInput>();
    startupGate = GetComponent<DrivetrainStartGate>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    fuelTanks = GetComponentsInChildren<FuelTank>(true);
    clutch = std::make_unique<Clutch>();
    if (axleSetup && axleSetup->rearAxle) drivenWheels = axleSetup->rearAxle->wheels;
}

IEnumerator Drivetrain::StartRoutine() {
    while (startupGate && startupGate->isActiveAndEnabled() && startupGate->busy) co_yield WaitForSeconds(0.02f);
    // Comes first because the upshift speed, clutch capacity and idle throttle below are derived
    // from its results.
    RebuildPowerCurve(useTorqueTable, 1.0f);
    if (upshiftRpm == 0.0f) upshiftRpm = maxPowerRpm;
    bool foundNeutral = false;
    // The position of the zero ratio fixes the three gear indexes: with the default list neutral
    // is 1, first gear 2 and reverse 0. If there are several zeros, the last one counts.
    for (int i = 0; i < int(gearRatios.size()); ++i) {
        if (gearRatios[i] == 0.0f) {
            neutralGear = i;
            firstGear = i + 1;
            firstReverseGear = i - 1;
            foundNeutral = true;
        }
    }
    if (!foundNeutral) Debug::LogError("Gear ratios of truck '" + TruckName(*this) + "' have no neutral (0) entry", this);
    SetDriveType(driveType);
    if (clutch && clutch->capacity == 0.0f) UpdateClutchCapacity();
    if (shiftTime == 0.0f) shiftTime = 0.5f;
    topGearRatio = gearRatios.empty() ? 0.0f : gearRatios.back() * finalDrive;
    FuelSetup();
    FindIdleThrottle();
    DisengageClutch();
    if (!input->suppressRoutines) {
        StartCoroutine(kFuelSumRoutine);
        StartCoroutine(kSpeedReadoutRoutine);
    }
    CareerState* career = CareerContext::Get();
    if (career && career->currentTruck) {
        const int t = career->currentTruck->GetTransmissionType();
        // Type 0 automates both clutch and gearbox, type 1 the clutch only, and any other type
        // neither. manualMode then makes FixedUpdate hold the automatic gearbox off and turns gear
        // changes into quick ones.
        automaticClutch = t == 0 || t == 1;
        automaticGearbox = t == 0;
        if (!automaticGearbox) manualMode = true;
    } else {
        Debug::Log("Drivetrain of truck '" + TruckName(*this) + "' has no current truck record; its gearbox stays as set",
                   this);
    }
}

void Drivetrain::SetDriveType(int type) {
    if (!axleSetup) return;
    VehicleAxleSetup& setup = *axleSetup;
    std::vector<Ref<TyreWheel>> list;
    bool known = true;
    switch (type) {
        case 0:
            if (setup.rearAxle) list = setup.rearAxle->wheels;
            break;
        case 1:
            if (setup.frontAxle) list = setup.frontAxle->wheels;
            break;
        case 2: list = setup.allWheels; break;
        case 3:
            if (setup.frontAxle && setup.frontAxle->driven) list = setup.frontAxle->wheels;
            if (setup.rearAxle && setup.rearAxle->driven) {
                list.insert(list.end(), setup.rearAxle->wheels.begin(), setup.rearAxle->wheels.end());
            }
            for (const auto& axle : setup.extraAxles) {
                if (axle && axle->driven) list.insert(list.end(), axle->wheels.begin(), axle->wheels.end());
            }
            break;
        default: known = false; break;
    }
    // No driven wheel would make the wheels' share infinite and the gearbox speed not a number.
    if (known && list.empty()) {
        Debug::LogError("Drive type " + std::to_string(type) + " of truck '" + TruckName(*this) +
                            "' drives no wheel; the truck keeps its driven wheels",
                        this);
        return;
    }
    // Clears impulse and inertia too: FixedUpdate writes them only for driven wheels, so a wheel
    // that is no longer driven would keep its last values.
    for (const auto& wheel : setup.allWheels) {
        if (!wheel) continue;
        wheel->driven = false;
        wheel->couplingImpulse = 0.0f;
        wheel->reflectedInertia = 0.0f;
    }
    if (known) {
        drivenWheels = std::move(list);
        const bool front = type == 1 || type == 2;
        const bool rear = type == 0 || type == 2;
        if (type != 3) {
            if (setup.frontAxle) setup.frontAxle->driven = front;
            if (setup.rearAxle) setup.rearAxle->driven = rear;
            for (const auto& axle : setup.extraAxles) {
                if (axle) axle->driven = type == 2;
            }
        }
        for (const auto& wheel : drivenWheels) {
            if (wheel) wheel->driven = true;
        }
    }
    torqueShare = drivenWheels.empty() ? 0.0f : 1.0f / float(drivenWheels.size());
}

void Drivetrain::UpdateClutchCapacity() {
    const float scaled = peakNetTorque * 1.6f;
    // Rounds before multiplying: a peak of 1000 with a multiplier of 1.2 gives 1600 * 1.2 = 1920.
    const float c = std::nearbyint(scaled) * torqueMultiplier;
    clutchCapacity = c;
    if (clutch) clutch->capacity = c;
}

bool Drivetrain::AnyDrivenWheelGrounded() const {
    for (const auto& wheel : drivenWheels) {
        if (wheel && wheel->grounded) return true;
    }
    return false;
}

void Drivetrain::RequestGear(int n) {
    // Requests made during a shift are dropped, not queued.
    if (n < 0 || n > int(gearRatios.size()) - 1 || shifting) return;
    if (!automaticClutch && !(clutch && clutch->GetEngagement() == 0.0f)) return;
    shiftSoundPlayed = false;
    shifting = true;
    targetGear = n;
    // Moves into neutral, from neutral to first or reverse, and all changes in manual mode finish
    // in one step of UpdateShift.
    quickShift = n == neutralGear || (gear == neutralGear && (n == firstGear || n == firstReverseGear)) || manualMode;
}

void Drivetrain::UpdateShift() {
    if (quickShift) {
        gear = targetGear;
        TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(gear);
        if (targetGear != neutralGear) shiftSoundPending = true;
        shifting = false;
        return;
    }
    // A timed shift waits here while the throttle is above idle level, even in mid-shift; its
    // clock runs on once started.
    if (automaticGearbox && throttle > idleThrottle * 1.1f) return;
    const float now = Time::time();
    if (shiftStartTime == 0.0f) shiftStartTime = now;
    shiftProgress = (now - shiftStartTime) / shiftTime;
    if (shiftProgress < 1.0f) DisengageClutch();
    // With a shiftTime of 0.5 s the gearbox is in neutral from 0.165 s and in the target gear from
    // 0.33 s. The gear event is then repeated in each step until the shift ends.
    if (shiftProgress >= 0.33f) gear = neutralGear;
    if (shiftProgress >= 0.66f) {
        gear = targetGear;
        TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(gear);
        if (!shiftSoundPlayed) shiftSoundPending = true;
    }
    if (shiftProgress >= 1.0f && (rpm < clutchEngageRpm || input->clutchInput != 0.0f)) shifting = false;
}

void Drivetrain::EngageClutch() {
    const float dt = Time::fixedDeltaTime();
    clutchEngaging = true;
    float direction = 1.0f;
    if (rpm < 0.5f * maxPowerRpm) {
        // Both impulses come from the previous step. 0/0 gives NaN, which is taken as the slowest
        // ramp of 1 s.
        const float ratio = clutchImpulse / torqueImpulse;
        clutchRampTime = std::isnan(ratio) ? 1.0f : Mathf::Clamp(ratio, 2.0f * dt, 1.0f);
        // If the clutch already carries more than the engine delivers, the target is reduced
        // instead, unless the engine has almost no net torque left.
        direction = clutchImpulse < torqueImpulse ? 1.0f : (netTorque < 1.0f ? 1.0f : -1.0f);
    } else {
        clutchRampTime = 0.1f;
    }
    if (clutchRampTime != 0.0f) clutchTarget += direction * dt / clutchRampTime;
    clutchTarget = Mathf::Clamp01(clutchTarget);
    clutch->SetEngagement(clutchTarget);
    if (clutchTarget == 1.0f) {
        clutchEngaging = false;
        shifting = false;
    }
    TruckEvents::GetInstance()->RaiseOnClutchStateChanged(false);
}

void Drivetrain::DisengageClutch() {
    // Resetting the target makes the next engagement ramp up from fully open.
    clutchTarget = 0.0f;
    clutch->SetEngagement(0.0f);
    TruckEvents::GetInstance()->RaiseOnClutchStateChanged(true);
}

void Drivetrain::AutomaticGearChoice() {
    const float now = Time::time();
    const int last = int(gearRatios.size()) - 1;
    const float engagement = clutch->GetEngagement();
    const float slip = clutch->slipSpeed;
    const float ratio = gear >= 0 && gear <= last ? gearRatios[gear] : 0.0f;
    // Upshifts only while the driven wheels stay within their peak slip and the clutch transmits
    // without being in mid-ramp. The slips are means from the previous step; 0/0 gives NaN, which
    // fails the comparison and blocks the shift.
    if (rpm >= upshiftRpm && gear >= 0 && gear < last && Mathf::Abs(avgDrivenSlip / avgDrivenPeakSlip) <= 1.0f &&
        engagement != 0.0f && slip < 50.0f && !clutchEngaging) {
        // Reverse ratios are negative and their higher gears have lower indexes. A result of -1 is
        // turned down by RequestGear.
        if (shiftReady && AnyDrivenWheelGrounded()) RequestGear(ratio > 0.0f ? gear + 1 : gear - 1);
        shiftReady = false;
        lastShiftTime = now;
        return;
    }
    if (rpm <= downshiftRpm) {
        if (gear == firstGear || gear == firstReverseGear || gear == neutralGear || gear < 1 ||
            gear >= int(gearRatios.size()) || engagement == 0.0f || Mathf::Abs(slip) >= 50.0f || clutchEngaging ||
            !shiftReady || !AnyDrivenWheelGrounded()) {
            return;
        }
        const int target = localSpeed < 3.0f ? firstGear : (ratio > 0.0f ? gear - 1 : gear + 1);
        RequestGear(target);
        shiftReady = false;
        lastShiftTime = now;
    }
}

void Drivetrain::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    const float now = Time::time();
    if (!clutch) {
        clutch = std::make_unique<Clutch>();
        UpdateClutchCapacity();
    }
    if (manualMode) automaticGearbox = false;
    // Worked out before UpdateShift, so a gear changed in this step acts on the wheels in the
    // next.
    totalRatio = gear >= 0 && gear < int(gearRatios.size()) ? gearRatios[gear] * finalDrive : 0.0f;
    IdleGovernorStage();
    localSpeed = Mathf::Abs(cachedTransform->InverseTransformDirection(body->velocity()).z);
    starterHeld = input->starterInput;

    if ((rpm >= clutchEngageRpm || clutchEngaging) && automaticClutch && input->clutchInput == 0.0f &&
        clutch->GetEngagement() != 1.0f && input->handbrakeInput == 0.0f && totalRatio != 0.0f) {
        EngageClutch();
    }
    if (rpm <= clutchOpenRpm && !clutchEngaging && automaticClutch) DisengageClutch();
    if (shifting) UpdateShift();
    else shiftStartTime = 0.0f;
    if (automaticGearbox) {
        automaticClutch = true;
        if (!shiftReady) {
            shiftDelayProgress = Mathf::Clamp01((now - lastShiftTime) / (1.5f * shiftTime));
            if (shiftDelayProgress >= 1.0f) shiftReady = true;
        }
        if (!shifting) AutomaticGearChoice();
    }

    const float ie = engineInertia * torqueMultiplier * inertiaMultiplier;
    const float ig = gearboxInertia * torqueMultiplier * inertiaMultiplier;
    wheelImpulseSum = 0.0f;
    drivenWheelInertia = 0.0f;
    float spinSum = 0.0f;
    float surfaceSum = 0.0f;
    for (const auto& wheel : drivenWheels) {
        wheelImpulseSum += wheel->gearboxImpulse;
        drivenWheelInertia += wheel->wheelInertia;
        spinSum += wheel->angularVelocity;
        surfaceSum += wheel->surfaceSpeed;
    }
    avgDrivenSurfaceSpeed = torqueShare * surfaceSum;
    const float meanSpin = spinSum * torqueShare;
    // starterTorque is still the previous step's. A standing engine holds the gearbox at zero and
    // drops the wheel impulses.
    if (rpm < kStallRpm && starterTorque == 0.0f) {
        gearboxSpeed = 0.0f;
        wheelImpulseSum = 0.0f;
    }
    gearboxInputSpeed = gearboxSpeed * totalRatio;

    // TorqueStage needs hasFuel from FuelStage, and SpeedLimitStage needs starterTorque from
    // TorqueStage.
    FuelStage();
    TorqueStage();
    SpeedLimitStage();

    const float id = ig + drivenWheelInertia;
    const float engagement = clutch->GetEngagement();
    if (totalRatio != 0.0f && engagement != 0.0f) {
        clutchImpulse = clutch->ComputeTorque(engineSpeed, gearboxInputSpeed, ie, id, totalRatio, wheelImpulseSum,
                                              torqueImpulse);
    } else {
        clutchImpulse = 0.0f;
        // With nothing coupled the gearbox follows the mean wheel spin, so delta below carries
        // only the wheels' own impulses.
        gearboxSpeed = meanSpin;
        if (automaticClutch) DisengageClutch();
        body->AddTorque(-reactionTorqueAxis * (Mathf::Min(Mathf::Abs(netTorque), 2000.0f) * Mathf::Sign(netTorque)));
    }
    // The clutch takes from the engine what it gives to the gearbox, where the ratio multiplies
    // it.
    engineSpeed += (torqueImpulse - clutchImpulse) / ie;
    gearboxSpeed += (wheelImpulseSum + clutchImpulse * totalRatio) / id;
    // One NaN would spread to all driven wheels through delta and stay in the simulation.
    if (std::isnan(gearboxSpeed)) gearboxSpeed = 0.0f;

    // Adding the same change to each driven wheel keeps their speed differences, while
    // couplingImpulse pulls each one toward the mean.
    const float delta = gearboxSpeed - meanSpin;
    avgDrivenSlip = avgDrivenPeakSlip = 0.0f;
    // The wheel speed at maxRpm in this gear: 2400 rpm and a total ratio of 10 give about 25.1
    // rad/s. In neutral the division by zero gives infinity and so no limit.
    const float spinLimit = maxRpm / (Mathf::Abs(totalRatio) * radPerSecToRpm);
    for (const auto& wheel : drivenWheels) {
        if (revLimiter && wheel->angularVelocity > spinLimit) wheel->angularVelocity = spinLimit;
        couplingImpulse = (meanSpin - wheel->angularVelocity) * wheelCouplingStiffness * dt;
        wheel->reflectedInertia = torqueShare * ig * totalRatio * totalRatio * engagement;
        wheel->angularVelocity += delta;
        wheel->couplingImpulse = couplingImpulse;
        avgDrivenSlip += wheel->slipRatio * torqueShare;
        avgDrivenPeakSlip += wheel->peakSlipRatio * torqueShare;
    }

    LimiterTimerStage();
    SignalRpm();
}

// ---- fuel ----

void Drivetrain::SetFuelConsumptionFactor(float value) { fuelFactor = value <= 0.0f ? 0.0f : value; }
void Drivetrain::SetFuelReferenceSpeed(float value) { fuelRefSpeed = value < 1.0f ? 1.0f : value; }

float Drivetrain::RpmAtSpeed(float kmh) const {
    if (kmh <= 0.0f) return 0.0f;
    const float r = axleSetup && axleSetup->frontAxle && axleSetup->frontAxle->leftWheel
                        ? axleSetup->frontAxle->leftWheel->radius
                        : 0.0f;
    const float top = gearRatios.empty() ? 0.0f : Mathf::Abs(gearRatios.back());
    // Engine speed in top gear: 80 km/h with a radius of 0.5 and a product of ratios of 4 gives
    // about 1698 rpm.
    return kmh / (2.0f * r * 0.1885f / (top * finalDrive));
}

void Drivetrain::SumFuel() {
    float sum = 0.0f;
    for (const auto& tank : fuelTanks) {
        if (tank) sum += tank->GetFuel();
    }
    totalFuel = sum;
}

void Drivetrain::FuelSetup() {
    fuelFactor = Mathf::Max(fuelFactor, 0.0f);
    if (fuelRefSpeed < 1.0f) fuelRefSpeed = 1.0f;
    rpmAtRefSpeed = RpmAtSpeed(fuelRefSpeed);
    secondsPer100Km = 100.0f / fuelRefSpeed * 3600.0f;
}

void Drivetrain::FuelStage() {
    hasFuel = true;
    if (fuelTanks.empty()) return;
    // The floor of 50 km/h keeps a slow or standing truck using fuel.
    const float v = Mathf::Max(localSpeed * 3.6f, 50.0f);
    if (rpmAtRefSpeed != 0.0f) {
        const float s = v / fuelRefSpeed;
        // At reference speed and rpm with full throttle this is fuelFactor spread over 100 km: a
        // factor of 30 at 80 km/h gives 30 / 4500 per second. Only the rate is set here; the tanks
        // are not drained.
        fuelRate = s * s * rpm * throttle * fuelFactor / (rpmAtRefSpeed * secondsPer100Km);
    }
    fuelPer100Km = localSpeed > 1.0f ? fuelRate / localSpeed * 100000.0f : 0.0f;
    hasFuel = false;
    for (const auto& tank : fuelTanks) {
        // Asks the tanks directly, since totalFuel is refreshed only about once a second.
        if (tank && tank->GetFuel() != 0.0f) hasFuel = true;
    }
    if (!hasFuel) engineOn = false;
}

IEnumerator Drivetrain::FuelSumRoutine() {
    co_yield nullptr;
    for (;;) {
        SumFuel();
        co_yield WaitForSeconds(1.0f);
    }
}

IEnumerator Drivetrain::SpeedReadoutRoutine() {
    co_yield nullptr;
    for (;;) {
        // Cuts off rather than rounds, and drops the sign: -49.9 reads 49.
        TruckEvents::GetInstance()->RaiseOnSpeedReadout(int(std::trunc(Mathf::Abs(input->displaySpeed))));
        co_yield nullptr;
    }
}

ENGINE_REFLECT_DEFINE(DrivetrainStartGate, "DrivetrainStartGate", Base<MonoBehaviour>(),
                      Field("busy", &DrivetrainStartGate::busy));

#define DT_FIELD(name) Field(#name, &Drivetrain::name)
ENGINE_REFLECT_DEFINE(Drivetrain, "Drivetrain", Base<MonoBehaviour>(), DT_FIELD(cruiseControl),
                      DT_FIELD(useTorqueTable), DT_FIELD(torqueTableRows), DT_FIELD(torqueTable), DT_FIELD(maxPowerHp),
                      DT_FIELD(maxPowerRpm), DT_FIELD(maxTorque), DT_FIELD(maxTorqueRpm), DT_FIELD(idleRpm),
                      DT_FIELD(maxRpm), DT_FIELD(canStall), DT_FIELD(revLimiter), DT_FIELD(revLimitCutTime),
                      DT_FIELD(engineInertia), DT_FIELD(frictionFactor), DT_FIELD(torqueMultiplier),
                      DT_FIELD(inertiaMultiplier), DT_FIELD(gearboxInertia), DT_FIELD(reactionTorqueAxis),
                      DT_FIELD(driveType), DT_FIELD(gearRatios), DT_FIELD(finalDrive),
                      DT_FIELD(wheelCouplingStiffness), DT_FIELD(manualMode), DT_FIELD(automaticGearbox),
                      DT_FIELD(autoReverse), DT_FIELD(gearInput), DT_FIELD(downshiftRpm), DT_FIELD(upshiftRpm),
                      DT_FIELD(shiftTime), DT_FIELD(clutchCapacity), DT_FIELD(automaticClutch),
                      DT_FIELD(clutchEngageRpm), DT_FIELD(clutchOpenRpm), DT_FIELD(fuelFactor),
                      DT_FIELD(fuelRefSpeed));
#undef DT_FIELD

}  // namespace longhaul
