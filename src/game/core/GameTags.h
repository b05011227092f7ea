#pragma once
// Object tags the game tests for, kept in one place so that the content and the code agree.
#include <string_view>

namespace longhaul::GameTags {

// Carried by the player truck's objects that its colliders sit on; zones react to it only.
inline constexpr std::string_view kPlayerTruck = "Player";

}  // namespace longhaul::GameTags
