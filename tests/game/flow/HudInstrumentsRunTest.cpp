// The headless career run with the HUD instruments script: the gear commands and the shift key
// take the new career's truck through drive, the next three gears, reverse and neutral; the test
// drains the tank and refuels it, the script stops and starts the engine, the test changes the
// units to miles and the truck pulls away. After each event the HUD's texts and needle angles
// (the instruments of the gameplay scene, the HUD button family and the immediate-mode
// dashboard's records) are recorded; the record is the same in two runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "DriveHarnessFixture.h"
#include "game/core/SettingsStore.h"
#include "game/ui/GearShiftControls.h"
#include "game/ui/HudButtons.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace longhaul::test {
namespace {

// Script times at which the record is taken: shortly before each next event.
constexpr double kMarks[] = {0.5, 2.5, 4.5, 6.5, 8.5, 10.5, 12.5, 13.5, 14.5, 16.5, 20.0, 20.5, 21.5, 26.5, 29.5};
constexpr double kDrainAt = 13.0;     // the tank is set to a quarter
constexpr double kRefuelAt = 14.0;    // and filled again
constexpr double kMilesAt = 20.0;     // the distance unit becomes miles, just after that mark's record

// The rotation about the screen's normal that a GUI matrix applies, degrees.
float MatrixAngle(const Matrix4x4& m) { return std::atan2(m.m10, m.m00) * 57.2957795f; }

std::string PathOf(const Ref<Transform>& t, const Ref<Transform>& root) {
    std::string path = t->gameObject()->name();
    for (Ref<Transform> p = t->parent(); p && p != root; p = p->parent()) path = p->gameObject()->name() + "/" + path;
    return path;
}

struct Snapshot {
    double at = 0.0;
    int gear = 0;
    int engineState = 0;   // the drivetrain's last report
    bool lampLit = false;  // the engine lamp of the test's own HUD buttons
    std::vector<std::string> lines;  // texts, needle angles and GUI records
    std::string Find(const std::string& prefix) const {
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        return "<none>";
    }
};

class HudInstrumentsRunTest : public DriveHarnessTest {
protected:
    static constexpr double kDt = 0.02;

    std::vector<Snapshot> PlayRun(bool& complete) {
        SettingsStore::SetDistanceUnit(0);
        std::optional<DriveScript> script;
        Ref<HeadlessSession> session = StartCareerDrive("drive/hud-instruments.json", script);
        std::vector<Snapshot> snapshots;
        complete = false;
        if (!session) return snapshots;
        double start = -1.0;
        std::size_t mark = 0;
        bool drained = false, refuelled = false, miles = false;
        for (int i = 0; i < int((script->end + 120.0) / kDt) && !session->complete() && !session->failed(); ++i) {
            PlayerLoop::RunFrame(kDt);
            const DrivePlayer* player = session->drivePlayer();
            if (!player || !player->truck()) continue;
            if (start < 0.0) {
                start = Time::timeAsDouble();
                std::string error;
                const Ref<GameObject> prefab = SceneFile::LoadPrefab(Asset("prefabs/ui/HudButtons.prefab.json"), error);
                EXPECT_TRUE(prefab) << error;
                if (prefab) buttons_ = Object::Instantiate(prefab);
            }
            const double t = Time::timeAsDouble() - start;
            const Ref<PlayerTruckController> controller = player->truck()->GetComponent<PlayerTruckController>();
            if (!drained && t >= kDrainAt - 1e-6 && controller) {
                drained = true;
                controller->SetFuel(controller->GetFuel() * 0.25f);
                controller->ReportFuel();
            }
            if (!refuelled && t >= kRefuelAt - 1e-6 && controller) {
                refuelled = true;
                controller->Refill();
                controller->ReportFuel();
            }
            if (mark < std::size(kMarks) && t >= kMarks[mark] - 1e-6) {
                snapshots.push_back(Take(player->truck(), kMarks[mark]));
                ++mark;
            }
            if (!miles && t >= kMilesAt - 1e-6) {
                miles = true;
                SettingsStore::SetDistanceUnit(1);
            }
        }
        complete = session->complete();
        if (buttons_) Object::Destroy(buttons_);
        buttons_ = {};
        SettingsStore::SetDistanceUnit(0);
        return snapshots;
    }

