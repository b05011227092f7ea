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
    // the text is not such an object, an id is not its index, a lane, node or connection names
    // an entry outside its table, a number is not finite, a length or radius is negative, a
    // direction is not a unit vector, or a link is plainly broken: it leads a lane into itself,
    // leaves or enters at a point the lane cannot have, joins lanes that lie far apart, or a
    // node's transition starts on a lane that leads nowhere.
    static bool Read(std::string_view text, RoadGraph& out, std::string& error);
};

}  // namespace longhaul
