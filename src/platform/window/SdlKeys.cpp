/*
 * Translates SDL key symbols and mouse button numbers into the engine's own values. A single
 * constant table pairs each supported symbol with a KeyCode; SdlKeyTable hands out the whole table
 * and KeyFromSdl searches it, so the two cannot disagree about which keys exist.
 * SdlInput::PollEvents passes its key and button events through these functions and drops the ones
 * that come back as KeyCode::None or -1. Nothing here changes at run time, so the calls need no
 * set-up and no order.
 */
#include "platform/window/SdlKeys.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace engine {

namespace {

// The explicit cast fixes the symbol to the int32_t that KeyFromSdl compares, so the header can
// name the type without including SDL.
constexpr SdlKeyRow Row(SDL_Keycode sdl, KeyCode key) { return {int32_t(sdl), key}; }

// Letters, digits and punctuation have the same codes in both; the rest is mapped by name.
constexpr auto kTable = std::to_array<SdlKeyRow>({
    Row(SDLK_a, KeyCode::A), Row(SDLK_b, KeyCode::B), Row(SDLK_c, KeyCode::C), Row(SDLK_d, KeyCode::D),
    Row(SDLK_e, KeyCode::E), Row(SDLK_f, KeyCode::F), Row(SDLK_g, KeyCode::G), Row(SDLK_h, KeyCode::H),
    Row(SDLK_i, KeyCode::I), Row(SDLK_j, KeyCode::J), Row(SDLK_k, KeyCode::K), Row(SDLK_l, KeyCode::L),
    Row(SDLK_m, KeyCode::M), Row(SDLK_n, KeyCode::N), Row(SDLK_o, KeyCode::O), Row(SDLK_p, KeyCode::P),
    Row(SDLK_q, KeyCode::Q), Row(SDLK_r, KeyCode::R), Row(SDLK_s, KeyCode::S), Row(SDLK_t, KeyCode::T),
    Row(SDLK_u, KeyCode::U), Row(SDLK_v, KeyCode::V), Row(SDLK_w, KeyCode::W), Row(SDLK_x, KeyCode::X),
    Row(SDLK_y, KeyCode::Y), Row(SDLK_z, KeyCode::Z),
    Row(SDLK_0, KeyCode::Alpha0), Row(SDLK_1, KeyCode::Alpha1), Row(SDLK_2, KeyCode::Alpha2),
    Row(SDLK_3, KeyCode::Alpha3), Row(SDLK_4, KeyCode::Alpha4), Row(SDLK_5, KeyCode::Alpha5),
    Row(SDLK_6, KeyCode::Alpha6), Row(SDLK_7, KeyCode::Alpha7), Row(SDLK_8, KeyCode::Alpha8),
    Row(SDLK_9, KeyCode::Alpha9),
    Row(SDLK_SPACE, KeyCode::Space), Row(SDLK_RETURN, KeyCode::Return), Row(SDLK_ESCAPE, KeyCode::Escape),
    Row(SDLK_BACKSPACE, KeyCode::Backspace), Row(SDLK_TAB, KeyCode::Tab), Row(SDLK_DELETE, KeyCode::Delete),
    Row(SDLK_COMMA, KeyCode::Comma), Row(SDLK_MINUS, KeyCode::Minus), Row(SDLK_PERIOD, KeyCode::Period),
    Row(SDLK_SLASH, KeyCode::Slash), Row(SDLK_SEMICOLON, KeyCode::Semicolon), Row(SDLK_EQUALS, KeyCode::Equals),
    Row(SDLK_LEFTBRACKET, KeyCode::LeftBracket), Row(SDLK_RIGHTBRACKET, KeyCode::RightBracket),
    Row(SDLK_BACKSLASH, KeyCode::Backslash), Row(SDLK_QUOTE, KeyCode::Quote), Row(SDLK_BACKQUOTE, KeyCode::BackQuote),
    Row(SDLK_UP, KeyCode::UpArrow), Row(SDLK_DOWN, KeyCode::DownArrow), Row(SDLK_RIGHT, KeyCode::RightArrow),
    Row(SDLK_LEFT, KeyCode::LeftArrow), Row(SDLK_INSERT, KeyCode::Insert), Row(SDLK_HOME, KeyCode::Home),
    Row(SDLK_END, KeyCode::End), Row(SDLK_PAGEUP, KeyCode::PageUp), Row(SDLK_PAGEDOWN, KeyCode::PageDown),
    Row(SDLK_F1, KeyCode::F1), Row(SDLK_F2, KeyCode::F2), Row(SDLK_F3, KeyCode::F3), Row(SDLK_F4, KeyCode::F4),
    Row(SDLK_F5, KeyCode::F5), Row(SDLK_F6, KeyCode::F6), Row(SDLK_F7, KeyCode::F7), Row(SDLK_F8, KeyCode::F8),
    Row(SDLK_F9, KeyCode::F9), Row(SDLK_F10, KeyCode::F10), Row(SDLK_F11, KeyCode::F11), Row(SDLK_F12, KeyCode::F12),
    Row(SDLK_KP_0, KeyCode::Keypad0), Row(SDLK_KP_1, KeyCode::Keypad1), Row(SDLK_KP_2, KeyCode::Keypad2),
    Row(SDLK_KP_3, KeyCode::Keypad3), Row(SDLK_KP_4, KeyCode::Keypad4), Row(SDLK_KP_5, KeyCode::Keypad5),
    Row(SDLK_KP_6, KeyCode::Keypad6), Row(SDLK_KP_7, KeyCode::Keypad7), Row(SDLK_KP_8, KeyCode::Keypad8),
    Row(SDLK_KP_9, KeyCode::Keypad9), Row(SDLK_KP_PERIOD, KeyCode::KeypadPeriod),
    Row(SDLK_KP_DIVIDE, KeyCode::KeypadDivide), Row(SDLK_KP_MULTIPLY, KeyCode::KeypadMultiply),
    Row(SDLK_KP_MINUS, KeyCode::KeypadMinus), Row(SDLK_KP_PLUS, KeyCode::KeypadPlus),
    Row(SDLK_KP_ENTER, KeyCode::KeypadEnter),
    Row(SDLK_LSHIFT, KeyCode::LeftShift), Row(SDLK_RSHIFT, KeyCode::RightShift),
    Row(SDLK_LCTRL, KeyCode::LeftControl), Row(SDLK_RCTRL, KeyCode::RightControl),
    Row(SDLK_LALT, KeyCode::LeftAlt), Row(SDLK_RALT, KeyCode::RightAlt),
    Row(SDLK_CAPSLOCK, KeyCode::CapsLock), Row(SDLK_PAUSE, KeyCode::Pause),
});

}  // namespace

// The span points into a constant with static storage, so callers may keep it for as long as the
// program runs.
std::span<const SdlKeyRow> SdlKeyTable() { return kTable; }

// Searches by symbol, not by physical key position, so the result follows the user's keyboard
// layout: the key that types "a" gives KeyCode::A wherever it sits.
KeyCode KeyFromSdl(int32_t sdlKey) {
    // A linear scan that stops at the first match. Each symbol has one row; a second row for the
    // same symbol would never be reached here, though it would show up in SdlKeyTable.
    const auto it = std::find_if(kTable.begin(), kTable.end(), [sdlKey](const SdlKeyRow& row) { return row.sdlKey == sdlKey; });
    // The end check must come before the row is read, as a symbol without a row, such as
    // SDLK_UNKNOWN, leaves the iterator past the last one.
    return it == kTable.end() ? KeyCode::None : it->key;
}

// The numbers cannot be had by subtracting one, because SDL counts the middle button before the
// right one: SDL's 1, 2, 3 become 0, 2, 1.
int MouseButtonFromSdl(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        // Negative so that it cannot be taken for an index; PollEvents only forwards results of 0
        // or more.
        default: return -1;
    }
}

}  // namespace engine
