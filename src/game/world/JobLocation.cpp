/*
 * Ties places in the scene to the current job: it chooses and shows drop points, finds the
 * delivery point a location stands for, and turns the truck's entry and exit into pickup and
 * drop-off events. A DeliveryZone asks its JobLocation for the point, and the location falls back
 * on its JobLocationLink when it has none of its own. Each handler reads the job afresh from the
 * current profile and compares the point with the job's pickup or destination. The chosen drop
 * point is kept in the job as an index into dropPoints, so the order of that list matters while a
 * job runs.
 */
#include "game/world/JobLocation.h"

#include <algorithm>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/core/GameTags.h"
#include "game/events/TruckEvents.h"
#include "game/world/JobPointMarker.h"
#include "game/world/WorldManager.h"
#include "game/world/ZoneMarkers.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {
namespace {

// Gives null both without a profile and without a job, so callers need one test for the two cases.
std::shared_ptr<DeliveryJob> CurrentJob(std::string_view operation) {
    auto profile = RequireCurrentProfile(operation);
    return profile ? profile->currentJob : nullptr;
}

void PlaceZoneMarkerAt(const DeliveryPoint& point) {
    if (Ref<ZoneMarker> marker = ZoneMarker::GetInstance()) marker->PlaceAt(WorldManager::ToLocal(point.markerPosition));
}

void HideZoneMarker() {
    if (Ref<ZoneMarker> marker = ZoneMarker::GetInstance()) marker->Hide();
}

}  // namespace

// --- JobLocation ------------------------------------------------------------------------------

Ref<DeliveryPoint> JobLocation::GetPoint() {
    // Not a plain getter: while the point is unset, a call searches the loaded links and may
    // create one in the scene. Once found, the point is stored and later calls return it directly.
    if (!point) ResolvePoint(MakeRef(this));
    return point;
}

void JobLocation::ResolvePoint(const Ref<JobLocation>& trigger) {
    if (!trigger) return;
    Ref<JobLocationLink> link = JobLocationLink::FindOrCreate(trigger);
    // A link just created has no point, so the trigger stays unresolved and the next GetPoint
    // tries again with that same link.
    if (link && link->point) trigger->point = link->point;
}

int JobLocation::IndexOfDropPoint(const Ref<JobPointMarker>& marker) const {
    auto it = std::find(dropPoints.begin(), dropPoints.end(), marker);
    return it == dropPoints.end() ? -1 : static_cast<int>(it - dropPoints.begin());
}

void JobLocation::Start() {
    // Done before the early returns, so the drop points start hidden even without a job or a
    // point.
    HideDropPoints();
    auto job = CurrentJob("JobLocation.Start");
    if (DeliveryJob::IsEmpty(job)) return;
    Ref<DeliveryPoint> p = GetPoint();
    if (!p) return;
    // The two cases follow the job's progress: the marker stands at the pickup until the job has
    // begun, and at the destination once the trailer is attached. Between the two, nothing is
    // placed here.
    if (DeliveryPoint::IsCurrentPickup(p) && !job->begun) PlaceZoneMarkerAt(*p);
    if (DeliveryPoint::IsCurrentDestination(p) && job->trailerAttached) PlaceZoneMarkerAt(*p);
}

void JobLocation::OnEnable() {
    GameEvents::AddOnJobStateChanged(this, &JobLocation::OnJobStateChanged);
    GameEvents::AddOnRelocateRequested(this, &JobLocation::HideOnRelocate);
    GameEvents::AddOnActiveTruckChanged(this, &JobLocation::ResetOnEnd);
}

// Must mirror OnEnable entry for entry, or a disabled location would still be called, and enabling
// it again would register it twice.
void JobLocation::OnDisable() {
    GameEvents::RemoveOnJobStateChanged(this, &JobLocation::OnJobStateChanged);
    GameEvents::RemoveOnRelocateRequested(this, &JobLocation::HideOnRelocate);
    GameEvents::RemoveOnActiveTruckChanged(this, &JobLocation::ResetOnEnd);
}

void JobLocation::ResetDropPoints() {
    // Kind 0 never equals a kind that OnJobStateChanged handles, so the next broadcast draws
    // afresh instead of taking the remembered index.
    shownKind = 0;
    HideDropPoints();
}

void JobLocation::HideDropPoints() {
    for (const auto& drop : dropPoints) {
        if (drop) drop->Deactivate();
    }
}

