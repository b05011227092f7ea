// Sizes stated by files never make a reader or decoder allocate beyond its budget.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/PngCodec.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/assets/WavCodec.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"
#include "platform/io/ReadProbe.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// 64 MiB, or 67,108,864 bytes: exactly the size of 4096 x 4096 pixels of 4 bytes.
constexpr std::size_t kBudget = std::size_t(64) << 20;

// Highest byte first, as PNG stores its numbers: 0x01020304 is written as 1, 2, 3, 4.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, which is why those two are joined in `body` first.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A small, well-formed PNG that claims `width` x `height` RGBA pixels and holds a few bytes of data.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", ihdr);
    // One row of 16 pixels: a filter byte and 64 bytes of colour, all zero. This fills a 16 x 1
    // image; a larger header claims more than the file holds.
    std::vector<uint8_t> row(1 + 4 * 16, 0);
    std::vector<uint8_t> packed(compressBound(uLong(row.size())));
    // Goes in as the room available and comes back as the bytes used, hence the resize after the
    // call.
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, row.data(), uLong(row.size()));
    packed.resize(packedSize);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

class ReadBudgetTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The name is copied into a string, since the view may not outlive the call.
        ReadProbe::SetAllocationHook([this](std::string_view who, std::size_t bytes) {
            requests.push_back({std::string(who), bytes});
        });
    }
    // Gives 0 when nothing was requested, so a bound on it also passes if the hook never ran.
    std::size_t Largest() const {
        std::size_t largest = 0;
        for (const auto& r : requests) largest = std::max(largest, r.second);
        return largest;
    }
    std::vector<std::pair<std::string, std::size_t>> requests;
};

TEST_F(ReadBudgetTest, AHugePngHeaderIsRefusedBeforeItsPixelsAreAllocated) {
    // At 4 bytes a pixel, 16384 x 16384 needs 1 GiB and 16384 x 1025 is 65,536 bytes over the
    // budget. 4096 x 4096 meets it exactly and must not be refused for its size.
    const struct {
        uint32_t width, height;
        bool fits;
    } cases[] = {{16384, 16384, false}, {16384, 1025, false}, {4096, 4096, true}, {16, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        requests.clear();
        const std::vector<uint8_t> png = PngHeader(c.width, c.height);
        ASSERT_TRUE(FileUtil::WriteAllBytes(dataDir() / "thumb.png", png));
        auto bytes = FileUtil::ReadAllBytes(dataDir() / "thumb.png");
        ASSERT_TRUE(bytes);
        PngCodec::Image image;
        std::string error;
        const bool decoded = PngCodec::Decode(*bytes, image, error);
        // Nothing is asked of `decoded` when the size fits, because the 4096 x 4096 file does not
        // carry its pixels.
        if (!c.fits) {
            EXPECT_FALSE(decoded);
            EXPECT_NE(error.find("budget"), std::string::npos) << error;
        }
        EXPECT_LE(Largest(), kBudget);
        // Guards the check above, which would hold trivially without any requests.
        EXPECT_FALSE(requests.empty()) << "the probe saw the reader";
    }
}

TEST_F(ReadBudgetTest, ACallerMayAskForASmallerBudget) {
    const std::vector<uint8_t> png = PngHeader(256, 256);
    PngCodec::Image image;
    std::string error;
    // The image needs 256 * 256 * 4 = 262,144 bytes, four times the 65,536 allowed here.
    EXPECT_FALSE(PngCodec::Decode(png, image, error, 128 * 128 * 4));
    EXPECT_LE(Largest(), std::size_t(128 * 128 * 4));
}

TEST_F(ReadBudgetTest, AHugeTextureInTheContentPackIsOneErrorLine) {
    const auto pack = dataDir() / "pack";
    ASSERT_TRUE(FileUtil::CreateDirectories(pack));
    Application::SetStreamingAssetsPath(pack.string());
    ASSERT_TRUE(FileUtil::WriteAllBytes(pack / "huge.png", PngHeader(16384, 16384)));
    EXPECT_FALSE(Resources::Load<Texture2D>("huge"));
    EXPECT_EQ(CountLog(LogType::Error), 1);
    // The total is one, so this count and the next are about the same line: it gives both the
    // reason and the name.
    EXPECT_EQ(CountLog(LogType::Error, "budget"), 1);
    EXPECT_EQ(CountLog(LogType::Error, "huge"), 1);
    EXPECT_LE(Largest(), kBudget);
}

TEST_F(ReadBudgetTest, AWavWhoseSamplesExceedTheBudgetIsRefused) {
    // 8-bit mono: each byte of data becomes a 4-byte float.
    std::vector<uint8_t> wav;
    // WAV numbers are stored lowest byte first, so Put32 cannot be used here.
    auto put16 = [&wav](uint16_t v) { wav.insert(wav.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&wav](uint32_t v) { wav.insert(wav.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    const uint32_t samples = 4096;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 16 for the format chunk, 8
    // for the data header and 4096 samples make 4132.
    put32(4 + 8 + 16 + 8 + samples);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    // PCM, one channel, 8000 samples a second, 8000 bytes a second, 1 byte per frame, 8 bits.
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(samples);
    // 8-bit samples are unsigned, so 128 is silence.
    wav.resize(wav.size() + samples, 128);
    EXPECT_NO_THROW(WavCodec::Decode(wav));
    // The floats take 4096 * 4 = 16,384 bytes; a budget one byte short must be refused.
    EXPECT_THROW(WavCodec::Decode(wav, samples * 4 - 1), WavFormatError);
    EXPECT_LE(Largest(), std::size_t(samples * 4));
}

}  // namespace
}  // namespace engine
