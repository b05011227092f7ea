// The player's truck: handed to the keyboard when no script drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/flow/GameManager.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/io/NumberFormat.h"
#include "platform/ui/GUI.h"

namespace longhaul::test {
namespace {

using PlayerDrivesTest = DriveHarnessTest;

TEST_F(PlayerDrivesTest, TheKeyboardDrivesTheScenesTruckForward) {
    std::vector<std::string> lines;
    // The session is told to play no career and to leave the driving to the player, so the truck
    // moves through the input keys set below and not through a drive script.
    session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session_->output = [&lines](const std::string& line) { lines.push_back(line); };
    session_->playsCareer = false;
    session_->playerDrives = true;
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    // The hand-over needs a frame after the load; before it the keyboard component need not be
    // enabled yet.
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
    // Holds a key for a whole number of frames, then runs one more frame after letting go, so the
    // release is seen before the next key goes down.
    auto hold = [](KeyCode key, double seconds) {
        Input::SetKey(key, true);
        for (int i = 0; i < int(seconds / kStep); ++i) PlayerLoop::RunFrame(kStep);
        Input::SetKey(key, false);
        PlayerLoop::RunFrame(kStep);
    };
    // The engine has to be cranked before the accelerator can move the truck, so the order of
    // these two calls matters.
    hold(KeyCode::I, 1.5);  // the starter
    hold(KeyCode::UpArrow, 8.0);
    const Vector3 moved = truck->transform()->position() - start;
    // Progress is measured along the direction the truck faced at the start, so rolling backwards
    // counts as negative. The sideways limit uses the truck's final right axis and catches a drive
    // that drifts off its line.
    EXPECT_GT(Vector3::Dot(moved, forward), 10.0f);
    EXPECT_LT(std::abs(Vector3::Dot(moved, truck->transform()->right())), 2.0f);
    // The player's trace: from the hand-over on, a line every 0.5 s with where the truck is.
    std::vector<std::string> traces;
    for (const std::string& line : lines)
        if (line.rfind("Player: ", 0) == 0) traces.push_back(line);
    // About 9.5 s are driven, 1.5 s of starter and 8 s of accelerator. At a line every 0.5 s that
    // makes some 19 or 20 lines, so 18 leaves a little room.
    ASSERT_GE(traces.size(), 18u);
    EXPECT_EQ(traces.front().rfind("Player: t 0.00 s, speed 0.0 km/h", 0), 0u) << traces.front();
    // Cuts a trace line down to its position part. Whole lines would differ by their time alone,
    // even for a truck that never moved. A line without a position gives an empty string, which is
    // why the first one is checked for that.
    auto at = [](const std::string& line) {
        const size_t from = line.find(", at (");
        return from == std::string::npos ? std::string() : line.substr(from);
    };
    EXPECT_FALSE(at(traces.front()).empty()) << traces.front();
    EXPECT_NE(at(traces.back()), at(traces.front())) << traces.back();
    // Nothing ends a session the player drives.
    EXPECT_FALSE(session_->complete());
    EXPECT_FALSE(session_->failed());
}

TEST_F(PlayerDrivesTest, ADeliveryHandsTheCoupledTruckToThePlayerAndWaitsForTheDrive) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/career/depot-to-harbour.json"), error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> lines;
    session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session_->output = [&lines](const std::string& line) { lines.push_back(line); };
    session_->forceNewCareer = true;
    session_->playerDrives = true;
    // The step limit is kept short, so that the loop can idle for twice as long, 60 s, after the
    // hand-over. A session that still timed the player's drive as a step would fail within that
    // time.
    session_->stepSeconds = 30.0f;
    session_->PlayDelivery(*script);
    ASSERT_TRUE(SceneManager::LoadScene(0));
    const double dt = 1.0 / 30.0;
    size_t handedAt = 0;  // the line of the handover, 0 before it
    double handedTime = -1.0;
    // At most 300 s of game time are played, which is 9000 frames. A failed session ends the loop
    // early, and the checks after it then report the last line.
    for (int i = 0; i < int(300.0 / dt) && !session_->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        for (size_t l = 1; handedTime < 0.0 && l < lines.size(); ++l) {
            if (lines[l].find("is yours") == std::string::npos) continue;
            handedAt = l;
            handedTime = Time::timeAsDouble();
        }
        // Twice the step time with the player idle at the depot.
        if (handedTime >= 0.0 && Time::timeAsDouble() > handedTime + 2.0 * session_->stepSeconds) break;
    }
    ASSERT_GT(handedAt, 0u) << "the truck was never handed over";
    // The line just before the hand-over has to be the coupling message, which shows that the
    // player receives the truck with its trailer on and not earlier.
    EXPECT_EQ(lines[handedAt - 1].rfind("Trailer coupled; driving to", 0), 0u) << lines[handedAt - 1];
    EXPECT_EQ(session_->drivePlayer(), nullptr) << "a script drives the player's truck";
    EXPECT_FALSE(session_->failed()) << lines.back();
    EXPECT_FALSE(session_->complete());
    Ref<GameManager> manager = GameManager::GetInstance();
    // The manager's truck is looked up only now, because the career creates its truck while it
    // runs.
    ASSERT_TRUE(manager && manager->truckObject);
    Ref<KeyboardVehicleInput> keyboard = manager->truckObject->GetComponent<KeyboardVehicleInput>();
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->enabled());
}

