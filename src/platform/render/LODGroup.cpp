/*
 * Picks a group's level of detail from how much of the view's height the group fills. SetLODs
 * admits only falling heights, which lets SelectLevel take the first level that fits;
 * RecalculateBounds derives the reference point and size that ScreenRelativeHeight measures with.
 */
#include "platform/render/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"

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
                // The first box replaces the default one, which would otherwise pull the origin
                // into the bounds.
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
    // Stored without scale because ScreenRelativeHeight multiplies it back: a side of 6 at scale 2
    // is stored as 3. A zero scale cannot be divided out, so the world side is kept.
    size = largestScale > 0.0f ? largestSide / largestScale : largestSide;
}

float LODGroup::ScreenRelativeHeight(const Camera& camera) const {
    const Ref<Transform>& t = transform();
    const Vector3 scale = t->lossyScale();
    const float worldSize = size * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    if (camera.orthographic) return camera.orthographicSize > 0.0f ? worldSize / (2.0f * camera.orthographicSize) : 1.0f;
    const float distance = Vector3::Distance(t->TransformPoint(localReferencePoint), camera.transform()->position());
    // At distance 10 with a 60 degree view this is about 11.55, so a group 2.31 units in size
    // fills 0.2 of the height. A camera exactly at the reference point sees a height of 0 and gets
    // 1.
    const float viewHeight = 2.0f * distance * std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    return viewHeight > 0.0f ? worldSize / viewHeight : 1.0f;
}

// With heights 0.6, 0.3 and 0.1, a group filling 0.4 gets level 1, and one filling 0.05 gets -1,
// meaning no level is drawn.
int LODGroup::SelectLevel(const Camera& camera) const {
    if (lods_.empty()) return -1;
    const float height = ScreenRelativeHeight(camera);
    for (size_t i = 0; i < lods_.size(); ++i) {
        if (height >= lods_[i].screenRelativeTransitionHeight) return int(i);
    }
    return -1;
}

ENGINE_REFLECT_DEFINE(LOD, EngineType("LOD"),
                      Field("screenRelativeTransitionHeight", &LOD::screenRelativeTransitionHeight),
                      Field("renderers", &LOD::renderers), Field("fadeTransitionWidth", &LOD::fadeTransitionWidth));
ENGINE_REFLECT_DEFINE(LODGroup, EngineType("LODGroup"), Base<Component>(),
                      Field("localReferencePoint", &LODGroup::localReferencePoint), Field("size", &LODGroup::size),
                      Property("lods", &LODGroup::GetLODs, &LODGroup::SetLODs));

}  // namespace engine
