/*
 * Keeps the job offers of the map's delivery points: it makes them, prices them, sets their
 * deadlines and drops them again. GenerateJobs drives the work: it clears lapsed offers, tops up
 * the current profile's share with random ones, and falls back on an offer built from unlocked
 * cargo and reachable points when the profile can take none. Both generators choose a cargo and a
 * destination and then hand the job to CompleteOffer, which derives the rest in a fixed order. The
 * registry supplies the candidate points and road distances. Points also listen to the save store,
 * whose events decide which offers survive.
 */
#include "game/career/DeliveryPoint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/career/LocationRegistry.h"
#include "platform/math/Random.h"

namespace longhaul {
namespace {

// Game time for the offer formulas; the bare clock offset without a profile.
int Now(std::string_view operation) {
    auto profile = RequireCurrentProfile(operation);
    return profile ? GameTimeNow(*profile, operation) : CurrentConfig(operation).clockStartOffset;
}

std::string CurrentProfileId(std::string_view operation) {
    auto profile = RequireCurrentProfile(operation);
    return profile ? profile->GetId() : std::string();
}

bool Holds(const std::vector<Ref<CargoDefinition>>& list, const Ref<CargoDefinition>& cargo) {
    // A null cargo is never held, even by a list with a null in it, so unfilled slots in the
    // content never match.
    return cargo && std::find(list.begin(), list.end(), cargo) != list.end();
}

bool Accepts(const DeliveryPoint& point, const Ref<CargoDefinition>& cargo) {
    return point.kind && Holds(point.kind->acceptedCargo, cargo);
}

template <class T>
const T& PickUniform(const std::vector<T>& list) {
    // The upper bound is exclusive, so four items give index 0 to 3. An empty list has no valid
    // index, so callers rule it out first.
    return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
}

}  // namespace

void DeliveryPointKind::AddUnique(std::vector<Ref<CargoDefinition>>& list, const Ref<CargoDefinition>& cargo) {
    if (std::find(list.begin(), list.end(), cargo) == list.end()) list.push_back(cargo);
}

void CityLocation::OnEnable() {
    for (const auto& point : points) {
        if (point && !point->city) point->city = MakeRef(this);
    }
}

// --- generation ------------------------------------------------------------------------------

void DeliveryPoint::GenerateJobs(bool tutorialOnly) {
    constexpr std::string_view kOperation = "DeliveryPoint.GenerateJobs";
    auto profile = RequireCurrentProfile(kOperation);
    if (!profile) return;
    const std::string& id = profile->GetId();

    // The flag only settles the tutorial offer; random offers are filled in below either way.
    if (tutorialOnly) {
        AddTutorialOffer();
    } else {
        RemoveTutorialOffers();
    }

    const int now = GameTimeNow(*profile, kOperation);
    std::erase_if(offers, [now](const auto& offer) { return offer && offer->offerExpiry < now; });

    auto ownOffers = [&] {
        return std::count_if(offers.begin(), offers.end(), [&](const auto& offer) { return offer && offer->profileId == id; });
    };
    // Signed arithmetic: a profile with 5 offers and a target of 3 gives -2 and the loop does not
    // run. This is a number of tries, since AddOffer refuses a null job or one beyond the limit.
    const auto need = targetOfferCount - ownOffers();
    for (auto i = decltype(need){0}; i < need; ++i) AddOffer(GenerateRandomOffer(), false);

    for (const auto& offer : offers) {
        if (offer && offer->profileId == id && offer->cargo && !offer->IsLocked()) return;
    }
    // Forced, because the list may already be full, for instance with locked offers or those of
    // other profiles.
    if (auto available = GenerateAvailableOffer()) AddOffer(available, true);
}

bool DeliveryPoint::AddOffer(const std::shared_ptr<DeliveryJob>& job, bool force) {
    if (!job || !job->destination || !job->pickup || job->pickup == job->destination) return false;
    const size_t supplied = kind ? kind->suppliedCargo.size() : 0;
    // With two supplied cargoes a fourth offer is refused. The size counts null entries and the
    // offers of every profile.
    if (!force && offers.size() >= supplied + 1) return false;
    offers.push_back(job);
    return true;
}

std::shared_ptr<DeliveryJob> DeliveryPoint::NewOffer() {
    auto job = std::make_shared<DeliveryJob>();
    job->offerExpiry = NewOfferExpiry();
    job->profileId = CurrentProfileId("DeliveryPoint.NewOffer");
    return job;
}

std::shared_ptr<DeliveryJob> DeliveryPoint::GenerateRandomOffer() const {
    auto job = NewOffer();
    if (!kind || kind->suppliedCargo.empty()) return nullptr;
    // The picks here ignore skills and distance, so a random offer can turn out locked;
    // GenerateJobs checks for that afterwards.
    job->cargo = PickUniform(kind->suppliedCargo);
    if (!job->cargo) return nullptr;
    job->destination = PickDestination(job->cargo);
    if (!job->destination) return nullptr;
    CompleteOffer(*job);
    return job;
}

std::shared_ptr<DeliveryJob> DeliveryPoint::GenerateAvailableOffer() const {
    auto job = NewOffer();
    const auto unlocked = GetUnlockedCargo();
    const auto reachable = GetReachableDestinations();
    if (unlocked.empty() || reachable.empty()) return nullptr;
    if (!PickCargoAndDestination(unlocked, reachable, job->cargo, job->destination)) return nullptr;
    CompleteOffer(*job);
    return job;
}

void DeliveryPoint::CompleteOffer(DeliveryJob& job) const {
    Ref<DeliveryPoint> self = MakeRef(const_cast<DeliveryPoint*>(this));
    // The order matters: pay and deadline read the distance, both variant picks read the entry
    // index, and the spawn pose reads the pickup and the entry.
    job.distance = GetRoadDistance(self, job.destination);
    const bool restricted = job.destination->kind && job.destination->kind->useNamedEntries;
    job.entryIndex = job.cargo->PickEntryIndex(restricted);
    job.trailerVariant = job.cargo->PickVariantIndex(job.entryIndex);
    job.cargoVariant = job.cargo->PickSecondVariantIndex(job.entryIndex);
    job.pay = ComputePay(job);
    job.pickup = self;
    job.deadline = GetDeadline(job);
    job.ComputeSpawnPose();
}

Ref<DeliveryPoint> DeliveryPoint::PickDestination(const Ref<CargoDefinition>& cargo) const {
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry) return {};
    std::vector<Ref<DeliveryPoint>> candidates;
    for (const auto& point : registry->deliveryPoints) {
        if (point && point.get() != this && Accepts(*point, cargo)) candidates.push_back(point);
    }
    return candidates.empty() ? Ref<DeliveryPoint>() : PickUniform(candidates);
}

