#pragma once
// The navigation manager. Only its registration and its relocation point list live here so far.
#include <vector>

#include "game/Platform.h"

namespace longhaul {

class NavigationManager : public MonoBehaviour {
public:
    // Positions registered by the scene (scene positions of marker objects).
    std::vector<Vector3> relocationPoints;

    // Appends the position to the registered manager's relocation points; throws the engine's
    // missing-object error when no manager is registered.
    static void AddPoint(const Vector3& position);

    // The first manager that wakes is registered; it leaves the registration when destroyed.
    void Awake() override;
    void OnDestroy() override;

private:
    static Ref<NavigationManager>& Registered();
};

}  // namespace longhaul
