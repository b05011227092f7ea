#pragma once
// The job-list service (GameServices slot 10): lists the offers of a city for the job windows.
// Stateless; it works on the current profile through the game manager.
#include <memory>
#include <vector>

namespace longhaul {

class DeliveryJob;

class JobBoard {
public:
    // Refreshes the city's offers (LocationRegistry::RefreshAllJobs), then lists the offers of
    // its points made for the current profile, point by point: tutorial offers first, then the
    // jobs the player can take, then the locked ones, each group in list order. Empty without a
    // registry or a profile; an index outside the city list throws std::out_of_range.
    std::vector<std::shared_ptr<DeliveryJob>> GetJobsForCity(int cityIndex) const;

    // Previews a job on the map: both route markers placed at its points and shown, a forced
    // route request (mode 1, spacing 40, arrival 50) between the points at height 0, then
    // GameEvents::OnRouteComputed with the job. The profile is left as it is. Nothing for a job
    // without pickup or destination. Defined with the flow services, which reach the map.
    void SelectJob(const std::shared_ptr<DeliveryJob>& job) const;

    // The index in the registry's location list of the city whose map marker (CityMapMarker)
    // stands nearest to the world position (the first of equally near ones; the last index when
    // the list holds the city twice); 0 without markers or without a match.
    static int FindNearestLocation(float x, float y, float z);
    // The index in the registry's location list of the city whose map marker lies under the
    // screen point: a ray of the map camera (MapController) cast 100000 m on the map-marker
    // layer alone, the marker looked up from the hit object up through its parents. -1 for no
    // camera, no hit, no marker or a city outside the list.
    int HandleMapTap(float screenX, float screenY) const;
    // Places the two route markers at the job's pickup and destination markers; their
    // visibility is left as it is. Nothing for a job without pickup or destination.
    void PlaceRouteMarkers(const std::shared_ptr<DeliveryJob>& job) const;
};

// Shows or hides both route markers of the map (the start marker first).
class JobMarkers {
public:
    static void ShowJobMarkers(bool show);
};

}  // namespace longhaul
