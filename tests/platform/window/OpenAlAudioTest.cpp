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

constexpr int kRate = 44100;
constexpr float kAmplitude = 0.8f;

// OpenAL writes its mono output to a wave file instead of a sound card; the configuration is
// read once per process, before the first device opens.
class OpenAlAudioTest : public PlatformTest {
protected:
    static std::filesystem::path Folder() {
        return std::filesystem::temp_directory_path() / ("longhaul-openal-" + std::to_string(::getpid()));
    }
    static std::filesystem::path WaveFile() { return Folder() / "out.wav"; }

    static void SetUpTestSuite() {
        std::filesystem::create_directories(Folder());
        const std::filesystem::path conf = Folder() / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
                            << kRate << "\n[wave]\nfile = " << WaveFile().string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }

    // A one-second sine that loops seamlessly.
    static Ref<AudioClip> Sine(float frequency) {
        WavCodec::Sound sound;
        sound.channels = 1;
        sound.frequency = kRate;
        for (int i = 0; i < kRate; ++i)
            sound.samples.push_back(kAmplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * float(i) / kRate));
        return Object::Create<AudioClip>("sine", std::move(sound));
    }
    static Ref<AudioSource> Speaker(const Vector3& position, float volume) {
        Ref<GameObject> object = GameObject::Create("Speaker");
        object->transform()->SetPosition(position);
        Ref<AudioSource> source = object->AddComponent<AudioSource>();
        source->clip = Sine(440.0f);
        source->loop = true;
        source->volume = volume;
        return source;
    }

    std::unique_ptr<OpenAlAudio> OpenDevice() {
        std::string error;
        std::unique_ptr<OpenAlAudio> audio = OpenAlAudio::Open(error);
        EXPECT_TRUE(audio) << error;
        return audio;
    }

    // The samples the device wrote while the records `setup` made played for `seconds`, without
    // the silence before the first voice started.
    std::vector<float> Render(const std::function<void()>& setup, double seconds) {
        std::unique_ptr<OpenAlAudio> audio = OpenDevice();
        if (!audio) return {};
        setup();
        audio->Update();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        audio->Update();
        audio.reset();
        // The next rendering starts from an empty scene.
        for (const Ref<AudioSource>& source : Object::FindObjectsOfType<AudioSource>(true))
            Object::DestroyImmediate(source->gameObject());
        for (const Ref<Camera>& camera : Object::FindObjectsOfType<Camera>(true))
            Object::DestroyImmediate(camera->gameObject());
        std::ifstream file(WaveFile(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        WavCodec::Sound sound = WavCodec::Decode(bytes);
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.frequency, kRate);
        std::vector<float>& s = sound.samples;
        const auto loud = [](float v) { return std::abs(v) > 1e-3f; };
        const auto first = std::find_if(s.begin(), s.end(), loud);
        const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
        if (first >= last) return {};
        return {first, last};
    }

    static double Rms(const std::vector<float>& s) {
        double sum = 0.0;
        for (float v : s) sum += double(v) * v;
        return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
    }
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
    ASSERT_GT(direct.size(), std::size_t(kRate / 2));
    EXPECT_NEAR(Rms(direct), clipRms * 0.5, clipRms * 0.5 * 0.1);
    EXPECT_NEAR(Frequency(direct), 440.0, 440.0 * 0.02);

    const std::vector<float> grouped = Render(
        [] {
            Ref<AudioMixer> mixer = AudioMixer::Create();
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
        eye->SetTag(std::string(Camera::kMainCameraTag));
        eye->AddComponent<Camera>();
        eye->transform()->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
        Ref<AudioSource> source = Speaker(Vector3(10.0f, 0.0f, 4.0f), 1.0f);
        source->spatialBlend = spatialBlend;
        source->minDistance = 2.0f;
        source->maxDistance = 8.0f;
        source->Play();
    };
    const double flat = Rms(Render([&] { scene(0.0f); }, 0.6));
    const double placed = Rms(Render([&] { scene(1.0f); }, 0.6));
    const double expected = OpenAlAudio::LinearDistanceGain(4.0f, 2.0f, 8.0f);
    EXPECT_NEAR(expected, 2.0 / 3.0, 1e-6);
    ASSERT_GT(flat, 0.0);
    EXPECT_NEAR(placed / flat, expected, expected * 0.1);
}

TEST_F(OpenAlAudioTest, AFullPoolGivesTheQuietestVoiceToALouderSource) {
    std::unique_ptr<OpenAlAudio> audio = OpenDevice();
    ASSERT_TRUE(audio);
    std::vector<Ref<AudioSource>> crowd;
    for (int i = 0; i < OpenAlAudio::kVoices; ++i) {
        crowd.push_back(Speaker(Vector3::zero, 0.5f));
        crowd.back()->Play();
    }
    crowd[7]->volume = 0.2f;
    audio->Update();
    ASSERT_EQ(audio->activeVoices(), OpenAlAudio::kVoices);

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
    EXPECT_EQ(audio->activeVoices(), OpenAlAudio::kVoices - 3);
    crowd[2]->SetEnabled(true);
    audio->Update();
    EXPECT_TRUE(audio->Sounding(*crowd[2])) << "enabled again, a playing source plays";
}

TEST_F(OpenAlAudioTest, AClipThatCannotPlayIsReportedOnceAndStaysSilent) {
    std::unique_ptr<OpenAlAudio> audio = OpenDevice();
    ASSERT_TRUE(audio);
    Ref<AudioSource> source = Speaker(Vector3::zero, 1.0f);
    source->clip = AudioClip::Create("surround-horn", 100, 6, kRate, false);
    source->Play();
    audio->Update();
    source->Play();
    audio->Update();
    EXPECT_FALSE(audio->Sounding(*source));
    EXPECT_EQ(CountLog(LogType::Error, "surround-horn"), 1);
    EXPECT_EQ(audio->activeVoices(), 0);
}

}  // namespace
}  // namespace engine::test
