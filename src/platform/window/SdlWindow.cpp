/*
 * Opens the SDL window with its OpenGL context and turns SDL's event queue into the engine's input
 * state. SdlWindow::Open builds the window step by step, and its destructor undoes whatever was
 * reached, so a failed start and a normal close share one clean-up path. SdlInput::PollEvents then
 * drains the queue, sending keys, text, mouse and fingers to Input, quit requests to Application
 * and size changes back to SdlWindow::UpdateScreen. Events it does not handle itself go to the
 * controllers, if there are any. Positions leave here in drawable pixels with the origin at the
 * bottom left, while SDL counts from the top left.
 */
#include "platform/window/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/input/Input.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"
#include "platform/window/SdlControllers.h"
#include "platform/window/SdlKeys.h"

namespace engine {

// A variable that is set but empty counts as not set, so DISPLAY="" alone gives false.
bool SdlWindow::DisplayNamed() {
    auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
    if (!DisplayNamed()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    // The object is created only after this succeeds, because its destructor always calls
    // SDL_QuitSubSystem and each such call must match one successful start.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the video system did not start: ") + SDL_GetError();
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. From here on each early
    // return destroys the object, which releases the parts made so far.
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    // SDL reads these attributes when it creates the window and the context, so they all have to
    // be set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // A linear framebuffer: colours are written as they are computed.
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
    window->window_ = SDL_CreateWindow("Longhaul", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, options.width,
                                       options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window->window_) {
        // The SDL message is copied into the string before the return runs the destructor, whose
        // own SDL calls could replace it.
        error = std::string("the window did not open: ") + SDL_GetError();
        return nullptr;
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->window_, window->context_);
    // epoxy reports the version as ten times the major plus the minor number, so 3.3 reads as 33.
    // It asks the current context, hence the check comes after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context is older than 3.3";
        return nullptr;
    }
    // The swap interval belongs to the current context too; 1 waits for the vertical retrace and 0
    // does not.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    window->UpdateScreen();
    return window;
}

// Runs for half-opened windows as well, so either handle may be null. The order is the reverse of
// Open: context, window, then the video system.
SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void SdlWindow::UpdateScreen() const {
    int width = 0, height = 0;
    DrawableSize(width, height);
    // An empty drawable keeps the last usable size, so code that divides by Screen's width or
    // height does not meet a zero from here.
    if (width > 0 && height > 0) Screen::SetSize(width, height);
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // The checks run left to right, so a negative display index never reaches SDL_GetDisplayDPI.
    // The value asked for is the diagonal DPI, and the negated comparison also turns NaN into the
    // 96 fallback.
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0 || !(dpi > 0.0f)) dpi = 96.0f;
    Screen::SetDpi(dpi);
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }

void SdlInput::Finger(const SDL_TouchFingerEvent& finger, int drawWidth, int drawHeight) {
    // SDL gives normalised positions from the top left; a finger id is kept while it touches.
    const Vector2 position(finger.x * float(drawWidth), (1.0f - finger.y) * float(drawHeight));
    // Masking to 31 bits makes SDL's 64-bit id fit a non-negative int.
    const int id = int(finger.fingerId & 0x7fffffff);
    std::vector<Touch> touches;
    for (int i = 0; i < Input::touchCount(); ++i) touches.push_back(Input::GetTouch(i));
    auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == id; });
    // A finger without an entry gets one whatever the event is: a motion starts it as Began and a
    // lift adds it already Ended. A press on a known id restarts that entry with no movement.
    if (finger.type == SDL_FINGERDOWN || it == touches.end()) {
        if (it == touches.end()) it = touches.insert(touches.end(), Touch{});
        it->fingerId = id;
        it->position = position;
        it->deltaPosition = Vector2::zero;
        it->phase = finger.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Began;
    } else {
        // Adds up, since several motions can arrive in one poll: steps of 5 and 3 pixels give 8.
        // The difference must be taken before the position is overwritten.
        it->deltaPosition += position - it->position;
        it->position = position;
        if (finger.type == SDL_FINGERUP) it->phase = TouchPhase::Ended;
        else if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    }
    Input::SetTouches(std::move(touches));
}

void SdlInput::PollEvents() {
    int windowWidth = 1, windowHeight = 1, drawWidth = 1, drawHeight = 1;
    SDL_GetWindowSize(window_.handle(), &windowWidth, &windowHeight);
    window_.DrawableSize(drawWidth, drawHeight);
    // SDL reports the mouse in window units, which differ from pixels on high-DPI displays. For a
    // 1280x720 window with a 2560x1440 drawable both scales are 2, and a mouse y of 100 becomes
    // 1440 - 200 = 1240.
    const float scaleX = windowWidth > 0 ? float(drawWidth) / float(windowWidth) : 1.0f;
    const float scaleY = windowHeight > 0 ? float(drawHeight) / float(windowHeight) : 1.0f;
    Vector2 wheel = Vector2::zero;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: Application::Quit(0); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Return and backspace also reach the typed text, repeats included, as the
                // focused input field reads them there.
                if (event.type == SDL_KEYDOWN) {
                    const SDL_Keycode sym = event.key.keysym.sym;
                    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) Input::AddInputString("\n");
                    else if (sym == SDLK_BACKSPACE) Input::AddInputString("\b");
                    // Ctrl+C in the window quits as it does in the terminal.
                    if (sym == SDLK_c && (event.key.keysym.mod & KMOD_CTRL) != 0) Application::Quit(0);
                }
                // Held keys repeat SDL_KEYDOWN; only the first press and the release change the
                // key state. This must stay below the text handling, which wants the repeats.
                if (event.key.repeat) break;
                if (const KeyCode key = KeyFromSdl(event.key.keysym.sym); key != KeyCode::None)
                    Input::SetKey(key, event.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT: Input::AddInputString(event.text.text); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: Finger(event.tfinger, drawWidth, drawHeight); break;
            case SDL_MOUSEMOTION:
                Input::SetMousePosition(
                    {float(event.motion.x) * scaleX, float(drawHeight) - float(event.motion.y) * scaleY, 0.0f});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (const int button = MouseButtonFromSdl(event.button.button); button >= 0)
                    Input::SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEWHEEL: wheel += Vector2(float(event.wheel.x), float(event.wheel.y)); break;
            case SDL_WINDOWEVENT:
                // SDL sends this event for size changes made by the user and by the program alike,
                // so one case covers both.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.UpdateScreen();
                break;
            default:
                if (controllers_) controllers_->HandleEvent(event);
                break;
        }
    }
    // Runs once per poll after the queue is empty, so the controllers have seen all events of this
    // poll before they are given the time in milliseconds.
    if (controllers_) controllers_->Update(SDL_GetTicks());
    // Wheel steps are summed over the poll and passed on once; without any, or when they cancel
    // out, the scroll delta is left untouched.
    if (wheel.x != 0.0f || wheel.y != 0.0f) Input::SetMouseScrollDelta(wheel);
}

}  // namespace engine
