// The career's truck in the world with the real truck and trailer models and physics: a
// continued career's truck at its saved absolute pose, coupling at the job start across a gap,
// and a coupled truck driven by script through an origin shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "game/career/DeliveryJob.h"
#include "game/events/UIEvents.h"
#include "game/flow/DrivePlayer.h"
#include "game/flow/DriveScript.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/world/NavigationManager.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Spawns a career's truck on a flat ground box and checks its pose, its route node, its coupling
// to a trailer and a drive across an origin shift. EnterWorld comes first, since PlaceTrailer
// measures from the spawned truck's hitch, and CoupleTrailerAtStart then works on the trailer that
// PlaceTrailer hands to the manager. Object positions are relative to the shifted origin, so they
// go through WorldManager::ToWorld before being compared with saved, absolute ones.
class TruckInWorldTest : public FlowTest {
protected:
    static constexpr double kStep = 0.02;

    void SetUp() override {
        FlowTest::SetUp();
        UseContentPack();
        Physics::ApplyContentSettings();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
        Ref<GameObject> ground = GameObject::Create("Ground");
        ground->SetLayer(8);
        Ref<BoxCollider> box = ground->AddComponent<BoxCollider>();
        box->SetSize(Vector3(2000.0f, 1.0f, 2000.0f));
        // A box 1 m thick centred at -0.5 has its top face at y = 0, the height of every saved
        // pose used here.
        box->SetCenter(Vector3(0.0f, -0.5f, 0.0f));
        record = std::make_shared<TruckRecord>(Resources::Load<TruckDefinition>("definitions/trucks/Starter"));
        // The profile and the fixture share this record, so a pose that EnterWorld writes into it
        // is the one the selected truck has.
        profile->trucks = {record};
        profile->GetStats()->SetSelectedTruckIndex(0);
    }

    // The origin shifted onto the record's saved position, as the game scene loader does, then the
    // game scene announced: the game manager spawns the truck.
    Ref<GameObject> EnterWorld(const Vector3& saved, const Quaternion& rotation) {
        // The pose and the origin must both be set before the event, because the truck is spawned
        // while the event is raised. A truck saved at (5000, 0, 3000) then stands near the scene's
        // zero point.
        record->SetPosition(saved);
        record->SetRotation(rotation);
        world->ShiftOrigin(saved);
        GameEvents::GetInstance()->RaiseOnGameSceneReady();
        return manager->truckObject;
    }

    Vector3 Hitch() const { return manager->playerTruck->hitch->transform()->position(); }
    Vector3 Kingpin() const { return trailer->GetComponent<TrailerRig>()->hitchPoint->transform()->position(); }

    // The job trailer, frozen on its supports with its kingpin `gap` metres behind the hitch.
    void PlaceTrailer(float gap) {
        trailer = Object::Instantiate(Resources::Load<GameObject>("prefabs/trailers/BoxTrailer"));
        Ref<TrailerRig> rig = trailer->GetComponent<TrailerRig>();
        rig->Freeze();
        const Ref<Transform>& truck = manager->truckObject->transform();
        // Rotation comes before position: turning the trailer swings its kingpin, so the distance
        // to move can only be measured afterwards.
        trailer->transform()->SetRotation(truck->rotation());
        const Vector3 wanted = Hitch() - truck->forward() * gap;
        // The kingpin moves along with the trailer, so shifting the trailer by the kingpin's error
        // brings the kingpin exactly to the wanted point.
        trailer->transform()->SetPosition(trailer->transform()->position() + (wanted - Kingpin()));
        manager->trailer = trailer;
        MakeCurrentOffer(0)->begun = true;
    }

    // The faster of the two bodies counts, so a low value means that both truck and trailer are
    // slow.
    float Speed() const {
        float speed = manager->truckObject->GetComponent<Rigidbody>()->velocity().magnitude();
        if (trailer) speed = std::max(speed, trailer->GetComponent<Rigidbody>()->velocity().magnitude());
        return speed;
    }

    Ref<WorldManager> world;
    std::shared_ptr<TruckRecord> record;
    Ref<GameObject> trailer;
};

