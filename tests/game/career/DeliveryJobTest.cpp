/*
 * Checks a delivery job from offer to running delivery: when it counts as empty or locked, what
 * activating and beginning it change, what it tracks on the way and where its trailer spawns. The
 * fixture builds a timber cargo with three trailer entries, two delivery points and one job that
 * joins them. The tests alter that job or the world around it, call one of its methods and read
 * back the job, the profile, the log or the recorded events. GoogleTest builds a new fixture for
 * each test, so a changed job or emptied cargo does not carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFixture.h"
#include "game/career/DeliveryJob.h"
#include "game/career/LocationRegistry.h"
#include "game/ui/TutorialManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"

namespace longhaul::test {
namespace {

// The job refers to the same cargo and point objects as the fixture's own members, so a test that
// clears cargo->entries or fills pickup->offers changes what the job sees, without assigning
// anything to the job again.
class DeliveryJobTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        cargo->SetName("Timber");
        // Each entry gets its own offset, so a spawn position alone tells which entry was used: -8
        // for entry 0, -9 for entry 1, -10 for entry 2.
        for (float offset : {-8.0f, -9.0f, -10.0f}) {
            auto trailer = ScriptableObject::CreateInstance<TrailerDefinition>();
            trailer->spawnOffset = Vector3(0.0f, 0.0f, offset);
            trailer->spawnRotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
            auto entry = std::make_shared<CargoEntry>();
            entry->baseAsset = trailer;
            cargo->entries.push_back(entry);
        }
        pickup = MakePoint("Depot", Vector3(1100.0f, 5.0f, 2050.0f));
        destination = MakePoint("Harbour", Vector3(-400.0f, 0.0f, 300.0f));
        job = std::make_shared<DeliveryJob>();
        job->cargo = cargo;
        job->pickup = pickup;
        job->destination = destination;
        // An odd pay makes one and a half times the amount end in a half, so rounding shows up in
        // the fee.
        job->pay = 1001;
    }

    // Parking lies 10 units along x from the marker, so a result built from the wrong one of the
    // two positions fails. The pickup, with its marker at (1100, 5, 2050), parks at (1110, 5,
    // 2050).
    static Ref<DeliveryPoint> MakePoint(std::string name, Vector3 marker) {
        auto point = ScriptableObject::CreateInstance<DeliveryPoint>();
        point->SetName(std::move(name));
        point->markerPosition = marker;
        point->parkingPosition = marker + Vector3(10.0f, 0.0f, 0.0f);
        point->parkingRotation = Quaternion::Euler(0.0f, 180.0f, 0.0f);
        return point;
    }

    // A registry whose one city holds both points.
    void AddRegistry() {
        auto city = ScriptableObject::CreateInstance<CityLocation>();
        city->points = {destination, pickup};
        // Called by hand once the points are in place, so the city is enabled with its full list.
        city->OnEnable();
        auto registry = GameObject::Create("Locations")->AddComponent<LocationRegistry>();
        registry->locations = {city};
        registry->deliveryPoints = {pickup, destination};
    }

    Ref<CargoDefinition> cargo;
    Ref<DeliveryPoint> pickup, destination;
    std::shared_ptr<DeliveryJob> job;
};

TEST_F(DeliveryJobTest, AJobWithoutCargoPickupOrDestinationIsEmpty) {
    EXPECT_TRUE(DeliveryJob::IsEmpty(nullptr));
    EXPECT_TRUE(DeliveryJob::IsEmpty(std::make_shared<DeliveryJob>()));
    EXPECT_FALSE(DeliveryJob::IsEmpty(job));
    struct Case {
        const char* what;
        void (*remove)(DeliveryJob&);
    };
    const Case cases[] = {
        {"no cargo", [](DeliveryJob& j) { j.cargo = {}; }},
        {"no pickup", [](DeliveryJob& j) { j.pickup = {}; }},
        {"no destination", [](DeliveryJob& j) { j.destination = {}; }},
        {"destroyed cargo", [](DeliveryJob& j) { Object::DestroyImmediate(j.cargo); }},
        {"destroyed pickup", [](DeliveryJob& j) { Object::DestroyImmediate(j.pickup); }},
        {"destroyed destination", [](DeliveryJob& j) { Object::DestroyImmediate(j.destination); }},
    };
    for (const Case& c : cases) {
        auto copy = job->CloneOffer();
        // A cloned offer shares its assets with the original. Each copy therefore gets its own
        // cargo and points, or the cases that destroy an asset would destroy the fixture's and
        // spoil the cases after them.
        copy->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        copy->pickup = MakePoint("P", {});
        copy->destination = MakePoint("D", {});
        ASSERT_FALSE(DeliveryJob::IsEmpty(copy)) << c.what;
        c.remove(*copy);
        EXPECT_TRUE(DeliveryJob::IsEmpty(copy)) << c.what;
    }
}

TEST_F(DeliveryJobTest, ANewJobHoldsTheDefaults) {
    DeliveryJob empty;
    EXPECT_EQ(empty.entryIndex, 0);
    // The unset indexes are -1, which no list position can equal, while entryIndex starts at 0 and
    // so already names the first entry.
    EXPECT_EQ(empty.trailerVariant, -1);
    EXPECT_EQ(empty.cargoVariant, -1);
    EXPECT_EQ(empty.truckIndex, -1);
    EXPECT_EQ(empty.dropPointIndex, -1);
    // The start value lies far above the readings of 0.2 and 0.0 in the tracking test, so the
    // first reading taken replaces it.
    EXPECT_FLOAT_EQ(empty.trackedMinimum, 100.0f);
    EXPECT_EQ(empty.deliveryState, ParkingKind::NoSpot);
    EXPECT_FALSE(empty.begun);
}

TEST_F(DeliveryJobTest, TheSelectedEntryFallsBackToTheFirst) {
    struct Case {
        int index;
        int expected;
    };
    // With three entries, 2 is the last valid index. Both 5, past the end, and -1, below the
    // start, give entry 0 instead of failing.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{5, 0}, Case{-1, 0}}) {
        job->entryIndex = c.index;
        EXPECT_EQ(job->GetSelectedEntry(), cargo->entries[static_cast<size_t>(c.expected)]) << c.index;
    }
    // The fallback needs an entry to fall back to: an empty list and a missing cargo both give
    // null, so callers have to check the result.
    cargo->entries.clear();
    EXPECT_EQ(job->GetSelectedEntry(), nullptr);
    job->cargo = {};
    EXPECT_EQ(job->GetSelectedEntry(), nullptr);
}

TEST_F(DeliveryJobTest, TheCancellationFeeIsOneAndAHalfTimesThePayTruncated) {
    struct Case {
        int pay;
        int fee;
    };
    // The half is cut off, not rounded: 1001 gives 1501.5 and so 1501, 333 gives 499.5 and so 499,
    // and a pay of 1 costs 1.
    for (const Case& c : {Case{1001, 1501}, Case{1000, 1500}, Case{1, 1}, Case{0, 0}, Case{333, 499}}) {
        job->pay = c.pay;
        EXPECT_EQ(job->GetCancellationFee(), c.fee) << c.pay;
    }
}

TEST_F(DeliveryJobTest, LongJobsAndCargoSkillsLockAJob) {
    auto heavy = AddSkill("skill_heavy_cargo", {0.0f, 1.0f});
    auto hazardous = AddSkill("skill_hazardous_cargo", {0.0f, 1.0f});
    manager->longDistanceThreshold = 2400;
    struct Case {
        const char* what;
        int distance;
        int longSkill;
        bool needsCargoSkills;
        int heavyLevel;
        int hazardousLevel;
        bool locked;
    };
    // Distance and cargo skills lock independently. The distance has to exceed the threshold, so
    // 2400 is open and 2401 needs the long distance skill. Each cargo skill needs a level of at
    // least 1, and having one of two is not enough. The last row has both cargo skills but stays
    // locked through its distance.
    const Case cases[] = {
        {"short", 100, 0, false, 0, 0, false},
        {"at the threshold", 2400, 0, false, 0, 0, false},
        {"one more", 2401, 0, false, 0, 0, true},
        {"one more with the skill", 2401, 1, false, 0, 0, false},
        {"cargo skills missing", 100, 1, true, 0, 0, true},
        {"one cargo skill missing", 100, 1, true, 1, 0, true},
        {"cargo skills learnt", 100, 0, true, 1, 2, false},
        {"cargo skills learnt, long", 2401, 0, true, 1, 1, true},
    };
    for (const Case& c : cases) {
        job->distance = c.distance;
        // The empty reference between the two skills must be skipped: the "cargo skills learnt"
        // row expects an open job although that slot can never be learnt.
        cargo->skills = c.needsCargoSkills ? std::vector<Ref<SkillDefinition>>{heavy, {}, hazardous}
                                           : std::vector<Ref<SkillDefinition>>{};
        profile->skillLevels[std::string(PlayerProfile::kLongDistanceSkill)] = c.longSkill;
        profile->skillLevels["skill_heavy_cargo"] = c.heavyLevel;
        profile->skillLevels["skill_hazardous_cargo"] = c.hazardousLevel;
        EXPECT_EQ(job->IsLocked(), c.locked) << c.what;
    }
}

TEST_F(DeliveryJobTest, ActivatingMakesTheJobCurrentAndPlacesTheRouteMarkers) {
    GameObject::Create("World")->AddComponent<WorldManager>()->originOffset = Vector3(100.0f, 0.0f, 50.0f);
    auto tutorials = GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
    std::vector<Ref<RouteMarker>> markers;
    for (int i = 0; i < 2; ++i) {
        auto object = GameObject::Create(i == 0 ? "Start" : "End");
        Ref<RouteMarker> marker = i == 0 ? Ref<RouteMarker>(object->AddComponent<RouteStartMarker>())
                                         : Ref<RouteMarker>(object->AddComponent<RouteEndMarker>());
        marker->icon = GameObject::Create("Icon");
        // The icons start hidden, so finding them active afterwards shows that activation switched
        // them on.
        marker->icon->SetActive(false);
        marker->height = 30.0f;
        markers.push_back(marker);
    }
    std::vector<std::shared_ptr<DeliveryJob>> announced;
    GameEvents::AddOnCurrentJobChanged([&](std::shared_ptr<DeliveryJob> j) { announced.push_back(j); });
    stats().selectedTruckIndex = 2;

    job->Activate();
    EXPECT_EQ(profile->currentJob, job) << "the same object, not a copy";
    EXPECT_EQ(job->truckIndex, 2);
    EXPECT_EQ(announced, std::vector<std::shared_ptr<DeliveryJob>>{job});
    EXPECT_TRUE(markers[0]->icon->activeSelf());
    EXPECT_TRUE(markers[1]->icon->activeSelf());
    // The world's origin offset is subtracted from the marker position and the marker's height
    // replaces y: 1100 - 100 = 1000 and 2050 - 50 = 2000, with y at 30 rather than 5 + 30. The end
    // marker follows the same rule: -400 - 100 = -500 and 300 - 50 = 250.
    EXPECT_EQ(markers[0]->transform()->position(), Vector3(1000.0f, 30.0f, 2000.0f));
    EXPECT_EQ(markers[1]->transform()->position(), Vector3(-500.0f, 30.0f, 250.0f));
    EXPECT_EQ(tutorials->firstTutorialRequests, 1);
    EXPECT_EQ(saves, 0) << "activation does not save";
}

TEST_F(DeliveryJobTest, ActivatingWithoutMarkersOrTutorialsStillMakesTheJobCurrent) {
    job->Activate();
    EXPECT_EQ(profile->currentJob, job);
    EXPECT_EQ(CountLog(LogType::Error), 0);

    // The profile keeps a shared pointer to the very job that was activated, which a job on the
    // stack cannot supply. Activating one logs an error and leaves the earlier current job in
    // place.
    DeliveryJob unshared;
    unshared.Activate();
    EXPECT_EQ(profile->currentJob, job);
    EXPECT_EQ(CountLog(LogType::Error, "not held by a shared pointer"), 1);
}

TEST_F(DeliveryJobTest, BeginningSavesOnceAndLeavesTheOffersButStaysCurrent) {
    AddRegistry();
    auto other = std::make_shared<DeliveryJob>();
    // The job is listed at both ends, so the checks can tell removal at the pickup from removal
    // everywhere. The other offer has to survive.
    pickup->offers = {other, job};
    destination->offers = {job};
    int started = 0;
    TruckEvents::AddOnJobStarted([&] { ++started; });
    profile->currentJob = job;
    stats().selectedTruckIndex = 1;
    stats().clock = 100;

    job->Begin();
    EXPECT_TRUE(job->begun);
    EXPECT_EQ(job->truckIndex, 1);
    EXPECT_EQ(job->startTime, 580) << "career clock plus the clock start offset";
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pickup->offers, std::vector<std::shared_ptr<DeliveryJob>>{other});
    EXPECT_EQ(destination->offers.size(), 1u) << "only the pickup's offers";
    EXPECT_EQ(profile->currentJob, job);

    // A second call, as on a job already begun, takes a new start time (150 + 480 = 630) and
    // announces the start again, but neither saves again nor switches to the truck now selected.
    stats().clock = 150;
    stats().selectedTruckIndex = 0;
    job->Begin();
    EXPECT_EQ(job->startTime, 630);
    EXPECT_EQ(job->truckIndex, 1) << "the truck is taken once";
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(started, 2);
}

TEST_F(DeliveryJobTest, TheTrackedMinimumFollowsTheTruckOnlyOnceTheTrailerIsCoupled) {
    auto gearbox = MakeSlot("Gearbox", PartKind::GearboxMode, {MakePart("A"), MakePart("B"), MakePart("C")});
    // The truck carries two parts of the same slot, A not installed and C installed. Their
    // positions on the truck are 0 and 1, although C is the third part of the slot, and the
    // reading follows the installed one.
    manager->currentTruck = MakeTruck(MakeTruckDefinition({gearbox}), {{gearbox->parts[0], false}, {gearbox->parts[2], true}});
    // Both references point into the truck's parts, so they must not be used once currentTruck is
    // cleared below.
    auto& automatic = *manager->currentTruck->parts[0];
    auto& third = *manager->currentTruck->parts[1];

    job->TrackMinimumParameter();
    EXPECT_FLOAT_EQ(job->trackedMinimum, 100.0f) << "not coupled yet";
    job->trailerAttached = true;
    job->TrackMinimumParameter();
    EXPECT_FLOAT_EQ(job->trackedMinimum, 0.2f) << "the third gearbox mode: parameter 7 is 20";
    EXPECT_EQ(CountLog(LogType::Log, std::string(DeliveryJob::kTrackedMinimumLogLine)), 1);

    // Swapping the installed part lowers the reading to 0. Swapping back gives 0.2 again, which is
    // above the stored 0 and so is ignored.
    third.installed = false;
    automatic.installed = true;
    job->TrackMinimumParameter();
    EXPECT_FLOAT_EQ(job->trackedMinimum, 0.0f);
    automatic.installed = false;
    third.installed = true;
    job->TrackMinimumParameter();
    EXPECT_FLOAT_EQ(job->trackedMinimum, 0.0f) << "the minimum only falls";

    manager->currentTruck = nullptr;
    job->TrackMinimumParameter();
    EXPECT_EQ(CountLog(LogType::Error, "no truck is in use"), 1);
}

TEST_F(DeliveryJobTest, ACopiedOfferStartsWithoutTheDeliveryProgress) {
    // Every field set here differs from its default, so the checks can tell a reset field from a
    // copied one. Progress goes back to the defaults, while the terms of the offer, such as
    // distance and pay, are kept.
    job->penalised = true;
    job->dropPointIndex = 2;
    job->deliveryState = ParkingKind::SpotKind2;
    job->trackedMinimum = 0.3f;
    job->distance = 77;
    job->isTutorial = true;
    job->profileId = "abc";
    auto copy = job->CloneOffer();
    ASSERT_NE(copy, job);
    EXPECT_FALSE(copy->penalised);
    EXPECT_EQ(copy->dropPointIndex, -1);
    EXPECT_EQ(copy->deliveryState, ParkingKind::NoSpot);
    EXPECT_FLOAT_EQ(copy->trackedMinimum, 100.0f);
    EXPECT_EQ(copy->distance, 77);
    EXPECT_EQ(copy->pay, 1001);
    EXPECT_TRUE(copy->isTutorial);
    EXPECT_EQ(copy->profileId, "abc");
    EXPECT_EQ(copy->cargo, cargo) << "assets are shared, not copied";
}

TEST_F(DeliveryJobTest, TheTrailerSpawnsAtTheParkingPoseMovedByItsTrailer) {
    job->entryIndex = 1;
    job->ComputeSpawnPose();
    // The trailer's offset is added in world axes, not turned by the parking rotation: 2050 - 9 =
    // 2041, where turning it by 180 degrees would give 2059. The rotations do combine: 180 + 90 =
    // 270 degrees about y.
    EXPECT_EQ(job->spawnPosition, Vector3(1110.0f, 5.0f, 2041.0f));
    EXPECT_EQ(job->spawnRotation, Quaternion::Euler(0.0f, 270.0f, 0.0f));

    job->entryIndex = 5;  // out of range: entry 0
    job->ComputeSpawnPose();
    EXPECT_EQ(job->spawnPosition, Vector3(1110.0f, 5.0f, 2042.0f));

    // The index is still 5, so entry 0 is the one in use. Without a trailer asset there is nothing
    // to add, and the pose is the bare parking pose.
    cargo->entries[0]->baseAsset = {};
    job->ComputeSpawnPose();
    EXPECT_EQ(job->spawnPosition, pickup->parkingPosition);
    EXPECT_EQ(job->spawnRotation, pickup->parkingRotation);
}

}  // namespace
}  // namespace longhaul::test
