/*
 * Tyre marks are produced in two separate ways. SkidMarkMesh keeps sections in a ring buffer and
 * turns linked neighbours into one mesh; AddSection only marks it dirty, and RebuildMesh does the
 * work later. WheelEffects reads its wheel's ground contact in Step, derives slip, impact and
 * surface values from it, and lays marks as individual quad objects held in a queue. ExpireQuads
 * must be called separately, since Step does not remove quads by age.
 */
#include "game/vehicle/SkidMarkMesh.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/assets/Material.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace longhaul {

// ---- SkidMarkMesh ----

void SkidMarkMesh::OnEnable() { GameEvents::AddOnPlayerTruckSpawned(this, &SkidMarkMesh::OnPlayerTruckSpawned); }

void SkidMarkMesh::OnDisable() { GameEvents::RemoveOnPlayerTruckSpawned(this, &SkidMarkMesh::OnPlayerTruckSpawned); }

void SkidMarkMesh::EnsureSections() {
    // Old sections are discarded. At least one slot is kept, because the ring size is used as a
    // divisor.
    sections.assign(static_cast<size_t>(std::max(capacity, 1)), SkidMarkSection{});
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    if (!filter->sharedMesh()) filter->SetMesh(Object::Create<Mesh>());
}

// Returns a running index, not a slot, which the caller passes back as previousIndex to continue
// the strip. A result of -1 means nothing was stored, and passing it back starts a new strip.
int SkidMarkMesh::AddSection(const Vector3& position, const Vector3& normal, float intensity, int previousIndex) {
    if (sections.empty()) EnsureSections();
    intensity = std::min(intensity, 1.0f);
    if (intensity <= 0.0f) return -1;
    const int ring = static_cast<int>(sections.size());
    // With 4 slots, the section with index 5 overwrites slot 1, which held index 1.
    SkidMarkSection& s = sections[static_cast<size_t>(addedCount % ring)];
    s.position = position + normal * surfaceLift;
    s.normal = normal;
    s.intensity = intensity;
    s.previousIndex = previousIndex;
    if (previousIndex != -1) {
        SkidMarkSection& last = sections[static_cast<size_t>(previousIndex % ring)];
        // The direction across the strip is perpendicular to both the travel from the previous
        // section and the surface normal.
        const Vector3 across = Vector3::Cross(s.position - last.position, normal).normalized();
        s.leftEdge = s.position + across * (stripWidth * 0.5f);
        s.rightEdge = s.position - across * (stripWidth * 0.5f);
        s.tangent = Vector4(across.x, across.y, across.z, 1.0f);
        // A strip's first section had no travel direction when it was added, so it takes its edges
        // and tangent from the second one. Until then its slot may still hold edges from an
        // overwritten section.
        if (last.previousIndex == -1) {
            last.tangent = s.tangent;
            last.leftEdge = s.leftEdge;
            last.rightEdge = s.rightEdge;
        }
    }
    meshDirty = true;
    return addedCount++;
}

