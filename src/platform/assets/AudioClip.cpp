/*
 * Holds a sound as interleaved floats and copies ranges of it in and out. Both constructors refuse
 * input that is not at least one whole frame, so data_ is not empty and holds exactly samples_ *
 * channels_ values. GetData and SetData rely on that: they turn a frame offset into a value index
 * and step through data_ in a circle.
 */
#include "platform/assets/AudioClip.h"

#include <climits>
#include <stdexcept>
#include <string>

#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {

AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency, bool stream)
    : samples_(lengthSamples), channels_(channels), frequency_(frequency), stream_(stream) {
    if (lengthSamples <= 0 || channels <= 0 || frequency <= 0) {
        throw std::invalid_argument("AudioClip '" + name + "': length " + std::to_string(lengthSamples) +
                                    ", channels " + std::to_string(channels) + " and frequency " +
                                    std::to_string(frequency) + " must all be positive");
    }
    data_.assign(size_t(lengthSamples) * size_t(channels), 0.0f);
    SetName(std::move(name));
}

AudioClip::AudioClip(std::string name, WavCodec::Sound sound)
    : samples_(0), channels_(sound.channels), frequency_(sound.frequency), stream_(false) {
    const size_t count = sound.samples.size();
    // The channel test comes first because the remainder and division after it would otherwise
    // divide by zero. 88200 values in 2 channels pass and make 44100 frames.
    if (channels_ <= 0 || frequency_ <= 0 || count == 0 || count % size_t(channels_) != 0 ||
        count / size_t(channels_) > size_t(INT_MAX)) {
        throw std::invalid_argument("AudioClip '" + name + "': " + std::to_string(count) + " values are not whole " +
                                    std::to_string(channels_) + "-channel frames at frequency " +
                                    std::to_string(frequency_));
    }
    samples_ = int(count / size_t(channels_));
    data_ = std::move(sound.samples);
    SetName(std::move(name));
}

// An offset equal to the frame count is refused too, even when no values are asked for.
bool AudioClip::ValidOffset(int offsetSamples, const char* operation) const {
    if (offsetSamples >= 0 && offsetSamples < samples_) return true;
    Debug::LogError(std::string("AudioClip.") + operation + ": offset " + std::to_string(offsetSamples) +
                        " is outside the " + std::to_string(samples_) + " samples of clip '" + name() + "'",
                    this);
    return false;
}

bool AudioClip::GetData(float* data, size_t count, int offsetSamples) const {
    if (!ValidOffset(offsetSamples, "GetData")) return false;
    size_t at = size_t(offsetSamples) * size_t(channels_);
    for (size_t i = 0; i < count; ++i) {
        data[i] = data_[at];
        // Wrapping allows a count longer than the clip: from frame 3 of a 4-frame stereo clip, 8
        // values come from indices 6, 7 and then 0 to 5.
        if (++at == data_.size()) at = 0;
    }
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (!ValidOffset(offsetSamples, "SetData")) return false;
    size_t at = size_t(offsetSamples) * size_t(channels_);
    for (float value : data) {
        data_[at] = value;
        // Data longer than the clip wraps onto values written earlier in the same call, so the
        // later ones win.
        if (++at == data_.size()) at = 0;
    }
    return true;
}

ENGINE_REFLECT_DEFINE(AudioClip, EngineType("AudioClip"), Base<Object>());

}  // namespace engine
