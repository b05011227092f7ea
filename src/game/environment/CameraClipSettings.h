#pragma once
// Small components of the main camera: the clip planes of each camera mode, the per-layer cull
// distances that grow with the graphics quality, and the free-look camera that turns the main
// camera around a target by the input axes.
#include <array>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Near and far clip planes of the main camera for the camera mode just announced.
class CameraClipSettings : public MonoBehaviour {
public:
    float nearClipCabin = 0.1f;
    float nearClipOutside = 0.4f;
    float nearClipMode2 = 1.0f;
    float farClipCabin = 1000.0f;
    float farClipOutside = 1000.0f;
    float farClipMode2 = 100.0f;

    void OnEnable() override;
    void OnDisable() override;
    // Modes 0, 1 and 2 set the main camera's planes; another mode changes nothing.
    void OnCameraModeChanged(int mode);
};

// Per-layer cull distances of the camera on its object. The ten cull layers are named in
// `layerNames` (the names are configuration, looked up in the layer table); the rows below follow
// that order. A camera without `fullDistanceTag` has every distance capped at 50 m times the
// quality's scale, except the ninth named layer's, which is never capped. The exempt entry is
// the engine index of the ninth name, wherever the layer table puts it.
class CameraCullDistances : public MonoBehaviour {
public:
    static constexpr int kLayerCount = 10;
    static constexpr int kExemptRow = 8;  // the ninth named layer
    static constexpr float kCapPerScale = 50.0f;
    // Distances in metres, per quality level 0, 1, 2, per named layer.
    static constexpr float kDistances[3][kLayerCount] = {
        {5, 40, 70, 250, 250, 400, 700, 180, 200, 70},
        {5, 50, 80, 270, 350, 450, 750, 220, 250, 80},
        {5, 60, 150, 300, 400, 500, 800, 250, 300, 150},
    };

    float distanceScale = 1.0f;
    float scaleQuality0 = 1.0f;
    float scaleQuality1 = 1.5f;
    float scaleQuality2 = 2.0f;
    std::vector<std::string> layerNames{"CullTiny",  "CullSmall",    "CullProps", "CullBuildings", "CullLarge",
                                        "CullHills", "CullSkyline", "CullTrees", "CullRoadside",  "CullFences"};
    std::string fullDistanceTag = "MainCamera";
    // The last arrays computed (tests and tools read them).
    std::array<float, 32> fullDistances{};
    std::array<float, 32> cappedDistances{};

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // Takes the quality's scale and gives the camera on the object its distances.
    void Apply();
    // Sets the entry of the named layer; an unknown name or an index outside the array does nothing.
    static void SetLayerDistance(std::array<float, 32>& distances, std::string_view layerName, float value);
};

// Whether a camera's enabling source is on: its first reflected field, a bool; on without a
// source, off for a source whose first field is not a bool.
bool SourceSwitchedOn(const Ref<Component>& source);

// Turns the main camera around `target` by the input axes while `enableSource` is on (its first
// field, a bool), smoothing the angles and zooming along the view axis.
class FreeLookCamera : public MonoBehaviour {
public:
    static constexpr std::string_view kHeadingAxis = "Mouse X";
    static constexpr std::string_view kPitchAxis = "Mouse Y";
    static constexpr std::string_view kZoomAxis = "Mouse ScrollWheel";

    Ref<Component> enableSource;
    Ref<Transform> target;
    float speedX = 0.0f;
    float speedY = 0.0f;
    float zoomSpeed = 0.1f;
    float minPitch = -20.0f;
    float maxPitch = 80.0f;
    Quaternion rotation;
    Vector3 position;
    float distance = 5.0f;
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    float currentYaw = 0.0f;
    float currentPitch = 0.0f;
    float smoothTime = 0.1f;
    float yawVelocity = 0.0f;
    float pitchVelocity = 0.0f;

    void Start() override;
    void LateUpdate() override;
    // One frame with the given axis values.
    void Step(float heading, float pitch, float zoom);
    // Whether the switch (the enable source's first bool field) is on; on without a source.
    bool Switched() const;
    // One wrap of 360 either way, then the clamp.
    static float ClampAngle(float angle, float min, float max);
};

ENGINE_REFLECT_DECLARE(CameraClipSettings);
ENGINE_REFLECT_DECLARE(CameraCullDistances);
ENGINE_REFLECT_DECLARE(FreeLookCamera);

}  // namespace longhaul
