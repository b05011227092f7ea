/*
 * Carries a delivery job from offer to begun delivery. Activate stores the job as the profile's
 * current one and then announces it; Begin marks the same object begun, stamps its start time and
 * takes it out of the pickup's offers. Both work on the object itself, so they depend on shared
 * ownership and pointer identity. CloneOffer and ComputeSpawnPose serve the offer generation in
 * DeliveryPoint, which sets the pickup and entry index before asking for a pose.
 */
#include "game/career/DeliveryJob.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/career/LocationRegistry.h"
#include "game/events/TruckEvents.h"

namespace longhaul {

bool DeliveryJob::IsEmpty(const DeliveryJob* job) { return !job || !job->pickup || !job->destination || !job->cargo; }

// Index 5 in a list of three entries gives the first entry. The result can be null, and
// ComputeSpawnPose tests it for that.
std::shared_ptr<CargoEntry> DeliveryJob::GetSelectedEntry() const {
    if (!cargo || cargo->entries.empty()) return nullptr;
    const auto& entries = cargo->entries;
    if (entryIndex >= 0 && entryIndex < static_cast<int>(entries.size())) return entries[static_cast<size_t>(entryIndex)];
    return entries.front();
}

// A pay of 101 gives 151.5 and so a fee of 151: the cast drops the fraction.
int DeliveryJob::GetCancellationFee() const {
    return static_cast<int>(static_cast<float>(pay) * kCancellationFeeFactor);
}

bool DeliveryJob::IsLocked() const {
    constexpr std::string_view kOperation = "DeliveryJob.IsLocked";
    auto profile = RequireCurrentProfile(kOperation);
    // Without a profile every skill reads as level 0, so a cargo that needs one counts as locked.
    auto level = [&](std::string_view skill) { return profile ? profile->GetSkillLevel(skill) : 0; };
    if (cargo) {
        for (const auto& skill : cargo->skills) {
            if (skill && level(skill->name()) == 0) return true;
        }
    }
    CareerState* manager = RequireCareerState(kOperation);
    // The threshold itself is still free: at 500, a distance of 500 needs no skill and 501 does.
    // Without a career state the threshold is 0, so a distance above 0 needs the skill.
    const int threshold = manager ? manager->longDistanceThreshold : 0;
    if (distance <= threshold) return false;
    return level(PlayerProfile::kLongDistanceSkill) == 0;
}

void DeliveryJob::Activate() {
    auto profile = RequireCurrentProfile("DeliveryJob.Activate");
    // lock() gives null when no shared pointer owns the job, where shared_from_this() would throw;
    // the profile then keeps its current job.
    auto self = weak_from_this().lock();
    if (!profile || !self) {
        if (!self) Debug::LogError("DeliveryJob.Activate: the job is not held by a shared pointer");
        return;
    }
    truckIndex = profile->GetStats()->GetSelectedTruckIndex();
    // Stored before the event is raised, so listeners that read the profile's current job already
    // find this one.
    profile->currentJob = self;
    // The route markers and the tutorial manager listen: they show the route and the first page.
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnCurrentJobChanged(self);
}

void DeliveryJob::Begin() {
    constexpr std::string_view kOperation = "DeliveryJob.Begin";
    auto profile = RequireCurrentProfile(kOperation);
    if (!profile) return;
    // The mark guards the truck choice as well as the save, so a repeated Begin keeps the truck of
    // the first call.
    if (!begun) {
        begun = true;
        truckIndex = profile->GetStats()->GetSelectedTruckIndex();
        SaveStore::GetInstance().SaveProfile(profile, ProfileSaveOrigin::Normal);
    }
    startTime = GameTimeNow(*profile, kOperation);
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnJobStarted();
    RemoveFromOffers();
}

void DeliveryJob::RemoveFromOffers() {
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry || !pickup) return;
    for (const auto& location : registry->locations) {
        if (!location) continue;
        for (const auto& point : location->points) {
            if (!point || point != pickup) continue;
            auto& offers = point->offers;
            // Compared by address, so a clone or an offer with equal fields stays in the list.
            auto it = std::find_if(offers.begin(), offers.end(), [this](const auto& offer) { return offer.get() == this; });
            if (it != offers.end()) offers.erase(it);
        }
    }
}

