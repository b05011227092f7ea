#pragma once
// A scene for the tests of the cars' scene components: the car manager with its worker stopped
// (tests step it), the player's truck tracker, the truck hub, the toast channel and an audio
// manager with a one-shot source.
#include <vector>

#include "game/core/ToastCenter.h"
#include "game/environment/AudioManager.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "platform/audio/AudioSource.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {

class CarSceneTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
        manager->StopWorker();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create("Toasts")->AddComponent<ToastCenter>();
        toastToken = ToastCenter::AddOnToast([this](Ref<ToastDefinition> t) { toasts.push_back(t); });
        offenceToken = TruckEvents::AddOnTrafficVehicleOffence([this] { ++vehicleOffences; });
        Ref<GameObject> audioObject = GameObject::Create("Audio");
        audio = audioObject->AddComponent<AudioManager>();
        audio->oneShotSource = audioObject->AddComponent<AudioSource>();
        truck = GameObject::Create("Truck")->AddComponent<PlayerTruckTracker>();
    }

    void TearDown() override {
        ToastCenter::RemoveOnToast(toastToken);
        TruckEvents::RemoveOnTrafficVehicleOffence(offenceToken);
        PlatformTest::TearDown();
    }

    void PlaceTruck(const Vector3& position, float yaw = 0.0f) {
        truck->transform()->SetPositionAndRotation(position, Quaternion::Euler(0.0f, yaw, 0.0f));
        truck->PublishState();
    }

    size_t SoundsPlayed() const { return audio->oneShotSource->plays().size(); }

    Ref<TrafficCarManager> manager;
    Ref<AudioManager> audio;
    Ref<PlayerTruckTracker> truck;
    std::vector<Ref<ToastDefinition>> toasts;
    int vehicleOffences = 0;

private:
    HandlerToken toastToken{};
    HandlerToken offenceToken{};
};

}  // namespace longhaul::cars::test
