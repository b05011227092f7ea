#pragma once
// A tile scene streamed by a sphere collider around a placed object: while the truck's scene
// position lies inside the sphere the tile's scene is loaded, outside it is unloaded. The world
// manager lists its trigger tiles in WorldManager::triggerTiles and checks them at every position
// report.
//
// The sphere is centred on the collider object's transform position, with the collider's radius
// as set: neither its object's scale nor its center moves or sizes it. A tile without a collider
// counts as out of range. What a scene file authors on the tile's object: its position
// (absolute, as the rest of the scene), a trigger SphereCollider and the component fields
//   { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 600 } },
//   { "type": "TriggerTile", "fields": { "sceneName": "TileHarbour", "collider": { "ref": "Harbour" } } }
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/AsyncOperation.h"

namespace longhaul {

class WorldObject;

class TriggerTile : public MonoBehaviour {
public:
    static constexpr std::string_view kNameSuffix = " Tile";
    // The scene root that anchors the tile's scene.
    static constexpr std::string_view kAnchorRootName = "TileAnchor";

    std::string sceneName;  // the tile scene; an empty name loads nothing (the tile stays busy)
    Ref<SphereCollider> collider;  // the tile's sphere; none: out of range
    bool busy = false;      // a load or unload is running
    bool loaded = false;

    // World-building bookkeeping, not read at play time.
    std::vector<Ref<WorldObject>> members;
    Ref<GameObject> anchorRoot;
    std::vector<std::string> excludedKeys;
    bool useSceneRoot = true;
    int index = 0;

    // With useSceneRoot: the world objects below the root of the tile's scene that holds a
    // WorldObjectRoot. Otherwise the listed world objects and the root's members whose position
    // lies in the bounds of a collider below the tile, each once, excluded keys left out.
    void CollectMembers();
    // Names the tile after its scene, takes its sphere, moves it to the mean position of its
    // scene's world objects (where there are any) and finds the anchor root.
    void Setup();
    void NameAfterScene();
    // Stores the index; returns a list holding the anchor root.
    std::vector<Ref<GameObject>> SetIndex(int value);

    // Whether the scene position lies strictly inside the sphere; false without a collider.
    bool Contains(const Vector3& scenePosition) const;

    // Starts loading the tile scene additively unless the tile is busy or loaded. Returns the
    // load operation, or null when none was started.
    std::shared_ptr<AsyncOperation> Load();
    // Starts unloading the tile scene when it is loaded and the tile is not busy.
    void Unload();

    // Wait for the operation (looking again each second), then mark the tile loaded or unloaded.
    // A failed load leaves the tile busy, so it is not asked for again.
    IEnumerator LoadRoutine(std::shared_ptr<AsyncOperation> operation);
    IEnumerator UnloadRoutine(std::shared_ptr<AsyncOperation> operation);
};

ENGINE_REFLECT_DECLARE(TriggerTile);

}  // namespace longhaul
