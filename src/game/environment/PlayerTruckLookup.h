#pragma once
// Two small scene components for trying out vehicles.
//
// PlayerTruckLookup spawns one vehicle prefab of its list at the spawn point, hands the spawned
// vehicle to the camera's follow component, and steps through the list with Page Up and Page
// Down (on release). It also answers the player truck's drivetrain for the HUD.
// An index beyond the list spawns the last prefab and keeps its value until a key changes it; a
// negative index spawns the first. With no prefabs (as in the game scene) nothing is ever
// spawned and the follow target stays where it is; a missing prefab entry spawns nothing either.
//
// VehicleBoostKey pushes the rigid body it sits on along its local forward axis while its key is
// used, as long as the body is slower than maxSpeed (tested before each push). Mode 1 gives one
// velocity change per key press, read in the frame update; mode 0 accelerates by `force` m/s²
// while the key is held, applied in the physics step so the push does not depend on the frame
// rate.
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/input/KeyCode.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}

namespace longhaul {

class CameraFollowTarget;
class Drivetrain;

class PlayerTruckLookup : public SceneSingleton<PlayerTruckLookup> {
public:
    static constexpr KeyCode kNextKey = KeyCode::PageUp;      // 280
    static constexpr KeyCode kPreviousKey = KeyCode::PageDown;  // 281

    std::vector<Ref<GameObject>> prefabs;
    Ref<CameraFollowTarget> followTarget;
    // Where the vehicle is placed; the lookup's own transform without one.
    Ref<Transform> spawnPoint;
    int index = 0;
    // The vehicle spawned last.
    Ref<GameObject> spawned;

    void Start() override;
    void Update() override;

    // Replaces the spawned vehicle by an instance of prefab i (see the header comment).
    void Spawn(int i);

    // The Drivetrain of the game manager's player truck; none without a truck.
    Ref<Drivetrain> GetTruckComponent() const;

private:
    bool reportedEmpty_ = false;
};

class VehicleBoostKey : public MonoBehaviour {
public:
    static constexpr int kHoldMode = 0;
    static constexpr int kPressMode = 1;

    int mode = kHoldMode;
    // m/s² while held (mode 0), m/s per press (mode 1).
    float force = 10.0f;
    float maxSpeed = 50.0f;  // m/s
    int key = static_cast<int>(KeyCode::N);  // 110
    Ref<Rigidbody> body;

    void Start() override;
    // Mode 1: one velocity change when the key went down this frame.
    void Update() override;
    // Mode 0: an acceleration while the key is held.
    void FixedUpdate() override;

private:
    bool BelowLimit() const;
    void Push(ForceMode forceMode);
};

ENGINE_REFLECT_DECLARE(PlayerTruckLookup);
ENGINE_REFLECT_DECLARE(VehicleBoostKey);

}  // namespace longhaul
