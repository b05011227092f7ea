/*
 * Turns the zones around a point into one weight per index. Enabled zones enter one of the
 * registry's two lists, and a query sums each zone's Gaussian into the slot of its index and then
 * normalises the slots. The registry is reached through a static slot that its Awake fills, so it
 * has to wake before the zones are enabled. The result vectors belong to the registry and are
 * reused by later queries.
 */
#include "game/environment/AmbienceZone.h"

#include <algorithm>
#include <cmath>

#include "game/core/SceneSingleton.h"

namespace longhaul {
namespace {

Ref<AmbienceZoneRegistry>& RegistrySlot() { return StaticInstanceSlot<AmbienceZoneRegistry>(); }

}  // namespace

void AmbienceZone::OnEnable() {
    Ref<AmbienceZoneRegistry> registry = AmbienceZoneRegistry::GetInstance();
    // A zone enabled before the registry wakes is not retried; it joins only when it is enabled
    // again.
    if (!registry) {
        Debug::LogError(std::string(kNoRegistryError), this);
        return;
    }
    registry->Register(MakeRef(this));
    registered_ = true;
}

void AmbienceZone::OnDisable() {
    // OnDestroy comes through here too, so the flag turns a second call into a no-op. It also
    // skips zones that never found a registry.
    if (!registered_) return;
    registered_ = false;
    if (Ref<AmbienceZoneRegistry> registry = AmbienceZoneRegistry::GetInstance()) registry->Unregister(this);
}

void AmbienceZone::OnDestroy() { OnDisable(); }

float AmbienceZone::GetWeight(float x, float z) const {
    if (size.x < 1e-4f || size.y < 1e-4f) return 0.0f;
    const Ref<Transform> t = transform();
    const Vector3 scale = t->localScale();
    const float ex = size.x * scale.x;
    const float ez = size.y * scale.z;
    const Vector3 centre = t->position();
    const Vector3 right = t->right();
    const Vector3 forward = t->forward();
    const float dx = x - centre.x;
    const float dz = z - centre.z;
    // The offset is projected on the zone's right and forward axes, using their horizontal parts
    // only, so u and v are distances in the zone's own rotated frame.
    const float u = dx * right.x + dz * right.z;
    const float v = dx * forward.x + dz * forward.z;
    // With both radii at 500 m, a point 500 m along right gets exp(-0.5), about 0.61; at 2000 m it
    // gets exp(-8), about 0.0003, which the floor turns into 0.
    const float w = std::exp(-0.5f * (u * u / (ex * ex) + v * v / (ez * ez)));
    return w > kWeightFloor ? w : 0.0f;
}

ZoneRecord AmbienceZone::GetRecord() const {
    const Ref<Transform> t = transform();
    const Vector3 scale = t->localScale();
    const Vector3 centre = t->position();
    const Vector3 right = t->right();
    const Vector3 forward = t->forward();
    // The values are matched by position, so this order must follow the field order of ZoneRecord.
    return ZoneRecord{forward.x, forward.z, right.x, right.z, centre.x, centre.z,
                      size.x * scale.x, size.y * scale.z, std::int32_t(index)};
}

const std::vector<float>* AmbienceZone::ComputeWeights(const std::vector<Ref<AmbienceZone>>& zones,
                                                       std::vector<float>& weights, float x, float z) {
    if (!HasRegistry()) return nullptr;
    int largest = -1;
    for (const Ref<AmbienceZone>& zone : zones)
        if (zone) largest = std::max(largest, zone->index);
    // The vector never shrinks. Slots past the largest index stay and read 0 after the fill, so
    // its size can exceed the number of indices in use.
    if (int(weights.size()) < largest + 1) weights.resize(size_t(largest + 1), 0.0f);
    std::fill(weights.begin(), weights.end(), 0.0f);
    float sum = 0.0f;
    for (const Ref<AmbienceZone>& zone : zones) {
        if (!zone || zone->index < 0) continue;
        const float w = zone->GetWeight(x, z);
        // Zones that share an index add up in one slot.
        weights[size_t(zone->index)] += w;
        sum += w;
    }
    // Slots of 0.6 and 0.2 become 0.75 and 0.25. A non-zero zone weight is above kWeightFloor, so
    // the sum misses this limit only when no zone reaches the point, and the slots then stay 0.
    if (sum > 1e-4f)
        for (float& w : weights) w /= sum;
    return &weights;
}

const std::vector<float>* AmbienceZone::GetWeatherWeights(const Vector3& point) {
    Ref<AmbienceZoneRegistry> registry = AmbienceZoneRegistry::GetInstance();
    if (!registry) return nullptr;
    // The pointer leads into the registry's own vector: the next weather query overwrites the
    // values, so copy them if they must last.
    return ComputeWeights(registry->weatherZones, registry->weatherWeights, point.x, point.z);
}

const std::vector<float>* AmbienceZone::GetAudioWeights(const Vector3& point) {
    Ref<AmbienceZoneRegistry> registry = AmbienceZoneRegistry::GetInstance();
    if (!registry) return nullptr;
    return ComputeWeights(registry->audioZones, registry->audioWeights, point.x, point.z);
}

bool AmbienceZone::HasRegistry() { return bool(AmbienceZoneRegistry::GetInstance()); }

Ref<AmbienceZoneRegistry> AmbienceZoneRegistry::GetInstance() { return RegistrySlot(); }

void AmbienceZoneRegistry::Awake() {
    Ref<AmbienceZoneRegistry>& slot = RegistrySlot();
    if (slot && slot.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    slot = MakeRef(this);
}

void AmbienceZoneRegistry::OnDestroy() {
    Ref<AmbienceZoneRegistry>& slot = RegistrySlot();
    // A duplicate destroyed by Awake also ends up here and must not clear the surviving registry's
    // slot.
    if (slot.get() == this) slot.reset();
}

void AmbienceZoneRegistry::Register(const Ref<AmbienceZone>& zone) {
    if (!zone) return;
    std::vector<Ref<AmbienceZone>>& list = zone->isAudioZone ? audioZones : weatherZones;
    // A zone listed twice would count twice in the weights.
    if (std::find(list.begin(), list.end(), zone) == list.end()) list.push_back(zone);
}

void AmbienceZoneRegistry::Unregister(const AmbienceZone* zone) {
    // Both lists are searched because isAudioZone may have changed since Register chose one. Empty
    // references are dropped along the way.
    auto drop = [zone](const Ref<AmbienceZone>& z) { return !z || z.get() == zone; };
    std::erase_if(weatherZones, drop);
    std::erase_if(audioZones, drop);
}

ENGINE_REFLECT_DEFINE(AmbienceZone, "AmbienceZone", Base<MonoBehaviour>(), Field("isAudioZone", &AmbienceZone::isAudioZone),
                      Field("index", &AmbienceZone::index), Field("size", &AmbienceZone::size));
ENGINE_REFLECT_DEFINE(AmbienceZoneRegistry, "AmbienceZoneRegistry", Base<MonoBehaviour>());

}  // namespace longhaul
