/*
 * Keeps traffic running on the loaded part of the world: it collects the traffic areas of tiles as
 * they load, joins lanes across tile borders, places vehicles and takes them back when their lanes
 * unload. Scene events maintain the area lists and the entry groups, where new traffic comes in.
 * Areas are filled once the player truck has spawned, and two endless routines then keep adding
 * cars. Despawned vehicles and trailers are parked and pooled rather than destroyed, so they stay
 * in the vehicle list, and spawning tries the pools before it creates anything.
 */
#include "game/traffic/TrafficManager.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SceneSingleton.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/TriggerTile.h"
#include "game/world/WorldManager.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// The exact type is compared, so a class derived from JunctionArea would not count as a junction
// area. The road test below differs: it accepts classes derived from RoadArea, but of the base
// type only TrafficArea itself.
bool IsJunctionArea(const TrafficArea& area) { return typeid(area) == typeid(JunctionArea); }
// The road areas the world tool writes: every area that is no junction area.
bool IsRoadArea(const TrafficArea& area) { return dynamic_cast<const RoadArea*>(&area) != nullptr || typeid(area) == typeid(TrafficArea); }

template <class T>
bool Contains(const std::vector<T>& list, const T& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// No agent registered on the lane stands within the clearance of the point (the lane's distance
// test alone trusts the waypoints' distances, which junction lanes may not carry).
bool LaneClearNear(const TrafficLane& lane, const Vector3& point, float clearance) {
    for (const LaneOccupant& occupant : lane.occupants) {
        if (occupant.vehicle && Vector3::Distance(occupant.vehicle->position(), point) < clearance) return false;
    }
    return true;
}

// Junction lanes cross: a car put on one keeps this far from the cars on the lanes that cross its
// way, so that no two stand on top of each other where the lanes meet.
constexpr float kCrossingClearance = 6.0f;

// No car on a lane that crosses a way through the waypoint (a lane of a movement in conflict with
// a movement through it) stands within the clearance of the point. Only the crossing lanes: the
// lanes a car merely shares or leaves beside are its own lane's business.
bool ClearOfCrossingLanes(TrafficJunction& junction, const TrafficWaypoint& waypoint, const Vector3& point, float clearance) {
    // The list starts with the waypoint's own lane, which keeps that lane out of the test. Each
    // lane tested is added, so a lane shared by several conflicting movements is measured once.
    std::vector<const TrafficLane*> checked{waypoint.lane.get()};
    const TrafficJunction::MovementList through = junction.FindMovementsContaining(&waypoint);
    for (const auto& movement : through) {
        for (const MovementConflict& conflict : movement->conflicts) {
            const std::shared_ptr<JunctionMovement> other = junction.FindMovement(conflict.from.get(), conflict.to.get());
            if (!other) continue;
            for (const Ref<TrafficWaypoint>& w : other->waypoints) {
                const TrafficLane* lane = w ? w->lane.get() : nullptr;
                if (!lane || Contains(checked, lane)) continue;
                checked.push_back(lane);
                if (!LaneClearNear(*lane, point, clearance)) return false;
            }
        }
    }
    return true;
}

// Without a career there is no truck, and the empty reference makes callers skip their distance
// tests instead of holding spawns back.
Ref<GameObject> TruckObject() {
    CareerState* career = CareerContext::Get();
    return career ? career->truckObject : Ref<GameObject>();
}

Ref<PlayerTruckController> PlayerTruck() {
    CareerState* career = CareerContext::Get();
    return career ? career->playerTruck : Ref<PlayerTruckController>();
}

// The point lies within the player clearance of the truck or of the trailer it pulls.
bool NearPlayer(const Vector3& point) {
    CareerState* career = CareerContext::Get();
    if (!career) return false;
    const float limit = TrafficManager::kPlayerSpawnClearance;
    // Distances are measured to the objects' pivots, and each reference may be empty on its own.
    // One object within the limit is enough to refuse the point.
    for (const Ref<GameObject>& object : {career->truckObject, career->trailer}) {
        if (object && Vector3::Distance(object->transform()->position(), point) < limit) return true;
    }
    if (career->playerTruck && Vector3::Distance(career->playerTruck->transform()->position(), point) < limit) return true;
    return false;
}

}  // namespace

// Binds the routine names to their coroutines. OnPlayerTruckSpawned stops and starts both routines
// by these names, so a name used there has to be registered here.
void RegisterTrafficManagerMessages() {
    Messages<TrafficManager>::Routine(std::string(TrafficManager::kBehindPlayerRoutine), &TrafficManager::SpawnBehindPlayerRoutine);
    Messages<TrafficManager>::Routine(std::string(TrafficManager::kLaneStartRoutine), &TrafficManager::LaneStartSpawnRoutine);
}

Ref<TrafficManager> TrafficManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TrafficManager>()); }

