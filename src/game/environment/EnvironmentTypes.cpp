/*
 * Lists the environment's component types in one function and hands them to the reflection
 * registry in groups. The function keeps no state and takes no input; its whole content is the set
 * of template arguments. The field descriptions are not given here: DayNightManager, for example,
 * defines its own with ENGINE_REFLECT_DEFINE in its source file.
 */
#include "game/environment/EnvironmentTypes.h"

#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/environment/CameraClipSettings.h"
#include "game/environment/CameraFollowTarget.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/CameraRig.h"
#include "game/environment/ChaseCamera.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/DeveloperTools.h"
#include "game/environment/FogZoneTrigger.h"
#include "game/environment/LampFlares.h"
#include "game/environment/ContentOverlaySwitcher.h"
#include "game/environment/GarageOrbitCamera.h"
#include "game/environment/GarageProbes.h"
#include "game/environment/MeshCombiner.h"
#include "game/environment/MovingPlatform.h"
#include "game/environment/OverheadFollowCamera.h"
#include "game/environment/PlayerTruckLookup.h"
#include "game/environment/SkyBackgroundColor.h"
#include "game/environment/TruckLights.h"
#include "game/environment/VehicleImpactSound.h"
#include "game/environment/VehicleSoundLoops.h"
#include "game/environment/WaterSurface.h"
#include "game/environment/WaterTiles.h"
#include "game/environment/WeatherManager.h"
#include "game/environment/ZoneBufferFeeder.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A new component needs its header included above and its name added to one of these calls, since
// nothing here discovers types by itself. Several names, such as SmoothFollower, have no header
// named after them, so look for a type's declaration before adding another include.
void RegisterEnvironmentTypes() {
    engine::RegisterTypes<AudioManager, DayNightManager, MovingPlatform, CameraModeSwitcher>();
    engine::RegisterTypes<FollowOrbitCamera, SmoothFollower, QuadTapTrigger, CameraTargetSelector, CameraGestureAdapter,
                          TouchCameraControl, TouchDragMover>();
    engine::RegisterTypes<CabinCameraBehaviour, CameraClipSettings, CameraCullDistances, FreeLookCamera>();
    engine::RegisterTypes<TruckRootMarker, LightPreset, TruckLightObject, TruckLightState, HeadlightFlareFader>();
    engine::RegisterTypes<OverheadFollowCamera, HoverAboveParent, ChaseCamera>();
    // Only the three components of DeveloperTools.h appear here. Its plain structs, such as
    // ObjectListEntry and the inspector attributes, have no reflection declaration and so do not
    // belong in the list.
    engine::RegisterTypes<LevelCalculator, InvalidLayerCheck, SceneMarker>();
    engine::RegisterTypes<AmbienceZone, AmbienceZoneRegistry, AmbienceGroup, VehicleSoundLoops, VehicleImpactSound>();
    engine::RegisterTypes<PointBufferFeeder, ZoneBufferFeeder>();
    engine::RegisterTypes<CameraFollowTarget, PlayerTruckLookup, VehicleBoostKey>();
    engine::RegisterTypes<SkyBackgroundColor, TruckLampFlare, LightFlareFade, FogZoneTrigger>();
    engine::RegisterTypes<GarageOrbitCamera, OrbitDistanceFollower, GarageObstructionProbe, CameraPlacementProbe>();
    engine::RegisterTypes<ContentOverlaySwitcher, LodRebuildKey>();
    engine::RegisterTypes<WaterRenderMode, WaterSurface, WaterWaveScroller>();
    engine::RegisterTypes<WaterQualityLevel, WaterQualityHost, WaterPlanarReflection, WaterSpecularDirection, WaterTile,
                          WaterDisplacementSwitch, WaterWaveMarker>();
    engine::RegisterTypes<WeatherEffect, WeatherZone, WeatherManager>();
}

}  // namespace longhaul
