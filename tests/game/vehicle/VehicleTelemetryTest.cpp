/*
 * Checks the telemetry's rounding, then the labels that a truck built in code leaves in the GUI's
 * record after its frames. The second test sorts that record by the automatic flag into stacked
 * lines and labels with a fixed place, then checks the positions and the count of each kind.
 */
#include <gtest/gtest.h>

#include "TruckBodyFixture.h"
#include "game/vehicle/VehicleTelemetry.h"
#include "platform/ui/GUI.h"

namespace longhaul::test {
namespace {

TEST(VehicleTelemetryRound, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float x;
        int digits;
        float rounded;
    };
    // These halves are exact in binary, so they are true ties: 0.125 to two digits is 12.5
    // hundredths, which goes to the even 12.
    for (const Case& c : {Case{2.5f, 0, 2.0f}, Case{3.5f, 0, 4.0f}, Case{-2.5f, 0, -2.0f}, Case{0.125f, 2, 0.12f},
                          Case{2.4f, 0, 2.0f}, Case{-2.6f, 0, -3.0f}, Case{1.2346f, 3, 1.235f}}) {
        EXPECT_FLOAT_EQ(VehicleTelemetry::Round(c.x, c.digits), c.rounded) << c.x << " " << c.digits;
    }
}

class VehicleTelemetryTest : public TruckBodyTest {};

// The drivetrain block stacks its lines down the left; the wheel grid stands at x 300 in the
// rows 280 to 620.
TEST_F(VehicleTelemetryTest, EveryPassPrintsTheDrivetrainBlockAndTheWheelGrid) {
    Ground();
    TruckBody t = Truck(6000.0f, false);
    t.object->AddComponent<Drivetrain>();
    t.object->AddComponent<VehicleTelemetry>();
    Frames(2);
    const std::vector<GUILabelRecord>& labels = GUI::labels();
    int automatic = 0;
    // Both start beyond the expected range, so a pass without grid labels fails the checks below.
    float lowest = 1e9f, highest = 0.0f;
    for (const GUILabelRecord& label : labels) {
        if (label.automatic) {
            // The record must keep drawing order: the nth automatic label, counted from 0, has to
            // stand at 20n, so the twelfth is at 220.
            EXPECT_EQ(label.rect.y, 20.0f * static_cast<float>(automatic));
            ++automatic;
            continue;
        }
        EXPECT_EQ(label.rect.x, 300.0f);
        EXPECT_EQ(label.rect.width, 600.0f);
        EXPECT_EQ(label.rect.height, 200.0f);
        lowest = std::min(lowest, label.rect.y);
        highest = std::max(highest, label.rect.y);
    }
    EXPECT_EQ(automatic, 12);
    EXPECT_EQ(lowest, 280.0f);
    EXPECT_EQ(highest, 620.0f);
    // Twelve stacked lines and 18 placed ones make 30; 18 rows spaced 20 apart from 280 end at 280
    // + 17 * 20 = 620.
    EXPECT_EQ(labels.size(), 12u + 6u + 4u * 3u);
    // An assertion that stops the test, since the next line dereferences the result.
    ASSERT_TRUE(GUI::FindLabel("Wheel 3 slip angle"));
    EXPECT_EQ(GUI::FindLabel("Wheel 3 slip angle")->rect.y, 620.0f);
    // The next pass replaces the record.
    Frames(1);
    EXPECT_EQ(GUI::labels().size(), labels.size());
}

}  // namespace
}  // namespace longhaul::test
