/*
 * Turns physics contacts into single impact sounds in two stages. Collision callbacks only add to
 * gatheredImpact. Update closes the window when it is due, moves the sum to currentImpact and
 * hands its length to PlayImpact, which picks the clip and volume for the one source made in
 * Start. In the frames between, currentImpact is zero, so PlayImpact gets strength 0 and, with
 * minImpact at zero or above, plays nothing.
 */
#include "game/environment/VehicleImpactSound.h"

#include "platform/math/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/Time.h"

namespace longhaul {

// An empty list gives a null clip, which PlayImpact takes as nothing to play.
Ref<AudioClip> VehicleImpactSound::Pick(const std::vector<Ref<AudioClip>>& clips) const {
    if (clips.empty()) return {};
    return clips[size_t(Random::Range(0, int(clips.size())))];
}

void VehicleImpactSound::Start() {
    source = gameObject()->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    source->clip = Pick(lightImpactClips);
    source->volume = 1.0f;
    source->spatialBlend = kSpatialBlend;
    if (mixer) {
        const std::vector<Ref<AudioMixerGroup>> groups = mixer->FindMatchingGroups(outputGroupName);
        if (!groups.empty()) {
            source->outputAudioMixerGroup = groups.front();
        } else {
            Debug::LogError("VehicleImpactSound: the mixer has no group matching \"" + outputGroupName +
                                "\"; the impacts play on no group",
                            this);
        }
    }
}

void VehicleImpactSound::AccumulateCollision(const Collision& collision) {
    Ref<Rigidbody> own = GetComponent<Rigidbody>();
    bool accepted = false;
    for (const ContactPoint& contact : collision.contacts) {
        if (!contact.otherCollider) continue;
        if (own && contact.otherCollider->attachedRigidbody() == own) continue;
        if (dynamic_cast<WheelCollider*>(contact.otherCollider.get()) ||
            dynamic_cast<WheelCollider*>(contact.thisCollider.get()))
            continue;
        accepted = true;
        break;
    }
    // Hits add up as vectors, so direction counts: 30 from the front and 30 from behind in one
    // window sum to zero.
    if (accepted) gatheredImpact += transform()->InverseTransformDirection(collision.relativeVelocity);
}

void VehicleImpactSound::Update() {
    const float now = Time::time();
    if (now - windowStart >= minInterval) {
        currentImpact = gatheredImpact;
        gatheredImpact = Vector3();
        // The jitter moves the start of the next window instead of changing its length: with the
        // defaults it shifts by up to 0.04 s either way, so the next window closes 0.06 to 0.14 s
        // from now, at the first frame past that.
        windowStart = now + minInterval * Random::Range(-intervalJitter, intervalJitter);
    } else {
        currentImpact = Vector3();
    }
    lastStrength = currentImpact.magnitude();
    PlayImpact(lastStrength);
}

void VehicleImpactSound::PlayImpact(float strength) {
    if (!source) return;
    Ref<AudioClip> clip;
    float volume = 1.0f;
    if (minImpact < strength && strength < maxImpact) {
        // The 0.4 keeps the weakest accepted hit audible. With bounds 20 and 100, strength 60
        // gives 40 / 80 + 0.4 = 0.9.
        volume = (strength - minImpact) / (maxImpact - minImpact) + 0.4f;
        clip = Pick(lightImpactClips);
    } else if (strength > maxImpact) {
        clip = Pick(heavyImpactClips);
    } else {
        return;
    }
    if (!clip) return;
    source->volume = volume;
    source->clip = clip;
    source->Play();
}

ENGINE_REFLECT_DEFINE(VehicleImpactSound, "VehicleImpactSound", Base<MonoBehaviour>(), Field("mixer", &VehicleImpactSound::mixer),
                      Field("outputGroupName", &VehicleImpactSound::outputGroupName),
                      Field("lightImpactClips", &VehicleImpactSound::lightImpactClips),
                      Field("heavyImpactClips", &VehicleImpactSound::heavyImpactClips),
                      Field("minImpact", &VehicleImpactSound::minImpact), Field("maxImpact", &VehicleImpactSound::maxImpact),
                      Field("minInterval", &VehicleImpactSound::minInterval),
                      Field("intervalJitter", &VehicleImpactSound::intervalJitter));

}  // namespace longhaul
