/*
 * Turns the contacts of a collision into vertex offsets and, on request, eases the vertices back
 * to the shape stored at the start. CollectMeshes comes first: it fills the lists, layers and
 * cached references that the later calls read. OnImpact works out one impact vector in the truck's
 * space and sends the meshes through DeformMesh, while RepairStep moves them back a fraction per
 * update. restVertices matches meshFilters by index, so the two lists must change together. The
 * flag undamaged links both paths: an impact clears it, and a finished repair sets it.
 */
#include "game/vehicle/VehicleDamageDeformer.h"

#include <cmath>

#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/assets/Mesh.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/EngineObjects.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// Normals and bounds are derived from the vertices, so a vertex change ends here; without it,
// lighting and culling would follow the former shape.
void Finish(Mesh& mesh) {
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
}

// Builds a separate mesh so that the given shape is not written to. The triangles index into the
// vertices, so the new list must keep the shape's vertex count and order.
Ref<Mesh> CopyWith(const Mesh& shape, std::vector<Vector3> vertices) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(shape.triangles());
    Finish(*mesh);
    return mesh;
}

}  // namespace

void VehicleDamageDeformer::CollectMeshes() {
    cachedTransform = transform();
    body = GetComponent<Rigidbody>();
    // Zero passes this check on purpose: it means "derive the scale from the body's yaw" further
    // down.
    if (mirrorScale < -1.0f || mirrorScale > 1.0f) mirrorScale = 1.0f;
    if (meshFilters.empty()) {
        gathered_ = true;
        GatherChildMeshes();
    }
    if (meshCollider && meshCollider->sharedMesh()) colliderRestVertices = meshCollider->sharedMesh()->vertices();
    StoreRestVertices();
    // Looks at direct children, and the last match wins.
    for (int i = 0; i < cachedTransform->childCount(); ++i) {
        const Ref<GameObject> child = cachedTransform->GetChild(i)->gameObject();
        if (child->tag() == kBodyTag || child->name() == kBodyTag || child->name() == kBodyName) bodyObject = child;
    }
    if (bodyObject) {
        const Vector3 euler = bodyObject->transform()->localEulerAngles();
        // A body mesh turned by 180 degrees gets cos 180 = -1, which reverses its dents to suit
        // its turned axes; a yaw of 0 gives 1.
        if (mirrorScale == 0.0f) mirrorScale = std::cos(euler.y * Mathf::Deg2Rad);
        if (euler.x != 0.0f) deformRotation = Quaternion::AngleAxis(3.0f * euler.x, Vector3::right);
    }
    chassis = GetComponent<VehicleChassis>();
    axleSetup = GetComponent<VehicleAxleSetup>();
    if (axleSetup && !axleSetup->allWheels.empty() && axleSetup->allWheels.front()) {
        wheelLayer = axleSetup->allWheels.front()->gameObject()->layer();
    }
    ownLayer = gameObject()->layer();
}

void VehicleDamageDeformer::GatherChildMeshes() {
    childMeshFilters = GetComponentsInChildren<MeshFilter>(true);
    meshFilters.clear();
    for (const Ref<MeshFilter>& filter : childMeshFilters) {
        if (!filter->GetComponent<DamageDeformIgnore>()) meshFilters.push_back(filter);
    }
}

// Must run before a loop that pairs meshFilters with restVertices, since it may replace both
// lists. The rest shape is then whatever the new meshes look like at that moment.
void VehicleDamageDeformer::RefreshGatheredMeshes() {
    if (!gathered_) return;
    bool stale = false;
    for (const Ref<MeshFilter>& filter : meshFilters) stale = stale || !filter;
    if (!stale) return;
    GatherChildMeshes();
    StoreRestVertices();
}

void VehicleDamageDeformer::StoreRestVertices() {
    restVertices.clear();
    for (const Ref<MeshFilter>& filter : meshFilters) {
        // A filter without a mesh still gets an empty entry, which keeps the indices aligned.
        permaVertsColl rest;
        if (filter && filter->sharedMesh()) rest.permaVerts = filter->sharedMesh()->vertices();
        restVertices.push_back(std::move(rest));
    }
}

// Called after the collider's mesh is swapped, so that the truck's balance stays at the marker and
// does not follow the dented shape.
void VehicleDamageDeformer::RestoreCentreOfMass() const {
    if (body && chassis && chassis->comMarker) body->SetCenterOfMass(chassis->comMarker->localPosition());
}

void VehicleDamageDeformer::OnImpact(const Collision& c) {
    if (c.contacts.empty() || !cachedTransform) return;
    const Vector3 n = c.contacts.front().normal;
    // Damps hits along the truck's up axis: with verticalDamping 1, a landing on flat ground (dot
    // product 1) leaves a zero vector and so no dent.
    const Vector3 v = c.relativeVelocity * (1.0f - std::fabs(Vector3::Dot(cachedTransform->up(), n)) * verticalDamping);
    // The cosine between normal and velocity: 1 head-on, 0 when grazing. At 8 m/s and 60 degrees
    // off the normal, 0.5 * 8 = 4 stays under a minImpact of 5.
    const float strength = std::fabs(Vector3::Dot(n, v.normalized()));
    if (strength * v.magnitude() < minImpact) return;
    undamaged = false;
    deformVector = cachedTransform->InverseTransformDirection(v) * deformStrength * 0.1f;
    RefreshGatheredMeshes();
    if (restVertices.size() != meshFilters.size()) StoreRestVertices();
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        const Ref<MeshFilter>& filter = meshFilters[i];
        if (!filter) continue;
        const int layer = filter->gameObject()->layer();
        // Skips the wheels by layer, unless they share the truck's own layer, where the layer
        // cannot tell them apart.
        if (layer != wheelLayer || layer == ownLayer) {
            if (Ref<Mesh> mesh = filter->mesh()) {
                DeformMesh(*mesh, restVertices[i].permaVerts, c, *filter->transform(), strength, mirrorScale, deformRotation);
            }
        }
    }
    if (meshCollider && meshCollider->sharedMesh()) {
        const Ref<Mesh> shape = meshCollider->sharedMesh();
        Ref<Mesh> mesh = CopyWith(*shape, shape->vertices());
        DeformMesh(*mesh, colliderRestVertices, c, *meshCollider->transform(), strength, 1.0f, Quaternion::identity);
        meshCollider->SetSharedMesh(mesh);
        RestoreCentreOfMass();
    }
}

