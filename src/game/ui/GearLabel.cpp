/*
 * Writes a gear number, or a text sent by an event, into one label. Start keeps the drivetrain
 * that ShowGear reads later, so a refresh changes nothing until one was found. ShowText needs no
 * drivetrain and follows its event from OnEnable to OnDisable.
 */
#include "game/ui/GearLabel.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/UIEvents.h"
#include "game/ui/CameraModeToggleButton.h"
#include "game/vehicle/Drivetrain.h"
#include "platform/ui/Text.h"

namespace longhaul {

void GearLabel::Start() {
    const CareerState* career = CareerContext::Get();
    if (!career || !career->spawnedTruck) return;
    const Ref<CameraModeSwitcher> switcher = CameraModeToggleButton::MainSwitcher();
    if (!switcher || !switcher->truckObject) return;
    drivetrain_ = switcher->truckObject->GetComponent<Drivetrain>();
    if (!drivetrain_) return;
    // With the engine running, index 3 reads "2"; with it off, the gear is not looked at.
    ShowText(drivetrain_->engineRunning ? std::to_string(drivetrain_->gear - 1) : std::string(kEngineOffText));
}

void GearLabel::OnEnable() {
    UIEvents::AddOnGearLabelText(this, &GearLabel::ShowText);
    UIEvents::AddOnGearDisplayRefresh(this, &GearLabel::ShowGear);
}

void GearLabel::OnDisable() {
    UIEvents::RemoveOnGearLabelText(this, &GearLabel::ShowText);
    UIEvents::RemoveOnGearDisplayRefresh(this, &GearLabel::ShowGear);
}

void GearLabel::ShowText(std::string text) {
    if (label) label->SetText(text);
}

void GearLabel::ShowGear() {
    if (drivetrain_) ShowText(std::to_string(drivetrain_->gear));
}

ENGINE_REFLECT_DEFINE(GearLabel, "GearLabel", Base<MonoBehaviour>(), Field("label", &GearLabel::label));

}  // namespace longhaul
