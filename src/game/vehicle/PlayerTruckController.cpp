#include "game/vehicle/PlayerTruckController.h"

#include "game/events/TruckEvents.h"

namespace longhaul {

void PlayerTruckController::Awake() { Object::DontDestroyOnLoad(gameObject()); }

void PlayerTruckController::Update() {
    if (!couplingAllowed && Vector3::Distance(transform()->position(), uncouplePosition) > kRecoupleDistance) {
        couplingAllowed = true;
    }
}

void PlayerTruckController::Couple(const Ref<GameObject>& trailerObject) {
    if (!couplingAllowed || !trailerObject) return;
    trailer = trailerObject;
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrailerAttached();
}

void PlayerTruckController::Uncouple() {
    couplingAllowed = false;
    uncouplePosition = transform()->position();
    if (!trailer) return;
    trailer = nullptr;
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrailerDetached();
}

ENGINE_REFLECT_DEFINE(PlayerTruckController, "PlayerTruckController", Base<MonoBehaviour>(),
                      Field("hitch", &PlayerTruckController::hitch),
                      Field("twistLimit", &PlayerTruckController::twistLimit),
                      Field("swingLimit", &PlayerTruckController::swingLimit));

}  // namespace longhaul
