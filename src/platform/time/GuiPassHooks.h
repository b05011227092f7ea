#pragma once
// The immediate-mode GUI's brackets around the loop's OnGUI messages: `begin` before the first,
// `script` before each behaviour's, `end` after the last (also when an OnGUI threw). Set once by
// the GUI at start-up; the loop's reset keeps them.
namespace engine {

struct GuiPassHooks {
    void (*begin)() = nullptr;
    void (*script)() = nullptr;
    void (*end)() = nullptr;
};

void SetGuiPassHooks(const GuiPassHooks& hooks);

}  // namespace engine
