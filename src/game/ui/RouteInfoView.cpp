/*
 * Shows the remaining distance and job time, and clears the route when its banner appears. While
 * RouteInfoView is enabled, a repeating call refreshes the distance, the game clock tick refreshes
 * the time, and a settings change refreshes the unit label. RouteClearBanner works on its own:
 * enabling it drops the route and hides both markers, then a timed routine switches it off again.
 */
#include "game/ui/RouteInfoView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/core/SettingsStore.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "platform/ui/Text.h"

namespace longhaul {

// Binds the names that InvokeRepeating and StartCoroutine are given below to their methods.
void RegisterRouteInfoMessages() {
    Messages<RouteInfoView>::Method(std::string(RouteInfoView::kUpdateDistanceMethod), &RouteInfoView::UpdateDistance);
    Messages<RouteClearBanner>::Routine(std::string(RouteClearBanner::kAutoHideRoutine), &RouteClearBanner::AutoHide);
}

void RouteInfoView::OnEnable() {
    GameEvents::AddOnGameClockTick(this, &RouteInfoView::UpdateTimeLeft);
    GameEvents::AddOnRelocateRequested(this, &RouteInfoView::ClearOnRelocate);
    SettingsStore::AddChanged(this, &RouteInfoView::UpdateUnitLabel);
    if (CareerState* career = CareerContext::Get()) {
        profile = career->profile;
        distanceFactor = career->config.distanceScale;
        jobTimeMargin = career->config.jobTimeMargin();
    }
    // The settings event reports only later changes, so the label is set once here.
    UpdateUnitLabel();
    InvokeRepeating(kUpdateDistanceMethod, kFirstUpdateDelay, kUpdateInterval);
}

void RouteInfoView::OnDisable() {
    GameEvents::RemoveOnGameClockTick(this, &RouteInfoView::UpdateTimeLeft);
    GameEvents::RemoveOnRelocateRequested(this, &RouteInfoView::ClearOnRelocate);
    SettingsStore::RemoveChanged(this, &RouteInfoView::UpdateUnitLabel);
    CancelInvoke(kUpdateDistanceMethod);
}

void RouteInfoView::UpdateUnitLabel() {
    if (unitText) unitText->text = std::string(SettingsStore::GetDistanceUnit() != 0 ? kMilesLabel : kKilometresLabel);
}

// Whole metres are taken first, then scaled. For 2500.7 m and factor 0.5 this gives 2500 / 1000 /
// 0.5 = 5 km, or about 3.1 miles.
double RouteInfoView::DistanceValue(float remainingMetres, float factor, bool miles) {
    double value = std::trunc(double(remainingMetres)) / 1000.0 / double(factor);
    if (miles) value /= 1.609344;
    return value;
}

void RouteInfoView::UpdateDistance() {
    if (!distanceText) return;
    // Guards the division in DistanceValue. This method runs repeatedly, so the flag limits the
    // error to one log line per component.
    if (distanceFactor == 0.0f) {
        if (!loggedZeroFactor_)
            Debug::LogError("RouteInfoView: the distance factor is 0; the distance cannot be shown", this);
        loggedZeroFactor_ = true;
        distanceText->text = std::string(kSignText);
        return;
    }
    const double value =
        DistanceValue(NavigationManager::GetRemainingDistance(), distanceFactor, SettingsStore::GetDistanceUnit() != 0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    distanceText->text = buffer;
}

void RouteInfoView::UpdateTimeLeft() {
    // The profile may not have existed yet in OnEnable, so each tick tries again until there is
    // one.
    if (!profile) {
        if (CareerState* career = CareerContext::Get()) profile = career->profile;
        if (!profile) return;
    }
    const std::shared_ptr<DeliveryJob>& job = profile->currentJob;
    if (!job) return;
    // The margin is taken off the real deadline: deadline 1000, clock 700 and margin 60 leave 240
    // seconds. The value turns negative before the deadline itself passes if the margin is
    // positive. A job not yet begun shows zero.
    const int seconds = job->begun ? job->deadline - profile->GetStats()->GetClock() - jobTimeMargin : 0;
    if (timeText) timeText->text = FormatTime(seconds);
}

void RouteInfoView::ClearTexts() {
    if (distanceText) distanceText->text = std::string(kSignText);
    if (timeText) timeText->text = std::string(kSignText);
}

// The sign is written separately because integer division would lose it: -30 / 60 is 0. For -75
// the result is kSignText, then 1, the separator and 15.
std::string RouteInfoView::FormatTime(int seconds) {
    const std::string prefix = seconds < 0 ? std::string(kSignText) : std::string();
    const long s = std::labs(long(seconds));
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%ld%s%02ld", s / 60, std::string(kSeparator).c_str(), s % 60);
    return prefix + buffer;
}

void RouteClearBanner::OnEnable() {
    NavigationManager::ClearRoute();
    if (Ref<RouteStartMarker> start = RouteStartMarker::GetInstance()) start->Hide();
    if (Ref<RouteEndMarker> end = RouteEndMarker::GetInstance()) end->Hide();
    StartCoroutine(kAutoHideRoutine);
    transform()->SetAsLastSibling();
}

void RouteClearBanner::OnDisable() { transform()->SetAsFirstSibling(); }

// The wait uses real time, so the banner also goes away while the time scale is 0. Deactivating
// the object runs OnDisable, which moves it behind its siblings.
IEnumerator RouteClearBanner::AutoHide() {
    co_yield WaitForSecondsRealtime(kShowSeconds);
    gameObject()->SetActive(false);
}

ENGINE_REFLECT_DEFINE(RouteInfoView, "RouteInfoView", Base<MonoBehaviour>(),
                      Field("distanceText", &RouteInfoView::distanceText), Field("unitText", &RouteInfoView::unitText),
                      Field("timeText", &RouteInfoView::timeText));
ENGINE_REFLECT_DEFINE(RouteClearBanner, "RouteClearBanner", Base<MonoBehaviour>());

}  // namespace longhaul
