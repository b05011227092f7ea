/*
 * Keeps a shared list of active enforcement cars and lets one of them react when an offence
 * happens near the player's truck. SetActive maintains the list, and OnDisable and OnDestroy also
 * remove the car. ReportOffence searches it for a witness and hands the offence to that car's
 * RaiseOffence. The list is created by the first SetActive call, so readers have to handle its
 * absence.
 */
#include "game/traffic/cars/EnforcementCar.h"

#include <algorithm>
#include <memory>

#include "game/core/SceneSingleton.h"
#include "game/core/ToastCenter.h"
#include "game/environment/AudioManager.h"
#include "game/events/TruckEvents.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/assets/AudioClip.h"

namespace longhaul::cars {

namespace {

std::unique_ptr<std::vector<Ref<EnforcementCar>>>& RegistrySlot() { return LazyInstanceSlot<std::vector<Ref<EnforcementCar>>>(); }

// Does nothing when the list or the entry is missing, so the several ways of leaving may follow
// one another. Erasing keeps the order of the others.
void Leave(const EnforcementCar* car) {
    std::unique_ptr<std::vector<Ref<EnforcementCar>>>& registry = RegistrySlot();
    if (!registry) return;
    auto it = std::find_if(registry->begin(), registry->end(), [car](const Ref<EnforcementCar>& r) { return r.get() == car; });
    if (it != registry->end()) registry->erase(it);
}

}  // namespace

const std::vector<Ref<EnforcementCar>>* EnforcementCar::Registry() { return RegistrySlot().get(); }

void EnforcementCar::SetActive(bool on) {
    TrafficCarController::SetActive(on);
    std::unique_ptr<std::vector<Ref<EnforcementCar>>>& registry = RegistrySlot();
    if (!registry) registry = std::make_unique<std::vector<Ref<EnforcementCar>>>();
    // Joined once: a second activation must not leave an entry behind the deactivation.
    Leave(this);
    if (on) registry->push_back(MakeRef(this));
}

void EnforcementCar::OnDisable() {
    Leave(this);
    TrafficCarController::OnDisable();
}

void EnforcementCar::OnDestroy() {
    Leave(this);
    TrafficCarController::OnDestroy();
}

// The first car in activation order that is near enough reacts, not the nearest: with cars at 40
// and 10, the one activated earlier does. A distance of exactly 50 does not count.
bool EnforcementCar::ReportOffence(int kind) {
    std::unique_ptr<std::vector<Ref<EnforcementCar>>>& registry = RegistrySlot();
    if (!registry) return false;
    // The tracker publishes the absolute position; the cars stand in scene coordinates.
    const Vector3 truck = WorldManager::ToLocal(PlayerTruckTracker::GetPosition());
    // Copied: a reaction may switch cars off.
    const std::vector<Ref<EnforcementCar>> cars = *registry;
    for (const Ref<EnforcementCar>& car : cars) {
        if (!car || !car->active()) continue;
        if (Vector3::Distance(truck, car->transform()->position()) < kWitnessDistance) {
            car->RaiseOffence(kind);
            return true;
        }
    }
    return false;
}

// A missing ToastCenter or TruckEvents drops only its own part of the reaction. An unknown kind
// raises neither toast nor event, but the sound is still played.
void EnforcementCar::RaiseOffence(int kind) {
    const Ref<ToastCenter> toasts = ToastCenter::GetInstance();
    const Ref<TruckEvents> events = TruckEvents::GetInstance();
    switch (kind) {
        case kRuleOffence:
            if (toasts) toasts->RaiseOnToast(ruleOffenceToast);
            if (events) events->RaiseOnTrafficRuleOffence();
            break;
        case kCollisionOffence:
            if (toasts) toasts->RaiseOnToast(collisionOffenceToast);
            if (events) events->RaiseOnCollisionOffence();
            break;
        case kVehicleOffence:
            if (toasts) toasts->RaiseOnToast(vehicleOffenceToast);
            if (events) events->RaiseOnTrafficVehicleOffence();
            break;
        default:
            break;
    }
    AudioManager::PlayOneShot(offenceSound);
}

// Empties the list without destroying it, so a pointer from Registry stays valid. The cars
// themselves are not switched off, and each returns to the list only through SetActive(true).
void EnforcementCar::ClearRegistry() {
    std::unique_ptr<std::vector<Ref<EnforcementCar>>>& registry = RegistrySlot();
    if (registry && !registry->empty()) registry->clear();
}

ENGINE_REFLECT_DEFINE(EnforcementCar, "EnforcementCar", Base<TrafficCarController>(),
                      Field("ruleOffenceToast", &EnforcementCar::ruleOffenceToast),
                      Field("collisionOffenceToast", &EnforcementCar::collisionOffenceToast),
                      Field("vehicleOffenceToast", &EnforcementCar::vehicleOffenceToast),
                      Field("offenceSound", &EnforcementCar::offenceSound));

}  // namespace longhaul::cars
