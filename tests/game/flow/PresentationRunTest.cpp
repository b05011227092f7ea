// The headless career run with the presentation script: the camera button takes the view into
// the cab, a new career's truck stops its idling engine and starts it again, pulls away through
// two upshifts, sounds the horn, goes back to the outside view, brakes to a stop and reverses.
// The record of its camera, sounds and gauges follows the drive and is the same in two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DriveHarnessFixture.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/flow/GameManager.h"
#include "game/vehicle/DashboardGauge.h"
#include "game/vehicle/DrivingCamera.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/TruckAudio.h"
#include "platform/audio/AudioSource.h"

namespace longhaul::test {
namespace {

// One frame of the player truck's presentation.
struct Sample {
    double t = 0.0;
    Vector3 camera;
    bool cameraBlocked = false;  // the camera's place lies inside a collider
    float cameraAhead = 0.0f;    // the camera's offset along the truck's forward axis, m
    bool lookingBack = false;
    int cameraMode = 0;
    int gear = 0;
    int reverseGear = 0;
    float rpm = 0.0f;
    float maxRpm = 0.0f;
    float loadPitch = 0.0f;
    float idlePitch = 0.0f;
    float engineLoadPitch = 0.0f;
    float engineIdlePitch = 0.0f;
    bool starter = false;
    bool horn = false;
    std::size_t shifts = 0;
    std::size_t starterPlays = 0;  // Play calls so far
    std::size_t hornPlays = 0;
    std::size_t engineStopPlays = 0;
    bool dashboardActive = false;
    std::vector<float> gauges;
};

class PresentationRunTest : public DriveHarnessTest {
protected:
    static constexpr double kDt = 1.0 / 30.0;

    std::vector<Sample> PlayPresentation(bool& complete) {
        std::optional<DriveScript> script;
        Ref<HeadlessSession> session = StartCareerDrive("drive/presentation.json", script);
        std::vector<Sample> samples;
        complete = false;
        if (!session) return samples;
        double start = -1.0;
        for (int i = 0; i < int((script->end + 120.0) / kDt) && !session->complete() && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            if (!player || !player->truck()) continue;
            if (start < 0.0) start = Time::timeAsDouble();
            samples.push_back(Take(player->truck(), Time::timeAsDouble() - start));
        }
        complete = session->complete();
        return samples;
    }

    static Sample Take(const Ref<GameObject>& truck, double t) {
        Sample s;
        s.t = t;
        if (Ref<DrivingCamera> camera = Object::FindObjectOfType<DrivingCamera>()) {
            s.camera = camera->transform()->position();
            s.cameraBlocked = Physics::CheckSphere(s.camera, 0.1f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore);
            s.cameraAhead = Vector3::Dot(s.camera - truck->transform()->position(), truck->transform()->forward());
            s.lookingBack = camera->lookingBack;
            if (Ref<CameraModeSwitcher> switcher = camera->GetComponent<CameraModeSwitcher>()) s.cameraMode = switcher->mode;
        }
        if (Ref<Drivetrain> d = truck->GetComponent<Drivetrain>()) {
            s.gear = d->gear;
            s.reverseGear = d->firstReverseGear;
            s.rpm = d->rpm;
            s.maxRpm = d->maxRpm;
        }
        if (Ref<TruckAudio> audio = truck->GetComponent<TruckAudio>()) {
            if (audio->engineLoadSource) s.loadPitch = audio->engineLoadSource->pitch;
            if (audio->engineIdleSource) s.idlePitch = audio->engineIdleSource->pitch;
            s.engineLoadPitch = audio->engineLoadPitch;
            s.engineIdlePitch = audio->engineIdlePitch;
            s.starter = audio->starterSource && audio->starterSource->isPlaying();
            s.horn = audio->hornSource && audio->hornSource->isPlaying();
            if (audio->shiftSource) s.shifts = audio->shiftSource->plays().size();
            if (audio->starterSource) s.starterPlays = audio->starterSource->plays().size();
            if (audio->hornSource) s.hornPlays = audio->hornSource->plays().size();
            if (audio->engineStopSource) s.engineStopPlays = audio->engineStopSource->plays().size();
        }
        for (const Ref<DashboardGauge>& gauge : truck->GetComponentsInChildren<DashboardGauge>(true)) {
            s.gauges.push_back(gauge->shownValue);
            s.gauges.push_back(gauge->targetValue);
            s.dashboardActive = gauge->isActiveAndEnabled();
        }
        return s;
    }

