#pragma once
// The driver-input sources of the player truck and the components the chassis hands the active
// source to. VehicleInput reads the active source once per frame and turns its pedals into gear
// requests (reversing by the brake at a standstill); once per physics step it smooths them, runs
// the driving aids (steering limiter, traction and stability control, anti-lock brakes), writes
// the wheels and the drivetrain, and clamps the velocity to the speed limit and cruise set point.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/io/Screen.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/time/Coroutine.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class GUIStyle;
class Material;
class Rigidbody;
class TextMesh;
class Texture2D;
}  // namespace engine

namespace longhaul {

enum class HudControlId : int;
class Drivetrain;
class TyreWheel;
class VehicleAxleSetup;
class VehicleChassis;

class VehicleInput : public MonoBehaviour {
public:
    static constexpr float kKmhPerMs = 3.6f;
    static constexpr float kMphPerMs = 2.237f;
    static constexpr float kStandstillSpeed = 0.5f;      // m/s; pedals pick the direction below it
    static constexpr float kSteerStandstillSpeed = 0.3f;  // m/s; the steering input is a rate below it

    // The source's raw controls: pedals and clutch 0..1, steering -1..1, the starter and the
    // wanted gear index (it comes in as the current gear; a source without gears leaves it).
    // Every source overrides it.
    virtual void GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch,
                          bool& starter, int& gear);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Takes the body, chassis, drivetrain and axle set-up of the object and the wheel list.
    void CacheComponents();
    // Once per frame: the source's controls and the gear requests they make.
    void ReadInput();
    // Once per physics step: smoothing, aids and outputs.
    void ApplyInput();

    void SmoothSteering(float dt);
    void SmoothSlowSteering(float dt);
    void SmoothThrottle(float dt);
    void SmoothBrake(float dt);
    void LimitSteering(float dt);
    void TractionControl();
    void StabilityControl();
    void AntiLockBrakes();
    // The speed the body may not exceed (m/s); infinite for none.
    float VelocityCap(bool cruiseControl) const;

    float limiterBlend = 0.0f;
    std::vector<Ref<TyreWheel>> wheels;
    Ref<Transform> cachedTransform;
    float brake = 0.0f;
    float throttle = 0.0f;
    float steering = 0.0f;
    float slowSteering = 0.0f;
    float previousSteering = 0.0f;
    float steeringDelta = 0.0f;
    float limiterCorrection = 0.0f;
    float steeringLimit = 1.0f;
    float throttleLimit = 1.0f;
    bool brakePressed = false;
    bool throttlePressed = false;
    float steerInput = 0.0f;
    float brakeInput = 0.0f;
    float throttleInput = 0.0f;
    float handbrakeInput = 0.0f;
    float clutchInput = 0.0f;
    bool starterInput = false;
    // While set, the drivetrain starts neither its fuel-sum nor its speed-readout routine.
    bool suppressRoutines = false;
    float speedLimit = 0.0f;
    float initialSpeedLimit = 0.0f;
    float cruiseSpeed = 0.0f;
    float cruiseSpeedShown = 0.0f;
    Ref<Rigidbody> body;
    Ref<Drivetrain> drivetrain;
    Ref<VehicleChassis> chassis;
    Ref<VehicleAxleSetup> axleSetup;
    float speed = 0.0f;
    float speedKmh = 0.0f;
    bool smoothingEnabled = true;
    float throttlePressTime = 0.1f;
    float throttleReleaseTime = 0.1f;
    float reverseThrottleLimit = 1.0f;
    float brakePressTime = 0.1f;
    float brakeReleaseTime = 0.1f;
    float steerOutBase = 0.1f;
    float steerInBase = 0.1f;
    float steerOutSpeedGain = 0.05f;
    float steerInSpeedGain = 0.05f;
    float counterSteerBoost = 0.0f;
    bool steeringLimiterEnabled = true;
    float steeringLimiterMinSpeed = 20.0f;
    bool tractionControlEnabled = true;
    bool tractionControlActive = false;
    float tractionSlipThreshold = 0.0f;
    float tractionControlMinSpeed = 20.0f;
    float tractionSlipOffset = 0.0f;
    bool absEnabled = true;
    bool absActive = false;
    float absSlipOffset = 0.0f;
    float absMinSpeed = 20.0f;
    bool stabilityControlEnabled = true;
    bool stabilityControlActive = false;
    float stabilityGain = 2.0f;
    float stabilityMinSpeed = 35.0f;
    bool reversing = false;
    float displaySpeed = 0.0f;
    // The HUD's speed hold starts only at this display speed or faster.
    float speedHoldMinimum = 0.0f;
    float displaySpeedFactor = 0.0f;
    bool throttleHeld = false;
    float slowSteerOutBase = 3.3f;
    float slowSteerInBase = 1.0f;

protected:
    // The gear of the keyboard and mouse sources: the current gear, one up and one down for the
    // buttons that went down this frame.
    int SteppedGear(const std::string& upButton, const std::string& downButton);
    int CurrentGear() const;
    // Named axes and buttons of the input settings; one that is not set up reads 0 (false), with
    // one line per source.
    float RawAxis(const std::string& name);
    bool Button(const std::string& name);
    bool ButtonDown(const std::string& name);

private:
    bool reportedMissingInput_ = false;
};

