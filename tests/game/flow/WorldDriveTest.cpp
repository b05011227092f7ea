// The headless career run with a drive script: a new career's truck is built in the world and
// driven by the script once the game scene is ready.
#include <gtest/gtest.h>

#include "DriveHarnessFixture.h"

namespace longhaul::test {
namespace {

TEST_F(DriveHarnessTest, ANewCareersTruckIsDrivenInTheWorldWithItsAbsolutePositionTraced) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/pull-away.json"), error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> lines;
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->output = [&lines](const std::string& line) { lines.push_back(line); };
    session->forceNewCareer = true;
    session->PlayDrive(*script);
    ASSERT_TRUE(SceneManager::LoadScene(0));
    const double dt = 1.0 / 30.0;
    for (int i = 0; i < int((script->end + 120.0) / dt) && !session->complete() && !session->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
    }
    EXPECT_TRUE(session->complete());
    EXPECT_EQ(Application::quitExitCode(), 0);
    std::vector<std::string> trace;
    for (const auto& line : lines) {
        if (line.rfind("t ", 0) == 0) trace.push_back(line);
    }
    ASSERT_FALSE(trace.empty());
    // The new career's start pose on the depot's access lane.
    EXPECT_NE(trace.front().find(", at (1220.20, 13.00, -3469.92)"), std::string::npos) << trace.front();
    // The truck stands on the ground and has moved along the road, down to the harbour road at 4 m.
    EXPECT_NE(trace.back().find(", 3.9"), std::string::npos) << trace.back();
    EXPECT_EQ(trace.back().find("-3469.92)"), std::string::npos) << trace.back();
}

}  // namespace
}  // namespace longhaul::test
