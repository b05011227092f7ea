#pragma once
// The first scene's intro: plays the video on its own object and, half a second of game time
// after the video ends, loads the next scene in single mode. It loads once: it stops listening
// to the video before the delay starts, so a looping or replayed video cannot load twice.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/video/VideoPlayer.h"

namespace longhaul {

class IntroVideoPlayer : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultNextSceneName = "Start";
    static constexpr float kDelaySeconds = 0.5f;
    static constexpr std::string_view kNoVideoPlayerLogLine = "IntroVideoPlayer: no video player on the intro object";

    // The video player of this object, taken at start.
    Ref<VideoPlayer> videoPlayer;
    std::string nextSceneName{kDefaultNextSceneName};

    // Takes the object's video player, listens for its end and starts playback. Without a video
    // player it logs an error and nothing plays.
    void Start() override;
    void OnDestroy() override;

    // The video reached its end: stop listening, then load the next scene after the delay.
    void OnVideoFinished(Ref<VideoPlayer> source);
    IEnumerator LoadNextSceneAfterDelay();

private:
    void StopListening();
    int finishedToken_ = 0;
};

ENGINE_REFLECT_DECLARE(IntroVideoPlayer);

}  // namespace longhaul
