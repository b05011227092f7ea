#pragma once
// The scene side of a delivery point: the location object with its drop points, the link object
// that remembers which point asset the location stands for, and the trigger zone that tells the
// game when the player truck enters or leaves the current job's pickup or destination.
//
// Handler choices: on the summary request (GameEvents::OnRelocateRequested) a location hides its
// drop points and keeps the kind shown; on the end-job request (GameEvents::OnActiveTruckChanged)
// it resets them (kind 0), so the next job's choice draws a new drop point. A zone answers a
// delivery choice (GameEvents::OnJobStateChanged) by showing the zone marker when its point is
// the current destination; the summary request leaves the marker to the job's end. A zone that
// is not the destination hides the marker only while there is no current job, so the result
// does not depend on the order in which the zones are called.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/DeliveryPoint.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Collider;
}

namespace longhaul {

class JobPointMarker;

class JobLocation : public MonoBehaviour {
public:
    int shownKind = 0;  // kind of drop point offered now: 0 none, 1 or 2
    Ref<DeliveryPoint> point;
    std::vector<Ref<JobPointMarker>> dropPoints;

    // `point`, resolved through the link when unset; none when still unset.
    Ref<DeliveryPoint> GetPoint();
    Ref<DeliveryPoint> GetLocation() { return GetPoint(); }
    static void ResolvePoint(const Ref<JobLocation>& trigger);
    void SetPoint(const Ref<DeliveryPoint>& value) { point = value; }
    int IndexOfDropPoint(const Ref<JobPointMarker>& marker) const;

    // Hides the drop points; shows the zone marker over a pickup of a job not begun, or over the
    // destination of a job whose trailer is coupled.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The drop point for the chosen delivery kind: the one already chosen when the same kind is
    // broadcast again, else a random one of that kind (remembered in the job's dropPointIndex).
    void OnJobStateChanged(ParkingKind kind);
    void ResetDropPoints();
    void HideDropPoints();

private:
    void ResetOnEnd(bool) { ResetDropPoints(); }
    void HideOnRelocate(ParkingKind) { HideDropPoints(); }
};

class JobLocationLink : public MonoBehaviour {
public:
    static constexpr std::string_view kNameSuffix = " Link";

    Ref<JobLocation> trigger;
    Ref<DeliveryPoint> point;

    // The loaded link of the trigger, else a new one.
    static Ref<JobLocationLink> FindOrCreate(const Ref<JobLocation>& trigger);
    // A new object "<trigger's object name> Link" in the trigger's scene; none without a trigger.
    static Ref<JobLocationLink> Create(const Ref<JobLocation>& trigger, const Ref<DeliveryPoint>& point);
    void Set(const Ref<JobLocation>& newTrigger, const Ref<DeliveryPoint>& newPoint);
    // Authoring: stores the trigger's point in its link (an error names a trigger without one).
    static void Assign(const Ref<JobLocation>& trigger);
};

class DeliveryZone : public MonoBehaviour {
public:
    Ref<JobLocation> location;
    bool playerInside = false;

    void OnTriggerEnter(const Ref<Collider>& other) override;
    void OnTriggerExit(const Ref<Collider>& other) override;
    // The zone marker over the point's marker position.
    void ShowMarker();

    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<DeliveryPoint> Point();
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
    void HideMarker();
    void OnTrailerAttached();
    void OnJobStateChanged(ParkingKind state);
};

ENGINE_REFLECT_DECLARE(JobLocation);
ENGINE_REFLECT_DECLARE(JobLocationLink);
ENGINE_REFLECT_DECLARE(DeliveryZone);

}  // namespace longhaul