TEST_F(TruckInWorldTest, AContinuedCareersTruckStandsAtItsSavedAbsolutePose) {
    const Vector3 saved(5000.0f, 0.0f, 3000.0f);
    const Quaternion rotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    bool kinematicAtSpawn = false;
    // The handler reads the body during the spawn event; by the time EnterWorld returns, the body
    // is no longer kinematic.
    HandlerToken token = GameEvents::AddOnPlayerTruckSpawned([&] {
        kinematicAtSpawn = manager->truckObject->GetComponent<Rigidbody>()->isKinematic();
    });
    Ref<GameObject> truck = EnterWorld(saved, rotation);
    // The handler holds a reference to a local variable, so it must be gone before the test
    // returns.
    GameEvents::RemoveOnPlayerTruckSpawned(token);
    ASSERT_TRUE(truck);
    EXPECT_LT(Vector3::Distance(WorldManager::ToWorld(truck->transform()->position()), saved), 0.001f);
    EXPECT_LT(Quaternion::Angle(truck->transform()->rotation(), rotation), 0.01f);
    EXPECT_TRUE(kinematicAtSpawn);
    EXPECT_FALSE(truck->GetComponent<Rigidbody>()->isKinematic());
    // The merged body and the shown body part are on the driving truck.
    EXPECT_TRUE(truck->transform()->Find("LODs"));
}

// Spawning the truck tells the route which road node it stands at, so the speed read-out gets its
// limit (50 m/s in the shown unit) in play; the saved pose stays as it was.
TEST_F(TruckInWorldTest, TheSpawnedTrucksPoseGivesTheRouteItsNode) {
    Ref<NavigationManager> navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    RoadGraphNode far, near;
    // This node sits where the shifted scene puts the truck, near zero. A search using the scene
    // position would pick it, while the absolute position is 10 m from the other node and about
    // 5831 m from this one.
    far.position = Vector3(0.0f, 0.0f, 0.0f);
    near.position = Vector3(5010.0f, 0.0f, 3000.0f);
    navigation->graph->nodes = {far, near};
    // No truck has spawned yet, so there is no node to take a limit from and the result is 0.
    ASSERT_EQ(NavigationManager::ScaleByRouteFlag(3.6f), 0);
    const Vector3 saved(5000.0f, 0.0f, 3000.0f);
    const Quaternion rotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    Ref<GameObject> truck = EnterWorld(saved, rotation);
    ASSERT_TRUE(truck);
    // The graph holds its own copies of the nodes, so the pointer is compared with the second
    // element there, not with the local variable.
    EXPECT_EQ(navigation->snappedNode, &navigation->graph->nodes[1]);
    // 50 m/s times 3.6 gives 180.
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(3.6f), 180);
    EXPECT_LT(Vector3::Distance(record->GetPosition(), saved), 1e-3f);
    EXPECT_LT(Quaternion::Angle(record->GetRotation(), rotation), 0.01f);
}

TEST_F(TruckInWorldTest, CouplingAtTheJobStartSettlesWithinASecond) {
    struct Case {
        float gap;
        bool putBack;
    };
    // Across 0.5 m the trailer keeps its place at coupling and the physics closes the gap; across
    // 5 m it is moved to the hitch at once, with one log line.
    for (const Case& c : {Case{0.5f, true}, Case{5.0f, false}}) {
        SCOPED_TRACE(c.gap);
        // The previous pass's truck and trailer must be gone before the next truck spawns at the
        // same saved pose.
        if (manager->truckObject) Object::DestroyImmediate(manager->truckObject);
        if (trailer) Object::DestroyImmediate(trailer);
        EnterWorld(Vector3(100.0f, 0.0f, 100.0f), Quaternion::identity);
        Seconds(2.0, kStep);  // the truck settles on its wheels
        PlaceTrailer(c.gap);
        const Vector3 placed = trailer->transform()->position();
        const int logged = CountLog(LogType::Log, "stays coupled at the hitch");

        manager->CoupleTrailerAtStart();
        ASSERT_EQ(manager->playerTruck->trailer, trailer);
        ASSERT_TRUE(manager->playerTruck->couplingJoint);
        EXPECT_EQ(CountLog(LogType::Log, "stays coupled at the hitch"), logged + (c.putBack ? 0 : 1));
        if (c.putBack) {
            EXPECT_LT(Vector3::Distance(trailer->transform()->position(), placed), 1e-4f);
        } else {
            EXPECT_LT(Vector3::Distance(Kingpin(), Hitch()), 0.01f);
        }
        float fastest = 0.0f;
        // 50 frames of 0.02 s make the one second; the peak is taken each frame so that a short
        // jolt is not missed.
        for (int i = 0; i < int(1.0 / kStep); ++i) {
            Frames(1, kStep);
            fastest = std::max(fastest, Speed());
        }
        EXPECT_LE(fastest, 2.0f);
        EXPECT_LT(Speed(), 0.1f);
        // In the 0.5 m case this is what shows that the joint pulled the kingpin in.
        EXPECT_LT(Vector3::Distance(Kingpin(), Hitch()), 0.05f);
    }
}