// Contacts add up: a vertex near two of them moves twice, and the second distance is measured from
// its already moved place.
void VehicleDamageDeformer::DeformMesh(Mesh& mesh, const std::vector<Vector3>& rest, const Collision& c,
                                       const Transform& meshTransform, float strength, float scale,
                                       const Quaternion& rotation) const {
    std::vector<Vector3> vertices = mesh.vertices();
    const bool limited = maxOffset > 0.0f && rest.size() == vertices.size();
    for (const ContactPoint& contact : c.contacts) {
        const Vector3 p = meshTransform.InverseTransformPoint(contact.point);
        for (size_t j = 0; j < vertices.size(); ++j) {
            const float d = (p - vertices[j]).magnitude();
            if (d >= radius) continue;
            // The push fades linearly: with radius 0.5, a vertex 0.1 away gets 0.8 of it. The
            // noise does not fade. A radius of 0 skips the vertices above, so the division is not
            // reached.
            const Vector3 u = deformVector * ((radius - d) / radius * strength) + Random::onUnitSphere() * noise;
            vertices[j] += (rotation * u) * scale;
            if (limited) {
                const Vector3 offset = vertices[j] - rest[j];
                if (offset.magnitude() > maxOffset) vertices[j] = rest[j] + offset.normalized() * maxOffset;
            }
        }
    }
    mesh.SetVertices(std::move(vertices));
    Finish(mesh);
}

void VehicleDamageDeformer::RepairStep() {
    if (undamaged || !repairRequested || repairSpeed <= 0.0f) return;
    // Assumes success until a vertex still at or beyond repairTolerance after its move clears the
    // flag again.
    undamaged = true;
    if (restVertices.size() != meshFilters.size()) StoreRestVertices();
    // The share of the remaining distance covered per update: at speed 2 and 0.02 s it is 0.04, so
    // the repair slows as it nears the rest shape.
    const float t = Time::deltaTime() * repairSpeed;
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        const Ref<MeshFilter>& filter = meshFilters[i];
        const Ref<Mesh> mesh = filter ? filter->mesh() : Ref<Mesh>();
        if (!mesh) continue;
        const std::vector<Vector3>& rest = restVertices[i].permaVerts;
        std::vector<Vector3> vertices = mesh->vertices();
        if (rest.size() != vertices.size()) continue;
        for (size_t j = 0; j < vertices.size(); ++j) {
            vertices[j] += (rest[j] - vertices[j]) * t;
            if ((rest[j] - vertices[j]).magnitude() >= repairTolerance) undamaged = false;
        }
        mesh->SetVertices(std::move(vertices));
        Finish(*mesh);
    }
    if (meshCollider && meshCollider->sharedMesh()) {
        // The collider takes its full rest shape at once, while the visible meshes ease back.
        meshCollider->SetSharedMesh(CopyWith(*meshCollider->sharedMesh(), colliderRestVertices));
        RestoreCentreOfMass();
    }
    if (undamaged) repairRequested = false;
}

ENGINE_REFLECT_DEFINE(permaVertsColl, "permaVertsColl", Field("permaVerts", &permaVertsColl::permaVerts));
ENGINE_REFLECT_DEFINE(DamageDeformIgnore, "DamageDeformIgnore", Base<MonoBehaviour>());
// Rest shapes, layers and cached references are not listed, as CollectMeshes fills them at run
// time.
ENGINE_REFLECT_DEFINE(VehicleDamageDeformer, "VehicleDamageDeformer", Base<MonoBehaviour>(),
                      Field("meshCollider", &VehicleDamageDeformer::meshCollider),
                      Field("meshFilters", &VehicleDamageDeformer::meshFilters), Field("noise", &VehicleDamageDeformer::noise),
                      Field("radius", &VehicleDamageDeformer::radius),
                      Field("repairTolerance", &VehicleDamageDeformer::repairTolerance),
                      Field("repairSpeed", &VehicleDamageDeformer::repairSpeed),
                      Field("maxOffset", &VehicleDamageDeformer::maxOffset),
                      Field("minImpact", &VehicleDamageDeformer::minImpact),
                      Field("deformStrength", &VehicleDamageDeformer::deformStrength),
                      Field("verticalDamping", &VehicleDamageDeformer::verticalDamping),
                      Field("repairRequested", &VehicleDamageDeformer::repairRequested),
                      Field("mirrorScale", &VehicleDamageDeformer::mirrorScale));

}  // namespace longhaul
