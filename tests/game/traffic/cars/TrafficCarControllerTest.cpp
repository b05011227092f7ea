/*
 * Checks a traffic car as a scene component, together with what hangs on it: trailer, paint,
 * engine sound, mover, rigid body and horn handler. A test usually lays lanes, puts an active car
 * on one, changes a single thing such as the camera or the truck, and steps frames or thinks.
 * Frames run the scene side, where cars switch physics or turn themselves off; a think runs the
 * driving decisions, which use up a horn request. Tests that loop over cases destroy their cars
 * and lanes after each pass, so that no car of an earlier case is counted or hears the horn.
 */
#include <gtest/gtest.h>

#include "CarControllerFixture.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "platform/assets/Material.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/SceneManager.h"

namespace longhaul::cars::test {
namespace {

class TrafficCarControllerTest : public CarTest {
protected:
    // A trailer prefab with a body and its hitch 3 m ahead of its pivot.
    static Ref<TrafficCarTrailer> TrailerPrefab() {
        // The prefab is an ordinary object in the test scene, so searches for trailers find it
        // next to the copies made from it.
        Ref<TrafficCarTrailer> trailer = GameObject::Create("Trailer")->AddComponent<TrafficCarTrailer>();
        trailer->gameObject()->AddComponent<Rigidbody>();
        Ref<GameObject> hitch = GameObject::Create("Hitch");
        hitch->transform()->SetParent(trailer->transform());
        hitch->transform()->SetLocalPosition(Vector3(0, 0, 3));
        trailer->hitch = hitch->transform();
        return trailer;
    }

    // A car that always takes a trailer, with its hitch 2 m behind its pivot.
    static Ref<TrafficCarController> TrailerCar(const Ref<TrafficCarTrailer>& prefab) {
        Ref<TrafficCarController> car = MakeCar("Car");
        car->trailersEnabled = true;
        // A chance of 1 takes the luck out of it: whether a trailer appears then depends on the
        // lane alone.
        car->trailerChance = 1.0f;
        car->trailerPrefabs = {prefab};
        Ref<GameObject> hitch = GameObject::Create("CarHitch");
        hitch->transform()->SetParent(car->transform());
        hitch->transform()->SetLocalPosition(Vector3(0, 0, -2));
        car->hitchPoint = hitch->transform();
        return car;
    }

    static Ref<MeshRenderer> Painted(const Ref<TrafficCarController>& car, const Ref<Material>& material) {
        Ref<MeshRenderer> renderer = car->gameObject()->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(material);
        car->randomColor = true;
        car->colorRenderers = {renderer};
        return renderer;
    }

    static Color PaintOf(const Ref<MeshRenderer>& renderer, const std::string& property) {
        // The paint is read from the renderer's property block, because the shared material would
        // show the same colour for each car that uses it.
        MaterialPropertyBlock block;
        renderer->GetPropertyBlock(block);
        return block.GetColor(property);
    }

