#pragma once
// The player truck's engine, clutch control, gearbox, driven-wheel coupling and fuel flow. The
// engine is a spinning mass whose speed is integrated once per physics step from its net torque
// and the clutch impulse; the gearbox side spins with the mean of the driven wheels.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/vehicle/Clutch.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace longhaul {

class FuelTank;
class TyreWheel;
class VehicleAxleSetup;
class VehicleInput;

// Optional companion on the truck: the drivetrain's start-up waits while it is enabled and busy.
class DrivetrainStartGate : public MonoBehaviour {
public:
    bool busy = false;
};

class Drivetrain : public MonoBehaviour {
public:
    static constexpr std::string_view kFuelSumRoutine = "FuelSumRoutine";
    static constexpr std::string_view kSpeedReadoutRoutine = "SpeedReadoutRoutine";
    static constexpr float kStallRpm = 20.0f;  // below it the engine makes no torque

    Drivetrain();

    // ---- engine ----
    bool engineRunning = false;  // above 500 rpm once, until below 30 rpm
    bool cruiseControl = false;
    bool useTorqueTable = false;  // cleared at Awake: only the tools switch it on
    int torqueTableRows = 0;      // cleared at Awake
    // Rows of (rpm, full-throttle torque N m) in rising rpm.
    std::vector<std::vector<float>> torqueTable;
    float maxPowerHp = 210.0f;  // also called the maximum power
    float maxPowerRpm = 5000.0f;
    float maxTorque = 360.0f;
    float maxTorqueRpm = 2500.0f;
    float ratedPowerHp = 210.0f;
    float peakNetPowerHp = 0.0f;
    float peakNetPowerRpm = 0.0f;
    float peakNetTorque = 0.0f;  // sizes the clutch
    float peakNetTorqueRpm = 0.0f;
    float grossTorque = 0.0f;
    float netTorque = 0.0f;
    float torqueImpulse = 0.0f;  // (netTorque + starterTorque) x step time
    float idleRpm = 1000.0f;
    float maxRpm = 6000.0f;
    bool canStall = false;  // the stall-allowed flag: off holds a running engine at idle
    bool starterHeld = false;
    bool revLimiter = false;
    float revLimitCutTime = 0.1f;  // 0: a hard clamp at maxRpm
    bool limiterCut = false;
    bool limiterReleased = false;
    float limiterTimer = 0.0f;
    float engineInertia = 0.3f;
    float frictionFactor = 0.25f;
    float throttle = 0.0f;  // written by the input source every step
    float idleThrottle = 0.0f;
    float idleThrottleBase = 0.0f;
    float netIdleTorque = 0.0f;
    float starterTorque = 0.0f;
    float idleThrottleBoost = 0.0f;
    float starterNextPulse = 0.0f;
    float starterPulseEnd = 0.0f;
    float rpm = 0.0f;
    float engineSpeed = 0.0f;  // rad/s
    float radPerSecToRpm = 9.549296f;
    float rpmToRadPerSec = 0.10471976f;
    float kwToHp = 1.359f;
    float hpToKw = 0.7358f;
    float scaledPowerHp = 0.0f;
    float scaledPowerKw = 0.0f;
    float currentPowerHp = 0.0f;
    float omegaAtMaxPower = 0.0f;
    float frictionReferenceTorque = 0.0f;
    float powerCurveC1 = 0.0f;
    float powerCurveC2 = 0.0f;
    float powerCurveC3 = 0.0f;
    float powerCurveScale = 0.0f;
    float currentFriction = 0.0f;
    // Scales the torque, the friction, both inertias and the clutch capacity (the power
    // multiplier of the truck spawner and the throttle scale of the damage wear). Write it
    // through SetTorqueMultiplier, or call UpdateClutchCapacity after writing it.
    float torqueMultiplier = 1.0f;
    float inertiaMultiplier = 1.0f;
    int engineState = 4;  // last signalled: 1 running, 3 stopped, 4 nothing yet
    // Cleared by StopEngine and while no tank holds fuel, set by StartEngine and when the starter
    // lifts the engine above idle: the idle hold keeps only an engine that is on from stalling.
    bool engineOn = true;

