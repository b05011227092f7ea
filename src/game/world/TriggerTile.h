#pragma once
// A tile scene streamed by a sphere around a placed object: while the truck's scene position lies
// inside the sphere the tile's scene is loaded, outside it is unloaded. The world manager lists
// its trigger tiles in WorldManager::triggerTiles and checks them at every position report.
//
// What a scene file authors on the tile's object: its position (the sphere's centre; absolute, as
// the rest of the scene), and the component fields
//   { "type": "TriggerTile", "fields": { "sceneName": "TileHarbour", "radius": 600 } }
// A radius of 0 (the default) means the tile has no sphere: it counts as out of range.
#include <memory>
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/AsyncOperation.h"

namespace longhaul {

class TriggerTile : public MonoBehaviour {
public:
    std::string sceneName;  // the tile scene; an empty name loads nothing (the tile stays busy)
    float radius = 0.0f;    // the sphere's radius in metres, around the tile's position
    bool busy = false;      // a load or unload is running
    bool loaded = false;

    // Whether the scene position lies strictly inside the sphere; false without a sphere.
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
