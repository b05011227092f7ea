#pragma once
// Dents the truck's body meshes where the truck hits something hard enough: vertices near each
// contact move along the impact, with a little noise, up to a limit from their rest place; the
// optional mesh collider is deformed the same way. On request it repairs the meshes step by step.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Mesh;
class MeshCollider;
class MeshFilter;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace longhaul {

class VehicleAxleSetup;
class VehicleChassis;

// The rest vertices of one mesh.
struct permaVertsColl {
    std::vector<Vector3> permaVerts;
};

// Marks a mesh that the deformer leaves out of its automatic collection.
class DamageDeformIgnore : public MonoBehaviour {};

class VehicleDamageDeformer : public MonoBehaviour {
public:
    static constexpr std::string_view kBodyTag = "Body";
    static constexpr std::string_view kBodyName = "BodyMesh";

    Ref<MeshCollider> meshCollider;
    std::vector<Ref<MeshFilter>> meshFilters;
    std::vector<Ref<MeshFilter>> childMeshFilters;
    float noise = 0.005f;
    float radius = 0.5f;
    float repairTolerance = 0.002f;
    float repairSpeed = 2.0f;
    std::vector<Vector3> colliderRestVertices;
    std::vector<permaVertsColl> restVertices;
    bool undamaged = true;
    float maxOffset = 0.5f;
    float minImpact = 5.0f;
    float deformStrength = 0.1f;
    float verticalDamping = 1.0f;
    bool repairRequested = false;
    Vector3 deformVector;
    Ref<Transform> cachedTransform;
    Ref<GameObject> bodyObject;
    Ref<VehicleChassis> chassis;
    Ref<VehicleAxleSetup> axleSetup;
    Ref<Rigidbody> body;
    float mirrorScale = 1.0f;
    Quaternion deformRotation = Quaternion::identity;
    int wheelLayer = 0;
    int ownLayer = 0;

    void Awake() override { CollectMeshes(); }
    void Update() override { RepairStep(); }
    void OnCollisionEnter(const Collision& c) override { OnImpact(c); }

    void CollectMeshes();
    // A list gathered from the children goes stale when a merge replaces the gathered meshes
    // (the truck's LOD build destroys them): then the children are gathered again, with their
    // rest vertices. An authored list is left as it is.
    void RefreshGatheredMeshes();
    void StoreRestVertices();
    void RepairStep();
    void OnImpact(const Collision& c);
    void DeformMesh(Mesh& mesh, const std::vector<Vector3>& rest, const Collision& c, const Transform& meshTransform,
                    float strength, float scale, const Quaternion& rotation) const;

private:
    void GatherChildMeshes();
    void RestoreCentreOfMass() const;

    bool gathered_ = false;  // meshFilters was gathered from the children
};

ENGINE_REFLECT_DECLARE(permaVertsColl);
ENGINE_REFLECT_DECLARE(DamageDeformIgnore);
ENGINE_REFLECT_DECLARE(VehicleDamageDeformer);

}  // namespace longhaul
