#pragma once
// Measures the frame rate in back-to-back windows of sampleSeconds of game time until one falls
// below kLowFps; then, once per installation, offers the lowest graphics quality in the dialog
// box. Never measures when the offer was made before or the quality is already the lowest.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class LowFpsDetector : public MonoBehaviour {
public:
    // Set to 1 once the offer has been shown.
    static constexpr std::string_view kOfferedKey = "graphics.lowFpsOffered";
    static constexpr float kLowFps = 18.0f;
    static constexpr float kDefaultSampleSeconds = 0.5f;
    static constexpr std::string_view kOfferMessage =
        "The game runs slowly on this device. Switch to the lowest graphics quality?";
    static constexpr std::string_view kKeepLabel = "Keep";
    static constexpr std::string_view kLowerLabel = "Lower quality";

    // Fields in declaration order.
    int frameCount = 0;
    float elapsed = 0.0f;
    float measuredFps = 0.0f;
    float sampleSeconds = kDefaultSampleSeconds;
    bool done = false;

    void Start() override;
    void Update() override;

    // The settings' quality level 0.
    static void SetLowestQuality();

private:
    // False, with an error line, when no dialog box is loaded.
    bool OfferLowestQuality();
};

ENGINE_REFLECT_DECLARE(LowFpsDetector);

}  // namespace longhaul