std::vector<Ref<CargoDefinition>> DeliveryPoint::GetUnlockedCargo() const {
    std::vector<Ref<CargoDefinition>> unlocked;
    auto profile = RequireCurrentProfile("DeliveryPoint.GetUnlockedCargo");
    if (!kind || !profile) return unlocked;
    for (const auto& cargo : kind->suppliedCargo) {
        if (!cargo) continue;
        // The same test as the skill part of DeliveryJob::IsLocked. The two must agree, or the
        // forced offer could be locked for the profile it was made for.
        const bool locked = std::any_of(cargo->skills.begin(), cargo->skills.end(),
                                        [&](const auto& skill) { return skill && profile->GetSkillLevel(skill->name()) == 0; });
        if (!locked) unlocked.push_back(cargo);
    }
    return unlocked;
}

std::vector<Ref<DeliveryPoint>> DeliveryPoint::GetReachableDestinations() const {
    constexpr std::string_view kOperation = "DeliveryPoint.GetReachableDestinations";
    std::vector<Ref<DeliveryPoint>> reachable;
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    auto profile = RequireCurrentProfile(kOperation);
    CareerState* manager = RequireCareerState(kOperation);
    if (!registry || !profile || !manager) return reachable;
    const bool longDistance = profile->GetSkillLevel(PlayerProfile::kLongDistanceSkill) > 0;
    Ref<DeliveryPoint> self = MakeRef(const_cast<DeliveryPoint*>(this));
    for (const auto& point : registry->deliveryPoints) {
        if (!point || point.get() == this) continue;
        // A distance equal to the threshold is left out here though IsLocked would allow it, so
        // whatever passes is also free of the long-distance lock.
        if (longDistance || GetRoadDistance(self, point) < manager->longDistanceThreshold) reachable.push_back(point);
    }
    return reachable;
}

