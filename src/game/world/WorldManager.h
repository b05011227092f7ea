#pragma once
// The floating origin and the world's tile streaming.
//
// The road world is larger than single-precision scene coordinates hold to the centimetre, so the
// player truck is kept near the scene origin and the world moves instead. Two frames exist side by
// side: absolute positions (saved poses, locations, lanes, route points, tile anchors) and scene
// positions (transforms): scene = absolute - originOffset. Convert only with ToLocal and ToWorld.
//
// Streaming: position reports (once a second from WorldPositionReporter; at game start one report
// of (0, 0, 0) right after the origin was shifted to the saved truck position) load the streaming
// tiles whose anchors are near the truck's absolute position and the trigger tiles whose sphere
// holds its scene position, and unload those left behind. Every scene that loads while the manager
// is enabled is moved by -originOffset, because tiles are authored in absolute coordinates.
// The world becomes ready (worldReady, GameEvents::OnWorldScenesLoaded, once) at the end of the
// first streaming pass after which no requested scene is still loading; with no tile in range
// that is the first pass itself.
//
// What the world scene file authors on the manager's object (named kObjectName):
//   { "type": "WorldManager", "fields": {
//       "loadDistance": 1000, "loadSharedScenes": true,
//       "streamingTiles": [ <StreamingTile, see StreamingTile.h> ... ],
//       "triggerTiles": [ { "ref": "Harbour" } ... ] } }
// plus the scenes named by the tiles in the build list; the main world scene is kWorldSceneName.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "game/world/StreamingTile.h"
#include "game/world/TriggerTile.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

using PlayerPositionReportedHandler = std::function<void(Vector3 scenePosition, Vector3 absolutePosition)>;

class WorldManager : public MonoBehaviour {
public:
    // The object that carries the manager; GetInstance finds it by this name.
    static constexpr std::string_view kObjectName = "World";
    // The scene made active once the world is ready.
    static constexpr std::string_view kWorldSceneName = "World";
    // Position reports between two engine asset unloads while the truck stands still.
    static constexpr int kReportsBetweenAssetUnloads = 180;
    // Below this distance between two reports the truck counts as standing still.
    static constexpr float kStandstillDistance = 0.05f;

    // Absolute position of the scene origin.
    Vector3 originOffset;

    int loadDistance = 1000;  // metres from an anchor within which a streaming tile loads
    Array<std::shared_ptr<StreamingTile>> streamingTiles;
    bool loadSharedScenes = true;
    std::vector<Ref<TriggerTile>> triggerTiles;

    // Streaming state.
    Dictionary<std::string, int> sharedSceneRefCounts;             // users among the loaded tiles
    std::vector<std::shared_ptr<SharedScene>> loadedSharedScenes;  // shared scenes wanted now
    std::vector<std::shared_ptr<SharedScene>> sharedScenesToUnload;
    HashSet<std::string> scenesLoading;  // load requested and not unloaded since
    HashSet<std::string> pendingScenes;  // load requested and not yet come in
    bool loadsStarted = false;           // some tile load has been requested
    bool worldReady = false;             // set once, never cleared
    int unloadCounter = 10000000;        // reports since the last engine asset unload
    Vector3 lastReportedPosition;        // scene position of the previous report
    Ref<UnloadMargin> marginSource;      // found on GameManager::spawnedTruck

    // Raised by every position report with the scene and the absolute position; the manager
    // streams from it. Add and remove are safe from any thread.
    static inline HubEvent<PlayerPositionReportedHandler> OnPlayerPositionReported{};
    LONGHAUL_HUB_ADD_REMOVE(OnPlayerPositionReported, OnPlayerPositionReported)

    // The manager on the object named kObjectName, cached; null (searching again next time) when
    // there is none.
    static Ref<WorldManager> GetInstance();

    // The scene position of an absolute position (the offset is zero without a world manager).
    static Vector3 ToLocal(const Vector3& absolute) { return absolute - Offset(); }
    static Vector3 ToLocal(float x, float y, float z) { return ToLocal(Vector3(x, y, z)); }
    // The absolute position of a scene position.
    static Vector3 ToWorld(const Vector3& scene) { return scene + Offset(); }
    static Vector3 ToWorld(float x, float y, float z) { return ToWorld(Vector3(x, y, z)); }

    // Re-centres the world: the shift (the scene position of what is to end at the origin, in
    // practice the player truck) is added to the offset, every loaded scene's root objects move
    // by -shift, the trailer too when no scene move carried it, and the truck object goes to
    // (0, 0, 0). The traffic cars' body interpolation is off during the move and the traffic areas
    // refresh their bounds afterwards; without a traffic manager those steps are skipped, without
    // a game manager the truck and trailer steps. Raises GameEvents::OnWorldOriginShifted.
    void ShiftOrigin(const Vector3& shift);

    // Counts the report and raises OnPlayerPositionReported with (scenePosition, absolute).
    void ReportPlayerPosition(const Vector3& scenePosition);
    // The start-up report after the first shift, by its other name.
    void RaiseOriginShifted(const Vector3& scenePosition) { ReportPlayerPosition(scenePosition); }

    // The manager's handler of its own report event: the standstill asset unload, then one
    // streaming pass over the trigger tiles (scene position) and streaming tiles (absolute).
    void UpdateStreaming(Vector3 scenePosition, Vector3 absolutePosition);
    // The streaming-tile part of a pass.
    void UpdateStreamingTiles(const Vector3& absolutePosition);

    // Bound to the engine's scene-loaded notification while enabled.
    void OnSceneLoaded(Scene scene, LoadSceneMode mode);

    // Frees unused engine assets when more than kReportsBetweenAssetUnloads reports came since the
    // last time, or at once when onlyIfDue is false.
    void UnloadUnusedAssetsIfDue(bool onlyIfDue);
    void UnloadUnusedAssetsNow();
    // Starts unloading the queued shared scenes that are loaded; the others stay queued. Runs every
    // frame.
    void UnloadQueuedSharedScenes();

    // Loads requested and not yet come in.
    int pendingLoads() const { return static_cast<int>(pendingScenes.Count()); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    static Vector3 Offset() {
        Ref<WorldManager> manager = GetInstance();
        return manager ? manager->originOffset : Vector3();
    }

    void UpdateTriggerTiles(const Vector3& scenePosition);
    void UnloadStreamingTile(StreamingTile& tile);
    // Starts an additive load and counts the scene as pending until it comes in or fails.
    void RequestLoad(const std::string& sceneName);
    void TrackPending(const std::string& sceneName, const std::shared_ptr<AsyncOperation>& operation);
    void OnLoadFailed(const std::string& sceneName);
    // Ends a streaming pass: ready once nothing requested is still loading.
    void FinishPass();
    // Runs a pass again from the last report once the last pending load has come in.
    void ContinueAfterLoads();

    bool hasReported_ = false;
    bool inPass_ = false;
    Vector3 lastReportedAbsolute_;
    int sceneLoadedToken_ = 0;
};

ENGINE_REFLECT_DECLARE(WorldManager);

}  // namespace longhaul
