/*
 * Counts matching colliders inside each trigger and turns the first entry and the last exit into a
 * fade of blend between 0 and 1. Enabled zones sit in a shared list. Without a fog owner, Update
 * writes the mixed colour to the render settings itself; with one, it only advances blend, and
 * ApplyToFog lets a caller mix the strongest zone into its own fog.
 */
#include "game/environment/FogZoneTrigger.h"

#include <algorithm>
#include <vector>

#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/RenderSettings.h"

namespace longhaul {

namespace {

// Never destroyed: zones the registry deletes at exit still unlist themselves.
std::vector<FogZoneTrigger*>& Zones() {
    static auto* zones = new std::vector<FogZoneTrigger*>();
    return *zones;
}

const void*& Owner() {
    static const void* owner = nullptr;
    return owner;
}

engine::ResetHook g_reset([] {
    Zones().clear();
    Owner() = nullptr;
});

}  // namespace

void FogZoneTrigger::SetFogOwner(const void* owner) { Owner() = owner; }

const void* FogZoneTrigger::FogOwner() { return Owner(); }

Color FogZoneTrigger::ApplyToFog(Color weatherFog) {
    const FogZoneTrigger* strongest = nullptr;
    for (const FogZoneTrigger* zone : Zones()) {
        // The strict comparison keeps the zone enabled first when two blends are equal.
        if (zone->blend > 0.0f && (!strongest || zone->blend > strongest->blend)) strongest = zone;
    }
    return strongest ? Color::Lerp(weatherFog, strongest->zoneFogColor, strongest->blend) : weatherFog;
}

void FogZoneTrigger::OnEnable() { Zones().push_back(this); }

void FogZoneTrigger::OnDisable() {
    auto& zones = Zones();
    zones.erase(std::remove(zones.begin(), zones.end(), this), zones.end());
}

bool FogZoneTrigger::Accepts(const Ref<Collider>& other) {
    return other && other->gameObject() && other->gameObject()->layer() == LayerMask::NameToLayer(kTriggerLayer);
}

void FogZoneTrigger::OnTriggerEnter(const Ref<Collider>& other) {
    if (!Accepts(other)) return;
    // An object with several colliders enters several times; only the step from 0 to 1 starts the
    // fade.
    if (++inside_ != 1) return;
    // Re-entering during a fade-out must not save again, because the current fog is already
    // tinted. At a blend of 0.4 the old colour is kept and the fade climbs on from 0.4.
    if (blend <= 0.0f) {
        savedFogColor = RenderSettings::fogColor;
        savedFogDensity = RenderSettings::fogDensity;
    }
    entering = true;
    leaving = false;
}

void FogZoneTrigger::OnTriggerExit(const Ref<Collider>& other) {
    // The zero check stops an unmatched exit from driving the count negative.
    if (!Accepts(other) || inside_ == 0) return;
    if (--inside_ != 0) return;
    entering = false;
    leaving = blend > 0.0f;
}

void FogZoneTrigger::Update() {
    if (!entering && !leaving) return;
    const float step = Time::deltaTime() / kBlendSeconds;
    if (entering) {
        blend = std::min(1.0f, blend + step);
        if (blend >= 1.0f) entering = false;
    } else {
        blend = std::max(0.0f, blend - step);
        if (blend <= 0.0f) leaving = false;
    }
    if (!FogOwner()) RenderSettings::fogColor = Color::Lerp(savedFogColor, zoneFogColor, blend);
}

ENGINE_REFLECT_DEFINE(FogZoneTrigger, "FogZoneTrigger", Base<MonoBehaviour>(),
                      Field("zoneFogColor", &FogZoneTrigger::zoneFogColor),
                      Field("zoneFogDensity", &FogZoneTrigger::zoneFogDensity));

}  // namespace longhaul
