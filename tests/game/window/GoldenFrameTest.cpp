// A full frame of a seeded new career in the generated world at noon, with the HUD and the
// dashboard, drawn by the play command, against a committed picture that the same Mesa version
// made. With LONGHAUL_REGEN_GOLDEN=1 (scripts/regen-golden) it writes a new picture instead.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/PngCodec.h"
#include "platform/io/FileUtil.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;
namespace fs = std::filesystem;

// The run the picture shows: a new career, noon on the career clock, the game's start-up and
// the first stretch of the drive. Only the last frames are drawn (the frames before run undrawn):
// a few, so that the interface's own layout has settled by the picture.
constexpr const char* kRunOptions =
    "--window --new-career --seed 7 --size 1280x720 --dt 0.02 --screenshot-frame 1200 --draw-from 1190";
constexpr int kMaxMeanDifference = 2;       // per channel, over the frame
constexpr double kMaxFarOffShare = 0.005;   // pixels off by more than kFarOff in some channel
constexpr int kFarOff = 16;

fs::path GoldenFolder() { return fs::path(LONGHAUL_ASSETS_DIR).parent_path() / "tests" / "data" / "golden"; }
fs::path OutputFolder() { return fs::path(LONGHAUL_TEST_OUTPUT_DIR); }

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

bool DecodeFile(const fs::path& path, PngCodec::Image& image, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(path.string());
    if (!bytes) {
        error = "cannot read " + path.string();
        return false;
    }
    return PngCodec::Decode(*bytes, image, error);
}

// Per pixel, the largest channel difference scaled up, so that small differences show.
void WriteDifference(const PngCodec::Image& a, const PngCodec::Image& b, const fs::path& path) {
    if (a.width != b.width || a.height != b.height) return;
    std::vector<uint8_t> rgba(a.rgba.size());
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int largest = 0;
        for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        const uint8_t shown = uint8_t(std::min(255, largest * 8));
        rgba[i] = shown;
        rgba[i + 1] = shown;
        rgba[i + 2] = shown;
        rgba[i + 3] = 255;
    }
    const std::vector<uint8_t> png = PngCodec::Encode(rgba, a.width, a.height);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The driver the game will draw with, asked through a small window of our own, closed again
// before the game opens its own.
class GoldenFrameTest : public engine::test::WindowTest {
protected:
    GoldenFrameTest() : WindowTest(64, 64, Drawing::WindowOnly) {}

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const std::string text = version ? version : "";
        window_.reset();
        const size_t mesa = text.find("Mesa ");
        if (mesa == std::string::npos) GTEST_SKIP() << "the OpenGL driver is not Mesa (" << text << ")";
        mesaVersion = text.substr(mesa);
    }

    // Draws the run's frame into `path`; the game's exit status.
    int DrawFrame(const fs::path& path) const {
        const std::string command = "LONGHAUL_DATA_DIR='" + (dataDir() / "game").string() + "' '" + std::string(LONGHAUL_GAME_BINARY) + "' " +
                                    kRunOptions + " --screenshot '" + path.string() + "' > '" +
                                    (dataDir() / "game.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string GameLog() const {
        std::ifstream file(dataDir() / "game.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string mesaVersion;
};

TEST_F(GoldenFrameTest, TheWorldAtNoonWithTheHudMatchesTheGoldenFrame) {
    const fs::path golden = GoldenFolder() / "world-noon.png";
    const fs::path goldenMesa = GoldenFolder() / "world-noon.mesa";
    const bool regenerate = std::getenv("LONGHAUL_REGEN_GOLDEN") != nullptr;
    if (!regenerate) {
        ASSERT_TRUE(fs::exists(golden)) << "no golden frame: run scripts/regen-golden";
        const std::string madeBy = ReadText(goldenMesa);
        if (madeBy != mesaVersion) GTEST_SKIP() << "the golden frame was made by " << madeBy << ", this is " << mesaVersion;
    }
    const fs::path frame = OutputFolder() / "world-noon.png";
    ASSERT_EQ(DrawFrame(frame), 0) << GameLog();
    PngCodec::Image drawn, expected;
    std::string error;
    ASSERT_TRUE(DecodeFile(frame, drawn, error)) << error;

    if (regenerate) {
        PngCodec::Image old;
        if (fs::exists(golden) && DecodeFile(golden, old, error)) WriteDifference(old, drawn, OutputFolder() / "world-noon-diff.png");
        fs::create_directories(GoldenFolder());
        fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
        std::ofstream(goldenMesa) << mesaVersion << "\n";
        std::printf("golden frame written to %s (%s)\n", golden.string().c_str(), mesaVersion.c_str());
        return;
    }
    ASSERT_TRUE(DecodeFile(golden, expected, error)) << error;
    ASSERT_EQ(drawn.width, expected.width);
    ASSERT_EQ(drawn.height, expected.height);
    double sum[3] = {0, 0, 0};
    size_t farOff = 0;
    for (size_t i = 0; i < drawn.rgba.size(); i += 4) {
        bool far = false;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(drawn.rgba[i + c]) - int(expected.rgba[i + c]));
            sum[c] += d;
            far = far || d > kFarOff;
        }
        farOff += far;
    }
    const double pixels = double(drawn.width) * drawn.height;
    const bool alike = sum[0] / pixels <= kMaxMeanDifference && sum[1] / pixels <= kMaxMeanDifference &&
                       sum[2] / pixels <= kMaxMeanDifference && double(farOff) / pixels <= kMaxFarOffShare;
    if (!alike) WriteDifference(expected, drawn, OutputFolder() / "world-noon-diff.png");
    EXPECT_TRUE(alike) << "mean differences " << sum[0] / pixels << ", " << sum[1] / pixels << ", " << sum[2] / pixels
                       << "; " << farOff << " pixels far off; the frame and its difference are in " << OutputFolder();
}

}  // namespace
}  // namespace longhaul::test
