/*
 * Sorts the truck's wheels into per-axle lists and flat lists, and holds the one shared tyre
 * coefficient table. Initialize numbers the front and rear wheels by slot, rebuilds each axle's
 * list from its left and right references, then joins the lists in the order front, rear, extra.
 * It can run again after the references change, because every list is cleared before it is filled.
 * The table is loaded on first request and kept in a single slot that SetShared can replace. The
 * reflection definitions at the end expose the settings by name.
 */
#include "game/vehicle/VehicleAxleSetup.h"

#include <string>

#include "game/vehicle/TyreWheel.h"
#include "platform/assets/Resources.h"

namespace longhaul {
namespace {

// Returns a reference to the slot itself, so Shared can fill it and SetShared can replace it. The
// local static is created on the first call, which avoids depending on the initialisation order of
// other globals.
Ref<TyreCoefficientSets>& SharedTable() {
    static Ref<TyreCoefficientSets> table;
    return table;
}

// The axle's wheels: both, the one that is set, or none.
void BuildAxle(AxleSettings& axle) {
    axle.wheels.clear();
    if (axle.leftWheel) axle.wheels.push_back(axle.leftWheel);
    if (axle.rightWheel) axle.wheels.push_back(axle.rightWheel);
    // The limited value is written back to the settings, so a camber of 14 reads as 10 afterwards.
    axle.camber = Mathf::Clamp(axle.camber, -10.0f, 10.0f);
}

}  // namespace

std::string_view TyreTypeName(TyreType type) {
    // The order must follow the TyreType values, since the value is the index: 6 gives
    // "TruckWinter". A value outside the table returns an empty view.
    static constexpr std::string_view kNames[kTyreTypeCount] = {
        "Truck",       "Light",     "TruckRegional", "LightSport", "TruckOffroad", "LightOffroad",
        "TruckWinter", "LightWinter", "TruckWorn",   "LightWorn",  "TruckRetread", "LightEco"};
    const int index = int(type);
    return index >= 0 && index < kTyreTypeCount ? kNames[index] : std::string_view{};
}

Ref<TyreCoefficientSets> TyreCoefficientSets::Shared() {
    Ref<TyreCoefficientSets>& table = SharedTable();
    // A failed load leaves the slot null, so the next call tries the load again.
    if (!table) table = Resources::Load<TyreCoefficientSets>(kAssetPath);
    return table;
}

// Passing null empties the slot, and the next Shared call then loads the asset.
void TyreCoefficientSets::SetShared(const Ref<TyreCoefficientSets>& table) { SharedTable() = table; }

VehicleAxleSetup::VehicleAxleSetup()
    : frontAxle(std::make_shared<AxleSettings>()), rearAxle(std::make_shared<AxleSettings>()) {}

void VehicleAxleSetup::Initialize() {
    if (!frontAxle) frontAxle = std::make_shared<AxleSettings>();
    if (!rearAxle) rearAxle = std::make_shared<AxleSettings>();
    // The index belongs to the slot, not to the place in allWheels. If only the front right wheel
    // is set in front, it is allWheels[0] but keeps wheelIndex 1. Wheels on extra axles are not
    // numbered here and keep the index they came with.
    if (frontAxle->leftWheel) frontAxle->leftWheel->wheelIndex = 0;
    if (frontAxle->rightWheel) frontAxle->rightWheel->wheelIndex = 1;
    if (rearAxle->leftWheel) rearAxle->leftWheel->wheelIndex = 2;
    if (rearAxle->rightWheel) rearAxle->rightWheel->wheelIndex = 3;
    BuildAxle(*frontAxle);
    BuildAxle(*rearAxle);

    extraWheels.clear();
    for (const auto& axle : extraAxles) {
        // A null extra axle is skipped, whereas a missing front or rear axle is replaced with
        // default settings above.
        if (!axle) continue;
        axle->wheels.clear();
        if (axle->leftWheel && axle->rightWheel) {
            axle->wheels = {axle->leftWheel, axle->rightWheel};
        } else if (axle->leftWheel || axle->rightWheel) {
            // A lone wheel on either side still forms a list of one, so code walking the list
            // never meets a null entry.
            axle->wheels = {axle->leftWheel ? axle->leftWheel : axle->rightWheel};
        }
        extraWheels.insert(extraWheels.end(), axle->wheels.begin(), axle->wheels.end());
        axle->camber = Mathf::Clamp(axle->camber, -10.0f, 10.0f);
    }

    // Runs last because it copies the lists built above. With full front and rear axles and one
    // extra axle holding a single wheel, the result has five entries and the extra wheel is at
    // position 4.
    allWheels.clear();
    allWheels.insert(allWheels.end(), frontAxle->wheels.begin(), frontAxle->wheels.end());
    allWheels.insert(allWheels.end(), rearAxle->wheels.begin(), rearAxle->wheels.end());
    allWheels.insert(allWheels.end(), extraWheels.begin(), extraWheels.end());
}

// Only logs, one warning for each empty front or rear slot, and changes nothing. Extra axles are
// not checked.
void VehicleAxleSetup::ValidateWheels() const {
    const std::string truck = gameObject()->name();
    const auto check = [&](const std::shared_ptr<AxleSettings>& axle, bool left, std::string_view slot) {
        // The axle is tested first, so a null axle counts as an unset wheel and is not
        // dereferenced.
        const bool set = axle && (left ? axle->leftWheel : axle->rightWheel);
        if (!set) Debug::LogWarning(std::string(slot) + " wheel is not assigned on truck '" + truck + "'");
    };
    check(frontAxle, true, "Front left");
    check(frontAxle, false, "Front right");
    check(rearAxle, true, "Rear left");
    check(rearAxle, false, "Rear right");
}

// These strings match the ones TyreTypeName returns. A new type needs an entry in the enum, in
// kNames and here, and a higher kTyreTypeCount.
ENGINE_REFLECT_DEFINE(TyreType, "TyreType", Enumerator("Truck", TyreType::Truck), Enumerator("Light", TyreType::Light),
                      Enumerator("TruckRegional", TyreType::TruckRegional),
                      Enumerator("LightSport", TyreType::LightSport),
                      Enumerator("TruckOffroad", TyreType::TruckOffroad),
                      Enumerator("LightOffroad", TyreType::LightOffroad),
                      Enumerator("TruckWinter", TyreType::TruckWinter),
                      Enumerator("LightWinter", TyreType::LightWinter), Enumerator("TruckWorn", TyreType::TruckWorn),
                      Enumerator("LightWorn", TyreType::LightWorn),
                      Enumerator("TruckRetread", TyreType::TruckRetread),
                      Enumerator("LightEco", TyreType::LightEco));

ENGINE_REFLECT_DEFINE(TyreCoefficientSets, "TyreCoefficientSets", Base<ScriptableObject>(),
                      Field("arrays", &TyreCoefficientSets::arrays));

// Turns the member's own name into its reflected name, so renaming a member of AxleSettings also
// renames the reflected field.
#define AX_FIELD(name) Field(#name, &AxleSettings::name)
ENGINE_REFLECT_DEFINE_CLASS(AxleSettings, "AxleSettings", AX_FIELD(leftWheel), AX_FIELD(rightWheel), AX_FIELD(wheels),
                            AX_FIELD(suspensionTravel), AX_FIELD(springRate), AX_FIELD(bumpDamping),
                            AX_FIELD(reboundDamping), AX_FIELD(fastBumpRatio), AX_FIELD(fastReboundRatio),
                            AX_FIELD(antiRollStiffness), AX_FIELD(brakeTorque), AX_FIELD(handbrakeTorque),
                            AX_FIELD(steerAngle), AX_FIELD(gripScale), AX_FIELD(longitudinalGrip),
                            AX_FIELD(lateralGrip), AX_FIELD(camber), AX_FIELD(camberTilt), AX_FIELD(startCamber),
                            AX_FIELD(tyreType), AX_FIELD(tyrePressure), AX_FIELD(nominalTyrePressure),
                            AX_FIELD(driven));
#undef AX_FIELD

// extraWheels and allWheels are reflected too, but Initialize discards whatever they held and
// rebuilds them from the axles.
ENGINE_REFLECT_DEFINE(VehicleAxleSetup, "VehicleAxleSetup", Base<MonoBehaviour>(),
                      Field("extraWheels", &VehicleAxleSetup::extraWheels),
                      Field("allWheels", &VehicleAxleSetup::allWheels),
                      Field("frontAxle", &VehicleAxleSetup::frontAxle), Field("rearAxle", &VehicleAxleSetup::rearAxle),
                      Field("extraAxles", &VehicleAxleSetup::extraAxles));

}  // namespace longhaul
