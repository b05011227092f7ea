#pragma once
<<<<<<< HEAD
// Object tags the game tests for, kept in one place so that the content and the code agree.
#include <string_view>

namespace longhaul::GameTags {

// Carried by the player truck's objects that its colliders sit on; zones react to it only.
inline constexpr std::string_view kPlayerTruck = "Player";

}  // namespace longhaul::GameTags
=======
// Object tags the game's code compares against; the content pack's objects carry the same texts.
#include <string_view>

namespace longhaul {

// On every collider object of the player's truck: the zones that react to the truck test it.
inline constexpr std::string_view kPlayerTruckTag = "Player";

}  // namespace longhaul
>>>>>>> h-assembly
