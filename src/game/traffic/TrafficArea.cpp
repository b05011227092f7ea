#include "game/traffic/TrafficArea.h"

namespace longhaul {

Bounds TrafficArea::GetBounds() {
    if (!boundsCached_) RefreshBounds();
    return bounds_;
}

void TrafficArea::RefreshBounds() {
    bounds_ = Bounds(transform()->position(), boundsSize);
    boundsCached_ = true;
}

ENGINE_REFLECT_DEFINE(TrafficArea, "TrafficArea", Base<MonoBehaviour>(), Field("boundsSize", &TrafficArea::boundsSize));

}  // namespace longhaul
