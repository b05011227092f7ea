#pragma once
#include <string>
#include <vector>

namespace engine {

// Quality levels 0..3 ("Low" to "Ultra"). Each level keeps its own settings; the setters change
// the current level's, and switching level brings that level's settings into force.
class QualitySettings {
public:
    static std::vector<std::string> names();
    static int GetQualityLevel();
    // Out-of-range levels are clamped. Nothing expensive is applied headless.
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);

    static float shadowDistance();
    // Negative distances read as 0; non-finite ones are refused with an error line.
    static void SetShadowDistance(float distance);
    // Multisample count: 0, 2, 4 or 8; other counts are refused with an error line.
    static int antiAliasing();
    static void SetAntiAliasing(int samples);
    // Vertical blanks per frame, 0..4 (clamped).
    static int vSyncCount();
    static void SetVSyncCount(int count);
    // Lights drawn per pixel on an object; the rest are drawn per vertex. Negative counts read 0.
    static int pixelLightCount();
    static void SetPixelLightCount(int count);
};

}  // namespace engine
