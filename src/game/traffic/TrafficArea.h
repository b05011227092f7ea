#pragma once
// One traffic area of a world tile: a component on a root object of the tile scene. So far it
// holds only its world bounds; its lane groups, waypoints and junctions come with the traffic.
//
// A tile file authors on the area's root object: its position (absolute, like the rest of the
// tile) and `boundsSize`, the size of the box around that position that the area covers.
#include "game/Platform.h"
#include "platform/math/Bounds.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TrafficArea : public MonoBehaviour {
public:
    // Size of the covered box, centred on the area's position.
    Vector3 boundsSize;

    // The cached world bounds; computed first when the cache is empty.
    Bounds GetBounds();
    // Recomputes the cached world bounds from the area's current position (after the world moved).
    void RefreshBounds();

private:
    Bounds bounds_;
    bool boundsCached_ = false;
};

ENGINE_REFLECT_DECLARE(TrafficArea);

}  // namespace longhaul
