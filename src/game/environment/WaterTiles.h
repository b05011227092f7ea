#pragma once
// Tiled water: a water root holds the shared material and its quality (WaterQualityHost), renders
// one mirrored view per camera per frame at half the camera's resolution (WaterPlanarReflection)
// and passes a light's direction to the material (WaterSpecularDirection); each tile, a mesh
// piece of the water, tells the root when a camera is about to draw it (WaterTile). A switch
// turns the vertex displacement keyword with its own enabled state.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"

namespace engine {
class Material;
class Mesh;
}

namespace longhaul {

enum class WaterQualityLevel { Low = 0, Medium = 1, High = 2 };

// Global keywords and material properties of the tiled water's shader.
namespace water_keys {
inline constexpr std::string_view kReflective = "WATER_TILES_REFLECTIVE";
inline constexpr std::string_view kSimple = "WATER_TILES_SIMPLE";
inline constexpr std::string_view kEdgeBlendOn = "WATER_EDGEBLEND_ON";
inline constexpr std::string_view kEdgeBlendOff = "WATER_EDGEBLEND_OFF";
inline constexpr std::string_view kDisplacementOn = "WATER_VERTEX_DISPLACEMENT_ON";
inline constexpr std::string_view kDisplacementOff = "WATER_VERTEX_DISPLACEMENT_OFF";
inline constexpr std::string_view kReflectionTexture = "_ReflectionTex";
inline constexpr std::string_view kLightDirection = "_WorldLightDir";
inline constexpr std::string_view kWaterLayerName = "Water";
}  // namespace water_keys

// The shared water material and the shader level of detail its quality picks.
class WaterQualityHost : public MonoBehaviour {
public:
    Ref<Material> sharedMaterial;
    WaterQualityLevel quality = WaterQualityLevel::High;
    // Soft edges from the camera depth texture; forced off where depth textures cannot be made.
    bool edgeBlend = true;

    // 501, 301 or 201.
    static int MaximumLodOf(WaterQualityLevel quality);
    void ApplyQuality();
    void Update() override;
    void OnTileRendered(const Ref<Transform>& tile, const Ref<Camera>& camera);
};

// One auxiliary camera that renders every camera's mirrored view, at most once per camera per
// frame, into a texture the shared material samples.
class WaterPlanarReflection : public MonoBehaviour {
public:
    int reflectionMask = -1;
    bool reflectSkybox = false;
    Color clearColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::string reflectionSampler{water_keys::kReflectionTexture};
    float planeOffset = 0.07f;
    Ref<Camera> reflectionCamera;
    Ref<Material> sharedMaterial;
    // Cameras already reflected this frame, by instance id.
    std::unordered_map<int, bool> renderedCameras;
    Vector3 oldPosition;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnTileRendered(const Ref<Transform>& tile, const Ref<Camera>& camera);
    void RenderReflection(const Camera& camera);

    // The plane through pos + normal x offset in view space of `worldToCamera`.
    static Vector4 CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& pos, const Vector3& normal, float offset);
    // The projection with its near plane replaced by `clip` (view space).
    static Matrix4x4 ObliqueProjection(const Matrix4x4& projection, const Vector4& clip);

private:
    void CreateReflectionCamera(const Camera& camera);
    int MaskWithoutWater() const;
};

// Gives the host's material the direction a light shines in.
class WaterSpecularDirection : public MonoBehaviour {
public:
    Ref<Transform> specularLight;
    Ref<WaterQualityHost> host;

    void Start() override;
    void Update() override;
};

// A piece of the water mesh: passes each camera about to draw it to the root's reflection and
// host.
class WaterTile : public MonoBehaviour {
public:
    Ref<WaterPlanarReflection> reflection;
    Ref<WaterQualityHost> host;

    void Start() override;
    void OnWillRenderObject() override;
};

// Vertex displacement of the water shader, on while this component is enabled.
class WaterDisplacementSwitch : public MonoBehaviour {
public:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Apply(bool on);
};

// Marks the wave objects of the water.
class WaterWaveMarker : public MonoBehaviour {};

ENGINE_REFLECT_DECLARE(WaterQualityLevel);
ENGINE_REFLECT_DECLARE(WaterQualityHost);
ENGINE_REFLECT_DECLARE(WaterPlanarReflection);
ENGINE_REFLECT_DECLARE(WaterSpecularDirection);
ENGINE_REFLECT_DECLARE(WaterTile);
ENGINE_REFLECT_DECLARE(WaterDisplacementSwitch);
ENGINE_REFLECT_DECLARE(WaterWaveMarker);

}  // namespace longhaul
