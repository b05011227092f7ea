#pragma once
// The driving-scene set-up for the HUD instruments: the hubs (with the HUD hub), a profile with
// one truck, and builders of a current truck record with a transmission value and of a player
// truck with a drivetrain and a fuel tank; the HUD commands raised are collected in `commands`.
#include <string>
#include <utility>
#include <vector>

#include "game/events/UIEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "support/GameFixture.h"

namespace longhaul::test {

class HudInstrumentsTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        commandToken = UIEvents::AddOnHudCommand([this](GearCommand c) { commands.push_back(static_cast<int>(c)); });
    }
    void TearDown() override {
        UIEvents::RemoveOnHudCommand(commandToken);
        FlowTest::TearDown();
    }

    // The current truck record with the gearbox part of that slot index installed (0 automatic,
    // 1 manual with the automatic clutch, 2 fully manual).
    void UseTransmission(int value) {
        auto definition = ScriptableObject::CreateInstance<TruckDefinition>();
        definition->SetName("Hauler");
        Ref<PartSlot> gearbox = MakeSlot("Gearbox", PartKind::GearboxMode, {"Auto", "Manual", "Clutch"});
        definition->slots = {gearbox};
        auto truck = std::make_shared<TruckRecord>(definition);
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_shared<TruckPartRecord>(gearbox->parts[static_cast<std::size_t>(i)]);
            record->installed = i == value;
            truck->parts.push_back(record);
        }
        manager->currentTruck = truck;
    }

    // A player truck whose drivetrain stands still (disabled: no physics step) in neutral with the
    // default ratios (0 reverse, 1 neutral, 2.. forward), its tank (on a child, as authored) holding
    // `fuel` of `capacity`.
    Ref<Drivetrain> PlaceTruckWithDrivetrain(float fuel = 40.0f, float capacity = 100.0f) {
        Ref<GameObject> truck = GameObject::Create("PlayerTruck");
        truck->SetActive(false);
        truck->AddComponent<VehicleChassis>();
        Ref<Drivetrain> drivetrain = truck->AddComponent<Drivetrain>();
        Ref<GameObject> tankObject = GameObject::Create("Tank");
        tankObject->transform()->SetParent(truck->transform(), false);
        tank = tankObject->AddComponent<FuelTank>();
        tank->capacity = capacity;
        tank->SetFuel(fuel);
        tank->SetEnabled(false);  // holds its level: no draining
        manager->truckObject = truck;
        manager->playerTruck = truck->AddComponent<PlayerTruckController>();
        truck->SetActive(true);
        drivetrain->SetEnabled(false);
        drivetrain->neutralGear = 1;
        drivetrain->firstGear = 2;
        drivetrain->firstReverseGear = 0;
        drivetrain->gear = 1;
        Frames(1);
        return drivetrain;
    }

    std::vector<int> commands;
    HandlerToken commandToken;
    Ref<FuelTank> tank;
};

}  // namespace longhaul::test
