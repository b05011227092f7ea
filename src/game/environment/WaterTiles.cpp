/*
 * Draws tiled water by collecting per-camera work from the tiles and doing it once at the root. A
 * tile about to be drawn hands the current camera first to the reflection, which renders a
 * mirrored view at most once per camera between two LateUpdates, then to the quality host, which
 * asks that camera for depth when edges blend. Results reach the shader through one shared
 * material and through global keywords, switched in opposing pairs so that one of each pair is on.
 * The mirrored view needs its matrices in order: view first, then the clip plane taken from it,
 * then the projection.
 */
#include "game/environment/WaterTiles.h"

#include <algorithm>

#include "game/environment/WaterSurface.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/io/SystemInfo.h"
#include "platform/math/LayerMask.h"
#include "platform/render/GL.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Skybox.h"

namespace longhaul {

// Low and any value outside the enum share the default, 201.
int WaterQualityHost::MaximumLodOf(WaterQualityLevel quality) {
    switch (quality) {
        case WaterQualityLevel::High: return 501;
        case WaterQualityLevel::Medium: return 301;
        default: return 201;
    }
}

// Runs every frame from Update while there is a material, so a changed quality or edgeBlend takes
// effect without a restart. The depth format test must come first: it clears the edgeBlend field
// itself, which the keyword choice below and OnTileRendered both read.
void WaterQualityHost::ApplyQuality() {
    if (sharedMaterial && sharedMaterial->shader) sharedMaterial->shader->maximumLOD = MaximumLodOf(quality);
    if (!SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::Depth)) edgeBlend = false;
    if (edgeBlend) {
        Shader::EnableKeyword(water_keys::kEdgeBlendOn);
        Shader::DisableKeyword(water_keys::kEdgeBlendOff);
        // Or-ing the flag in keeps the depth modes other code has asked of the main camera.
        if (Ref<Camera> main = Camera::main()) main->depthTextureMode |= DepthTextureMode::Depth;
    } else {
        Shader::EnableKeyword(water_keys::kEdgeBlendOff);
        Shader::DisableKeyword(water_keys::kEdgeBlendOn);
    }
}

void WaterQualityHost::Update() {
    if (sharedMaterial) ApplyQuality();
}

// ApplyQuality only covers the main camera; any other camera that draws a tile gets its depth
// texture requested here.
void WaterQualityHost::OnTileRendered(const Ref<Transform>& /*tile*/, const Ref<Camera>& camera) {
    if (camera && edgeBlend) camera->depthTextureMode |= DepthTextureMode::Depth;
}

void WaterPlanarReflection::Start() {
    if (Ref<WaterQualityHost> host = GetComponent<WaterQualityHost>()) sharedMaterial = host->sharedMaterial;
}

// Keywords are global, so both halves of the pair change together; OnDisable swaps them back.
void WaterPlanarReflection::OnEnable() {
    Shader::EnableKeyword(water_keys::kReflective);
    Shader::DisableKeyword(water_keys::kSimple);
}

void WaterPlanarReflection::OnDisable() {
    Shader::EnableKeyword(water_keys::kSimple);
    Shader::DisableKeyword(water_keys::kReflective);
}

// Forgetting the served cameras lets each one render a fresh reflection the next time it draws a
// tile.
void WaterPlanarReflection::LateUpdate() { renderedCameras.clear(); }

// An unknown layer name gives a negative index, which must not be shifted by, so the mask is then
// used unchanged. For layer 4 the cleared bit is 16, and a mask of -1 becomes -17.
int WaterPlanarReflection::MaskWithoutWater() const {
    const int layer = LayerMask::NameToLayer(water_keys::kWaterLayerName);
    return layer >= 0 ? reflectionMask & ~(1 << layer) : reflectionMask;
}

// Looks the object up by name first, so an existing one is reused rather than doubled. It is
// called only while reflectionCamera is empty, so the first camera served decides the name and the
// texture size.
void WaterPlanarReflection::CreateReflectionCamera(const Camera& camera) {
    const std::string objectName = gameObject()->name() + " ReflectionCamera " + camera.name();
    Ref<GameObject> go = GameObject::Find(objectName);
    if (!go) go = GameObject::Create(objectName);
    Ref<Camera> auxiliary = go->GetComponent<Camera>();
    if (!auxiliary) auxiliary = go->AddComponent<Camera>();
    auxiliary->backgroundColor = clearColor;
    auxiliary->clearFlags = reflectSkybox ? CameraClearFlags::Skybox : CameraClearFlags::SolidColor;
    auxiliary->cullingMask = MaskWithoutWater();
    auxiliary->backgroundColor = Color(0, 0, 0, 0);
    // Disabled, so the camera draws only when RenderReflection calls Render on it.
    auxiliary->SetEnabled(false);
    // A reused camera keeps the texture it has. A new one is half size: a 1920 x 1080 view gets
    // 960 x 540.
    if (!auxiliary->targetTexture) {
        // A camera of one pixel still gets a texture of one.
        const int width = std::max(1, camera.pixelWidth() / 2), height = std::max(1, camera.pixelHeight() / 2);
        Ref<RenderTexture> texture = Object::Create<RenderTexture>(width, height, 24);
        texture->SetHideFlags(HideFlags::DontSave);
        auxiliary->targetTexture = texture;
    }
    reflectionCamera = auxiliary;
}

