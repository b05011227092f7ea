/*
 * Stores the screen's size, display mode, dpi and safe area for the rest of the engine to query.
 * Both size setters go through one check, so width and height change together or not at all.
 * Display mode and safe area are optional: while unset, they are worked out from the current size
 * at each query.
 */
#include "platform/io/Screen.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {
namespace {

struct ScreenState {
    int width = 1280;
    int height = 720;
    std::optional<Resolution> display;
    float dpi = 96.0f;
    std::optional<Rect> safeArea;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

bool ApplySize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Debug::LogError("Screen size must be positive, got " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    State().width = width;
    State().height = height;
    return true;
}

static ResetHook resetHook([] {
    // The three public statics live outside ScreenState, so each must be put back by hand; a new
    // public static needs a line here too.
    State() = ScreenState{};
    Screen::orientation = ScreenOrientation::LandscapeLeft;
    Screen::sleepTimeout = SleepTimeout::SystemSetting;
    Screen::fullScreen = false;
});

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetSize(int width, int height) { ApplySize(width, height); }

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // A refused size also leaves the full-screen flag as it was.
    if (ApplySize(width, height)) Screen::fullScreen = fullScreen;
}

Resolution Screen::currentResolution() {
    const ScreenState& state = State();
    return state.display.value_or(Resolution{state.width, state.height, 60});
}

void Screen::SetCurrentResolution(const Resolution& resolution) { State().display = resolution; }

float Screen::dpi() { return State().dpi; }

void Screen::SetDpi(float dpi) {
    // Zero is accepted; NaN, infinities and negative values keep the old dpi.
    if (!std::isfinite(dpi) || dpi < 0.0f) {
        Debug::LogError("Screen dpi must be a finite value of 0 or more");
        return;
    }
    State().dpi = dpi;
}

Rect Screen::safeArea() {
    const ScreenState& state = State();
    // Built on each call, so the default area follows a resize; an area that was set stays until
    // ClearSafeArea or a reset.
    return state.safeArea.value_or(
        Rect{0.0f, 0.0f, static_cast<float>(state.width), static_cast<float>(state.height)});
}

void Screen::SetSafeArea(const Rect& area) { State().safeArea = area; }
void Screen::ClearSafeArea() { State().safeArea.reset(); }

}  // namespace engine
