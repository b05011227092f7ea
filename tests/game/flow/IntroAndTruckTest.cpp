// The intro's hand-over to the next scene, and the driving truck placed from its record.
#include <gtest/gtest.h>

#include "game/career/GameServices.h"
#include "game/career/TruckRecord.h"
#include "game/flow/IntroVideoPlayer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/vehicle/VehicleChassis.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The build list holds just the scene the intro hands over to, and its load callback counts, so a
// repeated hand-over shows up as a count of 2 instead of passing unseen.
class IntroTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SceneManager::SetBuildList({{"Next", {}, [this] { ++nextLoads; }}});
    }

    // The video player goes onto the object before the intro does, so it is already there whenever
    // the intro first looks for one. With playOnAwake off, the clip does not start by itself as
    // the component wakes.
    Ref<IntroVideoPlayer> MakeIntro(double clipLength, bool looping, bool withVideo = true) {
        Ref<GameObject> object = GameObject::Create("Intro");
        if (withVideo) {
            auto clip = ScriptableObject::CreateInstance<VideoClip>();
            clip->length = clipLength;
            Ref<VideoPlayer> video = object->AddComponent<VideoPlayer>();
            video->clip = clip;
            video->isLooping = looping;
            video->playOnAwake = false;
        }
        Ref<IntroVideoPlayer> intro = object->AddComponent<IntroVideoPlayer>();
        intro->nextSceneName = "Next";
        // Kept across the load, so a second load would show.
        Object::DontDestroyOnLoad(object);
        return intro;
    }

    int nextLoads = 0;
};

TEST_F(IntroTest, TheNextSceneLoadsHalfASecondAfterTheVideoEndsAndOnlyOnce) {
    // A short looping clip ends again before the delay is over.
    MakeIntro(0.2, true);
    // The clip ends at 0.2 s, so the load is due at 0.7 s. At 0.6 s nothing may have loaded yet,
    // although the looping clip has come round again by then. The next 0.2 s reach 0.8 s, just
    // past the due time.
    Seconds(0.2 + 0.4);
    EXPECT_EQ(nextLoads, 0);
    Seconds(0.2);
    EXPECT_EQ(nextLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Next");
    Seconds(3);
    EXPECT_EQ(nextLoads, 1);
}

TEST_F(IntroTest, WithoutAVideoPlayerNothingPlaysAndNothingLoads) {
    MakeIntro(0.2, false, false);
    // Three seconds is far beyond the 0.7 s a short clip would need. The error is expected exactly
    // once, so logging it in each frame would fail here.
    Seconds(3);
    EXPECT_EQ(nextLoads, 0);
    EXPECT_EQ(CountLog(LogType::Error, IntroVideoPlayer::kNoVideoPlayerLogLine), 1);
}

class TruckSpawnerTest : public StartupTest {};

TEST_F(TruckSpawnerTest, TheDrivingTruckStandsAtTheRecordsSavedPoseInSceneCoordinates) {
    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    // Scene coordinates are world coordinates less this offset: the saved (150, 5, 120) has to
    // come out as (50, 5, 20), and ToWorld adds the offset back.
    world->originOffset = Vector3(100.0f, 0.0f, 100.0f);
    auto career = std::make_shared<PlayerProfile>();
    // Two records share one definition and the second is used, so the selected index has to be
    // looked up by record: a result fixed at 0 would fail.
    for (int i = 0; i < 2; ++i) career->trucks.push_back(std::make_shared<TruckRecord>(definition));
    auto truck = career->GetTrucks()[1];
    truck->SetPosition(Vector3(150.0f, 5.0f, 120.0f));
    truck->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    manager->profile = career;
    int spawned = 0;
    GameEvents::AddOnPlayerTruckSpawned([&] { ++spawned; });

    const TruckSpawner& spawner = GameServices::GetTruckSpawner();
    // Both calls spawn a truck for the same record. The second has to destroy the first, after
    // which the older reference tests false and one controller is left in the scene. Each call
    // raises the spawn event, which gives the count of 2 below.
    Ref<GameObject> first = spawner.ApplyTruckParameters(truck);
    Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);

    EXPECT_FALSE(first) << "a spawn replaces the previous truck";
    ASSERT_TRUE(object);
    EXPECT_EQ(Object::FindObjectsOfType<PlayerTruckController>().size(), 1u);
    EXPECT_EQ(object->transform()->position(), Vector3(50.0f, 5.0f, 20.0f));
    EXPECT_EQ(object->transform()->rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(WorldManager::ToWorld(object->transform()->position()), truck->GetPosition());
    EXPECT_EQ(manager->truckObject, object);
    ASSERT_TRUE(manager->playerTruck);
    EXPECT_EQ(manager->playerTruck->gameObject(), object);
    EXPECT_TRUE(object->GetComponent<VehicleChassis>());
    EXPECT_EQ(manager->currentTruck, truck);
    EXPECT_EQ(career->GetStats()->selectedTruckIndex, 1);
    EXPECT_EQ(spawned, 2);
}

TEST_F(TruckSpawnerTest, CouplingIsRefusedUntilTheTruckHasMovedMoreThanThreeMetresFromWhereItUncoupled) {
    Ref<PlayerTruckController> truck = GameObject::Create("Truck")->AddComponent<PlayerTruckController>();
    Ref<GameObject> trailer = GameObject::Create("Trailer");
    int attached = 0;
    int detached = 0;
    TruckEvents::AddOnTrailerAttached([&] { ++attached; });
    TruckEvents::AddOnTrailerDetached([&] { ++detached; });

    truck->Couple(trailer);
    EXPECT_EQ(truck->trailer, trailer);
    truck->Uncouple();
    EXPECT_FALSE(truck->trailer);
    struct Step {
        float x;
        bool allowed;
    };
    // The truck uncoupled at x = 0, and the limit is strict: 2 m and exactly 3 m are still
    // refused, 3.01 m is allowed. A frame runs between the move and the attempt, so the
    // controller's per-frame work sees the new position.
    for (Step step : {Step{2.0f, false}, Step{3.0f, false}, Step{3.01f, true}}) {
        truck->transform()->SetPosition(Vector3(step.x, 0.0f, 0.0f));
        Frames(1);
        truck->Couple(trailer);
        EXPECT_EQ(static_cast<bool>(truck->trailer), step.allowed) << step.x;
    }
    // The first call releases the trailer coupled at 3.01 m, the second finds none. Two
    // attachments are counted because the refused attempts at 2 m and 3 m raise no event.
    truck->Uncouple();
    truck->Uncouple();
    EXPECT_EQ(attached, 2);
    EXPECT_EQ(detached, 2) << "uncoupling without a trailer raises nothing";
}

}  // namespace
}  // namespace longhaul::test
