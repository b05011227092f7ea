/*
 * Streams the world's tile scenes around the truck and keeps scene coordinates small by moving the
 * origin. Each position report raises an event that runs one pass over the trigger tiles, tested
 * by scene position, and the streaming tiles, tested by absolute position. A pass requests loads
 * and unloads; scene notifications later store the handles and clear the pending names. Once no
 * name is pending, the world is declared ready, a single time. Shared scenes are counted per user
 * and leave through a queue that Update empties. Throughout, absolute position equals scene
 * position plus originOffset.
 */
#include "game/world/WorldManager.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "platform/assets/Resources.h"

namespace longhaul {
namespace {

// Compares the records, not the pointers: two tiles hold separate SharedScene objects that count
// as equal when their scene names match. Null entries are passed over.
template <class T>
bool ContainsByName(const std::vector<std::shared_ptr<T>>& list, const T& item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e && *e == item; });
}

// Removes the first match, which is enough because this code checks ContainsByName before it adds
// to either shared-scene list.
template <class T>
void RemoveByName(std::vector<std::shared_ptr<T>>& list, const T& item) {
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e && *e == item; });
    if (at != list.end()) list.erase(at);
}

}  // namespace

Ref<WorldManager> WorldManager::GetInstance() { return FindCachedByName(StaticInstanceSlot<WorldManager>(), kObjectName); }

// ---- floating origin --------------------------------------------------------------------

void WorldManager::ShiftOrigin(const Vector3& shift) {
    // Interpolation stays off while everything jumps and comes back on below; otherwise car bodies
    // could be drawn sliding from their old place to the new one.
    Ref<TrafficManager> traffic = TrafficManager::GetInstance();
    if (traffic) {
        for (const Ref<TrafficCarDriver>& driver : traffic->drivers) {
            if (driver) driver->SetBodyInterpolation(false);
        }
    }
    CareerState* game = CareerContext::Get();
    Ref<GameObject> truck = game ? game->truckObject : Ref<GameObject>();
    Ref<GameObject> trailer = game ? game->trailer : Ref<GameObject>();

    // The offset grows by what the positions lose, so absolute positions hold. With offset 1000,
    // an object at 600 and a shift of 500, the result is 1500 and 100: 1600 both before and after.
    originOffset = originOffset + shift;

    std::vector<Scene> moved;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene scene = SceneManager::GetSceneAt(i);
        if (!scene.IsValid() || !scene.isLoaded()) continue;
        moved.push_back(scene);
        // Moving the roots is enough, since children follow their parents.
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            if (root) root->transform()->SetPosition(root->transform()->position() - shift);
        }
    }

    // A trailer in a moved scene went with its scene; one kept across loads moves here, unless it
    // hangs below the truck, which is placed next.
    if (trailer && std::find(moved.begin(), moved.end(), trailer->scene()) == moved.end() &&
        !(truck && trailer->transform()->IsChildOf(*truck->transform()))) {
        trailer->transform()->SetPosition(trailer->transform()->position() - shift);
    }
    // Placed at zero outright instead of shifted, so the truck keeps its absolute position only
    // when the shift equals its scene position.
    if (truck) truck->transform()->SetPosition(Vector3::zero);

    if (traffic) {
        for (const Ref<TrafficCarDriver>& driver : traffic->drivers) {
            if (driver) driver->SetBodyInterpolation(true);
        }
        // Comes after the scene roots have moved, so the areas refresh from their new positions.
        for (auto& [sceneIndex, areas] : traffic->areasByScene) {
            for (const Ref<TrafficArea>& area : areas) {
                if (area) area->RefreshBounds();
            }
        }
    }
    cars::TrafficCarManager::ShiftOrigin(shift);
    // Raised last, so handlers find the new offset and the moved objects together.
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnWorldOriginShifted();
}

// ---- position reports -------------------------------------------------------------------

void WorldManager::ReportPlayerPosition(const Vector3& scenePosition) {
    // Counts reports even when nobody listens. Streaming itself hangs on the event, so a disabled
    // manager counts but does not stream.
    ++unloadCounter;
    if (OnPlayerPositionReported.HasHandlers()) OnPlayerPositionReported.Raise(scenePosition, scenePosition + originOffset);
}

