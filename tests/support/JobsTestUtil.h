/*
 * Gives each job test a freshly built map and helpers to make offers on it. SetUp runs the base
 * fixture's own first, then builds from the bottom up, since each object refers to ones made
 * before it: skill, cargo, point kinds, points, cities, and last the registry that lists them.
 * Tests then make offers between the points and read the fields directly.
 */
#pragma once
// A small map for the job tests: a depot in the north city and two yards in the south city,
// connected by road entries of 1000, 2000 and 3000 distance units, three cargo types (fuel needs a
// skill the profile lacks) and a current profile whose clock reads 500.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "support/CareerTestUtil.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/SaveStore.h"
#include "game/career/LocationRegistry.h"

namespace longhaul::test {

class JobsTest : public CareerTest {
protected:
    // Road metres that give 1000, 2000 and 3000 distance units at the default scale.
    static constexpr int kMetres1000 = 12479;
    // Each constant is the unit count times about 12.4783, rounded up to a whole metre: 2000 units
    // come to about 24956.7, hence 24957.
    static constexpr int kMetres2000 = 24957;
    static constexpr int kMetres3000 = 37435;
    static constexpr int kClock = 500;
    static constexpr const char* kProfileA = "careeraaaaaaaaaaaaaa";
    static constexpr const char* kProfileB = "careerbbbbbbbbbbbbbb";

    void SetUp() override {
        CareerTest::SetUp();
        profile->SetId(kProfileA);
        stats().clock = kClock;
        manager->longDistanceThreshold = 100000;
        SaveStore::AddOnSaveStarted([this] { ++saveRequests; });

        hazardous = AddSkill("skill_hazardous_cargo", {1.0f});
        timber = MakeCargo("Timber", 2.0f, {});
        fuel = MakeCargo("Fuel", 3.0f, {hazardous});
        groceries = MakeCargo("Groceries", 1.5f, {});

        depotKind = ScriptableObject::CreateInstance<DeliveryPointKind>();
        depotKind->suppliedCargo = {timber, fuel};
        yardKind = ScriptableObject::CreateInstance<DeliveryPointKind>();
        yardKind->suppliedCargo = {timber};
        // Only the yards are given accepted cargo here, so a haul from the depot ends at a yard.
        // Groceries are accepted by the yards but supplied by neither kind.
        yardKind->acceptedCargo = {timber, fuel, groceries};

        depot = MakePoint("Depot", depotKind, Vector3(0.0f, 0.0f, 5000.0f));
        yardNear = MakePoint("YardNear", yardKind, Vector3(100.0f, 0.0f, -4000.0f));
        yardFar = MakePoint("YardFar", yardKind, Vector3(-100.0f, 0.0f, -4200.0f));

        north = MakeCity("North", {depot}, Vector3(0.0f, 0.0f, 5000.0f));
        south = MakeCity("South", {yardNear, yardFar}, Vector3(0.0f, 0.0f, -4000.0f));

        registry = GameObject::Create("Locations")->AddComponent<LocationRegistry>();
        registry->locations = {north, south};
        registry->deliveryPoints = {depot, yardNear, yardFar};
        // Each pair is entered once, in one direction. The road metres are independent of the
        // marker positions: the yards stand about 283 apart in a straight line, yet their entry
        // says 37435.
        registry->distances = {{depot, yardNear, kMetres1000}, {depot, yardFar, kMetres2000}, {yardNear, yardFar, kMetres3000}};
    }

    // Built from the constant and not from the live stats, so it does not follow a test that moves
    // the clock; the config's offset is added to 500.
    int Now() const { return kClock + manager->config.clockStartOffset; }

    static Ref<CargoDefinition> MakeCargo(std::string name, float payRate, std::vector<Ref<SkillDefinition>> skills) {
        auto cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        cargo->SetName(std::move(name));
        cargo->payRate = payRate;
        cargo->skills = std::move(skills);
        auto trailer = ScriptableObject::CreateInstance<TrailerDefinition>();
        trailer->spawnOffset = Vector3(0.0f, 0.0f, -8.0f);
        trailer->spawnRotation = Quaternion::identity;
        auto entry = std::make_shared<CargoEntry>();
        entry->baseAsset = trailer;
        cargo->entries.push_back(entry);
        return cargo;
    }

    static Ref<DeliveryPoint> MakePoint(std::string name, Ref<DeliveryPointKind> kind, Vector3 marker) {
        auto point = ScriptableObject::CreateInstance<DeliveryPoint>();
        point->SetName(std::move(name));
        point->kind = std::move(kind);
        point->markerPosition = marker;
        point->parkingPosition = marker + Vector3(10.0f, 0.0f, 0.0f);
        return point;
    }

    static Ref<CityLocation> MakeCity(std::string name, std::vector<Ref<DeliveryPoint>> points, Vector3 position) {
        auto city = ScriptableObject::CreateInstance<CityLocation>();
        city->SetName(std::move(name));
        city->points = std::move(points);
        city->position = position;
        // Called by hand after the points and position are set, so that it runs with the city
        // filled in.
        city->OnEnable();
        return city;
    }

    // A complete offer held by no list.
    std::shared_ptr<DeliveryJob> MakeOffer(Ref<DeliveryPoint> from, Ref<DeliveryPoint> to, Ref<CargoDefinition> cargo,
                                           std::string profileId = kProfileA, int offerExpiry = INT_MAX) const {
        auto job = std::make_shared<DeliveryJob>();
        job->pickup = std::move(from);
        job->destination = std::move(to);
        job->cargo = std::move(cargo);
        job->profileId = std::move(profileId);
        // No int clock value can pass the default INT_MAX, so such an offer does not run out;
        // adding to it would overflow.
        job->offerExpiry = offerExpiry;
        job->pay = 100;
        return job;
    }

    // The registry's tutorial job: from the depot to the near yard, the values to fill at -1.
    std::shared_ptr<DeliveryJob> AuthorTutorialJob() {
        auto job = MakeOffer(depot, yardNear, timber, "");
        job->isTutorial = true;
        job->distance = -1;
        job->pay = -1;
        job->deadline = -1;
        // The registry and the caller share this one job, so later edits through the returned
        // pointer change the template too.
        registry->templateJob = job;
        return job;
    }

    static int CountOwn(const DeliveryPoint& point, const std::string& id) {
        int n = 0;
        // Empty slots count as nothing: offers of A, null and B give 1 for A.
        for (const auto& offer : point.offers) n += offer && offer->profileId == id ? 1 : 0;
        return n;
    }

    Ref<SkillDefinition> hazardous;
    Ref<CargoDefinition> timber, fuel, groceries;
    Ref<DeliveryPointKind> depotKind, yardKind;
    Ref<DeliveryPoint> depot, yardNear, yardFar;
    Ref<CityLocation> north, south;
    Ref<LocationRegistry> registry;
    // Counts from the moment SetUp adds the handler, so saves started during the base SetUp are
    // left out.
    int saveRequests = 0;
};

}  // namespace longhaul::test
