#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// The drawing back end: turns the render records of the scene into pixels after each frame.
// The headless default keeps the records only and draws nothing.
class RenderBackEnd {
public:
    virtual ~RenderBackEnd() = default;
    // Draws every enabled camera's view of the current records; called after the frame ran.
    virtual void DrawFrame() {}
    // Shows what DrawFrame drew (swaps buffers); nothing headless.
    virtual void Present() {}
    // The last drawn frame as RGBA rows from the top; false when nothing is drawn.
    virtual bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
        (void)rgba, (void)width, (void)height;
        return false;
    }
};

// The sound back end: plays the audio source records after each frame. Headless: records only.
class AudioBackEnd {
public:
    virtual ~AudioBackEnd() = default;
    virtual void Update() {}
};

// The input and device back end: feeds the platform's input state (keys, mouse, controllers,
// the window's size and close button) before each frame. Headless: nothing is fed but what the
// game and tests feed themselves.
class InputBackEnd {
public:
    virtual ~InputBackEnd() = default;
    virtual void PollEvents() {}
};

// The back ends in use; the headless ones unless a window back end installed its own.
class BackEnds {
public:
    static RenderBackEnd& render();
    static AudioBackEnd& audio();
    static InputBackEnd& input();
    // Null puts the headless default back.
    static void SetRender(std::unique_ptr<RenderBackEnd> backEnd);
    static void SetAudio(std::unique_ptr<AudioBackEnd> backEnd);
    static void SetInput(std::unique_ptr<InputBackEnd> backEnd);
    // Every back end headless again (the installed ones are destroyed, input first).
    static void Reset();
};

}  // namespace engine
