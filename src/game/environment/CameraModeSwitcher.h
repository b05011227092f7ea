#pragma once
// The camera mode switcher on the main camera of the world scene. It decides which of the two
// driving-camera behaviours on its object runs: the outside camera (mode 0, the DrivingCamera),
// the cabin camera (mode 1, the CabinCameraBehaviour; the object then sits under the player
// truck's cabin camera point) or neither (mode 2). The HUD camera button cycles 0 and 1, two
// truck-level zones force the cabin view while they last, reverse gear turns the outside camera
// round when the camera option asks for it, and the scene camera is off while a menu window
// covers the screen.
//
// The switcher holds the driving truck (the career's truckObject, which is also its
// spawnedTruck) but never belongs to it: before that truck is destroyed or replaced the switcher
// leaves the cabin anchor with its world pose, so the main camera never dies with a truck.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Camera;
}  // namespace engine

namespace longhaul {

class PlayerTruckController;

// The cabin camera: on while the switcher is in the cabin view and its object sits under the
// cabin anchor.
class CabinCameraBehaviour : public MonoBehaviour {
public:
    // Whether its object sits under a cabin anchor now.
    bool IsSeated() const;
};

class CameraModeSwitcher : public MonoBehaviour {
public:
    static constexpr int kOutsideMode = 0;
    static constexpr int kCabinMode = 1;
    static constexpr int kNoCameraMode = 2;
    static constexpr float kLookBackYaw = 180.0f;

    int mode = kOutsideMode;
    Ref<Transform> cabinAnchor;
    // The player truck's root object (the career's truck object); none outside the driving scene.
    Ref<GameObject> truckObject;
    bool reversing = false;
    Ref<Behaviour> outsideCamera;
    Ref<Behaviour> cabinCamera;
    Ref<Camera> sceneCamera;
    int lastSpeedValue = 0;
    bool zoneAActive = false;
    bool zoneBActive = false;
    int savedMode = kOutsideMode;
    float cabinSpeedThreshold = 45.0f;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    int GetMode() const { return mode; }
    // Applies the mode to the two camera behaviours, stores it and raises
    // GameEvents::OnCameraModeChanged once. The cabin view needs a cabin anchor: without one it is
    // refused with one log line and nothing changes. Returns whether the mode was applied.
    bool SetMode(int value);
    // The HUD camera button: 0 goes to 1; 1 goes to 0 unless a zone holds the cabin view; 2 is set
    // again.
    void CycleMode();
    // True exactly while the switcher holds the outside camera's look-back angle at 180 (reverse
    // gear with camera option 1); the cabin look camera reads it.
    bool IsLookingBack() const { return lookingBack_; }

    // Takes the career's truck object and the cabin camera point of its player truck; a switcher
    // in the cabin view goes under the new anchor. A switcher still under another truck leaves it
    // first.
    void RefreshTruckObject();
    // Leaves the truck: off any parent under truckObject (world pose kept), anchor and truck
    // forgotten; the mode stays.
    void ReleaseTruck();
    // Every switcher under `truck` leaves it (the truck's teardown calls this before the truck
    // goes away).
    static void ReleaseAllFrom(const Ref<GameObject>& truck);

    void OnWindowOpened();
    void OnWindowClosed();
    void OnGameSceneReady();
    void OnPlayerTruckSpawned();
    void OnActiveTruckChanged(bool charge);
    void OnGearboxStateChanged(int gear);
    void OnLayerWatchAStarted();
    void OnLayerWatchAEnded();
    void OnLayerWatchBStarted();
    void OnLayerWatchBEnded();
    void OnSpeedReported(int value);

    // The component of type T (the player truck controller unless asked otherwise) on the held
    // truck object, or none.
    template <class T = PlayerTruckController>
    Ref<T> GetCameraComponent() const {
        return truckObject ? truckObject->GetComponent<T>() : Ref<T>();
    }

private:
    bool AnyZoneActive() const { return zoneAActive || zoneBActive; }
    // A zone starting while no other zone holds the view remembers the mode to give back.
    void SaveModeForZone();
    // The zone that ended gives the saved mode back once no zone is active any more.
    void RestoreModeAfterZone();
    void SetLookBack(float yaw);
    // Off the parent, keeping the world pose, when the parent lies under a truck that is not the
    // held one (or under any truck when none is held).
    void LeaveStaleParent();
    // Under the cabin anchor with its position and rotation.
    void SitAtCabinAnchor();

    bool lookingBack_ = false;
};

ENGINE_REFLECT_DECLARE(CabinCameraBehaviour);
ENGINE_REFLECT_DECLARE(CameraModeSwitcher);

}  // namespace longhaul
