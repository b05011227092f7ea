#include "platform/render/RenderSettings.h"

#include "platform/core/Reset.h"

namespace engine {

void RenderSettings::ResetToDefaults() {
    sunDirection = {0.0f, -0.8f, 0.6f};
    sunColor = {1.0f, 1.0f, 1.0f, 1.0f};
    sunIntensity = 1.0f;
    ambientLight = {0.4f, 0.4f, 0.4f, 1.0f};
}

namespace {
ResetHook s_reset([] { RenderSettings::ResetToDefaults(); });
}

}  // namespace engine