void JobLocation::OnJobStateChanged(ParkingKind state) {
    const int kind = static_cast<int>(state);
    // Kind 0 and locations other than the destination leave the drop points and shownKind
    // untouched.
    if (kind == 0 || !DeliveryPoint::IsCurrentDestination(GetPoint())) return;
    auto job = CurrentJob("JobLocation.OnJobStateChanged");
    const int count = static_cast<int>(dropPoints.size());
    // The index comes from the job and may not fit this location's list, so its range is checked
    // before use. After a relocation request has hidden the points, this branch brings the same
    // one back.
    if (kind == shownKind && job && job->dropPointIndex >= 0 && job->dropPointIndex < count) {
        HideDropPoints();
        if (const auto& drop = dropPoints[static_cast<size_t>(job->dropPointIndex)]) drop->Activate();
        return;
    }
    shownKind = kind;
    HideDropPoints();
    // Kinds other than 1 and 2 are remembered as shown but offer no drop point.
    if (DeliveryJob::IsEmpty(job) || (kind != 1 && kind != 2)) return;
    std::vector<Ref<JobPointMarker>> candidates;
    for (const auto& drop : dropPoints) {
        if (drop && drop->kind == kind) candidates.push_back(drop);
    }
    if (candidates.empty()) return;
    // The upper bound is exclusive and the list is not empty here, so the draw is a valid index.
    const Ref<JobPointMarker>& chosen = candidates[static_cast<size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
    chosen->Activate();
    // The draw counts candidates while the job needs the place in dropPoints. With kinds 1, 2, 1
    // and kind 1 asked for, the candidates are points 0 and 2; drawing 1 gives point 2, and 2 is
    // stored.
    job->dropPointIndex = IndexOfDropPoint(chosen);
}

// --- JobLocationLink --------------------------------------------------------------------------

Ref<JobLocationLink> JobLocationLink::FindOrCreate(const Ref<JobLocation>& trigger) {
    for (const Ref<JobLocationLink>& link : Object::FindObjectsOfType<JobLocationLink>(true)) {
        // Testing the link's own trigger first keeps a null argument from matching a link with no
        // trigger; such a call falls through to Create, which returns none.
        if (link->trigger && link->trigger == trigger) return link;
    }
    return Create(trigger, Ref<DeliveryPoint>());
}

Ref<JobLocationLink> JobLocationLink::Create(const Ref<JobLocation>& trigger, const Ref<DeliveryPoint>& point) {
    if (!trigger) return {};
    Ref<GameObject> object = GameObject::Create(trigger->gameObject()->name() + std::string(kNameSuffix));
    Ref<JobLocationLink> link = object->AddComponent<JobLocationLink>();
    link->Set(trigger, point);
    // Keeps the link in the same scene as its trigger, whichever scene the new object was made in.
    SceneManager::MoveGameObjectToScene(object, trigger->gameObject()->scene());
    return link;
}

// A null argument keeps the present value, so Set can fill or replace a field but not empty it.
void JobLocationLink::Set(const Ref<JobLocation>& newTrigger, const Ref<DeliveryPoint>& newPoint) {
    if (newTrigger) trigger = newTrigger;
    if (newPoint) point = newPoint;
}

void JobLocationLink::Assign(const Ref<JobLocation>& trigger) {
    // Runs before the point is checked, so a trigger without a point still gets its link, only an
    // empty one.
    Ref<JobLocationLink> link = FindOrCreate(trigger);
    if (!trigger) return;
    if (!trigger->point) {
        Debug::LogError("JobLocationLink.Assign: " + trigger->gameObject()->name() + " has no delivery point");
        return;
    }
    if (link) link->point = trigger->point;
}

// --- DeliveryZone -----------------------------------------------------------------------------

Ref<DeliveryPoint> DeliveryZone::Point() { return location ? location->GetPoint() : Ref<DeliveryPoint>(); }

void DeliveryZone::OnTriggerEnter(const Ref<Collider>& other) {
    if (!other || !other->CompareTag(kPlayerTruckTag)) return;
    // Recorded before the job is looked up: a truck can wait here with no job, and
    // OnCurrentJobChanged relies on the flag later.
    playerInside = true;
    Ref<DeliveryPoint> p = Point();
    auto job = CurrentJob("DeliveryZone.OnTriggerEnter");
    if (!job) return;
    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    if (DeliveryPoint::IsCurrentPickup(p) && !job->begun) hub->RaiseOnPickupZoneEntered();
    if (DeliveryPoint::IsCurrentDestination(p) && job->trailerAttached) hub->RaiseOnDropoffZoneEntered();
}

void DeliveryZone::OnTriggerExit(const Ref<Collider>& other) {
    // Only the player's truck leaving clears the flag: a car or the trailer passing through
    // leaves the truck inside.
    if (!other || !other->CompareTag(kPlayerTruckTag)) return;
    playerInside = false;
    Ref<DeliveryPoint> p = Point();
    // Unlike entry, exit does not look at how far the job has come, only at whether the point is
    // its pickup or destination.
    if (DeliveryPoint::IsCurrentPickup(p)) TruckEvents::GetInstance()->RaiseOnPickupZoneExited();
    if (DeliveryPoint::IsCurrentDestination(p)) TruckEvents::GetInstance()->RaiseOnDropoffZoneExited();
}

void DeliveryZone::ShowMarker() {
    if (Ref<DeliveryPoint> p = Point()) PlaceZoneMarkerAt(*p);
}

void DeliveryZone::HideMarker() { HideZoneMarker(); }

void DeliveryZone::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    Ref<DeliveryPoint> p = Point();
    if (!p) {
        Debug::LogError("DeliveryZone: " + gameObject()->name() + " has no delivery point");
        return;
    }
    if (!DeliveryPoint::IsCurrentPickup(p)) return;
    ShowMarker();
    // A truck already standing in the zone causes no new trigger entry when the job is chosen, so
    // the pickup event is raised here instead.
    if (playerInside && job && !job->begun) TruckEvents::GetInstance()->RaiseOnPickupZoneEntered();
}

