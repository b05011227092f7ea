/*
 * Runs the light cycle of a junction and reports the player's truck when it crosses on red. Start
 * sets the heads, finds the object that shows or hides the lights and registers the group with the
 * manager, which then calls Tick. Each Tick measures the truck in the group's frame, advances the
 * phase timer and passes the same local position to the box check. What the check learns on entry
 * is kept in the group until the truck leaves.
 */
#include "game/traffic/cars/TrafficLightGroup.h"

#include <limits>

#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"

namespace longhaul::cars {

void TrafficLightGroup::Start() {
    if (!signalsEnabled) return;
    // Only phase 0 starts green, which agrees with the initial phaseIndex of 0.
    for (size_t i = 0; i < phases.size(); ++i)
        for (const Ref<TrafficCarSignalHead>& head : phases[i].heads)
            if (head) head->SetGreen(i == 0);
    if (!phases.empty() && !phases[0].heads.empty() && phases[0].heads[0]) {
        const Ref<Transform> parent = phases[0].heads[0]->transform()->parent();
        // A root that holds the group itself would switch the group off with the lights, and it
        // would never show them again.
        if (parent && !transform()->IsChildOf(*parent)) lightsRoot = parent->gameObject();
    }
    started_ = true;
    TrafficCarManager::RegisterLightGroup(this);
}

// Registers again after a later disable and enable, since OnDisable took the group out.
void TrafficLightGroup::OnEnable() {
    // Before Start the heads are not set yet; Start registers.
    if (signalsEnabled && started_) TrafficCarManager::RegisterLightGroup(this);
}

void TrafficLightGroup::OnDisable() {
    if (signalsEnabled) TrafficCarManager::UnregisterLightGroup(this);
}

// Does not ask signalsEnabled: if the flag was cleared after registering, OnDisable skipped the
// removal.
void TrafficLightGroup::OnDestroy() { TrafficCarManager::UnregisterLightGroup(this); }

void TrafficLightGroup::NextPhase() {
    if (phases.empty()) return;
    // phaseIndex is public, so a value outside the list restarts at 0 instead of indexing past the
    // end.
    if (phaseIndex < 0 || phaseIndex >= int(phases.size())) phaseIndex = 0;
    for (const Ref<TrafficCarSignalHead>& head : phases[phaseIndex].heads)
        if (head) head->StartChange();
    phaseIndex = phaseIndex + 1 >= int(phases.size()) ? 0 : phaseIndex + 1;
    // Time beyond the duration is dropped, not carried over: a 10 s phase left at 10.02 s starts
    // the next one at 0.
    phaseTimer = 0.0f;
    for (const Ref<TrafficCarSignalHead>& head : phases[phaseIndex].heads)
        if (head) head->StartChange();
}

Vector3 TrafficLightGroup::TruckLocalPosition() const {
    // The tracker publishes the absolute position; the group stands in scene coordinates.
    return transform()->InverseTransformPoint(WorldManager::ToLocal(PlayerTruckTracker::GetPosition()));
}

void TrafficLightGroup::Tick() { Tick(Time::deltaTime()); }

void TrafficLightGroup::Tick(float dt) {
    if (!signalsEnabled) return;
    const Vector3 local = TruckLocalPosition();
    const float d = Vector2(local.x, local.z).magnitude();
    // Out of range the timer stands still, so the cycle resumes where it stopped, and the box
    // check is skipped too.
    if (d >= kActiveDistance) {
        if (lightsRoot && lightsRoot->activeSelf()) lightsRoot->SetActive(false);
        return;
    }
    if (lightsRoot && !lightsRoot->activeSelf()) lightsRoot->SetActive(true);
    if (!phases.empty()) {
        if (phaseIndex < 0 || phaseIndex >= int(phases.size())) phaseIndex = 0;
        phaseTimer += dt;
        if (phaseTimer > phases[phaseIndex].duration) NextPhase();
    }
    CheckBox(local);
}

// Picks the head whose forward is most opposed to the truck's: of dots 1, 0 and -1 the last wins.
// On a tie the first found stays; without heads the result is null.
const TrafficCarSignalHead* TrafficLightGroup::FacingHead(const Vector3& truckForward) const {
    const TrafficCarSignalHead* facing = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const TrafficLightPhase& phase : phases)
        for (const Ref<TrafficCarSignalHead>& head : phase.heads) {
            if (!head) continue;
            const float dot = Vector3::Dot(head->transform()->forward(), truckForward);
            if (dot < best) {
                best = dot;
                facing = head.get();
            }
        }
    return facing;
}

void TrafficLightGroup::CheckBox(const Vector3& local) {
    const bool inside =
        Mathf::Abs(local.x) < junctionSize.x * 0.5f && Mathf::Abs(local.z) < junctionSize.y * 0.5f;
    const Vector3 truckForward = PlayerTruckTracker::GetForward();
    // The light is judged once, on entry; a change while the truck is inside the box does not
    // count.
    if (!truckInside && inside) {
        truckInside = true;
        const TrafficCarSignalHead* facing = FacingHead(truckForward);
        facingForward = facing ? facing->transform()->forward() : Vector3::zero;
        enteredOnRed = facing && !facing->isGreen;
    } else if (truckInside && !inside) {
        truckInside = false;
        // With the facing head at (0, 0, -1) the truck came in along +z. Leaving along -x gives a
        // cross y of -1 and is reported; leaving along +x gives +1 at 90 degrees and is not. The
        // angle test adds the nearly straight exits on that side: 10 degrees off makes 170 and is
        // reported, 20 makes 160 and is not. Without a facing head enteredOnRed is false, so the
        // zero vector is never tested.
        if (enteredOnRed &&
            (Vector3::Cross(truckForward, facingForward).y < 0.0f ||
             Vector3::Angle(truckForward, facingForward) > kStraightAcrossAngle))
            EnforcementCar::ReportOffence(kRedLightOffence);
    }
}

ENGINE_REFLECT_DEFINE(TrafficLightPhase, "TrafficLightPhase", Field("heads", &TrafficLightPhase::heads),
                      Field("duration", &TrafficLightPhase::duration));
ENGINE_REFLECT_DEFINE(TrafficLightGroup, "TrafficLightGroup", Base<MonoBehaviour>(),
                      Field("signalsEnabled", &TrafficLightGroup::signalsEnabled),
                      Field("phases", &TrafficLightGroup::phases),
                      Field("junctionSize", &TrafficLightGroup::junctionSize));

}  // namespace longhaul::cars