void TrafficManager::OnEnable() {
    // The map is emptied first because RegisterLoadedTiles, the last step, fills it again from the
    // tiles already loaded.
    areasByScene.Clear();
    GameEvents::AddOnWorldSceneLoaded(this, &TrafficManager::OnWorldSceneLoaded);
    GameEvents::AddOnWorldTileLoaded(this, &TrafficManager::OnWorldTileLoaded);
    // The lambda keeps a reference to the manager and tests it on each call, so an unload event
    // that comes after the manager is destroyed does nothing. The token is what OnDisable needs to
    // unsubscribe.
    sceneUnloadedToken_ = SceneManager::sceneUnloaded.Add([self = MakeRef(this)](Scene scene) {
        if (self) self->OnSceneUnloaded(scene);
    });
    GameEvents::AddOnPlayerTruckSpawned(this, &TrafficManager::OnPlayerTruckSpawned);
    maxVehicles = VehicleCap(SettingsStore::GetInstance(), maxVehicles);
    RegisterLoadedTiles();
}

// The result limits the children under the manager's transform, not the cars on the road; see
// GetPooledVehicle. A quality level outside 0 to 2 keeps the value the field already has.
int TrafficManager::VehicleCap(const SettingsStore* store, int current) {
    if (!store) return 120;
    switch (SettingsStore::GetQualityLevel()) {
        case 2: return 120;
        case 1: return 100;
        case 0: return 80;
        default: return current;
    }
}

// The tiles around the saved truck position load before the gameplay scene that holds the
// manager, so their load events came while nobody listened: the loaded trigger tiles are
// registered here as if their events were arriving now.
void TrafficManager::RegisterLoadedTiles() {
    Ref<WorldManager> world = WorldManager::GetInstance();
    if (!world) return;
    for (const Ref<TriggerTile>& tile : world->triggerTiles) {
        if (!tile || !tile->loaded || tile->sceneName.empty()) continue;
        Scene scene = SceneManager::GetSceneByName(tile->sceneName);
        if (!scene.IsValid() || !scene.isLoaded()) continue;
        // The tile handler comes first because it links the border waypoints and so fills in their
        // predecessors. The scene handler then looks for lanes without a predecessor; run the
        // other way round, it would take lanes that merely wait for their link as entries.
        OnWorldTileLoaded(scene, LoadSceneMode::Additive);
        OnWorldSceneLoaded(scene, LoadSceneMode::Additive);
    }
}

void TrafficManager::OnDisable() {
    GameEvents::RemoveOnWorldSceneLoaded(this, &TrafficManager::OnWorldSceneLoaded);
    GameEvents::RemoveOnWorldTileLoaded(this, &TrafficManager::OnWorldTileLoaded);
    SceneManager::sceneUnloaded.Remove(sceneUnloadedToken_);
    sceneUnloadedToken_ = 0;
    GameEvents::RemoveOnPlayerTruckSpawned(this, &TrafficManager::OnPlayerTruckSpawned);
}

// Kinematic drivers tick once a frame here, and the others tick in FixedUpdate at the physics
// rate. The two tests are opposites, so the mode flag alone decides which loop moves a car.
void TrafficManager::Update() {
    for (size_t i = 0; i < drivers.size(); ++i) {
        const Ref<TrafficCarDriver>& driver = drivers[i];
        if (driver && driver->kinematicMode) driver->Tick();
    }
}

void TrafficManager::FixedUpdate() {
    for (size_t i = 0; i < drivers.size(); ++i) {
        const Ref<TrafficCarDriver>& driver = drivers[i];
        if (driver && !driver->kinematicMode) driver->Tick();
    }
}

void TrafficManager::LateUpdate() { StepTraffic(); }

// All lanes are refreshed before the first vehicle follows its path, so no vehicle is stepped
// while some lanes still await this frame's refresh. LateUpdate calls this, after the kinematic
// drivers have ticked in Update.
void TrafficManager::StepTraffic() {
    for (const auto& entry : areasByScene) {
        for (const Ref<TrafficArea>& area : entry.second) {
            if (!area) continue;
            for (const Ref<TrafficLaneGroup>& group : area->groups) {
                if (!group) continue;
                for (const Ref<TrafficLane>& lane : group->lanes)
                    if (lane) lane->RefreshOccupancy();
            }
        }
    }
    for (size_t i = 0; i < vehicles.size(); ++i) {
        // The reference is copied and the loop runs by index, so a vehicle added to the list
        // during FollowPath does not invalidate either; the loop reaches it in the same pass.
        Ref<TrafficVehicle> vehicle = vehicles[i];
        if (vehicle) vehicle->FollowPath();
    }
}

void TrafficManager::OnWorldTileLoaded(Scene scene, LoadSceneMode) {
    tileAreaBuffer.clear();
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        // Only root objects are looked at: an area on a child object is not registered.
        Ref<TrafficArea> area = root ? root->GetComponent<TrafficArea>() : Ref<TrafficArea>();
        if (!area) continue;
        tileAreaBuffer.push_back(area);
        if (IsJunctionArea(*area)) junctionAreas.push_back(RefCast<JunctionArea>(area));
        if (!Contains(registeredAreas, area)) registeredAreas.push_back(area);
        // Before the player truck has spawned, areas are only registered. OnPlayerTruckSpawned
        // later goes through loadedTileScenes and fills them, when it can keep cars away from the
        // truck.
        if (networkReady) FillArea(area);
    }
    areasByScene.TryAdd(scene.buildIndex(), Array<Ref<TrafficArea>>(tileAreaBuffer));
    // Every load links again over all registered areas, because the new tile may hold the
    // waypoints that borders of older tiles were waiting for.
    LinkBorderWaypoints();
    if (!Contains(loadedTileScenes, scene)) loadedTileScenes.push_back(scene);
}

