#include <gtest/gtest.h>

#include "game/vehicle/MaterialFlagRamp.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A lamp material with its resting glow, and the ramp on a truck whose input the test presses.
class InputMaterialFaderTest : public engine::test::PlatformTest {
protected:
    void Make(float resting) {
        lamp = Object::Create<Material>(Shader::Find("Longhaul/Lamp"));
        lamp->SetFloat("_EmissionStrength", resting);
        Ref<GameObject> truck = GameObject::Create("Truck");
        input = truck->AddComponent<VehicleInput>();
        input->SetEnabled(false);
        fader = truck->AddComponent<MaterialFlagRamp>();
        fader->material = lamp;
        Frames(1);
    }
    float Glow() const { return lamp->GetFloat("_EmissionStrength"); }

    Ref<Material> lamp;
    Ref<VehicleInput> input;
    Ref<InputMaterialFader> fader;
};

// The ramp starts from 0, rises by 10 x dt while braking until it passes the resting value + 1
// (a step may overshoot), and falls back past the resting value the same way.
TEST_F(InputMaterialFaderTest, TheBrakeRampsThePropertyFromZeroUpAndBack) {
    Make(0.25f);
    EXPECT_EQ(fader->input, input) << "the object's own input without a handed-over source";
    EXPECT_FLOAT_EQ(fader->startValue, 0.25f);
    input->brakePressed = true;
    const float rising[] = {0.5f, 1.0f, 1.5f, 1.5f};
    for (float expected : rising) {
        Frames(1, 0.05);
        EXPECT_NEAR(Glow(), expected, 1e-5f);
    }
    input->brakePressed = false;
    const float falling[] = {1.0f, 0.5f, 0.0f, 0.0f};
    for (float expected : falling) {
        Frames(1, 0.05);
        EXPECT_NEAR(Glow(), expected, 1e-5f);
    }
}

TEST_F(InputMaterialFaderTest, AtRestAboveZeroTheMaterialKeepsItsOwnValue) {
    Make(0.25f);
    Frames(5, 0.05);
    EXPECT_FLOAT_EQ(Glow(), 0.25f) << "the ramp rests at 0, below the resting value, and writes nothing";
    EXPECT_FLOAT_EQ(fader->value, 0.0f);
}

}  // namespace
}  // namespace longhaul::test
