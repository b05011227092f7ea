#include "game/world/PlayerTruckTracker.h"

#include "game/vehicle/PlayerTruckController.h"
#include "game/world/WorldManager.h"
#include "platform/core/Reset.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

Ref<PlayerTruckTracker>& CachedTracker() {
    static Ref<PlayerTruckTracker> cached;
    return cached;
}

const ResetHook kResetTracker([] { CachedTracker() = nullptr; PlayerTruckTracker::ClearPublished(); });

}  // namespace

Ref<PlayerTruckTracker> PlayerTruckTracker::GetInstance() {
    Ref<PlayerTruckTracker>& cached = CachedTracker();
    if (!cached) cached = Object::FindObjectOfType<PlayerTruckTracker>();
    return cached;
}

void PlayerTruckTracker::ClearPublished() {
    position_ = Vector3();
    forward_ = Vector3();
    velocity_ = Vector3();
}

void PlayerTruckTracker::Awake() {
    body = GetComponent<Rigidbody>();
    coupling = GetComponent<PlayerTruckController>();
    position_ = transform()->position();
    forward_ = transform()->forward();
    velocity_ = body ? body->velocity() : Vector3();
}

void PlayerTruckTracker::Update() { PublishState(); }

void PlayerTruckTracker::PublishState() {
    position_ = WorldManager::ToWorld(transform()->position());
    forward_ = transform()->forward();
    velocity_ = body ? body->velocity() : Vector3();
}

ENGINE_REFLECT_DEFINE(PlayerTruckTracker, "PlayerTruckTracker", Base<MonoBehaviour>(),
                      Field("trafficClearRadius", &PlayerTruckTracker::trafficClearRadius),
                      Field("respawnCheckEnabled", &PlayerTruckTracker::respawnCheckEnabled),
                      Field("trackedObject", &PlayerTruckTracker::trackedObject));

}  // namespace longhaul