    static Ref<Camera> MainCamera(const Vector3& position) {
        Ref<GameObject> object = GameObject::Create("Camera");
        // The tag makes this the main camera. Cars and trailers choose between their near and far
        // behaviour by the distance to it, so tests steer them by moving it.
        object->SetTag(std::string(Camera::kMainCameraTag));
        object->transform()->SetPosition(position);
        return object->AddComponent<Camera>();
    }
};

TEST_F(TrafficCarControllerTest, ActivatingAnActiveCarAddsNoSecondTrailerAndNoNewColour) {
    Ref<TrafficCarLane> left = Lane("Left", -3.5f, 500);
    Ref<TrafficCarLane> right = Lane("Right", 0, 500);
    // The group is needed for the trailer: on a lane without one the car would take none, as the
    // next test shows.
    Group({left, right});
    Ref<TrafficCarTrailer> prefab = TrailerPrefab();
    Ref<TrafficCarController> car = TrailerCar(prefab);
    Ref<MeshRenderer> renderer = Painted(car, Object::Create<Material>(Ref<Shader>()));
    Put(car, right, 100, 0);
    ASSERT_TRUE(car->trailer());
    const Ref<TrafficCarTrailer> trailer = car->trailer();
    const Color colour = PaintOf(renderer, car->colorProperty);
    EXPECT_TRUE(car->hasTrailer());
    EXPECT_TRUE(car->joint());
    EXPECT_EQ(car->joint()->connectedBody(), trailer->GetRigidbody());
    EXPECT_LT(Vector3::Distance(trailer->hitch->position(), car->hitchPoint->position()), 1e-4f)
        << "the trailer's hitch sits on the car's";
    // The anchor is in the car's own space, so it equals the local position of the hitch. With the
    // car at z = 100 both hitches meet at 98, and the trailer's pivot comes to rest at 95.
    EXPECT_LT(Vector3::Distance(car->joint()->anchor(), Vector3(0, 0, -2)), 1e-4f);

    // The car is still active here, so this call must change nothing.
    car->SetActive(true);
    EXPECT_EQ(car->trailer(), trailer);
    EXPECT_EQ(Object::FindObjectsOfType<TrafficCarTrailer>().size(), 2u) << "the prefab and one trailer";
    // A colour drawn anew would almost surely differ, so equal channels show that the first one
    // was kept.
    const Color again = PaintOf(renderer, car->colorProperty);
    EXPECT_EQ(again.r, colour.r);
    EXPECT_EQ(again.g, colour.g);
    EXPECT_EQ(again.b, colour.b);
}

TEST_F(TrafficCarControllerTest, ALaneWithoutGroupOrWithNoOvertakingTakesNoTrailerAndDropsTheJoint) {
    for (const bool noGroup : {true, false}) {
        SCOPED_TRACE(noGroup);
        Ref<TrafficCarLane> left = Lane("Left", -3.5f, 500);
        Ref<TrafficCarLane> right = Lane("Right", 0, 500);
        Group({left, right});
        Ref<TrafficCarLane> narrow = Lane("Narrow", 20, 500);
        // Either the lane stays without a group, or it gets one of its own that forbids
        // overtaking. Both must refuse the trailer.
        if (!noGroup) Group({narrow}, 3.5f, true);
        Ref<TrafficCarController> car = TrailerCar(TrailerPrefab());
        // The car first gets its trailer on a lane that allows one. Without this step, the missing
        // joint further down could also mean that none was ever made.
        Put(car, right, 100, 0);
        ASSERT_TRUE(car->joint());
        // The car is switched off before it is put on the other lane, so that the next activation
        // decides about the trailer afresh. The car still holds its trailer at this point; only
        // the trailer's object is inactive.
        car->SetActive(false);
        EXPECT_FALSE(car->trailer()->gameObject()->activeSelf()) << "the trailer goes with its car";
        Put(car, narrow, 100, 0);
        EXPECT_FALSE(car->joint());
        EXPECT_FALSE(car->hasTrailer());
        for (const Ref<GameObject>& object : {car->gameObject(), left->gameObject(), right->gameObject(),
                                              narrow->gameObject()})
            Object::DestroyImmediate(object);
    }
}

TEST_F(TrafficCarControllerTest, ACarWhoseTargetIsOver200MetresAwaySwitchesItselfOffWithinAFrame) {
    // One metre on either side of the limit of 200 m.
    for (const float away : {199.0f, 201.0f}) {
        SCOPED_TRACE(away);
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 100, 0);
        // Placing the car again changes its target but leaves its body at z = 100, so the distance
        // between the two is exactly the value of the case.
        car->Place(lane.get(), 100, Vector3(0, 0, 100 + away));
        Frames(1);
        const bool off = away > 200.0f;
        EXPECT_EQ(car->IsActive(), !off);
        EXPECT_EQ(car->gameObject()->activeSelf(), !off);
        // A car that switches itself off also leaves the manager's count.
        EXPECT_EQ(manager->CarCount(), off ? 0u : 1u);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarControllerTest, AnOriginShiftMovesTheLanePointsAndTheCarsTargetsWithTheWorld) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
    Ref<TrafficCarController> car = MakeCar("Car");
    Put(car, lane, 100, 5);
    Think({car});
    // Both targets are taken before the shift, as they are compared with their moved values below.
    const Vector3 target = car->target(), next = car->nextTarget();
    // As the world manager does it: every root moves back by the shift, then the cars follow.
    const Vector3 shift(400, 0, 3000);
    // Only the car is moved by hand. The lane object stays where it is, so its moved points below
    // are the work of the shift call.
    car->transform()->SetPosition(car->transform()->position() - shift);
    TrafficCarManager::ShiftOrigin(shift);
    // The lane began at the origin, so its start must now be exactly the negative shift.
    EXPECT_LT(Vector3::Distance(lane->GetStartPoint(), -shift), 1e-3f);
    EXPECT_LT(Vector3::Distance(car->target(), target - shift), 1e-3f);
    EXPECT_LT(Vector3::Distance(car->nextTarget(), next - shift), 1e-3f);
    // A target left behind would be about 3027 m from the car, far over the 200 m at which a car
    // switches itself off in its next frame.
    Frames(1);
    EXPECT_TRUE(car->IsActive()) << "its target stayed near";
    Think({car}, 5);
    // Distances along the lane don't change with the origin, so the car goes on from about 100 m.
    EXPECT_NEAR(car->distance(), 100.0f, 15.0f);
    EXPECT_LT(Vector3::Distance(car->target(), car->transform()->position()), 20.0f);
}

TEST_F(TrafficCarControllerTest, CrossingThePhysicsDistanceSwitchesOnceWithTheMoversSpeedAlongForward) {
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
    Ref<GameObject> object = GameObject::Create("Car");
    Ref<Rigidbody> body = object->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    // Gravity would add a downward part to the velocity that is compared with (0, 0, 7) below.
    body->SetUseGravity(false);
    Ref<TrafficCarKinematicMover> mover = object->AddComponent<TrafficCarKinematicMover>();
    Ref<TrafficCarController> car = object->AddComponent<TrafficCarController>();
    object->transform()->SetPosition(Vector3(0, 0, 100));
    car->Init();
    car->SetMaxSpeed(15);
    Put(car, lane, 100, 0);
    // The car stands at z = 100, so the camera is 60 m away and the car stays with its mover.
    // Moved to 140 it is 40 m away, and the car changes to physics; the switch lies between the
    // two.
    Ref<Camera> camera = MainCamera(Vector3(0, 0, 160));
    Frames(2);
    EXPECT_TRUE(car->kinematic());
    EXPECT_TRUE(body->isKinematic());

    mover->speed = mover->reportedSpeed = 7.0f;
    mover->SetEnabled(false);  // holds its speed for the check
    camera->transform()->SetPosition(Vector3(0, 0, 140));
    Frames(1);
    EXPECT_FALSE(car->kinematic());
    EXPECT_TRUE(car->physicsActive);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(mover->enabled());
    // The body takes over the speed of the mover, pointed along the car's forward axis. Starting
    // from zero, the car would stop dead at each switch.
    EXPECT_LT(Vector3::Distance(body->velocity(), Vector3(0, 0, 7)), 1e-4f);
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        EXPECT_FALSE(car->kinematic()) << "no switch back while the camera stays near";
    }
    camera->transform()->SetPosition(Vector3(0, 0, 400));
    Frames(1);
    EXPECT_TRUE(car->kinematic());
    EXPECT_TRUE(body->isKinematic());
    // The test itself had disabled the mover, so finding it enabled shows that the switch back
    // turns it on.
    EXPECT_TRUE(mover->enabled());
}

