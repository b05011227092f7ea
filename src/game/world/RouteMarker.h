#pragma once
// The map's two route markers, at the start and at the end of a route, standing at a fixed height
// above the map. Each class has one instance, set when it wakes (its icon then starts hidden). A
// cleared job hides the icon.
#include <memory>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;

class RouteMarker : public MonoBehaviour {
public:
    // The marker's icon object, shown and hidden.
    Ref<GameObject> icon;
    // The height the marker stands at on the map.
    float height = 310.0f;

    // Activates the marker's object and its icon.
    void Show();
    // Deactivates the icon; the object stays active.
    void Hide() { SetIconActive(false); }
    // Moves the marker to (x, height, z) of the scene position.
    void SetPosition(const Vector3& scenePosition);
    void SetScale(const Vector3& scale);
    // The icon's local Euler angles become (0, 0, angle).
    void SetHeading(float angle);
    void OnJobCleared() { Hide(); }

protected:
    void Wake();

private:
    void SetIconActive(bool active);
};

// While enabled, an activated job (GameEvents::OnCurrentJobChanged) shows the marker and moves
// it to the job's pickup point.
class RouteStartMarker : public RouteMarker {
public:
    // The loaded start marker, cached; none when none is loaded.
    static Ref<RouteStartMarker> GetInstance();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
};

// The same for the job's destination point.
class RouteEndMarker : public RouteMarker {
public:
    static Ref<RouteEndMarker> GetInstance();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
};

ENGINE_REFLECT_DECLARE(RouteMarker);
ENGINE_REFLECT_DECLARE(RouteStartMarker);
ENGINE_REFLECT_DECLARE(RouteEndMarker);

}  // namespace longhaul