// The truck's immediate-mode dashboard reads the source that drives the truck and the truck's
// drivetrain, and shows the speed it reaches.
TEST_F(PlayerDrivesTest, TheTrucksDashboardShowsTheSpeedOfTheDrivenTruck) {
    session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session_->output = [](const std::string&) {};
    session_->playsCareer = false;
    session_->playerDrives = true;
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    PlayerLoop::RunFrame(kStep);
    Ref<GameObject> truck = GameObject::Find("StarterTruck");
    ASSERT_TRUE(truck);
    Ref<SpeedGaugeGUI> gauge = truck->GetComponentInChildren<SpeedGaugeGUI>();
    ASSERT_TRUE(gauge);
    // The gauge has to read the very components that sit on this truck; a gauge wired to another
    // input or drivetrain would show someone else's values.
    EXPECT_EQ(gauge->inputSource, truck->GetComponent<KeyboardVehicleInput>());
    EXPECT_EQ(gauge->drivetrain, truck->GetComponent<Drivetrain>());
    auto hold = [](KeyCode key, double seconds) {
        Input::SetKey(key, true);
        for (int i = 0; i < int(seconds / kStep); ++i) PlayerLoop::RunFrame(kStep);
        Input::SetKey(key, false);
        PlayerLoop::RunFrame(kStep);
    };
    hold(KeyCode::I, 1.5);  // the starter
    hold(KeyCode::UpArrow, 5.0);
    EXPECT_GT(gauge->speedKmh, 10.0f);
    // A label is recognised by its style, since its text is what is being tested. If none was
    // drawn, the placeholder cannot equal a number and the speed check fails.
    const auto labelIn = [](const Ref<GUIStyle>& style) {
        for (const GUILabelRecord& label : GUI::labels())
            if (label.style == style) return label.text;
        return std::string("<none>");
    };
    // The label follows speedDisplay, a value of its own beside speedKmh, rounded to a whole
    // number: 41.6 is drawn as 42.
    EXPECT_EQ(labelIn(gauge->speedStyle), NumberFormat::Shortest(Mathf::RoundToInt(gauge->speedDisplay)));
    EXPECT_NE(labelIn(gauge->gearStyle), SpeedGaugeGUI::kNeutralLabel) << "a forward gear";
    // One draw for the rev counter dial and one for the speedometer dial make 2. Many frames have
    // run by now, so the exact count also shows that the records do not pile up from frame to
    // frame.
    int dials = 0;
    for (const GUITextureRecord& texture : GUI::textures())
        if (texture.texture == gauge->tachoDial || texture.texture == gauge->speedoDial) ++dials;
    EXPECT_EQ(dials, 2);
}

}  // namespace
}  // namespace longhaul::test