TEST_F(TrafficCarControllerTest, TheHornReachesOnlyCarsWithin80MetresAheadAndUnder2MetresAside) {
    struct Case {
        Vector3 local;
        bool asked;
    };
    // The values stand close to the limits: 79 and 81 m around 80 ahead, 1.9 and 2.1 m around 2
    // aside, on either side of the truck. The last car is behind the truck.
    const Case cases[] = {{{0, 0, 50}, true},  {{1.9f, 0, 79}, true},  {{-1.9f, 0, 1}, true},
                          {{2.1f, 0, 10}, false}, {{-2.1f, 0, 10}, false}, {{0, 0, 81}, false},
                          {{0, 0, -5}, false}};
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition(Vector3(0, 0, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x << " " << c.local.z);
        // A car sits on its lane, so the sideways offset of the case is given to the lane. The
        // truck stands at x = 0 and z = 100 without rotation, so its local axes are those of the
        // world.
        Ref<TrafficCarLane> lane = Lane("Lane", c.local.x, 1000);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 100 + c.local.z, 0);
        TruckEvents::GetInstance()->RaiseOnGiveWayRequested(truck);
        // The request is readable as soon as the event has been raised, with no frame or think in
        // between.
        EXPECT_EQ(car->ReadInput().hornRequest, c.asked);
        Object::DestroyImmediate(car->gameObject());
        Object::DestroyImmediate(lane->gameObject());
    }
}