void WorldManager::UpdateStreaming(Vector3 scenePosition, Vector3 absolutePosition) {
    // Must run before lastReportedPosition is overwritten, as it measures the movement since the
    // previous report.
    if (Vector3::Distance(scenePosition, lastReportedPosition) < kStandstillDistance &&
        unloadCounter > kReportsBetweenAssetUnloads) {
        UnloadUnusedAssetsNow();
    }
    lastReportedPosition = scenePosition;
    lastReportedAbsolute_ = absolutePosition;
    hasReported_ = true;

    // While this is set, ContinueAfterLoads returns at once, so a load that ends during the pass
    // cannot start a second one inside these loops.
    inPass_ = true;
    UpdateTriggerTiles(scenePosition);
    UpdateStreamingTiles(absolutePosition);
    inPass_ = false;
    FinishPass();
}

void WorldManager::UpdateTriggerTiles(const Vector3& scenePosition) {
    for (const Ref<TriggerTile>& tile : triggerTiles) {
        if (!tile) {
            Debug::LogError("WorldManager: an entry of the trigger tile list is missing", this);
            continue;
        }
        if (tile->Contains(scenePosition)) {
            loadsStarted = true;
            // Null means the tile was busy, loaded or nameless. Tracking nothing then matters: a
            // name without an operation would stay pending and hold back readiness.
            if (auto operation = tile->Load()) TrackPending(tile->sceneName, operation);
        } else {
            tile->Unload();
        }
    }
}

void WorldManager::UpdateStreamingTiles(const Vector3& absolutePosition) {
    // The truck may spawn after OnEnable, so each pass looks again until a source is found.
    if (!marginSource) {
        CareerState* game = CareerContext::Get();
        if (game && game->spawnedTruck) marginSource = game->spawnedTruck->GetComponent<UnloadMargin>();
    }
    const bool playing = Application::isPlaying();
    for (const auto& entry : streamingTiles) {
        if (!entry) continue;
        StreamingTile& tile = *entry;
        tile.RefreshSharedSceneHandles();
        const bool inRange = tile.IsWithin(loadDistance, absolutePosition);
        const bool loaded = tile.IsLoaded();
        if (inRange) {
            // A name stays in scenesLoading after its load has succeeded and leaves on unload or
            // failure, so this set also covers scenes already loaded.
            if (loaded || tile.requested || scenesLoading.Contains(tile.sceneName)) continue;
            tile.requested = true;
            loadsStarted = true;
            if (!playing) continue;
            RequestLoad(tile.sceneName);
            if (!loadSharedScenes) continue;
            for (const auto& shared : tile.sharedScenes) {
                if (!shared) continue;
                if (!ContainsByName(loadedSharedScenes, *shared)) loadedSharedScenes.push_back(shared);
                // The scene may still be queued from its previous user; taking it off the queue
                // keeps Update from unloading it under this tile.
                RemoveByName(sharedScenesToUnload, *shared);
                // With two tiles sharing a scene, the first sets the count to 1 and loads it, the
                // second raises it to 2 without a load. The first to unload leaves 1 and the scene
                // stays; the second reaches 0 and queues it.
                if (sharedSceneRefCounts.ContainsKey(shared->sceneName)) {
                    ++sharedSceneRefCounts[shared->sceneName];
                    continue;
                }
                sharedSceneRefCounts.Set(shared->sceneName, 1);
                // A scene can be loaded without a count when its last user has left but the queue
                // has not yet run; it is then used as it is.
                if (shared->scene.isLoaded() || shared->requested) continue;
                shared->requested = true;
                RequestLoad(shared->sceneName);
            }
        } else if (loaded && tile.ShouldUnload(loadDistance, marginSource, absolutePosition)) {
            tile.requested = false;
            if (playing) UnloadStreamingTile(tile);
        }
    }
}

