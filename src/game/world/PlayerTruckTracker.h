#pragma once
// On the player truck: publishes the truck's absolute position, forward direction and body
// velocity each frame in class-wide values that any code reads without a reference to the truck.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Rigidbody;
}

namespace longhaul {

class PlayerTruckController;

class PlayerTruckTracker : public MonoBehaviour {
public:
    int trafficClearRadius = 30;
    bool respawnCheckEnabled = true;
    Ref<Rigidbody> body;
    Ref<PlayerTruckController> coupling;
    // An object reference the trailer rig reads through the truck.
    Ref<GameObject> trackedObject;

    // The cached tracker; when it is missing or destroyed, the first one among the loaded objects.
    static Ref<PlayerTruckTracker> GetInstance();
    static Vector3 GetPosition() { return position_; }
    static Vector3 GetForward() { return forward_; }
    static Vector3 GetVelocity() { return velocity_; }
    // The length of the published velocity, vertical part included (m/s).
    static float GetSpeed() { return velocity_.magnitude(); }

    // Takes the body and the coupling, and publishes the scene position as it stands.
    void Awake() override;
    void Update() override;
    // Position by WorldManager::ToWorld (scene positions as they are without a world manager),
    // forward and body velocity.
    void PublishState();
    static void ClearPublished();

private:
    static inline Vector3 position_;
    static inline Vector3 forward_;
    static inline Vector3 velocity_;
};

ENGINE_REFLECT_DECLARE(PlayerTruckTracker);

}  // namespace longhaul
