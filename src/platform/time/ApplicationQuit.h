#pragma once
// The message of the end of the frame loop (a quit asked for, the window closed, a signal, a
// frame or time limit), sent before the saves are finished and the scenes cleared.

namespace engine {

inline constexpr const char* kApplicationQuitMessage = "OnApplicationQuit";

// Sends kApplicationQuitMessage to every active and enabled behaviour that registered it (with
// no argument), in enabling order.
void SendApplicationQuit();

}  // namespace engine