void DeliveryZone::OnTrailerAttached() {
    if (DeliveryPoint::IsCurrentDestination(Point())) ShowMarker();
}

// The kind is ignored: kind 0, which JobLocation skips, also shows the marker at the destination.
void DeliveryZone::OnJobStateChanged(ParkingKind) {
    Ref<DeliveryPoint> p = Point();
    if (DeliveryPoint::IsCurrentDestination(p)) {
        ShowMarker();
    } else if (DeliveryJob::IsEmpty(CurrentJob("DeliveryZone.OnJobStateChanged"))) {
        HideMarker();
    }
}

// Job started, completed and cleared all end in HideMarker, which hides the one marker shared by
// the zones, whichever zone placed it.
void DeliveryZone::OnEnable() {
    GameEvents::AddOnCurrentJobChanged(this, &DeliveryZone::OnCurrentJobChanged);
    TruckEvents::AddOnJobStarted(this, &DeliveryZone::HideMarker);
    GameEvents::AddOnJobCompleted(this, &DeliveryZone::HideMarker);
    GameEvents::AddOnJobCleared(this, &DeliveryZone::HideMarker);
    TruckEvents::AddOnTrailerAttached(this, &DeliveryZone::OnTrailerAttached);
    GameEvents::AddOnJobStateChanged(this, &DeliveryZone::OnJobStateChanged);
}

// Removes the same six handlers; one left behind would still be called on a disabled zone.
void DeliveryZone::OnDisable() {
    GameEvents::RemoveOnCurrentJobChanged(this, &DeliveryZone::OnCurrentJobChanged);
    TruckEvents::RemoveOnJobStarted(this, &DeliveryZone::HideMarker);
    GameEvents::RemoveOnJobCompleted(this, &DeliveryZone::HideMarker);
    GameEvents::RemoveOnJobCleared(this, &DeliveryZone::HideMarker);
    TruckEvents::RemoveOnTrailerAttached(this, &DeliveryZone::OnTrailerAttached);
    GameEvents::RemoveOnJobStateChanged(this, &DeliveryZone::OnJobStateChanged);
}

ENGINE_REFLECT_DEFINE(JobLocation, "JobLocation", Base<MonoBehaviour>(), Field("shownKind", &JobLocation::shownKind),
                      Field("point", &JobLocation::point), Field("dropPoints", &JobLocation::dropPoints));
ENGINE_REFLECT_DEFINE(JobLocationLink, "JobLocationLink", Base<MonoBehaviour>(), Field("trigger", &JobLocationLink::trigger),
                      Field("point", &JobLocationLink::point));
ENGINE_REFLECT_DEFINE(DeliveryZone, "DeliveryZone", Base<MonoBehaviour>(), Field("location", &DeliveryZone::location),
                      Field("playerInside", &DeliveryZone::playerInside));

}  // namespace longhaul
