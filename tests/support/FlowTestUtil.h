#pragma once
// A driving-scene set-up for the game flow: the event hubs, the meter service, the toast centre
// with the lapsed-offer toast, the game manager holding a profile with one truck, and helpers for
// the player truck and job offers.
#include <memory>
#include <string>
#include <vector>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/flow/GameManager.h"
#include "game/core/MeterEvents.h"
#include "game/core/ToastCenter.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

class FlowTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> hubs = GameObject::Create("GameEvents");
        hubs->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(MeterEvents::kObjectName))->AddComponent<MeterEvents>();

        auto expired = ScriptableObject::CreateInstance<ToastDefinition>();
        expired->id = GameManager::kOfferExpiredToastId;
        expired->message = "The job offer has expired";
        Ref<ToastCenter> toastCenter = GameObject::Create("Toasts")->AddComponent<ToastCenter>();
        toastCenter->entries.push_back(expired);
        toastToken = ToastCenter::AddOnToast([this](Ref<ToastDefinition> t) { toasts.push_back(t ? t->id : -1); });

        manager = GameObject::Create("GameManager")->AddComponent<GameManager>();
        profile = std::make_shared<PlayerProfile>();
        profile->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        profile->GetStats()->SetSelectedTruckIndex(0);
        manager->profile = profile;
    }

    void TearDown() override {
        ToastCenter::RemoveOnToast(toastToken);
        PlatformTest::TearDown();
    }

    PlayerStats& stats() { return *profile->GetStats(); }

    // A driving truck handed to the game manager, as the truck spawner does.
    Ref<GameObject> PlacePlayerTruck(const Vector3& position = Vector3(), const Quaternion& rotation = Quaternion::identity) {
        Ref<GameObject> truck = GameObject::Create("PlayerTruck");
        truck->transform()->SetPositionAndRotation(position, rotation);
        truck->AddComponent<VehicleChassis>();
        manager->truckObject = truck;
        manager->playerTruck = truck->AddComponent<PlayerTruckController>();
        return truck;
    }

    // An offer between two points with a cargo, made the current job (not begun).
    std::shared_ptr<DeliveryJob> MakeCurrentOffer(int offerExpiry) {
        auto job = std::make_shared<DeliveryJob>();
        job->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        job->pickup = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->destination = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->offerExpiry = offerExpiry;
        profile->currentJob = job;
        return job;
    }

    Ref<GameManager> manager;
    std::shared_ptr<PlayerProfile> profile;
    std::vector<int> toasts;
    HandlerToken toastToken;
};

}  // namespace longhaul::test
