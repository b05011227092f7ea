#pragma once
// Small pieces next to the player truck: the exhaust smoke, the layer watcher that turns contact
// with two named layers into start and end events, and the service zones.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ParticleSystem.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace longhaul {

class PlayerTruckController;
class ServiceZoneMarker;

// Puffs smoke for a second when the engine starts, then in proportion to the engine speed in
// frames in which the truck gains speed.
class ExhaustSmoke : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultPrefab = "prefabs/effects/ExhaustSmoke";
    static constexpr std::string_view kTwinName = "ExhaustPointTwin";
    static constexpr float kBurstRate = 20.0f;

    bool twinExhaust = false;
    std::vector<Ref<ParticleSystem>> emitters;
    Ref<Transform> exhaustPoint;
    std::string prefabName{kDefaultPrefab};
    Ref<GameObject> smokePrefab;
    float maxRate = 12.0f;
    Ref<PlayerTruckController> controller;
    Ref<Rigidbody> body;
    float speedDelta = 0.0f;
    Vector3 lastVelocity;
    float burstTime = 0.0f;

    void OnEnable() override;
    void OnDisable() override;
    // Finds the truck (destroying itself without one), the exhaust point (the first child) and
    // makes the emitters; a twin is mirrored across x with its yaw mirrored.
    void Start() override;
    void Update() override;
    Ref<ParticleSystem> SpawnEmitter(const Ref<Transform>& parent) const;
    void OnEngineStateChanged(int state);

private:
    void SetRate(float rate);
};

// Contact with an object on layer A or B starts a watch; it ends once a second passes without
// contact. Contact is read on trigger stay, so a watch ends a second after the object left.
// It sits on the truck root, which hears the triggers its colliders touch; the two layers carry
// only the world's cabin-view trigger zones, never ground or drop-off zones.
class LayerWatcher : public MonoBehaviour {
public:
    static constexpr std::string_view kLayerA = "CabinZoneA";
    static constexpr std::string_view kLayerB = "CabinZoneB";

    int layerA = -1;
    int layerB = -1;
    float holdTime = 0.0f;
    Ref<Collider> tracked;
    bool watching = false;

    void Awake() override;
    void OnTriggerEnter(const Ref<Collider>& other) override { OnTriggerContact(other); }
    void OnTriggerStay(const Ref<Collider>& other) override { OnTriggerContact(other); }
    void OnTriggerContact(const Ref<Collider>& other);
    void Update() override;
};

// A trigger zone of a service (fuel, repair, ...): while the player truck is inside, the inside
// object shows instead of the outside object and the floating marker hides; entering and leaving
// are reported through TruckEvents::OnServiceZoneTrigger.
class ServiceZone : public MonoBehaviour {
public:
    static constexpr std::string_view kOutsideName = "Outside";
    static constexpr std::string_view kInsideName = "Inside";
    static constexpr std::string_view kZoneLayer = "Zones";

    Ref<Object> zone;
    int zoneId = 0;
    Ref<GameObject> outsideObject;
    Ref<GameObject> insideObject;
    Ref<ServiceZoneMarker> marker;

    void Start() override;
    void OnTriggerEnter(const Ref<Collider>& other) override;
    void OnTriggerExit(const Ref<Collider>& other) override;

private:
    void SetInside(bool inside);
};

ENGINE_REFLECT_DECLARE(ExhaustSmoke);
ENGINE_REFLECT_DECLARE(LayerWatcher);
ENGINE_REFLECT_DECLARE(ServiceZone);

}  // namespace longhaul
