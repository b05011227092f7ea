#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/assets/WavCodec.h"
#include "platform/core/Object.h"

namespace engine {

// Sample data of a sound: interleaved floats, `samples()` frames of `channels()` values each.
class AudioClip : public Object {
public:
    // Throws std::invalid_argument unless lengthSamples, channels and frequency are positive.
    AudioClip(std::string name, int lengthSamples, int channels, int frequency, bool stream);
    // Takes the samples of a decoded sound; throws std::invalid_argument unless they are one or
    // more whole frames.
    AudioClip(std::string name, WavCodec::Sound sound);

    static Ref<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency, bool stream) {
        return Object::Create<AudioClip>(std::move(name), lengthSamples, channels, frequency, stream);
    }
    // Decodes a WAV file; throws WavFormatError naming the fault when it is malformed.
    static Ref<AudioClip> FromWav(std::span<const uint8_t> bytes, std::string name = "") {
        return Object::Create<AudioClip>(std::move(name), WavCodec::Decode(bytes));
    }

    // Seconds.
    float length() const { return float(double(samples_) / frequency_); }
    // Frames (samples per channel).
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    bool stream() const { return stream_; }

    // Copy `count` interleaved values starting at frame `offsetSamples`, wrapping around to the
    // start of the clip at its end. False (nothing copied, an error logged) when the offset is
    // outside the clip.
    bool GetData(float* data, size_t count, int offsetSamples) const;
    bool GetData(std::vector<float>& data, int offsetSamples) const {
        return GetData(data.data(), data.size(), offsetSamples);
    }
    bool SetData(std::span<const float> data, int offsetSamples);

    // Whether the sound device holds the clip's data. A clip is loaded when made; unloading
    // frees the device's copy, and a source's Play loads it again.
    bool loaded() const { return loaded_; }
    void LoadAudioData() { loaded_ = true; }
    void UnloadAudioData() { loaded_ = false; }

private:
    bool ValidOffset(int offsetSamples, const char* operation) const;

    int samples_;
    int channels_;
    int frequency_;
    bool stream_;
    bool loaded_ = true;
    std::vector<float> data_;
};

}  // namespace engine
