// The weekday and 12-hour time of the career clock.
#include <gtest/gtest.h>

#include "HudInstrumentsFixture.h"
#include "game/ui/GameClockText.h"

namespace longhaul {
namespace {

using GameClockTextTest = test::HudInstrumentsTest;

// The index must lie within the weekday table, as nothing here checks it.
std::string Day(int index) { return std::string(GameClockText::kWeekdays[static_cast<std::size_t>(index)]); }

// Minutes count from midnight of weekday 0. Whole days are minutes / 1440, taken modulo 7, and the
// rest gives the time, with hour 0 and hour 12 both written as 12.
TEST_F(GameClockTextTest, MinutesGiveTheWeekdayAndTheTwelveHourTime) {
    const std::string am(GameClockText::kBeforeNoon), pm(GameClockText::kFromNoon);
    struct Case {
        int minutes;
        int weekday;
        std::string time;
    };
    // 779 is 12 * 60 + 59, the last minute before one o'clock. 10080 is 7 * 1440 and returns to
    // weekday 0. The last case is a week, two days and 61 minutes, so weekday 2 at 1:01.
    for (const Case& c : {Case{0, 0, "12:00 " + am}, Case{779, 0, "12:59 " + pm}, Case{780, 0, "1:00 " + pm},
                          Case{1439, 0, "11:59 " + pm}, Case{1440, 1, "12:00 " + am}, Case{665, 0, "11:05 " + am},
                          Case{10080, 0, "12:00 " + am}, Case{10080 + 2 * 1440 + 61, 2, "1:01 " + am}}) {
        SCOPED_TRACE(c.minutes);
        Ref<Text> day = GameObject::Create("Day")->AddComponent<Text>();
        Ref<Text> time = GameObject::Create("Time")->AddComponent<Text>();
        // With both labels given the result goes into them and nothing is returned. Without labels
        // the same text comes back as one string, day first.
        EXPECT_FALSE(GameClockText::FormatDayAndTime(c.minutes, day, time).has_value());
        EXPECT_EQ(day->text, Day(c.weekday));
        EXPECT_EQ(time->text, c.time);
        EXPECT_EQ(GameClockText::FormatDayAndTime(c.minutes), Day(c.weekday) + " " + c.time);
    }
}

TEST_F(GameClockTextTest, WithOneLabelMissingNothingIsWrittenAndTheWholeStringIsReturned) {
    Ref<Text> day = GameObject::Create("Day")->AddComponent<Text>();
    day->text = "before";
    const std::optional<std::string> text = GameClockText::FormatDayAndTime(780, day, {});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Day(0) + " 1:00 " + std::string(GameClockText::kFromNoon));
    // The labels are written together or not at all, so a single one keeps its old text and cannot
    // show a day without its time.
    EXPECT_EQ(day->text, "before");
}

TEST_F(GameClockTextTest, EveryClockTickShowsTheCareerClockPlusTheStartOffset) {
    manager->config.clockStartOffset = 480;
    // 1740 + 480 = 2220, which is 1440 + 780: one whole day and 13 hours.
    stats().clock = 1440 + 300;  // day 1, 13:00 with the offset
    Ref<GameObject> object = GameObject::Create("Clock");
    // Stays inactive until both labels are set, so the clock is never active without them.
    object->SetActive(false);
    Ref<GameClockText> clock = object->AddComponent<GameClockText>();
    clock->dayText = GameObject::Create("Day")->AddComponent<Text>();
    clock->timeText = GameObject::Create("Time")->AddComponent<Text>();
    object->SetActive(true);
    Frames(1);
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_EQ(clock->dayText->text, Day(1));
    EXPECT_EQ(clock->timeText->text, "1:00 " + std::string(GameClockText::kFromNoon));
    // Changing the clock does not redraw the labels by itself; the tick raised next does.
    stats().clock += 1;
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_EQ(clock->timeText->text, "1:01 " + std::string(GameClockText::kFromNoon));
    // The static text includes the start offset too, so it agrees with the labels.
    EXPECT_EQ(GameClockText::GetCurrentTimeString(), Day(1) + " 1:01 " + std::string(GameClockText::kFromNoon));
}

}  // namespace
}  // namespace longhaul
