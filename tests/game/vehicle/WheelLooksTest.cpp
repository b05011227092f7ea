// What a tyre wheel shows: the spin and steer of its visuals, smoke and skid marks from its slip
// speeds, and the spring-force line.
#include <gtest/gtest.h>

#include <limits>

#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleEmitter.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Builds a truck with one tyre wheel, a skid mark mesh and a smoke emitter, then sets the wheel's
// slip, load, compression and spin by hand and checks what its visuals show. Most checks call one
// update method directly after setting its inputs, so the expected numbers follow from those
// inputs; the visual tests also let frames run. The chassis must hold the mark mesh before the
// first frame runs, since by the end of SetUp the wheel is expected to have found the marks, the
// smoke and its line. Every test gets a fresh fixture, so section indices and particle counts do
// not carry over.
class WheelLooksTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        Ref<GameObject> marksObject = GameObject::Create("SkidMarks");
        marksObject->AddComponent<MeshFilter>();
        marks = marksObject->AddComponent<SkidMarkMesh>();
        Ref<GameObject> smokeObject = GameObject::Create("Smoke");
        // The emitter hangs under the marks object, and nothing else here ties the wheel to it, so
        // the lookup test depends on this parenting.
        smokeObject->transform()->SetParent(marksObject->transform(), false);
        smoke = smokeObject->AddComponent<ParticleEmitter>();
        // Equal minimum and maximum leave no random spread, which lets the smoke test expect an
        // exact size and lifetime.
        smoke->minSize = smoke->maxSize = 2.0f;
        smoke->minEnergy = smoke->maxEnergy = 3.0f;

        Ref<GameObject> truck = GameObject::Create("Truck");
        chassis = truck->AddComponent<VehicleChassis>();
        chassis->skidMarkMesh = marks;
        Ref<GameObject> wheelObject = GameObject::Create("Wheel");
        wheelObject->transform()->SetParent(truck->transform(), false);
        wheel = wheelObject->AddComponent<TyreWheel>();
        // Set before the first frame, so that the line already exists when the tests ask for it.
        wheel->showDebugLine = true;
        Frames(1);
    }

    // One grounded step of the wheel's looks at the given slip speed.
    void Slide(float slip) {
        wheel->grounded = true;
        // Each call moves the contact 0.2 further along z, the first to 0.2 and the second to 0.4,
        // so no two sections lie on the same point.
        wheel->hit.point = Vector3(0.0f, 0.0f, float(++steps) * 0.2f);
        wheel->hit.normal = Vector3::up;
        wheel->slipSpeedCombined = wheel->slipSpeedSmoke = slip;
        wheel->UpdateSkidMarks();
    }

    Ref<SkidMarkMesh> marks;
    Ref<ParticleEmitter> smoke;
    Ref<VehicleChassis> chassis;
    Ref<TyreWheel> wheel;
    int steps = 0;
};

TEST_F(WheelLooksTest, TheWheelFindsTheSkidMarksTheirSmokeAndItsSpringLine) {
    EXPECT_EQ(wheel->skidMarks, marks);
    EXPECT_EQ(wheel->smokeEmitter, smoke);
    Ref<LineRenderer> line = wheel->GetComponent<LineRenderer>();
    ASSERT_TRUE(line);
    EXPECT_EQ(wheel->debugLine, line);
    EXPECT_FLOAT_EQ(line->startWidth, 0.01f);
    EXPECT_FLOAT_EQ(line->endWidth, 0.1f);
    EXPECT_FALSE(line->useWorldSpace);
    EXPECT_EQ(line->shadowCastingMode, ShadowCastingMode::Off);
    ASSERT_TRUE(line->sharedMaterial());
    EXPECT_EQ(line->sharedMaterial()->color(), Color(1.0f, 0.92156863f, 0.015686275f, 1.0f));
    EXPECT_TRUE(wheel->visual) << "an empty visual was made";

    wheel->grounded = true;
    wheel->suspensionForce = 40000.0f;
    wheel->UpdateDebugLine();
    EXPECT_TRUE(line->enabled());
    // The line is in local space and its end rises by 1 for each 2000 of spring force: 40000 /
    // 2000 = 20.
    EXPECT_EQ(line->GetPosition(1), Vector3(0.0f, 20.0f, 0.0f));
    wheel->grounded = false;
    wheel->UpdateDebugLine();
    EXPECT_FALSE(line->enabled()) << "hidden in the air";
}

