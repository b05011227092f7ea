/*
 * Registers the vehicle module's types with the reflection system through one function. The
 * includes supply the declarations of the types named in its lists, so a new vehicle type needs
 * both its header here and an entry in a list. The lists mix components with the enums and plain
 * structs that components use as field types. The drivetrain's message routines are hooked up in
 * the same call, but guarded so that they are added a single time.
 */
#include "game/vehicle/VehicleTypes.h"

#include "game/vehicle/AerodynamicDrag.h"
#include "game/vehicle/AxleListCar.h"
#include "game/vehicle/DriveStateSource.h"
#include "game/vehicle/BasicWheelColliderCar.h"
#include "game/vehicle/CabinAnimatorToggle.h"
#include "game/vehicle/Clutch.h"
#include "game/vehicle/CameraParking.h"
#include "game/vehicle/DashboardGauge.h"
#include "game/vehicle/DriverIK.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/DrivingCamera.h"
#include "game/vehicle/ForceFeedbackWheel.h"
#include "game/vehicle/FourWheelCar.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/LayerTrigger.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/PlayerTruckMonitor.h"
#include "game/vehicle/RibbonTrail.h"
#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckCollisionEffects.h"
#include "game/vehicle/TruckPartVisualSwitch.h"
#include "game/vehicle/TruckPartsView.h"
#include "game/vehicle/TruckPitchIndicator.h"
#include "game/vehicle/TruckPoseRecorder.h"
#include "game/vehicle/TruckSmallParts.h"
#include "game/vehicle/TruckSnapshotCamera.h"
#include "game/vehicle/TurnSignalButton.h"
#include "game/vehicle/TyreMarks.h"
#include "game/vehicle/TyreParticleEmitter.h"
#include "game/vehicle/TruckAudio.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleBehaviour.h"
#include "game/vehicle/VehicleCameraController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleDamageDeformer.h"
#include "game/vehicle/VehicleInput.h"
#include "game/vehicle/VehicleMath.h"
#include "game/vehicle/VehicleTelemetry.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "game/vehicle/WheelModelSwapper.h"
#include "game/vehicle/WheelVehicleAxisInput.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// The type lists run again on every call, while the message registration runs on the first call
// only, because it hangs on the initialisation of a function-local static.
void RegisterVehicleTypes() {
    // Truck, trailer brake, input and drivetrain types. Field types such as InputSourceKind, which
    // the telemetry prints as a number, are listed as types of their own next to the components.
    engine::RegisterTypes<TrailerRoot, TrailerBrake, PlayerTruckController, TyreType, TyreCoefficientSets, AxleSettings,
                          VehicleAxleSetup, TyreWheel, InputSourceKind, SurfaceSettings, CenterOfMassIgnore,
                          VehicleChassis, VehicleInput, KeyboardVehicleInput, MouseVehicleInput,
                          MobileVehicleInput, TouchVehicleInput, InputRotationFollower, InputMaterialFader,
                          SpeedGaugeGUI, TruckAudio, Clutch, DrivetrainStartGate, Drivetrain, FuelTank,
                          AerodynamicDrag>();
    // The types are spread over several calls with no data passed between them; a type is
    // registered by being named in any one of these lists.
    engine::RegisterTypes<VehicleBehaviour, VehicleStabiliser, TrailerLamp, TrailerRig, HitchMarker,
                          SkidMarkMesh, WheelEffects, CabinAnimatorToggle>();
    // The enums and WheelSlot, which the description of WheelColliderVehicle refers to through its
    // fields, are listed ahead of it. Keep that order when adding a field type. BiasCache is
    // described in the maths source, AxleGeometry and WheelContactState in the vehicle's.
    engine::RegisterTypes<BiasCache, CenterOfMassMode, BrakeSlipMode, VisualWheelsUpdate, VisualWheelPosition, WheelSlot,
                          AxleGeometry, WheelContactState, WheelColliderVehicle, TyreMarkSegment, TyreMarks,
                          TyreParticleEmitter, WheelDriveType, BasicWheelColliderCar, RibbonTrail, FourWheelCar,
                          CarAxle, AxleListCar, WheelVehicleAxisInput>();
    // Collision, particle and trigger types. The lists name types only; how each one is described,
    // with its fields and base, is set by the ENGINE_REFLECT_DEFINE in its own source.
    engine::RegisterTypes<LayerTrigger, ImpactSoundPlayer, AttachedParticleEffect, ParticleEffectPool,
                          TruckCollisionEffects, ExhaustSmoke, LayerWatcher, ServiceZone, TurnSignalButton,
                          TruckPoseRecorder>();
    engine::RegisterTypes<PartAnchor, TruckPartsView, TruckPartVisualSwitch, WheelModelSwapper, ModelMarker,
                          TruckSnapshotCamera>();
    // VehicleTelemetry is registered here although its description has no fields, only its
    // MonoBehaviour base.
    engine::RegisterTypes<DrivingCamera, HeadingFollower, CameraViewSettings, CameraParking, VehicleCameraSettings, VehicleCameraController,
                          DashboardGauge, DashboardGaugeDriver, PlayerTruckMonitor, VehicleTelemetry, ForceFeedbackWheel, TruckPitchIndicator, DriverIK>();
    // The names must match the declarations letter for letter, including the lower-case
    // permaVertsColl.
    engine::RegisterTypes<permaVertsColl, DamageDeformIgnore, VehicleDamageDeformer, PaintSwitcher>();
    // Message tables only grow: the routines are added once per run.
    static const bool messages = (RegisterDrivetrainMessages(), true);
    (void)messages;
    // Placed after the static, yet not covered by its guard: these two types are registered on
    // each call like the lists above.
    engine::RegisterTypes<DriveStateSource, EnablingSwitch>();
}

}  // namespace longhaul
