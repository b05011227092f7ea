#pragma once
// The world's tile scenes that stream by distance: a tile is loaded while the truck's absolute
// position is near one of its anchor points and unloaded, a little further out, when it is not.
// A tile may need shared scenes that several tiles use; the world manager counts their users.
//
// What a world scene file authors for each entry of WorldManager::streamingTiles:
//   { "sceneName": "TileNorth", "anchorPoints": [[0, 0, 1200], [400, 0, 1500]],
//     "sharedScenes": [ { "sceneName": "RiverBridge" } ] }
// The anchor points are absolute positions; the scene names are names of the build list.
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Scene.h"

namespace longhaul {

class UnloadMargin;

// A scene that one or more streaming tiles need besides their own. Two records name the same
// scene when their scene names are equal.
class SharedScene {
public:
    std::string sceneName;
    Scene scene;             // the loaded scene, when it is loaded
    bool requested = false;  // a load was asked for and not undone since

    bool operator==(const SharedScene& other) const { return sceneName == other.sceneName; }
};

class StreamingTile {
public:
    std::string sceneName;
    Scene scene;             // the loaded tile scene, filled when it loads
    bool requested = false;  // a load was asked for and the tile was not unloaded since
    Array<std::shared_ptr<SharedScene>> sharedScenes;
    Array<Vector3> anchorPoints;  // absolute positions

    // True when some anchor point lies strictly closer than `distance` to the position.
    bool IsWithin(int distance, const Vector3& absolutePosition) const;
    // True when no anchor point lies within the load distance widened by the margin: the
    // source's distance plus 1, or 10 without a source, rounded up to whole metres.
    bool ShouldUnload(int distance, const Ref<UnloadMargin>& source, const Vector3& absolutePosition) const;
    // Points each shared scene's handle at the loaded scene of its name (invalid when not loaded).
    void RefreshSharedSceneHandles();
    // Replaces the anchor points (world-building tools).
    void SetAnchorPoints(const std::vector<Vector3>& points);
    // Whether the tile's own scene is loaded.
    bool IsLoaded() const { return scene.isLoaded(); }
};

// The component on the player's spawned truck object whose distance widens the unload distance of
// every streaming tile (a truck that sees further keeps tiles longer).
class UnloadMargin : public MonoBehaviour {
public:
    float distance = 9.0f;  // metres; the tile unloads at load distance + distance + 1
};

ENGINE_REFLECT_DECLARE_CLASS(SharedScene);
ENGINE_REFLECT_DECLARE_CLASS(StreamingTile);
ENGINE_REFLECT_DECLARE(UnloadMargin);

}  // namespace longhaul
