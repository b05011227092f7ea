/*
 * Runs a rest as two chained coroutines. Play stops the career clock, brings the overlay to the
 * front and starts RunRecovery, which moves the bar, rests the current profile, restarts the clock
 * and then starts FadeOut. FadeOut ends by putting the object back to its resting state, hidden
 * and behind its siblings, ready for another Play.
 */
#include "game/screens/TimeSkipOverlay.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/core/AudioHelpers.h"
#include "game/core/CareerClock.h"
#include "game/core/SceneSingleton.h"
#include "game/environment/WeatherManager.h"

namespace longhaul {

namespace {

std::shared_ptr<PlayerProfile> Profile() {
    CareerState* game = CareerContext::Get();
    return game ? game->profile : nullptr;
}

}  // namespace

Ref<TimeSkipOverlay> TimeSkipOverlay::GetInstance() { return FindCachedByType(StaticInstanceSlot<TimeSkipOverlay>()); }

bool TimeSkipOverlay::IsPlaying() {
    Ref<TimeSkipOverlay> overlay = GetInstance();
    return overlay && overlay->isPlaying;
}

void TimeSkipOverlay::Awake() { StaticInstanceSlot<TimeSkipOverlay>() = MakeRef(this); }

void TimeSkipOverlay::Play(int restore) {
    // Set before the coroutine starts, since RunRecovery reads it for the bar's end and again for
    // the profile.
    restoreFully = restore != 0;
    CareerClock::Stop();
    // The object must be active before StartCoroutine, because an inactive object runs no
    // coroutines.
    gameObject()->SetActive(true);
    transform()->SetAsLastSibling();
    if (sound) AudioHelpers::PlayOneShot(sound);
    StartCoroutine(RunRecovery());
    if (Ref<WeatherManager> weather = WeatherManager::GetInstance()) weather->SetWeather(true, Ref<WeatherEffect>(), 0.0f);
}

void TimeSkipOverlay::ApplyColourKeys() {
    if (!progressSlider || !fillGraphic) return;
    const float value = progressSlider->value();
    // Later matches overwrite earlier ones, so keys belong in rising order: with thresholds 0, 0.3
    // and 0.7, a value of 0.5 ends on the second colour.
    for (const auto& key : colourKeys)
        if (key && value >= key->threshold) fillGraphic->color = key->colour;
}

IEnumerator TimeSkipOverlay::RunRecovery() {
    isPlaying = true;
    const float t0 = Time::realtimeSinceStartup();
    const float t1 = t0 + duration;
    std::shared_ptr<PlayerProfile> profile = Profile();
    // The bar shows the inverse of the ratio: a ratio of 0.6 starts it at 0.4.
    const float start = profile ? 1.0f - profile->GetMeterARatio() : 0.0f;
    // A partial rest lifts the bar to 0.1 at least and never lowers it: a start of 0.05 ends at
    // 0.1, a start of 0.4 stays there.
    const float end = restoreFully ? 1.0f : std::max(kPartialRestFloor, start);
    auto show = [&](float value) {
        if (progressSlider) progressSlider->SetValue(value);
        ApplyColourKeys();
    };
    show(start);
    for (float now = Time::realtimeSinceStartup(); now < t1; now = Time::realtimeSinceStartup()) {
        const float t = duration > 0 ? std::clamp((now - t0) / (t1 - t0), 0.0f, 1.0f) : 1.0f;
        // With a start of 0.4, an end of 1 and a duration of 2, the bar stands at 0.7 after one
        // second.
        show(start + (end - start) * t);
        co_yield nullptr;
    }
    // The profile may have been replaced meanwhile: the rest goes to the current one.
    if (std::shared_ptr<PlayerProfile> current = Profile()) {
        current->RecoverMeterA(restoreFully);
    } else {
        Debug::LogError("TimeSkipOverlay: no current profile to rest", this);
    }
    // Outside the profile check, so the clock Play stopped runs again even when there was nobody
    // to rest.
    CareerClock::Start();
    co_yield WaitForSeconds(kPauseAfterRest);
    StartCoroutine(FadeOut(kFadeOutSeconds));
    isPlaying = false;
}

IEnumerator TimeSkipOverlay::FadeOut(float seconds) {
    float elapsed = 0;
    const std::vector<Ref<Graphic>> graphics = GetComponentsInChildren<Graphic>(true);
    co_yield WaitForEndOfFrame{};
    while (true) {
        // Over 2 seconds, 0.5 elapsed gives (2 - 0.5) / 2 = 0.75. Zero seconds avoids the division
        // and leaves after one pass.
        const float alpha = seconds > 0 ? (seconds - elapsed) / seconds : 0.0f;
        for (const Ref<Graphic>& graphic : graphics)
            if (graphic) graphic->color.a = alpha;
        elapsed += Time::deltaTime();
        if (elapsed >= seconds) break;
        co_yield WaitForEndOfFrame{};
    }
    // Opaque again, or the next Play would show an overlay that has already faded.
    for (const Ref<Graphic>& graphic : graphics)
        if (graphic) graphic->color.a = 1.0f;
    transform()->SetAsFirstSibling();
    // Last: deactivating the object ends this routine.
    gameObject()->SetActive(false);
}

ENGINE_REFLECT_DEFINE_CLASS(OverlayColourKey, "OverlayColourKey", Field("threshold", &OverlayColourKey::threshold),
                            Field("colour", &OverlayColourKey::colour));

ENGINE_REFLECT_DEFINE(TimeSkipOverlay, "TimeSkipOverlay", Base<RestOverlayView>(), Field("isPlaying", &TimeSkipOverlay::isPlaying),
                      Field("duration", &TimeSkipOverlay::duration), Field("progressSlider", &TimeSkipOverlay::progressSlider),
                      Field("fillGraphic", &TimeSkipOverlay::fillGraphic), Field("colourKeys", &TimeSkipOverlay::colourKeys),
                      Field("sound", &TimeSkipOverlay::sound), Field("restoreFully", &TimeSkipOverlay::restoreFully));

}  // namespace longhaul
