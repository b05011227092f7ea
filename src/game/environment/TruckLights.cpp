/*
 * Switches a truck's lamps, publishes their state to the shaders and fades the headlight flare.
 * Lamp objects take their prefab from a shared preset table, which has to be set before they
 * start, and then follow truck and HUD events. The light state listens to the same events on its
 * own and packs them into one global shader vector. On a truck root both hold back their output
 * until a teleport request activates them. The flare fader works apart from these, from the
 * camera's position and mode.
 */
#include "game/environment/TruckLights.h"

#include <algorithm>
#include <utility>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/ui/TurnSignalController.h"
#include "platform/assets/Shader.h"
#include "platform/core/Reset.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"

namespace longhaul {

namespace {

// A function-local static is built on first use, so the table does not depend on the order in
// which files initialise their globals.
std::vector<LightPreset>& Presets() {
    static std::vector<LightPreset> presets;
    return presets;
}

bool g_saidNoTable = false;  // the missing lamp table is said once

// Clears the table and the flag together, so that a missing table can be reported again after a
// reset.
engine::ResetHook g_reset([] {
    Presets().clear();
    g_saidNoTable = false;
});

}  // namespace

// Replaces the whole table; a reference to an entry taken earlier must not be used afterwards.
void LightPresetTable::Set(std::vector<LightPreset> presets) { Presets() = std::move(presets); }

const std::vector<LightPreset>& LightPresetTable::Get() { return Presets(); }

// A missing career, truck or control reads as 0, the same as lights off.
int PlayerHeadlightMode() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->truckObject) return 0;
    const Ref<TurnSignalController> control = career->truckObject->GetComponent<TurnSignalController>();
    return control ? control->lightMode : 0;
}

// ---- lamp objects -----------------------------------------------------------------------------

Ref<GameObject> TruckLightObject::FindLightPrefab(int kind, int variant) {
    // The game manager hands the lamp table over as it wakes; a scene without one (the test
    // ground) has no table, and its trucks' lamps stay dark, said once.
    if (LightPresetTable::Get().empty()) {
        // exchange reads and sets the flag in one step. The flag is shared, so many lamps without
        // a table log a single line.
        if (!std::exchange(g_saidNoTable, true))
            Debug::Log("TruckLightObject: no lamp table is loaded (no game manager); the truck lamps stay dark");
        return {};
    }
    // The first entry that matches both numbers wins, so a later duplicate has no effect.
    for (const LightPreset& preset : LightPresetTable::Get()) {
        if (preset.kind == kind && preset.variant == variant) return preset.lightPrefab;
    }
    Debug::LogError("TruckLightObject: no lamp of kind " + std::to_string(kind) + " and variant " +
                    std::to_string(variant) + " in the lamp table");
    return {};
}

void TruckLightObject::Start() {
    underTruckRoot = static_cast<bool>(GetComponentInParent<TruckRootMarker>());
    const Ref<GameObject> prefab = FindLightPrefab(lightKind, lightVariant);
    // A lamp without a prefab leaves before it subscribes, so no event reaches SetLit and its
    // error message.
    if (!prefab) return;
    const Ref<Transform> own = transform();
    lightInstance = Object::Instantiate(prefab, own->position(), own->rotation(), own);
    // Starts dark; the lamp waits for an event to light it.
    lightInstance->SetActive(false);
    subscribed_ = true;
    TruckEvents::AddOnTeleportRequested(this, &TruckLightObject::OnTeleportRequested);
    // A lamp hears only the events of its own kind, so handlers such as OnGearChanged need not
    // test the kind. The teleport request above goes to every kind, as it is what activates the
    // lamp.
    switch (lightKind) {
        case kLeftSignal:
        case kRightSignal: TruckEvents::AddOnTurnSignalBlink(this, &TruckLightObject::OnTurnSignalBlink); break;
        case kHeadlight:
        case kLowBeam:
        case kHighBeam: TruckEvents::AddOnHeadlightModeChanged(this, &TruckLightObject::OnHeadlightModeChanged); break;
        case kHeldControl:
            UIEvents::AddOnControlValueChanged(this, &TruckLightObject::OnControlPressed);
            UIEvents::AddOnControlOptionSelected(this, &TruckLightObject::OnControlReleased);
            break;
        case kReverse: TruckEvents::AddOnGearboxStateChanged(this, &TruckLightObject::OnGearChanged); break;
        default: break;
    }
}

void TruckLightObject::OnDestroy() { Unsubscribe(); }

// Asks for the removal of the handlers of all kinds, so it needs no switch kept in step with the
// one in Start. The flag makes a second call do nothing.
void TruckLightObject::Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    TruckEvents::RemoveOnTeleportRequested(this, &TruckLightObject::OnTeleportRequested);
    TruckEvents::RemoveOnTurnSignalBlink(this, &TruckLightObject::OnTurnSignalBlink);
    TruckEvents::RemoveOnHeadlightModeChanged(this, &TruckLightObject::OnHeadlightModeChanged);
    UIEvents::RemoveOnControlValueChanged(this, &TruckLightObject::OnControlPressed);
    UIEvents::RemoveOnControlOptionSelected(this, &TruckLightObject::OnControlReleased);
    TruckEvents::RemoveOnGearboxStateChanged(this, &TruckLightObject::OnGearChanged);
}

