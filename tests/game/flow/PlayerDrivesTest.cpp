// The player's truck: handed to the keyboard when no script drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"

namespace longhaul::test {
namespace {

using PlayerDrivesTest = DriveHarnessTest;

TEST_F(PlayerDrivesTest, TheKeyboardDrivesTheScenesTruckForward) {
    std::vector<std::string> lines;
    session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session_->output = [&lines](const std::string& line) { lines.push_back(line); };
    session_->playsCareer = false;
    session_->playerDrives = true;
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    PlayerLoop::RunFrame(kStep);
    Ref<GameObject> truck = GameObject::Find("StarterTruck");
    ASSERT_TRUE(truck);
    Ref<KeyboardVehicleInput> keyboard = truck->GetComponent<KeyboardVehicleInput>();
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->enabled());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "The truck 'StarterTruck' is yours: the keyboard and the controller drive it"),
              lines.end());

    const Vector3 start = truck->transform()->position();
    const Vector3 forward = truck->transform()->forward();
    auto hold = [](KeyCode key, double seconds) {
        Input::SetKey(key, true);
        for (int i = 0; i < int(seconds / kStep); ++i) PlayerLoop::RunFrame(kStep);
        Input::SetKey(key, false);
        PlayerLoop::RunFrame(kStep);
    };
    hold(KeyCode::I, 1.5);  // the starter
    hold(KeyCode::UpArrow, 8.0);
    const Vector3 moved = truck->transform()->position() - start;
    EXPECT_GT(Vector3::Dot(moved, forward), 10.0f);
    EXPECT_LT(std::abs(Vector3::Dot(moved, truck->transform()->right())), 2.0f);
    // Nothing ends a session the player drives.
    EXPECT_FALSE(session_->complete());
    EXPECT_FALSE(session_->failed());
}

}  // namespace
}  // namespace longhaul::test
