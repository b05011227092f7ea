#pragma once
// The pickup and drop-off places of the map and the cities they belong to. A point keeps its own
// list of job offers in memory (the point is their pickup); offers are never saved, and offers
// of several profiles can share one list (each carries the id of the profile it was made for).
// Positions are absolute; convert them with WorldManager::ToLocal before using them in the scene.
//
// Game time ("now") is the current profile's career clock plus GameConfig::clockStartOffset.
//
// Content files list a city's points on the city only; each point's `city` is filled in when its
// city is loaded (a point naming its city in its own file would make the two files load each
// other). What the files author:
//   DeliveryPointKind: suppliedCargo and acceptedCargo (CargoDefinition assets), useNamedEntries.
//   DeliveryPoint: kind, displayName, parkingPosition, parkingRotation, markerPosition (absolute)
//     and targetOfferCount (offers per profile, default 3). A point is a destination only when
//     it is also in LocationRegistry::deliveryPoints, and it can only be reached through the
//     registry's road-distance table (a missing pair gives distance 0).
//   CityLocation: displayName, points, and position (absolute; the nearest-city search reads it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/career/CargoDefinition.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CityLocation;
class DeliveryJob;
class DeliveryPoint;

// Another name of the delivery point used by the game flow.
using DeliveryLocation = DeliveryPoint;

// What points of a kind supply and accept.
class DeliveryPointKind : public ScriptableObject {
public:
    std::vector<Ref<CargoDefinition>> suppliedCargo;  // carried by jobs that start here
    std::vector<Ref<CargoDefinition>> acceptedCargo;  // taken by jobs that end here
    bool useNamedEntries = false;                     // restricted entry pick for jobs delivered here

    // Append the cargo unless the list already holds it.
    void AddSupplied(const Ref<CargoDefinition>& cargo) { AddUnique(suppliedCargo, cargo); }
    void AddAccepted(const Ref<CargoDefinition>& cargo) { AddUnique(acceptedCargo, cargo); }

private:
    static void AddUnique(std::vector<Ref<CargoDefinition>>& list, const Ref<CargoDefinition>& cargo);
};

class DeliveryPoint : public ScriptableObject {
public:
    static constexpr int kDefaultTargetOfferCount = 3;

    Ref<DeliveryPointKind> kind;
    Ref<CityLocation> city;
    std::string displayName;
    std::vector<std::shared_ptr<DeliveryJob>> offers;  // in memory only
    Vector3 parkingPosition;                           // absolute; trailers spawn and trucks park here
    Quaternion parkingRotation = Quaternion::identity;
    Vector3 markerPosition;                            // absolute; markers and route searches
    int targetOfferCount = kDefaultTargetOfferCount;   // offers per profile
    Vector3 parkingEuler;                              // parkingRotation in degrees, for editing

    // Refreshes the offers for the current profile: the tutorial offer is added (tutorialOnly) or
    // removed, lapsed offers of every profile are dropped, the profile's offers are filled up to
    // targetOfferCount, and when none of them can be taken one offer that can is forced in.
    void GenerateJobs(bool tutorialOnly);
    // Appends a valid job (pickup and destination present and different). Unless forced, a list
    // already holding (supplied cargo count + 1) offers of all profiles refuses it.
    bool AddOffer(const std::shared_ptr<DeliveryJob>& job, bool force);

    // Whether the current profile's current job starts, or ends, at the point.
    static bool IsCurrentPickup(const Ref<DeliveryPoint>& point);
    static bool IsCurrentDestination(const Ref<DeliveryPoint>& point);

    // truncate(metres / 1000 / GameConfig::distanceScale) of the registry's road-distance entry
    // joining a and b in either order (the last such entry counts); 0 without one.
    static int GetRoadDistance(const Ref<DeliveryPoint>& a, const Ref<DeliveryPoint>& b);
    // truncate((distance + 1) x payRate x a random factor in [1, 1.03]).
    static int ComputePay(const DeliveryJob& job);
    // now + the travel time of the distance + up to 20 % extra for short jobs + 60..179.
    static int GetDeadline(const DeliveryJob& job);
    // now + 1230..1289.
    static int NewOfferExpiry();
    // The latest offer expiry and deadline these formulas give, as game time after now (the
    // deadline for a job of `distance` under the distance scale); what a loaded job may hold.
    static constexpr int kLatestOfferExpiry = 1290;
    static std::int64_t LatestDeadline(int distance, float distanceScale);

    // One job from here with a random supplied cargo to a random point accepting it; none when
    // there is no such cargo or point.
    std::shared_ptr<DeliveryJob> GenerateRandomOffer() const;
    // One job the current profile can take: unlocked cargo to a reachable point accepting it;
    // none when there is no such pair.
    std::shared_ptr<DeliveryJob> GenerateAvailableOffer() const;
    // Adds a copy of the registry's tutorial job when it starts here and none is held yet; false
    // when the tutorial job has no pickup.
    bool AddTutorialOffer();

    // Offer-list maintenance.
    void RemoveTutorialOffers();
    bool HasTutorialOffer() const;
    // Drops offers that are not retained and offers an assistant took.
    void PruneOffers();
    // Drops the tutorial offers and marks the others retained.
    void RetainOffers();
    void ClearOffers() { offers.clear(); }

    // Prunes, listens to the save store (a save starting retains the offers, a finished save
    // prunes them) and refreshes parkingEuler.
    void OnEnable() override;
    // Stops listening and drops the tutorial offers.
    void OnDisable() override;

    // A random one of the registry's points, other than this one, that accept the cargo; none
    // when no point does.
    Ref<DeliveryPoint> PickDestination(const Ref<CargoDefinition>& cargo) const;
    // Supplied cargo none of whose skills has level 0 for the current profile.
    std::vector<Ref<CargoDefinition>> GetUnlockedCargo() const;
    // The registry's points, other than this one, within the long-distance threshold (any point
    // when the profile has the long-distance skill).
    std::vector<Ref<DeliveryPoint>> GetReachableDestinations() const;
    // A random cargo of `unlocked` that some reachable point accepts, and a random such point;
    // false (and nothing written) when no reachable point accepts unlocked cargo.
    static bool PickCargoAndDestination(const std::vector<Ref<CargoDefinition>>& unlocked,
                                        const std::vector<Ref<DeliveryPoint>>& reachable, Ref<CargoDefinition>& cargo,
                                        Ref<DeliveryPoint>& destination);

private:
    // Fills distance, the entry and variant picks, pay, pickup, deadline and spawn pose of a job
    // whose cargo and destination are set.
    void CompleteOffer(DeliveryJob& job) const;
    // A job with a fresh offer expiry made for the current profile.
    static std::shared_ptr<DeliveryJob> NewOffer();
};

// One city of the map with its delivery points.
class CityLocation : public ScriptableObject {
public:
    std::string displayName;
    std::vector<Ref<DeliveryPoint>> points;
    // Absolute position of the city, for the nearest-city search.
    Vector3 position;

    // Gives every listed point without a city this one as its city.
    void OnEnable() override;
};

ENGINE_REFLECT_DECLARE(DeliveryPointKind);
ENGINE_REFLECT_DECLARE(DeliveryPoint);
ENGINE_REFLECT_DECLARE(CityLocation);

}  // namespace longhaul
