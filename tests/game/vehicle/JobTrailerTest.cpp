// The job's trailer from the content pack: the prefab of the entry's trailer, at the job's spawn
// pose, with its cargo on the anchor, kept across loads and handed to the game manager.
#include <gtest/gtest.h>

#include <memory>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PlayerProfile.h"
#include "game/events/UIEvents.h"
#include "game/career/TrailerDefinition.h"
#include "game/flow/GameManager.h"
#include "game/career/ResourceNameList.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/ZoneMarkers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/assets/Resources.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class JobTrailerTest : public engine::test::PlatformTest {
protected:
    // The assets path is set before a test loads anything by name: MachineryJob gets its cargo
    // definition through Resources::Load, and the trailer and cargo prefabs come from the same
    // content.
    void SetUp() override {
        PlatformTest::SetUp();
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
    }

    // A job for the machinery cargo's entry (0: flatbed with an excavator, 1: low loader).
    static std::shared_ptr<DeliveryJob> MachineryJob(int entryIndex) {
        // Each call makes a new job object, so two calls with the same index still count as two
        // different jobs when the spawn is compared with the profile's current job.
        auto job = std::make_shared<DeliveryJob>();
        job->cargo = Resources::Load<CargoDefinition>("definitions/cargo/Machinery");
        job->entryIndex = entryIndex;
        job->spawnPosition = kSpawn;
        // A quarter turn about the vertical axis keeps the expected rotation away from identity,
        // so an instance left at the prefab's own rotation would be noticed.
        job->spawnRotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
        return job;
    }

    // No component is zero, so a trailer left at the origin or placed on one axis only fails the
    // distance check.
    static constexpr Vector3 kSpawn{120.0f, 2.0f, -40.0f};
    Ref<GameManager> manager;
    JobTrailer trailers;
};

TEST_F(JobTrailerTest, InstantiateTrailerPlacesTheEntrysPrefabAtTheSpawnPoseAsARoot) {
    auto job = MachineryJob(0);
    ASSERT_TRUE(job->cargo);
    Ref<TrailerRoot> root = trailers.InstantiateTrailer(job);
    ASSERT_TRUE(root);
    // The clone suffix proves that the scene holds an instance and not the loaded prefab itself,
    // and the name before it that entry 0 chose the flatbed.
    EXPECT_EQ(root->gameObject()->name(), "FlatbedTrailer (Clone)");
    EXPECT_FALSE(root->transform()->parent());
    EXPECT_TRUE(Vector3::Distance(root->transform()->position(), kSpawn) < 1e-4f);
    EXPECT_TRUE(Quaternion::Angle(root->transform()->rotation(), job->spawnRotation) < 0.01f);
    EXPECT_FALSE(root->cargoObject) << "cargo is attached by the spawn, not the instantiation";

    // A null job and a job without cargo both give back an empty reference, so a caller has to
    // test the result before using it.
    EXPECT_FALSE(trailers.InstantiateTrailer(nullptr));
    auto noCargo = std::make_shared<DeliveryJob>();
    EXPECT_FALSE(trailers.InstantiateTrailer(noCargo)) << "a job without a cargo entry has no trailer";
}

TEST_F(JobTrailerTest, AttachCargoPutsTheCargoOnTheAnchorOrOnTheTrailerWithoutOne) {
    auto job = MachineryJob(0);
    Ref<TrailerRoot> root = trailers.InstantiateTrailer(job);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->cargoAnchor) << "the flatbed prefab authors its anchor";
    // AttachCargo takes the entry as a raw pointer. The temporary shared pointer returned by
    // GetSelectedEntry lives until the end of this statement, which covers the call but nothing
    // after it.
    trailers.AttachCargo(*root, job->GetSelectedEntry().get());
    ASSERT_TRUE(root->cargoObject);
    EXPECT_EQ(root->cargoObject->transform()->parent(), root->cargoAnchor);
    // The parent alone would not show a cargo that hangs on the anchor with a local offset, so the
    // world positions are compared as well.
    EXPECT_TRUE(Vector3::Distance(root->cargoObject->transform()->position(), root->cargoAnchor->position()) < 1e-4f);

    // Without an anchor the trailer's own transform becomes it.
    Ref<TrailerRoot> bare = GameObject::Create("Bare")->AddComponent<TrailerRoot>();
    // This trailer is built in code and has no anchor, so AttachCargo writes the trailer's own
    // transform into cargoAnchor before it parents the cargo there.
    trailers.AttachCargo(*bare, job->GetSelectedEntry().get());
    EXPECT_EQ(bare->cargoAnchor, bare->transform());
    ASSERT_TRUE(bare->cargoObject);
    EXPECT_EQ(bare->cargoObject->transform()->parent(), bare->transform());

    // An entry without a cargo prefab name leaves the trailer empty.
    CargoEntry empty;
    Ref<TrailerRoot> other = GameObject::Create("Other")->AddComponent<TrailerRoot>();
    trailers.AttachCargo(*other, &empty);
    EXPECT_FALSE(other->cargoObject);
}