void TrafficManager::OnWorldSceneLoaded(Scene scene, LoadSceneMode) {
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        Ref<TrafficArea> area = root ? root->GetComponent<TrafficArea>() : Ref<TrafficArea>();
        if (!area) continue;
        for (const Ref<TrafficLaneGroup>& group : area->groups) {
            if (!group || group->kind != 0) continue;
            bool qualifies = false;
            for (const Ref<TrafficLane>& lane : group->lanes) {
                if (!lane || lane->waypoints.empty() || !lane->waypoints.front()) continue;
                const TrafficWaypoint& first = *lane->waypoints.front();
                // One lane is enough to make the whole group an entry: with two lanes, of which
                // one starts without a predecessor and the other continues a lane, the group
                // qualifies. The first waypoint must also be enabled and outside a junction.
                qualifies = qualifies || (first.previous.empty() && first.isEnabled && !first.junction);
            }
            if (qualifies && !Contains(spawnGroups, group)) spawnGroups.push_back(group);
        }
    }
    LinkBorderWaypoints();
}

// Rebuilds the outgoing links of every border waypoint from its list of ids. Links that still
// point to a living waypoint are kept; the others are looked up by id in all registered areas, and
// ids whose tile is not loaded are left out. This can therefore run after each load, and a tile
// that comes back is linked again.
void TrafficManager::LinkBorderWaypoints() {
    for (size_t ai = 0; ai < registeredAreas.size(); ++ai) {
        Ref<TrafficArea> a = registeredAreas[ai];
        if (!a) continue;
        for (const Ref<TrafficWaypoint>& w : a->borderWaypoints) {
            linkScratch_.clear();
            if (!w) continue;
            // The link at position i belongs to the id at position i. If ids 7 and 9 are listed
            // and only 7 is loaded, the result holds one waypoint; a later pass finds that
            // waypoint at position 0, keeps it and looks up 9 again.
            for (size_t i = 0; i < w->nextIds.size(); ++i) {
                if (i < w->next.size() && w->next[i]) {
                    linkScratch_.push_back(w->next[i]);
                    continue;
                }
                for (const Ref<TrafficArea>& other : registeredAreas) {
                    if (!other) continue;
                    for (const WaypointIdEntry& entry : other->waypointIds) {
                        if (entry.waypoint && entry.id == w->nextIds[i]) linkScratch_.push_back(entry.waypoint);
                    }
                }
            }
            Ref<TrafficLaneGroup> group = w->lane ? w->lane->GetGroup() : Ref<TrafficLaneGroup>();
            Ref<TrafficArea> owner = group ? group->GetArea() : Ref<TrafficArea>();
            Ref<TrafficLaneGroup> opposite = owner && group ? owner->GetOtherGroup(group) : Ref<TrafficLaneGroup>();
            if (linkScratch_.empty()) {
                // Nothing follows this lane, so the loaded road ends here. Cars going the other
                // way would come from beyond that edge, which makes the opposite group an entry.
                // Groups in junctions are left out.
                if (group && !group->junction && opposite && !Contains(spawnGroups, opposite)) spawnGroups.push_back(opposite);
            } else if (opposite) {
                // The road goes on now, and cars can reach the opposite group by driving there, so
                // it stops being an entry.
                std::erase(spawnGroups, opposite);
            }
            w->next = linkScratch_;
            for (const Ref<TrafficWaypoint>& n : linkScratch_) {
                // The following waypoint gets this border waypoint as its only predecessor.
                // Clearing first keeps repeated passes from adding it again, and DropLostLanes
                // relies on the entry to notice when the lane before it is gone.
                n->previous.clear();
                n->previous.push_back(w);
            }
        }
    }
}

