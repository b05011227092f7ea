#pragma once
// Object tags the game's code compares against; the content pack's objects carry the same texts.
#include <string_view>

namespace longhaul {

// On every collider object of the player's truck: the zones that react to the truck test it.
inline constexpr std::string_view kPlayerTruckTag = "Player";

}  // namespace longhaul
