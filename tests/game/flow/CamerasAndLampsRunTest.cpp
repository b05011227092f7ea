// The headless career run with the camera and lamp script: zone A takes the view into the cab and
// gives it back, reverse looks back, a window switches the scene camera off and on, both
// indicators blink until a steering return cancels them, and the light button goes through every
// headlight mode. The record of the camera and lamps per change is the same in two runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/TruckLights.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/DrivingCamera.h"
#include "platform/render/Camera.h"

namespace longhaul::test {
namespace {

// What one frame shows of the camera and lamps. Frames are compared by `Text()`, so a difference
// that the rounding hides, such as a far plane moving by 0.1, is not a change.
struct Sample {
    double t = 0.0;
    // Stays -1 when no switcher is found, which tells that apart from mode 0, the outside view.
    int mode = -1;
    float nearPlane = 0.0f, farPlane = 0.0f;
    bool sceneCamera = false;
    float lookBack = 0.0f;
    bool lookingBack = false;
    std::string lamps;  // kind:lit per lamp, in hierarchy order
    Vector4 state;

    std::string Text() const {
        char line[256];
        std::snprintf(line, sizeof line, "mode %d clip %.2f/%.0f camera %d back %.0f/%d lamps %s state %.0f %.0f %.0f %.0f",
                      mode, nearPlane, farPlane, sceneCamera, lookBack, lookingBack, lamps.c_str(), state.x, state.y,
                      state.z, state.w);
        return line;
    }
};

class CamerasAndLampsRunTest : public DriveHarnessTest {
protected:
    // A fixed step of 1/30 second, so the frames of two runs fall on the same times.
    static constexpr double kDt = 1.0 / 30.0;

    // The record: a line at every change, with the time it came.
    std::vector<std::pair<double, Sample>> PlayScript(bool& complete) {
        // The second run uses the same fixture object, so the count must start again from zero.
        windowOpenedWith = 0;
        std::optional<DriveScript> script;
        Ref<HeadlessSession> session = StartCareerDrive("drive/cameras_and_lamps.json", script);
        std::vector<std::pair<double, Sample>> changes;
        complete = false;
        if (!session) return changes;
        double start = -1.0;
        std::string last;
        // The script's length plus 120 seconds caps the run: a session that neither completes nor
        // fails still ends, and `complete` then stays false.
        for (int i = 0; i < int((script->end + 120.0) / kDt) && !session->complete() && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            // Frames before the truck exists are skipped. Time zero of the record is the first
            // frame with a truck, not the start of loading.
            if (!player || !player->truck()) continue;
            if (start < 0.0) {
                start = Time::timeAsDouble();
                // Heard after the switcher, which subscribed when the scene loaded.
                UIWindowManager::AddWindowOpened([this] {
                    const Ref<CameraModeSwitcher> switcher = Object::FindObjectOfType<CameraModeSwitcher>();
                    // Counts an opened window only if the scene camera is already off, so the
                    // result also depends on this handler running after the switcher's.
                    if (switcher && switcher->sceneCamera && !switcher->sceneCamera->enabled()) ++windowOpenedWith;
                });
            }
            const Sample s = Take(player->truck());
            // `last` starts empty and a sample's text never is, so the first sample is always
            // recorded. After that a frame is kept only when its text differs from that of the
            // frame before.
            if (s.Text() != last) changes.emplace_back(Time::timeAsDouble() - start, s);
            last = s.Text();
        }
        complete = session->complete();
        return changes;
    }

