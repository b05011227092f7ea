/*
 * Finds what lies under a box-shaped object and what overlaps a single point. The ray half works
 * in two stages: Build fills the origins and hit points, and the drawing methods then only read
 * those arrays, so they show the pose of the last Build until it runs again. The point half
 * replaces its results at every update.
 */
#include "game/traffic/SensorProbes.h"

#include <limits>
#include <string>

#include "game/core/Gizmos.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace longhaul {

namespace {
const Color kOriginColor = Color::yellow;
const Color kHitColor = Color::green;
const Color kRayColor = Color::red;
const Color kOutlineColor = Color::cyan;
}  // namespace

void VehicleSensorRays::Build(const Transform& transform, float heightOffset, float rayLength, float widthScale,
                              float lengthScale, float dropScale) {
    // Looked up by name at each Build, so the rays meet only colliders on that layer.
    layerMask = LayerMask::GetMask({kLayerName});
    const Vector3 s = transform.lossyScale();
    // Half the object's height above its position plus the offset: with a scale of 2 in y and an
    // offset of 0.5 the rays start 1.5 above it.
    const Vector3 centre = transform.position() + transform.up() * (s.y * 0.5f + heightOffset);
    const Vector3 r = transform.right() * (s.x * widthScale / 2.0f);
    const Vector3 f = transform.forward() * (s.z * lengthScale / 2.0f);
    const Vector3 drop = Vector3::down * (s.y * dropScale);

    // The corners run round the footprint as right front, right rear, left rear, left front; the
    // outline methods rely on this order.
    rayOrigins = {centre, centre + r + f, centre + r - f, centre - r - f, centre - r + f};
    for (int i = 0; i < kRayCount; ++i) rayHits[i] = rayOrigins[i] + drop;

    for (int i = 0; i < kRayCount; ++i) {
        const std::vector<RaycastHit> hits =
            Physics::RaycastAll(rayOrigins[i], Vector3::down, rayLength, layerMask, QueryTriggerInteraction::Collide);
        Debug::DrawRay(rayOrigins[i], Vector3::down * rayLength, kRayColor);
        // The hits are not taken to be sorted by distance, so the smallest one is searched for;
        // the first solid hit beats the starting maximum.
        float nearest = std::numeric_limits<float>::max();
        Ref<Collider> nearestCollider;
        for (const RaycastHit& hit : hits) {
            // The query reports triggers as well, and they are dropped here so that only solid
            // surfaces count.
            if (!hit.collider || hit.collider->isTrigger()) continue;
            if (hit.distance < nearest) {
                nearest = hit.distance;
                rayHits[i] = hit.point;
                nearestCollider = hit.collider;
            }
        }
        if (nearestCollider) Debug::Log("VehicleSensorRays: ray " + std::to_string(i) + " hit " + nearestCollider->gameObject()->name());
    }
}

void VehicleSensorRays::DrawGizmos() const {
    const Vector3 half(0.5f, 0.5f, 0.5f);
    Gizmos::color = kOriginColor;
    for (const Vector3& origin : rayOrigins) Gizmos::DrawCube(origin, half);
    Gizmos::color = kHitColor;
    for (const Vector3& hit : rayHits) Gizmos::DrawCube(hit, half);
}

void VehicleSensorRays::Line(int from, int to) const {
    Gizmos::color = kOutlineColor;
    Gizmos::DrawLine(rayHits[from], rayHits[to]);
}

void VehicleSensorRays::DrawOutline() const {
    Line(1, 2);
    Line(2, 3);
    Line(3, 4);
    Line(4, 1);
}

void VehicleSensorRays::DrawDiagonals() const {
    Line(1, 3);
    Line(2, 4);
}

// The missing line is 4 to 1, so the outline stays open at the front.
void VehicleSensorRays::DrawOpenOutline() const {
    Line(1, 2);
    Line(2, 3);
    Line(3, 4);
}

// Both long sides and the front edge; the rear edge from 2 to 3 is left out.
void VehicleSensorRays::DrawSides() const {
    Line(1, 2);
    Line(3, 4);
    Line(4, 1);
}

void FreeSpaceProbe::Update() {
    const Vector3 position = transform()->position();
    touching = Physics::OverlapSphere(position, kSphereRadius, Physics::AllLayers);
    blocked = Physics::CheckBox(position, Vector3(kBoxHalfExtent, kBoxHalfExtent, kBoxHalfExtent), Quaternion::identity,
                                Physics::AllLayers);
}

ENGINE_REFLECT_DEFINE(FreeSpaceProbe, "FreeSpaceProbe", Base<MonoBehaviour>(), Field("blocked", &FreeSpaceProbe::blocked));

}  // namespace longhaul
