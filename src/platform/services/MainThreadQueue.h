#pragma once
// Work handed to the main thread: any thread may post an action; the player loop runs every
// action posted before the frame began at the start of that frame (FrameStart), in posting
// order. Outside-service back ends deliver their callbacks this way, and continuations of
// background tasks post here so that game code only ever runs on the main thread.
#include <cstddef>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    // Thread-safe. Nothing runs the actions until Install has been called (on the main thread):
    // whoever posts calls it first, before handing Post to another thread.
    static void Post(std::function<void()> action);

    // Hooks the queue into the player loop; main thread only. Calling it again does nothing.
    static void Install();

    // Runs the actions posted so far (actions they post wait for the next drain). An exception
    // thrown by an action is logged and the rest still run. Main thread only.
    static void Drain();

    static std::size_t pendingCount();

    // Drops every pending action (the platform reset does this too).
    static void Clear();
};

}  // namespace engine