    // The record as text, one line per frame, for comparing runs.
    static std::vector<std::string> Text(const std::vector<Sample>& samples) {
        std::vector<std::string> lines;
        for (const Sample& s : samples) {
            char line[256];
            std::snprintf(line, sizeof line, "t %.3f cam %d (%.4f, %.4f, %.4f) back %d gear %d rpm %.2f pitch %.4f/%.4f starter %d/%zu stop %zu horn %d/%zu shifts %zu",
                          s.t, s.cameraMode, s.camera.x, s.camera.y, s.camera.z, s.lookingBack, s.gear, s.rpm, s.loadPitch,
                          s.idlePitch, s.starter, s.starterPlays, s.engineStopPlays, s.horn, s.hornPlays, s.shifts);
            std::string text = line;
            for (float g : s.gauges) {
                std::snprintf(line, sizeof line, " %.4f", g);
                text += line;
            }
            lines.push_back(text);
        }
        return lines;
    }
};

TEST_F(PresentationRunTest, TheTrucksCameraSoundsAndGaugesFollowTheDriveAndRepeat) {
    // Both runs draw the same traffic: the cars near the drive come from the game's seeded draws.
    const FixedGameSeed seed(17);
    bool complete = false;
    const std::vector<Sample> run = PlayPresentation(complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(Application::quitExitCode(), 0);
    ASSERT_GT(run.size(), 600u);

    // The camera is never inside an obstacle, and it looks back from ahead of the truck once the
    // truck has been in reverse for a second.
    int reversing = 0;
    double reverseSince = -1.0;
    for (const Sample& s : run) {
        EXPECT_FALSE(s.cameraBlocked) << "t " << s.t << " at " << s.camera.x << ", " << s.camera.y << ", " << s.camera.z;
        if (s.gear != s.reverseGear) {
            reverseSince = -1.0;
            continue;
        }
        if (reverseSince < 0.0) reverseSince = s.t;
        EXPECT_TRUE(s.lookingBack) << "t " << s.t;
        if (s.t - reverseSince < 1.0) continue;
        EXPECT_GT(s.cameraAhead, 0.0f) << "t " << s.t;
        ++reversing;
    }
    EXPECT_GT(reversing, 60) << "the truck reverses for more than two seconds";

    // The stop button silences the idling engine with one engine-stop sound; the starter sounds
    // while the start button cranks it, and only then; the engine loops follow rpm; the horn
    // sounds on its button only, once; the gearbox's shifts each play a one-shot.
    EXPECT_EQ(run.back().engineStopPlays, 1u);
    const auto stopped = std::find_if(run.begin(), run.end(), [](const Sample& s) { return s.engineStopPlays > 0; });
    ASSERT_NE(stopped, run.end());
    EXPECT_GT(stopped->t, 0.99);
    EXPECT_LT(stopped->t, 2.0);
    int cranking = 0;
    for (const Sample& s : run) {
        if (s.t < 1.99 || s.t > 3.55) {
            EXPECT_FALSE(s.starter) << "t " << s.t;
        } else if (s.starter) {
            ++cranking;
        }
        if (s.t > 12.1 && s.t < 12.9) {
            EXPECT_TRUE(s.horn) << "t " << s.t;
        } else if (s.t < 11.9 || s.t > 13.1) {
            EXPECT_FALSE(s.horn) << "t " << s.t;
        }
        if (s.maxRpm > 0.0f) {
            EXPECT_NEAR(s.loadPitch, s.rpm / s.maxRpm * s.engineLoadPitch + 0.5f, 0.05f) << "t " << s.t;
            EXPECT_NEAR(s.idlePitch, s.rpm / s.maxRpm * s.engineIdlePitch + 0.5f, 0.05f) << "t " << s.t;
        }
    }
    EXPECT_GE(cranking, 2) << "the starter sounds while the engine cranks";
    EXPECT_GE(run.back().starterPlays, 1u);
    const auto restarted = std::find_if(run.begin(), run.end(), [](const Sample& s) { return s.t > 3.6; });
    ASSERT_NE(restarted, run.end());
    EXPECT_GT(restarted->rpm, 0.0f) << "the engine runs again";
    EXPECT_EQ(run.back().hornPlays, 1u);
    const auto highRpm = std::max_element(run.begin(), run.end(), [](const Sample& a, const Sample& b) { return a.rpm < b.rpm; });
    EXPECT_GT(highRpm->loadPitch, restarted->loadPitch + 0.2f);
    EXPECT_GE(run.back().shifts, 2u) << "two upshifts at least";

    // The five gauges are recorded (shown and target values, in the order gear, rpm, steering,
    // temperature, pressure). The dashboard belongs to the cabin view: from the first camera
    // button to the second it is on and its needles follow the truck at their rate; afterwards
    // it is off and they hold.
    constexpr std::size_t kGearTarget = 1, kRpmTarget = 3, kPressureTarget = 9;
    float highestGear = 0.0f;
    const Sample* previous = nullptr;
    const Sample* left = nullptr;
    for (const Sample& s : run) {
        ASSERT_EQ(s.gauges.size(), 10u) << "t " << s.t;
        if (s.t < 13.95) {
            EXPECT_EQ(s.cameraMode, CameraModeSwitcher::kCabinMode) << "t " << s.t;
            EXPECT_TRUE(s.dashboardActive) << "t " << s.t;
            if (s.t > 1.2 && s.t < 1.95) {
                EXPECT_EQ(s.gauges[kPressureTarget], 0.0f) << "no pressure with the engine off, t " << s.t;
            }
            if (s.t > 4.0) {
                EXPECT_NEAR(s.gauges[kRpmTarget], s.rpm / s.maxRpm, 0.05f) << "t " << s.t;
                EXPECT_GE(s.gauges[kPressureTarget], 0.3f) << "t " << s.t;
                EXPECT_LE(s.gauges[kPressureTarget], 0.6f) << "t " << s.t;
            }
            if (previous) {
                for (std::size_t shown = 0; shown < s.gauges.size(); shown += 2) {
                    EXPECT_LE(std::fabs(s.gauges[shown] - previous->gauges[shown]), DashboardGauge::kRate * kDt + 1e-4) << "t " << s.t;
                }
            }
            highestGear = std::max(highestGear, s.gauges[kGearTarget]);
            previous = &s;
        } else if (s.t > 14.05) {
            EXPECT_EQ(s.cameraMode, CameraModeSwitcher::kOutsideMode) << "t " << s.t;
            EXPECT_FALSE(s.dashboardActive) << "t " << s.t;
            if (!left) left = &s;
            EXPECT_EQ(s.gauges, left->gauges) << "t " << s.t;
        }
    }
    EXPECT_GT(highestGear, 0.0f) << "the gear needle leaves neutral as the truck pulls away in gear";
    ASSERT_TRUE(left);
    EXPECT_GT(left->gauges[kRpmTarget - 1], 0.0f) << "the needles hold where the cab was left";

    const std::vector<std::string> first = Text(run);
    TearDown();
    SetUp();
    bool again = false;
    const std::vector<std::string> second = Text(PlayPresentation(again));
    EXPECT_TRUE(again);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
}

}  // namespace
}  // namespace longhaul::test
