#pragma once
// Probes beside the garage orbit camera: whether a camera position is blocked by scenery, and
// where a clear one is, found by raising the camera's pitch or by moving it towards the orbit
// centre in steps. Each step is logged and drawn as a debug line: green clear, red blocked, blue
// the starting offset.
#include "game/Platform.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GarageOrbitCamera;
class OrbitDistanceFollower;
class VehicleChassis;

// The probes' handle on the orbit camera they serve.
struct OrbitCameraRef {
    Ref<GarageOrbitCamera> camera;
};

// The search for a clear pitch or distance by rays from the eye (CameraObstructionProbe of the
// garage's camera; the player truck's camera has its own probe of that name).
class GarageObstructionProbe : public MonoBehaviour {
public:
    static constexpr std::string_view kPivotName = "ObstructionProbePivot";
    static constexpr int kPitchSteps = 180;
    static constexpr int kDistanceSteps = 10;
    static constexpr float kClearanceRay = 0.9f;  // m
    static constexpr float kCeilingNormalY = -0.8f;
    static constexpr float kLineSeconds = 0.4f;

    int obstacleMask = Physics::DefaultRaycastLayers;
    Ref<Object> probeSettings;
    Ref<Transform> pivotHelper;
    Ref<Object> probeSettingsSource;
    Ref<GarageOrbitCamera> orbitCamera;
    OrbitCameraRef orbitCameraRef;
    float lastAngle = -1.0f;

    void Start() override;

    // True when the ray from `from` towards `to`, as long as their distance, hits nothing.
    bool HasClearLine(RaycastHit& hit, const Vector3& to, const Vector3& from) const;
    // The Euler angles of a look from `from` to `to` with `from`'s up.
    static Vector3 LookAngles(const Transform& from, const Transform& to);
    // Turns the offset camera - pivot about the helper's right axis a degree a step (up for
    // direction 0, down for 1) until the eye sees the turned point: its angle from straight down
    // less 90; -1 when direction 0 passes the maximum, 0 after every step is blocked.
    float FindClearPitch(int direction, const Vector3& camera, const Vector3& pivot, const Vector3& eye,
                         float startAngle, float minAngle, float maxAngle);
    // Shortens the offset camera - pivot by 1 m a step (below 1 m the factor turns negative and
    // the offset flips) until a ray from the pivot along it is clear: that length; 0 when the ten
    // casts are blocked.
    float FindClearDistance(const Vector3& pivot, const Vector3& camera) const;
    static bool IsCeilingHit(const RaycastHit& hit) { return hit.normal.y < kCeilingNormalY; }
    bool HasHeadroom() const { return HasClearance(Vector3::up, "headroom"); }
    bool HasFloorClearance() const { return HasClearance(Vector3::down, "floor clearance"); }

private:
    bool HasClearance(const Vector3& direction, std::string_view what) const;
};

// The search for a clear placement by moving its own object: pitched up about the orbit centre,
// or pulled in towards it.
class CameraPlacementProbe : public MonoBehaviour {
public:
    static constexpr std::string_view kPivotName = "PlacementProbePivot";
    static constexpr float kPitchStep = 5.0f;  // degrees
    // A full turn of pitch steps: the search ends even when the maximum lies beyond reach.
    static constexpr int kMaxPitchSteps = 72;
    static constexpr int kDistanceSteps = 14;
    static constexpr float kInsideRadius = 0.4f;
    static constexpr float kNearRadius = 0.8f;
    static constexpr float kBlockRay = 1.0f;
    static constexpr float kLineSeconds = 0.4f;

    Ref<GarageOrbitCamera> orbitCamera;
    Ref<Transform> orbitTransform;
    Ref<OrbitDistanceFollower> distanceFollower;
    Ref<Transform> pivotObject;
    Ref<VehicleChassis> truckChassis;
    Ref<Transform> truckTransform;
    int obstacleMask = Physics::DefaultRaycastLayers;
    OrbitCameraRef orbitCameraRef;
    bool drawDebug = true;
    Vector3 lastPosition;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { Follow(); }
    void LateUpdate() override { Follow(); }

    // Takes the game manager's player truck.
    void OnTruckSpawned();
    // Own position := the orbit camera's; own rotation := the truck's when there is one.
    void Follow();
    void PlacePivotObject();
    // The look range clamp(speed x 0.25, 0.5, 60).
    float GetProbeRange() const;
    // A 1 m ray from the own position along world -Z hits an obstacle.
    bool IsBlocked() const;
    bool IsInsideObstacle() const;
    bool IsNearObstacle() const;
    // The elevation of the own position seen from the pivot object, 0..90 degrees.
    float GetPitchAngle() const;
    // Pitches the pivot (with the own object under it) up 5 degrees a step until clear: the pitch
    // angle; -1 when it passes `maxAngle` or after a full turn of steps.
    float FindClearPitch(float maxAngle);
    // Pulls the own object towards the follower, by 1, then 2 more, then 3 more... metres, until
    // clear: the remaining distance; -1 after 14 tries.
    float FindClearDistance();
    // v shortened by `by` metres; zero (after an error line) for a zero v.
    static Vector3 ShortenVector(const Vector3& v, float by);
    float GetTruckSpeed() const;
    Vector3 GetOrbitVelocity();
};

ENGINE_REFLECT_DECLARE(GarageObstructionProbe);
ENGINE_REFLECT_DECLARE(CameraPlacementProbe);

}  // namespace longhaul
