#pragma once
// The rest overlay: stops the career clock, plays its sound, runs the progress bar from the
// meter-A level to the rested level over a fixed real-time duration, then rests the profile,
// restarts the clock and fades itself out.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/ui/RestViews.h"
#include "platform/assets/AudioClip.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"

namespace longhaul {

struct OverlayColourKey {
    float threshold = 0;  // slider value
    Color colour{1, 1, 1, 1};
};

class TimeSkipOverlay : public RestOverlayView {
public:
    static constexpr float kDefaultDuration = 2.0f;
    static constexpr float kPartialRestFloor = 0.1f;
    static constexpr float kPauseAfterRest = 0.5f;
    static constexpr float kFadeOutSeconds = 2.0f;

    // True from the start of the bar's run until the fade-out starts.
    bool isPlaying = false;
    // Real-time seconds of the bar's run.
    float duration = kDefaultDuration;
    // 1 minus the meter-A ratio (1: fully rested).
    Ref<Slider> progressSlider;
    Ref<Graphic> fillGraphic;
    std::vector<std::shared_ptr<OverlayColourKey>> colourKeys;
    Ref<AudioClip> sound;
    // The kind of the current rest, set by every Play.
    bool restoreFully = true;

    // The instance registered when it woke, else the one found in the scene, cached.
    static Ref<TimeSkipOverlay> GetInstance();
    // False without an instance.
    static bool IsPlaying();

    void Awake() override;

    // Non-zero: a full rest; 0: a partial rest. Stops the clock, shows the overlay in front,
    // plays the sound, starts the recovery and ends the running weather at once.
    void Play(int restoreFully) override;
    // The last key in order whose threshold the slider value reaches colours the fill; none
    // reached leaves the colour.
    void ApplyColourKeys();

    IEnumerator RunRecovery();
    IEnumerator FadeOut(float seconds);
};

ENGINE_REFLECT_DECLARE_CLASS(OverlayColourKey);
ENGINE_REFLECT_DECLARE(TimeSkipOverlay);

}  // namespace longhaul