    Snapshot Take(const Ref<GameObject>& truck, double at) const {
        Snapshot s;
        s.at = at;
        if (Ref<Drivetrain> d = truck->GetComponent<Drivetrain>()) {
            s.gear = d->gear;
            s.engineState = d->engineState;
        }
        if (buttons_) {
            if (Ref<EngineButton> lamp = buttons_->GetComponentInChildren<EngineButton>(true); lamp && lamp->target) {
                s.lampLit = Color32(lamp->target->color) == Color32(lamp->onColor);
            }
        }
        char line[256];
        std::vector<Ref<GameObject>> roots;
        for (const Ref<GearShiftPanel>& panel : Object::FindObjectsOfType<GearShiftPanel>(true)) {
            if (Ref<Transform> parent = panel->transform()->parent()) roots.push_back(parent->gameObject());
        }
        if (buttons_) roots.push_back(buttons_);
        for (const Ref<GameObject>& root : roots) {
            for (const Ref<Text>& text : root->GetComponentsInChildren<Text>(true)) {
                s.lines.push_back(root->name() + "/" + PathOf(text->transform(), root->transform()) + " text " +
                                  (text->isActiveAndEnabled() ? "" : "(hidden) ") + text->text);
            }
            for (const Ref<Image>& image : root->GetComponentsInChildren<Image>(true)) {
                std::snprintf(line, sizeof line, " colour %.3f %.3f %.3f fill %.3f", image->color.r, image->color.g,
                              image->color.b, image->fillAmount());
                s.lines.push_back(root->name() + "/" + PathOf(image->transform(), root->transform()) + line);
            }
            for (const Ref<Transform>& t : root->GetComponentsInChildren<Transform>(true)) {
                if (t->gameObject()->name() != "Needle") continue;
                std::snprintf(line, sizeof line, " needle %.3f", t->localEulerAngles().z);
                s.lines.push_back(root->name() + "/" + PathOf(t, root->transform()) + line);
            }
        }
        for (const GUIDrawCommand& command : GUI::commands()) {
            const Rect& r = command.rect();
            std::snprintf(line, sizeof line, "gui %s %d (%.1f, %.1f, %.1f, %.1f) angle %.3f ",
                          command.kind == GUIDrawCommand::Kind::Label ? "label" : "texture", command.depth, r.x, r.y,
                          r.width, r.height, MatrixAngle(command.matrix()));
            s.lines.push_back(line + (command.kind == GUIDrawCommand::Kind::Label ? command.label().text : std::string()));
        }
        return s;
    }

    static std::vector<std::string> Lines(const std::vector<Snapshot>& run) {
        std::vector<std::string> lines;
        for (const Snapshot& s : run) {
            char head[64];
            std::snprintf(head, sizeof head, "t %.2f gear %d: ", s.at, s.gear);
            for (const std::string& line : s.lines) lines.push_back(head + line);
        }
        return lines;
    }

    Ref<GameObject> buttons_;
};

TEST_F(HudInstrumentsRunTest, TheHudTextsAndNeedlesFollowTheDriveAndRepeat) {
    bool complete = false;
    const std::vector<Snapshot> run = PlayRun(complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(run.size(), std::size(kMarks));
    // Per mark: the panel's gear label, the speed unit and the fuel needle (degrees, -75 full, 75
    // empty; not checked at the first mark, before the first fuel report).
    struct Expect {
        const char* label;
        const char* unit;
        float fuelNeedle;
    };
    const Expect expected[] = {
        {"P", "km/h", 0.0f},  {"1", "km/h", -75.0f}, {"2", "km/h", -75.0f},
        {"3", "km/h", -75.0f}, {"4", "km/h", -75.0f}, {"R", "km/h", -75.0f},
        {"P", "km/h", -75.0f}, {"P", "km/h", 37.5f},  {"P", "km/h", -75.0f},
        {"P", "km/h", -75.0f},  {"P", "km/h", -75.0f}, {"P", "mph", -75.0f},
        {"1", "mph", -75.0f},  {"3", "mph", -75.0f},  {"R", "mph", -75.0f},
    };
    static_assert(std::size(expected) == std::size(kMarks));
    for (std::size_t i = 0; i < run.size(); ++i) {
        const Snapshot& s = run[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(s.at);
        EXPECT_EQ(s.Find("HudInstruments/GearPanel/Label text "), e.label);
        EXPECT_EQ(s.Find("HudInstruments/Readouts/SpeedUnit text "), e.unit);
        EXPECT_EQ(s.Find("HudInstruments/Readouts/Speed/Unit text "), e.unit);
        for (const char* needle : {"HudInstruments/Readouts/FuelNeedle/Needle needle ",
                                   "HudInstruments/Dashboard/PanelA/FuelGauge/Needle needle "}) {
            float angle = std::stof(s.Find(needle));
            if (angle > 180.0f) angle -= 360.0f;
            if (i > 0) {
                EXPECT_NEAR(angle, e.fuelNeedle, 0.05f) << needle;
            }
        }
    }
    // The engine lamp of the HUD buttons, shown after the engine first reported, shows at every
    // mark what the drivetrain last reported (a stop in gear while the truck rolls is turned over
    // by the wheels, and the drivetrain reports it running again, so the lamp stays lit with it);
    // moving in miles, the read-out shows the speed in mph.
    for (const Snapshot& s : run) {
        EXPECT_EQ(s.lampLit, s.engineState == 1 || s.engineState == 2)
            << "at " << s.at << " s the drivetrain's last report is " << s.engineState;
    }
    EXPECT_NE(run[13].Find("HudInstruments/Readouts/Speed/Value text "), "0");

    // The second run starts from a fresh engine and save folder, as a second launch would.
    TearDown();
    SetUp();
    bool complete2 = false;
    const std::vector<Snapshot> again = PlayRun(complete2);
    EXPECT_TRUE(complete2);
    const std::vector<std::string> first = Lines(run), second = Lines(again);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "line " << i;
}

}  // namespace
}  // namespace longhaul::test