void WaterPlanarReflection::OnTileRendered(const Ref<Transform>& /*tile*/, const Ref<Camera>& camera) {
    // The reflection camera's own render may reach a tile (a mask that lets water in): it does
    // not reflect itself.
    if (!camera || camera == reflectionCamera) return;
    // try_emplace adds false for a camera not seen since the last LateUpdate and otherwise returns
    // the stored flag, so many tiles cause one render.
    bool& done = renderedCameras.try_emplace(camera->GetInstanceID(), false).first->second;
    if (!done) {
        if (!reflectionCamera) CreateReflectionCamera(*camera);
        RenderReflection(*camera);
        renderedCameras[camera->GetInstanceID()] = true;
    }
    // Done on every call, also when the view was already rendered, so the material has the texture
    // before the tile is drawn.
    if (reflectionCamera && sharedMaterial) sharedMaterial->SetTexture(reflectionSampler, reflectionCamera->targetTexture);
}

// The result (n, d) is zero for points on the plane. With an identity matrix, pos (0, 2, 0),
// normal up and offset 0.07 it is (0, 1, 0, -2.07).
Vector4 WaterPlanarReflection::CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& pos, const Vector3& normal,
                                                float offset) {
    const Vector3 p = worldToCamera.MultiplyPoint(pos + normal * offset);
    const Vector3 n = worldToCamera.MultiplyVector(normal).normalized();
    return {n.x, n.y, n.z, -Vector3::Dot(p, n)};
}

// q is the view-space point that projects to the far corner on the clip plane's positive side.
// Scaling the plane so that its product with q is 2 and subtracting row 3 makes z + w equal the
// plane's value, so the near plane z = -w falls on the clip plane. At q, w is 1 and z is 2 - 1 =
// 1, so that corner stays on the far plane. A zero product cannot be scaled, and the projection is
// returned as it was.
Matrix4x4 WaterPlanarReflection::ObliqueProjection(const Matrix4x4& projection, const Vector4& clip) {
    const auto sign = [](float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); };
    const Vector4 q = projection.inverse() * Vector4(sign(clip.x), sign(clip.y), 1.0f, 1.0f);
    const float dot = Vector4::Dot(clip, q);
    if (dot == 0.0f) return projection;
    const Vector4 c = clip * (2.0f / dot);
    Matrix4x4 result = projection;
    result.SetRow(2, c - projection.GetRow(3));
    return result;
}

void WaterPlanarReflection::RenderReflection(const Camera& camera) {
    if (!reflectionCamera || !sharedMaterial || !sharedMaterial->HasProperty(reflectionSampler)) return;
    Camera& aux = *reflectionCamera;
    aux.cullingMask = MaskWithoutWater();
    aux.depthTextureMode = DepthTextureMode::None;
    aux.backgroundColor = Color(0, 0, 0, 0);
    aux.clearFlags = CameraClearFlags::SolidColor;
    aux.backgroundColor = clearColor;
    aux.clearFlags = reflectSkybox ? CameraClearFlags::Skybox : CameraClearFlags::SolidColor;
    // A camera may carry its own sky; its material is copied over so the mirrored view shows the
    // same one.
    if (reflectSkybox) {
        if (Ref<Skybox> sky = camera.GetComponent<Skybox>()) {
            Ref<Skybox> own = aux.GetComponent<Skybox>();
            if (!own) own = aux.gameObject()->AddComponent<Skybox>();
            own->material = sky->material;
        }
    }
    // Mirroring reverses the winding of triangles, so without this the front faces would be
    // culled. The guard's destructor turns it off again however the function is left.
    GL::SetInvertCulling(true);
    struct RestoreCulling {
        ~RestoreCulling() { GL::SetInvertCulling(false); }
    } restore;
    const Ref<Transform>& t = aux.transform();
    const Vector3 euler = camera.transform()->eulerAngles();
    t->SetEulerAngles({-euler.x, euler.y, euler.z});
    t->SetPosition(camera.transform()->position());

    const Vector3 pos = transform()->position();
    const Vector3 normal = transform()->up();
    // Offset for the plane equation n.x + d = 0. For water at height 2 and planeOffset 0.07, d is
    // -2.07, and a camera at height 5 is mirrored to 4.14 - 5 = -0.86.
    const float d = -Vector3::Dot(normal, pos) - planeOffset;
    const Matrix4x4 reflection = WaterSurface::BuildReflectionMatrix({normal.x, normal.y, normal.z, d});
    oldPosition = camera.transform()->position();
    const Vector3 newPos = reflection.MultiplyPoint(oldPosition);
    // The reflection is on the right, so world points are mirrored first and then seen through the
    // camera's own view.
    aux.SetWorldToCameraMatrix(camera.worldToCameraMatrix() * reflection);
    // Must follow the line above, since the plane is needed in the mirrored view's space. It uses
    // the same planeOffset as the reflection, so the cut lies on the mirror plane and what is
    // under the water does not block the view.
    const Vector4 clip = CameraSpacePlane(aux.worldToCameraMatrix(), pos, normal, planeOffset);
    aux.SetProjectionMatrix(ObliqueProjection(camera.projectionMatrix(), clip));
    t->SetPosition(newPos);
    t->SetEulerAngles({-euler.x, euler.y, euler.z});
    aux.Render();
}