void WorldManager::UnloadStreamingTile(StreamingTile& tile) {
    SceneManager::UnloadSceneAsync(tile.scene);
    // The tile counts as unloaded from here on: a second pass before the unload has run must not
    // unload it again and count its shared scenes down twice.
    tile.scene = Scene();
    scenesLoading.Remove(tile.sceneName);
    for (const auto& shared : tile.sharedScenes) {
        if (!shared || !sharedSceneRefCounts.ContainsKey(shared->sceneName)) continue;
        // This refers into the map, so it must not be read after the entry is removed below.
        int& count = sharedSceneRefCounts[shared->sceneName];
        --count;
        shared->requested = false;
        if (count > 0) continue;
        RemoveByName(loadedSharedScenes, *shared);
        sharedSceneRefCounts.Remove(shared->sceneName);
        // Queued instead of unloaded here, so a tile that comes back into range before the next
        // Update can still keep the scene.
        if (!ContainsByName(sharedScenesToUnload, *shared)) sharedScenesToUnload.push_back(shared);
        scenesLoading.Remove(shared->sceneName);
    }
}

void WorldManager::RequestLoad(const std::string& sceneName) {
    scenesLoading.Add(sceneName);
    TrackPending(sceneName, SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Additive));
}

void WorldManager::TrackPending(const std::string& sceneName, const std::shared_ptr<AsyncOperation>& operation) {
    pendingScenes.Add(sceneName);
    // Handles failure only; success arrives through OnSceneLoaded. The captured reference is
    // checked because the operation may finish after the manager is gone.
    operation->AddCompleted([self = MakeRef(this), sceneName](AsyncOperation& done) {
        if (done.failed() && self) self->OnLoadFailed(sceneName);
    });
}

void WorldManager::OnLoadFailed(const std::string& sceneName) {
    Debug::LogError("WorldManager: the tile scene '" + sceneName + "' could not be loaded; streaming goes on without it",
                    this);
    // The tile's requested flag stays set, so passes do not ask for the failed scene again until
    // OnEnable clears the flag.
    scenesLoading.Remove(sceneName);
    if (pendingScenes.Remove(sceneName)) ContinueAfterLoads();
}

void WorldManager::FinishPass() {
    if (worldReady || pendingScenes.Count() != 0) return;
    // Set before the event is raised, so a handler that reports a position cannot make the world
    // ready twice.
    worldReady = true;
    Scene world = SceneManager::GetSceneByName(kWorldSceneName);
    if (world.IsValid() && world.isLoaded()) SceneManager::SetActiveScene(world);
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnWorldScenesLoaded();
}

void WorldManager::ContinueAfterLoads() {
    // Runs only before readiness, when the last pending load has ended. The extra pass works from
    // the last report, so the world can become ready without the truck reporting again.
    if (inPass_ || worldReady || !hasReported_ || pendingScenes.Count() != 0) return;
    inPass_ = true;
    // Rebuilt from the absolute position because the origin may have shifted since the report:
    // absolute 1600 with offset 1500 gives 100.
    UpdateTriggerTiles(lastReportedAbsolute_ - originOffset);
    UpdateStreamingTiles(lastReportedAbsolute_);
    inPass_ = false;
    FinishPass();
}

// ---- scene notifications ----------------------------------------------------------------

void WorldManager::OnSceneLoaded(Scene scene, LoadSceneMode mode) {
    // Scenes are authored in absolute positions, so each new one is brought into the shifted
    // frame: a root at 1600 with offset 1500 lands at 100.
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        if (root) root->transform()->SetPosition(root->transform()->position() - originOffset);
    }
    const std::string& name = scene.name();
    for (const auto& tile : streamingTiles) {
        if (tile && tile->sceneName == name) {
            tile->scene = scene;
            break;
        }
    }
    for (const auto& shared : loadedSharedScenes) {
        if (shared && shared->sceneName == name) {
            shared->scene = scene;
            break;
        }
    }
    Ref<GameEvents> events = GameEvents::GetInstance();
    for (const Ref<TriggerTile>& tile : triggerTiles) {
        // Does what LoadRoutine would do at its next look, up to a second later, so the tile
        // counts as loaded right away.
        if (tile && tile->sceneName == name && tile->busy && !tile->loaded) {
            tile->busy = false;
            tile->loaded = true;
            if (events) events->RaiseOnWorldTileLoaded(scene, mode);
            break;
        }
    }
    // Must follow the handle and flag updates above, since the pass it may start reads them. That
    // pass can also announce the world as ready before this scene's own loaded event goes out.
    if (pendingScenes.Remove(name)) ContinueAfterLoads();
    if (events) events->RaiseOnWorldSceneLoaded(scene, mode);
}

