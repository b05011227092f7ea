/*
 * Plays sources through an OpenAL device that writes to a wave file, then measures the decoded
 * samples for loudness, frequency, silence and channel balance. Most cases go through RenderSteps,
 * which opens the device, runs timed actions on the scene, closes the device, clears the scene and
 * decodes the file; the cases about voices question an open device directly. The configuration
 * must be on disk and named in the environment before the first device opens, and the device must
 * be gone before its file is read. Both fixtures share one folder and one wave file path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <thread>

#include "platform/assets/WavCodec.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/window/OpenAlAudio.h"
#include "support/PlatformFixture.h"

namespace engine::test {
namespace {

// The device and the clips share this rate, so at pitch 1 a clip sample matches an output sample,
// and sample counts divide by it to give seconds.
constexpr int kRate = 44100;
// A sine of this peak has an RMS of 0.8 / sqrt(2), about 0.566, the base of the level checks.
constexpr float kAmplitude = 0.8f;

// OpenAL writes its mono output to a wave file instead of a sound card; the configuration is
// read once per process, before the first device opens.
class OpenAlAudioTest : public PlatformTest {
protected:
    // The process id keeps test processes that run at the same time from overwriting each other's
    // configuration and output.
    static std::filesystem::path Folder() {
        return std::filesystem::temp_directory_path() / ("longhaul-openal-" + std::to_string(::getpid()));
    }
    static std::filesystem::path WaveFile() { return Folder() / "out.wav"; }

    static void SetUpTestSuite() {
        std::filesystem::create_directories(Folder());
        const std::filesystem::path conf = Folder() / "alsoft.conf";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the variable below points OpenAL at the file.
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
                            << kRate << "\n[wave]\nfile = " << WaveFile().string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    // The stereo fixture inherits this, so each suite has to create the folder again in its own
    // setup.
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }

    // A one-second sine that loops seamlessly.
    static Ref<AudioClip> Sine(float frequency) {
        WavCodec::Sound sound;
        sound.channels = 1;
        sound.frequency = kRate;
        // A whole number of hertz completes whole cycles in the one second, 440 of them for 440
        // Hz, so the last sample leads back into the first. A fractional frequency would jump at
        // the loop point.
        for (int i = 0; i < kRate; ++i)
            sound.samples.push_back(kAmplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * float(i) / kRate));
        return Object::Create<AudioClip>("sine", std::move(sound));
    }
    // The source is returned without being started: callers adjust it first and then call Play().
    // Because it loops, it sounds for as long as a step lasts.
    static Ref<AudioSource> Speaker(const Vector3& position, float volume) {
        Ref<GameObject> object = GameObject::Create("Speaker");
        object->transform()->SetPosition(position);
        Ref<AudioSource> source = object->AddComponent<AudioSource>();
        source->clip = Sine(440.0f);
        source->loop = true;
        source->volume = volume;
        return source;
    }

    // Returns null after recording a failure, so callers must test the result. ASSERT_TRUE cannot
    // be used here because it returns from a void function only.
    std::unique_ptr<OpenAlAudio> OpenDevice() {
        std::string error;
        std::unique_ptr<OpenAlAudio> audio = OpenAlAudio::Open(error);
        EXPECT_TRUE(audio) << error;
        return audio;
    }

    // An empty action is allowed and simply lets the device play on for the given seconds.
    struct Step {
        std::function<void()> action;
        double seconds;
    };
    // Runs each step's action, hands the records to the device and lets it play for the step's
    // seconds; returns everything the device wrote.
    WavCodec::Sound RenderSteps(const std::vector<Step>& steps) {
        {
            // The inner scope destroys the device before the file is opened below, so the
            // recording is finished when it is read.
            std::unique_ptr<OpenAlAudio> audio = OpenDevice();
            // Leaving here skips the scene cleanup, which is harmless because no action has run
            // yet.
            if (!audio) return {};
            for (const Step& step : steps) {
                if (step.action) step.action();
                // The action comes first, so this update already sees its changes; the sleep then
                // gives the device real time in which to write them.
                audio->Update();
                std::this_thread::sleep_for(std::chrono::duration<double>(step.seconds));
            }
            audio->Update();
        }
        // The next rendering starts from an empty scene.
        for (const Ref<AudioSource>& source : Object::FindObjectsOfType<AudioSource>(true))
            Object::DestroyImmediate(source->gameObject());
        // A camera left behind would still carry the main camera tag, and the next rendering could
        // place its listener there.
        for (const Ref<Camera>& camera : Object::FindObjectsOfType<Camera>(true))
            Object::DestroyImmediate(camera->gameObject());
        std::ifstream file(WaveFile(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        WavCodec::Sound sound = WavCodec::Decode(bytes);
        // Frequency() turns samples into seconds with kRate, so a device that ignored the
        // configured rate would distort its result.
        EXPECT_EQ(sound.frequency, kRate);
        return sound;
    }

    // The mono samples the device wrote while the records `setup` made played for `seconds`,
    // without the silence before the first voice started and after the last one ended.
    std::vector<float> Render(const std::function<void()>& setup, double seconds) {
        WavCodec::Sound sound = RenderSteps({{setup, seconds}});
        // The helpers below treat the samples as one signal; interleaved channels would spoil the
        // zero crossings.
        EXPECT_EQ(sound.channels, 1);
        return Trimmed(sound.samples);
    }
    // Keeps everything between the first and last loud sample, quiet ones inside included: {0, 0,
    // 0.5, 0, 0.3, 0} becomes {0.5, 0, 0.3}. The base() of the reverse iterator already points one
    // past the last loud sample. With no loud sample, first is the end and last the beginning,
    // which gives an empty result.
    static std::vector<float> Trimmed(const std::vector<float>& s) {
        const auto loud = [](float v) { return std::abs(v) > 1e-3f; };
        const auto first = std::find_if(s.begin(), s.end(), loud);
        const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
        if (first >= last) return {};
        return {first, last};
    }
    // The largest magnitude within `count` samples from `from`.
    static float Peak(const std::vector<float>& s, std::size_t from, std::size_t count) {
        // The range is cut at the end of the samples, and an empty range gives 0.
        float peak = 0.0f;
        for (std::size_t i = from; i < std::min(s.size(), from + count); ++i) peak = std::max(peak, std::abs(s[i]));
        return peak;
    }
    // The ratio is one of amplitudes, hence the factor 20: 0.1 gives -20. It must be above zero,
    // which callers assert beforehand.
    static double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

    // Silence that was trimmed to nothing gives 0 rather than a division by zero.
    static double Rms(const std::vector<float>& s) {
        double sum = 0.0;
        for (float v : s) sum += double(v) * v;
        return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
    }
    // Counts the steps from below zero to zero or above, one per cycle of a sine, and divides by
    // the length in seconds. A cycle cut off at either end shifts the result by about 1 Hz over a
    // second, well within the 2% the tests allow.
    static double Frequency(const std::vector<float>& s) {
        int rising = 0;
        for (std::size_t i = 1; i < s.size(); ++i) rising += s[i - 1] < 0.0f && s[i] >= 0.0f;
        return s.empty() ? 0.0 : rising / (double(s.size()) / kRate);
    }
};

TEST_F(OpenAlAudioTest, ALoopingClipPlaysAtItsMixedVolumeAndPitch) {
    const double clipRms = kAmplitude / std::numbers::sqrt2;
    // Volume 0.5 directly, and 1.0 through a group chain of 0.5 × 1.0.
    const std::vector<float> direct = Render([] { Speaker(Vector3::zero, 0.5f)->Play(); }, 1.0);
    // Starting the device takes part of the second, so only half of it is required.
    ASSERT_GT(direct.size(), std::size_t(kRate / 2));
    EXPECT_NEAR(Rms(direct), clipRms * 0.5, clipRms * 0.5 * 0.1);
    EXPECT_NEAR(Frequency(direct), 440.0, 440.0 * 0.02);

    const std::vector<float> grouped = Render(
        [] {
            Ref<AudioMixer> mixer = AudioMixer::Create();
            // 10^(-6.0206 / 20) is 0.5. It is set on the master, so it reaches the source only if
            // the gains along the group chain are multiplied.
            mixer->master()->volume = -6.0206f;  // a gain of 0.5
            Ref<AudioMixerGroup> engine = mixer->AddGroup("Engine");
            Ref<AudioSource> source = Speaker(Vector3::zero, 1.0f);
            source->outputAudioMixerGroup = engine;
            source->Play();
        },
        1.0);
    EXPECT_NEAR(Rms(grouped), clipRms * 0.5, clipRms * 0.5 * 0.1);

    const std::vector<float> doubled = Render(
        [] {
            Ref<AudioSource> source = Speaker(Vector3::zero, 0.5f);
            source->pitch = 2.0f;
            source->Play();
        },
        1.0);
    EXPECT_NEAR(Frequency(doubled), 880.0, 880.0 * 0.02);
}

TEST_F(OpenAlAudioTest, APositionalSourceFadesLinearlyFromTheMainCamera) {
    // The listener stands at the main camera; the source is twice its min distance away.
    const auto scene = [](float spatialBlend) {
        Ref<GameObject> eye = GameObject::Create("Eye");
        // The tag marks this camera as the listener's place. From the origin the source would be
        // about 10.8 away, beyond its maximum distance of 8, instead of 4.
        eye->SetTag(std::string(Camera::kMainCameraTag));
        eye->AddComponent<Camera>();
        eye->transform()->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
        Ref<AudioSource> source = Speaker(Vector3(10.0f, 0.0f, 4.0f), 1.0f);
        source->spatialBlend = spatialBlend;
        source->minDistance = 2.0f;
        source->maxDistance = 8.0f;
        source->Play();
    };
    // The same scene without spatial blend is the reference; dividing by it cancels the clip's own
    // level and leaves only the distance gain.
    const double flat = Rms(Render([&] { scene(0.0f); }, 0.6));
    const double placed = Rms(Render([&] { scene(1.0f); }, 0.6));
    // Linear between the two distances: (8 - 4) / (8 - 2) = 2/3.
    const double expected = OpenAlAudio::LinearDistanceGain(4.0f, 2.0f, 8.0f);
    EXPECT_NEAR(expected, 2.0 / 3.0, 1e-6);
    ASSERT_GT(flat, 0.0);
    EXPECT_NEAR(placed / flat, expected, expected * 0.1);
}

TEST_F(OpenAlAudioTest, AFullPoolGivesTheQuietestVoiceToALouderSource) {
    // The device is opened directly because the case asks which sources hold a voice, not what was
    // written.
    std::unique_ptr<OpenAlAudio> audio = OpenDevice();
    ASSERT_TRUE(audio);
    std::vector<Ref<AudioSource>> crowd;
    for (int i = 0; i < OpenAlAudio::kVoices; ++i) {
        // The crowd loops, so no voice falls free by itself while the case runs.
        crowd.push_back(Speaker(Vector3::zero, 0.5f));
        crowd.back()->Play();
    }
    // Makes one voice the single quietest, so it is known which one has to give way.
    crowd[7]->volume = 0.2f;
    audio->Update();
    ASSERT_EQ(audio->activeVoices(), OpenAlAudio::kVoices);

    // At 0.1 it is below even the 0.2 of crowd[7], so no voice may be taken for it.
    Ref<AudioSource> whisper = Speaker(Vector3::zero, 0.1f);
    whisper->Play();
    audio->Update();
    EXPECT_FALSE(audio->Sounding(*whisper)) << "the quietest newcomer yields";
    EXPECT_TRUE(audio->Sounding(*crowd[7]));

    Ref<AudioSource> shout = Speaker(Vector3::zero, 0.9f);
    shout->Play();
    audio->Update();
    EXPECT_TRUE(audio->Sounding(*shout));
    EXPECT_FALSE(audio->Sounding(*crowd[7])) << "the quietest voice yields to a louder one";
    EXPECT_EQ(audio->activeVoices(), OpenAlAudio::kVoices);

    // Stopped, paused, disabled and destroyed sources.
    crowd[0]->Stop();
    crowd[1]->Pause();
    crowd[2]->SetEnabled(false);
    Object::DestroyImmediate(crowd[3]->gameObject());
    audio->Update();
    EXPECT_FALSE(audio->Sounding(*crowd[0]));
    EXPECT_TRUE(audio->Sounding(*crowd[1])) << "a paused source keeps its voice";
    EXPECT_FALSE(audio->Sounding(*crowd[2]));
    // The stopped, disabled and destroyed sources give up three voices. The count also shows that
    // whisper and crowd[7], still without a voice, do not move into the freed ones.
    EXPECT_EQ(audio->activeVoices(), OpenAlAudio::kVoices - 3);
    crowd[2]->SetEnabled(true);
    audio->Update();
    EXPECT_TRUE(audio->Sounding(*crowd[2])) << "enabled again, a playing source plays";
}

TEST_F(OpenAlAudioTest, AClipThatCannotPlayIsReportedOnceAndStaysSilent) {
    std::unique_ptr<OpenAlAudio> audio = OpenDevice();
    ASSERT_TRUE(audio);
    Ref<AudioSource> source = Speaker(Vector3::zero, 1.0f);
    // Six channels make the clip unplayable here; its name lets the log check below count only
    // errors about it.
    source->clip = AudioClip::Create("surround-horn", 100, 6, kRate, false);
    source->Play();
    audio->Update();
    // A second Play() is a new attempt with the same clip, which must not log the error again.
    source->Play();
    audio->Update();
    EXPECT_FALSE(audio->Sounding(*source));
    EXPECT_EQ(CountLog(LogType::Error, "surround-horn"), 1);
    EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(OpenAlAudioTest, AGroupAtMinusTwentyDecibelsWritesTwentyDecibelsLower) {
    const auto through = [](float groupDecibels) {
        // The level is captured by value because the returned setup runs after the outer call has
        // ended.
        return [groupDecibels] {
            Ref<AudioMixer> mixer = AudioMixer::Create();
            Ref<AudioMixerGroup> group = mixer->AddGroup("Effects");
            group->volume = groupDecibels;
            Ref<AudioSource> source = Speaker(Vector3::zero, 0.5f);
            source->outputAudioMixerGroup = group;
            source->Play();
        };
    };
    const double level = Rms(Render(through(0.0f), 0.6));
    // The lowered peak is about 0.8 * 0.5 * 0.1 = 0.04, still far above the 0.001 under which
    // Trimmed() counts a sample as silent.
    const double lowered = Rms(Render(through(-20.0f), 0.6));
    ASSERT_GT(level, 0.0);
    ASSERT_GT(lowered, 0.0);
    EXPECT_NEAR(Decibels(lowered / level), -20.0, 0.5);
}

// A clip whose loudness rises steadily over its second: where it goes on after a pause shows
// whether it resumed or started over.
TEST_F(OpenAlAudioTest, APausedVoiceResumesWhereItStopped) {
    WavCodec::Sound rising;
    rising.channels = 1;
    rising.frequency = kRate;
    for (int i = 0; i < kRate; ++i) {
        // After 0.4 s the envelope stands at 0.1 + 0.8 * 0.4 = 0.42, clearly apart from the 0.1 of
        // a fresh start.
        const float envelope = 0.1f + 0.8f * float(i) / kRate;
        rising.samples.push_back(envelope * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * float(i) / kRate));
    }
    // Declared outside the steps because the later ones pause and resume the source that the first
    // one makes.
    Ref<AudioSource> source;
    const WavCodec::Sound sound = RenderSteps({
        {[&] {
             source = Speaker(Vector3::zero, 1.0f);
             source->clip = Object::Create<AudioClip>("rising", std::move(rising));
             source->loop = false;
             source->Play();
         },
         0.4},
        {[&] { source->Pause(); }, 0.3},
        {[&] { source->UnPause(); }, 0.2},
    });
    // Without trimming, the silence before the start or after the end could be longer than the
    // pause and be taken for it.
    const std::vector<float> written = Trimmed(sound.samples);
    ASSERT_FALSE(written.empty());
    // The pause is the longest silent run; the signal before and after it.
    const auto silentRun = [&] {
        // Counts quiet samples in a row and keeps the longest run as a begin and an end one past
        // it: loud, three quiet, loud gives (1, 4). The sine's zero crossings make only very short
        // runs.
        std::size_t best = 0, bestEnd = 0, run = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            run = std::abs(written[i]) <= 1e-3f ? run + 1 : 0;
            if (run > best) best = run, bestEnd = i + 1;
        }
        return std::pair(bestEnd - best, bestEnd);
    }();
    // A tenth of a second is far longer than a zero crossing and leaves room for timing around the
    // requested 0.3 s.
    ASSERT_GT(silentRun.second - silentRun.first, std::size_t(kRate / 10)) << "no pause was written";
    // 44100 / 440 is cut to 100, and the 1 rounds it up to 101, so two periods of samples are sure
    // to contain a crest for Peak() to find.
    const std::size_t period = kRate / 440 + 1;
    const float before = Peak(written, silentRun.first - 2 * period, 2 * period);
    const float after = Peak(written, silentRun.second, 2 * period);
    EXPECT_GT(before, 0.3f) << "it played for a while before the pause";
    // Within two periods the envelope moves by less than 0.01; starting over would give 0.1.
    EXPECT_NEAR(after, before, 0.03f);
}

TEST_F(OpenAlAudioTest, TwoOverlappingOneShotsAreTwiceAsLoudAsOne) {
    const auto shots = [](int count) {
        return [count] {
            Ref<AudioSource> source = Speaker(Vector3::zero, 1.0f);
            // Without the looping clip from Speaker(), only the one-shots are heard.
            source->clip = nullptr;
            const Ref<AudioClip> clip = Sine(440.0f);
            // Both shots are handed over in the same update and must run in phase for their
            // amplitudes to add up: 0.8 * 0.4 = 0.32 each, 0.64 together, which stays below full
            // scale and is not clipped.
            for (int i = 0; i < count; ++i) source->PlayOneShot(clip, 0.4f);
        };
    };
    const double one = Rms(Render(shots(1), 0.6));
    const double two = Rms(Render(shots(2), 0.6));
    ASSERT_GT(one, 0.0);
    EXPECT_NEAR(two / one, 2.0, 0.2);
}

TEST_F(OpenAlAudioTest, ASnapshotFadingTheMusicOutEndsInSilence) {
    // The mixer and the snapshot outlive the first step because the second one starts the
    // transition.
    Ref<AudioMixer> mixer;
    Ref<AudioMixerSnapshot> quiet;
    const WavCodec::Sound sound = RenderSteps({
        {[&] {
             mixer = AudioMixer::Create();
             Ref<AudioMixerGroup> music = mixer->AddGroup("Music");
             quiet = mixer->AddSnapshot("World");
             // A gain of 0.0001, which brings the music's peak of 0.64 down to 0.000064, far under
             // the limit checked at the end.
             quiet->SetLevel(music, -80.0f);
             Ref<AudioSource> source = Speaker(Vector3::zero, 0.8f);
             source->outputAudioMixerGroup = music;
             source->Play();
         },
         0.3},
        {[&] {
             quiet->TransitionTo(0.5f);
             // 30 frames of 0.02 s make 0.6 s against a fade of 0.5 s. They run inside the action,
             // so the device update that follows already sees the final level.
             Frames(30, 0.02);  // past the end of the fade
         },
         0.3},
    });
    // Also guards the iterator arithmetic below, which steps back 8820 samples from the end.
    ASSERT_GT(sound.samples.size(), std::size_t(kRate / 2));
    EXPECT_GT(Rms(Trimmed(sound.samples)), 0.05) << "the music played before the fade";
    const std::vector<float> end(sound.samples.end() - kRate / 5, sound.samples.end());
    EXPECT_LT(Peak(end, 0, end.size()), 2e-3f) << "the last 0.2 s are silent";
}

// The stereo configuration is read once per process: CTest runs each case in a process of its
// own; run together with the mono cases, this one reports itself skipped.
class OpenAlStereoTest : public OpenAlAudioTest {
protected:
    // Hides the mono setup, so a process that runs only this suite never sees the mono
    // configuration.
    static void SetUpTestSuite() {
        std::filesystem::create_directories(Folder());
        const std::filesystem::path conf = Folder() / "alsoft-stereo.conf";
        // The wave file path is the same as in the mono configuration, so when that one was read
        // first the recording is still found and its channel count shows it.
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = "
                            << kRate << "\n[wave]\nfile = " << WaveFile().string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
};

TEST_F(OpenAlStereoTest, ASourceToTheListenersRightIsLouderInTheRightChannel) {
    const auto scene = [](float side) {
        return [side] {
            Ref<GameObject> eye = GameObject::Create("Eye");
            eye->SetTag(std::string(Camera::kMainCameraTag));
            eye->AddComponent<Camera>();
            // Only the sign of x differs between the two runs. The distance stays 3, so the
            // distance gain is equal and just the panning changes.
            Ref<AudioSource> source = Speaker(Vector3(side * 3.0f, 0.0f, 0.0f), 1.0f);
            source->spatialBlend = 1.0f;
            source->minDistance = 1.0f;
            source->maxDistance = 50.0f;
            source->Play();
        };
    };
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "right" : "left");
        const WavCodec::Sound sound = RenderSteps({{scene(side), 0.5}});
        if (sound.channels != 2) GTEST_SKIP() << "the device was opened in mono earlier in this process";
        std::vector<float> left, right;
        // Samples are interleaved, left at even and right at odd positions; the bound drops a last
        // sample without a partner. The silence at the ends is left in, as it lowers both levels
        // by the same factor.
        for (std::size_t i = 0; i + 1 < sound.samples.size(); i += 2) {
            left.push_back(sound.samples[i]);
            right.push_back(sound.samples[i + 1]);
        }
        const double l = Rms(left), r = Rms(right);
        ASSERT_GT(l + r, 0.0);
        // Testing both sides with mirrored conditions catches swapped channels and a channel that
        // is simply louder throughout. The factor 1.5 is about 3.5 dB.
        if (side > 0) EXPECT_GT(r, 1.5 * l);
        else EXPECT_GT(l, 1.5 * r);
    }
}

}  // namespace
}  // namespace engine::test
