#pragma once
// The player truck's root vehicle component: body set-up (centre of mass through a marker,
// inertia scale), the per-step values every wheel reads (load share, rear slip factor, anti-roll,
// surfaces, brake balance), and the choice of the active driver-input source.
#include <span>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Collider;
class PhysicMaterial;
class Rigidbody;
}  // namespace engine

namespace longhaul {

class InputMaterialFader;
class KeyboardVehicleInput;
class MobileVehicleInput;
class MouseVehicleInput;
class SkidMarkMesh;
class SpeedGaugeGUI;
class InputRotationFollower;
using SteeringWheelFollower = InputRotationFollower;
class TouchVehicleInput;
class TruckAudio;
class TyreWheel;
class VehicleAxleSetup;
class VehicleInput;

enum class InputSourceKind : int { Keyboard = 0, Mouse = 1, Tilt = 2, None = 3, Touch = 4 };

// One record of the chassis's ground surface table (also called a ground surface).
struct SurfaceSettings {
    Ref<PhysicMaterial> physicMaterial;  // compared by identity with the collider's material
    float grip = 1.0f;
    float rollingResistance = 0.018f;
    float holdFactor = 1.0f;
    bool skidMarks = true;
    bool smoke = true;
    bool keepSurface = false;  // sticky look-up: a wheel that takes it looks up no more
    int surfaceId = 0;         // the wheel's surface type
};

// Layer skipped by SumColliderCenters.
inline constexpr std::string_view kCenterSumIgnoredLayer = "Wheels";

// Marks a transform whose colliders SumColliderCenters skips.
class CenterOfMassIgnore : public MonoBehaviour {};

class VehicleChassis : public MonoBehaviour {
public:
    static constexpr float kDefaultAirDensity = 1.2041f;  // kg per cubic metre
    static constexpr std::string_view kMarkerName = "CenterOfMass";

    VehicleChassis();

    float expectedFrontLoad = 0.0f;
    float expectedRearLoad = 0.0f;
    float measuredLoadRatio = 0.0f;
    float expectedLoadRatio = 0.0f;
    float targetLoadRatio = 0.0f;
    float loadRatioError = 0.0f;
    float rearSlipFactor = 0.0f;  // the rear low-slip factor
    float forwardSpeed = 0.0f;
    InputSourceKind inputSource = InputSourceKind::Keyboard;
    Ref<VehicleInput> activeInput;
    Ref<KeyboardVehicleInput> keyboardInput;
    Ref<MouseVehicleInput> mouseInput;
    // The scene's skid-mark mesh, registered by the mesh when the player truck spawns.
    Ref<SkidMarkMesh> skidMarkMesh;
    Ref<MobileVehicleInput> tiltInput;
    Ref<TouchVehicleInput> touchInput;
    Ref<InputMaterialFader> inputMaterialFader;
    Ref<SpeedGaugeGUI> speedGauge;
    Ref<SteeringWheelFollower> steeringWheel;
    Ref<TruckAudio> truckAudio;
    Ref<VehicleAxleSetup> axleSetup;
    float damperKneeSpeed = 0.3f;
    Ref<Transform> comMarker;
    Ref<GameObject> comMarkerObject;
    Vector3 comOffset;
    Vector3 initialCenterOfMass;
    Ref<Transform> cachedTransform;
    float relaxationMinSpeed = 8.0f;  // the wheels' minimum slip speed
    float inertiaScale = 1.0f;
    float frontWeightShare = 0.5f;
    float brakeBalance = 0.65f;
    float handbrakeBalance = 0.0f;
    bool aligningTorqueEnabled = false;
    float meanAligningTorque = 0.0f;
    // Read every update by the air-drag component on the same object.
    float airDensity = kDefaultAirDensity;
    std::vector<SurfaceSettings> surfaces;
    float comX = 0.0f, comXStart = 0.0f;
    float comZ = 0.0f, comZStart = 0.0f;
    float comY = 0.0f, comYStart = 0.0f;
    float rearAverageLoad = 0.0f;
    float frontAverageLoad = 0.0f;
    float antiRollForce = 0.0f;
    float stepScale = 1.0f;         // 0.02 / fixed step (the wheels' step ratio)
    float stepScaleInverse = 1.0f;  // fixed step / 0.02 (the wheels' step scale)
    float inverseWheelCount = 0.0f;
    Ref<Rigidbody> body;
    bool tyreSetupValid = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void SetInputSource(std::string_view name);
    void ApplyCenterOfMass();
    void ApplyCenterOfMass(Vector3 localPosition);
    void ResetCenterOfMass();
    float GetLateralForcePerMass() const;
    float GetAverageSlip() const;
    bool AnyWheelGrounded() const;
    static Vector3 SumColliderCenters(std::span<const Ref<Collider>> colliders);
    static float RoundToDecimals(int n, float x);

    void ApplyAxleSettingsToWheels();
    void ApplyBrakeBalance();
    void RefreshTyres();
    void ApplyTyreType(TyreWheel& wheel, std::string_view name);

    // Front and rear measurements of one step: the share, the ratio and the rear slip factor.
    void UpdateLoadShare(float frontAverage, float rearAverage);
    static std::string_view InputSourceName(InputSourceKind kind);
    // False when the chassis lacks its body or wheels and has disabled itself.
    bool ready() const { return ready_; }

private:
    void PlaceMarker(const Vector3* localPosition);
    void HandInput(const Ref<VehicleInput>& input);
    void StopSource(const Ref<VehicleInput>& source);
    template <class T>
    Ref<T> EnableSource(Ref<T>& slot);
    bool ready_ = false;
};

ENGINE_REFLECT_DECLARE(InputSourceKind);
ENGINE_REFLECT_DECLARE(SurfaceSettings);
ENGINE_REFLECT_DECLARE(CenterOfMassIgnore);
ENGINE_REFLECT_DECLARE(VehicleChassis);

}  // namespace longhaul