void DeliveryJob::TrackMinimumParameter() {
    if (!trailerAttached) return;
    CareerState* manager = RequireCareerState("DeliveryJob.TrackMinimumParameter");
    if (!manager) return;
    if (!manager->currentTruck) {
        Debug::LogError("DeliveryJob.TrackMinimumParameter: no truck is in use");
        return;
    }
    const float ratio = manager->currentTruck->GetParameter7Ratio();
    // The field starts at 100, so readings of 90, 70 and 85 leave 70, and a reading of 100 or more
    // changes nothing.
    if (ratio < trackedMinimum) trackedMinimum = ratio;
    Debug::Log(kTrackedMinimumLogLine);
}

std::shared_ptr<DeliveryJob> DeliveryJob::CloneOffer() const {
    // The copy does not inherit the source's shared-from-this link and belongs to its own pointer.
    // Fields not reset below, such as begun and retained, come over as they are.
    auto copy = std::make_shared<DeliveryJob>(*this);
    const DeliveryJob defaults;
    copy->deliveryState = defaults.deliveryState;
    copy->dropPointIndex = defaults.dropPointIndex;
    copy->trackedMinimum = defaults.trackedMinimum;
    copy->penalised = defaults.penalised;
    return copy;
}

void DeliveryJob::ComputeSpawnPose() {
    if (!pickup) {
        Debug::LogError("DeliveryJob.ComputeSpawnPose: the job has no pickup point");
        return;
    }
    std::shared_ptr<CargoEntry> entry = GetSelectedEntry();
    const TrailerDefinition* trailer = entry ? entry->baseAsset.get() : nullptr;
    if (!trailer) {
        spawnPosition = pickup->parkingPosition;
        spawnRotation = pickup->parkingRotation;
        return;
    }
    // The offset is added as it stands, without being turned by the parking rotation.
    spawnPosition = pickup->parkingPosition + trailer->spawnOffset;
    spawnRotation = pickup->parkingRotation * trailer->spawnRotation;
}

// The second names offerDeadline, trailerCoupled and state return fields already listed here, so
// they have no entry of their own.
ENGINE_REFLECT_DEFINE_CLASS(DeliveryJob, "DeliveryJob", Field("offerExpiry", &DeliveryJob::offerExpiry),
                            Field("deadline", &DeliveryJob::deadline), Field("pay", &DeliveryJob::pay),
                            Field("cargo", &DeliveryJob::cargo), Field("entryIndex", &DeliveryJob::entryIndex),
                            Field("trailerVariant", &DeliveryJob::trailerVariant),
                            Field("cargoVariant", &DeliveryJob::cargoVariant), Field("pickup", &DeliveryJob::pickup),
                            Field("destination", &DeliveryJob::destination), Field("distance", &DeliveryJob::distance),
                            Field("retained", &DeliveryJob::retained), Field("assistantTaken", &DeliveryJob::assistantTaken),
                            Field("startTime", &DeliveryJob::startTime), Field("spawnPosition", &DeliveryJob::spawnPosition),
                            Field("spawnRotation", &DeliveryJob::spawnRotation), Field("cargoDamage", &DeliveryJob::cargoDamage),
                            Field("trailerAttached", &DeliveryJob::trailerAttached), Field("begun", &DeliveryJob::begun),
                            Field("profileId", &DeliveryJob::profileId), Field("truckIndex", &DeliveryJob::truckIndex),
                            Field("isTutorial", &DeliveryJob::isTutorial), 
                            // ParkingKind's registration is not visible here: saved as its int value.
                            Property(
                                "deliveryState", [](const DeliveryJob& job) { return static_cast<int>(job.deliveryState); },
                                [](DeliveryJob& job, const int& value) { job.deliveryState = static_cast<ParkingKind>(value); }),
                            Field("dropPointIndex", &DeliveryJob::dropPointIndex),
                            Field("trackedMinimum", &DeliveryJob::trackedMinimum), Field("penalised", &DeliveryJob::penalised));

}  // namespace longhaul
