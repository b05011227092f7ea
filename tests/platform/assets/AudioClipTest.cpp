/*
 * Tests the WAV decoder and the audio clip built on it. Small helpers put together files in
 * memory, from single little-endian numbers up to chunks and a whole RIFF form, and a settings
 * struct lets a test alter one field at a time. The bytes go through the decoder into a sound of
 * interleaved floats, from which a clip is made. Broken files and bad constructor arguments throw,
 * while bad offsets on an existing clip log an error and return false.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/AudioClip.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// The low byte goes first, as RIFF requires: 44100 is 0xAC44 and is written as 44 AC.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Copies exactly four characters without the terminator, so an id has to be padded with spaces to
// that length, as in "fmt ".
void PutId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

Bytes Chunk(const char* id, const Bytes& payload, bool pad = true) {
    Bytes out;
    PutId(out, id);
    // The size field counts the payload without the padding byte. Three bytes of payload declare 3
    // but take up 4 after the 8-byte header, because chunks start at even offsets.
    Put32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    if (pad && payload.size() % 2) out.push_back(0);
    return out;
}

// The defaults describe a valid 16-bit stereo PCM file, so a test names only the fields it
// changes. Designated initializers must follow the order of the fields.
struct Format {
    uint16_t code = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int blockAlignDelta = 0;
    bool extensible = false;
};

Bytes FmtChunk(const Format& f) {
    Bytes p;
    // Bytes in one frame: 2 channels of 16 bits give 4. The delta spoils this value on purpose, so
    // a delta of 1 writes 5.
    const uint16_t blockAlign = uint16_t(f.channels * f.bits / 8 + f.blockAlignDelta);
    Put16(p, f.extensible ? 0xFFFE : f.code);
    Put16(p, f.channels);
    Put32(p, f.rate);
    Put32(p, f.rate * blockAlign);
    Put16(p, blockAlign);
    Put16(p, f.bits);
    if (f.extensible) {
        // Counts the bytes after this field: 2 for the valid bits, 4 for the mask, 2 for the code
        // and 14 for the tail.
        Put16(p, 22);      // extension size
        Put16(p, f.bits);  // valid bits
        Put32(p, 0x3F);    // speaker mask
        Put16(p, f.code);  // sub-format id: code, then the fixed tail
        const uint8_t tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        p.insert(p.end(), std::begin(tail), std::end(tail));
    }
    return Chunk("fmt ", p);
}

// A RIFF/WAVE file of the given chunks; riffSize overrides the form's size field.
Bytes Riff(const std::vector<Bytes>& chunks, std::optional<uint32_t> riffSize = {}) {
    Bytes body;
    PutId(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    PutId(out, "RIFF");
    // The form's size counts the "WAVE" id and the chunks but not the 8 bytes of the RIFF header
    // itself.
    Put32(out, riffSize.value_or(uint32_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Wav(const Format& f, const Bytes& data) { return Riff({FmtChunk(f), Chunk("data", data)}); }

Bytes Samples16(std::initializer_list<int16_t> values) {
    Bytes out;
    // The cast keeps the two's complement bits, so -1 is written as FF FF.
    for (int16_t v : values) Put16(out, uint16_t(v));
    return out;
}

class AudioClipTest : public test::PlatformTest {};

TEST_F(AudioClipTest, DecodesSixteenBitStereo) {
    // An odd-sized chunk before the samples checks the padding rule.
    const Bytes file = Riff({FmtChunk({}), Chunk("LIST", {'a', 'b', 'c'}),
                             Chunk("data", Samples16({0, 32767, -32768, 16384, -1, 8192}))});
    WavCodec::Sound sound = WavCodec::Decode(file);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.frequency, 44100);
    // Each sample is divided by 32768, so -32768 becomes exactly -1 while 32767 stays just below
    // 1.
    EXPECT_EQ(sound.samples,
              (std::vector<float>{0.0f, 32767 / 32768.0f, -1.0f, 0.5f, -1 / 32768.0f, 0.25f}));

    AudioClip clip("horn", std::move(sound));
    // The clip counts samples per channel: six values in two channels make 3, and the length is
    // taken from that number.
    EXPECT_EQ(clip.samples(), 3);
    EXPECT_EQ(clip.channels(), 2);
    EXPECT_FLOAT_EQ(clip.length(), 3 / 44100.0f);
}

TEST_F(AudioClipTest, DecodesFloatFiles) {
    // Float samples must come through unscaled and unclamped, which the value 2.0 shows. Six
    // values in three channels form two whole frames.
    const float values[] = {0.0f, -0.5f, 1.0f, 0.123456f, -1.0f, 2.0f};
    Bytes data(sizeof values);
    std::memcpy(data.data(), values, sizeof values);  // little-endian host
    // In the extensible form the outer code is only a marker, so the decoder has to take the float
    // code from the sub-format id.
    for (bool extensible : {false, true}) {
        WavCodec::Sound sound = WavCodec::Decode(Wav({.code = 3, .channels = 3, .rate = 48000, .bits = 32,
                                                      .extensible = extensible}, data));
        EXPECT_EQ(sound.channels, 3);
        EXPECT_EQ(sound.frequency, 48000);
        EXPECT_EQ(sound.samples, std::vector<float>(std::begin(values), std::end(values)));
    }
}

TEST_F(AudioClipTest, DecodesEveryIntegerSampleSize) {
    const struct Case {
        // Eight-bit samples are unsigned with silence at 128, so 64 becomes (64 - 128) / 128 =
        // -0.5. The wider sizes are signed and little-endian: the 24-bit bytes 00 00 40 are
        // 4194304, and divided by 8388608 they give 0.5.
        uint16_t bits;
        Bytes data;
        std::vector<float> expected;
    } cases[] = {
        {8, {0, 128, 255, 64}, {-1.0f, 0.0f, 127 / 128.0f, -0.5f}},
        {24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF},
         {-1.0f, 8388607 / 8388608.0f, 0.5f, -1 / 8388608.0f}},
        {32, {0, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xC0}, {-1.0f, 0.5f, 0.0f, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        WavCodec::Sound sound = WavCodec::Decode(Wav({.channels = 1, .bits = c.bits}, c.data));
        EXPECT_EQ(sound.samples, c.expected);
    }
    // Six channels in an extensible format chunk.
    WavCodec::Sound six = WavCodec::Decode(
        Wav({.channels = 6, .bits = 16, .extensible = true}, Samples16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_EQ(six.channels, 6);
    EXPECT_EQ(six.samples.size(), 12u);
    EXPECT_EQ(six.samples[11], 12 / 32768.0f);
}

TEST_F(AudioClipTest, MalformedFilesAreRefusedWithTheFaultNamed) {
    const Bytes fmt = FmtChunk({});
    const Bytes data = Chunk("data", Samples16({1, 2, 3, 4}));
    const Bytes good = Riff({fmt, data});
    Bytes cutChunk = Riff({fmt, data});
    // The whole file has 52 bytes and ends with 8 bytes of samples. Cutting 3 leaves 49 and only 5
    // of the declared 8.
    cutChunk.resize(cutChunk.size() - 3);
    cutChunk[4] = uint8_t(cutChunk.size() - 8);  // the form's size agrees with the shorter file
    Bytes strayBytes = good;
    // Four bytes are too few for the 8-byte header of another chunk. The form's size is raised to
    // match, so that the check on the file's size does not catch this first.
    strayBytes.insert(strayBytes.end(), {'J', 'U', 'N', 'K'});
    strayBytes[4] = uint8_t(strayBytes.size() - 8);
    Bytes wrongRiff = good;
    std::memcpy(wrongRiff.data(), "RIFX", 4);
    Bytes wrongForm = good;
    std::memcpy(wrongForm.data() + 8, "AVI ", 4);
    Bytes hugeData;
    PutId(hugeData, "data");
    // Declares the largest possible size with only 4 bytes behind it. Adding that size to an
    // offset in 32 bits would wrap around and seem to fit.
    Put32(hugeData, 0xFFFFFFFFu);
    Put32(hugeData, 0);
    Bytes shortFmt;
    PutId(shortFmt, "fmt ");
    Put32(shortFmt, 10);
    // Eight bytes of header and the ten declared bytes make a chunk that is consistent in itself
    // but smaller than the 16 bytes of a basic format.
    shortFmt.resize(18, 0);

    const struct Case {
        const char* name;
        Bytes bytes;
        const char* fault;
    } cases[] = {
        {"too short", Bytes(good.begin(), good.begin() + 10), "too short"},
        {"wrong RIFF id", wrongRiff, "starts with 'RIFX'"},
        {"wrong form", wrongForm, "'AVI '"},
        {"huge RIFF size", Riff({fmt, data}, 0xFFFFFFF0u), "RIFF size 4294967280"},
        {"file cut short", Bytes(good.begin(), good.end() - 2), "does not fit"},
        {"huge chunk size", Riff({fmt, hugeData}), "chunk 'data' declares 4294967295 bytes, only 4 remain"},
        {"chunk cut short", cutChunk, "chunk 'data' declares 8 bytes, only 5 remain"},
        {"stray bytes after the chunks", strayBytes, "truncated chunk header"},
        {"short fmt chunk", Riff({shortFmt, data}), "fmt chunk is 10 bytes"},
        {"no fmt chunk", Riff({data}), "no fmt chunk"},
        {"no data chunk", Riff({fmt}), "no data chunk"},
        {"two fmt chunks", Riff({fmt, fmt, data}), "more than one fmt chunk"},
        {"compressed samples", Riff({FmtChunk({.code = 2}), data}), "unsupported sample format 2"},
        {"12-bit samples", Riff({FmtChunk({.bits = 12}), data}), "12 bits"},
        {"64-bit floats", Riff({FmtChunk({.code = 3, .bits = 64}), data}), "float sample size of 64"},
        {"no channels", Riff({FmtChunk({.channels = 0}), data}), "no channels"},
        {"zero rate", Riff({FmtChunk({.rate = 0}), data}), "bad sample rate 0"},
        {"block align off", Riff({FmtChunk({.blockAlignDelta = 1}), data}), "block align 5"},
        {"partial frame", Riff({fmt, Chunk("data", Samples16({1, 2, 3}))}), "not a whole number"},
        {"empty data", Riff({fmt, Chunk("data", {})}), "no samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reaching the line after the call means the file was accepted. An exception of another
        // type is not caught here and fails the test too.
        try {
            WavCodec::Decode(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const WavFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

TEST_F(AudioClipTest, FromWavMakesANamedClip) {
    Ref<AudioClip> clip = AudioClip::FromWav(Wav({.channels = 1, .rate = 22050}, Samples16({100, 200})), "click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "click");
    EXPECT_EQ(clip->samples(), 2);
    // A failed decode has to leave through the exception and not come back as a null clip.
    EXPECT_THROW(AudioClip::FromWav(Bytes{'R', 'I', 'F', 'F'}), WavFormatError);
}

TEST_F(AudioClipTest, DataWrapsAroundTheEndOfTheClip) {
    Ref<AudioClip> clip = AudioClip::Create("tone", 3, 2, 8000, false);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->length(), 3 / 8000.0f);
    ASSERT_TRUE(clip->SetData(std::vector<float>{1, 2, 3, 4, 5, 6}, 0));
    std::vector<float> out(4);
    // Offsets count frames, not single values. Frame 2 of a stereo clip starts at value index 4,
    // so four values read 5 and 6 and then wrap round to 1 and 2.
    ASSERT_TRUE(clip->GetData(out, 2));
    EXPECT_EQ(out, (std::vector<float>{5, 6, 1, 2}));
    // Writing wraps in the same way: the three values land at indices 4, 5 and 0, so the clip
    // starts with -3 when it is read back.
    ASSERT_TRUE(clip->SetData(std::vector<float>{-1, -2, -3}, 2));
    ASSERT_TRUE(clip->GetData(out, 0));
    EXPECT_EQ(out, (std::vector<float>{-3, 2, 3, 4}));
}

TEST_F(AudioClipTest, BadOffsetsAndSizesAreRefused) {
    AudioClip clip("tone", 4, 1, 8000, false);
    std::vector<float> out(2, 7.0f);
    // The clip has four frames, so valid offsets are 0 to 3 and the offset equal to the length is
    // already refused.
    EXPECT_FALSE(clip.GetData(out, 4));
    EXPECT_FALSE(clip.GetData(out, -1));
    EXPECT_FALSE(clip.SetData(out, 4));
    // A refused read leaves the caller's buffer as it was. The three refused calls log one error
    // each.
    EXPECT_EQ(out, (std::vector<float>{7, 7}));
    EXPECT_EQ(CountLog(LogType::Error), 3);
    const struct {
        int samples, channels, frequency;
    } bad[] = {{0, 1, 8000}, {10, 0, 8000}, {10, 1, 0}, {-5, 2, 44100}};
    for (auto c : bad)
        EXPECT_THROW(AudioClip("bad", c.samples, c.channels, c.frequency, false), std::invalid_argument);
    // In turn: no samples, three values that do not divide into two channels, no channels, and a
    // rate of zero.
    const WavCodec::Sound badSounds[] = {{2, 8000, {}}, {2, 8000, {0.1f, 0.2f, 0.3f}}, {0, 8000, {0.1f}}, {1, 0, {0.1f}}};
    for (const auto& sound : badSounds) EXPECT_THROW(AudioClip("bad", sound), std::invalid_argument);
}

}  // namespace
}  // namespace engine
