#pragma once
// The physics queries and world settings. Bodies, colliders and joints are components
// (Rigidbody.h, Collider.h, Joint.h, WheelCollider.h); the world behind them is private.
//
// The world steps once per fixed step of the player loop, after every FixedUpdate: first the
// wheel colliders' suspension and tyre forces, then one step of exactly Time::fixedDeltaTime(),
// then the transform write-back, then the trigger and collision messages. Forces added before a
// step act during it and are cleared after it. Queries always see the latest transforms: a
// transform written by game code (also through a moved parent) teleports its body before the
// next query or step and keeps its velocities.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct Ray {
    Vector3 origin;
    Vector3 direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    Ref<Transform> transform;
    // The hit triangle of a mesh collider (its index in Mesh::triangles() / 3), else -1.
    int triangleIndex = -1;
    Vector3 barycentricCoordinate;
    // Interpolated from the mesh's uv at the hit triangle; (0, 0) for other shapes.
    Vector2 textureCoord;
};

// The physics settings of the content pack (config/Physics.asset.json): layer names, the layer
// pairs that do not collide, gravity and whether queries hit triggers.
struct PhysicsSettings {
    std::vector<std::pair<int, std::string>> layerNames;  // (layer, name)
    std::vector<std::pair<int, int>> ignoredPairs;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
};

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    static Vector3 gravity();
    static void SetGravity(const Vector3& value);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    // Rays. The direction is normalised; a zero direction hits nothing. A ray that starts
    // inside a collider does not hit that collider. Allocation-free.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    // The nearest hits that fit into `results`, nearest first; returns how many were written.
    static int RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                               float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

    // Colliders touching or inside the sphere, in the order they entered the world.
    static std::vector<Ref<Collider>> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                    QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Ref<Collider>> results,
                                     int layerMask = AllLayers,
                                     QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool CheckBox(const Vector3& center, const Vector3& halfExtents,
                         const Quaternion& orientation = Quaternion::identity, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

    // The layer collision matrix: ignored pairs neither touch nor report.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // One world step of `step` seconds with its forces, write-back and messages, outside the loop.
    static void Simulate(float step);
    // Takes every transform change into the world now (queries and steps do it themselves).
    static void SyncTransforms();

    // Applies settings: layer names to LayerMask, the matrix (every pair not listed collides),
    // gravity and queriesHitTriggers.
    static void ApplySettings(const PhysicsSettings& settings);
    // Reads a settings file. A malformed file, an unknown field, a layer outside 0..31 or an
    // unknown layer name is reported with the file and the field, and nothing is applied.
    static bool LoadSettings(const std::filesystem::path& file, PhysicsSettings& out);
    // Loads and applies config/Physics.asset.json of the content pack; false (reported) when the
    // file is malformed, and the current settings stay.
    static bool ApplyContentSettings();
};

}  // namespace engine
