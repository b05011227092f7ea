#pragma once
// The gameplay component on the player truck's root object: couples and uncouples the job
// trailer. The truck object survives scene loads. So far the coupling keeps the trailer and
// raises the hub events; the joint and the driving controls come with the truck physics.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PlayerTruckController : public MonoBehaviour {
public:
    // Beyond this distance (strictly) from where it uncoupled, the truck may couple again.
    static constexpr float kRecoupleDistance = 3.0f;

    Ref<GameObject> trailer;  // the coupled trailer, none while uncoupled
    Ref<GameObject> hitch;    // the truck's hitch point
    bool couplingAllowed = true;
    Vector3 uncouplePosition;
    float twistLimit = 80.0f;
    float swingLimit = 15.0f;

    void Awake() override;
    void Update() override;

    // Couples the trailer and raises TruckEvents::OnTrailerAttached; nothing while coupling is
    // refused or without a trailer.
    void Couple(const Ref<GameObject>& trailerObject);
    // Lets the trailer go and refuses coupling until the truck has moved away; raises
    // TruckEvents::OnTrailerDetached when a trailer was coupled.
    void Uncouple();
    bool IsCoupled() const { return static_cast<bool>(trailer); }
};

// The trailer coupling is the player truck controller's.
using TrailerCoupling = PlayerTruckController;

ENGINE_REFLECT_DECLARE(PlayerTruckController);

}  // namespace longhaul
