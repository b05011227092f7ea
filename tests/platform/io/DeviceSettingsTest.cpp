/*
 * Checks the settings that describe the device: memory and hardware facts, screen size and quality
 * levels. Each part starts from a detected or built-in value, accepts overrides through its
 * setters, and returns to the start on RunResets. Bad input is handled in two ways: some numbers
 * are clamped into range, others are refused with a logged error that leaves the old value in
 * place. The state is static, so the steps within a test build on each other.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/Reset.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/Screen.h"
#include "platform/io/SystemInfo.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class DeviceSettingsTest : public test::PlatformTest {};

TEST_F(DeviceSettingsTest, MemTotalParsing) {
    // The figure in kB is divided by 1024 and rounded down: 16318412 / 1024 is about 15935.95,
    // giving 15935. The label must match from the start of a line, so "XMemTotal" is passed over,
    // yet the search goes on and finds the 8192 kB after it, giving 8. A missing or unreadable
    // figure gives 0.
    const struct {
        const char* text;
        int megabytes;
    } cases[] = {
        {"MemTotal:       16318412 kB\nMemFree:         1234 kB\n", 15935},
        {"SwapTotal: 99 kB\nMemTotal: 2048 kB\n", 2},
        {"MemFree: 1024 kB\n", 0},
        {"MemTotal: lots\n", 0},
        {"XMemTotal: 4096 kB\n", 0},
        {"XMemTotal: 4096 kB\nMemTotal: 8192 kB\n", 8},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemInfo::ParseMemTotalMegabytes(c.text), c.megabytes) << c.text;
}

TEST_F(DeviceSettingsTest, SystemInfoReadsTheMachineUntilOverridden) {
    // These come from the machine running the test, so only loose bounds can be checked.
    EXPECT_GT(SystemInfo::systemMemorySize(), 0);
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_FALSE(SystemInfo::deviceName().empty());
    EXPECT_FALSE(SystemInfo::deviceModel().empty());
    EXPECT_EQ(SystemInfo::graphicsDeviceType(), GraphicsDeviceType::Null);
    for (auto format : {RenderTextureFormat::ARGB32, RenderTextureFormat::Depth, RenderTextureFormat::ARGBHalf,
                        RenderTextureFormat::RGB565, RenderTextureFormat::ARGB4444, RenderTextureFormat::R8,
                        RenderTextureFormat::RHalf}) {
        EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(format));
    }

    SystemInfo::SetSystemMemorySize(512);
    SystemInfo::SetProcessorCount(2);
    SystemInfo::SetDeviceName("rig");
    SystemInfo::SetDeviceModel("Test Box");
    SystemInfo::SetGraphicsDeviceType(GraphicsDeviceType::OpenGLCore);
    SystemInfo::SetGraphicsMemorySize(256);
    // Support is kept for each format separately: switching ARGBHalf off leaves ARGB32 supported.
    SystemInfo::SetRenderTextureFormatSupported(RenderTextureFormat::ARGBHalf, false);
    EXPECT_EQ(SystemInfo::systemMemorySize(), 512);
    EXPECT_EQ(SystemInfo::processorCount(), 2);
    EXPECT_EQ(SystemInfo::deviceName(), "rig");
    EXPECT_EQ(SystemInfo::deviceModel(), "Test Box");
    EXPECT_EQ(SystemInfo::graphicsDeviceType(), GraphicsDeviceType::OpenGLCore);
    EXPECT_EQ(SystemInfo::graphicsMemorySize(), 256);
    EXPECT_FALSE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf));
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGB32));

    RunResets();
    // The real device name is not known here, so the check is just that the override is gone.
    EXPECT_NE(SystemInfo::deviceName(), "rig");
    EXPECT_EQ(SystemInfo::graphicsDeviceType(), GraphicsDeviceType::Null);
    EXPECT_TRUE(SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf));
}

TEST_F(DeviceSettingsTest, ScreenSizeResolutionAndSafeArea) {
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_EQ(Screen::dpi(), 96.0f);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::sleepTimeout, SleepTimeout::SystemSetting);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));
    EXPECT_EQ(Screen::currentResolution().refreshRate, 60);

    Screen::SetResolution(1920, 1080, true);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_TRUE(Screen::fullScreen);
    EXPECT_EQ(Screen::currentResolution().width, 1920);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1080));  // follows the screen until set

    // One bad dimension refuses the whole call. The height stays 1080 and full screen stays on,
    // although this call asked for false.
    Screen::SetResolution(0, 1080, false);
    Screen::SetSize(800, -1);
    EXPECT_EQ(CountLog(LogType::Error, "Screen size"), 2);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_TRUE(Screen::fullScreen);

    // Once set, the safe area no longer follows the screen: shrinking to 1000 x 500 leaves it as
    // it was, even though it is now larger than the screen. RunResets makes it follow again.
    Screen::SetSafeArea(Rect(40, 0, 1840, 1040));
    Screen::SetSize(1000, 500);
    EXPECT_EQ(Screen::safeArea(), Rect(40, 0, 1840, 1040));
    Screen::SetCurrentResolution({2560, 1440, 144});
    EXPECT_EQ(Screen::currentResolution().refreshRate, 144);
    Screen::sleepTimeout = SleepTimeout::NeverSleep;

    RunResets();
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_FALSE(Screen::fullScreen);
    EXPECT_EQ(Screen::sleepTimeout, SleepTimeout::SystemSetting);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));
}

TEST_F(DeviceSettingsTest, QualityLevelsAreClampedAndKeepTheirOwnSettings) {
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
    // Levels run from 0 to 3, one for each name. Requests outside are clamped to the nearer end,
    // so -5 gives 0 and 99 gives 3.
    const struct {
        int requested;
        int level;
    } clamps[] = {{0, 0}, {3, 3}, {-5, 0}, {99, 3}, {1, 1}};
    for (const auto& c : clamps) {
        QualitySettings::SetQualityLevel(c.requested);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level) << c.requested;
    }

    QualitySettings::SetQualityLevel(0);
    // Remembered so that later checks can tell whether changes made at level 3 leak into level 0.
    const float lowShadows = QualitySettings::shadowDistance();
    QualitySettings::SetQualityLevel(3, false);
    EXPECT_GT(QualitySettings::shadowDistance(), lowShadows);
    // Setters write to the current level alone. Going down to level 0 must show its old distance,
    // and coming back to level 3 must show 500 and 8 again.
    QualitySettings::SetShadowDistance(500.0f);
    QualitySettings::SetAntiAliasing(8);
    // Too high a count is clamped to 4 rather than refused.
    QualitySettings::SetVSyncCount(9);
    EXPECT_EQ(QualitySettings::vSyncCount(), 4);

    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::shadowDistance(), lowShadows);
    QualitySettings::SetQualityLevel(3);
    EXPECT_EQ(QualitySettings::shadowDistance(), 500.0f);
    EXPECT_EQ(QualitySettings::antiAliasing(), 8);

    // A sample count of 3 and a NaN distance are refused, not clamped: each logs an error and the
    // values 8 and 500 stay.
    QualitySettings::SetAntiAliasing(3);
    QualitySettings::SetShadowDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(CountLog(LogType::Error, "QualitySettings"), 2);
    EXPECT_EQ(QualitySettings::antiAliasing(), 8);
    EXPECT_EQ(QualitySettings::shadowDistance(), 500.0f);

    RunResets();
    // Level 3 is chosen again because the 500 was stored there; at another level the check would
    // pass even if the reset had missed it.
    QualitySettings::SetQualityLevel(3);
    EXPECT_NE(QualitySettings::shadowDistance(), 500.0f);
}

}  // namespace
}  // namespace engine