TEST_F(JobTrailerTest, SpawnForJobKeepsOneTrailerAcrossLoadsAndHandsItToTheGameManager) {
    // The scene load further down would otherwise take the manager with it, and manager->trailer
    // is still read after that load.
    Object::DontDestroyOnLoad(manager->gameObject());
    manager->profile = std::make_shared<PlayerProfile>();
    // The job goes into the profile before the spawn, because the manager receives the trailer of
    // its profile's current job. The last part of this test spawns for another job and the manager
    // keeps its trailer.
    manager->profile->currentJob = MachineryJob(0);
    Ref<TrailerRoot> first = trailers.SpawnForJob(manager->profile->currentJob, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(manager->trailer, first->gameObject());
    EXPECT_TRUE(first->cargoObject);

    // Replacing destroys the trailer that was there.
    manager->profile->currentJob = MachineryJob(1);
    Ref<TrailerRoot> second = trailers.SpawnForJob(manager->profile->currentJob, true);
    ASSERT_TRUE(second);
    // No frame runs between the second spawn and this check, so replacing removes the old trailer
    // immediately. DestroyAll differs: its trailers go when the frame ends.
    EXPECT_FALSE(first) << "the earlier trailer is gone at once";
    EXPECT_EQ(second->gameObject()->name(), "LowLoaderTrailer (Clone)");
    EXPECT_EQ(manager->trailer, second->gameObject());
    // Counting the roots in the scene also catches an old trailer that is no longer referenced but
    // still exists.
    EXPECT_EQ(Object::FindObjectsOfType<TrailerRoot>().size(), 1u);

    // The build list gets one scene with an empty setup function, so whatever is found after the
    // load was carried over and not built by the scene.
    SceneManager::SetBuildList({{"Other", {}, [] {}}});
    ASSERT_TRUE(SceneManager::LoadScene("Other"));
    EXPECT_TRUE(second) << "the trailer survives a scene load";

    // Without replace a second trailer joins the first; DestroyAll removes both at the frame's end.
    ASSERT_TRUE(trailers.SpawnForJob(MachineryJob(0), false));
    EXPECT_EQ(Object::FindObjectsOfType<TrailerRoot>().size(), 2u);
    EXPECT_EQ(manager->trailer, second->gameObject()) << "a trailer for another job is not the game manager's";
    JobTrailer::DestroyAll();
    // The destruction is deferred, so a search made before this frame could still find both
    // trailers.
    Frames(1);
    EXPECT_TRUE(Object::FindObjectsOfType<TrailerRoot>().empty());
}

}  // namespace
}  // namespace longhaul

