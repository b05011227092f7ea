/*
 * Loads a scene from a JSON description and checks that the listed component types come up with
 * the field values given in the file. The test writes the scene below the fixture's data
 * directory, registers it in the build list, loads it and reads the live components back. A final
 * frame lets the components act on each other, so their wiring is covered as well as their fields.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/flow/FrameRateKeeper.h"
#include "game/flow/GameClock.h"
#include "game/flow/GameManager.h"
#include "game/flow/LowFpsDetector.h"
#include "game/environment/DayNightManager.h"
#include "game/ui/RateAppPopup.h"
#include "game/ui/UIWindowManager.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class FlowSceneTest : public engine::test::PlatformTest {
protected:
    void Write(const std::string& relative, const std::string& text) {
        // Scene paths are relative to this pack folder, the same one the test sets as the
        // streaming assets path.
        auto file = dataDir() / "pack" / relative;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed when the statement ends, before
        // the scene loader opens the file.
        std::ofstream(file) << text;
    }
};

TEST_F(FlowSceneTest, SceneFilesNameTheClockTheGuardsAndTheWindowSystem) {
    Application::SetStreamingAssetsPath((dataDir() / "pack").string());
    Write("scenes/Game.scene.json", R"({ "objects": [
        { "name": "Clock", "components": [
            { "type": "GameClock", "fields": { "ticksPerSecond": 4.0 } },
            { "type": "LowFpsDetector", "fields": { "sampleSeconds": 1.5 } } ] },
        { "name": "FrameRate", "components": [ { "type": "FrameRateKeeper", "fields": { "targetFrameRate": 24 } } ] },
        { "name": "DayNight", "components": [ { "type": "DayNightManager" } ] },
        { "name": "RateAppPopup", "components": [ { "type": "RateAppPopup" } ] },
        { "name": "Windows", "components": [
            { "type": "UIWindowManager", "fields": { "raiseEvents": false,
              "windows": [ { "name": "Jobs", "window": { "id": "jobs" } } ] } } ] },
        { "name": "JobsWindow", "components": [ { "type": "UIWindow", "id": "jobs" } ] },
        { "name": "GameManager", "components": [
            { "type": "GameManager", "fields": { "profileSlotKey": "slot.1" } } ] } ] })");
    SceneManager::SetBuildList({{"Game", "scenes/Game.scene.json", {}}});
    ASSERT_TRUE(SceneManager::LoadScene("Game"));

    Ref<GameClock> clock = GameClock::GetInstance();
    ASSERT_TRUE(clock);
    EXPECT_FLOAT_EQ(clock->ticksPerSecond, 4.0f);
    Ref<LowFpsDetector> detector = Object::FindObjectOfType<LowFpsDetector>();
    ASSERT_TRUE(detector);
    EXPECT_FLOAT_EQ(detector->sampleSeconds, 1.5f);
    Ref<FrameRateKeeper> keeper = Object::FindObjectOfType<FrameRateKeeper>();
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->targetFrameRate, 24);
    EXPECT_TRUE(DayNightManager::GetInstance());
    EXPECT_TRUE(RateAppPopup::GetInstance());
    Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
    ASSERT_TRUE(windows);
    EXPECT_FALSE(windows->raiseEvents);
    // The manager lists the window as Jobs and refers to it by the id jobs, which belongs to an
    // object further down the file. Getting JobsWindow back shows that such forward references are
    // resolved.
    Ref<UIWindow> jobs = windows->FindWindow("Jobs");
    ASSERT_TRUE(jobs);
    EXPECT_EQ(jobs->gameObject()->name(), "JobsWindow");
    ASSERT_TRUE(GameManager::GetInstance());
    EXPECT_EQ(GameManager::GetInstance()->profileSlotKey, "slot.1");

    Frames(1);
    // At 4 ticks a second the interval is 1 / 4 = 0.25 seconds.
    EXPECT_FLOAT_EQ(DayNightManager::GetInstance()->intensityFactor, 0.25f) << "the clock hands over its tick interval";
    EXPECT_EQ(Application::targetFrameRate, 24);
}

}  // namespace
}  // namespace longhaul
