#pragma once
#include "platform/core/Event.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/video/VideoClip.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// Plays a VideoClip on its game object. The clip's time advances with unscaled time while the
// player is playing (a video does not slow down with the game's time scale). When it reaches the
// clip's length, loopPointReached is raised once for that pass: a looping player starts the
// next pass, any other stops at the end.
class VideoPlayer : public MonoBehaviour {
public:
    Ref<VideoClip> clip;
    bool playOnAwake = true;
    bool isLooping = false;

    // Raised with the player each time the clip reaches its end.
    Event<Ref<VideoPlayer>> loopPointReached;

    // Starts or resumes playback. Without a clip it logs an error and does not play.
    void Play();
    // Holds the current time.
    void Pause();
    // Stops and goes back to the start.
    void Stop();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    // Seconds into the clip.
    double time() const { return time_; }
    // The clip's length; 0 without a clip.
    double length() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;
};

ENGINE_REFLECT_DECLARE(VideoPlayer);

}  // namespace engine