void SkidMarkMesh::RebuildMesh() {
    if (!meshDirty) return;
    meshDirty = false;
    // The vertices are written exactly as the sections store them, so the object has to sit
    // unrotated at the origin for the marks to lie where they were added.
    transform()->SetPositionAndRotation(Vector3(), Quaternion::identity);
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter) return;
    Ref<Mesh> mesh = filter->mesh();
    mesh->Clear();
    const int ring = static_cast<int>(sections.size());
    const int live = std::min(addedCount, ring);
    // A section is drawn only if it has a predecessor that has not been overwritten. With 4 slots
    // and addedCount 6, the slots hold indices 2 to 5, and a previousIndex of 3 or more passes.
    auto continues = [&](const SkidMarkSection& s) {
        return s.previousIndex != -1 && s.previousIndex > addedCount - ring;
    };
    int count = 0;
    // Counting first gives the arrays their exact size; the second pass must use the same test, or
    // j would no longer match them.
    for (int i = 0; i < live; ++i) count += continues(sections[static_cast<size_t>(i)]) ? 1 : 0;
    std::vector<Vector3> vertices(4 * static_cast<size_t>(count));
    std::vector<Vector3> normals(vertices.size());
    std::vector<Vector4> tangents(vertices.size());
    std::vector<Color> colors(vertices.size());
    std::vector<Vector2> uv(vertices.size());
    std::vector<int> triangles(6 * static_cast<size_t>(count));
    size_t j = 0;
    for (int i = 0; i < live; ++i) {
        const SkidMarkSection& cur = sections[static_cast<size_t>(i)];
        if (!continues(cur)) continue;
        const SkidMarkSection& last = sections[static_cast<size_t>(cur.previousIndex % ring)];
        const size_t v = 4 * j;
        vertices[v] = last.leftEdge;
        vertices[v + 1] = last.rightEdge;
        vertices[v + 2] = cur.leftEdge;
        vertices[v + 3] = cur.rightEdge;
        normals[v] = normals[v + 1] = last.normal;
        normals[v + 2] = normals[v + 3] = cur.normal;
        tangents[v] = tangents[v + 1] = last.tangent;
        tangents[v + 2] = tangents[v + 3] = cur.tangent;
        // Intensity is stored as the alpha of black, so a mark fades from one section's strength
        // to the next.
        colors[v] = colors[v + 1] = Color(0.0f, 0.0f, 0.0f, last.intensity);
        colors[v + 2] = colors[v + 3] = Color(0.0f, 0.0f, 0.0f, cur.intensity);
        uv[v] = Vector2(0.0f, 0.0f);
        uv[v + 1] = Vector2(1.0f, 0.0f);
        uv[v + 2] = Vector2(0.0f, 1.0f);
        uv[v + 3] = Vector2(1.0f, 1.0f);
        const int b = static_cast<int>(v);
        // The two triangles share the edge between b + 2 and b + 1; for b = 4 they are 4, 6, 5 and
        // 6, 7, 5.
        const int t[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
        std::copy(t, t + 6, triangles.begin() + static_cast<std::ptrdiff_t>(6 * j));
        ++j;
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTangents(std::move(tangents));
    mesh->SetTriangles(std::move(triangles));
    mesh->SetColors(std::move(colors));
    mesh->SetUV(std::move(uv));
}

void SkidMarkMesh::OnPlayerTruckSpawned() {
    // Numbering restarts with the emptied ring, so indices returned before the spawn must not be
    // used as previousIndex afterwards.
    addedCount = 0;
    EnsureSections();
    CareerState* manager = CareerContext::Get();
    if (!manager || !manager->playerTruck) return;
    if (Ref<VehicleChassis> chassis = manager->playerTruck->GetComponent<VehicleChassis>()) {
        // Gives the new truck's chassis this mesh.
        chassis->skidMarkMesh = MakeRef(this);
    }
}

// ---- WheelEffects ----

void WheelEffects::OnDestroy() {
    // The quads are created without a parent, so they would outlive the wheel if not destroyed
    // here.
    for (const Quad& quad : quads_) {
        if (quad.object) Object::Destroy(quad.object);
    }
    quads_.clear();
}

void WheelEffects::UpdateImpact(float drop) {
    // A load drop between the two limits becomes 0 to 1: with limits of 1000 and 5000, a drop of
    // 3000 gives 0.5 and a volume halfway between low and high. At or below the lower limit only
    // the trigger is cleared; strength and volume keep their last values.
    const float t = Mathf::InverseLerp(impactLoadLow, impactLoadHigh, drop);
    if (t > 0.0f) {
        impactStrength = t;
        impactVolume = Mathf::Lerp(impactVolumeLow, impactVolumeHigh, t);
        impactTriggered = true;
    } else {
        impactTriggered = false;
    }
}

void WheelEffects::Step() {
    // A disabled owner freezes the effects: the values of the last step stay as they were.
    if (owner && !owner->enabled()) return;
    Ref<WheelCollider> wheel = GetComponent<WheelCollider>();
    if (!wheel) return;
    wheel->GetGroundHit(groundHit);
    sidewaysSlip = Mathf::Abs(groundHit.sidewaysSlip);
    // Positive when the wheel loses load: from 8000 to 3000 the drop is 5000. lastLoad must be
    // updated after this subtraction.
    loadDrop = lastLoad - groundHit.force;
    lastLoad = groundHit.force;
    UpdateImpact(loadDrop);
    const float rpm = wheel->rpm();
    if (slipLimit <= sidewaysSlip) {
        LayQuad();
        skidding = true;
    } else if (rpm < lowRpmLimit && Input::GetAxis("Vertical") > 0.0f && marksOnThrottleAtLowRpm && groundHit.collider) {
        // Marks from throttle at low wheel speed need ground contact, whereas the branch above
        // tests the slip alone.
        LayQuad();
        skidding = true;
    } else {
        // Breaks the trail, so the next quad starts at the new contact point instead of stretching
        // back to the old one.
        continuing = false;
        skidding = false;
    }
    Ref<Rigidbody> body = GetComponentInParent<Rigidbody>();
    const float groundSpeed = body ? body->velocity().magnitude() : 0.0f;
    moving = groundSpeed > kMovingSpeed;
    surfaceContact = bool(groundHit.collider);
    // The level rises with ground speed up to 1 and is 0 while the wheel touches nothing.
    surfaceLevel = surfaceContact ? Mathf::Clamp01(groundSpeed / kSurfaceFullSpeed) : 0.0f;
    surfaceVolume = surfaceLevel * surfaceVolumeScale;
    if (particleObject) {
        if (Ref<ParticleSystem> particles = particleObject->GetComponent<ParticleSystem>()) particles->emission.enabled = moving;
    }
}

void WheelEffects::LayQuad() {
    // The oldest quad goes when the bound is reached, so a long slide keeps a bounded trail.
    while (static_cast<int>(quads_.size()) >= kMaxQuads) {
        if (quads_.front().object) Object::Destroy(quads_.front().object);
        quads_.pop_front();
    }
    Ref<GameObject> object = GameObject::Create("SkidQuad");
    Ref<MeshFilter> filter = object->AddComponent<MeshFilter>();
    Ref<MeshRenderer> renderer = object->AddComponent<MeshRenderer>();
    const Quaternion r = Quaternion::Euler(transform()->eulerAngles());
    // The two edge points lie halfWidth to either side of the contact in the wheel's rotation,
    // lifted by kQuadLift.
    const Vector3 a = groundHit.point + r * Vector3(halfWidth, kQuadLift, 0.0f);
    const Vector3 b = groundHit.point + r * Vector3(-halfWidth, kQuadLift, 0.0f);
    Vector3 corners[4];
    if (continuing) {
        // lastEdges holds the previous b and a in that order, so swapping them puts both a points
        // on one side and both b points on the other, and the quad does not twist.
        corners[0] = lastEdges[1];
        corners[1] = lastEdges[0];
        corners[2] = b;
        corners[3] = a;
    } else {
        // The first quad of a trail has no length; it serves to record the edges from which the
        // next one continues.
        corners[0] = a;
        corners[1] = b;
        corners[2] = b;
        corners[3] = a;
        continuing = true;
    }
    lastEdges[0] = corners[2];
    lastEdges[1] = corners[3];
    Ref<Mesh> mesh = filter->mesh();
    mesh->SetVertices({corners[0], corners[1], corners[2], corners[3]});
    mesh->SetTriangles({0, 1, 2, 2, 3, 0});
    mesh->RecalculateNormals();
    mesh->SetUV({Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f)});
    renderer->SetSharedMaterial(markMaterial);
    quads_.push_back({object, Time::timeAsDouble()});
}

