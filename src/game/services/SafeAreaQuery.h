#pragma once
// The screen's safe area for user interface, in pixels with the origin at the bottom-left.
#include "platform/math/Rect.h"

namespace longhaul {

struct SafeAreaQuery {
    // The native view's safe area when one is configured, else the whole screen.
    static engine::Rect GetSafeAreaRect();
};

}  // namespace longhaul
