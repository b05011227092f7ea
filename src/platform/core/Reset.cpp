/*
 * Keeps two separate lists of callbacks and runs each from newest to oldest; a run leaves its list
 * filled, so the same callbacks run again next time.
 */
#include "platform/core/Reset.h"

#include <vector>

namespace engine {
namespace {
std::vector<std::function<void()>>& Hooks() {
    // Built on first call, so static initialisers elsewhere can register already.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

std::vector<std::function<void()>>& BeforeClearHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

void RegisterBeforeClear(std::function<void()> hook) { BeforeClearHooks().push_back(std::move(hook)); }

void RunBeforeClear() {
    auto& hooks = BeforeClearHooks();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

void RegisterReset(std::function<void()> reset) { Hooks().push_back(std::move(reset)); }

void RunResets() {
    auto& hooks = Hooks();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace engine
