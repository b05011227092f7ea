#pragma once
// A job point (drop point) of a delivery location: a parking spot on a trigger volume with its
// zone id (1 or 2). It counts the truck's tagged ground probes inside; with six or more inside and
// the entering probe within 30 degrees of the spot's heading the truck is parked there: the
// drop-point marker shows its point look and the parking-entered event carries the zone id. Any
// probe leaving ends the parking.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RaycastProbe;

class JobPointMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kMarkerLayer = "DropPointMarker";
    static constexpr int kParkedProbes = 6;
    static constexpr float kAlignedDegrees = 30.0f;

    // The zone id (1 or 2), passed with the parking and relocation events.
    int kind = 1;
    // The parking screens' name for the same value.
    int zoneId() const { return kind; }
    // The angle between the spot and the probe at the last check, degrees.
    float lastAngle = 90.0f;
    // The probes inside, without duplicates.
    std::vector<Ref<RaycastProbe>> contacts;
    int contactCount = 0;

    // Activates the object, places the drop-point marker on it with its other look and moves
    // the object to kMarkerLayer (when the physics settings name it).
    void Activate();
    void Deactivate();

    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(const Ref<Collider>& other) override;
    void OnTriggerExit(const Ref<Collider>& other) override;
    // Clears the traffic and shows the marker's other look.
    void OnRelocateRequested(ParkingKind);

private:
    void PruneContacts();
};

ENGINE_REFLECT_DECLARE(JobPointMarker);

}  // namespace longhaul
