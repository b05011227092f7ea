#pragma once
// The map's two route markers, at the start and at the end of a route. So far they show, hide and
// move their icon; scaling and turning with the map come with the map screen.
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
    float mapHeight = 0.0f;

    void Show() { SetIconActive(true); }
    void Hide() { SetIconActive(false); }
    // Moves the marker to (x, mapHeight, z) of the scene position.
    void SetPosition(const Vector3& scenePosition);

private:
    void SetIconActive(bool active);
};

// While enabled, an activated job (GameEvents::OnCurrentJobChanged) shows the marker and moves
// it to the job's pickup point.
class RouteStartMarker : public RouteMarker {
public:
    // The loaded start marker, cached; none when none is loaded.
    static Ref<RouteStartMarker> GetInstance();

    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
};

// The same for the job's destination point.
class RouteEndMarker : public RouteMarker {
public:
    static Ref<RouteEndMarker> GetInstance();

    void OnEnable() override;
    void OnDisable() override;
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
};

ENGINE_REFLECT_DECLARE(RouteMarker);
ENGINE_REFLECT_DECLARE(RouteStartMarker);
ENGINE_REFLECT_DECLARE(RouteEndMarker);

}  // namespace longhaul