// Names of the content pack's input configuration (config/Input.asset.json) that the sources read.
namespace input_names {
inline constexpr const char* kThrottle = "Throttle";
inline constexpr const char* kBrake = "Brake";
inline constexpr const char* kSteer = "Steer";
inline constexpr const char* kHandbrake = "Handbrake";
inline constexpr const char* kClutch = "Clutch";
inline constexpr const char* kGearUp = "GearUp";
inline constexpr const char* kGearDown = "GearDown";
inline constexpr const char* kStarter = "Starter";
}  // namespace input_names

// The engine's named axes and buttons.
class KeyboardVehicleInput : public VehicleInput {
public:
    // The direct gear buttons, one per gear index 0..7.
    static const std::vector<std::string>& GearButtons();

    std::string throttleAxis = input_names::kThrottle;
    std::string brakeAxis = input_names::kBrake;
    std::string steerAxis = input_names::kSteer;
    std::string handbrakeAxis = input_names::kHandbrake;
    std::string clutchAxis = input_names::kClutch;
    std::string gearUpButton = input_names::kGearUp;
    std::string gearDownButton = input_names::kGearDown;
    std::string starterButton = input_names::kStarter;

    void GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch, bool& starter,
                  int& gear) override;
};

// Buttons drive, brake and hold the handbrake; the pointer's place across the window steers.
class MouseVehicleInput : public VehicleInput {
public:
    std::string clutchAxis = input_names::kClutch;
    std::string gearUpButton = input_names::kGearUp;
    std::string gearDownButton = input_names::kGearDown;
    std::string starterButton = input_names::kStarter;

    void GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch, bool& starter,
                  int& gear) override;
};

// The phone source: tilt or on-screen steering, HUD pedals and buttons.
class MobileVehicleInput : public VehicleInput {
public:
    static constexpr float kEngineStartCheckDelay = 1.5f;  // s of scaled time
    static constexpr float kDirectionDelayPerSpeed = 0.005f;  // s per unit of display speed

    float tiltDeadZone = 0.06f;
    float throttleValue = 0.0f;
    float brakeValue = 0.0f;
    float steerValue = 0.0f;
    float handbrakeValue = 0.0f;
    bool forward = true;
    bool starterHeld = false;
    bool stallAllowed = false;
    float clutchValue = 0.0f;

