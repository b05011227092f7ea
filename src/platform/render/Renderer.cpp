/*
 * Gives renderers their material slots, world bounds and a headless visibility test. Two parallel
 * lists carry the slots: the material, and whether this renderer owns it. Setters write both, and
 * a read through material or materials swaps a shared entry for a copy. For visibility, the
 * virtual LocalBounds supplies a local box, bounds carries it into the world, and isVisible tests
 * that box against the enabled cameras.
 */
#include "platform/render/Renderer.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace engine {

Bounds TransformBounds(const Bounds& local, const Matrix4x4& matrix) {
    const Vector3 min = local.min(), max = local.max();
    // Starts as a point on the first transformed corner, so the result holds nothing but the
    // extent of the eight corners.
    Bounds world(matrix.MultiplyPoint3x4(min), Vector3::zero);
    // The three bits of corner choose max or min per axis: 5 is binary 101, which takes max.x,
    // min.y and max.z. Corner 0 is already in the box.
    for (int corner = 1; corner < 8; ++corner) {
        const Vector3 point(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
        world.Encapsulate(matrix.MultiplyPoint3x4(point));
    }
    return world;
}

Ref<Material> Renderer::sharedMaterial() const { return materials_.empty() ? Ref<Material>() : materials_.front(); }

void Renderer::SetSharedMaterial(const Ref<Material>& material) {
    if (materials_.empty()) {
        materials_.push_back(material);
        own_.push_back(false);
        return;
    }
    materials_.front() = material;
    own_.front() = false;
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
    materials_ = std::move(materials);
    // own_ must keep the same length as materials_, since OwnMaterial indexes both with one slot
    // number.
    own_.assign(materials_.size(), false);
}

Ref<Material> Renderer::OwnMaterial(size_t slot) {
    Ref<Material>& held = materials_[slot];
    // An empty slot has nothing to copy, and an owned one was copied or handed over before, so
    // repeated reads return the same material.
    if (!held || own_[slot]) return held;
    Ref<Material> copy = Object::Create<Material>(*held);
    copy->SetName(held->name() + " (Instance)");
    held = copy;
    own_[slot] = true;
    return held;
}

Ref<Material> Renderer::material() { return materials_.empty() ? Ref<Material>() : OwnMaterial(0); }

void Renderer::SetMaterial(const Ref<Material>& material) {
    SetSharedMaterial(material);
    // Has to follow SetSharedMaterial, which makes sure the first slot exists but marks it as
    // shared.
    own_.front() = true;
}

std::vector<Ref<Material>> Renderer::materials() {
    for (size_t slot = 0; slot < materials_.size(); ++slot) OwnMaterial(slot);
    return materials_;
}

void Renderer::SetMaterials(std::vector<Ref<Material>> materials) {
    materials_ = std::move(materials);
    own_.assign(materials_.size(), true);
}

bool Renderer::LocalBounds(Bounds&) const { return false; }

Bounds Renderer::bounds() const {
    Bounds local;
    if (!LocalBounds(local)) return Bounds(transform()->position(), Vector3::zero);
    return TransformBounds(local, transform()->localToWorldMatrix());
}

namespace {

// Whether a world box meets the camera's view volume: the box is out only when all its corners lie
// beyond one of the six planes (a box that straddles a corner of the volume counts as seen).
bool BoxInView(const Camera& camera, const Bounds& box) {
    const Transform& eye = *camera.transform();
    const Quaternion toCamera = Quaternion::Inverse(eye.rotation());
    const Vector3 origin = eye.position();
    // For a perspective camera this is half the view's height at distance 1: a field of view of 60
    // degrees gives tan(30 degrees) = 0.577, so at p.z = 10 the limit h is 5.77.
    float halfHeight = camera.orthographic ? camera.orthographicSize : std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    float halfWidth = halfHeight * camera.aspect();
    int outside[6] = {0, 0, 0, 0, 0, 0};
    const Vector3 min = box.min(), max = box.max();
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 world(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
        const Vector3 p = toCamera * (world - origin);
        const float w = camera.orthographic ? halfWidth : halfWidth * p.z;
        const float h = camera.orthographic ? halfHeight : halfHeight * p.z;
        // Behind the eye p.z is negative and so are w and h, which keeps the side tests on the
        // same slanted planes carried on through the eye. One corner can count against several
        // planes.
        if (p.z < camera.nearClipPlane) ++outside[0];
        if (p.z > camera.farClipPlane) ++outside[1];
        if (p.x < -w) ++outside[2];
        if (p.x > w) ++outside[3];
        if (p.y < -h) ++outside[4];
        if (p.y > h) ++outside[5];
    }
    for (int plane : outside) {
        if (plane == 8) return false;
    }
    return true;
}

}  // namespace

bool Renderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    const Bounds box = bounds();
    for (const Ref<Camera>& camera : Object::FindObjectsOfType<Camera>()) {
        if (camera && camera->isActiveAndEnabled() && BoxInView(*camera, box)) return true;
    }
    return false;
}

ENGINE_REFLECT_DEFINE(ShadowCastingMode, EngineType("ShadowCastingMode"), Enumerator("Off", ShadowCastingMode::Off),
                      Enumerator("On", ShadowCastingMode::On), Enumerator("TwoSided", ShadowCastingMode::TwoSided),
                      Enumerator("ShadowsOnly", ShadowCastingMode::ShadowsOnly));
ENGINE_REFLECT_DEFINE(Renderer, EngineType("Renderer"), Base<Behaviour>(),
                      Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials),
                      Field("shadowCastingMode", &Renderer::shadowCastingMode),
                      Field("receiveShadows", &Renderer::receiveShadows));

}  // namespace engine
