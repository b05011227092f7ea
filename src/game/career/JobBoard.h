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
};

}  // namespace longhaul
