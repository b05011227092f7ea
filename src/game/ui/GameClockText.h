#pragma once
// The weekday and 12-hour time of the career clock on the HUD, refreshed on every clock tick, and
// the same formatting for the job screens.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"

namespace longhaul {

class PlayerStats;

class GameClockText : public MonoBehaviour {
public:
    static constexpr std::array<std::string_view, 7> kWeekdays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                               "Friday", "Saturday", "Sunday"};
    static constexpr std::string_view kBeforeNoon = "AM";
    static constexpr std::string_view kFromNoon = "PM";
    static constexpr std::string_view kHourMinuteSeparator = ":";
    static constexpr std::string_view kBlank = " ";

    std::shared_ptr<PlayerStats> stats;
    Ref<Text> dayText;
    Ref<Text> timeText;
    int startOffset = 0;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

    // minutes of in-game time as weekday and "h:mm marker". With both labels the weekday goes
    // to dayLabel and the time to timeLabel and nothing is returned; with either missing the
    // labels are left alone and "weekday h:mm marker" is returned.
    static std::optional<std::string> FormatDayAndTime(int minutes, const Ref<Text>& dayLabel, const Ref<Text>& timeLabel);
    // The same without labels: always the whole string.
    static std::string FormatDayAndTime(int minutes);
    // The current profile's career clock plus the configured start offset; "" without a profile.
    static std::string GetCurrentTimeString();
};

ENGINE_REFLECT_DECLARE(GameClockText);

}  // namespace longhaul
