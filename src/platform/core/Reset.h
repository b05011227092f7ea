#pragma once
#include <functional>

namespace engine {

// Every static slot of the platform and the game registers a reset here, so that a test
// (or a restart of the game in one process) starts from a clean state.
// Resets run in reverse order of registration.
void RegisterReset(std::function<void()> reset);

// Runs every registered reset. Used by the test fixture through Engine::Reset.
void RunResets();

// Work that must end while the objects still exist (threads reading from them are stopped and
// joined): Engine::Reset runs these before it clears the objects, which runs no destroy messages,
// and the program runs them before it returns. They run in reverse order of registration.
void RegisterBeforeClear(std::function<void()> hook);
void RunBeforeClear();

// Registers a reset from a namespace-scope static: `static ResetHook hook([]{ slot = {}; });`
struct ResetHook {
    explicit ResetHook(std::function<void()> reset) { RegisterReset(std::move(reset)); }
};

}  // namespace engine
