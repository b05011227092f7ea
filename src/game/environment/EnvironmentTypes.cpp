#include "game/environment/EnvironmentTypes.h"

#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/environment/CameraClipSettings.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/CameraRig.h"
#include "game/environment/ChaseCamera.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/DeveloperTools.h"
#include "game/environment/MovingPlatform.h"
#include "game/environment/OverheadFollowCamera.h"
#include "game/environment/TruckLights.h"
#include "game/environment/VehicleImpactSound.h"
#include "game/environment/VehicleSoundLoops.h"
#include "game/environment/WeatherManager.h"
#include "game/environment/ZoneBufferFeeder.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterEnvironmentTypes() {
    engine::RegisterTypes<AudioManager, DayNightManager, MovingPlatform, CameraModeSwitcher>();
    engine::RegisterTypes<FollowOrbitCamera, SmoothFollower, QuadTapTrigger, CameraTargetSelector, CameraGestureAdapter,
                          TouchCameraControl>();
    engine::RegisterTypes<CabinCameraBehaviour, CameraClipSettings, CameraCullDistances, FreeLookCamera>();
    engine::RegisterTypes<TruckRootMarker, LightPreset, TruckLightObject, TruckLightState, HeadlightFlareFader>();
    engine::RegisterTypes<OverheadFollowCamera, HoverAboveParent, ChaseCamera>();
    engine::RegisterTypes<LevelCalculator, InvalidLayerCheck, SceneMarker>();
    engine::RegisterTypes<AmbienceZone, AmbienceZoneRegistry, AmbienceGroup, VehicleSoundLoops, VehicleImpactSound>();
    engine::RegisterTypes<PointBufferFeeder, ZoneBufferFeeder>();
    engine::RegisterTypes<WeatherEffect, WeatherZone, WeatherManager>();
}

}  // namespace longhaul
