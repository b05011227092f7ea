#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/BackEnds.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace engine {

class AudioClip;
class AudioSource;

// Plays the audio source records through OpenAL: every frame each enabled source drives one
// voice of a fixed pool (and each one-shot one more) with its mixed volume, pitch, looping and
// paused state. A source with a spatial blend above 0 is heard from its position with the
// listener at the main camera, attenuated linearly between its min and max distance. When the
// pool is full the quietest voice yields. Clips become buffers on first use; a clip that cannot
// play (more than two channels) is reported once and stays silent.
class OpenAlAudio final : public AudioBackEnd {
public:
    static constexpr int kVoices = 64;

    // Opens the default output device; null with `error` set when there is none.
    static std::unique_ptr<OpenAlAudio> Open(std::string& error);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    void Update() override;

    // The device's name, as the driver reports it.
    std::string deviceName() const;
    // Voices sounding (playing or paused) after the last Update.
    int activeVoices() const;
    // Whether the source's own voice (not its one-shots) is sounding.
    bool Sounding(const AudioSource& source) const;

    // The linear distance model's gain at `distance` from a source heard fully up to `minDistance`
    // and silent from `maxDistance` on.
    static float LinearDistanceGain(float distance, float minDistance, float maxDistance);

private:
    struct Voice {
        uint32_t source = 0;
        int owner = 0;          // the audio source's instance id; 0 when free
        bool oneShot = false;
        bool positional = false;
        float gain = 0.0f;      // as heard at the listener, for choosing who yields
    };
    struct SourceState {
        std::size_t seenPlays = 0;
        bool seen = false;      // touched by the current Update
        bool active = false;    // active and enabled at the last Update
        int voice = -1;         // the source's own voice (one-shots have their own)
    };

    OpenAlAudio() = default;
    uint32_t BufferFor(const AudioClip& clip);
    // A free voice, or the quietest one when it is quieter than `gain`; -1 when none yields.
    int TakeVoice(float gain);
    void FreeVoice(int index);
    void StartVoice(int index, const AudioSource& source, const AudioClip& clip, float volume, float pitch,
                    bool loop, bool oneShot);
    void PlaceVoice(Voice& voice, const AudioSource& source, float volume);
    float HeardGain(const AudioSource& source, float volume) const;

    ALCdevice_struct* device_ = nullptr;
    ALCcontext_struct* context_ = nullptr;
    std::vector<Voice> voices_;
    std::unordered_map<int, SourceState> sources_;  // by the audio source's instance id
    std::unordered_map<int, uint32_t> buffers_;     // by the clip's instance id; 0 for a bad clip
    float listener_[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace engine
