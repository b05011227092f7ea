#pragma once
// The root component of a trailer next to its TrailerRoot: the supports shown while the trailer
// stands alone, its marker, hitch point, lamps and two extra objects. Frozen (kinematic) while
// uncoupled. Each frame it saves the trailer's absolute pose into the job it was spawned for,
// so that the trailer can be placed again where it was.
#include <memory>
#include <utility>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class LensFlare;
class Rigidbody;
}

namespace longhaul {

class DeliveryJob;

// A trailer lamp: its flare and the object that owns its signals while coupled. The rig and
// that owner drive it; it instantiates no lamp from the lamp table and hears no truck events,
// so it is a type of its own beside the truck's TruckLightObject.
class TrailerLamp : public MonoBehaviour {
public:
    Ref<LensFlare> flare;
    Ref<Object> owner;
};

class TrailerRig : public MonoBehaviour {
public:
    std::vector<Ref<GameObject>> supports;  // active while frozen
    Ref<GameObject> marker;
    Ref<GameObject> hitchPoint;  // the kingpin
    bool coupled = false;
    Ref<GameObject> firstExtra;   // the first signal lamp object
    Ref<GameObject> secondExtra;  // the second signal lamp object
    std::vector<Ref<TrailerLamp>> lamps;
    int intValue = 0;
    // At the trailer's rear (the rear axle's end): with the truck's position it spans the lanes
    // the truck and trailer cover.
    Ref<Transform> rearReference;

    Vector3 cachedForward;
    Vector3 cachedRight;
    Vector3 cachedUp;
    Vector3 cachedPosition;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Freeze();
    void Unfreeze();
    void HideMarker();
    void ShowMarker();
    // Hands every lamp to the owner (the coupling truck).
    void SetLampOwner(const Ref<Object>& owner);
    void SetOwnerOnChildren(const Ref<Object>& owner) { SetLampOwner(owner); }
    void DisconnectLamps();
    void HideExtras();
    // Both extras off (a missing one is skipped with a log line) and the lamps disconnected.
    void HideAll();
    // Stops the body on the component's object and turns the object to identity rotation.
    static void ResetBody(Component& component);

    // Saves the absolute pose into the rig's job, when that job is the profile's current job. A
    // rig that was handed no job takes the current one on first use.
    void UpdatePose();
    // Pause and resume: every other job trailer is destroyed; the game manager's trailer stays.
    void OnGamePausedOrResumed();

    // The job this trailer was spawned for.
    void SetJob(std::shared_ptr<DeliveryJob> spawnedFor) { job_ = std::move(spawnedFor); }
    const std::shared_ptr<DeliveryJob>& GetJob() const { return job_; }

    int GetIntValue() const { return intValue; }
    void SetIntValue(int value) { intValue = value; }
    // The speed limit (km/h) of the player truck's input; 0 without one.
    float GetSpeedLimit() const;
    static float GetTruckSpeed();
    static Vector3 GetTruckVelocity();
    static Ref<GameObject> GetTrackerObject();
    Vector3 GetPosition() const { return cachedPosition; }
    Vector3 GetForward() const { return cachedForward; }

private:
    Ref<Rigidbody> Body();
    std::shared_ptr<DeliveryJob> job_;
};

// The truck freezer is the trailer rig: its kingpin is the hitch point, its coupled flag the
// coupling flag, its two signal lamps the two extras, SetOwnerOnChildren the lamp owner.
using TruckFreezer = TrailerRig;

ENGINE_REFLECT_DECLARE(TrailerLamp);
ENGINE_REFLECT_DECLARE(TrailerRig);

}  // namespace longhaul
