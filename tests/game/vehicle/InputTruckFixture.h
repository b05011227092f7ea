#pragma once
// A truck of the body fixture with a drivetrain and the four input sources, for driving the input
// base step by step: the tests call ReadInput and ApplyInput themselves and set the drivetrain's
// state directly, so nothing else moves it in between.
#include "TruckBodyFixture.h"
#include "game/core/SettingsStore.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/input/InputSettings.h"

namespace longhaul::test {

class InputTruckTest : public TruckBodyTest {
protected:
    void SetUp() override {
        TruckBodyTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        ASSERT_TRUE(InputSettings::ApplyContentSettings());
        SettingsStore::GetInstance();
        truck = Truck(8000.0f, true);
        drivetrain = truck.object->AddComponent<Drivetrain>();
        drivetrain->gearRatios = {-8.0f, 0.0f, 8.0f, 4.8f, 2.9f, 1.7f, 1.0f};
        drivetrain->firstReverseGear = 0;
        drivetrain->neutralGear = 1;
        drivetrain->firstGear = 2;
        keyboard = truck.object->GetComponent<KeyboardVehicleInput>();
        if (!keyboard) keyboard = truck.object->AddComponent<KeyboardVehicleInput>();
        mouse = truck.object->AddComponent<MouseVehicleInput>();
        mobile = truck.object->AddComponent<MobileVehicleInput>();
        touch = truck.object->AddComponent<TouchVehicleInput>();
        truck.chassis->SetInputSource("Tilt");
        for (VehicleInput* source : Sources()) source->CacheComponents();
    }

    std::vector<VehicleInput*> Sources() const { return {keyboard.get(), mouse.get(), mobile.get(), touch.get()}; }

    // A drivetrain standing in a gear: no shift, no rev-limiter cut, the automatic gearbox with
    // brake-to-reverse and the automatic clutch.
    void Standing(int gear, float idleThrottle = 0.0f) {
        drivetrain->gear = gear;
        drivetrain->shifting = false;
        drivetrain->limiterCut = false;
        drivetrain->limiterReleased = false;
        drivetrain->idleThrottle = idleThrottle;
        drivetrain->totalRatio = gear >= 2 ? 10.0f : gear == 0 ? -10.0f : 0.0f;
    }
    // One physics step of the source at that forward speed (m/s).
    void StepAt(VehicleInput& source, float speed) {
        truck.chassis->forwardSpeed = speed;
        source.ApplyInput();
    }

    TruckBody truck;
    Ref<Drivetrain> drivetrain;
    Ref<KeyboardVehicleInput> keyboard;
    Ref<MouseVehicleInput> mouse;
    Ref<MobileVehicleInput> mobile;
    Ref<TouchVehicleInput> touch;
};

}  // namespace longhaul::test