void TrafficManager::OnSceneUnloaded(Scene scene) {
    std::erase(loadedTileScenes, scene);
    const int index = scene.buildIndex();
    if (areasByScene.ContainsKey(index)) {
        const Array<Ref<TrafficArea>> areas = areasByScene[index];
        for (const Ref<TrafficArea>& area : areas) {
            if (!area) continue;
            if (IsJunctionArea(*area)) std::erase(junctionAreas, RefCast<JunctionArea>(area));
            for (const Ref<TrafficLaneGroup>& group : area->groups) {
                if (!group) continue;
                std::erase(spawnGroups, group);
                for (const Ref<TrafficLane>& lane : group->lanes) {
                    if (!lane) continue;
                    if (Ref<TrafficWaypoint> last = lane->GetLastWaypoint()) {
                        // The lanes that follow lose the one that fed them, so their groups become
                        // entries. If such a group belongs to the same scene, its reference may be
                        // dead by the end and is dropped by the sweep below.
                        for (const Ref<TrafficWaypoint>& n : last->next) {
                            Ref<TrafficLaneGroup> following = n && n->lane ? n->lane->GetGroup() : Ref<TrafficLaneGroup>();
                            if (following) spawnGroups.push_back(following);
                        }
                    }
                    // The occupants are copied because DespawnVehicle resets the agent, and the
                    // loop must stay valid if that changes the lane's list.
                    const std::vector<LaneOccupant> occupants = lane->occupants;
                    for (const LaneOccupant& occupant : occupants) DespawnVehicle(occupant.vehicle);
                }
            }
        }
        areasByScene.Remove(index);
    }
    DropLostLanes();
    // Runs from the back, so erasing an element does not shift those still to be visited. Dead
    // entries have to go because SpawnOnRandomLane gives up its turn when it draws one.
    for (size_t i = spawnGroups.size(); i-- > 0;) {
        if (!spawnGroups[i]) spawnGroups.erase(spawnGroups.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The scene-unloaded event comes after the scene's objects are gone, so the walk above finds its
// areas already destroyed. What it would have done is done here from the survivors: a vehicle
// whose lane went with the scene is despawned, and a group whose lanes lost every predecessor
// becomes an entry group.
void TrafficManager::DropLostLanes() {
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Ref<TrafficVehicle> vehicle = vehicles[i];
        if (!vehicle || !vehicle->active) continue;
        // An empty path does not count as lost; only a path whose next waypoint has been destroyed
        // does. Vehicles that are not active are skipped above, as they have no place on the road
        // to lose.
        const bool headLost = !vehicle->path.empty() && !vehicle->path.front();
        if (!vehicle->currentLane || headLost) DespawnVehicle(vehicle);
    }
    for (const auto& entry : areasByScene) {
        for (const Ref<TrafficArea>& area : entry.second) {
            if (!area) continue;
            for (const Ref<TrafficLaneGroup>& group : area->groups) {
                if (!group || group->kind != 0) continue;
                bool lostAll = false;
                for (const Ref<TrafficLane>& lane : group->lanes) {
                    if (!lane || lane->waypoints.empty() || !lane->waypoints.front()) continue;
                    std::vector<Ref<TrafficWaypoint>>& before = lane->waypoints.front()->previous;
                    // A lane that had no predecessor before the sweep has lost nothing and is
                    // passed over. Of the others, a list with one dead and one living waypoint
                    // shrinks to the living one and changes nothing; a list with only dead ones
                    // becomes empty and marks the group. One such lane is enough.
                    if (before.empty()) continue;
                    std::erase_if(before, [](const Ref<TrafficWaypoint>& w) { return !w; });
                    lostAll = lostAll || before.empty();
                }
                if (lostAll && !Contains(spawnGroups, group)) spawnGroups.push_back(group);
            }
        }
    }
}

void TrafficManager::OnPlayerTruckSpawned() {
    for (const Scene& scene : loadedTileScenes) {
        if (!scene.IsValid() || !scene.isLoaded()) continue;
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            Ref<TrafficArea> area = root ? root->GetComponent<TrafficArea>() : Ref<TrafficArea>();
            if (!area) continue;
            if (!Contains(registeredAreas, area)) registeredAreas.push_back(area);
            if (spawningEnabled) FillArea(area);
        }
    }
    LinkBorderWaypoints();
    // From here on OnWorldTileLoaded fills new areas itself; those loaded earlier were handled in
    // the loop above.
    networkReady = true;
    for (const Ref<TrafficVehicle>& vehicle : vehicles) {
        if (vehicle && !vehicle->playerTarget) vehicle->FindPlayerTarget();
    }
    if (!spawningEnabled) return;
    // Each routine is stopped before it starts, so a second truck spawn leaves one copy running.
    // The restart also matters for SpawnBehindPlayerRoutine, which looks up the player's agent
    // once, at its beginning, and would otherwise keep the one of the former truck.
    StopCoroutine(kBehindPlayerRoutine);
    StartCoroutine(kBehindPlayerRoutine);
    StopCoroutine(kLaneStartRoutine);
    StartCoroutine(kLaneStartRoutine);
}

bool TrafficManager::IsPlayerNearSpeedCheck() const {
    Ref<GameObject> truck = TruckObject();
    if (!truck) return false;
    const Vector3 at = truck->transform()->position();
    for (const Ref<TrafficVehicle>& vehicle : speedCheckVehicles) {
        if (vehicle && Vector3::Distance(vehicle->position(), at) < 50.0f) return true;
    }
    return false;
}

// Parked far below the scene, kinematic and neither seen nor touched: a parking point at the
// origin offset stands on the road in view when the truck is near the absolute origin.
void TrafficManager::Park(GameObject& object) {
    object.transform()->SetPosition(Vector3(0.0f, kParkingDepth, 0.0f));
    for (const Ref<Rigidbody>& body : object.GetComponentsInChildren<Rigidbody>(true)) {
        // Motion is cleared so that a body taken from the pool and put back under physics does not
        // carry on with its old speed and spin.
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
    }
    for (const Ref<Collider>& collider : object.GetComponentsInChildren<Collider>(true)) collider->SetEnabled(false);
    for (const Ref<Renderer>& renderer : object.GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(false);
}

// Undoes only the hiding. Bodies stay kinematic and without gravity until a driver or
// AttachRandomTrailer changes that, and the object stays where it is. Every collider and renderer
// below the object is switched on, whatever its state was before parking.
void TrafficManager::Unpark(GameObject& object) {
    for (const Ref<Collider>& collider : object.GetComponentsInChildren<Collider>(true)) collider->SetEnabled(true);
    for (const Ref<Renderer>& renderer : object.GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(true);
}

// Takes a vehicle off the road without destroying it: the agent is reset, its driver is made
// kinematic, the object is parked and the vehicle joins the pool for its kind. The player's own
// agent is refused. An agent that is no TrafficVehicle is parked but not pooled.
void TrafficManager::DespawnVehicle(const Ref<PathFollowerAgent>& agent) {
    if (!agent || typeid(*agent) == typeid(PlayerRoadAgent)) return;
    // Interpolation is switched off before the object is moved, so the jump to the parking depth
    // is not smoothed into visible motion.
    if (agent->driver && agent->driver->body) agent->driver->body->SetInterpolation(RigidbodyInterpolation::None);
    agent->debugLog = false;
    agent->ResetAgent();
    if (agent->driver) {
        agent->driver->EnterKinematicMode();
        agent->driver->kinematicMode = true;
        agent->driver->wasKinematic = true;
    }
    Park(*agent->gameObject());
    Ref<TrafficVehicle> vehicle = RefCast<TrafficVehicle>(agent);
    if (!vehicle) return;
    std::deque<Ref<TrafficVehicle>>& pool = vehicle->towsTrailer ? truckPool : carPool;
    // A vehicle may be despawned twice, for instance by its lane and by a radius. Two entries in
    // the pool would hand the same car out for two places.
    if (std::find(pool.begin(), pool.end(), vehicle) == pool.end()) pool.push_back(vehicle);
}

void TrafficManager::DespawnVehiclesNear(const Vector3& position, float radius) {
    for (size_t i = 0; i < vehicles.size(); ++i) {
        Ref<TrafficVehicle> vehicle = vehicles[i];
        // Squares are compared, so a radius of 10 means less than 100. Height is ignored, which
        // means a parked vehicle can match too; it is parked again and the search in
        // DespawnVehicle keeps it to one pool entry.
        if (vehicle && HorizontalMath::SqrDistanceXZ(position, vehicle->position()) < radius * radius) DespawnVehicle(vehicle);
    }
}

void TrafficManager::ReleaseTrailer(const Ref<TrafficTrailer>& trailer) {
    if (!trailer) return;
    trailer->vehicle = nullptr;
    trailer->active = false;
    // The joint lets go before Park moves the trailer, so the parked trailer is not tied to a
    // truck still on the road.
    if (trailer->joint) trailer->joint->SetConnectedBody(nullptr);
    Park(*trailer->gameObject());
    if (std::find(trailerPool.begin(), trailerPool.end(), trailer) == trailerPool.end()) trailerPool.push_back(trailer);
}

// Counts vehicles in use. The spawn cap works on another number, the children of the manager,
// which include parked vehicles.
int TrafficManager::ActiveVehicleCount() const {
    int count = 0;
    for (const Ref<TrafficVehicle>& vehicle : vehicles) count += vehicle && vehicle->active ? 1 : 0;
    return count;
}

// ---- spawning ---------------------------------------------------------------------------

void TrafficManager::Colour(const std::vector<Ref<Renderer>>& renderers) {
    // One number is drawn for the whole list, so all parts of a vehicle match. The upper bound is
    // exclusive, which gives 0 to 14. The property block sets the value per renderer and leaves
    // the shared material unchanged.
    const float index = static_cast<float>(Random::Range(0, 15));
    for (const Ref<Renderer>& renderer : renderers) {
        if (!renderer) continue;
        MaterialPropertyBlock block;
        block.SetFloat(kColorIndexProperty, index);
        renderer->SetPropertyBlock(block);
    }
}

// Hands out the vehicle that has waited longest. References to destroyed vehicles are dropped on
// the way: with a dead entry in front of a living one, both leave the pool and the second is
// returned. The vehicle comes back reset, visible and at the origin, so the caller must place it
// and mark it active.
Ref<TrafficVehicle> TrafficManager::TakePooled(std::deque<Ref<TrafficVehicle>>& pool) {
    while (!pool.empty()) {
        Ref<TrafficVehicle> vehicle = pool.front();
        pool.pop_front();
        if (!vehicle) continue;
        vehicle->ResetAgent();
        vehicle->transform()->SetLocalPosition(Vector3::zero);
        vehicle->transform()->SetPosition(Vector3::zero);
        Unpark(*vehicle->gameObject());
        return vehicle;
    }
    return nullptr;
}

// Parked trucks are reused too: left in their pool they would count toward the cap for good.
Ref<TrafficVehicle> TrafficManager::GetPooledVehicle(bool allowDoubleCap) {
    if (Ref<TrafficVehicle> car = TakePooled(carPool)) return car;
    if (Ref<TrafficVehicle> truck = TakePooled(truckPool)) return truck;
    // Vehicles and trailers are both created under this transform and stay there when parked, so
    // both use up the cap. With a cap of 120 and 120 children, filling an area creates nothing
    // more, while the lane start spawns may go on up to 240. Reusing a pooled vehicle is not
    // limited.
    const int children = transform()->childCount();
    if (children >= (allowDoubleCap ? 2 * maxVehicles : maxVehicles)) return nullptr;
    if (vehiclePrefabs.empty()) return nullptr;
    Ref<TrafficVehicle> prefab = vehiclePrefabs[Random::Range(0, static_cast<int>(vehiclePrefabs.size()))];
    if (!prefab) return nullptr;
    Ref<GameObject> instance = Object::Instantiate(prefab->gameObject(), transform());
    if (!instance) return nullptr;
    instance->transform()->SetLocalPosition(Vector3::zero);
    instance->transform()->SetPosition(Vector3::zero);
    instance->SetName(std::string(kVehiclePrefix) + std::to_string(vehicleCounter));
    Ref<TrafficVehicle> vehicle = instance->GetComponent<TrafficVehicle>();
    if (!vehicle) return nullptr;
    vehicle->ResetAgent();
    // Registered once, at creation; the vehicle keeps its place in this list through parking and
    // reuse.
    if (prefab->gameObject()->name() == kSpeedCheckPrefabName) speedCheckVehicles.push_back(vehicle);
    if (!vehicle->renderers.empty()) Colour(vehicle->renderers);
    vehicles.push_back(vehicle);
    // The driver may be missing, in which case an empty reference is stored. Update and
    // FixedUpdate test for it, and the list keeps the same order as the vehicles.
    drivers.push_back(instance->GetComponent<TrafficCarDriver>());
    ++vehicleCounter;
    return vehicle;
}

Ref<TrafficVehicle> TrafficManager::PlaceOnPair(const Ref<TrafficLane>& lane, const Ref<TrafficWaypoint>& a,
                                                const Ref<TrafficWaypoint>& b, const Vector3& at, bool allowDoubleCap) {
    Ref<TrafficVehicle> vehicle = GetPooledVehicle(allowDoubleCap);
    if (!vehicle) return nullptr;
    vehicle->active = true;
    vehicle->transform()->SetPosition(at);
    // When both points coincide there is no direction to look in, so the rotation is left as it
    // is.
    if (b->position() != at) vehicle->transform()->SetRotation(Quaternion::LookRotation(b->position() - at));
    vehicle->currentLane = lane;
    // The path begins with the waypoint ahead, not the one the car stands at. Lane, path and
    // current waypoint are set before StartPath, so that it starts from a complete state.
    vehicle->path.push_back(b);
    vehicle->currentWaypoint = b;
    (void)a;
    vehicle->StartPath();
    if (vehicle->towsTrailer && vehicle->trailer) vehicle->trailer->transform()->SetRotation(vehicle->transform()->rotation());
    if (vehicle->driver) vehicle->driver->targetSpeed = Random::Range(vehicle->driver->minRandomSpeed, vehicle->driver->maxRandomSpeed);
    return vehicle;
}

// Puts the first cars on an area. On a junction area each lane gets at most one car per junction,
// at a random waypoint, and junctions that already have agents moving through them are skipped. On
// a road area each lane is walked from start to end and cars are spread along it. A place that
// fails a test is left empty rather than moved.
void TrafficManager::FillArea(const Ref<TrafficArea>& area) {
    if (!area) return;
    Ref<GameObject> truck = TruckObject();
    Ref<PlayerTruckController> playerTruck = PlayerTruck();
    if (IsJunctionArea(*area)) {
        const JunctionArea& junctionArea = static_cast<const JunctionArea&>(*area);
        for (const Ref<TrafficJunction>& junction : junctionArea.junctions) {
            if (!junction || !junction->agentMovements.empty()) continue;
            for (const Ref<TrafficLaneGroup>& group : area->groups) {
                if (!group) continue;
                for (const Ref<TrafficLane>& lane : group->lanes) {
                    if (!lane || lane->waypoints.size() <= 1) continue;
                    // The upper bound is exclusive, so with 5 waypoints k runs from 0 to 3 and k +
                    // 1 stays within the list.
                    const int k = Random::Range(0, static_cast<int>(lane->waypoints.size()) - 1);
                    Ref<TrafficWaypoint> a = lane->waypoints[k];
                    Ref<TrafficWaypoint> b = lane->waypoints[k + 1];
                    if (!a || !b || a->next.empty()) continue;
                    if (!a->next.front()) {
                        Debug::LogError("A junction lane waypoint links to nothing in " + area->name(), area.get());
                        continue;
                    }
                    if (!a->isEnabled || !b->isEnabled) continue;
                    if (playerTruck && !(Vector3::Distance(a->position(), playerTruck->transform()->position()) > 30.0f)) continue;
                    if (NearPlayer(a->position())) continue;
                    if (!lane->IsFreeAt(a->distance, 20.0f) || !LaneClearNear(*lane, a->position(), 20.0f)) continue;
                    if (!ClearOfCrossingLanes(*junction, *a, a->position(), kCrossingClearance)) continue;
                    PlaceOnPair(lane, a, b, a->position(), false);
                }
            }
        }
        return;
    }
    if (!IsRoadArea(*area)) return;
    float step = 300.0f;
    for (const Ref<TrafficLaneGroup>& group : area->groups) {
        if (!group) continue;
        for (const Ref<TrafficLane>& lane : group->lanes) {
            if (!lane) continue;
            Vector3 lastSpawn = Vector3::zero;
            const int count = static_cast<int>(lane->waypoints.size());
            if (count < 6) continue;
            // The first three waypoints and the last one are left out, which keeps new cars away
            // from the lane's ends. A lane of 6 waypoints offers only the pair 3 and 4.
            for (int j = 3; j < count - 2; ++j) {
                Ref<TrafficWaypoint> a = lane->waypoints[j];
                Ref<TrafficWaypoint> b = lane->waypoints[j + 1];
                if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled() || !a->isEnabled || !b->isEnabled) continue;
                const float d = Vector3::Distance(a->position(), b->position());
                // Long pairs are cut into several candidates: 900 apart with a step of 300 gives
                // 3, at 0, 300 and 600. A pair shorter than the step still gives one, at its first
                // waypoint.
                int n = static_cast<int>(d / step);
                if (n == 0) n = 1;
                const Vector3 dir = (b->position() - a->position()).normalized();
                for (int m = 0; m < n; ++m) {
                    // The step carries over between pairs and only shrinks. After a pair 40 apart
                    // it is 40, and a following pair 100 apart yields 2 candidates, at 0 and 40.
                    // Finer candidates do not mean denser traffic, because the next test keeps 200
                    // between cars placed on the lane.
                    step = Mathf::Min(d, step);
                    const float along = static_cast<float>(m) * step;
                    const Vector3 candidate = a->position() + dir * along;
                    if (!(Vector3::Distance(candidate, lastSpawn) > 200.0f)) continue;
                    if (truck && !(Vector3::Distance(candidate, truck->transform()->position()) > 50.0f)) continue;
                    if (playerTruck && !(Vector3::Distance(candidate, playerTruck->transform()->position()) > 30.0f)) continue;
                    if (NearPlayer(candidate)) continue;
                    if (!lane->IsFreeAt(a->distance + along, 20.0f) || !LaneClearNear(*lane, candidate, 20.0f)) continue;
                    // The last place moves on only when a car was really put there. If no vehicle
                    // was available, the next candidate is still measured from the car before.
                    if (PlaceOnPair(lane, a, b, candidate, false)) lastSpawn = candidate;
                }
            }
        }
    }
}

// Makes one attempt to bring a car in at the start of a random entry lane. Any failed test ends
// the attempt, and the routine tries again after its next wait. The first two waypoints are needed
// to give the car a place and a direction.
void TrafficManager::SpawnOnRandomLane() {
    if (spawnGroups.empty()) return;
    Ref<TrafficLaneGroup> group = spawnGroups[Random::Range(0, static_cast<int>(spawnGroups.size()))];
    if (!group || group->lanes.empty()) return;
    Ref<TrafficLane> lane = group->lanes[Random::Range(0, static_cast<int>(group->lanes.size()))];
    if (!lane || lane->waypoints.size() < 2 || !lane->IsFreeAt(0.0f, 10.0f)) return;
    Ref<TrafficWaypoint> a = lane->waypoints[0];
    Ref<TrafficWaypoint> b = lane->waypoints[1];
    if (!a || !b || !a->isEnabled || !b->isEnabled || !LaneClearNear(*lane, a->position(), 10.0f)) return;
    if (NearPlayer(a->position())) return;
    // The doubled cap applies here, so cars can still enter at the edges when filling areas has
    // used up the normal one.
    Ref<TrafficVehicle> vehicle = PlaceOnPair(lane, a, b, a->position(), true);
    if (!vehicle) return;
    vehicle->stopWaypoint = nullptr;
    vehicle->lastStopWaypoint = nullptr;
    if (vehicle->driver) {
        vehicle->driver->ResetState();
        vehicle->driver->kinematicMode = true;
    }
    vehicle->active = true;
}

// Puts a car on the lane beside the player, 80 behind and out of sight, so that the player can be
// overtaken or followed. It works only on road areas, in groups of at least two lanes, and when
// the adjacent lane also has a waypoint at the player's index.
void TrafficManager::SpawnBehindPlayer(const Ref<PathFollowerAgent>& player) {
    if (!player) return;
    Ref<TrafficWaypoint> w = player->GetCurrentWaypoint();
    if (!w || !w->lane) return;
    Ref<TrafficLane> lane = w->lane;
    Ref<TrafficLaneGroup> group = lane->GetGroup();
    if (!group || group->lanes.size() < 2) return;
    Ref<TrafficArea> area = group->GetArea();
    if (!area || !IsRoadArea(*area)) return;
    Ref<TrafficLane> adjacent = lane->GetAdjacentLane();
    if (!adjacent || static_cast<int>(adjacent->waypoints.size()) <= w->index) return;
    Ref<TrafficWaypoint> j = adjacent->waypoints[w->index];
    const float s = player->distanceAlongLane;
    // Less than this and the place behind the player would lie before the start of the lane. At
    // 200 along the lane, the car is put at 120 and aims for 125.
    if (!(s > 80.0f)) return;
    const Vector3 p80 = adjacent->GetPositionAtDistance(s - 80.0f);
    const Vector3 p75 = adjacent->GetPositionAtDistance(s - 75.0f);
    Ref<Camera> camera = Camera::main();
    // A negative depth means the point is behind the camera, so the car does not appear in view.
    // Without a main camera nothing is spawned.
    if (!camera || !(camera->WorldToViewportPoint(p80).z < 0.0f)) return;
    if (!adjacent->IsFreeAt(s - 80.0f, 20.0f)) return;
    Ref<TrafficVehicle> vehicle = GetPooledVehicle(false);
    if (!vehicle) return;
    vehicle->transform()->SetPosition(p80);
    if (Ref<TrafficCarDriver> driver = vehicle->driver) {
        driver->ResetMotion();
        driver->targetSpeed = Random::Range(driver->minRandomSpeed, driver->maxRandomSpeed);
        driver->kinematicMode = true;
        driver->wasKinematic = false;
        // The car starts at speed because it joins moving traffic; from a standstill it would fall
        // behind at once.
        driver->currentSpeed = 20.0f;
    }
    vehicle->targetPoint = p75;
    vehicle->currentLane = adjacent;
    // The car faces the waypoint at the player's index on its own lane, which lies further along
    // than its starting point.
    if (j && j->position() != p80) vehicle->transform()->SetRotation(Quaternion::LookRotation(j->position() - p80, Vector3::up));
    vehicle->active = true;
    vehicle->StartPath();
}

IEnumerator TrafficManager::LaneStartSpawnRoutine() {
    while (true) {
        // The level is read again on every round, so a changed setting counts from the next wait.
        // The waits are stored from the highest level down: level 2 takes entry 0 and level 0
        // takes entry 2. The clamp keeps other levels within the array.
        const int level = Mathf::Clamp(SettingsStore::GetQualityLevel(), 0, 2);
        co_yield WaitForSeconds(laneStartWaits[2 - level]);
        SpawnOnRandomLane();
    }
}

IEnumerator TrafficManager::SpawnBehindPlayerRoutine() {
    Ref<PlayerTruckController> truck = PlayerTruck();
    // If the truck or its agent is missing, the reference stays empty and every later call returns
    // at once; the routine has to be started again to look for a new one.
    Ref<PathFollowerAgent> player = truck ? truck->gameObject()->GetComponent<PlayerRoadAgent>() : Ref<PlayerRoadAgent>();
    while (true) {
        co_yield WaitForSeconds(behindPlayerWait);
        SpawnBehindPlayer(player);
    }
}

// Gives a vehicle a trailer, taken from the pool or created from a random prefab if the pool is
// empty. The two are linked both ways, turned the same way and handed over to physics. When no
// trailer can be had, the vehicle is left as it was.
void TrafficManager::AttachRandomTrailer(const Ref<TrafficVehicle>& vehicle) {
    if (!vehicle) return;
    Ref<TrafficTrailer> trailer;
    if (trailerPool.empty()) {
        if (trailerPrefabs.empty()) return;
        Ref<TrafficTrailer> prefab = trailerPrefabs[Random::Range(0, static_cast<int>(trailerPrefabs.size()))];
        if (!prefab) return;
        Ref<GameObject> instance = Object::Instantiate(prefab->gameObject(), transform());
        if (!instance) return;
        instance->transform()->SetLocalPosition(Vector3::zero);
        instance->transform()->SetPosition(Vector3::zero);
        instance->SetName(std::string(kTrailerPrefix) + std::to_string(trailerCounter));
        ++trailerCounter;
        trailer = instance->GetComponent<TrafficTrailer>();
        if (!trailer) return;
    } else {
        trailer = trailerPool.front();
        trailerPool.pop_front();
        if (!trailer) return;
        trailer->transform()->SetLocalPosition(Vector3::zero);
        trailer->transform()->SetPosition(Vector3::zero);
        Unpark(*trailer->gameObject());
    }
    trailer->vehicle = vehicle;
    trailer->transform()->SetRotation(vehicle->transform()->rotation());
    vehicle->trailer = trailer;
    trailer->followedKinematic = false;
    if (!trailer->body) trailer->body = trailer->GetComponent<Rigidbody>();
    if (trailer->body) {
        // Reverses what Park did to the body, since Unpark restores only colliders and renderers.
        trailer->body->SetIsKinematic(false);
        trailer->body->SetUseGravity(true);
    }
    if (Ref<TrafficCarDriver> driver = vehicle->driver) {
        // The towing vehicle leaves kinematic mode along with its trailer, so its driver is ticked
        // from FixedUpdate from now on.
        driver->EnterPhysicsMode();
        driver->wasKinematic = false;
        driver->kinematicMode = false;
    }
    // Two separate draws, so the truck and its trailer may differ in colour.
    if (!vehicle->renderers.empty()) Colour(vehicle->renderers);
    if (!trailer->renderers.empty()) Colour(trailer->renderers);
}

// Collects the living areas of all loaded tiles. A list passed in is added to and not cleared.
// Without one, the result is the shared buffer, which the next call empties, so a caller should
// not hold on to it.
std::vector<Ref<TrafficArea>>& TrafficManager::GetAllAreas(std::vector<Ref<TrafficArea>>* list) {
    areaResults.clear();
    std::vector<Ref<TrafficArea>>& result = list ? *list : areaResults;
    Ref<TrafficManager> manager = GetInstance();
    if (!manager) return result;
    for (const auto& entry : manager->areasByScene)
        for (const Ref<TrafficArea>& area : entry.second)
            if (area) result.push_back(area);
    return result;
}

ENGINE_REFLECT_DEFINE(TrafficManager, "TrafficManager", Base<MonoBehaviour>(), Field("maxVehicles", &TrafficManager::maxVehicles),
                      Field("vehiclePrefabs", &TrafficManager::vehiclePrefabs), Field("trailerPrefabs", &TrafficManager::trailerPrefabs),
                      Field("spawningEnabled", &TrafficManager::spawningEnabled));

}  // namespace longhaul
