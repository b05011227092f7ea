#pragma once
#include "platform/math/Rect.h"

namespace engine {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Values for Screen::sleepTimeout besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// The game's screen (the window when there is one). 1280x720 until the window back end or a
// test sets it.
class Screen {
public:
    static int width();
    static int height();
    // Sizes of zero or less are refused with an error line.
    static void SetResolution(int width, int height, bool fullScreen);
    // What the window back end calls when the window changes size.
    static void SetSize(int width, int height);

    // The display's mode; the screen size at 60 Hz unless set.
    static Resolution currentResolution();
    static void SetCurrentResolution(const Resolution& resolution);

    static float dpi();
    static void SetDpi(float dpi);

    // The whole screen unless set.
    static Rect safeArea();
    static void SetSafeArea(const Rect& area);
    static void ClearSafeArea();

    static inline ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    static inline int sleepTimeout = SleepTimeout::SystemSetting;
    static inline bool fullScreen = false;
};

}  // namespace engine
