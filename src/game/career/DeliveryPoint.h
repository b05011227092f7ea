#pragma once
// The pickup and drop-off places of the map and the cities they belong to. A point keeps its own
// list of job offers in memory (the point is their pickup). Positions are absolute; convert them
// with WorldManager::ToLocal before using them in the scene. The offer generation comes with the
// job offers.
//
// Content files list a city's points on the city only; each point's `city` is filled in when its
// city is loaded (a point naming its city in its own file would make the two files load each
// other).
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
};

// One city of the map with its delivery points.
class CityLocation : public ScriptableObject {
public:
    std::string displayName;
    std::vector<Ref<DeliveryPoint>> points;

    // Gives every listed point without a city this one as its city.
    void OnEnable() override;
};

ENGINE_REFLECT_DECLARE(DeliveryPointKind);
ENGINE_REFLECT_DECLARE(DeliveryPoint);
ENGINE_REFLECT_DECLARE(CityLocation);

}  // namespace longhaul