TEST_F(TrafficCarControllerTest, TheHornMovesACarToTheRightLaneInItsNextThink) {
    Ref<TrafficCarLane> next = Lane("Next", 0, 500, 600);
    std::vector<Ref<TrafficCarLane>> lanes = {Lane("Left", -7, 500), Lane("Middle", -3.5f, 500), Lane("Right", 0, 500)};
    for (const Ref<TrafficCarLane>& lane : lanes) lane->nextLanes = {next};
    Group(lanes);
    Ref<TrafficCarController> car = MakeCar("Car");
    Put(car, lanes[1], 100, 10);
    // A think without the horn comes first, as a control: it shows that the later lane change is
    // not one the car would have made anyway.
    Think({car});
    ASSERT_EQ(car->lane(), lanes[1].get()) << "nothing moves it without the horn";
    Ref<GameObject> truck = GameObject::Create("Truck");
    // The truck is in the car's lane and 40 m behind it, well inside the zone that the horn
    // reaches.
    truck->transform()->SetPosition(Vector3(-3.5f, 0, 60));
    TruckEvents::GetInstance()->RaiseOnGiveWayRequested(truck);
    Think({car});
    EXPECT_EQ(car->lane(), lanes[2].get());
    // At 10 m/s, 1.5 s are 15 m, so the car, at 100 m when it changes lane, is now bound for 115
    // m.
    EXPECT_NEAR(car->distance(), 100 + 1.5f * 10, 1e-3f) << "a manoeuvre looks 1.5 s ahead on the new lane";
    EXPECT_FALSE(car->ReadInput().hornRequest) << "the think consumed the request";
}

TEST_F(TrafficCarControllerTest, TheEngineSoundSitsOnTheCar) {
    Ref<AudioSource> prefab = GameObject::Create("EngineSound")->AddComponent<AudioSource>();
    Ref<TrafficCarController> car = GameObject::Create("Car")->AddComponent<TrafficCarController>();
    car->transform()->SetPosition(Vector3(100, 0, 50));
    // The prefab has to be set before Init, which makes the car's own sound from it.
    car->engineSoundPrefab = prefab;
    car->Init();
    ASSERT_TRUE(car->engineSound());
    EXPECT_EQ(car->engineSound()->transform()->parent(), car->transform());
    // The prefab stands at the origin and the car at (100, 0, 50). A copy that kept its world
    // position when it got its parent would be heard far from the car.
    EXPECT_LT(car->engineSound()->transform()->localPosition().magnitude(), 1e-5f);
    EXPECT_LT(Vector3::Distance(car->engineSound()->transform()->position(), Vector3(100, 0, 50)), 1e-4f);
}

TEST_F(TrafficCarControllerTest, TwoCarsOfOneMaterialKeepTheirOwnColoursAndTheMaterialItsOwn) {
    Ref<Material> shared = Object::Create<Material>(Ref<Shader>());
    // The material gets a colour of its own, so that a car painting the shared material would be
    // noticed at the end.
    shared->SetColor(Color(0.1f, 0.2f, 0.3f, 1.0f));
    Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
    Ref<TrafficCarController> first = MakeCar("First");
    Ref<TrafficCarController> second = MakeCar("Second");
    Ref<MeshRenderer> a = Painted(first, shared);
    Ref<MeshRenderer> b = Painted(second, shared);
    Put(first, lane, 100, 0);
    // Read before the second car is activated, to be compared with the same renderer afterwards.
    const Color firstColour = PaintOf(a, first->colorProperty);
    Put(second, lane, 200, 0);
    const Color secondColour = PaintOf(b, second->colorProperty);
    EXPECT_NE(firstColour.r + firstColour.g + firstColour.b, secondColour.r + secondColour.g + secondColour.b);
    const Color afterBoth = PaintOf(a, first->colorProperty);
    EXPECT_EQ(afterBoth.r, firstColour.r) << "the second activation leaves the first car's paint";
    EXPECT_EQ(firstColour.a, 1.0f);
    const Color material = shared->GetColor("_Color");
    EXPECT_EQ(material.r, 0.1f);
    EXPECT_EQ(material.g, 0.2f);
    EXPECT_EQ(material.b, 0.3f);
    // The renderer still uses the very same material object: painting neither changes it nor swaps
    // it for a copy.
    EXPECT_EQ(a->sharedMaterial(), shared);
}