    void GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch, bool& starter,
                  int& gear) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The tilt steering of a gyroscope attitude on a screen of that orientation, before the dead
    // zone: the sideways lean scaled by the steering sensitivity, -1..1.
    static float TiltOf(Quaternion attitude, ScreenOrientation orientation, float sensitivity);
    // The steering reported for a scaled tilt t: 0 inside the dead zone, else t less the zone.
    float ApplyDeadZone(float t) const;

    void PressThrottle() { throttleValue = 1.0f; }
    void SetThrottle(float value) { throttleValue = value; }
    void ReleaseThrottle() { throttleValue = 0.0f; }
    void PressBrake() { brakeValue = 1.0f; }
    void ReleaseBrake() { brakeValue = 0.0f; }
    void SteerLeft() { steerValue = -1.0f; }
    void SteerRight() { steerValue = 1.0f; }
    void SetSteer(float value) { steerValue = value; }
    float GetSteer() const { return steerValue; }
    void ReleaseSteer() { steerValue = 0.0f; }
    void SetHandbrake(float value) { handbrakeValue = value; }
    void SetClutch(float value) { clutchValue = value; }
    // 1 (open) from exactly 0, else 0.
    void ToggleClutch() { clutchValue = clutchValue == 0.0f ? 1.0f : 0.0f; }
    // Puts the drivetrain in gear g at once (no shift); reverse chooses backward, a forward gear
    // forward, neutral leaves the direction.
    void SetGearIndex(int g);
    void SetForward(bool value) { forward = value; }
    bool GetForward() const { return forward; }
    void ResetControls();
    void PressStarter();
    void ReleaseStarter() { starterHeld = false; }
    // Lets the engine stall and stops it; with cruise control on, asks for it to be switched off.
    void StallEngine();
    // After a wait that grows with the speed, puts the drivetrain in first or reverse.
    void ChangeDirectionAfterDelay(bool toForward);

    // After the check delay, a running engine takes the stall-allowed flag of the source.
    IEnumerator StartEngineSequence();
    IEnumerator ChangeDirectionRoutine(bool toForward);

private:
    Coroutine engineCheck_;
};

// The reduced HUD source: only its brake reaches the truck.
class TouchVehicleInput : public VehicleInput {
public:
    float throttleValue = 0.0f;
    float steerValue = 0.0f;
    float brakeValue = 0.0f;

    void GetInput(float& throttle, float& brake, float& steer, float& handbrake, float& clutch, bool& starter,
                  int& gear) override;
    void OnEnable() override;
    void OnDisable() override;

    void PressThrottle() { throttleValue = 1.0f; }
    void SetThrottle(float value) { throttleValue = value; }
    void ReleaseThrottle() { throttleValue = 0.0f; }
    void SteerLeft() { steerValue = -1.0f; }
    void SteerRight() { steerValue = 1.0f; }
    void SetSteer(float value) { steerValue = value; }
    float GetSteer() const { return steerValue; }
    void ReleaseSteer() { steerValue = 0.0f; }
    void PressBrake() { brakeValue = 1.0f; }
    void ReleaseBrake() { brakeValue = 0.0f; }
    // Puts the drivetrain in gear g at once (no shift).
    void SetGearIndex(int g);
    void ResetControls();

private:
    void OnControlPressed(HudControlId id, float value);
    void OnControlReleased(HudControlId id);
};

// Turns a model part (the steering wheel) about one local axis in proportion to a value of the
// active input, which the chassis hands it.
class InputRotationFollower : public MonoBehaviour {
public:
    float range = 270.0f;  // degrees for a value of 1
    bool useYAxis = false;  // about the local y axis, else z
    bool invert = false;
    bool useSecondValue = false;  // the slow steering value, else the smoothed steering
    Ref<Transform> part;
    Ref<VehicleInput> source;
    float baseAngle = 0.0f;
    float currentAngle = 0.0f;
    int sign = 1;

    // The steering wheel's turn from rest in degrees, positive to the right: the followed value
    // times the range; 0 without a source.
    float Angle() const;

    void Start() override;
    void Update() override;
};
using SteeringWheelFollower = InputRotationFollower;

// Raises a float property of a material toward its start value + 1 at 10 units per second while
// the active input's brake is pressed, lowers it back otherwise, and writes it every frame.
class InputMaterialFader : public MonoBehaviour {
public:
    static constexpr float kRate = 10.0f;

    Ref<Material> material;
    std::string property = "_EmissionStrength";
    Ref<VehicleInput> input;
    float startValue = 0.0f;
    float value = 0.0f;

    void Start() override;
    void Update() override;
};

// The immediate-mode dashboard of the truck, on a child of the truck: a rev counter and a
// speedometer dial with needles turned about their centres, the three driving-aid lamps of the
// input source (traction control, anti-lock brakes, stability control), the throttle, brake and
// clutch bars, and the gear and speed labels; optionally the same values on two needles and two
// text meshes of the cab. Speeds are shown in km/h (speedUnit 0) or mph; the speedometer needle
// follows km/h either way.
class SpeedGaugeGUI : public MonoBehaviour {
public:
    static constexpr float kMphPerMs = 2.237f;
    static constexpr float kBarWidth = 10.0f;
    static constexpr float kLabelSize = 24.0f;
    static constexpr const char* kReverseLabel = "R";
    static constexpr const char* kNeutralLabel = "N";

