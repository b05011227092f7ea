/*
 * Plays the weather of the game twice on one random seed and requires the two text logs to be
 * identical. Run builds a sky, a sun, a camera and the weather scene, seeds the generator and
 * steps 3600 frames, while the weather callbacks and a sample every 600 frames write into one
 * stream. Random numbers drawn after the seeding can change the log, so the order of the set-up is
 * part of what is compared. The test takes the fixture down and sets it up again between the runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/environment/DayNightManager.h"
#include "game/environment/WeatherManager.h"
#include "game/events/GameEvents.h"
#include "game/flow/GameClock.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;

// Two in-game hours from 08:00 at 60 frames a second, with the weather objects of the gameplay
// scene, the weather areas of the world scene and a camera driving from the lowland area towards
// the hills.
class WeatherRunTest : public FlowTest {
protected:
    // The gameplay scene's weather objects and the world scene's weather areas, as one scene file.
    static fs::path WriteWeatherScene(const fs::path& folder) {
        const fs::path scenes = fs::path(LONGHAUL_ASSETS_DIR) / "scenes";
        nlohmann::json objects = nlohmann::json::array();
        // The objects are copied whole, those of Gameplay first, so the file lists them in the
        // same order on each run.
        for (const char* name : {"Gameplay", "World"}) {
            std::ifstream file(scenes / (std::string(name) + ".scene.json"));
            const nlohmann::json scene = nlohmann::json::parse(file);
            for (const auto& object : scene["objects"]) {
                if (object["name"] == "Weather" || object["name"] == "Weather Areas") objects.push_back(object);
            }
        }
        const fs::path file = folder / "WeatherRun.scene.json";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the caller loads the returned path.
        std::ofstream(file) << nlohmann::json{{"objects", objects}}.dump();
        return file;
    }

    // Returns the log of one run, or an empty string when the scene brought no weather manager.
    // The checks here are EXPECT ones because a fatal ASSERT can't be used in a function that
    // returns a value.
    std::string Run() {
        UseContentPack();
        // 480 minutes make 8 hours, so a clock at 0 reads 08:00.
        manager->config.clockStartOffset = 480;
        profile->GetStats()->clock = 0;
        PlayerLoop::RunFrame(1.0 / 60.0);  // the game manager's start seeds from the clock: the run seeds after it
        Random::InitState(4242);

        Ref<GameObject> sky = GameObject::Create("Sky");
        Ref<DayNightManager> dayNight = sky->AddComponent<DayNightManager>();
        dayNight->sunColors.SetKeys({{Color(1.0f, 0.8f, 0.6f), 0.0f}, {Color::white, 0.5f}, {Color(1.0f, 0.7f, 0.5f), 1.0f}},
                                    {{0.3f, 0.0f}, {1.0f, 0.5f}, {0.3f, 1.0f}});
        Ref<GameObject> sun = GameObject::Create("Sun");
        sun->transform()->SetParent(sky->transform(), false);
        sun->AddComponent<Light>();
        Ref<GameObject> cameraObject = GameObject::Create("MainCamera");
        cameraObject->SetTag(std::string(Camera::kMainCameraTag));
        cameraObject->AddComponent<Camera>();
        // The two points lie about 5831 units apart, so over 3600 frames the camera moves about
        // 1.62 units a frame.
        const Vector3 from(1200.0f, 15.0f, -1800.0f), to(6200.0f, 35.0f, 1200.0f);
        cameraObject->transform()->SetPosition(from);

        std::string error;
        engine::Scene scene = engine::SceneManager::CreateScene("WeatherRun");
        EXPECT_TRUE(engine::SceneFile::LoadInto(WriteWeatherScene(dataDir()), scene.handle(), error)) << error;
        Ref<WeatherManager> weather = WeatherManager::GetInstance();
        EXPECT_TRUE(weather);
        if (!weather) return {};

        std::ostringstream out;
        // One buffer serves the callbacks and the samples; each copies its text into the stream
        // before the next one formats.
        char line[256];
        // An absent effect gives -1, so a start without an effect is logged as "none phase -1" and
        // no null is followed.
        auto phaseOf = [](const Ref<WeatherEffect>& e) { return e ? e->GetPhase() : -1; };
        WeatherManager::AddOnWeatherStarted([&](Ref<WeatherEffect> e) {
            std::snprintf(line, sizeof line, "%7.2f s  started %s phase %d\n", Time::time(), e ? e->name().c_str() : "none",
                          phaseOf(e));
            out << line;
        });
        WeatherManager::AddOnWeatherEstablished([&](Ref<WeatherEffect> e) {
            std::snprintf(line, sizeof line, "%7.2f s  established %s phase %d\n", Time::time(), e->name().c_str(),
                          phaseOf(e));
            out << line;
        });
        WeatherManager::AddOnWeatherEnded([&](Ref<WeatherEffect> e) {
            std::snprintf(line, sizeof line, "%7.2f s  ended %s\n", Time::time(), e ? e->name().c_str() : "none");
            out << line;
        });

        // The weather handlers are in place before the clock exists and the world is announced, so
        // weather events raised from here on reach the log.
        GameObject::Create("GameClock")->AddComponent<GameClock>();
        GameEvents::GetInstance()->RaiseOnWorldScenesLoaded();
        int ticks = 0;
        GameEvents::AddOnGameClockTick([&] { ++ticks; });
        const double dt = 1.0 / 60.0;
        constexpr int kFrames = 3600;  // 60 s: 120 ticks of the clock, two in-game hours
        // Counting from 1 makes the last progress 3600 / 3600 = 1, which ends the drive exactly at
        // the far point. The camera is moved before the frame runs, so that frame already sees its
        // new place.
        for (int frame = 1; frame <= kFrames; ++frame) {
            const float progress = float(frame) / float(kFrames);
            cameraObject->transform()->SetPosition(Vector3::Lerp(from, to, progress));
            PlayerLoop::RunFrame(dt);
            // Six samples are taken, at frames 600 to 3600. Colours are compared through their
            // printed text, so a difference too small to change the fourth decimal goes unnoticed.
            if (frame % 600 == 0) {
                const Color f = RenderSettings::fogColor, a = RenderSettings::ambientSkyColor;
                std::snprintf(line, sizeof line,
                              "frame %5d  %s  fog %.4f %.4f %.4f density %.5f  ambient %.4f %.4f %.4f\n", frame,
                              DayNightManager::GetCurrentTimeText().c_str(), f.r, f.g, f.b, RenderSettings::fogDensity,
                              a.r, a.g, a.b);
                out << line;
            }
        }
        // A tick comes about every 30 frames, 3600 / 30 = 120; the tolerance of one allows for a
        // tick falling just beyond either end of the loop.
        EXPECT_NEAR(ticks, 120, 1);
        EXPECT_TRUE(weather->GetCurrentEffect()) << "the world has weather";
        return out.str();
    }
};

TEST_F(WeatherRunTest, TwoHoursOfWeatherRunTheSameOnTheSameSeed) {
    const std::string first = Run();
    // The framework calls SetUp before the test body and TearDown after it, so this extra pair
    // keeps the calls balanced and gives each run its own set-up.
    TearDown();
    SetUp();
    const std::string second = Run();
    std::cout << first;
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first.find("started"), std::string::npos);
    // The two spaces come from the %5d field, which pads 3600 to five characters after the space
    // in the format.
    EXPECT_NE(first.find("frame  3600"), std::string::npos) << "a line every 600th frame of the 3600";
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace longhaul::test
