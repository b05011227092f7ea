#pragma once
// The scene's delivery locations: the tutorial job, the list of cities with their delivery
// points, the list of every delivery point and the road-distance table. A scene singleton. It
// finds the city nearest to a position and refreshes the job offers of one city or of all.
//
// What a scene file authors on its LocationRegistry component:
//   templateJob    the tutorial job: a DeliveryJob with cargo, pickup and destination (pickup is
//                  where it is offered); distance, pay and deadline left at -1 are computed when
//                  it is offered; offerExpiry is kept as authored, so give it a game time far
//                  ahead (e.g. 2147483647), or it lapses at once. Its copies are always tutorial
//                  offers (isTutorial).
//   locations      CityLocation assets in a fixed order (a city's index is its place here).
//   deliveryPoints every DeliveryPoint that can be a destination.
//   distances      LocationDistance entries {first, second, metres}: road metres between two
//                  points, in either order.
// The second names of the three lists (tutorialJob, allJobBoards, roadDistances) are accepted too.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/career/DeliveryPoint.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;

// Road metres between two delivery points.
struct LocationDistance {
    Ref<DeliveryPoint> first;
    Ref<DeliveryPoint> second;
    int metres = 0;

    // Whether the entry joins a and b, in either order.
    bool Joins(const Ref<DeliveryPoint>& a, const Ref<DeliveryPoint>& b) const {
        return (first == a && second == b) || (first == b && second == a);
    }
};

class LocationRegistry : public SceneSingleton<LocationRegistry> {
public:
    std::shared_ptr<DeliveryJob> templateJob;
    std::vector<Ref<CityLocation>> locations;
    std::vector<Ref<DeliveryPoint>> deliveryPoints;
    std::vector<LocationDistance> distances;

    // Second names.
    std::shared_ptr<DeliveryJob>& tutorialJob() { return templateJob; }
    const std::shared_ptr<DeliveryJob>& tutorialJob() const { return templateJob; }
    std::vector<Ref<DeliveryPoint>>& allJobBoards() { return deliveryPoints; }
    const std::vector<Ref<DeliveryPoint>>& allJobBoards() const { return deliveryPoints; }
    std::vector<LocationDistance>& roadDistances() { return distances; }
    const std::vector<LocationDistance>& roadDistances() const { return distances; }

    // The live city whose position is nearest to the absolute point (no conversion); of equally
    // near cities the first listed. None when no city is live.
    Ref<CityLocation> FindNearestLocation(const Vector3& point) const;
    // The same city's index in `locations`, or -1.
    int FindNearestLocationIndex(const Vector3& point) const;
    // The location's index in `locations`, or -1 (a destroyed or absent location is never found).
    int IndexOfLocation(const Ref<CityLocation>& location) const;
    // The metres of the first entry joining the two points in either order; 0 without one.
    float FindDistance(const Ref<DeliveryPoint>& a, const Ref<DeliveryPoint>& b) const;
    // Regenerates the offers of every point of the city at the index (-1: of every city, in
    // order), tutorial-only while the routes are locked. Throws std::out_of_range for another
    // index outside the list.
    void RefreshAllJobs(int index) const;
};

ENGINE_REFLECT_DECLARE(LocationDistance);
ENGINE_REFLECT_DECLARE(LocationRegistry);

}  // namespace longhaul
