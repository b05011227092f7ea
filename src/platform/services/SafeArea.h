#pragma once
// The part of the screen that is safe for user interface (clear of rounded corners, sensor
// housings and home indicators), in pixels with the origin at the bottom-left.
#include "platform/services/ServiceConfig.h"

namespace engine {

struct SafeAreaRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The native view's arithmetic: the insets (none when the view has no safe-area support) taken
// off the bounds, everything times the scale factor (reduced to single precision first),
// computed in double precision and narrowed at the end. y is the bottom inset.
SafeAreaRect ComputeSafeAreaRect(const SafeAreaView& view);

// The configured view's safe area (ServiceConfig::safeAreaView), else the whole screen. Each
// value goes through its pointer; a null pointer is skipped.
void GetSafeAreaRect(float* x, float* y, float* width, float* height);

}  // namespace engine
