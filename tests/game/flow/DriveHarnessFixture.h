#pragma once
// The headless run with a drive script, in-process: the content pack's physics and input
// settings, a session that plays no career, and the scene loaded by name, as main sets them up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/flow/DrivePlayer.h"
#include "game/flow/DriveScript.h"
#include "game/flow/GameManager.h"
#include "game/flow/HeadlessSession.h"
#include "game/traffic/TrafficManager.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

// Seeds the game's draws (offers, weather, traffic) for its lifetime, so that two runs of one
// session draw the same.
struct FixedGameSeed {
    explicit FixedGameSeed(int seed) { GameManager::fixedSeed = seed; }
    ~FixedGameSeed() { GameManager::fixedSeed.reset(); }
};

class DriveHarnessTest : public engine::test::PlatformTest {
protected:
    static constexpr double kStep = 0.02;

    void SetUp() override {
        PlatformTest::SetUp();
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        Physics::ApplyContentSettings();
        InputSettings::ApplyContentSettings();
    }

    static std::string Asset(const std::string& path) { return std::string(LONGHAUL_ASSETS_DIR) + "/" + path; }

    // The outcome of one run: its lines and how it ended.
    struct Run {
        std::vector<std::string> lines;
        bool complete = false;
        bool failed = false;
        std::vector<std::string> Trace() const {
            std::vector<std::string> trace;
            for (const auto& line : lines) {
                if (line.rfind("t ", 0) == 0) trace.push_back(line);
            }
            return trace;
        }
    };

    // Plays `script` on `scene` with frames of `dt`; `everyFrame` sees the session after each
    // frame (its truck once taken) and may stop the run by returning false.
    Run Play(const DriveScript& script, double dt = kStep, const std::string& scene = "TestGround",
             const std::function<bool(const HeadlessSession&)>& everyFrame = {}) {
        Run run;
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [&run](const std::string& line) { run.lines.push_back(line); };
        session_->playsCareer = false;
        session_->PlayDrive(script);
        EXPECT_TRUE(SceneManager::LoadScene(scene));
        const int maxFrames = int((script.end + 40.0) / dt);
        for (int i = 0; i < maxFrames && !session_->complete() && !session_->failed(); ++i) {
            PlayerLoop::RunFrame(dt);
            if (everyFrame && !everyFrame(*session_)) break;
        }
        run.complete = session_->complete();
        run.failed = session_->failed();
        return run;
    }

    // A new career's session playing the content pack's drive script `path` from the first
    // scene, as `--new-career --drive` does; `script` is left empty (and the test failed) when
    // the file cannot be read, and then no session is made.
    Ref<HeadlessSession> StartCareerDrive(const std::string& path, std::optional<DriveScript>& script) {
        std::string error;
        script = DriveScriptReader::Read(Asset(path), error);
        EXPECT_TRUE(script) << error;
        if (!script) return {};
        Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session->output = [](const std::string&) {};
        session->forceNewCareer = true;
        session->PlayDrive(*script);
        EXPECT_TRUE(SceneManager::LoadScene(0));
        return session;
    }

    // Switches the path-following traffic off and clears its vehicles from the roads, for runs
    // whose drive keeps no watch for it.
    static void ClearRoads() {
        Ref<TrafficManager> traffic = TrafficManager::GetInstance();
        if (!traffic) return;
        traffic->spawningEnabled = false;
        traffic->StopCoroutine(TrafficManager::kBehindPlayerRoutine);
        traffic->StopCoroutine(TrafficManager::kLaneStartRoutine);
        traffic->DespawnVehiclesNear(Vector3::zero, 1.0e7f);
    }

    static DriveScript Script(const std::string& text) {
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Parse(text, "test.json", error);
        EXPECT_TRUE(script) << error;
        return script ? *script : DriveScript{};
    }

    Ref<HeadlessSession> session_;
};

}  // namespace longhaul::test