// ---- engine asset unloading and the shared-scene queue ----------------------------------

void WorldManager::UnloadUnusedAssetsIfDue(bool onlyIfDue) {
    // Passing false forces the unload whatever the counter says.
    if (unloadCounter > kReportsBetweenAssetUnloads || !onlyIfDue) UnloadUnusedAssetsNow();
}

void WorldManager::UnloadUnusedAssetsNow() {
    Resources::UnloadUnusedAssets();
    unloadCounter = 0;
}

void WorldManager::UnloadQueuedSharedScenes() {
    // Walks backwards, because erasing an entry shifts only those after it, which have been
    // visited already.
    for (size_t i = sharedScenesToUnload.size(); i-- > 0;) {
        const auto entry = sharedScenesToUnload[i];
        if (!entry) continue;
        Scene scene = entry->scene;
        // A record that left loadedSharedScenes before its scene arrived gets no handle from
        // OnSceneLoaded, so the scene is looked up by name.
        if (scene.buildIndex() == -1) scene = SceneManager::GetSceneByName(entry->sceneName);
        // A scene that is still loading stays queued and is tried again on the next Update.
        if (!scene.isLoaded()) continue;
        SceneManager::UnloadSceneAsync(entry->sceneName);
        sharedScenesToUnload.erase(sharedScenesToUnload.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- life cycle -------------------------------------------------------------------------

void WorldManager::OnEnable() {
    // While disabled the manager gets no scene notifications, so names left from before might
    // never be cleared and would hold back readiness.
    pendingScenes.Clear();
    for (const auto& tile : streamingTiles) {
        if (!tile) continue;
        tile->requested = false;
        for (const auto& shared : tile->sharedScenes) {
            if (shared) shared->requested = false;
        }
    }
    sceneLoadedToken_ = SceneManager::sceneLoaded.Add([self = MakeRef(this)](Scene scene, LoadSceneMode mode) {
        if (self) self->OnSceneLoaded(scene, mode);
    });
    UIEvents::AddOnMapScreenOpened(this, &WorldManager::UnloadUnusedAssetsNow);
    AddOnPlayerPositionReported(this, &WorldManager::UpdateStreaming);
    CareerState* game = CareerContext::Get();
    if (game && game->spawnedTruck) marginSource = game->spawnedTruck->GetComponent<UnloadMargin>();
}

void WorldManager::OnDisable() {
    // The handler was added as a lambda, so the token from OnEnable is what identifies it for
    // removal.
    SceneManager::sceneLoaded.Remove(sceneLoadedToken_);
    sceneLoadedToken_ = 0;
    UIEvents::RemoveOnMapScreenOpened(this, &WorldManager::UnloadUnusedAssetsNow);
    RemoveOnPlayerPositionReported(this, &WorldManager::UpdateStreaming);
}

void WorldManager::Update() { UnloadQueuedSharedScenes(); }

// Counts, queues and pending names are not registered; they are run-time state built up by the
// passes.
ENGINE_REFLECT_DEFINE(WorldManager, "WorldManager", Base<MonoBehaviour>(), Field("originOffset", &WorldManager::originOffset),
                      Field("loadDistance", &WorldManager::loadDistance),
                      Field("streamingTiles", &WorldManager::streamingTiles),
                      Field("loadSharedScenes", &WorldManager::loadSharedScenes),
                      Field("triggerTiles", &WorldManager::triggerTiles));

}  // namespace longhaul
