/*
 * Playback leads to the scene load as one chain: Start subscribes to the video's end, that event
 * drops the subscription and starts a coroutine, and the coroutine passes the scene name to
 * StartupLoad. The steps share finishedToken_, where zero means nothing is subscribed.
 */
#include "game/flow/IntroVideoPlayer.h"

#include "game/flow/StartupLoad.h"

namespace longhaul {

void IntroVideoPlayer::Start() {
    videoPlayer = GetComponent<VideoPlayer>();
    if (!videoPlayer) {
        Debug::LogError(kNoVideoPlayerLogLine, this);
        return;
    }
    StopListening();
    Ref<IntroVideoPlayer> self = MakeRef(this);
    finishedToken_ = videoPlayer->loopPointReached.Add([self](Ref<VideoPlayer> source) {
        if (self) self->OnVideoFinished(source);
    });
    videoPlayer->Play();
}

void IntroVideoPlayer::OnDestroy() { StopListening(); }

void IntroVideoPlayer::OnVideoFinished(Ref<VideoPlayer>) {
    StopListening();
    StartCoroutine(LoadNextSceneAfterDelay());
}

IEnumerator IntroVideoPlayer::LoadNextSceneAfterDelay() {
    co_yield WaitForSeconds(kDelaySeconds);
    // A single-mode load destroys this object: nothing of it is touched afterwards.
    const std::string scene = nextSceneName;
    StartupLoad::LoadScene(scene);
}

void IntroVideoPlayer::StopListening() {
    // Zeroing the token afterwards makes a repeated call do nothing, as when OnDestroy follows
    // OnVideoFinished.
    if (finishedToken_ != 0 && videoPlayer) videoPlayer->loopPointReached.Remove(finishedToken_);
    finishedToken_ = 0;
}

ENGINE_REFLECT_DEFINE(IntroVideoPlayer, "IntroVideoPlayer", Base<MonoBehaviour>(),
                      Field("nextSceneName", &IntroVideoPlayer::nextSceneName));

}  // namespace longhaul
