/*
 * Connects the player's truck to its input, drivetrain, fuel tank, trailer and camera views,
 * mostly by answering UI, game and truck events subscribed in OnEnable and dropped in OnDisable.
 * Awake and Start look up the components, and later methods test for missing ones. Update watches
 * the fuel, the engine-off drag and the view model, while a coroutine reports the fuel level once
 * a second. Cruise control is switched by one toggle event: code here that wants it off raises
 * that event, which comes back to ToggleCruiseControl. Couple and Uncouple share the trailer, the
 * joint and the permission to couple again.
 */
#include "game/vehicle/PlayerTruckController.h"

#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/SettingsStore.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/TutorialManager.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckAudio.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/Renderer.h"

namespace longhaul {
namespace {

void SetLayerRecursively(Transform& transform, int layer) {
    transform.gameObject()->SetLayer(layer);
    for (Transform* child : transform.children()) SetLayerRecursively(*child, layer);
}

// A negative layer, as for a layer name that does not exist, is ignored, so the objects keep the
// layer they had.
void SetLayerRecursively(const Ref<GameObject>& object, int layer) {
    if (!object || layer < 0) return;
    SetLayerRecursively(*object->transform(), layer);
}

void SetActiveAll(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (const Ref<GameObject>& object : objects) {
        if (object) object->SetActive(active);
    }
}

// Sets only the angle; the limit's other fields keep their defaults.
SoftJointLimit Limit(float degrees) {
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

}  // namespace

void PlayerTruckController::OnDestroy() { CameraModeSwitcher::ReleaseAllFrom(gameObject()); }

void PlayerTruckController::Awake() {
    Object::DontDestroyOnLoad(gameObject());
    // The argument includes inactive children, so the input is found even while its object is
    // switched off. Start and OnGearCommand repeat the search if it is still missing.
    if (!input) input = GetComponentInChildren<MobileVehicleInput>(true);
    if (hideOnAwakeA) hideOnAwakeA->SetActive(false);
    if (hideOnAwakeB) hideOnAwakeB->SetActive(false);
    truckAudio = GetComponent<TruckAudio>();
    body = GetComponent<Rigidbody>();
    // Makes a look target only when none was assigned. As a child four units above the truck's
    // origin, it follows the truck without further updates.
    if (!lookTarget) {
        Ref<GameObject> target = GameObject::Create(std::string(kLookTargetName));
        target->transform()->SetParent(transform(), false);
        target->transform()->SetLocalPosition(Vector3(0.0f, 4.0f, 0.0f));
        target->transform()->SetLocalRotation(Quaternion::identity);
        lookTarget = target->transform();
    }
}

// Fills only the references that are still empty, so values set beforehand win. The steps that
// follow depend on these lookups.
void PlayerTruckController::Start() {
    if (!drivetrain) drivetrain = GetComponent<Drivetrain>();
    if (!axleSetup) axleSetup = GetComponent<VehicleAxleSetup>();
    if (!input) input = GetComponentInChildren<MobileVehicleInput>(true);
    // Fuel is read and written through the first tank alone; this replaces an assigned tank when
    // the drivetrain has any.
    if (drivetrain && !drivetrain->fuelTanks.empty()) fuelTank = drivetrain->fuelTanks.front();
    if (animator) animator->SetBool(kAnimatorFlag, false);
    if (interiorModel && exteriorModel) {
        // The models get their layers only as a pair; with just one of them present, its layer is
        // left alone.
        SetLayerRecursively(interiorModel, LayerMask::NameToLayer(kInteriorLayer));
        SetLayerRecursively(exteriorModel, LayerMask::NameToLayer(kExteriorLayer));
    }
    SetViewLayers(false);
    ApplySettings();
    // Runs after ApplySettings because the object's visibility depends on the quality flag that
    // call sets.
    if (detailObject) ApplyDetailObject();
    ApplyGearboxKind();
    // A truck that starts with an empty tank has its engine stopped here, and listeners get the
    // same event that CheckOutOfFuel raises when the tank runs dry on the road.
    if (fuelTank && fuelTank->GetFuel() == 0.0f) {
        if (IsEngineRunning() && drivetrain) drivetrain->StopEngine();
        if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnTrailerHitchChanged();
    }
}

void PlayerTruckController::OnEnable() {
    UIEvents::AddOnControlValueChanged(this, &PlayerTruckController::OnControlPressed);
    UIEvents::AddOnControlOptionSelected(this, &PlayerTruckController::OnControlReleased);
    UIEvents::AddOnHudCommand(this, &PlayerTruckController::OnGearCommand);
    // Two handlers share this event: the first switches models, detail and view objects, the
    // second keeps the interiorView flag and the swapped layers.
    GameEvents::AddOnCameraModeChanged(this, &PlayerTruckController::OnCameraViewChanged);
    GameEvents::AddOnCameraModeChanged(this, &PlayerTruckController::OnCameraModeChanged);
    UIEvents::AddOnCouplingRequested(this, &PlayerTruckController::ToggleCruiseControl);
    TruckEvents::AddOnTruckReset(this, &PlayerTruckController::ApplyWear);
    TruckEvents::AddOnDamageChanged(this, &PlayerTruckController::OnDamageChanged);
    UIEvents::AddOnCouplingButton(this, &PlayerTruckController::OnHornButton);
    UIEvents::AddOnClutchButtonPressed(this, &PlayerTruckController::ToggleClutch);
    UIEvents::AddOnControlObjectSelected(this, &PlayerTruckController::SteerTo);
    TruckEvents::AddOnTrafficVehicleOffence(this, &PlayerTruckController::AddOffencePoints);
    // Stopping the earlier loop first keeps a truck that is disabled and enabled again from
    // reporting its fuel twice a second.
    if (fuelLoop_) StopCoroutine(fuelLoop_);
    fuelLoop_ = StartCoroutine(FuelReportLoop());
    StartCoroutine(StartNudge());
    SetViewObjects(false);
}

// Mirrors the subscriptions of OnEnable one for one. A handler added there needs its removal here,
// or the event would keep calling a disabled truck.
void PlayerTruckController::OnDisable() {
    UIEvents::RemoveOnControlValueChanged(this, &PlayerTruckController::OnControlPressed);
    UIEvents::RemoveOnControlOptionSelected(this, &PlayerTruckController::OnControlReleased);
    UIEvents::RemoveOnHudCommand(this, &PlayerTruckController::OnGearCommand);
    GameEvents::RemoveOnCameraModeChanged(this, &PlayerTruckController::OnCameraViewChanged);
    GameEvents::RemoveOnCameraModeChanged(this, &PlayerTruckController::OnCameraModeChanged);
    UIEvents::RemoveOnCouplingRequested(this, &PlayerTruckController::ToggleCruiseControl);
    TruckEvents::RemoveOnTruckReset(this, &PlayerTruckController::ApplyWear);
    TruckEvents::RemoveOnDamageChanged(this, &PlayerTruckController::OnDamageChanged);
    UIEvents::RemoveOnCouplingButton(this, &PlayerTruckController::OnHornButton);
    UIEvents::RemoveOnClutchButtonPressed(this, &PlayerTruckController::ToggleClutch);
    UIEvents::RemoveOnControlObjectSelected(this, &PlayerTruckController::SteerTo);
    TruckEvents::RemoveOnTrafficVehicleOffence(this, &PlayerTruckController::AddOffencePoints);
}

void PlayerTruckController::Update() {
    // After uncoupling, the truck must move farther than the recouple distance from where it let
    // go. Without this it could hook the trailer up again at once, as the hitch is still beside
    // it.
    if (!couplingAllowed && Vector3::Distance(transform()->position(), uncouplePosition) > kRecoupleDistance) {
        couplingAllowed = true;
    }
    if (Input::GetKeyUp(KeyCode::End)) Uncouple();
    if (Input::GetKeyDown(KeyCode::LeftShift)) {
        // Goes through the event instead of calling OnHornButton directly, so other listeners hear
        // the key as they would the on-screen button.
        if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnCouplingButton(HornButtonState::Pressed);
    }
    CheckOutOfFuel();
    if (drivetrain && body) {
        // The engine-off drag ends with the first throttle on a running engine, from any source
        // (the touch pedal also clears it as it is pressed).
        if (!drivetrain->engineRunning) body->SetDrag(kEngineOffDrag);
        else if (input && input->throttleInput > 0.0f) body->SetDrag(0.0f);
    }
    // Repeated each frame so that the models and objects follow interiorView even if something
    // else switched them. SetViewModel returns early when the right model is already showing.
    SetViewModel(interiorView);
    SetViewObjects(interiorView);
}

// Acts on the drivetrain the input drives. The latch clears as soon as any condition fails, for
// example after refuelling or once the engine has stopped, so the next time the tank runs dry is
// signalled again.
void PlayerTruckController::CheckOutOfFuel() {
    if (!fuelTank || fuelTank->GetFuel() != 0.0f || !input || !input->drivetrain || !input->drivetrain->engineRunning) {
        outOfFuelStopped_ = false;
        return;
    }
    // The running flag clears only once the engine has run down: stop and signal once.
    if (outOfFuelStopped_) return;
    outOfFuelStopped_ = true;
    // Cruise ends before the engine is stopped, so the throttle it was holding is let go, unless
    // the player holds the pedal.
    if (CruiseOn()) RequestCruiseOff();
    input->drivetrain->StopEngine();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnTrailerHitchChanged();
}

bool PlayerTruckController::CruiseOn() const { return drivetrain && drivetrain->GetCruiseControl(); }

// The event is a toggle, not an off switch. Callers must check CruiseOn first, since raising it
// with cruise off and the engine running would turn cruise on.
void PlayerTruckController::RequestCruiseOff() const {
    if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnCouplingRequested();
}

// Moves the trailer until the two hitch points meet, hands it to this truck, then joins the bodies
// and announces it. The move has to come before the joint, which would otherwise be created across
// the gap. A call while coupling is blocked, or without a trailer, does nothing.
void PlayerTruckController::Couple(const Ref<GameObject>& trailerObject) {
    if (!couplingAllowed || !trailerObject) return;
    trailer = trailerObject;
    Ref<Rigidbody> trailerBody = trailer->GetComponent<Rigidbody>();
    // Held kinematic while it is being placed, so physics does not push against the move.
    if (trailerBody) trailerBody->SetIsKinematic(true);
    Ref<TruckFreezer> freezer = trailer->GetComponent<TruckFreezer>();
    if (freezer && freezer->hitchPoint && hitch) {
        // Shifts the trailer by the gap between the hitch points and does not turn it. With the
        // trailer at 10, its hitch point at 12 and the truck's hitch at 11, the gap is 1, so the
        // trailer goes to 9 and its hitch point lands on 11.
        Ref<Transform> own = trailer->transform();
        own->SetPosition(own->position() - (freezer->hitchPoint->transform()->position() - hitch->transform()->position()));
    }
    if (freezer) {
        freezer->HideMarker();
        freezer->coupled = true;
        if (freezer->marker) freezer->marker->SetActive(false);
        freezer->SetOwnerOnChildren(MakeRef(this));
        freezer->Unfreeze();
    } else {
        Debug::LogError("PlayerTruckController.Couple: the trailer '" + trailer->name() + "' has no TrailerRig", this);
        // Without a TruckFreezer there is no Unfreeze call, so the kinematic state set above is
        // undone here; otherwise the trailer could not be towed.
        if (trailerBody) trailerBody->SetIsKinematic(false);
    }
    // An existing joint is reused, so coupling again does not stack a second one on the truck.
    couplingJoint = GetComponent<CharacterJoint>();
    if (!couplingJoint) couplingJoint = gameObject()->AddComponent<CharacterJoint>();
    // A HitchMarker found from the hitch upwards gives the anchor, with the hitch itself as the
    // fallback. Either point is converted from world space because the anchor is in the truck's
    // local space.
    Ref<HitchMarker> marker = hitch ? hitch->GetComponentInParent<HitchMarker>() : nullptr;
    if (marker) {
        couplingJoint->SetAnchor(transform()->InverseTransformPoint(marker->transform()->position()));
    } else if (hitch) {
        couplingJoint->SetAnchor(transform()->InverseTransformPoint(hitch->transform()->position()));
    }
    // Twist is the trailer's turn about the kingpin; swing its pitch and roll on the hitch. Swing
    // limits are magnitudes (a negative one would leave its axis free).
    couplingJoint->SetAxis(Vector3::up);
    couplingJoint->SetSwingAxis(Vector3::right);
    couplingJoint->SetConnectedBody(trailerBody);
    couplingJoint->SetEnableCollision(true);
    couplingJoint->SetMaxCorrectionSpeed(kCouplingCloseSpeed);
    // The range is symmetric: a twistLimit of 80 lets the trailer turn from -80 to 80 degrees.
    couplingJoint->SetLowTwistLimit(Limit(-twistLimit));
    couplingJoint->SetHighTwistLimit(Limit(twistLimit));
    couplingJoint->SetSwing1Limit(Limit(swingLimit));
    couplingJoint->SetSwing2Limit(Limit(swingLimit));
    TutorialManager::ShowTutorial(kCouplingPage);
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrailerAttached();
}

void PlayerTruckController::Uncouple() {
    // Looked up on the object rather than taken from couplingJoint, and destroyed at once, so the
    // truck is no longer tied to the trailer when that is frozen below.
    if (Ref<CharacterJoint> joint = GetComponent<CharacterJoint>()) Object::DestroyImmediate(joint);
    couplingJoint = nullptr;
    // Set before the trailer test, so uncoupling with nothing attached also blocks coupling until
    // the truck has moved away. Update compares against the position stored here.
    couplingAllowed = false;
    uncouplePosition = transform()->position();
    if (!trailer) return;
    if (Ref<TruckFreezer> freezer = trailer->GetComponent<TruckFreezer>()) {
        // The trailer is left fixed where it stands: through its TruckFreezer when it has one,
        // otherwise by making its body kinematic.
        freezer->Freeze();
        freezer->coupled = false;
    } else if (Ref<Rigidbody> trailerBody = trailer->GetComponent<Rigidbody>()) {
        trailerBody->SetIsKinematic(true);
    }
    trailer = nullptr;
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTrailerDetached();
}

// The input's drivetrain takes precedence, and the truck's own is asked only when the input has
// none.
bool PlayerTruckController::IsEngineRunning() const {
    if (input && input->drivetrain) return input->drivetrain->engineRunning;
    return drivetrain && drivetrain->engineRunning;
}

void PlayerTruckController::Freeze() {
    if (body) body->SetIsKinematic(true);
    if (trailer) {
        if (Ref<Rigidbody> trailerBody = trailer->GetComponent<Rigidbody>()) trailerBody->SetIsKinematic(true);
    }
}

void PlayerTruckController::Unfreeze() {
    if (body) body->SetIsKinematic(false);
    // Reads the volume from the settings again, which also ends the silence set by Mute.
    volumeScale = SettingsStore::GetSoundVolume();
    if (truckAudio) truckAudio->SetVolumeScale(volumeScale);
}

// Silences only this truck's audio through its scale and leaves the stored setting alone, so
// Unfreeze can bring the sound back.
void PlayerTruckController::Mute() {
    if (Ref<UIEvents> events = UIEvents::GetInstance()) events->RaiseOnStatusMessage("Sound muted");
    volumeScale = 0.0f;
    if (truckAudio) truckAudio->SetVolumeScale(volumeScale);
}

float PlayerTruckController::GetFuel() const { return fuelTank ? fuelTank->GetFuel() : 0.0f; }

void PlayerTruckController::SetFuel(float value) {
    if (fuelTank) fuelTank->SetFuel(value);
}

void PlayerTruckController::AddFuel(float amount) {
    if (!fuelTank) return;
    fuelTank->SetFuel(fuelTank->GetFuel() + amount);
    // Having refuelled, the player no longer needs the fuel page, so it is marked as shown; Refill
    // does the same.
    TutorialManager::MarkShown(kFuelPage);
}

void PlayerTruckController::Refill() {
    if (!fuelTank) return;
    fuelTank->SetFuel(fuelTank->GetCapacity());
    TutorialManager::MarkShown(kFuelPage);
}

// True with less than one unit of room left: at a capacity of 400, a level of 399.5 counts as
// nearly full and 399 does not. Without a tank the answer is false.
bool PlayerTruckController::IsTankNearlyFull() const {
    return fuelTank && fuelTank->GetCapacity() - fuelTank->GetFuel() < 1.0f;
}

// A truck without a tank is not empty here, although GetFuel returns zero for it.
bool PlayerTruckController::IsTankEmpty() const { return fuelTank && fuelTank->GetFuel() == 0.0f; }

void PlayerTruckController::ReportFuel() {
    if (!fuelTank) {
        Debug::LogError("PlayerTruckController.ReportFuel: the truck has no fuel tank", this);
        return;
    }
    // Must come before the level is read: NaN is unequal to any number, so it would pass the
    // quiet-level test below and reach the listeners.
    if (std::isnan(fuelTank->GetFuel())) fuelTank->SetFuel(0.0f);
    const float capacity = fuelTank->GetCapacity();
    // With a zero or NaN capacity the level could not be shown as a share of the tank, so nothing
    // is sent.
    if (std::isnan(capacity) || capacity == 0.0f) {
        Debug::LogError("PlayerTruckController.ReportFuel: the fuel tank has no capacity; nothing is reported", this);
        return;
    }
    const float level = fuelTank->GetFuel();
    // One exact level is silent: while the tank holds quietFuelLevel, no event is raised.
    if (level == quietFuelLevel) return;
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnFuelChanged(level, capacity);
}

void PlayerTruckController::ToggleClutch() {
    if (input) input->ToggleClutch();
}

// Flips only the player's own choice. The object stays active while the quality flag also asks for
// it.
void PlayerTruckController::ToggleDetailObject() {
    detailToggled = !detailToggled;
    ApplyDetailObject();
}

// Kind 3 turns forward off, and kind 2 turns it on only while the gear is at most 2. Other kinds
// merely end cruise and set gearInput, which also happens for 2 and 3.
void PlayerTruckController::SelectDirection(int kind) {
    if (CruiseOn()) RequestCruiseOff();
    if (drivetrain) drivetrain->gearInput = true;
    if (!input) return;
    if (kind == 3) {
        input->SetForward(false);
    } else if (kind == 2 && drivetrain && drivetrain->gear <= 2) {
        input->SetForward(true);
    }
}

// Uses the same scale as the steering buttons: -1 is left, 1 is right and 0 is centred.
void PlayerTruckController::SteerTo(int value) {
    if (input) input->SetSteer(static_cast<float>(value));
}

void PlayerTruckController::OnControlPressed(HudControlId id, float value) {
    // Noted before the input test, so the brake state is right even while no input component has
    // been found.
    if (id == HudControlId::Brake) brakeHeld = true;
    if (!input) return;
    switch (id) {
        case HudControlId::Throttle:
            input->SetThrottle(value);
            input->throttleHeld = true;
            if (IsEngineRunning() && body) body->SetDrag(0.0f);
            break;
        case HudControlId::Brake: input->PressBrake(); break;
        case HudControlId::SteerLeft: input->SetSteer(-1.0f); break;
        case HudControlId::SteerRight: input->SetSteer(1.0f); break;
    }
}

void PlayerTruckController::OnControlReleased(HudControlId id) {
    if (id == HudControlId::Brake) brakeHeld = false;
    if (!input) return;
    switch (id) {
        case HudControlId::Throttle:
            // While cruise is on it holds the throttle itself, so lifting the pedal must not
            // release it. The held flag still clears, which ToggleCruiseControl reads when cruise
            // ends.
            if (!CruiseOn()) input->ReleaseThrottle();
            input->throttleHeld = false;
            break;
        case HudControlId::Brake: input->ReleaseBrake(); break;
        case HudControlId::SteerLeft:
        case HudControlId::SteerRight: input->SetSteer(0.0f); break;
    }
}

void PlayerTruckController::OnGearCommand(GearCommand code) {
    if (!input) input = GetComponentInChildren<MobileVehicleInput>(true);
    if (!drivetrain) return;
    drivetrain->gearInput = true;
    // Cruise is dropped when the drivetrain was already heading for neutral before this command.
    if (drivetrain->targetGear == drivetrain->neutralGear && CruiseOn()) RequestCruiseOff();
    switch (code) {
        // Shifts count from the current gear, not the target: in gear 3 this requests 4, and
        // repeating it before the change is done requests 4 again.
        case GearCommand::ShiftUp: drivetrain->RequestGear(drivetrain->gear + 1); break;
        case GearCommand::ShiftDown: drivetrain->RequestGear(drivetrain->gear - 1); break;
        case GearCommand::Drive: drivetrain->RequestGear(drivetrain->firstGear); break;
        case GearCommand::Reverse: drivetrain->RequestGear(drivetrain->firstReverseGear); break;
        default: break;
    }
}

void PlayerTruckController::ToggleCruiseControl() {
    if (!drivetrain || !input) return;
    Ref<TruckEvents> events = TruckEvents::GetInstance();
    if (CruiseOn()) {
        drivetrain->SetCruiseControl(false);
        // Cruise was holding the throttle, so it is let go here unless the player is pressing the
        // pedal at this moment.
        if (!input->throttleHeld) input->ReleaseThrottle();
        if (events) events->RaiseOnTruckRestored(false);
        return;
    }
    if (!IsEngineRunning()) return;
    // The limit is in km/h; the display speed is in the display unit (km/h or mph).
    const float unitPerMs = input->displaySpeedFactor > 0.0f ? input->displaySpeedFactor : VehicleInput::kKmhPerMs;
    // Converts the limit to the display unit so that it can be compared with displaySpeed. A limit
    // of 90 km/h is 25 m/s, which at a factor of 2.237 for mph gives about 55.9.
    const float limitShown = input->initialSpeedLimit / VehicleInput::kKmhPerMs * unitPerMs;
    // Holds the present speed but never more than the limit: at 60 mph with a limit of 55.9 the
    // set point is 55.9, at 40 it is 40.
    const float setPoint = std::min(input->displaySpeed, limitShown);
    input->cruiseSpeed = setPoint;
    input->cruiseSpeedShown = setPoint;
    drivetrain->SetCruiseControl(true);
    input->ReleaseThrottle();
    // Cruise drives by keeping the throttle pressed for the player, after any earlier press has
    // been released.
    input->PressThrottle();
    if (events) events->RaiseOnTruckRestored(true);
}

void PlayerTruckController::OnHornButton(HornButtonState state) {
    hornOn = state == HornButtonState::Pressed;
    if (truckAudio) {
        if (hornOn) truckAudio->PlayHorn();
        else truckAudio->StopHorn();
    }
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnHornChanged(hornOn);
}

// Only kind 0 ends cruise and adds 200 collision points. Other kinds go straight to the wear
// refresh.
void PlayerTruckController::ApplyWear(int kind, std::shared_ptr<const Collision> /*collision*/) {
    if (kind == 0) {
        if (CruiseOn()) RequestCruiseOff();
        collisionPoints += 200;
    }
    RefreshWear();
}

// Damage to parts other than 0 has no effect on the engine or brakes here.
void PlayerTruckController::OnDamageChanged(int part, float /*percent*/) {
    if (part == 0) RefreshWear();
}

// Works out engine and brake strength afresh from the current truck's record and definition.
// Because it never starts from the previous result, it can be called any number of times without
// the wear adding up.
void PlayerTruckController::RefreshWear() {
    CareerState* manager = CareerContext::Get();
    const std::shared_ptr<TruckRecord> truck = manager ? manager->currentTruck : nullptr;
    const Ref<TruckDefinition> definition = truck ? truck->GetDefinition() : nullptr;
    if (!definition) {
        Debug::Log("PlayerTruckController.ApplyWear: no current truck record; the wear is left as it is");
        return;
    }
    const float damage = static_cast<float>(truck->damage);
    if (drivetrain) {
        float base = 1.0f;
        if (definition->enginePower > 0.0f) {
            // The engine's base share is its cached power over the definition's: 450 of 500 gives
            // 0.9. A definition without power would mean dividing by zero, so the share then stays
            // 1.
            base = truck->cachedEnginePower / definition->enginePower;
        } else {
            Debug::LogError("PlayerTruckController.ApplyWear: the definition '" + definition->name() +
                            "' has no engine power; the engine's share starts from 1");
        }
        // Damage is a percentage that scales the factor: at 20 damage, 0.2 times the engine factor
        // is added to the base share.
        drivetrain->SetTorqueMultiplier(base + damage * kDamageEngineFactor / 100.0f);
    }
    if (axleSetup) {
        const auto front = static_cast<float>(definition->frontBrakeTorque);
        const auto rear = static_cast<float>(definition->rearBrakeTorque);
        // The change is proportional to the axle's defined torque: with 1000 and 50 damage the
        // result is 1000 plus 500 times the brake factor. The rear axle follows the same rule.
        if (axleSetup->frontAxle) axleSetup->frontAxle->brakeTorque = front + front * kDamageBrakeFactor * damage / 100.0f;
        if (axleSetup->rearAxle) axleSetup->rearAxle->brakeTorque = rear + rear * kDamageBrakeFactor * damage / 100.0f;
    }
}

// Modes other than 0 and 1 change neither the flag nor the layers, so the last of those two views
// stays in force.
void PlayerTruckController::OnCameraModeChanged(int mode) {
    if (mode == 0) {
        interiorView = false;
    } else if (mode == 1) {
        interiorView = true;
    } else {
        return;
    }
    SetViewLayers(interiorView);
}

void PlayerTruckController::OnCameraViewChanged(int mode) {
    // Only mode 1 is inside; the other modes count as outside here.
    const bool inside = mode == 1;
    // The quality-driven detail shows only in the cab and at quality level 2, so leaving the cab
    // turns it off.
    SetDetailByQuality(inside && SettingsStore::GetQualityLevel() == 2);
    SetViewObjects(inside);
    if (interiorModel && exteriorModel) {
        interiorModel->SetActive(inside);
        exteriorModel->SetActive(!inside);
    }
    if (!inside && !detailToggled && !detailByQuality) {
        Debug::LogError("PlayerTruckController: the cab view was left with no detail setting", this);
    }
}

// The two lists trade layers: inside, list A is on the interior layer and B on the exterior one,
// and outside it is the reverse.
void PlayerTruckController::SetViewLayers(bool inside) {
    const int layerA = LayerMask::NameToLayer(kInteriorLayer);
    const int layerB = LayerMask::NameToLayer(kExteriorLayer);
    for (const Ref<GameObject>& object : layerSwapObjectsA) {
        if (object) SetLayerRecursively(object, inside ? layerA : layerB);
    }
    for (const Ref<GameObject>& object : layerSwapObjectsB) {
        if (object) SetLayerRecursively(object, inside ? layerB : layerA);
    }
}

void PlayerTruckController::SetViewObjects(bool inside) {
    // Without interior objects there is nothing to swap to, so the exterior objects are not hidden
    // either.
    if (interiorObjects.empty()) return;
    SetActiveAll(interiorObjects, inside);
    SetActiveAll(exteriorObjects, !inside);
}

void PlayerTruckController::SetViewModel(bool inside) {
    if (!input || (!interiorModel && !exteriorModel)) return;
    if (inside) {
        // The cab model is shown only if it has an Animator. If it is already active there is
        // nothing to do, which keeps the call from Update cheap.
        if (!interiorModel || !interiorModel->GetComponent<Animator>() || interiorModel->activeInHierarchy()) return;
        interiorModel->SetActive(true);
        if (exteriorModel) exteriorModel->SetActive(false);
    } else {
        if (!exteriorModel || exteriorModel->activeInHierarchy()) return;
        if (interiorModel) interiorModel->SetActive(false);
        exteriorModel->SetActive(true);
    }
}

void PlayerTruckController::SetDetailByQuality(bool on) {
    if (!detailObject) return;
    // The object is activated when needed but not deactivated here; turning the detail off
    // disables its renderers instead. ApplyDetailObject is what switches the object itself.
    if (on && !detailObject->activeInHierarchy()) detailObject->SetActive(true);
    detailByQuality = on;
    for (const Ref<Renderer>& renderer : detailObject->GetComponentsInChildren<Renderer>(true)) renderer->SetEnabled(on);
}

void PlayerTruckController::ApplyDetailObject() {
    if (detailObject) detailObject->SetActive(detailToggled || detailByQuality);
}

void PlayerTruckController::ApplySettings() {
    SetDetailByQuality(SettingsStore::GetQualityLevel() == 2);
    if (!input) return;
    const int mode = SettingsStore::GetSteeringMode();
    // Steering mode 1 smooths the input and modes 0 and 2 do not. Another value leaves the current
    // choice alone.
    if (mode == 1) input->smoothingEnabled = true;
    if (mode == 0 || mode == 2) input->smoothingEnabled = false;
}

void PlayerTruckController::ApplyGearboxKind() {
    CareerState* manager = CareerContext::Get();
    if (!manager || !manager->currentTruck) {
        Debug::Log("PlayerTruckController.ApplyGearboxKind: no current truck record; the gearbox is left as it is");
        return;
    }
    if (!drivetrain) return;
    const int kind = manager->currentTruck->GetGearboxMode();
    // Kind 0 shifts and clutches by itself, kind 1 leaves shifting to the player but still works
    // the clutch, and other kinds leave both to the player.
    drivetrain->automaticGearbox = kind == 0;
    drivetrain->automaticClutch = kind == 0 || kind == 1;
}

IEnumerator PlayerTruckController::FuelReportLoop() {
    while (true) {
        // Waits before reporting, so the first report comes a second after the truck is enabled,
        // giving Start time to find the tank.
        co_yield WaitForSeconds(1.0f);
        ReportFuel();
    }
}

IEnumerator PlayerTruckController::StartNudge() {
    co_yield WaitForSeconds(0.25f);
    // A quarter of a second after enabling, a truck with no throttle and a steering input above
    // zero gets a slight throttle of 0.01. Existing throttle is not overwritten.
    if (input && input->throttleInput == 0.0f && input->steerInput > 0.0f) input->SetThrottle(0.01f);
}

ENGINE_REFLECT_DEFINE(HitchMarker, "HitchMarker", Base<MonoBehaviour>());
// Lists the references and tuning values that reflection exposes. Running state such as the
// attached trailer, the joint and the permission to couple is not among them.
ENGINE_REFLECT_DEFINE(
    PlayerTruckController, "PlayerTruckController", Base<MonoBehaviour>(),
    Field("hideOnAwakeA", &PlayerTruckController::hideOnAwakeA), Field("hideOnAwakeB", &PlayerTruckController::hideOnAwakeB),
    Field("signalLights1", &PlayerTruckController::signalLights1),
    Field("signalLights2", &PlayerTruckController::signalLights2), Field("animator", &PlayerTruckController::animator),
    Field("detailObject", &PlayerTruckController::detailObject),
    Field("detailToggled", &PlayerTruckController::detailToggled),
    Field("interiorObjects", &PlayerTruckController::interiorObjects),
    Field("exteriorObjects", &PlayerTruckController::exteriorObjects), Field("hitch", &PlayerTruckController::hitch),
    Field("drivetrain", &PlayerTruckController::drivetrain), Field("axleSetup", &PlayerTruckController::axleSetup),
    Field("fuelTank", &PlayerTruckController::fuelTank), Field("quietFuelLevel", &PlayerTruckController::quietFuelLevel),
    Field("input", &PlayerTruckController::input), Field("interiorModel", &PlayerTruckController::interiorModel),
    Field("exteriorModel", &PlayerTruckController::exteriorModel),
    Field("signalCancelSource", &PlayerTruckController::signalCancelSource),
    Field("cameraTarget", &PlayerTruckController::cameraTarget), Field("lookTarget", &PlayerTruckController::lookTarget),
    Field("cabinCameraPoint", &PlayerTruckController::cabinCameraPoint),
    Field("effectPoint", &PlayerTruckController::effectPoint),
    Field("layerSwapObjectsB", &PlayerTruckController::layerSwapObjectsB),
    Field("layerSwapObjectsA", &PlayerTruckController::layerSwapObjectsA),
    Field("twistLimit", &PlayerTruckController::twistLimit), Field("swingLimit", &PlayerTruckController::swingLimit));

}  // namespace longhaul