TEST_F(WheelLooksTest, ASlipOfNineteenGivesFullIntensityAndHalfSizeSmoke) {
    wheel->hit.point = Vector3(1.0f, 0.0f, 2.0f);
    wheel->slipSpeedSmoke = 19.0f;
    wheel->EmitSmoke();
    // A slip speed of 19 reaches full intensity, and the particle then starts at half the
    // emitter's size: 2.0 * 0.5 = 1.0.
    EXPECT_FLOAT_EQ(wheel->smokeIntensity, 1.0f);
    ASSERT_EQ(smoke->particleCount(), 1);
    const Particle& particle = smoke->particles()[0];
    EXPECT_FLOAT_EQ(particle.startSize, 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(particle.startLifetime, 3.0f);
    EXPECT_LE(Vector3::Distance(particle.position, Vector3(1.0f, 0.0f, 2.0f)), 0.18f);

    // At the threshold, or off a smoking surface, no smoke.
    wheel->slipSpeedSmoke = 4.0f;
    wheel->EmitSmoke();
    wheel->slipSpeedSmoke = 19.0f;
    wheel->smokeOnSurface = false;
    wheel->EmitSmoke();
    // The count is still the 1 from the first call, so neither of the two later calls emitted.
    EXPECT_EQ(smoke->particleCount(), 1);

    Slide(19.0f);
    EXPECT_FLOAT_EQ(wheel->skidIntensity, 1.0f);
    EXPECT_FLOAT_EQ(marks->stripWidth, wheel->tyreWidth);
}

TEST_F(WheelLooksTest, StepsBelowTheThresholdBreakTheSkidStrip) {
    Slide(10.0f);
    Slide(10.0f);
    const int continued = wheel->skidIndex;
    // The second section links back to the one just before it, which makes the two a single strip.
    EXPECT_EQ(marks->sections[size_t(continued)].previousIndex, continued - 1);
    Slide(3.0f);
    // An index of -1 means no strip is open. The next section laid then has no predecessor, so two
    // separate slides are not joined across the gap.
    EXPECT_EQ(wheel->skidIndex, -1);
    Slide(3.0f);
    EXPECT_EQ(wheel->skidIndex, -1);
    Slide(10.0f);
    EXPECT_EQ(marks->sections[size_t(wheel->skidIndex)].previousIndex, -1) << "a new strip";
    // An airborne step ends the strip too, and a surface without marks lays none.
    wheel->grounded = false;
    wheel->UpdateSkidMarks();
    EXPECT_EQ(wheel->skidIndex, -1);
    wheel->marksOnSurface = false;
    // The count is taken after the strip has ended; a slip of 10, which laid marks above, must now
    // leave it unchanged.
    const int added = marks->addedCount;
    Slide(10.0f);
    EXPECT_EQ(marks->addedCount, added);
}

TEST_F(WheelLooksTest, TheVisualSpinsSteersAndRidesOnTheCompression) {
    Ref<GameObject> caliper = GameObject::Create("Caliper");
    caliper->transform()->SetParent(wheel->transform(), false);
    // The sideways offset is there to be overwritten: the later check wants the caliper exactly at
    // the hub's local position, with x back at 0.
    caliper->transform()->SetLocalPosition(Vector3(0.3f, 0.0f, 0.0f));
    wheel->secondVisual = caliper;
    wheel->secondVisualTransform = caliper->transform();
    wheel->maxSteerAngle = 30.0f;
    // Half of the 30 degree maximum gives the 15 degrees of yaw expected below.
    wheel->steerInput = 0.5f;
    wheel->angularVelocity = Mathf::PI;  // half a turn a second
    wheel->compression = 0.05f;          // of 0.2: the hub hangs 0.15 below the top of travel
    Seconds(0.5);
    // Half a second at pi radians a second is a quarter turn, pi / 2; the tolerance leaves room
    // for frame stepping.
    EXPECT_NEAR(wheel->visualAngle, Mathf::PI * 0.5f, 0.05f);
    EXPECT_EQ(wheel->visualTransform->localPosition(), Vector3(0.0f, 0.05f - 0.2f, 0.0f));
    // Built from the wheel's own angle rather than from pi / 2, so the frame-stepping error
    // allowed above does not loosen the rotation check.
    const Quaternion expected = Quaternion::Euler(wheel->visualAngle * Mathf::Rad2Deg, 15.0f, 0.0f);
    EXPECT_LT(Quaternion::Angle(wheel->visualTransform->localRotation(), expected), 0.01f);
    // The second visual follows the hub and steers without spinning.
    EXPECT_EQ(caliper->transform()->localPosition(), wheel->visualTransform->localPosition());
    EXPECT_LT(Quaternion::Angle(caliper->transform()->localRotation(), Quaternion::Euler(0.0f, 15.0f, 0.0f)), 0.01f);

    wheel->compression = wheel->travel;  // fully compressed: at the wheel object
    wheel->invVisualScale = 0.5f;
    wheel->UpdateVisuals();
    EXPECT_EQ(wheel->visualTransform->localPosition(), Vector3::zero);
    wheel->compression = 0.0f;  // hanging out, on a wheel scaled twice
    wheel->UpdateVisuals();
    // The drop is multiplied by the inverse scale: (0 - 0.2) * 0.5 = -0.1 in local units.
    EXPECT_EQ(wheel->visualTransform->localPosition(), Vector3(0.0f, -0.1f, 0.0f));

    // The angle accumulates from frame to frame, and a NaN added once would stay in it for good,
    // so the update has to fall back to 0.
    wheel->angularVelocity = std::numeric_limits<float>::quiet_NaN();
    wheel->UpdateVisuals();
    EXPECT_EQ(wheel->visualAngle, 0.0f);
}

// The forces act where the visual stands at rest in the wheel's frame, whatever the display
// shows; a visual swapped in later gives its own rest point.
TEST_F(WheelLooksTest, TheForcesActAtTheVisualsRestPoint) {
    Ref<GameObject> truck = GameObject::Create("Body");
    // Moved and turned away from the origin, so that local and world coordinates differ and a
    // mix-up of the two would fail the checks.
    truck->transform()->SetPosition(Vector3(3.0f, 1.0f, -2.0f));
    truck->transform()->SetRotation(Quaternion::Euler(0.0f, 40.0f, 0.0f));
    // Kinematic, so the truck does not fall while the frames run and the wheel stays in the air at
    // a fixed place.
    truck->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Ref<GameObject> wheelObject = GameObject::Create("Wheel");
    wheelObject->transform()->SetParent(truck->transform(), false);
    wheelObject->transform()->SetLocalPosition(Vector3(-1.0f, 0.65f, 1.95f));
    Ref<TyreWheel> hung = wheelObject->AddComponent<TyreWheel>();
    Frames(3);  // in the air: the visual hangs a full travel below the wheel
    ASSERT_TRUE(hung->body);
    EXPECT_FALSE(hung->grounded);
    EXPECT_EQ(hung->visualTransform->localPosition(), Vector3(0.0f, -hung->travel, 0.0f));
    // The visual is drawn a full travel lower, yet the force point stays at the wheel object,
    // because the visual made by the wheel rests at its origin.
    EXPECT_EQ(hung->visualPosition, wheelObject->transform()->position());

    Ref<GameObject> model = GameObject::Create("Model");
    model->transform()->SetParent(wheelObject->transform(), false);
    // The 0.1 offset is the new rest point. It has to be read before the display update replaces
    // the local position, which sets x to 0.
    model->transform()->SetLocalPosition(Vector3(0.1f, 0.0f, 0.0f));
    hung->visual = model;
    hung->visualTransform = model->transform();
    Frames(3);
    EXPECT_EQ(model->transform()->localPosition(), Vector3(0.0f, -hung->travel, 0.0f));
    // The force point keeps the 0.1 sideways offset, turned and moved into world space, although
    // the model itself no longer shows it.
    EXPECT_EQ(hung->visualPosition, wheelObject->transform()->TransformPoint(Vector3(0.1f, 0.0f, 0.0f)));
}

}  // namespace
}  // namespace longhaul::test
