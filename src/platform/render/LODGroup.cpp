#include "platform/render/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Transform.h"
#include "platform/io/Debug.h"

namespace engine {

void LODGroup::SetLODs(std::vector<LOD> lods) {
    for (size_t i = 0; i < lods.size(); ++i) {
        const float height = lods[i].screenRelativeTransitionHeight;
        const bool inRange = height >= 0.0f && height <= 1.0f;
        const bool falls = i == 0 || height < lods[i - 1].screenRelativeTransitionHeight;
        if (!inRange || !falls) {
            Debug::LogError("LODGroup.SetLODs: level " + std::to_string(i) + " has the height " + std::to_string(height) +
                                (inRange ? ", not below the level before it" : ", outside 0..1"),
                            this);
            return;
        }
    }
    lods_ = std::move(lods);
}

void LODGroup::RecalculateBounds() {
    bool any = false;
    Bounds world;
    for (const LOD& lod : lods_) {
        for (const Ref<Renderer>& renderer : lod.renderers) {
            if (!renderer) continue;
            const Bounds box = renderer->bounds();
            if (any) {
                world.Encapsulate(box);
            } else {
                world = box;
                any = true;
            }
        }
    }
    if (!any) return;
    const Ref<Transform>& t = transform();
    localReferencePoint = t->InverseTransformPoint(world.center());
    const Vector3 scale = t->lossyScale();
    const float largestScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    const Vector3 extent = world.size();
    const float largestSide = std::max({extent.x, extent.y, extent.z});
    size = largestScale > 0.0f ? largestSide / largestScale : largestSide;
}

ENGINE_REFLECT_DEFINE(LOD, EngineType("LOD"),
                      Field("screenRelativeTransitionHeight", &LOD::screenRelativeTransitionHeight),
                      Field("renderers", &LOD::renderers), Field("fadeTransitionWidth", &LOD::fadeTransitionWidth));
ENGINE_REFLECT_DEFINE(LODGroup, EngineType("LODGroup"), Base<Component>(),
                      Field("localReferencePoint", &LODGroup::localReferencePoint), Field("size", &LODGroup::size),
                      Property("lods", &LODGroup::GetLODs, &LODGroup::SetLODs));

}  // namespace engine
