/*
 * Links jobs and cities to the map: a world position or a screen tap becomes an index in the
 * location registry, and a job becomes a pair of placed markers plus a route search. Both lookups
 * find a CityMapMarker first and pass its city to LocationIndex, but a miss gives 0 from the
 * nearest search and -1 from the tap. Markers are placed at positions converted by
 * WorldManager::ToLocal, while the route search receives the unconverted ones.
 */
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/JobBoard.h"
#include "game/events/GameEvents.h"
#include "game/career/LocationRegistry.h"
#include "game/screens/MapController.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace longhaul {
namespace {

// The longest ray a map tap casts, in metres.
constexpr float kMapTapDistance = 100000.0f;

// The last index of the city in the registry's location list; -1 when it is not there.
int LocationIndex(const Ref<CityLocation>& city) {
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry || !city) return -1;
    int found = -1;
    for (size_t i = 0; i < registry->locations.size(); ++i) {
        if (registry->locations[i] == city) found = static_cast<int>(i);
    }
    return found;
}

}  // namespace

int JobBoard::FindNearestLocation(float x, float y, float z) {
    const Vector3 point(x, y, z);
    Ref<CityMapMarker> nearest;
    float best = Mathf::Infinity;
    for (const Ref<CityMapMarker>& marker : Object::FindObjectsOfType<CityMapMarker>()) {
        const float d = Vector3::Distance(marker->transform()->position(), point);
        // The strict comparison keeps the first marker found when two are equally near.
        if (d < best) {
            best = d;
            nearest = marker;
        }
    }
    const int index = nearest ? LocationIndex(nearest->cityLocation) : -1;
    // A result of 0 means either the first location or no match, so a caller cannot tell the two
    // apart.
    return index < 0 ? 0 : index;
}

int JobBoard::HandleMapTap(float screenX, float screenY) const {
    Ref<MapController> map = MapController::GetInstance();
    if (!map || !map->mapCamera) return -1;
    const int layer = LayerMask::NameToLayer(CityMapMarker::kMarkerLayer);
    // An unknown layer name gives -1, which must not reach the shift below.
    if (layer < 0) return -1;
    const Ray ray = map->mapCamera->ScreenPointToRay(Vector3(screenX, screenY, 0.0f));
    RaycastHit hit;
    // The mask has one bit set, so layer 8 gives 256 and colliders on other layers neither
    // register nor block the tap.
    if (!Physics::Raycast(ray, hit, kMapTapDistance, 1 << layer)) return -1;
    Ref<CityMapMarker> marker = hit.collider ? hit.collider->GetComponentInParent<CityMapMarker>() : nullptr;
    return marker ? LocationIndex(marker->cityLocation) : -1;
}

// Only moves the markers; whether they are visible stays as it was, unlike in SelectJob.
void JobBoard::PlaceRouteMarkers(const std::shared_ptr<DeliveryJob>& job) const {
    if (!job || !job->pickup || !job->destination) return;
    if (Ref<RouteStartMarker> start = RouteStartMarker::GetInstance()) start->SetPosition(WorldManager::ToLocal(job->pickup->markerPosition));
    if (Ref<RouteEndMarker> end = RouteEndMarker::GetInstance()) end->SetPosition(WorldManager::ToLocal(job->destination->markerPosition));
}

void JobMarkers::ShowJobMarkers(bool show) {
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    if (show) {
        if (start) start->Show();
        if (end) end->Show();
    } else {
        if (start) start->Hide();
        if (end) end->Hide();
    }
}

void JobBoard::SelectJob(const std::shared_ptr<DeliveryJob>& job) const {
    if (!job || !job->pickup || !job->destination) return;
    const Vector3 from = job->pickup->markerPosition;
    const Vector3 to = job->destination->markerPosition;
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    if (start) start->SetPosition(WorldManager::ToLocal(from));
    if (end) end->SetPosition(WorldManager::ToLocal(to));
    if (start) start->Show();
    if (end) end->Show();
    // The height is dropped at both ends, so a pickup at (120, 35, -40) is searched from (120, 0,
    // -40).
    NavigationManager::StartRouteSearch(1, nullptr, true, Vector3(from.x, 0.0f, from.z), Vector3(to.x, 0.0f, to.z),
                                        40.0f, 50.0f);
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnRouteComputed(job);
}

}  // namespace longhaul
