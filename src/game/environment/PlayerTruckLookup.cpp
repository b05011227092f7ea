/*
 * Steps through vehicle prefabs by key and pushes a body by key. In the lookup, Start and the key
 * handling go through Spawn, which owns the replacement of the old vehicle and the retargeting of
 * the camera. The boost key reads its input in the callback that suits its mode and shares one
 * speed test.
 */
#include "game/environment/PlayerTruckLookup.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraFollowTarget.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

void PlayerTruckLookup::Start() { Spawn(index); }

void PlayerTruckLookup::Update() {
    if (prefabs.empty()) return;
    const int last = static_cast<int>(prefabs.size()) - 1;
    if (Input::GetKeyUp(kNextKey)) {
        // Wraps at both ends: with three prefabs, next from 2 gives 0 and previous from 0 gives 2.
        index += 1;
        if (index > last) index = 0;
        Spawn(index);
    }
    if (Input::GetKeyUp(kPreviousKey)) {
        index -= 1;
        if (index < 0) index = last;
        Spawn(index);
    }
}

void PlayerTruckLookup::Spawn(int i) {
    if (prefabs.empty()) {
        if (!reportedEmpty_) {
            reportedEmpty_ = true;
            Debug::Log("PlayerTruckLookup: no vehicle prefabs; nothing is spawned", this);
        }
        return;
    }
    const int last = static_cast<int>(prefabs.size()) - 1;
    // Only the argument is clamped; index itself is left alone.
    if (i > last) i = last;
    if (i < 0) i = 0;
    const Ref<GameObject>& prefab = prefabs[static_cast<size_t>(i)];
    if (!prefab) {
        Debug::LogWarning("PlayerTruckLookup: the vehicle prefab at that position is missing; nothing is spawned", this);
        return;
    }
    // Destroyed only after the checks above, so a call that cannot spawn leaves the present
    // vehicle standing.
    if (spawned) Object::Destroy(spawned);
    const Ref<Transform> at = spawnPoint ? spawnPoint : transform();
    spawned = Object::Instantiate(prefab, at->position(), at->rotation());
    if (followTarget && spawned) followTarget->target = spawned->transform();
}

// Looked up afresh on each call, and from the career's truck, not from the vehicle spawned here.
Ref<Drivetrain> PlayerTruckLookup::GetTruckComponent() const {
    CareerState* career = CareerContext::Get();
    if (!career || !career->playerTruck) return {};
    return career->playerTruck->GetComponent<Drivetrain>();
}

void VehicleBoostKey::Start() {
    body = GetComponent<Rigidbody>();
    if (!body) Debug::LogWarning("VehicleBoostKey: no Rigidbody on this object; the key pushes nothing", this);
}

// GetKeyDown holds for one frame, and a physics step may run several times or not at all in that
// frame, so the press is read here.
void VehicleBoostKey::Update() {
    if (mode == kPressMode && Input::GetKeyDown(static_cast<KeyCode>(key))) Push(ForceMode::VelocityChange);
}

void VehicleBoostKey::FixedUpdate() {
    if (mode == kHoldMode && Input::GetKey(static_cast<KeyCode>(key))) Push(ForceMode::Acceleration);
}

// Tests the speed in any direction before the push, so a press may pass the limit: 49 m/s plus 10
// gives 59. False without a body, which guards Push.
bool VehicleBoostKey::BelowLimit() const { return body && body->velocity().magnitude() < maxSpeed; }

void VehicleBoostKey::Push(ForceMode forceMode) {
    if (BelowLimit()) body->AddRelativeForce(Vector3::forward * force, forceMode);
}

ENGINE_REFLECT_DEFINE(PlayerTruckLookup, "PlayerTruckLookup", Base<MonoBehaviour>(), Field("prefabs", &PlayerTruckLookup::prefabs),
                      Field("followTarget", &PlayerTruckLookup::followTarget),
                      Field("spawnPoint", &PlayerTruckLookup::spawnPoint), Field("index", &PlayerTruckLookup::index));
ENGINE_REFLECT_DEFINE(VehicleBoostKey, "VehicleBoostKey", Base<MonoBehaviour>(), Field("mode", &VehicleBoostKey::mode),
                      Field("force", &VehicleBoostKey::force), Field("maxSpeed", &VehicleBoostKey::maxSpeed),
                      Field("key", &VehicleBoostKey::key));

}  // namespace longhaul
