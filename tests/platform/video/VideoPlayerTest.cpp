/*
 * Runs a video player on clips that have only a length, and checks when it reports an end, what
 * time it shows and whether it still plays. A helper builds each player and hooks its end event to
 * a counter in the fixture. The tests then advance the clock or single frames and compare that
 * counter with the player's state.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "platform/video/VideoPlayer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class VideoPlayerTest : public test::PlatformTest {
protected:
    // Clip and flags are set after AddComponent, so the tests count on play-on-awake waiting until
    // frames advance.
    Ref<VideoPlayer> MakePlayer(double length, bool looping = false, bool playOnAwake = true) {
        auto clip = ScriptableObject::CreateInstance<VideoClip>();
        clip->length = length;
        Ref<VideoPlayer> player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
        player->clip = clip;
        player->isLooping = looping;
        player->playOnAwake = playOnAwake;
        player->loopPointReached.Add([this](Ref<VideoPlayer>) { ++ends; });
        return player;
    }
    int ends = 0;
};

TEST_F(VideoPlayerTest, AClipReportsItsEndOnceAfterItsLength) {
    Ref<VideoPlayer> player = MakePlayer(2.0);
    Seconds(1.9);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(player->isPlaying());
    // 1.9 + 0.2 = 2.1 s passes the 2 s length, yet the time must stop at exactly 2.0.
    Seconds(0.2);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 2.0);
    Seconds(5);
    EXPECT_EQ(ends, 1) << "a clip that is not looping ends once";
}

TEST_F(VideoPlayerTest, ALoopingClipReportsEveryPassAndKeepsPlaying) {
    Ref<VideoPlayer> player = MakePlayer(1.0, true);
    // Ends fall at 1, 2 and 3 s; the extra 0.05 s leaves the fourth pass under way.
    Seconds(3.05);
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, PlaybackFollowsRealTimeNotTheGameTimeScale) {
    MakePlayer(1.0);
    Time::SetTimeScale(0);
    Seconds(1.1);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, PauseHoldsTheTimeStopRewindsAndAZeroLengthClipEndsOnItsFirstFrame) {
    Ref<VideoPlayer> player = MakePlayer(1.0, false, false);
    Frames(3);
    EXPECT_FALSE(player->isPlaying()) << "not played on awake";
    player->Play();
    Seconds(0.5);
    player->Pause();
    const double held = player->time();
    Seconds(2);
    EXPECT_EQ(player->time(), held);
    EXPECT_EQ(ends, 0);
    player->Stop();
    EXPECT_EQ(player->time(), 0.0);

    // Shortens the clip the player already holds, so Play must read the length anew.
    player->clip->length = 0.0;
    player->Play();
    Frames(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, WithoutAClipNothingPlays) {
    Ref<VideoPlayer> player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    player->Play();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(CountLog(LogType::Error, "no clip"), 1);
}

TEST_F(VideoPlayerTest, AHandlerMayDestroyThePlayer) {
    Ref<VideoPlayer> player = MakePlayer(0.5);
    // Added after the counting handler, this destroys the player while its event is still being
    // raised.
    player->loopPointReached.Add([](Ref<VideoPlayer> p) { Object::DestroyImmediate(p->gameObject()); });
    Seconds(1);
    EXPECT_FALSE(player);
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace engine
