#pragma once
// Two HUD pieces over the navigation: RouteInfoView shows the distance still to drive (kilometres
// or miles, with its unit) and the time left before the current job's deadline; RouteClearBanner
// clears the route when shown and hides itself after a few seconds of real time.
//
// Time left is in career-clock units (one per clock tick), shown as minutes and seconds.
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Text;
}

namespace longhaul {

class PlayerProfile;

class RouteInfoView : public MonoBehaviour {
public:
    static constexpr std::string_view kUpdateDistanceMethod = "UpdateDistance";
    static constexpr std::string_view kKilometresLabel = "km";
    static constexpr std::string_view kMilesLabel = "mi";
    // Before a negative time, and in place of an unknown value.
    static constexpr std::string_view kSignText = "-";
    static constexpr std::string_view kSeparator = ":";
    static constexpr float kFirstUpdateDelay = 0.1f;
    static constexpr float kUpdateInterval = 1.0f;

    Ref<Text> distanceText;
    Ref<Text> unitText;
    Ref<Text> timeText;
    std::shared_ptr<PlayerProfile> profile;
    float distanceFactor = 1.0f;
    int jobTimeMargin = 0;

    void OnEnable() override;
    void OnDisable() override;

    void UpdateUnitLabel();
    // The remaining distance in whole metres / 1000 / distanceFactor, in miles when chosen; the
    // placeholder (and one error line) when the factor is 0.
    void UpdateDistance();
    // A missing profile is taken again from the career; while there is none nothing changes.
    void UpdateTimeLeft();
    void ClearTexts();
    static std::string FormatTime(int seconds);
    // The value UpdateDistance formats.
    static double DistanceValue(float remainingMetres, float factor, bool miles);

private:
    void ClearOnRelocate(ParkingKind) { ClearTexts(); }
    bool loggedZeroFactor_ = false;
};

class RouteClearBanner : public MonoBehaviour {
public:
    static constexpr std::string_view kAutoHideRoutine = "AutoHide";
    static constexpr float kShowSeconds = 8.0f;

    void OnEnable() override;
    void OnDisable() override;
    IEnumerator AutoHide();
};

void RegisterRouteInfoMessages();

ENGINE_REFLECT_DECLARE(RouteInfoView);
ENGINE_REFLECT_DECLARE(RouteClearBanner);

}  // namespace longhaul
