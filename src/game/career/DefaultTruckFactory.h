#pragma once
// The starting truck of a new career.
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class DefaultTruckFactory {
public:
    // The stock thumbnail of the starting truck.
    static constexpr std::string_view kStartingThumbnailPath = "definitions/trucks/thumbnails/StartingTruck";
    static constexpr std::string_view kMissingThumbnailLogLine = "The starting truck's thumbnail could not be loaded";

    // A profile that already owns a truck only gets its empty part slots filled. Otherwise its
    // truck list is replaced by one truck of the game manager's first truck definition, full of
    // fuel, parked at the configured start pose, with its default parts, and selected.
    static void CreateDefaultTruck();
};

}  // namespace longhaul