    // Whatever is not found keeps its default from `Sample`, so a missing switcher or camera shows
    // up in the record instead of ending the run.
    static Sample Take(const Ref<GameObject>& truck) {
        Sample s;
        if (Ref<CameraModeSwitcher> switcher = Object::FindObjectOfType<CameraModeSwitcher>()) {
            s.mode = switcher->mode;
            s.lookingBack = switcher->IsLookingBack();
            if (switcher->sceneCamera) {
                s.sceneCamera = switcher->sceneCamera->enabled();
                s.nearPlane = switcher->sceneCamera->nearClipPlane;
                s.farPlane = switcher->sceneCamera->farClipPlane;
            }
            if (Ref<DrivingCamera> outside = switcher->GetComponent<DrivingCamera>()) s.lookBack = outside->lookBackYaw;
        }
        // `true` takes in inactive objects too, so a lamp that is switched off by deactivation
        // still has its place in the text.
        for (const Ref<TruckLightObject>& lamp : truck->GetComponentsInChildren<TruckLightObject>(true)) {
            s.lamps += std::to_string(lamp->lightKind) + (lamp->IsLit() ? "+" : "-");
        }
        s.state = TruckLightState::Published();
        return s;
    }
    // The last record at or before time t.
    static const Sample& At(const std::vector<std::pair<double, Sample>>& run, double t) {
        // Needs a run with at least one record. For a time before the first one it gives the
        // first. As records are made only at changes, the latest one at or before `t` still
        // describes the scene at `t`.
        const Sample* found = &run.front().second;
        for (const auto& [at, s] : run) {
            if (at <= t) found = &s;
        }
        return *found;
    }
    int windowOpenedWith = 0;
    // Looks for the kind directly followed by a plus, so "1-2+" has 2 lit and 1 dark. It needs
    // kinds of a single digit, since "11+" would also match 1. One lit lamp of the kind is enough.
    static bool Lit(const Sample& s, int kind) { return s.lamps.find(std::to_string(kind) + "+") != std::string::npos; }
};

TEST_F(CamerasAndLampsRunTest, TheCameraAndLampsFollowTheScriptAndRepeat) {
    bool complete = false;
    const auto run = PlayScript(complete);
    EXPECT_TRUE(complete);
    // Asserted because `At` reads the first record.
    ASSERT_GT(run.size(), 5u);

    EXPECT_EQ(At(run, 0.4).mode, 0) << "no mode is applied at start";
    EXPECT_EQ(At(run, 0.8).mode, 1) << "zone A takes the view into the cab";
    EXPECT_FLOAT_EQ(At(run, 0.8).nearPlane, 0.1f);
    EXPECT_EQ(At(run, 1.3).mode, 0) << "and gives the outside view back";
    EXPECT_FLOAT_EQ(At(run, 1.3).nearPlane, 0.4f);
    // A window pauses the game, so the script opens and closes it in one frame.
    EXPECT_EQ(windowOpenedWith, 1) << "the scene camera is off while the window is open";
    EXPECT_TRUE(At(run, 3.2).sceneCamera);
    EXPECT_TRUE(At(run, 2.0).lookingBack) << "reverse with camera option 1 looks back";
    EXPECT_FLOAT_EQ(At(run, 2.0).lookBack, 180.0f);
    EXPECT_TRUE(Lit(At(run, 2.0), 6));
    EXPECT_FLOAT_EQ(At(run, 2.0).state.w, 1.0f);
    EXPECT_FALSE(At(run, 3.5).lookingBack) << "another gear ends the look-back";
    EXPECT_FLOAT_EQ(At(run, 3.5).lookBack, 0.0f);

    // A blinking lamp may be dark at any one moment, so the record is searched for a lit sample
    // within a second. The right lamp must be dark in every record from 3.9 to 5.9, while the left
    // signal is in use.
    bool leftBlinked = false, rightBlinked = false;
    for (const auto& [t, s] : run) {
        if (t > 4.0 && t < 5.0 && Lit(s, 1)) leftBlinked = true;
        if (t > 6.0 && t < 7.0 && Lit(s, 2)) rightBlinked = true;
        if (t > 3.9 && t < 5.9) {
            EXPECT_FALSE(Lit(s, 2)) << "t " << t;
        }
    }
    EXPECT_TRUE(leftBlinked);
    EXPECT_TRUE(rightBlinked);
    EXPECT_FALSE(Lit(At(run, 5.9), 1)) << "the steering return cancels the left signal";
    EXPECT_FALSE(Lit(At(run, 7.9), 2));
    EXPECT_FLOAT_EQ(At(run, 7.9).state.y, 0.0f);

    // The three samples follow the published mode through 1, 2 and 0. Kind 7 is lit in both of the
    // first two, and kind 8 only in the second.
    const Sample& low = At(run, 8.5);
    EXPECT_TRUE(Lit(low, 3));
    EXPECT_TRUE(Lit(low, 7));
    EXPECT_FALSE(Lit(low, 8));
    EXPECT_FLOAT_EQ(low.state.x, 1.0f);
    const Sample& high = At(run, 9.5);
    EXPECT_TRUE(Lit(high, 7));
    EXPECT_TRUE(Lit(high, 8));
    EXPECT_FLOAT_EQ(high.state.x, 2.0f);
    const Sample& off = At(run, 10.5);
    EXPECT_FALSE(Lit(off, 3));
    EXPECT_FALSE(Lit(off, 8));
    EXPECT_FLOAT_EQ(off.state.x, 0.0f);

    for (const auto& [t, s] : run) std::printf("t %.3f %s\n", t, s.Text().c_str());

    // Tearing down and setting up by hand gives the second run a newly built world within one
    // test, so that nothing left by the first can help it to agree.
    TearDown();
    SetUp();
    bool again = false;
    const auto second = PlayScript(again);
    ASSERT_EQ(second.size(), run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(second[i].second.Text(), run[i].second.Text()) << "change " << i;
        // The text holds no time, so the moment of each change is compared on its own, nearly
        // exactly, because both runs use the same fixed step.
        EXPECT_NEAR(second[i].first, run[i].first, 1e-9);
    }
}

}  // namespace
}  // namespace longhaul::test
