/*
 * Gives a flat water surface its reflection and refraction views and moves its waves. When a
 * camera is about to draw the water, OnWillRenderObject settles the mode, makes or reuses the
 * textures and hidden cameras, renders the views and hands the textures to the shared material.
 * The static renderingWater flag keeps those inner renders from starting further water renders.
 * Update sets the wave vectors on the same material independently of this, while WaterWaveScroller
 * moves only the wave offsets. OnDisable destroys the textures and cameras, and a later render
 * makes them anew.
 */
#include "game/environment/WaterSurface.h"

#include <algorithm>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/io/QualitySettings.h"
#include "platform/render/GL.h"
#include "platform/render/Renderer.h"
#include "platform/render/Skybox.h"

namespace longhaul {

namespace {
ResetHook g_reset([] { WaterSurface::renderingWater = false; });

// Clears only the water bit, so that water is not drawn into its own reflection or refraction.
int WithoutWaterLayer(int mask) { return mask & ~(1 << WaterSurface::kWaterLayer); }

// Restores what a render step changed, also when a render throws.
struct RenderStepScope {
    bool restoreLights;
    int pixelLights;
    // The light count is read before it is set to 0, so the destructor has the old value to put
    // back.
    explicit RenderStepScope(bool turnOffLights)
        : restoreLights(turnOffLights), pixelLights(QualitySettings::pixelLightCount()) {
        WaterSurface::renderingWater = true;
        if (restoreLights) QualitySettings::SetPixelLightCount(0);
    }
    ~RenderStepScope() {
        if (restoreLights) QualitySettings::SetPixelLightCount(pixelLights);
        WaterSurface::renderingWater = false;
    }
    // A copy would run the destructor twice and clear renderingWater while the step is still
    // going.
    RenderStepScope(const RenderStepScope&) = delete;
    RenderStepScope& operator=(const RenderStepScope&) = delete;
};

void DestroyCameras(std::unordered_map<int, Ref<Camera>>& cameras) {
    for (auto& [id, camera] : cameras) {
        if (camera) Object::DestroyImmediate(camera->gameObject());
    }
    cameras.clear();
}
}  // namespace

// This is the shared material itself, so values set on it also reach other renderers that use it.
// Null without a renderer.
Ref<Material> WaterSurface::SharedMaterial() const {
    Ref<Renderer> renderer = GetComponent<Renderer>();
    return renderer ? renderer->sharedMaterial() : Ref<Material>();
}

// The modes are ordered by cost, so the lower one wins: Refractive asked of a material tagged
// reflective gives Reflective.
WaterRenderMode WaterSurface::GetEffectiveMode() const {
    return WaterRenderMode(std::min(int(supportedMode), int(renderMode)));
}

// A missing material or an unknown tag falls back to Simple, which needs no extra cameras or
// textures.
WaterRenderMode WaterSurface::DetectSupportedMode() const {
    Ref<Material> material = SharedMaterial();
    if (!material) return WaterRenderMode::Simple;
    const std::string tag = material->GetTag(kModeTag);
    if (tag == kRefractiveTag) return WaterRenderMode::Refractive;
    if (tag == kReflectiveTag) return WaterRenderMode::Reflective;
    return WaterRenderMode::Simple;
}

// A null auxiliary is normal, as the mode may not need that camera. View and projection matrices,
// culling mask and target are not copied here; OnWillRenderObject sets them before it renders.
void WaterSurface::CopyCameraSettings(const Camera& source, const Ref<Camera>& auxiliary) const {
    if (!auxiliary) return;
    auxiliary->clearFlags = source.clearFlags;
    auxiliary->backgroundColor = source.backgroundColor;
    if (source.clearFlags == CameraClearFlags::Skybox) {
        Ref<Skybox> sky = auxiliary->GetComponent<Skybox>();
        Ref<Skybox> sourceSky = source.GetComponent<Skybox>();
        if (sky) {
            if (sourceSky && sourceSky->material) {
                sky->SetEnabled(true);
                sky->material = sourceSky->material;
            } else {
                // Without a sky material on the source camera, one left from an earlier copy must
                // not stay in use.
                sky->SetEnabled(false);
            }
        }
    }
    auxiliary->farClipPlane = source.farClipPlane;
    auxiliary->nearClipPlane = source.nearClipPlane;
    auxiliary->orthographic = source.orthographic;
    auxiliary->fieldOfView = source.fieldOfView;
    auxiliary->SetAspect(source.aspect());
    auxiliary->orthographicSize = source.orthographicSize;
}

// The new camera is disabled so that it draws only when Render is called on it. Its hide flags
// keep it out of saved scenes and automatic cleanup, which is why OnDisable has to destroy it.
Ref<Camera> WaterSurface::MakeAuxiliaryCamera(const char* kind, const Camera& camera) {
    Ref<GameObject> go = GameObject::Create(std::string("Water ") + kind + " Camera id" + std::to_string(GetInstanceID()) +
                                            " for " + std::to_string(camera.GetInstanceID()));
    go->SetHideFlags(HideFlags::HideAndDontSave);
    Ref<Camera> auxiliary = go->AddComponent<Camera>();
    go->AddComponent<Skybox>();
    auxiliary->SetEnabled(false);
    go->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    return auxiliary;
}

// Returns the reflection camera first and the refraction camera second, null where the mode does
// without. The surface has one texture of each sort, shared by all its viewers, but a separate
// auxiliary camera for each viewing camera, keyed by instance id.
std::pair<Ref<Camera>, Ref<Camera>> WaterSurface::EnsureAuxiliaryObjects(const Camera& camera) {
    const WaterRenderMode mode = GetEffectiveMode();
    std::pair<Ref<Camera>, Ref<Camera>> result;
    if (mode == WaterRenderMode::Simple) return result;
    const auto ensureTexture = [&](Ref<RenderTexture>& texture, int& madeSize, const char* prefix) {
        // The size it was made with is remembered, so changing renderTextureSize rebuilds the
        // texture at the next render.
        if (texture && madeSize == renderTextureSize) return;
        if (texture) Object::DestroyImmediate(texture);
        texture = Object::Create<RenderTexture>(renderTextureSize, renderTextureSize, 16);
        texture->SetName(std::string(prefix) + std::to_string(GetInstanceID()));
        texture->isPowerOfTwo = true;
        texture->SetHideFlags(HideFlags::DontSave);
        madeSize = renderTextureSize;
    };
    const auto ensureCamera = [&](std::unordered_map<int, Ref<Camera>>& cameras, const char* kind) {
        // The lookup inserts a null entry for a new viewer, and the reference lets the next line
        // fill it in place.
        Ref<Camera>& auxiliary = cameras[camera.GetInstanceID()];
        if (!auxiliary) auxiliary = MakeAuxiliaryCamera(kind, camera);
        return auxiliary;
    };
    // A texture size outside what a render texture takes keeps the old one (or none).
    if (renderTextureSize < 1 || renderTextureSize > Texture2D::kMaxSize) {
        Debug::LogError("WaterSurface " + name() + ": render texture size " + std::to_string(renderTextureSize) +
                            " is outside 1.." + std::to_string(Texture2D::kMaxSize),
                        this);
        // Both cameras are still null here, so the caller skips its two renders but still selects
        // the shader keyword.
        return result;
    }
    ensureTexture(reflectionTexture, reflectionTextureSize, "__WaterReflection");
    result.first = ensureCamera(reflectionCameras, "Refl");
    if (mode == WaterRenderMode::Refractive) {
        ensureTexture(refractionTexture, refractionTextureSize, "__WaterRefraction");
        result.second = ensureCamera(refractionCameras, "Refr");
    }
    return result;
}

// Returns the water plane in the camera's space as normal and distance, so a point x on it
// satisfies n.x + w = 0. With an identity view, a point at height 2, normal up and offset 0.1, the
// result is (0, 1, 0, -2.1). A sideSign of -1 flips it to (0, -1, 0, 2.1), which keeps the other
// side.
Vector4 WaterSurface::ToCameraSpacePlane(const Camera& camera, const Vector3& point, const Vector3& normal,
                                         float sideSign) const {
    const Vector3 offsetPoint = point + normal * planeOffset;
    const Matrix4x4 m = camera.worldToCameraMatrix();
    const Vector3 p = m.MultiplyPoint(offsetPoint);
    const Vector3 n = m.MultiplyVector(normal).normalized() * sideSign;
    return {n.x, n.y, n.z, -Vector3::Dot(p, n)};
}

// Builds the mirror transform x - 2(n.x + w)n; the normal must have unit length. For a surface at
// height 2 the plane is (0, 1, 0, -2) and the second row becomes (0, -1, 0, 4), so height 5 maps
// to -5 + 4 = -1, as far below the surface as it was above.
Matrix4x4 WaterSurface::BuildReflectionMatrix(const Vector4& plane) {
    Matrix4x4 m = Matrix4x4::identity;
    const float n[3] = {plane.x, plane.y, plane.z};
    for (int row = 0; row < 3; ++row) {
        Vector4 r(0, 0, 0, -2.0f * plane.w * n[row]);
        for (int column = 0; column < 3; ++column) r[column] = (row == column ? 1.0f : 0.0f) - 2.0f * n[row] * n[column];
        m.SetRow(row, r);
    }
    m.SetRow(3, {0, 0, 0, 1});
    return m;
}

void WaterSurface::OnWillRenderObject() {
    Ref<Renderer> renderer = GetComponent<Renderer>();
    Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
    Ref<Camera> camera = Camera::current();
    // The material test comes before renderer->enabled() because a material implies a renderer.
    // The flag is shared by all water surfaces, so one surface's inner render cannot start
    // another's.
    if (!isActiveAndEnabled() || !material || !renderer->enabled() || !camera || renderingWater) return;
    // Created only after the checks: in a rejected nested call its destructor would clear the flag
    // of the outer step.
    RenderStepScope step(turnOffPixelLights);

    // Detected again on each render, so a changed material or tag takes effect without a restart.
    supportedMode = DetectSupportedMode();
    const WaterRenderMode mode = GetEffectiveMode();
    auto [reflection, refraction] = EnsureAuxiliaryObjects(*camera);
    const Vector3 pos = transform()->position();
    const Vector3 normal = transform()->up();
    CopyCameraSettings(*camera, reflection);
    CopyCameraSettings(*camera, refraction);
    // Both auxiliary cameras cull with the viewer's own frustum, since the projections set below
    // are skewed to the water plane.
    const Matrix4x4 cameraCulling = camera->projectionMatrix() * camera->worldToCameraMatrix();

    if (mode >= WaterRenderMode::Reflective && reflection) {
        // This is the same offset plane that ToCameraSpacePlane uses: height 2 and offset 0.1 give
        // d = -2.1.
        const float d = -Vector3::Dot(normal, pos) - planeOffset;
        const Matrix4x4 mirror = BuildReflectionMatrix({normal.x, normal.y, normal.z, d});
        const Vector3 oldPos = camera->transform()->position();
        const Vector3 newPos = mirror.MultiplyPoint(oldPos);
        // The mirror is applied first, then the viewer's view, so the viewer sees a mirrored
        // world. This must be set before the clip plane is computed, because ToCameraSpacePlane
        // reads the matrix back.
        reflection->SetWorldToCameraMatrix(camera->worldToCameraMatrix() * mirror);
        const Vector4 clip = ToCameraSpacePlane(*reflection, pos, normal, 1.0f);
        // The oblique projection puts the near plane on the water, so geometry below the surface
        // does not show up in the reflection.
        reflection->SetProjectionMatrix(camera->CalculateObliqueMatrix(clip));
        reflection->SetCullingMatrix(cameraCulling);
        reflection->cullingMask = WithoutWaterLayer(reflectLayers);
        reflection->targetTexture = reflectionTexture;
        const bool culling = GL::invertCulling();
        // Mirroring reverses triangle winding, and without the flip the front faces would be
        // culled. The old value is inverted rather than set to true, and the guard below restores
        // it when the block ends, even if Render throws.
        GL::SetInvertCulling(!culling);
        struct RestoreCulling {
            bool value;
            ~RestoreCulling() { GL::SetInvertCulling(value); }
        } restore{culling};
        const Ref<Transform>& t = reflection->transform();
        t->SetPosition(newPos);
        const Vector3 euler = camera->transform()->eulerAngles();
        // Negating x mirrors the pitch: a camera tilted by 30 degrees gets -30.
        t->SetEulerAngles({-euler.x, euler.y, euler.z});
        reflection->Render();
        t->SetPosition(oldPos);
        material->SetTexture(kReflectionTexture, reflectionTexture);
    }
    if (mode == WaterRenderMode::Refractive && refraction) {
        // Refraction uses the viewer's unmirrored view, so winding stays as it is. The sign -1 in
        // the clip plane keeps what lies below the water.
        refraction->SetWorldToCameraMatrix(camera->worldToCameraMatrix());
        const Vector4 clip = ToCameraSpacePlane(*refraction, pos, normal, -1.0f);
        refraction->SetProjectionMatrix(camera->CalculateObliqueMatrix(clip));
        refraction->SetCullingMatrix(cameraCulling);
        refraction->cullingMask = WithoutWaterLayer(refractLayers);
        refraction->targetTexture = refractionTexture;
        refraction->transform()->SetPositionAndRotation(camera->transform()->position(), camera->transform()->rotation());
        refraction->Render();
        material->SetTexture(kRefractionTexture, refractionTexture);
    }

    // The array order has to match the values of WaterRenderMode, as the index is compared with
    // the mode. The keywords are global shader state, so they are set on each render and exactly
    // one of the three ends up enabled.
    const std::string_view keywords[3] = {kSimpleKeyword, kReflectiveKeyword, kRefractiveKeyword};
    for (int i = 0; i < 3; ++i) {
        if (i == int(mode)) Shader::EnableKeyword(keywords[i]);
        else Shader::DisableKeyword(keywords[i]);
    }
}

// Frees what the renders made. The sizes and camera maps are reset as well, so re-enabling starts
// from nothing.
void WaterSurface::OnDisable() {
    if (reflectionTexture) Object::DestroyImmediate(reflectionTexture);
    if (refractionTexture) Object::DestroyImmediate(refractionTexture);
    reflectionTexture.reset();
    refractionTexture.reset();
    reflectionTextureSize = refractionTextureSize = 0;
    DestroyCameras(reflectionCameras);
    DestroyCameras(refractionCameras);
}

Vector4 WaterSurface::WaveScales(float scale) { return {scale, scale, scale * 0.4f, scale * 0.45f}; }

// Each offset is speed * scale * seconds / 20, reduced to -0.5..0.5; whole units can be dropped
// where the texture repeats. Speed 10, scale 0.5 and 3 seconds give 0.75, which becomes -0.25 in
// the first component. Working in double keeps the motion smooth when the level has run for long.
Vector4 WaterSurface::WaveOffsets(const Vector4& speed, float scale, double secondsSinceLoad) {
    const Vector4 scales = WaveScales(scale);
    const double t = secondsSinceLoad / 20.0;
    Vector4 offset;
    for (int i = 0; i < 4; ++i) offset[i] = float(Mathf::RemainderIEEE(double(speed[i]) * double(scales[i]) * t, 1.0));
    return offset;
}

// Speed and scale are read from the material each frame, so edits to them show at once.
void WaterSurface::Update() {
    Ref<Material> material = SharedMaterial();
    if (!material) return;
    const float scale = material->GetFloat(kWaveScale);
    material->SetVector(kWaveOffset, WaveOffsets(material->GetVector(kWaveSpeed), scale, Time::timeSinceLevelLoadAsDouble()));
    material->SetVector(kWaveScale4, WaveScales(scale));
}

// Uses one scale for all four components and wraps into 0..1, so speed 10, scale 0.5 and 3 seconds
// stay at 0.75.
Vector4 WaterWaveScroller::Offsets(const Vector4& speed, float scale, float time) {
    const float t = scale * time / 20.0f;
    Vector4 offset;
    for (int i = 0; i < 4; ++i) offset[i] = Mathf::Repeat(speed[i] * t, 1.0f);
    return offset;
}

// Runs on Time::time() instead of the time since the level loaded, and leaves kWaveScale4
// untouched.
void WaterWaveScroller::Update() {
    Ref<Renderer> renderer = GetComponent<Renderer>();
    Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
    if (!material) return;
    material->SetVector(WaterSurface::kWaveOffset,
                        Offsets(material->GetVector(WaterSurface::kWaveSpeed), material->GetFloat(WaterSurface::kWaveScale),
                                Time::time()));
}

ENGINE_REFLECT_DEFINE(WaterRenderMode, "WaterRenderMode", Enumerator("Simple", WaterRenderMode::Simple),
                      Enumerator("Reflective", WaterRenderMode::Reflective),
                      Enumerator("Refractive", WaterRenderMode::Refractive));
// Only the settings are registered; the supported mode, textures and cameras are worked out again
// while rendering.
ENGINE_REFLECT_DEFINE(WaterSurface, "WaterSurface", Base<MonoBehaviour>(), Field("renderMode", &WaterSurface::renderMode),
                      Field("turnOffPixelLights", &WaterSurface::turnOffPixelLights),
                      Field("renderTextureSize", &WaterSurface::renderTextureSize),
                      Field("planeOffset", &WaterSurface::planeOffset), Field("reflectLayers", &WaterSurface::reflectLayers),
                      Field("refractLayers", &WaterSurface::refractLayers));
ENGINE_REFLECT_DEFINE(WaterWaveScroller, "WaterWaveScroller", Base<MonoBehaviour>());

}  // namespace longhaul
