/*
 * Answers lookups over the authored city and distance lists by linear search and passes refresh
 * requests on to the delivery points. City indices are positions in the locations list, so
 * reordering it changes what an index held elsewhere refers to. Empty entries are skipped but
 * still count as positions.
 */
#include "game/career/LocationRegistry.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "game/career/DeliveryJob.h"
#include "game/career/TutorialProgress.h"

namespace longhaul {

// The index search does the work, and its -1 becomes an empty reference here.
Ref<CityLocation> LocationRegistry::FindNearestLocation(const Vector3& point) const {
    const int index = FindNearestLocationIndex(point);
    return index < 0 ? Ref<CityLocation>() : locations[static_cast<size_t>(index)];
}

int LocationRegistry::FindNearestLocationIndex(const Vector3& point) const {
    float best = std::numeric_limits<float>::max();
    int found = -1;
    for (size_t i = 0; i < locations.size(); ++i) {
        if (!locations[i]) continue;
        const float distance = Vector3::Distance(point, locations[i]->position);
        // The strict comparison keeps the earlier city on a tie: distances 5, 3, 3 give index 1. A
        // distance that is not a number never passes, so a point with such a coordinate yields -1.
        if (distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

int LocationRegistry::IndexOfLocation(const Ref<CityLocation>& location) const {
    // Without this test an absent location could match an empty entry in the list.
    if (!location) return -1;
    for (size_t i = 0; i < locations.size(); ++i) {
        if (locations[i] == location) return static_cast<int>(i);
    }
    return -1;
}

// The result 0 can mean an absent point, a pair without an entry or an entry of 0 metres; callers
// cannot tell these apart.
float LocationRegistry::FindDistance(const Ref<DeliveryPoint>& a, const Ref<DeliveryPoint>& b) const {
    if (!a || !b) return 0.0f;
    for (const auto& entry : distances) {
        if (entry.Joins(a, b)) return static_cast<float>(entry.metres);
    }
    return 0.0f;
}

void LocationRegistry::RefreshAllJobs(int index) const {
    // Read once, so all points refreshed by this call get the same answer.
    const bool routesLocked = !TutorialProgress::AreRoutesUnlocked();
    auto refresh = [routesLocked](const Ref<CityLocation>& location) {
        if (!location) return;
        for (const auto& point : location->points) {
            if (point) point->GenerateJobs(routesLocked);
        }
    };
    // Has to be tested before the range check, which would reject -1 as out of range.
    if (index == -1) {
        for (const auto& location : locations) refresh(location);
        return;
    }
    if (index < 0 || index >= static_cast<int>(locations.size())) {
        throw std::out_of_range("LocationRegistry.RefreshAllJobs: location index " + std::to_string(index) +
                                " is outside the " + std::to_string(locations.size()) + " locations");
    }
    refresh(locations[static_cast<size_t>(index)]);
}

ENGINE_REFLECT_DEFINE(LocationDistance, "LocationDistance", Field("first", &LocationDistance::first),
                      Field("second", &LocationDistance::second), Field("metres", &LocationDistance::metres));

// Three members are registered twice, and both names point to the same field, so a value stored
// under either name ends up in one place. Changing a name here changes what scene files must use.
ENGINE_REFLECT_DEFINE(LocationRegistry, "LocationRegistry", Base<MonoBehaviour>(),
                      Field("templateJob", &LocationRegistry::templateJob),
                      Field("tutorialJob", &LocationRegistry::templateJob),
                      Field("locations", &LocationRegistry::locations),
                      Field("deliveryPoints", &LocationRegistry::deliveryPoints),
                      Field("allJobBoards", &LocationRegistry::deliveryPoints),
                      Field("distances", &LocationRegistry::distances),
                      Field("roadDistances", &LocationRegistry::distances));

}  // namespace longhaul