void WheelEffects::ExpireQuads() {
    const double now = Time::timeAsDouble();
    // Quads are queued in order of birth, so checking can stop at the first one still young
    // enough. Entries whose object is already gone are dropped when they reach the front.
    while (!quads_.empty() && (!quads_.front().object || now - quads_.front().bornAt >= kQuadLifetime)) {
        if (quads_.front().object) Object::Destroy(quads_.front().object);
        quads_.pop_front();
    }
}

ENGINE_REFLECT_DEFINE(SkidMarkMesh, "SkidMarkMesh", Base<MonoBehaviour>(), Field("capacity", &SkidMarkMesh::capacity),
                      Field("stripWidth", &SkidMarkMesh::stripWidth), Field("surfaceLift", &SkidMarkMesh::surfaceLift));
ENGINE_REFLECT_DEFINE(WheelEffects, "WheelEffects", Base<MonoBehaviour>(),
                      Field("impactLoadLow", &WheelEffects::impactLoadLow),
                      Field("impactLoadHigh", &WheelEffects::impactLoadHigh),
                      Field("impactVolumeLow", &WheelEffects::impactVolumeLow),
                      Field("impactVolumeHigh", &WheelEffects::impactVolumeHigh),
                      Field("lowRpmLimit", &WheelEffects::lowRpmLimit),
                      Field("marksOnThrottleAtLowRpm", &WheelEffects::marksOnThrottleAtLowRpm),
                      Field("slipLimit", &WheelEffects::slipLimit), Field("halfWidth", &WheelEffects::halfWidth),
                      Field("markMaterial", &WheelEffects::markMaterial),
                      Field("particleObject", &WheelEffects::particleObject));

}  // namespace longhaul
