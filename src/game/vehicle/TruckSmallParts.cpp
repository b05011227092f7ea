/*
 * Holds three independent components that talk to the rest of the game mainly through TruckEvents.
 * ExhaustSmoke listens for the engine start and sets its emitters' rate in Update, where the burst
 * takes precedence over driving smoke. LayerWatcher turns repeated trigger contacts into single
 * start and end events by refilling a timer that Update runs down. ServiceZone reacts to the
 * player truck's collider directly, switching its two objects and marker before it reports the
 * contact.
 */
#include "game/vehicle/TruckSmallParts.h"

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/GameTags.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/ZoneMarkers.h"
#include "platform/assets/Resources.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {

// --- ExhaustSmoke -----------------------------------------------------------------------------

void ExhaustSmoke::OnEnable() { TruckEvents::AddOnEngineStateChanged(this, &ExhaustSmoke::OnEngineStateChanged); }

void ExhaustSmoke::OnDisable() { TruckEvents::RemoveOnEngineStateChanged(this, &ExhaustSmoke::OnEngineStateChanged); }

void ExhaustSmoke::Start() {
    controller = GetComponentInParent<PlayerTruckController>();
    if (!controller) {
        // Without a truck above it there is nothing to follow, so the component removes itself,
        // not its game object.
        Object::Destroy(MakeRef(this));
        return;
    }
    body = controller->GetComponent<Rigidbody>();
    if (transform()->childCount() > 0) exhaustPoint = transform()->GetChild(0);
    if (!exhaustPoint) {
        Debug::LogError("ExhaustSmoke: " + gameObject()->name() + " has no exhaust point");
        return;
    }
    smokePrefab = Resources::Load<GameObject>(prefabName);
    // Slots start out empty and stay so if the prefab doesn't load; SetRate skips them, so the
    // truck simply has no smoke.
    emitters.assign(twinExhaust ? 2 : 1, Ref<ParticleSystem>());
    emitters[0] = SpawnEmitter(exhaustPoint);
    if (twinExhaust) {
        Ref<GameObject> twin = GameObject::Create(std::string(kTwinName));
        // The twin gets the same parent as the exhaust point, so the local values below can be
        // mirrored directly: a point at x 0.5 with yaw 20 gives a twin at x -0.5 with yaw -20.
        twin->transform()->SetParent(transform(), false);
        const Vector3 p = exhaustPoint->localPosition();
        const Vector3 e = exhaustPoint->localEulerAngles();
        twin->transform()->SetLocalPosition(Vector3(-p.x, p.y, p.z));
        twin->transform()->SetLocalEulerAngles(Vector3(e.x, -e.y, e.z));
        emitters[1] = SpawnEmitter(twin->transform());
    }
}

Ref<ParticleSystem> ExhaustSmoke::SpawnEmitter(const Ref<Transform>& parent) const {
    if (!smokePrefab) return nullptr;
    Ref<GameObject> made = Object::Instantiate(smokePrefab, parent);
    // Clears any offset saved in the prefab, so the emitter sits exactly on its parent.
    made->transform()->SetLocalPosition(Vector3());
    made->transform()->SetLocalRotation(Quaternion::identity);
    return made->GetComponent<ParticleSystem>();
}

void ExhaustSmoke::OnEngineStateChanged(int state) {
    // Sets the time instead of adding to it, so a second start during a burst begins a fresh
    // second.
    if (state == EngineState::kStarted) burstTime = 1.0f;
}

void ExhaustSmoke::SetRate(float rate) {
    for (const auto& emitter : emitters) {
        if (emitter) emitter->emission.rateOverTime = rate;
    }
}

void ExhaustSmoke::Update() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->playerTruck) return;
    // Returning early leaves lastVelocity as it was, so the first frame after a burst measures the
    // speed gained since before the burst.
    if (burstTime > 0.0f) {
        SetRate(kBurstRate);
        burstTime -= Time::deltaTime();
        return;
    }
    if (emitters.empty() || !body) return;
    const Vector3 v = body->velocity();
    // Takes the difference of the two speeds, not the length of the velocity change, so turning at
    // a steady speed counts as 0.
    speedDelta = v.magnitude() - lastVelocity.magnitude();
    lastVelocity = v;
    float rate = 0.0f;
    // The maxRpm test guards the division. With maxRate 12, 1500 rpm of 3000 gives a rate of 6.
    if (controller && controller->drivetrain && controller->drivetrain->maxRpm > 0.0f)
        rate = Mathf::Clamp(maxRate * controller->drivetrain->rpm / controller->drivetrain->maxRpm, 0.0f, maxRate);
    // The threshold applies to the gain in one frame; steady driving and braking set the rate to
    // 0.
    SetRate(speedDelta > 0.01f ? rate : 0.0f);
}

