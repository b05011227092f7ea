#pragma once
// The main camera's follow component: holds the truck the camera follows. The player truck's
// spawn sets it (GameEvents::OnPlayerTruckSpawned), the vehicle preview spawner moves it to the
// vehicle it spawned; HUD pieces read the followed truck from it.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CameraFollowTarget : public MonoBehaviour {
public:
    // The followed truck's root transform; none before a truck exists.
    Ref<Transform> target;

    // The follow component on the main camera; none without a main camera or component.
    static Ref<CameraFollowTarget> OfMainCamera();

    // The followed truck's object; none while no target is set (or it was destroyed).
    Ref<GameObject> FollowedObject() const;

    // Takes the player truck, when one exists, and follows each new one.
    void OnEnable() override;
    void OnDisable() override;
    // The game manager's truck object becomes the target; nothing while no truck exists.
    void TakePlayerTruck();
};

ENGINE_REFLECT_DECLARE(CameraFollowTarget);

}  // namespace longhaul
