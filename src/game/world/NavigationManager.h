#pragma once
// The navigation manager. Only its registration and its relocation point list live here so far.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class NavigationManager : public MonoBehaviour {
public:
    // Positions registered by the scene (scene positions of marker objects).
    std::vector<Vector3> relocationPoints;
    // The current route's points (absolute); empty without a route.
    std::vector<Vector3> route;

    // Empties the registered manager's route; nothing without a manager.
    static void ClearRoute();

    // Appends the position to the registered manager's relocation points; throws the engine's
    // missing-object error when no manager is registered.
    static void AddPoint(const Vector3& position);

    // The first manager that wakes is registered; it leaves the registration when destroyed.
    void Awake() override;
    void OnDestroy() override;

private:
    static Ref<NavigationManager>& Registered();
};

ENGINE_REFLECT_DECLARE(NavigationManager);

}  // namespace longhaul