void WaterSpecularDirection::Start() { host = GetComponent<WaterQualityHost>(); }

// A missing host is looked up again each frame. A sun found here is stored in specularLight, so it
// is kept for later frames.
void WaterSpecularDirection::Update() {
    if (!host) host = GetComponent<WaterQualityHost>();
    // The water lives in world tiles, the sun in the world scene: without a light of its own the
    // direction follows the sun the scene is drawn with.
    if (!specularLight) {
        if (const Ref<Light> sun = RenderSettings::ActiveSun()) specularLight = sun->transform();
    }
    if (!specularLight || !host || !host->sharedMaterial) return;
    const Vector3 forward = specularLight->forward();
    // The zero w marks a direction rather than a position.
    host->sharedMaterial->SetVector(water_keys::kLightDirection, {forward.x, forward.y, forward.z, 0.0f});
}

// A tile without a parent looks on its own object. References already set are kept, and ones not
// found stay null and are skipped when rendering.
void WaterTile::Start() {
    Ref<Transform> parent = transform()->parent();
    const Ref<GameObject> source = parent ? parent->gameObject() : gameObject();
    if (!reflection) reflection = source->GetComponent<WaterPlanarReflection>();
    if (!host) host = source->GetComponent<WaterQualityHost>();
}

// The camera is read once, before the reflection's nested render, so both receivers get the same
// one.
void WaterTile::OnWillRenderObject() {
    const Ref<Camera> camera = Camera::current();
    if (reflection) reflection->OnTileRendered(transform(), camera);
    if (host) host->OnTileRendered(transform(), camera);
}

// Static and global: the last call decides for every material using these keywords.
void WaterDisplacementSwitch::Apply(bool on) {
    Shader::EnableKeyword(on ? water_keys::kDisplacementOn : water_keys::kDisplacementOff);
    Shader::DisableKeyword(on ? water_keys::kDisplacementOff : water_keys::kDisplacementOn);
}

void WaterDisplacementSwitch::Start() { Apply(enabled()); }

void WaterDisplacementSwitch::OnEnable() { Apply(true); }

void WaterDisplacementSwitch::OnDisable() { Apply(false); }

ENGINE_REFLECT_DEFINE(WaterQualityLevel, "WaterQualityLevel", Enumerator("Low", WaterQualityLevel::Low),
                      Enumerator("Medium", WaterQualityLevel::Medium), Enumerator("High", WaterQualityLevel::High));
ENGINE_REFLECT_DEFINE(WaterQualityHost, "WaterQualityHost", Base<MonoBehaviour>(),
                      Field("sharedMaterial", &WaterQualityHost::sharedMaterial), Field("quality", &WaterQualityHost::quality),
                      Field("edgeBlend", &WaterQualityHost::edgeBlend));
// sharedMaterial is not registered, as Start takes it from the host; the camera and the served set
// are run-time state.
ENGINE_REFLECT_DEFINE(WaterPlanarReflection, "WaterPlanarReflection", Base<MonoBehaviour>(),
                      Field("reflectionMask", &WaterPlanarReflection::reflectionMask),
                      Field("reflectSkybox", &WaterPlanarReflection::reflectSkybox),
                      Field("clearColor", &WaterPlanarReflection::clearColor),
                      Field("reflectionSampler", &WaterPlanarReflection::reflectionSampler),
                      Field("planeOffset", &WaterPlanarReflection::planeOffset));
ENGINE_REFLECT_DEFINE(WaterSpecularDirection, "WaterSpecularDirection", Base<MonoBehaviour>(),
                      Field("specularLight", &WaterSpecularDirection::specularLight));
// No fields are registered: Start finds both references.
ENGINE_REFLECT_DEFINE(WaterTile, "WaterTile", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(WaterDisplacementSwitch, "WaterDisplacementSwitch", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(WaterWaveMarker, "WaterWaveMarker", Base<MonoBehaviour>());

}  // namespace longhaul
