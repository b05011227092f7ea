#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/math/Mathf.h"
#include "platform/render/CullingPass.h"
#include "platform/render/RenderTexture.h"

namespace engine {

Ref<Camera> Camera::main() {
    for (const Ref<Camera>& camera : Object::FindObjectsOfType<Camera>()) {
        if (camera->enabled() && camera->CompareTag(kMainCameraTag)) return camera;
    }
    return {};
}

int Camera::pixelWidth() const {
    const int full = targetTexture ? targetTexture->width() : Screen::width();
    return std::max(1, int(std::lround(full * rect.width)));
}

int Camera::pixelHeight() const {
    const int full = targetTexture ? targetTexture->height() : Screen::height();
    return std::max(1, int(std::lround(full * rect.height)));
}

float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

void Camera::OnComponentEnable() { CullingPass::EnsureHooked(); }

float Camera::CullDistance(int layer) const {
    if (layer < 0 || layer >= int(layerCullDistances.size())) return farClipPlane;
    const float own = layerCullDistances[std::size_t(layer)];
    return own > 0.0f ? own : farClipPlane;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Ref<Transform>& t = transform();
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspect();
    const float zNear = nearClipPlane, zFar = farClipPlane == nearClipPlane ? nearClipPlane + 0.01f : farClipPlane;
    if (orthographic) {
        const float h = orthographicSize == 0.0f ? 0.01f : orthographicSize;
        return Matrix4x4::Ortho(-h * a, h * a, -h, h, zNear, zFar);
    }
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return Matrix4x4::Perspective(fov, a, zNear, zFar);
}

void Camera::Render() {
    ++renderCount_;
    if (renderHook) {
        renderHook(*this);
        return;
    }
    if (targetTexture && (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor))
        targetTexture->Fill(backgroundColor);
}

void Camera::HalfExtents(float distance, float& halfWidth, float& halfHeight) const {
    halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad) * distance;
    halfWidth = halfHeight * aspect();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position) const {
    const Ref<Transform>& t = transform();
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
    const Vector3 local((viewport.x - 0.5f) * 2.0f * halfWidth, (viewport.y - 0.5f) * 2.0f * halfHeight, viewport.z);
    const Ref<Transform>& t = transform();
    return t->position() + t->rotation() * local;
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return {origin, transform()->forward()};
    const Vector3 far = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return {origin, (far - origin).normalized()};
}

Ray Camera::ScreenPointToRay(const Vector3& position) const {
    const int fullWidth = targetTexture ? targetTexture->width() : Screen::width();
    const int fullHeight = targetTexture ? targetTexture->height() : Screen::height();
    const float left = rect.x * float(fullWidth), bottom = rect.y * float(fullHeight);
    return ViewportPointToRay(
        {(position.x - left) / float(pixelWidth()), (position.y - bottom) / float(pixelHeight()), 0.0f});
}

ENGINE_REFLECT_DEFINE(CameraClearFlags, EngineType("CameraClearFlags"), Enumerator("Skybox", CameraClearFlags::Skybox),
                      Enumerator("SolidColor", CameraClearFlags::SolidColor), Enumerator("Depth", CameraClearFlags::Depth),
                      Enumerator("Nothing", CameraClearFlags::Nothing));
ENGINE_REFLECT_DEFINE(Camera, EngineType("Camera"), Base<Behaviour>(), Field("clearFlags", &Camera::clearFlags),
                      Field("backgroundColor", &Camera::backgroundColor), Field("targetTexture", &Camera::targetTexture),
                      Field("fieldOfView", &Camera::fieldOfView), Field("orthographic", &Camera::orthographic),
                      Field("orthographicSize", &Camera::orthographicSize),
                      Field("nearClipPlane", &Camera::nearClipPlane), Field("farClipPlane", &Camera::farClipPlane),
                      Field("cullingMask", &Camera::cullingMask), Field("rect", &Camera::rect),
                      Field("depth", &Camera::depth));

}  // namespace engine