    int guiDepth = 2;
    Ref<Texture2D> tachoDial;
    float tachoOffsetX = 0.0f;
    float tachoOffsetY = 0.0f;
    int tachoAlignRight = 0;
    float tachoScale = 1.0f;
    Ref<Texture2D> tachoNeedle;
    Vector2 tachoNeedleSize = Vector2(0.0f, 0.0f);  // taken from the texture while zero
    float tachoBaseAngle = 0.0f;
    float tachoAngle = 0.0f;
    float tachoFactor = 3.5714f;  // needle degrees per 10 rpm
    Ref<Texture2D> speedoDial;
    float speedoOffsetX = 0.0f;
    float speedoOffsetY = 0.0f;
    int speedoAlignRight = 1;
    float speedoScale = 1.0f;
    Ref<Texture2D> speedoNeedle;
    Vector2 speedoNeedleSize = Vector2(0.0f, 0.0f);
    float speedoBaseAngle = 0.0f;
    float speedoAngle = 0.0f;
    float speedoFactor = 0.0f;  // needle degrees per km/h, at least 0.5
    bool useSecondSpeed = false;  // set: the drivetrain's surface speed; clear: its body speed
    int speedUnit = 0;
    Ref<GUIStyle> speedStyle;
    float speedLabelX = 0.0f;
    float speedLabelY = 0.0f;
    int speedLabelAlignRight = 0;
    Ref<GUIStyle> gearStyle;
    float gearLabelX = 0.0f;
    float gearLabelY = 0.0f;
    int gearLabelAlignRight = 0;
    Ref<Texture2D> clutchBar;
    Ref<Texture2D> throttleBar;
    Ref<Texture2D> brakeBar;
    float barsOffsetX = 0.0f;
    float barsOffsetY = 0.0f;
    Ref<Texture2D> lampB;
    Ref<Texture2D> lampA;
    Ref<Texture2D> lampC;
    float lampSpacing = 0.0f;
    float lampOffsetY = 0.0f;
    int lampAlignRight = 0;
    float lampScale = 1.0f;
    Ref<GameObject> speedTextObject;
    Ref<GameObject> gearTextObject;
    Ref<GameObject> revNeedleObject;
    Ref<GameObject> speedNeedleObject;
    Ref<TextMesh> speedText;
    Ref<TextMesh> gearText;
    bool showGui = true;
    // The active driver input, handed by VehicleChassis::SetInputSource.
    Ref<VehicleInput> inputSource;
    Ref<Drivetrain> drivetrain;
    float speedKmh = 0.0f;
    float speedDisplay = 0.0f;
    float unitFactor = VehicleInput::kKmhPerMs;
    float speedMs = 0.0f;
    // Per-call geometry; nothing in them carries from one call to the next.
    Rect dialRect;
    Rect needleRect;
    Vector2 needlePivot;
    float alignSign = 1.0f;
    float alignOrigin = 0.0f;

    void Start() override;
    void OnGUI() override;

    // The gear as the labels show it: the reverse or neutral label, or the forward gear from 1.
    std::string GearText() const;

private:
    void UpdateValues();
    void DrawDial(const Ref<Texture2D>& dial, const Ref<Texture2D>& needle, Vector2& needleSize, int alignRight,
                  float offsetX, float offsetY, float scale, float angle);
    void DrawLamps();
    void DrawBars();
    void DrawLabel(float x, float y, int alignRight, const std::string& text, const Ref<GUIStyle>& style);
    void UpdateCabObjects();
};

ENGINE_REFLECT_DECLARE(VehicleInput);
ENGINE_REFLECT_DECLARE(KeyboardVehicleInput);
ENGINE_REFLECT_DECLARE(MouseVehicleInput);
ENGINE_REFLECT_DECLARE(MobileVehicleInput);
ENGINE_REFLECT_DECLARE(TouchVehicleInput);
ENGINE_REFLECT_DECLARE(InputRotationFollower);
ENGINE_REFLECT_DECLARE(InputMaterialFader);
ENGINE_REFLECT_DECLARE(SpeedGaugeGUI);

}  // namespace longhaul
