#pragma once
// The stored form of the navigation tables (the world tool writes it, the navigation manager reads
// it at start): one JSON object with the lane table ("lanes") and the node table ("nodes"), each
// entry's id its index. Everything a search or a lookup reads is stored; a NavLane's polyline and
// scene component are not, as the lane's tile brings them when it loads.
#include <string>
#include <string_view>

#include "game/world/RoadGraph.h"

namespace longhaul {

struct RoadGraphTables {
    // Fills `out` from the text. Refused with `error` naming the entry (and `out` untouched) when
    // the text is not such an object, an id is not its index, or a lane, node or connection names
    // an entry outside its table.
    static bool Read(std::string_view text, RoadGraph& out, std::string& error);
};

}  // namespace longhaul
