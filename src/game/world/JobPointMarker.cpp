#include "game/world/JobPointMarker.h"

#include "game/world/ZoneMarkers.h"
#include "platform/math/LayerMask.h"

namespace longhaul {

void JobPointMarker::Activate() {
    gameObject()->SetActive(true);
    if (Ref<DropPointMarker> marker = DropPointMarker::GetInstance()) {
        marker->PlaceAtTarget(transform());
        marker->ShowOtherVariant();
    }
    const int layer = LayerMask::NameToLayer(kMarkerLayer);
    if (layer >= 0) gameObject()->SetLayer(layer);
}

void JobPointMarker::Deactivate() { gameObject()->SetActive(false); }

ENGINE_REFLECT_DEFINE(JobPointMarker, "JobPointMarker", Base<MonoBehaviour>(), Field("kind", &JobPointMarker::kind));

}  // namespace longhaul