TEST_F(TrafficCarControllerTest, ADestroyedCarNoLongerHearsTheHorn) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    Ref<TrafficCarLane> stays = Lane("Lane", 0, 1000);
    Ref<TrafficCarController> listener = MakeCar("Listener");
    Put(listener, stays, 50, 0);
    // A car can go in two ways, by being destroyed directly or with its scene, and both must
    // remove its handler.
    for (const bool unloadScene : {false, true}) {
        SCOPED_TRACE(unloadScene ? "its scene unloaded" : "destroyed");
        // The count already includes the listener, so it is taken anew in each pass and compared
        // as a difference.
        const int before = TruckEvents::OnGiveWayRequested.Count();
        Ref<TrafficCarLane> lane = Lane("Lane", 0, 1000);
        Ref<TrafficCarController> car = MakeCar("Car");
        Put(car, lane, 20, 0);
        EXPECT_EQ(TruckEvents::OnGiveWayRequested.Count(), before + 1);
        if (unloadScene) {
            const Scene world = SceneManager::CreateScene("World");
            SceneManager::MoveGameObjectToScene(lane->gameObject(), world);
            SceneManager::MoveGameObjectToScene(car->gameObject(), world);
            const std::shared_ptr<AsyncOperation> unload = SceneManager::UnloadSceneAsync(world);
            ASSERT_TRUE(unload);
            // Unloading runs over several frames. The bound of 10 turns an unload that never ends
            // into a failed check instead of an endless loop.
            for (int i = 0; i < 10 && !unload->isDone(); ++i) Frames(1);
            ASSERT_TRUE(unload->isDone());
        } else {
            Object::DestroyImmediate(car->gameObject());
            Object::DestroyImmediate(lane->gameObject());
        }
        EXPECT_EQ(TruckEvents::OnGiveWayRequested.Count(), before);
        EXPECT_EQ(manager->CarCount(), 1u) << "only the listener is left";
        // If the handler of the car that is gone were still registered, this call would run it on
        // a destroyed object.
        TruckEvents::GetInstance()->RaiseOnGiveWayRequested(truck);
        EXPECT_TRUE(listener->ReadInput().hornRequest) << "the request still reaches a live car";
        // The think uses up the request. Without it the flag would still be set in the second
        // pass, and the check there would prove nothing.
        Think({listener});
    }
}

TEST_F(TrafficCarControllerTest, TheTrailerShowsItsWheelsOnlyNearTheCameraAndFollowsItsCarOff) {
    Ref<TrafficCarLane> left = Lane("Left", -3.5f, 500);
    Ref<TrafficCarLane> right = Lane("Right", 0, 500);
    Group({left, right});
    Ref<TrafficCarTrailer> prefab = TrailerPrefab();
    Ref<GameObject> wheel = GameObject::Create("Wheel");
    wheel->transform()->SetParent(prefab->transform());
    wheel->AddComponent<WheelCollider>();
    Ref<GameObject> mesh = GameObject::Create("WheelMesh");
    mesh->transform()->SetParent(prefab->transform());
    // The mesh is set well apart from its wheel, so that it shows whether it has been moved onto
    // the wheel or left alone.
    mesh->transform()->SetLocalPosition(Vector3(5, 5, 5));
    prefab->wheelColliders = {wheel->GetComponent<WheelCollider>()};
    prefab->wheelMeshes = {mesh->transform()};
    // With the prefab switched off, only the copies made from it take part in the frames below.
    prefab->gameObject()->SetActive(false);
    Ref<TrafficCarController> car = TrailerCar(prefab);
    Put(car, right, 100, 0);
    Ref<TrafficCarTrailer> trailer = car->trailer();
    ASSERT_TRUE(trailer);
    // This is the copy's own mesh, not the one on the prefab, which nothing moves.
    Ref<Transform> trailerMesh = trailer->wheelMeshes[0];
    Ref<Camera> camera = MainCamera(Vector3(0, 0, 160));
    const Vector3 kept = trailerMesh->position();
    Frames(2);
    EXPECT_FALSE(trailer->showWheels);
    EXPECT_LT(Vector3::Distance(trailerMesh->position(), kept), 1e-5f) << "far: the meshes keep their pose";
    // The camera is now 20 m from the car instead of 60, near enough for the wheels to be shown.
    camera->transform()->SetPosition(Vector3(0, 0, 120));
    Frames(2);
    EXPECT_TRUE(trailer->showWheels);
    Vector3 pose;
    Quaternion turn;
    // The expected place is asked from the wheel collider itself, since the wheel moves along with
    // the trailer during the frames.
    trailer->wheelColliders[0]->GetWorldPose(pose, turn);
    EXPECT_LT(Vector3::Distance(trailerMesh->position(), pose), 1e-3f);

    // A car switched off from outside (its object, not its activation): the trailer follows a
    // frame later.
    Ref<TrafficCarController> other = MakeCar("Other");
    Ref<TrafficCarTrailer> loose = Object::Instantiate(prefab);
    // The prefab was switched off above, so the copy is switched on explicitly; otherwise the last
    // check would pass without the trailer doing anything.
    loose->gameObject()->SetActive(true);
    loose->SetCar(other.get());
    other->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_FALSE(loose->gameObject()->activeSelf());
}

}  // namespace
}  // namespace longhaul::cars::test
