/*
 * Pins the translation from SDL's key and mouse button numbers to the engine's. Expected key codes
 * are written as plain numbers, so renumbering KeyCode fails here too.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>

#include "platform/window/SdlKeys.h"

namespace engine {
namespace {

TEST(SdlKeysTest, TheTableGivesTheEngineCodesTheGameUses) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    const Case cases[] = {
        {SDLK_a, 97},      {SDLK_w, 119},      {SDLK_z, 122},       {SDLK_0, 48},        {SDLK_9, 57},
        {SDLK_SPACE, 32},  {SDLK_RETURN, 13},  {SDLK_ESCAPE, 27},   {SDLK_UP, 273},      {SDLK_DOWN, 274},
        {SDLK_RIGHT, 275}, {SDLK_LEFT, 276},   {SDLK_PAGEUP, 280},  {SDLK_PAGEDOWN, 281}, {SDLK_F1, 282},
        {SDLK_F2, 283},    {SDLK_F3, 284},     {SDLK_F4, 285},      {SDLK_LSHIFT, 304},  {SDLK_LCTRL, 306},
    };
    for (const Case& c : cases) EXPECT_EQ(int(KeyFromSdl(c.sdl)), c.code) << SDL_GetKeyName(c.sdl);

    // Keys outside the table read as none; no SDL key or engine key is in it twice.
    EXPECT_EQ(KeyFromSdl(SDLK_AUDIONEXT), KeyCode::None);
    std::set<int32_t> sdlKeys;
    std::set<int> engineKeys;
    // Inserting into a set reports false in second when the value is already there, which exposes
    // a duplicate row from either side.
    for (const SdlKeyRow& row : SdlKeyTable()) {
        EXPECT_TRUE(sdlKeys.insert(row.sdlKey).second) << SDL_GetKeyName(row.sdlKey);
        EXPECT_TRUE(engineKeys.insert(int(row.key)).second) << int(row.key);
        EXPECT_NE(row.key, KeyCode::None);
    }

    // SDL numbers the buttons left 1, middle 2, right 3, whereas the engine puts right before
    // middle, so subtracting one would swap those two.
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_MIDDLE), 2);
}

}  // namespace
}  // namespace engine
