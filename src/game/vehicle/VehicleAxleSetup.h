#pragma once
// The truck's axles: the front, the rear and any extra axles, the values their wheels share, and
// the wheel arrays the chassis and the driving aids walk. The tyre coefficient table lives here.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TyreWheel;

// Selects a coefficient set: value k is set k of TyreCoefficientSets.
enum class TyreType : int {
    Truck = 0,
    Light,
    TruckRegional,
    LightSport,
    TruckOffroad,
    LightOffroad,
    TruckWinter,
    LightWinter,
    TruckWorn,
    LightWorn,
    TruckRetread,
    LightEco,
};

inline constexpr int kTyreTypeCount = 12;
std::string_view TyreTypeName(TyreType type);

// The named tyre coefficient sets of the content pack: 36 arrays in six groups of six; group g
// holds the lateral arrays of types 2g and 2g + 1, then their longitudinal arrays, then their
// aligning arrays (an aligning array may be empty).
class TyreCoefficientSets : public ScriptableObject {
public:
    static constexpr std::string_view kAssetPath = "definitions/TyreCoefficientSets";
    static constexpr int kArrayCount = 36;

    std::vector<std::vector<float>> arrays;

    // The pack's table, loaded once; null when the asset is missing.
    static Ref<TyreCoefficientSets> Shared();
    // Replaces the shared table (tests and tools).
    static void SetShared(const Ref<TyreCoefficientSets>& table);

    const std::vector<float>* Lateral(int type) const { return Find(6 * (type / 2) + type % 2); }
    const std::vector<float>* Longitudinal(int type) const { return Find(6 * (type / 2) + 2 + type % 2); }
    const std::vector<float>* Aligning(int type) const { return Find(6 * (type / 2) + 4 + type % 2); }

private:
    const std::vector<float>* Find(int index) const {
        return index >= 0 && index < int(arrays.size()) ? &arrays[index] : nullptr;
    }
};

class AxleSettings {
public:
    Ref<TyreWheel> leftWheel;
    Ref<TyreWheel> rightWheel;
    std::vector<Ref<TyreWheel>> wheels;  // built by VehicleAxleSetup::Initialize, left first
    float suspensionTravel = 0.2f;
    float springRate = 20000.0f;
    float bumpDamping = 4000.0f;
    float reboundDamping = 4000.0f;
    float fastBumpRatio = 0.3f;
    float fastReboundRatio = 0.3f;
    float antiRollStiffness = 10000.0f;
    float brakeTorque = 1500.0f;
    float handbrakeTorque = 0.0f;
    float steerAngle = 0.0f;
    float gripScale = 1.0f;
    float longitudinalGrip = 1.0f;
    float lateralGrip = 1.0f;
    float camber = 0.0f;
    float camberTilt = 0.0f;
    float startCamber = 0.0f;
    TyreType tyreType = TyreType::Truck;
    float tyrePressure = 200.0f;
    float nominalTyrePressure = 200.0f;
    // The drivetrain drives this axle's wheels.
    bool driven = false;
};

class VehicleAxleSetup : public MonoBehaviour {
public:
    VehicleAxleSetup();

    std::vector<Ref<TyreWheel>> extraWheels;
    std::vector<Ref<TyreWheel>> allWheels;  // front, rear, then extra wheels
    std::shared_ptr<AxleSettings> frontAxle;
    std::shared_ptr<AxleSettings> rearAxle;
    std::vector<std::shared_ptr<AxleSettings>> extraAxles;

    // Wakes before the chassis on the same object.
    void Awake() override { Initialize(); }
    void OnValidate() { ValidateWheels(); }

    void Initialize();
    void ValidateWheels() const;
};

ENGINE_REFLECT_DECLARE(TyreType);
ENGINE_REFLECT_DECLARE(TyreCoefficientSets);
ENGINE_REFLECT_DECLARE_CLASS(AxleSettings);
ENGINE_REFLECT_DECLARE(VehicleAxleSetup);

}  // namespace longhaul
