/*
 * Turns the state of the drivetrain, the wheels and collisions into volumes, pitches and play
 * calls on audio sources. Start finds the truck's components and creates a child object for each
 * sound plus two for each wheel; until then Update and the collision handlers return early. Update
 * first handles the sounds tied to events, then the running loops and, through UpdateWheel, those
 * of each wheel. Wheels and collisions share contactSource, and wheelContact tells OnCollisionExit
 * whether the wheels still need it. Volumes are scaled by volumeScale after clamping, so a scale
 * above 1 is not cut off here.
 */
#include "game/vehicle/TruckAudio.h"

#include <cmath>
#include <string>

#include "game/vehicle/Clutch.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/reflect/EngineObjects.h"

namespace longhaul {

namespace {

constexpr float kAudibleFloor = 0.01f;  // a per-wheel loop at or below it is silenced

// Spin and slip add up, whatever their signs: a spin of 30 and a slip of 4 give 0.3 + 0.14 = 0.44.
// Spin alone reaches full volume at 100.
float WheelLoopVolume(float spin, float slip) { return Mathf::Clamp01(std::fabs(spin) * 0.01f + std::fabs(slip) * 0.035f); }

// Accepts an empty source because SetVolumeScale may be called before Start has created any.
void SetVolume(const Ref<AudioSource>& source, float value) {
    if (source) source->volume = value;
}

}  // namespace

void TruckAudio::Start() {
    // An input that was assigned beforehand is kept; the other three components are always looked
    // up on this object.
    if (!input) input = GetComponent<VehicleInput>();
    chassis = GetComponent<VehicleChassis>();
    drivetrain = GetComponent<Drivetrain>();
    axleSetup = GetComponent<VehicleAxleSetup>();

    // The marker's world position, as a position relative to the truck.
    const Vector3 marker = engineMarker ? transform()->InverseTransformPoint(engineMarker->transform()->position()) : Vector3::zero;
    const Vector3 origin = Vector3::zero;
    // Loops start playing at once but silent, so the updates only have to move volume and pitch.
    engineLoadSource = CreateSource(engineLoadClip, true, true, marker);
    engineIdleSource = CreateSource(engineIdleClip, true, true, marker);
    whineSource = CreateSource(whineClip, true, true, origin);
    brakeSource = CreateSource(brakeClip, true, true, origin);
    starterSource = CreateSource(starterClip, false, false, marker);
    starterSource->pitch = starterPitch;
    engineStopSource = CreateSource(engineStopClip, false, false, marker);
    engineStopSource->pitch = engineStopPitch;
    hornSource = CreateSource(hornClip, true, false, origin);
    const std::vector<Ref<TyreWheel>>& wheels = Wheels();
    // Both per-wheel lists are filled in the order of Wheels(), since UpdateWheel uses one index
    // for the wheel and its two sources.
    tyreSources.clear();
    for (const Ref<TyreWheel>& wheel : wheels) {
        // An empty wheel entry still gets a source, at the truck's origin, or every later index
        // would point to the wrong wheel.
        const Vector3 at = wheel ? transform()->InverseTransformPoint(wheel->transform()->position()) : origin;
        tyreSources.push_back(CreateSource(tyreClip, true, true, at));
    }
    heavyImpactSource = CreateSource(heavyImpactClip, false, false, origin);
    impactSource = CreateSource(impactClip, false, false, origin);
    contactSource = CreateSource(contactClip, false, false, origin);
    absSource = CreateSource(absClip, false, false, origin);
    shiftSource = CreateSource(shiftClip, false, false, origin);
    speedSource = CreateSource(speedClip, true, true, origin);
    surfaceSources.clear();
    for (const Ref<TyreWheel>& wheel : wheels) {
        const Vector3 at = wheel ? transform()->InverseTransformPoint(wheel->transform()->position()) : origin;
        // These loops are not started here; UpdateWheel picks the clip for the ground and starts
        // them.
        surfaceSources.push_back(CreateSource(surfaceClip1, true, false, at));
    }
    // Has to come after the sources exist, and it also undoes the zero volume that CreateSource
    // gave the horn for being a loop.
    ApplyFixedVolumes();
}

void TruckAudio::Update() {
    // Start creates all sources in one go, so testing one of them stands for the rest.
    if (!drivetrain || !chassis || !axleSetup || !engineLoadSource) return;
    UpdateEvents();
    UpdateLoops();
}

Ref<AudioSource> TruckAudio::CreateSource(const Ref<AudioClip>& clip, bool loop, bool playNow, const Vector3& position) {
    Ref<GameObject> child = GameObject::Create(std::string(kSourceName));
    child->transform()->SetParent(transform(), false);
    // The position is relative to the truck, so the sound travels with it.
    child->transform()->SetLocalPosition(position);
    child->transform()->SetLocalRotation(Quaternion::identity);
    Ref<AudioSource> source = child->AddComponent<AudioSource>();
    source->clip = clip;
    source->playOnAwake = false;
    source->loop = loop;
    if (loop) source->volume = 0.0f;
    source->outputAudioMixerGroup = mixerGroup;
    if (playNow) source->Play();
    return source;
}

void TruckAudio::SetVolumeScale(float scale) {
    volumeScale = scale;
    ApplyFixedVolumes();
}

// Covers the sources whose volume does not depend on driving. The others take up a new scale when
// they are next computed, in Update or at the next collision.
void TruckAudio::ApplyFixedVolumes() {
    SetVolume(starterSource, starterVolume * volumeScale);
    SetVolume(engineStopSource, engineStopVolume * volumeScale);
    SetVolume(hornSource, hornVolume * volumeScale);
    SetVolume(absSource, absVolume * volumeScale);
    SetVolume(shiftSource, shiftVolume * volumeScale);
}

// Calling this again while the horn sounds only refreshes its volume and does not restart the
// clip. The loop runs until StopHorn.
void TruckAudio::PlayHorn() {
    if (!hornSource) return;
    hornSource->volume = hornVolume * volumeScale;
    if (!hornSource->isPlaying()) hornSource->Play();
}

void TruckAudio::StopHorn() {
    if (hornSource) hornSource->Stop();
}

const std::vector<Ref<TyreWheel>>& TruckAudio::Wheels() const {
    // The result is a reference, so the empty list must outlive the call; hence the static.
    static const std::vector<Ref<TyreWheel>> kNone;
    return axleSetup ? axleSetup->allWheels : kNone;
}

float TruckAudio::MeanRimSpeed() const {
    const std::vector<Ref<TyreWheel>>& wheels = Wheels();
    if (wheels.empty()) return 0.0f;
    float sum = 0.0f;
    for (const Ref<TyreWheel>& wheel : wheels) {
        if (wheel) sum += wheel->angularVelocity * wheel->radius;
    }
    return sum / static_cast<float>(wheels.size());
}

void TruckAudio::UpdateEvents() {
    const Drivetrain& d = *drivetrain;
    if (input) {
        if (input->absActive) {
            absSource->volume = absVolume * volumeScale;
            absSource->PlayOneShot(absClip);
        }
        // Brake noise needs both pedal and turning wheels: half brake at a rim speed of 9 gives
        // 0.5 * 9 * 0.1 = 0.45 of brakeVolume, and locked or standing wheels are silent.
        brakeSource->volume = Mathf::Clamp01(input->brake * std::fabs(MeanRimSpeed()) * 0.1f) * brakeVolume * volumeScale;
    }

    // The starter falls silent once the engine reaches idle speed, even if it is still held.
    if (d.starterHeld && d.rpm < d.idleRpm) {
        starterSource->volume = starterVolume * volumeScale;
        if (!starterSource->isPlaying()) starterSource->Play();
    } else {
        starterSource->Stop();
    }

    // The flag is set above half the idle speed, for example above 300 rpm with an idle of 600. It
    // lets the stop sound play once per stop and keeps it from playing for an engine that has not
    // run yet.
    if (!engineRan && d.rpm > d.idleRpm * 0.5f) engineRan = true;
    // Waits for exactly 0 rpm, so an engine that is still running down does not set it off.
    if (engineRan && d.rpm == 0.0f) {
        engineStopSource->volume = engineStopVolume * volumeScale;
        engineStopSource->Play();
        engineRan = false;
    }
}

void TruckAudio::UpdateLoops() {
    Drivetrain& d = *drivetrain;
    const float scale = volumeScale;
    // The drivetrain raises this request. It is cleared here so that one shift sounds once, and
    // the second flag records that it was played.
    if (d.shiftSoundPending) {
        shiftSource->volume = shiftVolume * scale;
        shiftSource->PlayOneShot(shiftClip);
        d.shiftSoundPending = false;
        d.shiftSoundPlayed = true;
    }

    const float r = d.maxRpm != 0.0f ? d.rpm / d.maxRpm : 0.0f;
    const float t = d.throttle;
    // Throttle fades between the two engine loops. With r 0.5, t 0.25 and both volume settings 1,
    // idle gets 0.5 * 0.75 = 0.375 and load 0.125 + 0.1 = 0.225; the fixed fifth keeps the load
    // loop audible off the throttle.
    engineIdleSource->volume = Mathf::Clamp01(r * (1.0f - t) * engineIdleVolume) * scale;
    // The 0.5 is the pitch at zero rpm; the setting only adds to it as the revs rise.
    engineIdleSource->pitch = std::max(0.0f, r * engineIdlePitch + 0.5f);
    engineLoadSource->volume = Mathf::Clamp01(r * t * engineLoadVolume + r * engineLoadVolume * 0.2f) * scale;
    engineLoadSource->pitch = std::max(0.0f, r * engineLoadPitch + 0.5f);

    if (d.clutch) {
        const float ratio = d.totalRatio;
        // A gearbox without a top ratio has no whine to scale against.
        if (d.clutch->GetEngagement() == 0.0f || ratio == 0.0f || d.topGearRatio == 0.0f) {
            whineSource->volume = 0.0f;
        } else {
            // Compares the current ratio with top gear: 12 against 4 gives 3, so a low gear whines
            // higher but at a third of the volume. The test above rules out 0 for both ratios,
            // which keeps q a safe divisor.
            const float q = std::fabs(ratio / d.topGearRatio);
            const float b = ratio < 0.0f ? whineReverseVolume : whineVolume;
            // Lifting off the throttle takes away up to a quarter: with b 0.6 and q 3 it is 0.6 /
            // 3 = 0.2 at full throttle and 0.45 / 3 = 0.15 at none.
            whineSource->volume = Mathf::Clamp01((b - b * (1.0f - t) * 0.25f) / q) * scale;
            whineSource->pitch = std::max(0.0f, q * std::fabs(d.gearboxSpeed * 0.01f) * whinePitch);
        }
    }

    // The speed keeps its sign, so with a positive speedVolume the clamp makes this loop silent in
    // reverse.
    speedSource->volume = Mathf::Clamp01(chassis->forwardSpeed * speedVolume * 0.006f) * scale;

    // Cleared before the wheels are visited, so that it ends up true only if one of them is on the
    // ground in this frame.
    wheelContact = false;
    const std::vector<Ref<TyreWheel>>& wheels = Wheels();
    // Limited by all three lists, since the wheel list belongs to the axle setup and may no longer
    // have the length it had in Start.
    for (size_t i = 0; i < wheels.size() && i < tyreSources.size() && i < surfaceSources.size(); ++i) {
        if (wheels[i]) UpdateWheel(*wheels[i], i);
    }
}

void TruckAudio::UpdateWheel(const TyreWheel& wheel, size_t index) {
    const float scale = volumeScale;
    const float w = wheel.angularVelocity;
    const float s = wheel.slipSpeedCombined;
    if (wheel.grounded) {
        wheelContact = true;
        // One source serves all wheels, so the last grounded wheel in the list decides its volume.
        contactSource->volume = WheelLoopVolume(w, s) * contactVolume * scale;
        contactSource->loop = true;
        if (!contactSource->isPlaying()) contactSource->Play();
    } else {
        // The clip is not cut off; without the loop flag it plays to its end.
        contactSource->loop = false;
    }

    AudioSource& tyre = *tyreSources[index];
    tyre.pitch = std::max(0.0f, tyrePitch);
    // A slip of 40 gives 0.35, unless tyreVolumeMax is lower.
    tyre.volume = Mathf::Clamp(std::fabs(s) * 0.00875f, 0.0f, tyreVolumeMax) * scale;
    if (tyre.volume <= kAudibleFloor) tyre.volume = 0.0f;

    AudioSource& surface = *surfaceSources[index];
    const int kind = wheel.surfaceType;
    // Kind 0 keeps the tyre slip sound set above and mutes the ground loop. Kinds 1 to 3 do the
    // opposite, and kind 4 mutes both.
    if (kind == 0) {
        surface.volume = 0.0f;
        return;
    }
    if (kind < 0 || kind > 4) return;
    if (kind == 4) {
        surface.clip = {};
        surface.Stop();
        surface.volume = 0.0f;
    } else {
        const Ref<AudioClip>& clip = kind == 1 ? surfaceClip1 : kind == 2 ? surfaceClip2 : surfaceClip3;
        // The clip is swapped only when the ground changes, because stopping it every frame would
        // never let the loop run.
        if (surface.clip != clip) {
            surface.Stop();
            surface.clip = clip;
        }
        surface.volume = WheelLoopVolume(w, s) * scale;
        if (!surface.isPlaying()) surface.Play();
        // In the air or when barely audible the loop is muted but goes on playing, so it returns
        // without starting over.
        if (surface.volume <= kAudibleFloor || !wheel.grounded) surface.volume = 0.0f;
    }
    tyre.volume = 0.0f;
}

// Loudness of sliding contact: g is 1 when the motion runs along the surface and 0 when it is
// head-on. At speed 5, divisor 10 and a dot product of 0.2 it gives 0.5 * 0.8 = 0.4 of
// contactVolume.
float TruckAudio::ScrapeVolume(const Collision& c, float divisor) const {
    if (c.contacts.empty() || divisor == 0.0f) return 0.0f;
    const Vector3 v = c.relativeVelocity;
    const float g = 1.0f - std::fabs(Vector3::Dot(c.contacts.front().normal, v.normalized()));
    return Mathf::Clamp01(v.magnitude() / divisor * g * contactVolume);
}

void TruckAudio::OnCollisionEnter(const Collision& c) {
    if (c.contacts.empty() || !heavyImpactSource) return;
    // The first contact speaks for the whole collision, both for the layer test and for the angle
    // below.
    const Ref<Collider>& own = c.contacts.front().thisCollider;
    if (!own || !own->gameObject()) return;
    if (own->gameObject()->layer() == LayerMask::NameToLayer(kIgnoredLayer)) return;

    const Vector3 v = c.relativeVelocity;
    // Speed counts fully from 10 upwards, and the added 0.3 keeps glancing hits audible. A speed
    // of 8 with a dot product of 0.5 gives 0.8 * 0.8 = 0.64; the heavy sound needs both a speed
    // above 9 and a dot product above 0.6.
    collisionStrength = Mathf::Clamp01(v.magnitude() * 0.1f) *
                        Mathf::Clamp01(std::fabs(Vector3::Dot(v.normalized(), c.contacts.front().normal)) + 0.3f);
    if (collisionStrength > 0.9f && !heavyImpactSource->isPlaying()) {
        heavyImpactSource->volume = Mathf::Clamp01(collisionStrength * heavyImpactVolume) * volumeScale;
        heavyImpactSource->Play();
    }
    // The normal impact also sounds beneath a heavy one. A sound still playing is not restarted,
    // so a quick series of hits does not stutter.
    if (!impactSource->isPlaying()) {
        impactSource->volume = Mathf::Clamp01(collisionStrength * impactVolume) * volumeScale;
        impactSource->Play();
    }
    if (!contactSource->isPlaying()) {
        contactSource->volume = ScrapeVolume(c, 1.0f) * volumeScale;
        // A brief touch plays the clip once; OnCollisionStay turns the loop on if the contact
        // lasts.
        contactSource->loop = false;
        contactSource->Play();
    }
}

void TruckAudio::OnCollisionStay(const Collision& c) {
    if (!contactSource) return;
    // The larger divisor makes lasting contact ten times quieter than the first touch at the same
    // speed, as long as neither is clamped.
    contactSource->volume = ScrapeVolume(c, 10.0f) * volumeScale;
    contactSource->loop = true;
    if (!contactSource->isPlaying()) contactSource->Play();
}

void TruckAudio::OnCollisionExit(const Collision& /*c*/) {
    // While a wheel is on the ground the source belongs to the wheel sounds, so the end of a
    // collision must not mute it.
    if (!contactSource || wheelContact) return;
    contactSource->volume = 0.0f;
    contactSource->loop = false;
}

// Builds the registered name from the member's own name, so renaming a member also changes the
// name it is registered under.
#define TA_FIELD(name) Field(#name, &TruckAudio::name)
ENGINE_REFLECT_DEFINE(TruckAudio, "TruckAudio", Base<MonoBehaviour>(), TA_FIELD(engineLoadClip), TA_FIELD(engineLoadVolume),
                      TA_FIELD(engineLoadPitch), TA_FIELD(engineIdleClip), TA_FIELD(engineIdleVolume),
                      TA_FIELD(engineIdlePitch), TA_FIELD(starterClip), TA_FIELD(starterVolume), TA_FIELD(starterPitch),
                      TA_FIELD(engineStopClip), TA_FIELD(engineStopVolume), TA_FIELD(engineStopPitch), TA_FIELD(hornClip),
                      TA_FIELD(hornVolume), TA_FIELD(engineMarker), TA_FIELD(whineClip), TA_FIELD(whineVolume),
                      TA_FIELD(whineReverseVolume), TA_FIELD(whinePitch), TA_FIELD(brakeClip), TA_FIELD(brakeVolume),
                      TA_FIELD(tyreClip), TA_FIELD(tyreVolumeMax), TA_FIELD(tyrePitch), TA_FIELD(heavyImpactClip),
                      TA_FIELD(heavyImpactVolume), TA_FIELD(impactClip), TA_FIELD(impactVolume), TA_FIELD(contactClip),
                      TA_FIELD(contactVolume), TA_FIELD(absClip), TA_FIELD(absVolume), TA_FIELD(shiftClip),
                      TA_FIELD(shiftVolume), TA_FIELD(speedClip), TA_FIELD(speedVolume), TA_FIELD(surfaceClip1),
                      TA_FIELD(surfaceClip2), TA_FIELD(surfaceClip3), TA_FIELD(mixerGroup), TA_FIELD(input),
                      TA_FIELD(volumeScale), TA_FIELD(engineRan));
#undef TA_FIELD

}  // namespace longhaul