void TruckLightObject::SetLit(bool lit) {
    // Under a truck root requests are dropped, not stored, until activation; a lamp elsewhere
    // switches at once.
    if (underTruckRoot && !activated) return;
    if (!lightInstance) {
        Debug::LogError("TruckLightObject: no lamp to switch", this);
        return;
    }
    lightInstance->SetActive(lit);
}

bool TruckLightObject::IsLit() const { return lightInstance && lightInstance->activeSelf(); }

// Side 1 is left and side 2 is right; a blink for the other side leaves this lamp as it is.
void TruckLightObject::OnTurnSignalBlink(int side, bool lit) {
    if ((side == 1 && lightKind == kLeftSignal) || (side == 2 && lightKind == kRightSignal)) SetLit(lit);
}

void TruckLightObject::OnHeadlightModeChanged(int mode) {
    // Going dark first drops the lamps that the new mode does not use. From mode 1 to 2, a low
    // beam of variant 2 stays dark, other low beams come back on and the high beam joins them.
    SetLit(false);
    if (mode == 0) return;
    if (mode == 1 && lightKind == kLowBeam) SetLit(true);
    if (mode == 2) {
        if (lightKind == kHighBeam) SetLit(true);
        if (lightKind == kLowBeam && lightVariant != 2) SetLit(true);
    }
    // Reached only with a mode other than 0, so this kind is lit in any of them.
    if (lightKind == kHeadlight) SetLit(true);
}

// The value is ignored: any value change of this control counts as held, and the option event ends
// it.
void TruckLightObject::OnControlPressed(HudControlId id, float /*value*/) {
    if (int(id) == kControlId) SetLit(true);
}

void TruckLightObject::OnControlReleased(HudControlId id) {
    if (int(id) == kControlId) SetLit(false);
}

void TruckLightObject::OnGearChanged(int gear) { SetLit(gear == 0); }

void TruckLightObject::OnTeleportRequested(Ref<GameObject> /*target*/) {
    activated = true;
    // Mode changes before activation were dropped by SetLit, so a headlight lamp catches up here.
    // Passing 1 is enough, because this kind lights in any mode but 0. activated has to be set
    // first.
    if (underTruckRoot && lightKind == kHeadlight && PlayerHeadlightMode() != 0) OnHeadlightModeChanged(1);
}

// ---- light-state vector -----------------------------------------------------------------------

void TruckLightState::Start() {
    // Published before hasTruckRoot is read; after that, the gate in Publish would hold back this
    // first write on a truck not yet activated.
    Publish();
    hasTruckRoot = static_cast<bool>(GetComponent<TruckRootMarker>());
    subscribed_ = true;
    TruckEvents::AddOnTeleportRequested(this, &TruckLightState::OnTeleportRequested);
    TruckEvents::AddOnHeadlightModeChanged(this, &TruckLightState::OnHeadlightModeChanged);
    TruckEvents::AddOnGearboxStateChanged(this, &TruckLightState::OnGearChanged);
    UIEvents::AddOnControlValueChanged(this, &TruckLightState::OnControlPressed);
    UIEvents::AddOnControlOptionSelected(this, &TruckLightState::OnControlReleased);
    TruckEvents::AddOnTurnSignalBlink(this, &TruckLightState::OnTurnSignalBlink);
}

void TruckLightState::OnDestroy() {
    if (!subscribed_) return;
    subscribed_ = false;
    TruckEvents::RemoveOnTeleportRequested(this, &TruckLightState::OnTeleportRequested);
    TruckEvents::RemoveOnHeadlightModeChanged(this, &TruckLightState::OnHeadlightModeChanged);
    TruckEvents::RemoveOnGearboxStateChanged(this, &TruckLightState::OnGearChanged);
    UIEvents::RemoveOnControlValueChanged(this, &TruckLightState::OnControlPressed);
    UIEvents::RemoveOnControlOptionSelected(this, &TruckLightState::OnControlReleased);
    TruckEvents::RemoveOnTurnSignalBlink(this, &TruckLightState::OnTurnSignalBlink);
}

void TruckLightState::Publish() const {
    // The handlers store their level before they call this, so changes made while the gate is
    // closed go out with the first write after activation.
    if (hasTruckRoot && !activated) return;
    // The held control outweighs the headlights, whose share is capped at 1: headlight level 2
    // gives z = 3 while held and z = 1 after release.
    const float z = std::max(controlLevel, std::clamp(headlightLevel, 0.0f, 1.0f));
    // The vector is global to the shaders, so with several publishers the last write stands.
    Shader::SetGlobalVector(kShaderVector, Vector4(headlightLevel, turnSignalLevel, z, reverseLevel));
}

Vector4 TruckLightState::Published() { return Shader::GetGlobalVector(kShaderVector); }

