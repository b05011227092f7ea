/*
 * Runs a clip as a clock: Play and Pause switch two flags, Update adds frame time and raises the
 * end event, Stop rewinds. The flags playing_ and paused_ are not both true, since each method
 * that sets one clears the other.
 */
#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Time.h"

namespace engine {

void VideoClip::SetLength(double seconds) {
    if (!std::isfinite(seconds) || seconds > kMaxLength) {
        char text[96];
        std::snprintf(text, sizeof text, "a clip length of %.6g s is not a finite number of seconds up to %g", seconds,
                      kMaxLength);
        throw std::invalid_argument(text);
    }
    length = seconds;
}

void VideoPlayer::Play() {
    if (!clip) {
        Debug::LogError("VideoPlayer.Play: no clip to play", this);
        return;
    }
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
}

double VideoPlayer::length() const { return clip ? std::max(0.0, clip->length) : 0.0; }

void VideoPlayer::Start() {
    if (playOnAwake && !playing_ && !paused_) Play();
}

void VideoPlayer::Update() {
    if (!playing_) return;
    if (!clip) {  // the clip was destroyed while playing
        Stop();
        return;
    }
    time_ += Time::unscaledDeltaTime();
    const double end = length();
    // The epsilon lets accumulated rounding just short of the end count as having reached it.
    if (time_ + kTimeEpsilon < end) return;
    if (isLooping) {
        // The overshoot carries into the next pass: a 4.0 s clip at 4.1 s goes on from 0.1 s. A
        // step spanning several passes still raises the event once per frame.
        time_ = end > 0.0 ? std::max(0.0, time_ - end) : 0.0;
    } else {
        playing_ = false;
        time_ = end;
    }
    // Handlers may stop, replay or destroy this player; nothing of it is touched afterwards.
    loopPointReached.Raise(MakeRef(this));
}

void VideoPlayer::OnDisable() {
    // Pausing keeps the time, and the paused flag also stops a later Start from playing by itself.
    if (playing_) Pause();
}

ENGINE_REFLECT_DEFINE(VideoClip, "VideoClip", Base<ScriptableObject>(), Property("length", [](const VideoClip& clip) { return clip.length; },
                               [](VideoClip& clip, double seconds) { clip.SetLength(seconds); }));
ENGINE_REFLECT_DEFINE(VideoPlayer, "VideoPlayer", Base<MonoBehaviour>(), Field("clip", &VideoPlayer::clip),
               Field("playOnAwake", &VideoPlayer::playOnAwake), Field("isLooping", &VideoPlayer::isLooping));

}  // namespace engine