namespace longhaul {
namespace {

// Adds nothing to the base fixture; it gives the tests on mass, marker, paint and brake a suite
// name of their own.
class JobTrailerSpawnTest : public JobTrailerTest {};

TEST_F(JobTrailerSpawnTest, TheBodyCarriesTheCargoMassAndTheMarkerStandsAbove) {
    // The marker stands in the scene before the spawn, since it is the spawn that switches it on
    // and moves it.
    Ref<TrailerMarker> marker = GameObject::Create("TrailerMarker")->AddComponent<TrailerMarker>();
    auto job = MachineryJob(0);
    std::shared_ptr<CargoEntry> entry = job->GetSelectedEntry();
    ASSERT_TRUE(entry);
    // The entry is shared with the job, so the mass written here is the one SpawnForJob reads
    // later through the same job.
    entry->cargoMass = 12000.0f;
    Ref<GameObject> prefab = trailers.LoadTrailerPrefab(entry.get());
    ASSERT_TRUE(prefab);
    Ref<Rigidbody> prefabBody = prefab->GetComponentInChildren<Rigidbody>(true);
    ASSERT_TRUE(prefabBody);
    // The empty mass is read from the prefab, not written as a number, so the sum below stays
    // right when the prefab's mass is changed in the content.
    const float empty = prefabBody->mass();

    Ref<TrailerRoot> root = trailers.SpawnForJob(job, true);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->GetComponent<Rigidbody>());
    EXPECT_FLOAT_EQ(root->GetComponent<Rigidbody>()->mass(), empty + 12000.0f);
    EXPECT_TRUE(root->GetComponent<TrailerBrake>()) << "every trailer root carries its brake";
    EXPECT_TRUE(marker->gameObject()->activeSelf());
    // The marker is placed relative to the root: with the spawn point at a height of 2, it stands
    // at 2 + 5.12 = 7.12.
    EXPECT_TRUE(Vector3::Distance(marker->transform()->position(), root->transform()->position() + Vector3(0.0f, 5.12f, 0.0f)) < 1e-4f);
}

TEST_F(JobTrailerSpawnTest, ReplaceKeepsOneTrailerWithoutReplaceTwo) {
    // Both rounds spawn twice. With replace the second trailer takes the place of the first and
    // one is left; without it they add up to 1 + 1 = 2.
    for (auto [replace, count] : {std::pair{true, 1u}, std::pair{false, 2u}}) {
        JobTrailer::DestroyAll();
        // DestroyAll works at the frame's end, so this frame has to pass before the round starts
        // from an empty scene.
        Frames(1);
        trailers.SpawnForJob(MachineryJob(0), true);
        trailers.SpawnForJob(MachineryJob(0), replace);
        EXPECT_EQ(Object::FindObjectsOfType<TrailerRoot>().size(), count) << replace;
    }
}

TEST_F(JobTrailerSpawnTest, AVariantOutsideTheListLeavesThePrefabsMaterials) {
    CargoEntry entry;
    entry.variants = ScriptableObject::CreateInstance<ResourceNameList>();
    // With a single name in the list only index 0 is in range; -1 and 1 used below lie just
    // outside either end.
    entry.variants->names = {"materials/none"};
    Ref<TrailerRoot> root = GameObject::Create("Root")->AddComponent<TrailerRoot>();
    Ref<MeshRenderer> body = root->gameObject()->AddComponent<MeshRenderer>();
    // This material has no shader because it is never drawn. It serves as an identity to compare
    // with after the paint call.
    Ref<Material> original = Object::Create<Material>(Ref<Shader>());
    body->SetSharedMaterial(original);
    // The list is filled by hand because this root is built in code, with no prefab to supply its
    // renderers.
    root->bodyRenderers = {body};
    for (int variant : {-1, 1}) {
        EXPECT_FALSE(JobTrailer::GetTrailerMaterial(&entry, variant)) << variant;
        JobTrailer::ApplyTrailerPaint(*root, &entry, variant);
        EXPECT_EQ(body->sharedMaterial(), original) << variant;
    }
    // Index 0 would be valid in a filled list, but this entry has no list of cargo variants, and
    // the lookup answers that with an empty reference.
    EXPECT_FALSE(JobTrailer::GetCargoMaterial(&entry, 0)) << "no cargo variants";
}

TEST_F(JobTrailerSpawnTest, TheBrakeHoldsTheWheelsOnTheBrakeControlOnly) {
    Ref<TrailerBrake> brake = GameObject::Create("Trailer")->AddComponent<TrailerBrake>();
    // The brake answers to control 1. The neighbouring ids 0 and 2 are tried as well, one on Apply
    // and one on Release, because both methods have to check the id.
    brake->Apply(0);
    EXPECT_EQ(brake->brakeValue, 0.0f);
    brake->Apply(1);
    EXPECT_EQ(brake->brakeValue, 1.0f);
    // The brake is on at this point, so a Release that ignored the id would drop the value to 0
    // here.
    brake->Release(2);
    EXPECT_EQ(brake->brakeValue, 1.0f);
    brake->Release(1);
    EXPECT_EQ(brake->brakeValue, 0.0f);
}

// The brake pedal's press brakes the trailer and its release frees it, as every other listener of
// the two HUD events does; the other way round a trailer stayed braked after each press.
TEST_F(JobTrailerSpawnTest, TheBrakePedalsPressBrakesTheTrailerAndItsReleaseFreesIt) {
    // An existing hub is reused and a new one made only when there is none, so that the events are
    // raised on the same hub the brake listens to.
    Ref<UIEvents> hub = UIEvents::GetInstance();
    if (!hub) hub = GameObject::Create("UIEvents")->AddComponent<UIEvents>();
    Ref<TrailerBrake> brake = GameObject::Create("Trailer")->AddComponent<TrailerBrake>();
    // The event names do not tell press from release: a changed value is the press, which applies
    // the brake, and a selected option is the release, which frees it.
    hub->RaiseOnControlValueChanged(HudControlId::Brake, 1.0f);
    EXPECT_EQ(brake->brakeValue, 1.0f);
    // Releasing another control must leave the brake on; the event reaches the trailer for each
    // control, and the id decides.
    hub->RaiseOnControlOptionSelected(HudControlId::Throttle);
    EXPECT_EQ(brake->brakeValue, 1.0f);
    hub->RaiseOnControlOptionSelected(HudControlId::Brake);
    EXPECT_EQ(brake->brakeValue, 0.0f);
}

}  // namespace
}  // namespace longhaul