void TruckLightState::OnHeadlightModeChanged(int mode) {
    headlightLevel = mode == 0 ? 0.0f : mode == 1 ? 1.0f : 2.0f;
    Publish();
}

void TruckLightState::OnTurnSignalBlink(int side, bool lit) {
    // One signed number carries both sides: -1 left, 1 right, 0 dark. An unlit blink gives 0
    // whichever side it names.
    turnSignalLevel = lit && side == 1 ? -1.0f : lit && side == 2 ? 1.0f : 0.0f;
    Publish();
}

void TruckLightState::OnGearChanged(int gear) {
    reverseLevel = gear == 0 ? 1.0f : 0.0f;
    Publish();
}

void TruckLightState::OnControlPressed(HudControlId id, float /*value*/) {
    if (int(id) == TruckLightObject::kControlId) controlLevel = 3.0f;
    Publish();
}

void TruckLightState::OnControlReleased(HudControlId id) {
    if (int(id) == TruckLightObject::kControlId) controlLevel = 0.0f;
    Publish();
}

void TruckLightState::OnTeleportRequested(Ref<GameObject> /*target*/) {
    if (!hasTruckRoot) return;
    // Set before Publish, whose gate would otherwise drop the write. With the headlights off
    // nothing is written here, and the next light event publishes.
    activated = true;
    if (PlayerHeadlightMode() == 0) return;
    headlightLevel = 1.0f;
    Publish();
}

// ---- headlight flare --------------------------------------------------------------------------

bool HeadlightFlareFader::CacheCamera() {
    const Ref<Camera> camera = Camera::main();
    if (!camera) return false;
    cameraTransform = camera->transform();
    return true;
}

void HeadlightFlareFader::Start() {
    CacheCamera();
    flare = GetComponent<LensFlare>();
    if (flare) {
        // The authored brightness is the top of the fade and must be read before the flare is set
        // to 0.
        fullBrightness = flare->brightness;
        flare->brightness = 0.0f;
    }
    const Ref<TruckRootMarker> root = GetComponentInParent<TruckRootMarker>();
    truckRoot = root ? root->transform() : Ref<Transform>();
    subscribed_ = true;
    GameEvents::AddOnCameraModeChanged(this, &HeadlightFlareFader::OnCameraModeChanged);
}

void HeadlightFlareFader::OnDestroy() {
    if (subscribed_) GameEvents::RemoveOnCameraModeChanged(this, &HeadlightFlareFader::OnCameraModeChanged);
    subscribed_ = false;
}

// Linear between the limits: with full brightness 2 and limits 0.5 and 1, a value of 0.75 gives 2
// x 0.25 / 0.5 = 1. minAlignment must be below maxAlignment, or the division fails.
float HeadlightFlareFader::BrightnessFor(float value) const {
    return fullBrightness * (std::clamp(value, minAlignment, maxAlignment) - minAlignment) / (maxAlignment - minAlignment);
}

void HeadlightFlareFader::Update() {
    if (hiddenByCamera || !truckRoot) return;
    truckForward = truckRoot->forward();
    // Looked up again when the camera known so far is gone; without one the flare keeps its last
    // brightness.
    if (!cameraTransform && !CacheCamera()) return;
    toCamera = (cameraTransform->position() - truckRoot->position()).normalized();
    // Both vectors have unit length, so this is 1 with the camera straight ahead of the truck, 0
    // beside it and -1 behind.
    alignment = Vector3::Dot(truckForward, toCamera);
    // Skips the work only once the flare is dark. A flare still lit goes on, so that its lower
    // value is written when the camera swings away quickly.
    if (alignment < wakeAlignment && brightness <= 0.0f) return;
    brightness = BrightnessFor(alignment);
    if (flare) flare->brightness = brightness;
}

void HeadlightFlareFader::OnCameraModeChanged(int mode) {
    // Mode 1 disables the flare and stops Update; in other modes the next Update works out the
    // brightness anew.
    hiddenByCamera = mode == 1;
    if (flare) flare->SetEnabled(!hiddenByCamera);
}

ENGINE_REFLECT_DEFINE(TruckRootMarker, "TruckRootMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(LightPreset, "LightPreset", Field("kind", &LightPreset::kind), Field("variant", &LightPreset::variant),
                      Field("lightPrefab", &LightPreset::lightPrefab));
// Only kind and variant are authored; the lamp instance and the activation state arise at run
// time.
ENGINE_REFLECT_DEFINE(TruckLightObject, "TruckLightObject", Base<MonoBehaviour>(),
                      Field("lightKind", &TruckLightObject::lightKind), Field("lightVariant", &TruckLightObject::lightVariant));
ENGINE_REFLECT_DEFINE(TruckLightState, "TruckLightState", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(HeadlightFlareFader, "HeadlightFlareFader", Base<MonoBehaviour>(),
                      Field("maxAlignment", &HeadlightFlareFader::maxAlignment),
                      Field("minAlignment", &HeadlightFlareFader::minAlignment),
                      Field("wakeAlignment", &HeadlightFlareFader::wakeAlignment));

}  // namespace longhaul