    // ---- transmission ----
    std::unique_ptr<Clutch> clutch;
    Ref<VehicleInput> input;
    Ref<DrivetrainStartGate> startupGate;
    Ref<VehicleAxleSetup> axleSetup;
    std::vector<Ref<FuelTank>> fuelTanks;
    Ref<Rigidbody> body;
    Ref<Transform> cachedTransform;
    std::vector<Ref<TyreWheel>> drivenWheels;
    float avgDrivenSurfaceSpeed = 0.0f;
    float gearboxInertia = 0.02f;
    float drivenWheelInertia = 0.0f;
    Vector3 reactionTorqueAxis = Vector3(0.0f, 0.0f, 1.0f);
    int driveType = 0;  // 0 rear, 1 front, 2 all wheels, 3 the axles flagged driven
    std::vector<float> gearRatios;
    int gear = 1;
    int neutralGear = 1;
    int firstGear = 0;
    int firstReverseGear = 0;
    float finalDrive = 6.09f;
    float wheelCouplingStiffness = 80.0f;
    bool manualMode = false;  // manual gear selection: every shift is quick
    bool automaticGearbox = true;
    bool autoReverse = true;  // brake-to-reverse, read by the input sources
    bool gearInput = true;    // set by every HUD gear or direction command
    float downshiftRpm = 2000.0f;
    float upshiftRpm = 0.0f;  // 0 becomes maxPowerRpm at start-up
    float shiftTime = 0.5f;
    float clutchCapacity = 0.0f;
    bool automaticClutch = true;
    float clutchEngageRpm = 1500.0f;
    float clutchOpenRpm = 1000.0f;
    float clutchRampTime = 0.0f;
    float clutchTarget = 0.0f;
    bool shiftSoundPending = false;
    bool shiftSoundPlayed = false;
    float clutchImpulse = 0.0f;
    float wheelImpulseSum = 0.0f;
    float gearboxSpeed = 0.0f;
    float gearboxInputSpeed = 0.0f;
    bool clutchEngaging = false;
    float shiftProgress = 0.0f;
    float shiftDelayProgress = 0.0f;
    bool shiftReady = true;
    float lastShiftTime = -1.0f;
    float shiftStartTime = -1.0f;
    float avgDrivenSlip = 0.0f;
    float avgDrivenPeakSlip = 0.0f;
    float totalRatio = 0.0f;  // effective ratio of the current gear
    float topGearRatio = 0.0f;
    bool shifting = false;
    bool quickShift = false;
    int targetGear = 0;
    float couplingImpulse = 0.0f;
    float torqueShare = 0.0f;
    float localSpeed = 0.0f;

    // ---- fuel ----
    float fuelFactor = 4.3f;
    float fuelRefSpeed = 130.0f;
    float fuelPer100Km = 0.0f;
    float fuelRate = 0.0f;
    float rpmAtRefSpeed = 0.0f;
    float secondsPer100Km = 0.0f;
    bool hasFuel = true;
    float totalFuel = 0.0f;

    void Awake() override;
    IEnumerator StartRoutine() override;
    void FixedUpdate() override;

    // ---- engine operations ----
    float GetEngineTorque(float throttle, float rpm) const;
    float PowerCurveTorque(float throttle, float rpm) const;
    float FrictionTorque(float load, float rpm) const;
    float HorsepowerAt(float rpm, float throttle, bool withFriction) const;
    void RebuildPowerCurve(bool deriveFromTable, float scale);
    void FindIdleThrottle();
    void StartEngine();
    void StopEngine();
    bool GetCruiseControl() const { return cruiseControl; }
    void SetCruiseControl(bool on);
    // Writes torqueMultiplier and resizes the clutch from it.
    void SetTorqueMultiplier(float value);

    // Engine stages of the physics step.
    void IdleGovernorStage();
    void TorqueStage();
    void SpeedLimitStage();
    void LimiterTimerStage();

    // ---- transmission operations ----
    void RequestGear(int gear);
    void SetDriveType(int type);
    void UpdateClutchCapacity();
    bool AnyDrivenWheelGrounded() const;
    void EngageClutch();
    void DisengageClutch();
    void UpdateShift();
    void AutomaticGearChoice();

    // ---- fuel operations ----
    float GetFuelConsumptionFactor() const { return fuelFactor; }
    void SetFuelConsumptionFactor(float value);
    float GetFuelReferenceSpeed() const { return fuelRefSpeed; }
    void SetFuelReferenceSpeed(float value);
    float RpmAtSpeed(float kmh) const;
    void SumFuel();
    void RefreshTotalFuel() { SumFuel(); }
    void FuelStage();
    void FuelSetup();

    // The routines started by name from the start-up.
    IEnumerator FuelSumRoutine();
    IEnumerator SpeedReadoutRoutine();

private:
    void SignalRpm();
};

ENGINE_REFLECT_DECLARE(DrivetrainStartGate);
ENGINE_REFLECT_DECLARE(Drivetrain);

void RegisterDrivetrainMessages();  // Drivetrain.cpp

}  // namespace longhaul