bool DeliveryPoint::PickCargoAndDestination(const std::vector<Ref<CargoDefinition>>& unlocked,
                                            const std::vector<Ref<DeliveryPoint>>& reachable, Ref<CargoDefinition>& cargo,
                                            Ref<DeliveryPoint>& destination) {
    std::vector<Ref<DeliveryPoint>> destinations;
    std::vector<Ref<CargoDefinition>> pool;
    for (const auto& point : reachable) {
        if (!point || !point->kind) continue;
        const auto& accepted = point->kind->acceptedCargo;
        // Leaving out points that accept no unlocked cargo guarantees that neither PickUniform
        // below gets an empty list: each destination kept brings at least one candidate cargo into
        // the pool, and the picked cargo is accepted by at least one of them.
        if (std::none_of(accepted.begin(), accepted.end(), [&](const auto& c) { return Holds(unlocked, c); })) continue;
        destinations.push_back(point);
        pool.insert(pool.end(), accepted.begin(), accepted.end());
    }
    if (destinations.empty()) return false;
    std::vector<Ref<CargoDefinition>> cargoCandidates;
    for (const auto& c : pool) {
        // The pool also holds locked cargo, and repeats a cargo for each point that accepts it.
        // Dropping repeats evens the odds: with A accepted by three points and B by one, each is
        // picked half the time.
        if (Holds(unlocked, c) && !Holds(cargoCandidates, c)) cargoCandidates.push_back(c);
    }
    const Ref<CargoDefinition> picked = PickUniform(cargoCandidates);
    std::vector<Ref<DeliveryPoint>> accepting;
    for (const auto& point : destinations) {
        if (Accepts(*point, picked)) accepting.push_back(point);
    }
    cargo = picked;
    destination = PickUniform(accepting);
    return true;
}

bool DeliveryPoint::AddTutorialOffer() {
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry || !registry->templateJob) return false;
    auto tutorial = registry->templateJob->CloneOffer();
    if (!tutorial->pickup) return false;
    if (HasTutorialOffer() || tutorial->pickup.get() != this) return true;
    // Copies of the registry's tutorial job are tutorial offers, whatever the authored flag says.
    tutorial->isTutorial = true;
    tutorial->profileId = CurrentProfileId("DeliveryPoint.AddTutorialOffer");
    // A negative value asks for the computed one; zero or more is kept as authored. Distance comes
    // first because pay and deadline are derived from it.
    if (tutorial->distance < 0) tutorial->distance = GetRoadDistance(tutorial->pickup, tutorial->destination);
    if (tutorial->pay < 0) tutorial->pay = ComputePay(*tutorial);
    if (tutorial->deadline < 0) tutorial->deadline = GetDeadline(*tutorial);
    tutorial->ComputeSpawnPose();
    AddOffer(tutorial, false);
    return true;
}

// --- formulas --------------------------------------------------------------------------------

int DeliveryPoint::GetRoadDistance(const Ref<DeliveryPoint>& a, const Ref<DeliveryPoint>& b) {
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry || !a || !b) return 0;
    const LocationDistance* match = nullptr;
    for (const auto& entry : registry->distances) {
        if (entry.Joins(a, b)) match = &entry;
    }
    if (!match) return 0;
    const float scale = CurrentConfig("DeliveryPoint.GetRoadDistance").distanceScale;
    return static_cast<int>(static_cast<float>(match->metres) / 1000.0f / scale);
}

int DeliveryPoint::ComputePay(const DeliveryJob& job) {
    const float rate = job.cargo ? job.cargo->payRate : 0.0f;
    // The added 1 makes a job of distance 0 count as one unit. A distance of 99 at a rate of 2
    // pays from 200 up to about 206.
    return static_cast<int>(static_cast<float>(job.distance + 1) * (rate * Random::Range(1.0f, 1.03f)));
}

namespace {

// Game-clock ticks to drive `distance`.
int TravelTime(int distance, float scale) {
    // Multiplying by the scale undoes the division in GetRoadDistance: a distance of 50 at scale 2
    // is 100 kilometres, which gives 6000 / 1.66, cut to 3614.
    return static_cast<int>((((static_cast<float>(distance) * scale) / 60.0f) * 60.0f * 60.0f) / 1.66f);
}

constexpr int kDeadlineSpareMin = 60;
constexpr int kDeadlineSpareMax = 180;
constexpr float kShortJobBonus = 0.2f;

}  // namespace

int DeliveryPoint::GetDeadline(const DeliveryJob& job) {
    constexpr std::string_view kOperation = "DeliveryPoint.GetDeadline";
    const float scale = CurrentConfig(kOperation).distanceScale;
    const int travel = TravelTime(job.distance, scale);
    // Runs from 0 at 3000 to 1 at 1000 and is clamped beyond both, so a distance of 2000 gives 0.5
    // and a bonus of 10 % of the travel time.
    const float shortJob = Mathf::InverseLerp(3000.0f, 1000.0f, static_cast<float>(job.distance));
    const int bonus = static_cast<int>(shortJob * kShortJobBonus * static_cast<float>(travel));
    const int spare = Random::Range(kDeadlineSpareMin, kDeadlineSpareMax);
    return spare + travel + bonus + Now(kOperation);
}