// --- LayerWatcher -----------------------------------------------------------------------------

void LayerWatcher::Awake() {
    layerA = LayerMask::NameToLayer(kLayerA);
    layerB = LayerMask::NameToLayer(kLayerB);
}

void LayerWatcher::OnTriggerContact(const Ref<Collider>& other) {
    if (!other) return;
    const int layer = other->gameObject()->layer();
    // Negative layers are refused first, because layerA and layerB start at -1 and would otherwise
    // match one.
    if (layer < 0 || (layer != layerA && layer != layerB)) return;
    // Every contact refills the full second, and the latest collider replaces the one tracked
    // before.
    holdTime = 1.0f;
    tracked = other;
}

void LayerWatcher::Update() {
    // The timer runs down even while nothing is tracked, and the clamp stops it at 0, which is
    // what ends a watch below.
    holdTime = Mathf::Clamp(holdTime - Time::deltaTime(), 0.0f, 1.0f);
    if (!tracked) return;
    const int layer = tracked->gameObject()->layer();
    if (layer < 0 || (layer != layerA && layer != layerB)) return;
    const bool onA = layer == layerA;
    // watching makes each event fire on the change alone: once when contact begins and once when
    // the timer has run out, not in the frames between.
    if (holdTime > 0.0f && !watching) {
        watching = true;
        if (onA) TruckEvents::GetInstance()->RaiseOnLayerWatchAStarted();
        else TruckEvents::GetInstance()->RaiseOnLayerWatchBStarted();
    } else if (holdTime <= 0.0f && watching) {
        watching = false;
        if (onA) TruckEvents::GetInstance()->RaiseOnLayerWatchAEnded();
        else TruckEvents::GetInstance()->RaiseOnLayerWatchBEnded();
    }
}

// --- ServiceZone ------------------------------------------------------------------------------

void ServiceZone::Start() {
    // The child lookup by name fills in only what was not assigned beforehand.
    if (!outsideObject) {
        if (Ref<Transform> found = transform()->Find(kOutsideName)) outsideObject = found->gameObject();
    }
    if (!insideObject) {
        if (Ref<Transform> found = transform()->Find(kInsideName)) insideObject = found->gameObject();
    }
    // Runs before the marker exists, so it sets just the two objects; the marker is shown
    // separately once it has been spawned.
    SetInside(false);
    if (Ref<ServiceZoneMarker> prototype = ServiceZoneMarker::GetInstance()) {
        marker = prototype->Spawn(transform(), 0.0f, 2.0f, 0.0f);
        if (marker) marker->Show();
    }
    const int layer = LayerMask::NameToLayer(kZoneLayer);
    // A layer name that gives a negative index leaves the object on its present layer.
    if (layer >= 0) gameObject()->SetLayer(layer);
}

void ServiceZone::SetInside(bool inside) {
    if (outsideObject) outsideObject->SetActive(!inside);
    if (insideObject) insideObject->SetActive(inside);
    if (marker) {
        if (inside) marker->Hide();
        else marker->Show();
    }
}

void ServiceZone::OnTriggerEnter(const Ref<Collider>& other) {
    if (!other || !other->CompareTag(kPlayerTruckTag)) return;
    SetInside(true);
    // The last argument tells listeners the direction: 0 for entering here, 1 for leaving in
    // OnTriggerExit.
    TruckEvents::GetInstance()->RaiseOnServiceZoneTrigger(zoneId, zone, 0);
}

void ServiceZone::OnTriggerExit(const Ref<Collider>& other) {
    if (!other || !other->CompareTag(kPlayerTruckTag)) return;
    SetInside(false);
    TruckEvents::GetInstance()->RaiseOnServiceZoneTrigger(zoneId, zone, 1);
}

// Registers just the settings; the emitters, controller and body are filled in by Start.
ENGINE_REFLECT_DEFINE(ExhaustSmoke, "ExhaustSmoke", Base<MonoBehaviour>(), Field("twinExhaust", &ExhaustSmoke::twinExhaust),
                      Field("prefabName", &ExhaustSmoke::prefabName), Field("maxRate", &ExhaustSmoke::maxRate));
ENGINE_REFLECT_DEFINE(LayerWatcher, "LayerWatcher", Base<MonoBehaviour>());
// The marker is not among the fields, as Start spawns it from the shared ServiceZoneMarker.
ENGINE_REFLECT_DEFINE(ServiceZone, "ServiceZone", Base<MonoBehaviour>(), Field("zone", &ServiceZone::zone), Field("zoneId", &ServiceZone::zoneId),
                      Field("outsideObject", &ServiceZone::outsideObject), Field("insideObject", &ServiceZone::insideObject));

}  // namespace longhaul