TEST_F(TruckInWorldTest, ACoupledTruckDrivenThroughAnOriginShiftKeepsItsPathAndItsHitch) {
    EnterWorld(Vector3(5000.0f, 0.0f, 3000.0f), Quaternion::identity);
    Seconds(2.0, kStep);
    // With no gap, coupling has nothing to pull together, so the hitch distance measured below is
    // a steady reference.
    PlaceTrailer(0.0f);
    manager->CoupleTrailerAtStart();
    ASSERT_TRUE(manager->playerTruck->IsCoupled());
    Seconds(1.0, kStep);

    std::string error;
    // The script ends at 30 s, beyond the 25 s of the loop below, so the throttle is still held
    // when the shift comes.
    std::optional<DriveScript> script = DriveScriptReader::Parse(R"({ "end": 30.0,
        "steps": [ { "at": 0.0, "raise": "UIEvents.OnEngineStartPressed" },
                   { "at": 1.5, "raise": "UIEvents.OnEngineStartReleased" },
                   { "at": 2.0, "call": "PressThrottle" } ] })",
                                                                 "shift.json", error);
    ASSERT_TRUE(script) << error;
    bool finished = false;
    DrivePlayer player(*script, [](const std::string&) {}, [&](bool, const std::string&) { finished = true; });

    const Ref<Transform>& truck = manager->truckObject->transform();
    auto absolute = [&] { return WorldManager::ToWorld(truck->position()); };
    const float hitchGap = Vector3::Distance(Kingpin(), Hitch());
    std::vector<Vector3> path{absolute()};
    bool shifted = false;
    size_t shiftIndex = 0;
    for (int i = 0; i < int(25.0 / kStep) && !finished; ++i) {
        Frames(1, kStep);
        path.push_back(absolute());
        // The truck starts near the scene's zero point, so this is about 20 m of driving, with the
        // truck already moving.
        if (!shifted && truck->position().magnitude() > 20.0f) {
            const float gapBefore = Vector3::Distance(Kingpin(), Hitch());
            // The shift is given in scene coordinates, so the truck itself becomes the new zero
            // point.
            world->ShiftOrigin(truck->position());
            shifted = true;
            // This is the index of the first point recorded after the shift; path.back() is still
            // the last one before it.
            shiftIndex = path.size();
            EXPECT_LT(Vector3::Distance(absolute(), path.back()), 0.001f) << "the shift itself moves nothing";
            EXPECT_LT(Mathf::Abs(Vector3::Distance(Kingpin(), Hitch()) - gapBefore), 0.001f);
            EXPECT_LT(truck->position().magnitude(), 0.001f);
        }
    }
    ASSERT_TRUE(shifted) << "the truck drove " << Vector3::Distance(path.front(), path.back()) << " m";
    ASSERT_GT(path.size(), shiftIndex + 2);
    // Each step of the path differs from the one before by what the truck's acceleration gives,
    // across the shift as elsewhere.
    for (size_t k = shiftIndex - 3; k < shiftIndex + 3; ++k) {
        const Vector3 step = path[k] - path[k - 1];
        const Vector3 next = path[k + 1] - path[k];
        // Two steps of 0.02 s differ by acceleration times 0.0004 s², so 0.001 m allows about 2.5
        // m/s², while a jump of a centimetre at the shift would fail.
        EXPECT_LT(Vector3::Distance(step, next), 0.001f) << "step " << k;
    }
    EXPECT_LT(Mathf::Abs(Vector3::Distance(Kingpin(), Hitch()) - hitchGap), 0.05f);
}

}  // namespace
}  // namespace longhaul::test