namespace longhaul {
namespace {

TEST_F(JobTrailerSpawnTest, TheTrailersWheelsShareTheTrucksSkidMarkMesh) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    Ref<VehicleChassis> truckChassis = truck->AddComponent<VehicleChassis>();
    truckChassis->skidMarkMesh = GameObject::Create("Marks")->AddComponent<SkidMarkMesh>();
    // The manager has to know the truck before the spawn, because the spawn takes the skid mark
    // mesh from that truck's chassis and gives the same object to the trailer's.
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    Ref<TrailerRoot> root = trailers.SpawnForJob(MachineryJob(0), true);
    ASSERT_TRUE(root);
    Ref<VehicleChassis> trailerChassis = root->GetComponent<VehicleChassis>();
    ASSERT_TRUE(trailerChassis) << "the trailer rolls on the truck's wheel model";
    EXPECT_EQ(trailerChassis->skidMarkMesh, truckChassis->skidMarkMesh);
}

}  // namespace
}  // namespace longhaul

namespace longhaul {
namespace {

// The route request of a shown job: from the player truck, forced, mode 0 with 10 and 50; to the
// trailer at the pickup until the first coupling, then to the destination's end marker.
class JobTrailerRouteTest : public JobTrailerTest {
protected:
    void SetUp() override {
        JobTrailerTest::SetUp();
        endMarker = GameObject::Create("RouteEnd")->AddComponent<RouteEndMarker>();
        job = MachineryJob(0);
        job->pickup = ScriptableObject::CreateInstance<DeliveryPoint>();
        // The pickup's marker lies apart from kSpawn, so the goal check can tell a route to the
        // trailer from a route to the pickup point.
        job->pickup->markerPosition = Vector3(100.0f, 2.0f, -30.0f);
        job->destination = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->destination->markerPosition = Vector3(900.0f, 4.0f, 650.0f);
    }

    Ref<RouteEndMarker> endMarker;
    std::shared_ptr<DeliveryJob> job;
};

TEST_F(JobTrailerRouteTest, TheRequestLeadsFromTheTruckToTheTrailerThenToTheDestination) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(10.0f, 1.0f, 20.0f));
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    // The goal takes x and z from the destination but its height from the end marker, so the 4 in
    // the destination's own position does not appear here.
    const Vector3 endMarkerPoint(900.0f, endMarker->height, 650.0f);
    for (auto [coupled, goal] : {std::pair{false, kSpawn}, std::pair{true, endMarkerPoint}}) {
        // The last request is static and outlives a call. Without the reset, the second round
        // could pass on the request left by the first.
        NavigationManager::lastRequest.reset();
        job->trailerAttached = coupled;
        trailers.ShowRoute(*job);
        ASSERT_TRUE(NavigationManager::lastRequest) << coupled;
        const NavigationManager::RouteRequestRecord& r = *NavigationManager::lastRequest;
        EXPECT_EQ(r.mode, 0);
        EXPECT_TRUE(r.force);
        EXPECT_EQ(r.start, Vector3(10.0f, 1.0f, 20.0f));
        EXPECT_EQ(r.goal, goal) << coupled;
        EXPECT_EQ(r.pointSpacing, 10.0f);
        EXPECT_EQ(r.arrivalDistance, 50.0f);
    }
    // Spawning the trailer shows the route to it.
    NavigationManager::lastRequest.reset();
    // The loop left the job coupled, and a coupled job routes to the end marker; the flag is
    // cleared so that the spawn's route leads to the trailer.
    job->trailerAttached = false;
    ASSERT_TRUE(trailers.SpawnForJob(job, true));
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_EQ(NavigationManager::lastRequest->goal, kSpawn);
}

TEST_F(JobTrailerRouteTest, NoRequestWithoutATruckOrWithoutBothPoints) {
    trailers.ShowRoute(*job);
    EXPECT_FALSE(NavigationManager::lastRequest) << "no truck to route from";
    EXPECT_TRUE(endMarker->transform()->position() == Vector3(900.0f, endMarker->height, 650.0f))
        << "the markers are placed all the same";
    // With a truck in place the missing destination is the one remaining reason for no request.
    manager->playerTruck = GameObject::Create("Truck")->AddComponent<PlayerTruckController>();
    job->destination = nullptr;
    trailers.ShowRoute(*job);
    EXPECT_FALSE(NavigationManager::lastRequest) << "a job without destination";
}

}  // namespace
}  // namespace longhaul
