/*
 * Checks a preview that spawns one vehicle out of a prefab list, the camera that follows it, and a
 * key that boosts a rigid body. A released key changes the lookup's index, the index picks the
 * prefab, and the clone's transform becomes the camera's target; without a clone the target stays
 * on the career's truck. Keys are set through Input and time moves by PlayerLoop frames, with a
 * direct Update where a press or release has to be read before the next frame. The boost cases
 * have a fixture of their own with a single body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraFollowTarget.h"
#include "game/environment/PlayerTruckLookup.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A main camera with its follow component, a player truck it follows, and a lookup whose
// prefabs are plain objects named A, B, C.
class VehiclePreviewTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        CareerContext::Set(&career);
        truck = GameObject::Create("PlayerTruck");
        // The career needs its truck before the follow component is added, because that component
        // takes its target when it is enabled, without waiting for a frame.
        career.truckObject = truck;
        Ref<GameObject> camera = GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        follow = camera->AddComponent<CameraFollowTarget>();
        spawnPoint = GameObject::Create("SpawnPoint")->transform();
        spawnPoint->SetPosition({5, 1, -3});
        spawnPoint->SetEulerAngles({0, 90, 0});
    }
    void TearDown() override {
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }

    // A lookup (inactive until the caller's frame) with `count` prefabs at `index`.
    Ref<PlayerTruckLookup> MakeLookup(int count, int index) {
        // The fields are filled after AddComponent, so the first spawn waits for the caller's next
        // frame. A count of 3 gives prefabs A, B and C, whose instances are named "A (Clone)" and
        // so on.
        Ref<GameObject> go = GameObject::Create("Lookup");
        Ref<PlayerTruckLookup> lookup = go->AddComponent<PlayerTruckLookup>();
        for (int i = 0; i < count; ++i) {
            Ref<GameObject> prefab = GameObject::Create(std::string(1, char('A' + i)));
            lookup->prefabs.push_back(prefab);
        }
        lookup->followTarget = follow;
        lookup->spawnPoint = spawnPoint;
        lookup->index = index;
        return lookup;
    }
    // The released key is read by the lookup's frame step in the frame it goes up.
    static void Release(const Ref<PlayerTruckLookup>& lookup, KeyCode key) {
        Input::SetKey(key, true);
        PlayerLoop::RunFrame(0.02);
        Input::SetKey(key, false);
        // Read before the closing frame, while the key still counts as just released. The closing
        // frame must not step again: one Release moves the index once.
        lookup->Update();
        PlayerLoop::RunFrame(0.02);
    }
    static std::string SpawnedName(const Ref<PlayerTruckLookup>& lookup) {
        return lookup->spawned ? lookup->spawned->name() : std::string("none");
    }
    int LiveInstances() const {
        int n = 0;
        // Counts names, not objects: two clones of A would add only 1, so the result tells whether
        // different vehicles exist side by side.
        for (const char* name : {"A (Clone)", "B (Clone)", "C (Clone)"}) n += GameObject::Find(name) ? 1 : 0;
        return n;
    }

    CareerState career;
    Ref<GameObject> truck;
    Ref<CameraFollowTarget> follow;
    Ref<Transform> spawnPoint;
};

TEST_F(VehiclePreviewTest, TheKeysArePageUpPageDownAndN) {
    EXPECT_EQ(PlayerTruckLookup::kNextKey, KeyCode::PageUp);
    EXPECT_EQ(PlayerTruckLookup::kPreviousKey, KeyCode::PageDown);
    EXPECT_EQ(VehicleBoostKey().key, static_cast<int>(KeyCode::N));
}

TEST_F(VehiclePreviewTest, TheFollowTargetTakesThePlayerTruckAtEnableAndAtEachSpawn) {
    EXPECT_EQ(follow->target, truck->transform()) << "taken at enable";
    EXPECT_EQ(CameraFollowTarget::OfMainCamera(), follow);
    Ref<GameObject> next = GameObject::Create("NextTruck");
    career.truckObject = next;
    // The event carries no truck and the handler reads it from the career, so the career has to
    // change before the event is raised.
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(follow->FollowedObject(), next);
    career.truckObject = {};
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(follow->FollowedObject(), next) << "no truck leaves the target";
}

TEST_F(VehiclePreviewTest, StartSpawnsAtTheSpawnPointAndTheKeysStepThroughTheList) {
    Ref<PlayerTruckLookup> lookup = MakeLookup(3, 2);
    PlayerLoop::RunFrame(0.02);
    ASSERT_EQ(SpawnedName(lookup), "C (Clone)");
    EXPECT_LT(Vector3::Distance(lookup->spawned->transform()->position(), {5, 1, -3}), 1e-5f);
    EXPECT_LT(Quaternion::Angle(lookup->spawned->transform()->rotation(), spawnPoint->rotation()), 1e-3f);
    EXPECT_EQ(follow->target, lookup->spawned->transform()) << "the camera follows the preview";

    struct Step {
        KeyCode key;
        int index;
        const char* spawned;
    };
    // Each step starts from the index the previous one left: up from 2 wraps to 0, down from 0
    // wraps to 2, down again gives 1, and up returns to 2.
    for (const Step s : {Step{KeyCode::PageUp, 0, "A (Clone)"}, Step{KeyCode::PageDown, 2, "C (Clone)"},
                         Step{KeyCode::PageDown, 1, "B (Clone)"}, Step{KeyCode::PageUp, 2, "C (Clone)"}}) {
        SCOPED_TRACE(::testing::Message() << "key " << static_cast<int>(s.key));
        Release(lookup, s.key);
        EXPECT_EQ(lookup->index, s.index);
        EXPECT_EQ(SpawnedName(lookup), s.spawned);
        EXPECT_EQ(LiveInstances(), 1) << "the previous vehicle is destroyed";
        EXPECT_EQ(follow->target, lookup->spawned->transform());
    }
}

// The position is clamped for the spawn only: 7 in a list of 3 spawns entry 2, while the index
// keeps its 7. The next step up counts from 7, lands past the end and wraps to 0.
TEST_F(VehiclePreviewTest, AnIndexBeyondTheListSpawnsTheLastAndKeepsItsValue) {
    Ref<PlayerTruckLookup> lookup = MakeLookup(3, 7);
    PlayerLoop::RunFrame(0.02);
    EXPECT_EQ(SpawnedName(lookup), "C (Clone)");
    EXPECT_EQ(lookup->index, 7);
    Release(lookup, KeyCode::PageUp);
    EXPECT_EQ(lookup->index, 0) << "past the last position";
    EXPECT_EQ(SpawnedName(lookup), "A (Clone)");

    lookup->Spawn(-1);
    EXPECT_EQ(SpawnedName(lookup), "A (Clone)") << "a negative position spawns the first";
}

// Four attempts meet the empty list: the start, two keys and a direct Spawn. Together they write
// one log line, and the index stays 0 because there is nothing to wrap around.
TEST_F(VehiclePreviewTest, AnEmptyListSpawnsNothingAndTheCameraStaysOnThePlayerTruck) {
    Ref<PlayerTruckLookup> lookup = MakeLookup(0, 0);
    PlayerLoop::RunFrame(0.02);
    Release(lookup, KeyCode::PageUp);
    Release(lookup, KeyCode::PageDown);
    lookup->Spawn(0);
    EXPECT_FALSE(lookup->spawned);
    EXPECT_EQ(lookup->index, 0);
    EXPECT_EQ(follow->target, truck->transform());
    EXPECT_EQ(CountLog(LogType::Log, "no vehicle prefabs"), 1) << "one line";
}

// The start spawns position 0, so the hole at position 1 is reached only by the key. The index
// moves onto the hole all the same, while A stays as the shown vehicle.
TEST_F(VehiclePreviewTest, AMissingPrefabEntrySpawnsNothingAndKeepsThePreviousVehicle) {
    Ref<PlayerTruckLookup> lookup = MakeLookup(2, 0);
    lookup->prefabs[1] = {};
    PlayerLoop::RunFrame(0.02);
    Release(lookup, KeyCode::PageUp);
    EXPECT_EQ(lookup->index, 1);
    EXPECT_EQ(SpawnedName(lookup), "A (Clone)");
    EXPECT_EQ(CountLog(LogType::Warning, "prefab at that position is missing"), 1);
}

// The career has its truckObject since SetUp, yet the result is empty until the truck has a
// drivetrain and career.playerTruck is set. No frame is run, so GetInstance already answers for a
// lookup that was just added.
TEST_F(VehiclePreviewTest, GetTruckComponentReturnsThePlayerTrucksDrivetrain) {
    Ref<PlayerTruckLookup> lookup = MakeLookup(0, 0);
    EXPECT_FALSE(lookup->GetTruckComponent()) << "no player truck";
    Ref<Drivetrain> drivetrain = truck->AddComponent<Drivetrain>();
    career.playerTruck = truck->AddComponent<PlayerTruckController>();
    EXPECT_EQ(lookup->GetTruckComponent(), drivetrain);
    EXPECT_EQ(PlayerTruckLookup::GetInstance(), lookup);
}

// The driving scene of the content pack: its lookup has no prefabs, so neither its start nor the
// keys spawn a vehicle, and the main camera keeps following the player truck.
TEST_F(VehiclePreviewTest, TheGameplaySceneLookupSpawnsNothingAndTheCameraKeepsThePlayerTruck) {
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    // The fixture's camera goes first, so that OfMainCamera finds the one from the scene. Loading
    // additively keeps the fixture's GameEvents and truck, which the scene's camera then follows.
    Object::DestroyImmediate(follow->gameObject());
    ASSERT_TRUE(SceneManager::LoadScene("Gameplay", LoadSceneMode::Additive));
    PlayerLoop::RunFrame(0.02);
    Ref<PlayerTruckLookup> lookup = PlayerTruckLookup::GetInstance();
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(lookup->prefabs.empty());
    Ref<CameraFollowTarget> sceneFollow = CameraFollowTarget::OfMainCamera();
    ASSERT_TRUE(sceneFollow);
    EXPECT_EQ(lookup->followTarget, sceneFollow);
    EXPECT_EQ(sceneFollow->target, truck->transform());
    Release(lookup, KeyCode::PageUp);
    Release(lookup, KeyCode::PageDown);
    EXPECT_FALSE(lookup->spawned);
    EXPECT_EQ(sceneFollow->target, truck->transform());
    EXPECT_EQ(CountLog(LogType::Log, "no vehicle prefabs"), 1);
}

// A body without gravity heading along +x (its local forward turned by 90 degrees).
class BoostKeyTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> go = GameObject::Create("Body");
        go->transform()->SetEulerAngles({0, 90, 0});
        body = go->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        boost = go->AddComponent<VehicleBoostKey>();
        PlayerLoop::RunFrame(0.02);
    }
    void TearDown() override {
        // Two of the cases end with N still down, so it is released here before the next test.
        Input::SetKey(KeyCode::N, false);
        PlatformTest::TearDown();
    }
    Ref<Rigidbody> body;
    Ref<VehicleBoostKey> boost;
};

TEST_F(BoostKeyTest, APressGivesOneVelocityChangeBelowTheLimitOnly) {
    boost->mode = VehicleBoostKey::kPressMode;
    struct Case {
        float speed;
        float expected;
    };
    // A press adds 10 m/s if the speed is below 50 beforehand, so 49.9 becomes 59.9 and passes the
    // limit, while exactly 50 gets nothing. The frames with the key still down add no second push.
    for (const Case c : {Case{49.9f, 59.9f}, Case{50.0f, 50.0f}}) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed);
        body->SetVelocity({c.speed, 0, 0});
        Input::SetKey(KeyCode::N, true);
        boost->Update();  // the frame in which the key went down
        PlayerLoop::RunFrames(3, 0.02);
        Input::SetKey(KeyCode::N, false);
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-3f);
        EXPECT_NEAR(body->velocity().z, 0.0f, 1e-3f) << "along the body's own forward";
    }
}

// The mode is left at its default, in which a held key keeps pushing. At 10 m/s² a step of 0.02 s
// adds 0.2, so ten frames take 40 to about 42, and the limit is reached after about fifty.
TEST_F(BoostKeyTest, HoldingTheKeyAcceleratesUntilTheLimit) {
    body->SetVelocity({40.0f, 0, 0});
    PlayerLoop::RunFrames(5, 0.02);
    EXPECT_NEAR(body->velocity().x, 40.0f, 1e-3f) << "nothing without the key";
    Input::SetKey(KeyCode::N, true);
    PlayerLoop::RunFrames(10, 0.02);
    EXPECT_GT(body->velocity().x, 41.0f);
    PlayerLoop::RunFrames(100, 0.02);
    // The last push starts below 50 m/s and adds force × step.
    EXPECT_GE(body->velocity().x, 50.0f);
    // The limit is tested before the push, so a body at 49.99 may still reach 50.19; the overshoot
    // stays within one push of 0.2.
    EXPECT_LT(body->velocity().x, 50.0f + 10.0f * 0.02f + 1e-3f);
    const float held = body->velocity().x;
    PlayerLoop::RunFrames(20, 0.02);
    EXPECT_NEAR(body->velocity().x, held, 1e-4f) << "no push at the limit";
}

// Three frames and a direct Update see the key down with no body to push, and the warning is still
// written once.
TEST_F(BoostKeyTest, ABodylessKeyLogsOnceAndPushesNothing) {
    Ref<VehicleBoostKey> bare = GameObject::Create("Bare")->AddComponent<VehicleBoostKey>();
    Input::SetKey(KeyCode::N, true);
    PlayerLoop::RunFrames(3, 0.02);
    bare->Update();
    EXPECT_EQ(CountLog(LogType::Warning, "no Rigidbody"), 1);
}

}  // namespace
}  // namespace longhaul::test
