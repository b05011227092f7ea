/*
 * Derives a camera's matrices from its transform and settings, converts points and rays between
 * world, viewport and screen space, and runs single renders. A render snapshots the camera's state
 * into a record, has CullingPass gather the visible renderers, notifies their behaviours, then
 * draws through the hook or fills the target. The current camera, nesting depth and records are
 * shared by all cameras through State(), and a scope object restores the previous camera when a
 * nested render ends. Point conversions work from the transform and lens fields, so matrices set
 * by hand do not affect them.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/render/CullingPass.h"
#include "platform/render/GL.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {
struct RenderState {
    Camera* current = nullptr;
    int nesting = 0;
    std::vector<CameraRenderRecord> records;
};

// The state is built on first call, so static initialisers in other sources can use it whatever
// their order.
RenderState& State() {
    static RenderState state;
    return state;
}

ResetHook g_reset([] {
    RenderState& state = State();
    state.current = nullptr;
    state.nesting = 0;
    state.records.clear();
});
}  // namespace

// The initialiser saves the old camera before the body overwrites it. When A's render starts B's,
// current() goes A, B, then A again, provided scopes end in reverse order of creation.
Camera::CurrentScope::CurrentScope(Camera* camera) : previous_(State().current) { State().current = camera; }

Camera::CurrentScope::~CurrentScope() { State().current = previous_; }

Ref<Camera> Camera::current() { return MakeRef(State().current); }

const std::vector<CameraRenderRecord>& Camera::renderRecords() { return State().records; }

void Camera::ClearRenderRecords() { State().records.clear(); }

Ref<Camera> Camera::main() {
    for (const Ref<Camera>& camera : Object::FindObjectsOfType<Camera>()) {
        if (camera->enabled() && camera->CompareTag(kMainCameraTag)) return camera;
    }
    return {};
}

// At least one pixel, so aspect() never divides by zero. A 1920 pixel target with a rect width of
// 0.5 gives 960; halves round away from zero, so 101 pixels give 51.
int Camera::pixelWidth() const {
    const int full = targetTexture ? targetTexture->width() : Screen::width();
    return std::max(1, int(std::lround(full * rect.width)));
}

int Camera::pixelHeight() const {
    const int full = targetTexture ? targetTexture->height() : Screen::height();
    return std::max(1, int(std::lround(full * rect.height)));
}

float Camera::aspect() const { return aspect_ ? *aspect_ : float(pixelWidth()) / float(pixelHeight()); }

void Camera::OnComponentEnable() { CullingPass::EnsureHooked(); }

// A layer outside the array, or an entry of zero or less, falls back to the far plane. A positive
// entry is returned as it is, even beyond that plane.
float Camera::CullDistance(int layer) const {
    if (layer < 0 || layer >= int(layerCullDistances.size())) return farClipPlane;
    const float own = layerCullDistances[std::size_t(layer)];
    return own > 0.0f ? own : farClipPlane;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (worldToCamera_) return *worldToCamera_;
    const Ref<Transform>& t = transform();
    // The inverse runs first and gives local space with forward at +z; the scale then flips z, so
    // a point 5 units ahead ends at z = -5. Passing Vector3::one keeps the transform's scale out
    // of the view.
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projection_) return *projection_;
    const float a = aspect();
    // Equal clip planes would make the depth range zero and the matrix divide by it, so the far
    // plane is moved out by 0.01. A zero orthographic size is replaced below for the same reason.
    const float zNear = nearClipPlane, zFar = farClipPlane == nearClipPlane ? nearClipPlane + 0.01f : farClipPlane;
    if (orthographic) {
        const float h = orthographicSize == 0.0f ? 0.01f : orthographicSize;
        // Size 5 with aspect 2 spans -10..10 across and -5..5 up.
        return Matrix4x4::Ortho(-h * a, h * a, -h, h, zNear, zFar);
    }
    // The tangent of half the angle is zero at 0 degrees and unbounded at 180, so the angle stays
    // inside both.
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return Matrix4x4::Perspective(fov, a, zNear, zFar);
}

Matrix4x4 Camera::cullingMatrix() const {
    if (culling_) return *culling_;
    // World-to-camera applies first, then projection. A projection set by hand therefore changes
    // culling too, unless a culling matrix is set as well.
    return projectionMatrix() * worldToCameraMatrix();
}

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    Matrix4x4 projection = projectionMatrix();
    const auto sign = [](float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); };
    // The corner of the view volume opposite the plane, in camera space; scaling the plane so that
    // this corner lands on the far plane keeps the far plane in place.
    const Vector4 corner = projection.inverse() * Vector4(sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f);
    const float dot = Vector4::Dot(clipPlane, corner);
    if (dot == 0.0f) {
        Debug::LogError("Camera.CalculateObliqueMatrix: the clip plane passes through the view's far corner");
        return projection;
    }
    // Clip depth becomes c·p - w. On the plane c·p is 0, so depth is -w, the near limit; at the
    // corner c·p is 2 and w is 1, so depth is 1, the far limit.
    const Vector4 c = clipPlane * (2.0f / dot);
    projection.SetRow(2, c - projection.GetRow(3));
    return projection;
}

void Camera::Render() {
    if (rendering_) {
        Debug::LogError("Camera " + name() + ": rendering from inside its own render is refused", this);
        return;
    }
    // Refused calls return before this, so they are not counted.
    ++renderCount_;
    RenderState& state = State();
    // Undoes the render's state on every exit, including the early return after the hook and an
    // exception. The scope member is destroyed after the destructor body, so current() is restored
    // last.
    struct Guard {
        Camera& camera;
        RenderState& state;
        CurrentScope scope;
        Guard(Camera& c, RenderState& s) : camera(c), state(s), scope(&c) {
            camera.rendering_ = true;
            ++state.nesting;
        }
        ~Guard() {
            camera.rendering_ = false;
            --state.nesting;
        }
    } guard(*this, state);

    CameraRenderRecord record;
    record.camera = MakeRef(this);
    // The guard has already counted this render, so an outermost one records 0 and one started
    // inside it records 1.
    record.nesting = state.nesting - 1;
    record.worldToCameraMatrix = worldToCameraMatrix();
    record.projectionMatrix = projectionMatrix();
    record.cullingMatrix = cullingMatrix();
    record.position = transform()->position();
    record.cullingMask = cullingMask;
    record.clearFlags = clearFlags;
    record.backgroundColor = backgroundColor;
    record.target = targetTexture;
    record.invertCulling = GL::invertCulling();
    record.pixelLightCount = QualitySettings::pixelLightCount();
    // A list local to this call, so an explicit render leaves the lists behind
    // CullingPass::Visible alone.
    std::vector<Renderer*> visible;
    CullingPass::Cull(*this, visible);
    record.visibleCount = int(visible.size());
    if (int(state.records.size()) >= kRenderRecordLimit) state.records.erase(state.records.begin());
    // Stored before the behaviours are notified: they may change the camera or render others, and
    // a nested render's record must follow its outer one.
    state.records.push_back(std::move(record));

    CullingPass::SendWillRenderObject(*this, visible);
    if (renderHook) {
        renderHook(*this);
        return;
    }
    if (targetTexture && (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor))
        targetTexture->Fill(backgroundColor);
}

void Camera::HalfExtents(float distance, float& halfWidth, float& halfHeight) const {
    // With a 60 degree view at distance 10, the half height is tan(30°) × 10, about 5.77.
    // Orthographic extents ignore the distance; a negative distance gives negative perspective
    // extents.
    halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) * distance;
    halfWidth = halfHeight * aspect();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position) const {
    const Ref<Transform>& t = transform();
    // Local z is positive ahead of the camera, unlike in worldToCameraMatrix().
    const Vector3 local = Quaternion::Inverse(t->rotation()) * (position - t->position());
    float halfWidth = 0.0f, halfHeight = 0.0f;
    HalfExtents(local.z, halfWidth, halfHeight);
    // A point in the camera's own plane has no place in a perspective view.
    if (halfWidth == 0.0f || halfHeight == 0.0f) return {0.5f, 0.5f, local.z};
    return {0.5f + local.x / (2.0f * halfWidth), 0.5f + local.y / (2.0f * halfHeight), local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    float halfWidth = 0.0f, halfHeight = 0.0f;
    HalfExtents(viewport.z, halfWidth, halfHeight);
    // Inverts WorldToViewportPoint: x = 0.75 with a half width of 10 gives local x = 0.25 × 2 × 10
    // = 5.
    const Vector3 local((viewport.x - 0.5f) * 2.0f * halfWidth, (viewport.y - 0.5f) * 2.0f * halfHeight, viewport.z);
    const Ref<Transform>& t = transform();
    return t->position() + t->rotation() * local;
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return {origin, transform()->forward()};
    // A second point one unit deeper on the same line of sight gives the direction, which works
    // even with a near distance of 0. Orthographic rays are parallel and need only the forward
    // axis.
    const Vector3 far = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return {origin, (far - origin).normalized()};
}

Ray Camera::ScreenPointToRay(const Vector3& position) const {
    const int fullWidth = targetTexture ? targetTexture->width() : Screen::width();
    const int fullHeight = targetTexture ? targetTexture->height() : Screen::height();
    // With a 1920 pixel target and a rect starting at 0.5 and 0.5 wide, left is 960, so pixel 1440
    // maps to (1440 - 960) / 960 = 0.5. Pixels outside the rect map outside 0..1 and are not
    // clamped.
    const float left = rect.x * float(fullWidth), bottom = rect.y * float(fullHeight);
    return ViewportPointToRay(
        {(position.x - left) / float(pixelWidth()), (position.y - bottom) / float(pixelHeight()), 0.0f});
}

ENGINE_REFLECT_DEFINE(CameraClearFlags, EngineType("CameraClearFlags"), Enumerator("Skybox", CameraClearFlags::Skybox),
                      Enumerator("SolidColor", CameraClearFlags::SolidColor), Enumerator("Depth", CameraClearFlags::Depth),
                      Enumerator("Nothing", CameraClearFlags::Nothing));
ENGINE_REFLECT_DEFINE(DepthTextureMode, "DepthTextureMode", Enumerator("None", DepthTextureMode::None),
                      Enumerator("Depth", DepthTextureMode::Depth),
                      Enumerator("DepthNormals", DepthTextureMode::DepthNormals),
                      Enumerator("MotionVectors", DepthTextureMode::MotionVectors));
ENGINE_REFLECT_DEFINE(Camera, EngineType("Camera"), Base<Behaviour>(), Field("clearFlags", &Camera::clearFlags),
                      Field("backgroundColor", &Camera::backgroundColor), Field("targetTexture", &Camera::targetTexture),
                      Field("fieldOfView", &Camera::fieldOfView), Field("orthographic", &Camera::orthographic),
                      Field("orthographicSize", &Camera::orthographicSize),
                      Field("nearClipPlane", &Camera::nearClipPlane), Field("farClipPlane", &Camera::farClipPlane),
                      Field("cullingMask", &Camera::cullingMask), Field("rect", &Camera::rect),
                      Field("depth", &Camera::depth), Field("depthTextureMode", &Camera::depthTextureMode));

}  // namespace engine
