#pragma once
// A flat water plane that mirrors and refracts the scene. Just before a camera draws the water,
// the surface renders that camera's view mirrored in the plane into a reflection texture and, when
// refractive, the view below the plane into a refraction texture, both clipped obliquely at the
// plane, and hands them to its material. The mode used is the lower of the one asked for and the
// one the material's shader supports (its mode tag). A separate scroller only moves the wave
// texture offsets of a simple water material.
#include <string_view>
#include <unordered_map>
#include <utility>

#include "game/Platform.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"

namespace engine {
class Material;
}

namespace longhaul {

enum class WaterRenderMode { Simple = 0, Reflective = 1, Refractive = 2 };

class WaterSurface : public MonoBehaviour {
public:
    // The water layer, never drawn into the auxiliary views.
    static constexpr int kWaterLayer = 4;
    // The material tag naming what the shader supports, and its two recognised values.
    static constexpr std::string_view kModeTag = "WaterMode";
    static constexpr std::string_view kRefractiveTag = "Refractive";
    static constexpr std::string_view kReflectiveTag = "Reflective";
    static constexpr std::string_view kReflectionTexture = "_ReflectionTex";
    static constexpr std::string_view kRefractionTexture = "_RefractionTex";
    static constexpr std::string_view kWaveSpeed = "WaveSpeed";
    static constexpr std::string_view kWaveScale = "_WaveScale";
    static constexpr std::string_view kWaveOffset = "_WaveOffset";
    static constexpr std::string_view kWaveScale4 = "_WaveScale4";
    static constexpr std::string_view kSimpleKeyword = "WATER_SIMPLE";
    static constexpr std::string_view kReflectiveKeyword = "WATER_REFLECTIVE";
    static constexpr std::string_view kRefractiveKeyword = "WATER_REFRACTIVE";

    WaterRenderMode renderMode = WaterRenderMode::Refractive;
    bool turnOffPixelLights = true;
    int renderTextureSize = 256;
    float planeOffset = 0.07f;
    int reflectLayers = -1;
    int refractLayers = -1;

    // Auxiliary cameras by the instance id of the camera they serve.
    std::unordered_map<int, Ref<Camera>> reflectionCameras;
    std::unordered_map<int, Ref<Camera>> refractionCameras;
    Ref<RenderTexture> reflectionTexture;
    Ref<RenderTexture> refractionTexture;
    WaterRenderMode supportedMode = WaterRenderMode::Refractive;
    int reflectionTextureSize = 0;
    int refractionTextureSize = 0;

    // True while any surface is inside its render step: water an auxiliary camera sees renders no
    // views of its own.
    static inline bool renderingWater = false;

    // The render step for Camera::current.
    void OnWillRenderObject() override;
    // Wave offsets.
    void Update() override;
    // Destroys both textures and every auxiliary camera object; the next render makes them again.
    void OnDisable() override;

    WaterRenderMode GetEffectiveMode() const;
    // Simple without a renderer or shared material; otherwise from the material's mode tag.
    WaterRenderMode DetectSupportedMode() const;
    void CopyCameraSettings(const Camera& source, const Ref<Camera>& auxiliary) const;
    // (reflection camera, refraction camera) for `camera`, each null when the mode needs none.
    std::pair<Ref<Camera>, Ref<Camera>> EnsureAuxiliaryObjects(const Camera& camera);
    // The plane through point + normal x planeOffset in the camera's view space, facing sideSign.
    Vector4 ToCameraSpacePlane(const Camera& camera, const Vector3& point, const Vector3& normal, float sideSign) const;
    // The reflection in the plane (a, b, c, d): identity - 2 n n^T, last column -2 d n.
    static Matrix4x4 BuildReflectionMatrix(const Vector4& plane);
    // The four wave scales (s, s, 0.4 s, 0.45 s).
    static Vector4 WaveScales(float scale);
    // Each of speed x scales x t, t = seconds since load / 20, as its IEEE remainder by 1.
    static Vector4 WaveOffsets(const Vector4& speed, float scale, double secondsSinceLoad);

private:
    Ref<Material> SharedMaterial() const;
    Ref<Camera> MakeAuxiliaryCamera(const char* kind, const Camera& camera);
};

// Scrolls the wave offsets of its renderer's shared material with the scaled clock, each wrapped
// into 0..1.
class WaterWaveScroller : public MonoBehaviour {
public:
    void Update() override;
    static Vector4 Offsets(const Vector4& speed, float scale, float time);
};

ENGINE_REFLECT_DECLARE(WaterRenderMode);
ENGINE_REFLECT_DECLARE(WaterSurface);
ENGINE_REFLECT_DECLARE(WaterWaveScroller);

}  // namespace longhaul
