/*
 * Checks three small wheel-collider cars and a ribbon trail. The fixture sets up the input axes
 * and builds bodies and wheels, and each test wires a car while its object is inactive, so that
 * the component starts with its wheels in place. Some tests then call single steps of a car
 * directly, with speed and input set by hand; others let frames run and read the torque, steering
 * and brake values from the wheel colliders. The trail test moves an object step by step and
 * follows the vertices and triangles it leaves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/AxleListCar.h"
#include "game/vehicle/BasicWheelColliderCar.h"
#include "game/vehicle/FourWheelCar.h"
#include "game/vehicle/RibbonTrail.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// The input axes the simple cars read, fed by the tests.
class SimpleCarTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The fixed step equals the frame length of 0.02 s used in these tests, so one such frame
        // covers one physics step.
        Time::SetFixedDeltaTime(0.02f);
        for (const char* name : {FourWheelCar::kSteerAxis, FourWheelCar::kThrottleAxis}) {
            InputAxis axis;
            axis.name = name;
            axis.type = AxisType::Analog;
            Input::ConfigureAxis(axis);
        }
        // The handbrake is a button, not an analog axis, so the tests work it through the space
        // key and not through SetAxisValue.
        InputAxis handbrake;
        handbrake.name = FourWheelCar::kHandbrakeButton;
        handbrake.positiveButton = KeyCode::Space;
        Input::ConfigureAxis(handbrake);
    }

    static Ref<WheelCollider> Wheel(const Ref<GameObject>& car, Vector3 local) {
        auto go = GameObject::Create("Wheel");
        // The wheel keeps its local values when it is parented, and its position is then set in
        // the car's space: positive z is the front.
        go->transform()->SetParent(car->transform(), false);
        go->transform()->SetLocalPosition(local);
        return go->AddComponent<WheelCollider>();
    }

    // A body with four wheels; the component under test is added by the caller.
    static Ref<GameObject> Body() {
        // The body comes without wheels; each test hangs its own on it with Wheel.
        auto go = GameObject::Create("Car");
        go->transform()->SetPosition(Vector3(0, 0.6f, 0));
        go->AddComponent<Rigidbody>()->SetMass(1200.0f);
        go->AddComponent<BoxCollider>()->SetSize(Vector3(1.6f, 0.4f, 4.0f));
        return go;
    }

    struct Four {
        Ref<GameObject> object;
        Ref<FourWheelCar> car;
        // Stays empty when the car is made without its lists.
        Ref<GameObject> light;
    };
    static Four MakeFour(bool withLists = true) {
        Four f;
        f.object = Body();
        // The car is inactive while its wheels, lights and views are filled in, so that Start,
        // which runs in the frame at the end, finds them all.
        f.object->SetActive(false);
        f.car = f.object->AddComponent<FourWheelCar>();
        f.car->frontWheelA = Wheel(f.object, Vector3(-0.8f, 0, 1.3f));
        f.car->frontWheelB = Wheel(f.object, Vector3(0.8f, 0, 1.3f));
        f.car->rearWheelA = Wheel(f.object, Vector3(-0.8f, 0, -1.3f));
        f.car->rearWheelB = Wheel(f.object, Vector3(0.8f, 0, -1.3f));
        f.car->rearVisualA = GameObject::Create("RearModel");
        if (withLists) {
            f.light = GameObject::Create("BrakeLight");
            auto renderer = f.light->AddComponent<MeshRenderer>();
            renderer->SetSharedMaterial(Object::Create<Material>(Shader::Find("Standard")));
            // An alpha of 0.5 is the level of the unlit lamp. The car takes this colour over at
            // the start, raises the alpha to 1 while braking and returns to 0.5 afterwards.
            renderer->material()->SetColor(FourWheelCar::kLightColourProperty, Color(1, 0, 0, 0.5f));
            f.car->brakeLights.push_back(f.light);
            for (int i = 0; i < 3; ++i) f.car->views.push_back(GameObject::Create("View" + std::to_string(i)));
            f.car->cabinObject = GameObject::Create("Cabin");
        }
        f.object->SetActive(true);
        Frames(1, 0.02);  // Start
        return f;
    }
};

TEST_F(SimpleCarTest, FourWheelCarSteeringAndTorque) {
    Four f = MakeFour();
    FourWheelCar& car = *f.car;
    struct Limit {
        float kmh, degrees;
    };
    // The limit falls in a straight line from 32 degrees at rest to 1 degree at 162 km/h. Halfway,
    // at 81, it is 32 - 31 / 2 = 16.5, and above 162 it stays at 1.
    for (const Limit& l : {Limit{0, 32}, Limit{81, 16.5f}, Limit{162, 1}, Limit{250, 1}}) {
        car.speedKmh = l.kmh;
        EXPECT_NEAR(car.SteerLimit(), l.degrees, 1e-4f) << l.kmh;
    }
    struct Torque {
        float throttle, kmh, expected;
    };
    // Reverse throttle gives no torque at 25 km/h but full torque at 15. Drag is subtracted in
    // each case: with a factor of 0.2 it is 125 at 25 km/h, so full throttle leaves 1000 - 125 =
    // 875.
    for (const Torque& t : {Torque{-1, 25, 0}, Torque{-1, 15, -1000}, Torque{1, 25, 1000}}) {
        Input::SetAxisValue(FourWheelCar::kThrottleAxis, t.throttle);
        car.speedKmh = t.kmh;
        car.drag = car.dragFactor * t.kmh * t.kmh;
        car.Drive();
        EXPECT_NEAR(car.appliedTorque, t.expected - car.drag, 1e-3f) << t.throttle << " " << t.kmh;
        EXPECT_EQ(car.rearWheelA->motorTorque, car.appliedTorque);
        EXPECT_EQ(car.frontWheelA->motorTorque, 0.0f);
    }
    // Jitter: within ±0.4 x speed, 0 at a standstill.
    for (float kmh : {100.0f, 0.0f}) {
        car.speedKmh = kmh;
        // The offset varies from call to call, so one sample could lie inside the range by luck.
        // At 100 km/h the range is ±40.
        for (int i = 0; i < 200; ++i) {
            // A timer that has run out makes each call choose a new offset instead of keeping the
            // last one.
            car.jitterTimer = -1.0f;
            car.Steer();
            EXPECT_LE(std::fabs(car.jitterOffset), 0.4f * kmh + 1e-4f);
            EXPECT_GE(car.jitterTimer, -1.0f + 0.2f - 1.0f);
        }
        if (kmh == 0.0f) {
            EXPECT_EQ(car.jitterOffset, 0.0f);
        }
    }
}

TEST_F(SimpleCarTest, FourWheelCarHoldsAtAStandstill) {
    for (bool fourWheelDrive : {false, true}) {
        Four f = MakeFour();
        FourWheelCar& car = *f.car;
        car.fourWheelDrive = fourWheelDrive;
        EXPECT_FLOAT_EQ(car.brakeLightColour.r, 1.0f);  // taken from the first light
        Input::SetAxisValue(FourWheelCar::kThrottleAxis, 0.0f);
        // Below walking pace and without throttle the car brakes by itself, with no key pressed.
        car.speedKmh = 0.9f;
        car.ApplyBrakes();
        EXPECT_TRUE(car.braking);
        EXPECT_EQ(car.rearWheelB->brakeTorque, 1000.0f);
        EXPECT_EQ(car.rearWheelB->motorTorque, 0.0f);
        EXPECT_EQ(car.frontWheelB->brakeTorque, fourWheelDrive ? 1000.0f : 0.0f);
        EXPECT_FLOAT_EQ(car.brakeLightColour.a, 1.0f);
        // ApplyBrakes changes the colour in the car's field; the step is what brings it to the
        // lamp's material, which the next check reads.
        car.VehicleStep();
        EXPECT_FLOAT_EQ(f.light->GetComponent<MeshRenderer>()->material()->GetColor(FourWheelCar::kLightColourProperty).a,
                        1.0f);
        // The handbrake at speed: the front wheels brake only with four-wheel drive.
        car.speedKmh = 50.0f;
        Input::SetAxisValue(FourWheelCar::kThrottleAxis, 0.5f);
        Input::SetKey(KeyCode::Space, true);
        // A key set by the test counts as held once a frame has passed, so the brakes are applied
        // after it. The release below needs a frame for the same reason.
        Frames(1);
        car.ApplyBrakes();
        EXPECT_EQ(car.frontWheelA->brakeTorque, fourWheelDrive ? 1000.0f : 0.0f);
        Input::SetKey(KeyCode::Space, false);
        Frames(1);
        // Speed and throttle rule out the standstill hold here, so with the key up the brakes have
        // to come off.
        car.ApplyBrakes();
        EXPECT_FALSE(car.braking);
        EXPECT_EQ(car.rearWheelA->brakeTorque, 0.0f);
        EXPECT_FLOAT_EQ(car.brakeLightColour.a, 0.5f);
        // The car is removed before the next round builds another at the same place, where the two
        // bodies would collide.
        GameObject::Destroy(f.object);
        Frames(1);
    }
}

TEST_F(SimpleCarTest, FourWheelCarViewsAndInputSwitch) {
    auto cam = GameObject::Create("Camera");
    // The tag is set before the car starts, because the car finds its camera as the main camera.
    cam->SetTag(std::string(Camera::kMainCameraTag));
    cam->AddComponent<Camera>();
    Four f = MakeFour();
    FourWheelCar& car = *f.car;
    Frames(1);
    EXPECT_FALSE(f.car->views[1]->activeSelf());
    EXPECT_FALSE(car.cabinObject->activeSelf());
    // The index starts at 0 and wraps after the third view: 1, 2, 0 and then 1 again.
    const int expected[] = {1, 2, 0, 1};
    for (int want : expected) {
        Input::SetKey(KeyCode::C, true);  // goes down within this frame
        car.SwitchView();
        // The key is taken back before the frame runs, so the car's own step cannot switch the
        // view a second time.
        Input::SetKey(KeyCode::C, false);
        Frames(1);
        EXPECT_EQ(car.viewIndex, want);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(car.views[size_t(i)]->activeSelf(), i == want) << want << " " << i;
        EXPECT_EQ(car.cabinObject->activeSelf(), want == 1);
    }
    EXPECT_EQ(cam->transform()->position(), car.views[1]->transform()->position());

    // Without input the car reads nothing, but drag, wheel models and lights follow.
    car.inputEnabled = false;
    car.speedKmh = 50.0f;
    Input::SetAxisValue(FourWheelCar::kThrottleAxis, 1.0f);
    // The 7 is a mark: if the car still drove its wheels, it would overwrite this value.
    car.rearWheelA->motorTorque = 7.0f;
    // The model is put far above the car, so a height below 5 afterwards shows that it was moved
    // back to its wheel.
    car.rearVisualA->transform()->SetPosition(Vector3(0, 50, 0));
    Frames(2, 0.02);
    EXPECT_EQ(car.rearWheelA->motorTorque, 7.0f);
    EXPECT_FLOAT_EQ(car.speedKmh, 50.0f);
    // Drag grows with the square of the speed: 0.2 × 50 × 50 = 500.
    EXPECT_FLOAT_EQ(car.drag, 0.2f * 2500.0f);
    EXPECT_LT(car.rearVisualA->transform()->position().y, 5.0f);
}

TEST_F(SimpleCarTest, EmptyListsAreSkipped) {
    auto cam = GameObject::Create("Camera");
    cam->SetTag(std::string(Camera::kMainCameraTag));
    cam->AddComponent<Camera>();
    Four f = MakeFour(false);
    // The key asks for the next view although there is none; the index has to stay at 0, and the
    // step must cope with missing lights.
    Input::SetKey(KeyCode::C, true);
    f.car->SwitchView();
    f.car->VehicleStep();
    Frames(3, 0.02);
    EXPECT_EQ(f.car->viewIndex, 0);
    EXPECT_TRUE(f.car->enabled());
}

TEST_F(SimpleCarTest, AxleListCarDrivesAndSteersItsFlaggedAxles) {
    auto go = Body();
    go->SetActive(false);
    auto car = go->AddComponent<AxleListCar>();
    car->maxMotorTorque = 400.0f;
    car->maxSteerAngle = 30.0f;
    struct Flags {
        bool driven, steered;
    };
    // Axle 0 only steers, axle 1 only drives and axle 2 does neither, so each flag is tested
    // without the other.
    for (const Flags& fl : {Flags{false, true}, Flags{true, false}, Flags{false, false}}) {
        auto axle = std::make_shared<CarAxle>();
        // The number of axles so far serves as z, which puts the three axles at 0, 1 and 2.
        axle->leftWheel = Wheel(go, Vector3(-0.8f, 0, float(car->axles.size())));
        axle->rightWheel = Wheel(go, Vector3(0.8f, 0, float(car->axles.size())));
        axle->driven = fl.driven;
        axle->steered = fl.steered;
        GameObject::Create("Model")->transform()->SetParent(axle->leftWheel->transform(), false);
        car->axles.push_back(axle);
    }
    go->SetActive(true);
    Input::SetAxisValue(FourWheelCar::kThrottleAxis, 0.5f);
    Input::SetAxisValue(FourWheelCar::kSteerAxis, -0.5f);
    auto model = car->axles[2]->leftWheel->transform()->GetChild(0);
    model->SetPosition(Vector3(0, 40, 0));
    Frames(1, 0.02);
    // Input scales the maximum: -0.5 × 30 = -15 degrees here, and 0.5 × 400 = 200 for the driven
    // axle below.
    EXPECT_EQ(car->axles[0]->leftWheel->steerAngle, -15.0f);
    EXPECT_EQ(car->axles[0]->rightWheel->motorTorque, 0.0f);
    EXPECT_EQ(car->axles[1]->rightWheel->motorTorque, 200.0f);
    EXPECT_EQ(car->axles[1]->leftWheel->steerAngle, 0.0f);
    EXPECT_EQ(car->axles[2]->leftWheel->motorTorque, 0.0f);
    EXPECT_EQ(car->axles[2]->leftWheel->steerAngle, 0.0f);
    EXPECT_LT(model->position().y, 5.0f);  // its model still follows
}

TEST_F(SimpleCarTest, BasicCarWheelsByPlace) {
    auto go = Body();
    go->SetActive(false);
    auto car = go->AddComponent<BasicWheelColliderCar>();
    car->driveType = WheelDriveType::RearWheelDrive;
    // This car sorts its wheels by their local z: in front of the centre they steer, behind it
    // they brake. The middle wheel at exactly 0 does neither.
    auto front = Wheel(go, Vector3(0, 0, 1.2f));
    auto middle = Wheel(go, Vector3(0, 0, 0.0f));
    auto rear = Wheel(go, Vector3(0, 0, -1.2f));
    go->SetActive(true);
    Input::SetAxisValue(BasicWheelColliderCar::kSteerAxis, 1.0f);
    Input::SetAxisValue(BasicWheelColliderCar::kThrottleAxis, 1.0f);
    Input::SetKey(KeyCode::X, true);
    Frames(1, 0.02);
    EXPECT_EQ(front->steerAngle, 30.0f);
    EXPECT_EQ(middle->steerAngle, 0.0f);
    EXPECT_EQ(middle->brakeTorque, 0.0f);
    EXPECT_EQ(rear->brakeTorque, 30000.0f);
    EXPECT_EQ(rear->motorTorque, 300.0f);
    EXPECT_EQ(front->motorTorque, 0.0f);
    car->driveType = WheelDriveType::FrontWheelDrive;
    // The car writes torque only to the wheels it drives, so the 300 from the first frame would
    // remain on the rear wheel if it were not cleared here.
    rear->motorTorque = 0.0f;
    Frames(1, 0.02);
    EXPECT_EQ(middle->motorTorque, 300.0f);  // z = 0 drives as a front wheel
    EXPECT_EQ(front->motorTorque, 300.0f);
    EXPECT_EQ(rear->motorTorque, 0.0f);
    EXPECT_EQ(car->wheels.size(), 3u);

    auto bare = GameObject::Create("Bare");
    bare->SetActive(false);
    auto none = bare->AddComponent<BasicWheelColliderCar>();
    bare->SetActive(true);
    // Three frames pass, yet one error is expected: the car without wheels disables itself and
    // does not report again.
    Frames(3, 0.02);
    EXPECT_FALSE(none->enabled());
    EXPECT_EQ(CountLog(LogType::Error, "no wheel collider"), 1);
}

TEST_F(SimpleCarTest, RibbonTrailLaysAndTrims) {
    auto meshObject = GameObject::Create("TrailMesh");
    auto filter = meshObject->AddComponent<MeshFilter>();
    auto go = GameObject::Create("Trail");
    go->SetActive(false);
    auto trail = go->AddComponent<RibbonTrail>();
    trail->meshFilter = filter;
    go->SetActive(true);
    Frames(1, 0.02);
    go->transform()->SetPosition(Vector3(1, 0, 0));
    Frames(1, 0.02);
    // The first move lays one cross-section of two vertices. The second move makes it four, and
    // the quad between them takes two triangles, or six indices.
    EXPECT_EQ(trail->vertices.size(), 2u);
    EXPECT_TRUE(trail->triangles.empty());  // the first cross-section makes no triangles
    go->transform()->SetPosition(Vector3(2, 0, 0));
    Frames(1, 0.02);
    ASSERT_EQ(trail->triangles.size(), 6u);
    const std::vector<int> plusX = trail->triangles;
    EXPECT_EQ(filter->sharedMesh()->vertexCount(), 4);
    // Moving along -x swaps the cross-sections, so the quad faces as for +x.
    go->transform()->SetPosition(Vector3(1, 0, 0));
    Frames(1, 0.02);
    ASSERT_EQ(trail->triangles.size(), 12u);
    // The pointer is valid as long as the vector does not grow, so no frame may run before the
    // last use of the lambda below.
    const Vector3* v = trail->vertices.data();
    // The argument is the position of a triangle's first index: 0 is in the quad laid along +x, 6
    // in the one laid along -x.
    const auto normal = [&](size_t t) {
        const int* i = &trail->triangles[t];
        return Vector3::Cross(v[i[1]] - v[i[0]], v[i[2]] - v[i[0]]).normalized();
    };
    // A dot product of 1 between unit normals means that both quads face the same way.
    EXPECT_NEAR(Vector3::Dot(normal(0), normal(6)), 1.0f, 1e-4f);
    // Standing still: nothing added, one cross-section lost every 0.25 s until fewer than two
    // vertices remain.
    size_t count = trail->vertices.size();
    // Three cross-sections make six vertices, so the count goes 6, 4, 2, 0. The limit of 40 only
    // keeps a trail that never shrinks from looping on.
    for (int i = 0; i < 40 && count >= 2; ++i) {
        // 13 frames of 0.02 s are just over one interval of 0.25 s and well under two, so each
        // round loses exactly one cross-section.
        Frames(13, 0.02);  // 0.26 s
        EXPECT_EQ(trail->vertices.size(), count - 2) << i;
        count = trail->vertices.size();
    }
    EXPECT_LT(trail->vertices.size(), 2u);
    Frames(20, 0.02);
    EXPECT_TRUE(trail->vertices.empty());
}

}  // namespace
}  // namespace longhaul::test
