/*
 * Builds the ordered offer list of one city. It has the registry regenerate that city's offers,
 * collects those belonging to the current profile and sorts them for display. The returned
 * pointers share the offers held by the delivery points; they are not copies.
 */
#include "game/career/JobBoard.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/LocationRegistry.h"

namespace longhaul {

std::vector<std::shared_ptr<DeliveryJob>> JobBoard::GetJobsForCity(int cityIndex) const {
    constexpr std::string_view kOperation = "JobBoard.GetJobsForCity";
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry) {
        Debug::LogError(std::string(kOperation) + ": no location registry is loaded");
        return {};
    }
    if (cityIndex < 0 || cityIndex >= static_cast<int>(registry->locations.size())) {
        throw std::out_of_range(std::string(kOperation) + ": city index " + std::to_string(cityIndex) + " is outside the " +
                                std::to_string(registry->locations.size()) + " locations");
    }
    // Must come before the offers are read below. The range check above also keeps out -1, which
    // RefreshAllJobs takes to mean every city.
    registry->RefreshAllJobs(cityIndex);
    auto profile = RequireCurrentProfile(kOperation);
    const Ref<CityLocation>& city = registry->locations[static_cast<size_t>(cityIndex)];
    if (!profile || !city) return {};

    // Offers made on another career's clock are not this career's to take.
    struct Listed {
        std::shared_ptr<DeliveryJob> job;
        bool tutorial;
        bool locked;
    };
    // Both flags are read once per offer, so the sort compares values that cannot change while it
    // runs.
    std::vector<Listed> listed;
    for (const auto& point : city->points) {
        if (!point) continue;
        for (const auto& offer : point->offers) {
            if (offer && offer->profileId == profile->GetId()) listed.push_back({offer, offer->isTutorial, offer->IsLocked()});
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        // False sorts before true, hence the negated tutorial flag. Locked A, open B, tutorial C,
        // open D becomes C, B, D, A; the stable sort keeps B ahead of D.
        return std::pair(!a.tutorial, a.locked) < std::pair(!b.tutorial, b.locked);
    });
    std::vector<std::shared_ptr<DeliveryJob>> jobs;
    jobs.reserve(listed.size());
    for (auto& entry : listed) jobs.push_back(std::move(entry.job));
    return jobs;
}

}  // namespace longhaul
