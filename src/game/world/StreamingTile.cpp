/*
 * Answers by distance whether a tile is due to load or to unload. Both answers come from the same
 * anchor test, run once with the load distance and once with a widened one, so a tile between the
 * two limits keeps the state it has.
 */
#include "game/world/StreamingTile.h"

#include "platform/scene/SceneManager.h"

namespace longhaul {

bool StreamingTile::IsWithin(int distance, const Vector3& absolutePosition) const {
    for (const Vector3& anchor : anchorPoints) {
        // Without anchor points the loop never runs: the tile is never in range, and ShouldUnload
        // holds for it.
        if (static_cast<float>(distance) > Vector3::Distance(absolutePosition, anchor)) return true;
    }
    return false;
}

bool StreamingTile::ShouldUnload(int distance, const Ref<UnloadMargin>& source, const Vector3& absolutePosition) const {
    // With load distance 500, a source distance of 9.5 gives 510.5, rounded up to 511.
    const float margin = source ? source->distance + 1.0f : 10.0f;
    return !IsWithin(Mathf::CeilToInt(static_cast<float>(distance) + margin), absolutePosition);
}

void StreamingTile::RefreshSharedSceneHandles() {
    for (const auto& shared : sharedScenes) {
        if (shared) shared->scene = SceneManager::GetSceneByName(shared->sceneName);
    }
}

void StreamingTile::SetAnchorPoints(const std::vector<Vector3>& points) { anchorPoints = Array<Vector3>(points); }

ENGINE_REFLECT_DEFINE_CLASS(SharedScene, "SharedScene", Field("sceneName", &SharedScene::sceneName));

ENGINE_REFLECT_DEFINE_CLASS(StreamingTile, "StreamingTile", Field("sceneName", &StreamingTile::sceneName),
                            Field("sharedScenes", &StreamingTile::sharedScenes),
                            Field("anchorPoints", &StreamingTile::anchorPoints));

ENGINE_REFLECT_DEFINE(UnloadMargin, "UnloadMargin", Base<MonoBehaviour>(), Field("distance", &UnloadMargin::distance));

}  // namespace longhaul