std::int64_t DeliveryPoint::LatestDeadline(int distance, float distanceScale) {
    // In double, with room for the single-precision rounding of the formula.
    const double travel = std::max(0.0, static_cast<double>(distance) * distanceScale * 60.0 / 1.66) * (1.0 + 1e-5);
    // Each term is at least the largest that GetDeadline can add. A distance of 100 at scale 1
    // gives 180 + 4338 + 1 = 4519, above the formula's own maximum of 179 + 3614 + 722 = 4515.
    const double latest = kDeadlineSpareMax + std::ceil(travel * (1.0 + kShortJobBonus)) + 1.0;
    // A double beyond the 64-bit range cannot be cast, so huge results become the largest integer
    // instead.
    return latest < 4e18 ? static_cast<std::int64_t>(latest) : INT64_MAX;
}

int DeliveryPoint::NewOfferExpiry() { return Random::Range(30, 90) + Now("DeliveryPoint.NewOfferExpiry") + 1200; }

// --- current job -----------------------------------------------------------------------------

bool DeliveryPoint::IsCurrentPickup(const Ref<DeliveryPoint>& point) {
    auto profile = RequireCurrentProfile("DeliveryPoint.IsCurrentPickup");
    return point && profile && profile->currentJob && profile->currentJob->pickup == point;
}

bool DeliveryPoint::IsCurrentDestination(const Ref<DeliveryPoint>& point) {
    auto profile = RequireCurrentProfile("DeliveryPoint.IsCurrentDestination");
    return point && profile && profile->currentJob && profile->currentJob->destination == point;
}

// --- maintenance -----------------------------------------------------------------------------

void DeliveryPoint::RemoveTutorialOffers() {
    // Null entries go too, which RetainOffers relies on when it dereferences what is left.
    std::erase_if(offers, [](const auto& offer) { return !offer || offer->isTutorial; });
}

bool DeliveryPoint::HasTutorialOffer() const {
    return std::any_of(offers.begin(), offers.end(), [](const auto& offer) { return offer && offer->isTutorial; });
}

void DeliveryPoint::PruneOffers() {
    // Generated offers start out not retained, so they outlast a prune only once RetainOffers has
    // marked them.
    std::erase_if(offers, [](const auto& offer) { return !offer || !offer->retained || offer->assistantTaken; });
}

void DeliveryPoint::RetainOffers() {
    RemoveTutorialOffers();
    for (const auto& offer : offers) offer->retained = true;
}

void DeliveryPoint::OnEnable() {
    PruneOffers();
    // The mark set when a save starts is what the prune at its end looks for, so offers listed at
    // the start stay, apart from tutorial ones and those an assistant took.
    SaveStore::AddOnSaveStarted(this, &DeliveryPoint::RetainOffers);
    SaveStore::AddOnSaved(this, &DeliveryPoint::PruneOffers);
    parkingEuler = parkingRotation.eulerAngles();
}

void DeliveryPoint::OnDisable() {
    // Must name the same object and methods as OnEnable, or the store would go on calling a
    // disabled point.
    SaveStore::RemoveOnSaveStarted(this, &DeliveryPoint::RetainOffers);
    SaveStore::RemoveOnSaved(this, &DeliveryPoint::PruneOffers);
    RemoveTutorialOffers();
}

ENGINE_REFLECT_DEFINE(DeliveryPointKind, "DeliveryPointKind", Base<ScriptableObject>(),
                      Field("suppliedCargo", &DeliveryPointKind::suppliedCargo),
                      Field("acceptedCargo", &DeliveryPointKind::acceptedCargo),
                      Field("useNamedEntries", &DeliveryPointKind::useNamedEntries));

// The offers list is left out of the registration, in keeping with its being held in memory only.
ENGINE_REFLECT_DEFINE(DeliveryPoint, "DeliveryPoint", Base<ScriptableObject>(), Field("kind", &DeliveryPoint::kind),
                      Field("city", &DeliveryPoint::city), Field("displayName", &DeliveryPoint::displayName),
                      Field("parkingPosition", &DeliveryPoint::parkingPosition),
                      Field("parkingRotation", &DeliveryPoint::parkingRotation),
                      Field("markerPosition", &DeliveryPoint::markerPosition),
                      Field("targetOfferCount", &DeliveryPoint::targetOfferCount),
                      Field("parkingEuler", &DeliveryPoint::parkingEuler));

ENGINE_REFLECT_DEFINE(CityLocation, "CityLocation", Base<ScriptableObject>(), Field("displayName", &CityLocation::displayName),
                      Field("points", &CityLocation::points), Field("position", &CityLocation::position));

}  // namespace longhaul
