#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

// A malformed or unsupported WAV file; the message names the fault.
class WavFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes RIFF/WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit IEEE float, any
// channel count, plain or extensible format chunk. Every size is checked against the buffer.
class WavCodec {
public:
    struct Sound {
        int channels = 0;
        int frequency = 0;
        std::vector<float> samples;  // interleaved, -1..1
    };

    // Largest sample buffer (in bytes of floats) a decode allocates unless told otherwise.
    static constexpr std::size_t kDefaultSampleBudget = std::size_t(256) << 20;

    // Throws WavFormatError, also when the samples would take more than `sampleBudget` bytes.
    static Sound Decode(std::span<const uint8_t> bytes, std::size_t sampleBudget = kDefaultSampleBudget);
};

}  // namespace engine
