#pragma once
#include <memory>
#include <string>

#include "platform/window/BackEnds.h"

struct SDL_Window;

struct SDL_TouchFingerEvent;

namespace engine {

class SdlControllers;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool vsync = true;
};

// The game's one resizable window with its OpenGL 3.3 core context. SDL's video stays
// initialised while the window exists.
class SdlWindow {
public:
    // True when the environment names a display (DISPLAY or WAYLAND_DISPLAY).
    static bool DisplayNamed();
    // Opens the window and makes its context current; null with `error` set when it cannot.
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    // The size in pixels (high-DPI aware); Screen's width and height follow it.
    void DrawableSize(int& width, int& height) const;
    // Sets Screen's size (and dpi) from the window.
    void UpdateScreen() const;
    void Swap();

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

// Keyboard, mouse and window events from SDL's queue into the input state: keys by the key
// table, the mouse in pixels from the bottom-left, a resize into Screen, the close button and
// Ctrl+C into Application::Quit.
class SdlInput final : public InputBackEnd {
public:
    explicit SdlInput(SdlWindow& window) : window_(window) {}
    void PollEvents() override;
    // Controller events go to `controllers` (not owned; null for none).
    void SetControllers(SdlControllers* controllers) { controllers_ = controllers; }

private:
    // A finger event into the input state's touches (positions in pixels from the bottom left).
    void Finger(const SDL_TouchFingerEvent& finger, int drawWidth, int drawHeight);

    SdlWindow& window_;
    SdlControllers* controllers_ = nullptr;
};

}  // namespace engine
