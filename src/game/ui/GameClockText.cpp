/*
 * Turns a count of in-game minutes into a weekday and a 12-hour time. Minute 0 is Monday 12:00 AM,
 * and the weekday repeats every seven days. The component keeps the stats and offset it took in
 * Start and redraws on clock ticks, while the static GetCurrentTimeString reads the career anew on
 * each call.
 */
#include "game/ui/GameClockText.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerStats.h"
#include "game/events/GameEvents.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {

namespace {

constexpr int kMinutesPerDay = 1440;

std::string Number(int value) { return engine::NumberFormat::Shortest(value); }

// Minutes always take two digits ("1:05").
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + Number(value); }

}  // namespace

void GameClockText::Start() {
    CareerState* career = CareerContext::Get();
    if (career && career->profile) stats = career->profile->GetStats();
    if (career) startOffset = career->config.clockStartOffset;
}

void GameClockText::OnEnable() { GameEvents::AddOnGameClockTick(this, &GameClockText::Refresh); }

void GameClockText::OnDisable() { GameEvents::RemoveOnGameClockTick(this, &GameClockText::Refresh); }

void GameClockText::Refresh() {
    // Ticks are subscribed in OnEnable, so one may come before Start has found a profile.
    if (!stats) return;
    FormatDayAndTime(stats->GetClock() + startOffset, dayText, timeText);
}

std::optional<std::string> GameClockText::FormatDayAndTime(int minutes, const Ref<Text>& dayLabel, const Ref<Text>& timeLabel) {
    // Negative counts (a clock before its start) read as the time of the day before.
    const int days = minutes / kMinutesPerDay;
    // Division truncates toward zero, so a negative count leaves a negative rest: -30 gives day 0
    // and rest -30, corrected to 1410 and weekday -1, then 6, which reads "Sunday 11:30 PM".
    int inDay = minutes - days * kMinutesPerDay;
    int weekday = days % 7;
    if (inDay < 0) {
        inDay += kMinutesPerDay;
        weekday -= 1;
    }
    if (weekday < 0) weekday += 7;
    const int minute = inDay % 60;
    const int hour = (inDay - minute) / 60;
    const std::string_view marker = hour <= 11 ? kBeforeNoon : kFromNoon;
    // Hours 0 and 12 both read 12. For 1505 minutes the day is 1 and the rest 65, giving "Tuesday
    // 1:05 AM".
    int h12 = hour > 11 ? hour - 12 : hour;
    if (h12 == 0) h12 = 12;
    const std::string_view day = kWeekdays[static_cast<std::size_t>(weekday)];
    std::string time = Number(h12);
    time += kHourMinuteSeparator;
    time += TwoDigits(minute);
    time += kBlank;
    time += marker;
    if (dayLabel && timeLabel) {
        dayLabel->SetText(day);
        timeLabel->SetText(time);
        return std::nullopt;
    }
    return std::string(day) + std::string(kBlank) + time;
}

// Empty labels always lead to the returned string, so the optional holds a value here.
std::string GameClockText::FormatDayAndTime(int minutes) { return *FormatDayAndTime(minutes, {}, {}); }

std::string GameClockText::GetCurrentTimeString() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->profile) return {};
    return FormatDayAndTime(career->profile->GetStats()->GetClock() + career->config.clockStartOffset);
}

ENGINE_REFLECT_DEFINE(GameClockText, "GameClockText", Base<MonoBehaviour>(), Field("dayText", &GameClockText::dayText),
                      Field("timeText", &GameClockText::timeText));

}  // namespace longhaul
