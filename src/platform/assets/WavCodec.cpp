/*
 * Turns a WAV file in memory into interleaved float samples, throwing WavFormatError at the first
 * fault. Decode checks the RIFF header, then walks the chunks, noting the format and the place of
 * the sample data without copying it. Only after the walk does it check the two against each other
 * and the budget, allocate the output and convert sample by sample. The chunks may therefore come
 * in either order.
 */
#include "platform/assets/WavCodec.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/io/ReadProbe.h"

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Reads little-endian whatever the host's byte order: 44 AC 00 00 in hex gives 44100. The casts
// come before the shifts so that a high top byte does not shift into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk id for messages, with anything unprintable shown as '?'.
std::string IdText(const uint8_t* p) {
    std::string id(reinterpret_cast<const char*>(p), 4);
    for (char& c : id)
        if (c < 0x20 || c > 0x7E) c = '?';
    return "'" + id + "'";
}

// Marked noreturn, so code after a failed check can rely on the condition holding.
[[noreturn]] void Fail(const std::string& message) { throw WavFormatError("WAV: " + message); }

struct Format {
    uint16_t code = 0;
    int channels = 0;
    int frequency = 0;
    int bits = 0;
};

// Validates the fmt chunk so that Decode can divide by the frame size: channels is above 0 and
// bits is a multiple of 8. The caller must have checked that `size` bytes are present at p.
Format ReadFormat(const uint8_t* p, uint32_t size) {
    if (size < 16) Fail("fmt chunk is " + std::to_string(size) + " bytes, needs at least 16");
    Format f;
    f.code = U16(p);
    f.channels = U16(p + 2);
    const uint32_t rate = U32(p + 4);
    const uint16_t blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    // The extensible form keeps the real sample format in its sub-format id, so code is replaced
    // before the checks below judge it.
    if (f.code == kFormatExtensible) {
        if (size < 40) Fail("extensible fmt chunk is " + std::to_string(size) + " bytes, needs 40");
        f.code = U16(p + 24);  // first two bytes of the sub-format id
    }
    if (f.code != kFormatPcm && f.code != kFormatFloat) Fail("unsupported sample format " + std::to_string(f.code));
    if (f.code == kFormatPcm && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
        Fail("unsupported PCM sample size of " + std::to_string(f.bits) + " bits");
    if (f.code == kFormatFloat && f.bits != 32) Fail("unsupported float sample size of " + std::to_string(f.bits) + " bits");
    if (f.channels == 0) Fail("no channels");
    if (rate == 0 || rate > uint32_t(INT_MAX)) Fail("bad sample rate " + std::to_string(rate));
    f.frequency = int(rate);
    // A frame is one sample for each channel, so 2 channels of 16 bits need a block align of 4.
    if (blockAlign != f.channels * (f.bits / 8))
        Fail("block align " + std::to_string(blockAlign) + " does not match " + std::to_string(f.channels) +
             " channels of " + std::to_string(f.bits) + " bits");
    return f;
}

float ReadSample(const uint8_t* p, const Format& f) {
    switch (f.bits) {
        // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
        // 0.9921875.
        case 8: return (float(p[0]) - 128.0f) / 128.0f;
        case 16: return float(int16_t(U16(p))) / 32768.0f;
        case 24: {
            int32_t v = int32_t(p[0] | p[1] << 8 | p[2] << 16);
            // Extends the sign of a 24-bit value by hand: FF FF FF reads as 16777215 and becomes
            // -1.
            if (v & 0x800000) v -= 0x1000000;
            return float(v) / 8388608.0f;
        }
        default:
            if (f.code == kFormatFloat) {
                float v;
                const uint32_t bits = U32(p);
                // Copies the bit pattern unchanged; float samples are neither scaled nor clamped.
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
            return float(double(int32_t(U32(p))) / 2147483648.0);
    }
}

}  // namespace

WavCodec::Sound WavCodec::Decode(std::span<const uint8_t> bytes, std::size_t sampleBudget) {
    const uint8_t* data = bytes.data();
    if (bytes.size() < 12) Fail("file is " + std::to_string(bytes.size()) + " bytes, too short for a header");
    if (!IsId(data, "RIFF")) Fail("not a RIFF file (starts with " + IdText(data) + ")");
    if (!IsId(data + 8, "WAVE")) Fail("RIFF form is " + IdText(data + 8) + ", not 'WAVE'");
    const uint32_t riffSize = U32(data + 4);
    // The RIFF size counts the 4-byte form id but not the 8 bytes before it. The length check
    // above keeps bytes.size() - 8 from wrapping below zero.
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        Fail("RIFF size " + std::to_string(riffSize) + " does not fit the " + std::to_string(bytes.size()) + "-byte file");
    const size_t end = size_t(riffSize) + 8;  // bytes after the RIFF form are ignored

    Format format;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    // pos never passes end, because each size is checked against what remains, so end - pos cannot
    // wrap. Chunks with other ids are skipped.
    for (size_t pos = 12; pos < end;) {
        if (end - pos < 8) Fail("truncated chunk header at byte " + std::to_string(pos));
        const uint8_t* header = data + pos;
        const uint32_t size = U32(header + 4);
        pos += 8;
        if (size > end - pos)
            Fail("chunk " + IdText(header) + " declares " + std::to_string(size) + " bytes, only " +
                 std::to_string(end - pos) + " remain");
        if (IsId(header, "fmt ")) {
            if (haveFormat) Fail("more than one fmt chunk");
            format = ReadFormat(data + pos, size);
            haveFormat = true;
        } else if (IsId(header, "data")) {
            if (samples) Fail("more than one data chunk");
            samples = data + pos;
            sampleBytes = size;
        }
        pos += size;
        // A 5-byte chunk is followed by one pad byte, so the next header starts 6 bytes on. A
        // missing pad at the very end is accepted.
        if ((size & 1) && pos < end) ++pos;  // chunks are padded to even sizes
    }
    if (!haveFormat) Fail("no fmt chunk");
    if (!samples) Fail("no data chunk");
    const size_t frameBytes = size_t(format.channels) * size_t(format.bits / 8);
    if (sampleBytes == 0) Fail("data chunk holds no samples");
    if (sampleBytes % frameBytes != 0)
        Fail("data chunk of " + std::to_string(sampleBytes) + " bytes is not a whole number of " +
             std::to_string(frameBytes) + "-byte frames");
    // Keeps the number of frames within int.
    if (sampleBytes / frameBytes > size_t(INT_MAX)) Fail("too many samples");

    Sound sound;
    sound.channels = format.channels;
    sound.frequency = format.frequency;
    const size_t step = size_t(format.bits / 8);
    // Size after conversion, not in the file: 1000 bytes of 16-bit samples become 500 floats, or
    // 2000 bytes. It is compared with the budget before the resize allocates anything.
    const size_t decodedBytes = sampleBytes / step * sizeof(float);
    if (decodedBytes > sampleBudget)
        Fail("data chunk decodes to " + std::to_string(decodedBytes) + " bytes of samples, above the budget of " +
             std::to_string(sampleBudget));
    ReadProbe::NoteAllocation("WavCodec", decodedBytes);
    sound.samples.resize(sampleBytes / step);
    for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = ReadSample(samples + i * step, format);
    return sound;
}

}  // namespace engine
