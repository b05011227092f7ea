#include <gtest/gtest.h>

#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class InputMaterialFaderTest : public engine::test::PlatformTest {};

// The glow rises toward start + 1 at 10 per second while the brake is pressed and falls back.
TEST_F(InputMaterialFaderTest, TheBrakeFadesThePropertyUpAndBack) {
    Ref<Material> lamp = Object::Create<Material>(Shader::Find("Longhaul/Lamp"));
    lamp->SetFloat("_EmissionStrength", 0.25f);
    Ref<GameObject> truck = GameObject::Create("Truck");
    Ref<VehicleInput> input = truck->AddComponent<VehicleInput>();
    input->SetEnabled(false);
    Ref<InputMaterialFader> fader = truck->AddComponent<InputMaterialFader>();
    fader->material = lamp;
    fader->input = input;
    Frames(1);
    EXPECT_FLOAT_EQ(fader->startValue, 0.25f);
    input->brakePressed = true;
    Frames(1, 0.05);
    EXPECT_NEAR(lamp->GetFloat("_EmissionStrength"), 0.75f, 1e-5f);
    Frames(3, 0.05);
    EXPECT_NEAR(lamp->GetFloat("_EmissionStrength"), 1.25f, 1e-5f);
    input->brakePressed = false;
    Frames(1, 0.05);
    EXPECT_NEAR(lamp->GetFloat("_EmissionStrength"), 0.75f, 1e-5f);
    Frames(4, 0.05);
    EXPECT_NEAR(lamp->GetFloat("_EmissionStrength"), 0.25f, 1e-5f);
}

}  // namespace
}  // namespace longhaul::test
