/*
 * Decides from trigger contacts whether the truck stands parked on the spot, and reports it
 * through events and the look of the shared drop-point marker. Entering probes are collected in
 * contacts, and the count and angle are tested on entry only; a tagged probe leaving takes it
 * back. JobPointMarker changes contacts only together with PruneContacts, which keeps contactCount
 * in step with the list.
 */
#include "game/world/JobPointMarker.h"

#include <algorithm>

#include "game/events/TruckEvents.h"
#include "game/world/RaycastProbe.h"
#include "game/world/ZoneMarkers.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"

namespace longhaul {

void JobPointMarker::Activate() {
    gameObject()->SetActive(true);
    if (Ref<DropPointMarker> marker = DropPointMarker::GetInstance()) {
        marker->PlaceAtTarget(transform());
        marker->ShowOtherVariant();
    }
    const int layer = LayerMask::NameToLayer(kMarkerLayer);
    // A negative number means the layer name is unknown; the object then keeps its layer.
    if (layer >= 0) gameObject()->SetLayer(layer);
}

void JobPointMarker::Deactivate() { gameObject()->SetActive(false); }

void JobPointMarker::OnEnable() { GameEvents::AddOnRelocateRequested(this, &JobPointMarker::OnRelocateRequested); }

void JobPointMarker::OnDisable() { GameEvents::RemoveOnRelocateRequested(this, &JobPointMarker::OnRelocateRequested); }

void JobPointMarker::OnRelocateRequested(ParkingKind) {
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnClearTraffic();
    if (Ref<DropPointMarker> marker = DropPointMarker::GetInstance()) marker->ShowOtherVariant();
}

// Probes destroyed inside the volume remain as empty references and would count toward the six, so
// they are dropped before the size is taken.
void JobPointMarker::PruneContacts() {
    std::erase_if(contacts, [](const Ref<RaycastProbe>& probe) { return !probe; });
    contactCount = static_cast<int>(contacts.size());
}

void JobPointMarker::OnTriggerEnter(const Ref<Collider>& other) {
    if (!other || !other->gameObject()->CompareTag(RaycastProbe::kTag)) return;
    Ref<RaycastProbe> probe = other->GetComponent<RaycastProbe>();
    // A probe reported twice is stored once, so six contacts mean six different probes.
    if (probe && std::find(contacts.begin(), contacts.end(), probe) == contacts.end()) contacts.push_back(probe);
    PruneContacts();
    if (contactCount < kParkedProbes) return;
    lastAngle = Quaternion::Angle(transform()->rotation(), other->transform()->rotation());
    // With the spot at 90 degrees and the sixth probe at 110, the angle is 20 and the truck counts
    // as parked. At exactly 30 it does not, and nothing is tested again until another probe
    // enters.
    if (lastAngle >= kAlignedDegrees) return;
    if (Ref<DropPointMarker> marker = DropPointMarker::GetInstance()) marker->ShowPointVariant();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnParkingZoneEntered(static_cast<ParkingKind>(kind));
}

void JobPointMarker::OnTriggerExit(const Ref<Collider>& other) {
    if (!other) {
        // A probe destroyed inside: only the list is tidied.
        PruneContacts();
        return;
    }
    if (!other->gameObject()->CompareTag(RaycastProbe::kTag)) return;
    const Ref<RaycastProbe> probe = other->GetComponent<RaycastProbe>();
    std::erase(contacts, probe);
    PruneContacts();
    // Runs for a tagged probe leaving even if six were never inside, so listeners can get a left
    // event with no entered event before it.
    if (Ref<DropPointMarker> marker = DropPointMarker::GetInstance()) marker->ShowOtherVariant();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnParkingZoneLeft();
}

ENGINE_REFLECT_DEFINE(JobPointMarker, "JobPointMarker", Base<MonoBehaviour>(), Field("kind", &JobPointMarker::kind),
                      Field("lastAngle", &JobPointMarker::lastAngle));

}  // namespace longhaul
