/*
 * Searches for an unobstructed camera placement in two ways. The first probe works on points
 * passed in and casts rays between them, moving no camera and returning an angle or a length. The
 * second moves its own object through candidate places and tests the scenery around it, so a
 * search leaves the object where it last tried until Follow puts it back on the orbit camera. Its
 * two searches share one pivot object, which sits at the follower's orbit centre, and they change
 * the parenting of the pivot or the probe as they run.
 */
#include "game/environment/GarageProbes.h"

#include <algorithm>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/GarageOrbitCamera.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/render/Camera.h"

namespace longhaul {

namespace {

std::string Number(float value) { return std::to_string(value); }

}  // namespace

// ---- GarageObstructionProbe ----

void GarageObstructionProbe::Start() {
    probeSettings = probeSettingsSource;
    orbitCamera = GetComponent<GarageOrbitCamera>();
    orbitCameraRef.camera = orbitCamera;
    // A helper that is already assigned is kept. A new one takes the main camera's pose and hangs
    // under it, so its right axis stays the camera's right, the axis FindClearPitch turns about.
    if (!pivotHelper) {
        pivotHelper = GameObject::Create(std::string(kPivotName))->transform();
        if (const Ref<Camera> main = Camera::main()) {
            pivotHelper->SetParent(main->transform(), true);
            pivotHelper->SetPositionAndRotation(main->transform()->position(), main->transform()->rotation());
        }
    }
}

bool GarageObstructionProbe::HasClearLine(RaycastHit& hit, const Vector3& to, const Vector3& from) const {
    const Vector3 offset = to - from;
    // The cast is as long as the offset, so scenery beyond `to` does not count as blocking.
    return !Physics::Raycast(from, offset, hit, offset.magnitude(), obstacleMask);
}

Vector3 GarageObstructionProbe::LookAngles(const Transform& from, const Transform& to) {
    return Quaternion::LookRotation(to.position() - from.position(), from.up()).eulerAngles();
}

float GarageObstructionProbe::FindClearPitch(int direction, const Vector3& camera, const Vector3& pivot,
                                             const Vector3& eye, float startAngle, float minAngle, float maxAngle) {
    const Vector3 axis = pivotHelper ? pivotHelper->right() : Vector3::right;
    const Vector3 offset = camera - pivot;
    float angle = startAngle;
    for (int step = 0; step < kPitchSteps; ++step) {
        Debug::Log("GarageObstructionProbe: trying pitch " + Number(angle), this);
        // The angle moves before the test, so startAngle itself is not tried: from 10 upwards the
        // first candidate is 11. With a maximum of 80, 80 is still tested and 81 ends the search.
        angle += direction == 0 ? 1.0f : -1.0f;
        if (direction == 0 && angle > maxAngle) {
            Debug::LogError("GarageObstructionProbe: no clear pitch below " + Number(maxAngle), this);
            return -1.0f;
        }
        if (direction == 1 && angle < minAngle) {
            Debug::LogError("GarageObstructionProbe: pitch below " + Number(minAngle), this);
        }
        // The original offset is turned by the full angle at each step, not the previous result by
        // one degree, so rounding errors do not build up and the radius stays the same.
        const Vector3 turned = Quaternion::AngleAxis(angle, axis) * offset;
        const Vector3 point = pivot + turned;
        RaycastHit hit;
        if (HasClearLine(hit, point, eye)) {
            Debug::DrawLine(eye, point, Color::green, kLineSeconds);
            // The result is the elevation of the turned offset, not the loop's turning angle: a
            // level offset gives 90 - 90 = 0, one straight up 180 - 90 = 90.
            lastAngle = Vector3::Angle(turned, Vector3::down) - 90.0f;
            Debug::Log("GarageObstructionProbe: clear at pitch " + Number(lastAngle), this);
            return lastAngle;
        }
        Debug::DrawLine(eye, point, Color::red, kLineSeconds);
    }
    Debug::LogError("GarageObstructionProbe: every pitch step is blocked", this);
    return 0.0f;
}

float GarageObstructionProbe::FindClearDistance(const Vector3& pivot, const Vector3& camera) const {
    Vector3 offset = camera - pivot;
    for (int step = 0; step < kDistanceSteps; ++step) {
        const float length = offset.magnitude();
        // A camera placed on the pivot leaves no direction to shorten along; leaving here avoids
        // dividing by zero and ends in the failure result 0.
        if (length <= 0.0f) break;
        // Scaling by 1 - 1 / length takes off exactly one metre: a 6 m offset is scaled by 5 / 6
        // to 5 m. The full starting length is therefore not tested.
        offset = offset * (1.0f - 1.0f / length);
        const float shortened = offset.magnitude();
        Debug::Log("GarageObstructionProbe: distance " + Number(shortened), this);
        if (!Physics::Raycast(pivot, offset, shortened, obstacleMask)) {
            Debug::DrawLine(pivot, pivot + offset, Color::green, kLineSeconds);
            Debug::Log("GarageObstructionProbe: clear at distance " + Number(shortened), this);
            return shortened;
        }
        Debug::DrawLine(pivot, pivot + offset, Color::red, kLineSeconds);
    }
    Debug::LogError("GarageObstructionProbe: no clear distance", this);
    return 0.0f;
}

bool GarageObstructionProbe::HasClearance(const Vector3& direction, std::string_view what) const {
    // The ray starts at the orbit camera, or at the probe's own object when no camera was found.
    const Vector3 from = orbitCamera ? orbitCamera->transform()->position() : transform()->position();
    if (!Physics::Raycast(from, direction, kClearanceRay, obstacleMask)) return true;
    Debug::LogError("GarageObstructionProbe: no " + std::string(what), this);
    return false;
}

// ---- CameraPlacementProbe ----

void CameraPlacementProbe::Awake() {
    orbitCamera = GetComponentInParent<GarageOrbitCamera>();
    if (orbitCamera) {
        orbitTransform = orbitCamera->transform();
        // A follower assigned beforehand wins; otherwise the camera's children are searched,
        // inactive ones included.
        if (!distanceFollower) distanceFollower = orbitCamera->GetComponentInChildren<OrbitDistanceFollower>(true);
    }
    orbitCameraRef.camera = orbitCamera;
    pivotObject = GameObject::Create(std::string(kPivotName))->transform();
    // Attaching without keeping the world pose puts the new pivot right on the follower. The
    // rotation set next aligns its X axis with the camera's, so turning about X is a pitch.
    if (distanceFollower) pivotObject->SetParent(distanceFollower->transform(), false);
    if (orbitTransform) pivotObject->SetRotation(orbitTransform->rotation());
}

// The handler is attached just while the component is enabled, so a truck spawned in the meantime
// is not picked up before the next spawn event.
void CameraPlacementProbe::OnEnable() { GameEvents::AddOnPlayerTruckSpawned(this, &CameraPlacementProbe::OnTruckSpawned); }

void CameraPlacementProbe::OnDisable() {
    GameEvents::RemoveOnPlayerTruckSpawned(this, &CameraPlacementProbe::OnTruckSpawned);
}

void CameraPlacementProbe::OnTruckSpawned() {
    CareerState* career = CareerContext::Get();
    // Without a career or a truck both references are cleared, so Follow stops copying a rotation
    // and the speed reads 0.
    const Ref<GameObject> truck = career ? career->truckObject : Ref<GameObject>();
    truckChassis = truck ? truck->GetComponent<VehicleChassis>() : Ref<VehicleChassis>();
    truckTransform = truck ? truck->transform() : Ref<Transform>();
}

void CameraPlacementProbe::Follow() {
    // These are world-space writes, so they also bring the object back after FindClearPitch has
    // parented it under the pivot.
    if (orbitTransform) transform()->SetPosition(orbitTransform->position());
    if (truckTransform) transform()->SetRotation(truckTransform->rotation());
}

void CameraPlacementProbe::PlacePivotObject() {
    if (pivotObject && distanceFollower) pivotObject->SetPosition(distanceFollower->GetPosition());
}

// A speed of 20 gives 5; anything below 2, reversing included, gives 0.5, and anything above 240
// gives 60.
float CameraPlacementProbe::GetProbeRange() const { return std::clamp(GetTruckSpeed() * 0.25f, 0.5f, 60.0f); }

bool CameraPlacementProbe::IsBlocked() const {
    const Vector3 at = transform()->position();
    if (drawDebug) Debug::DrawLine(at, at + Vector3(0.0f, 0.0f, -GetProbeRange()), Color::green, kLineSeconds);
    if (Physics::Raycast(at, Vector3::back, kBlockRay, obstacleMask)) return true;
    Debug::Log("CameraPlacementProbe: clear at pitch " + Number(GetPitchAngle()), this);
    return false;
}

bool CameraPlacementProbe::IsInsideObstacle() const {
    return Physics::CheckSphere(transform()->position(), kInsideRadius, obstacleMask);
}

bool CameraPlacementProbe::IsNearObstacle() const {
    return Physics::CheckSphere(transform()->position(), kNearRadius, obstacleMask);
}

float CameraPlacementProbe::GetPitchAngle() const {
    if (!pivotObject) return 0.0f;
    const Vector3 own = transform()->position();
    const Vector3 pivot = pivotObject->position();
    // Compares the line to the pivot with its level projection: 3 m up and 4 m out gives about
    // 36.9 degrees. The angle has no sign, so 3 m below the pivot gives the same.
    return Vector3::Angle(pivot - own, pivot - Vector3(own.x, pivot.y, own.z));
}

float CameraPlacementProbe::FindClearPitch(float maxAngle) {
    if (!pivotObject) return -1.0f;
    // The pivot must reach the orbit centre before the probe is attached with its world pose kept;
    // turning the pivot then swings the probe round that centre at a fixed radius.
    PlacePivotObject();
    transform()->SetParent(pivotObject, true);
    const Vector3 start = pivotObject->localEulerAngles();
    for (int step = 1; step <= kMaxPitchSteps; ++step) {
        // Each rotation is computed from the starting angles, because Euler angles read back from
        // a rotation can flip near 90 degrees. A start at 20 tries 25, 30, 35 and so on.
        pivotObject->SetLocalRotation(Quaternion::Euler(start.x + kPitchStep * float(step), start.y, start.z));
        const Vector3 at = transform()->position();
        // Both tests are needed: the ray looks in one world direction, while the sphere finds
        // scenery within 0.4 m on any side.
        if (!IsBlocked() && !IsInsideObstacle()) {
            Debug::DrawLine(pivotObject->position(), at, Color::green, kLineSeconds);
            return GetPitchAngle();
        }
        const float pitch = GetPitchAngle();
        const Vector3 angles = pivotObject->localEulerAngles();
        Debug::Log("CameraPlacementProbe: blocked with the pivot at (" + Number(angles.x) + ", " + Number(angles.y) +
                       ", " + Number(angles.z) + "), pitch " + Number(pitch),
                   this);
        Debug::DrawLine(pivotObject->position(), at, Color::red, kLineSeconds);
        if (pitch > maxAngle) {
            Debug::LogError("CameraPlacementProbe: no clear pitch below " + Number(maxAngle), this);
            return -1.0f;
        }
    }
    Debug::LogError("CameraPlacementProbe: no clear pitch in a full turn", this);
    return -1.0f;
}

float CameraPlacementProbe::FindClearDistance() {
    if (!distanceFollower || !pivotObject) return -1.0f;
    pivotObject->SetParent(distanceFollower->transform(), true);
    // Realigning the pivot undoes the pitch left by FindClearPitch. The probe may still hang under
    // the pivot and swing with it, so this has to come before its offset is measured.
    if (orbitTransform) pivotObject->SetRotation(orbitTransform->rotation());
    // GetPosition also moves the follower to the current distance, and its children with it, so
    // the centre is taken before v.
    const Vector3 centre = distanceFollower->GetPosition();
    Vector3 v = transform()->position() - centre;
    Debug::DrawLine(centre, centre + v, Color::blue, kLineSeconds);
    Debug::Log("CameraPlacementProbe: start offset " + Number(v.magnitude()), this);
    for (int i = 1; i <= kDistanceSteps; ++i) {
        // The cuts grow by a metre each time and add up: from 12 m the first four tries lie at 11,
        // 9, 6 and 2 m.
        v = ShortenVector(v, float(i));
        transform()->SetPosition(centre + v);
        if (!IsBlocked() && !IsInsideObstacle()) return v.magnitude();
    }
    Debug::LogError("CameraPlacementProbe: no clear distance", this);
    return -1.0f;
}

Vector3 CameraPlacementProbe::ShortenVector(const Vector3& v, float by) {
    Debug::Log("CameraPlacementProbe: shortening by " + Number(by));
    if (v == Vector3::zero) {
        Debug::LogError("CameraPlacementProbe: cannot shorten a zero vector");
        return Vector3::zero;
    }
    // The direction is kept while `by` is below the length: (0, 0, -10) by 3 gives (0, 0, -7). A
    // larger `by` turns the vector round: (0, 0, -2) by 5 gives (0, 0, 3).
    const Vector3 shortened = v - v.normalized() * by;
    Debug::Log("CameraPlacementProbe: new length " + Number(shortened.magnitude()));
    return shortened;
}

float CameraPlacementProbe::GetTruckSpeed() const { return truckChassis ? truckChassis->forwardSpeed : 0.0f; }

Vector3 CameraPlacementProbe::GetOrbitVelocity() {
    const Vector3 at = orbitTransform ? orbitTransform->position() : lastPosition;
    // The movement since the previous call times 5 is a speed per second when calls come 0.2 s
    // apart. Every call resets lastPosition, so a second caller would shorten the movement the
    // first one sees.
    const Vector3 velocity = (at - lastPosition) * 5.0f;
    lastPosition = at;
    return velocity;
}

ENGINE_REFLECT_DEFINE(GarageObstructionProbe, "GarageObstructionProbe", Base<MonoBehaviour>(),
                      Field("obstacleMask", &GarageObstructionProbe::obstacleMask),
                      Field("pivotHelper", &GarageObstructionProbe::pivotHelper));
ENGINE_REFLECT_DEFINE(CameraPlacementProbe, "CameraPlacementProbe", Base<MonoBehaviour>(),
                      Field("distanceFollower", &CameraPlacementProbe::distanceFollower),
                      Field("obstacleMask", &CameraPlacementProbe::obstacleMask),
                      Field("drawDebug", &CameraPlacementProbe::drawDebug));

}  // namespace longhaul
