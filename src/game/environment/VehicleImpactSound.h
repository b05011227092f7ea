#pragma once
// Impact sounds of a vehicle body: collisions are gathered over a short, slightly random window
// and each window's strength (a speed, m/s) plays a light or a heavy clip on a source this
// component adds to its object.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collision.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class VehicleImpactSound : public MonoBehaviour {
public:
    static constexpr float kSpatialBlend = 0.8f;

    Ref<AudioMixer> mixer;
    // The mixer group the source plays into (the first group whose path contains it).
    std::string outputGroupName = "Vehicle";
    std::vector<Ref<AudioClip>> lightImpactClips;
    std::vector<Ref<AudioClip>> heavyImpactClips;
    Ref<AudioSource> source;
    float minImpact = 20.0f;
    float maxImpact = 100.0f;
    float windowStart = 0.0f;
    float minInterval = 0.1f;
    float intervalJitter = 0.4f;
    float lastStrength = 0.0f;
    Vector3 gatheredImpact;
    Vector3 currentImpact;

    // Adds the source (not looping, a light clip, volume 1, mostly 3D) and looks up the output
    // group once; a missing group is reported and the source plays on no group.
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override { AccumulateCollision(collision); }

    // Adds the collision's relative velocity, in the vehicle's axes, once when at least one of
    // its contacts counts: contacts with the vehicle's own body and wheel contacts do not.
    void AccumulateCollision(const Collision& collision);
    // The strength's clip and volume: light clips between the bounds, heavy ones above; nothing
    // at or below minImpact or at exactly maxImpact.
    void PlayImpact(float strength);

private:
    Ref<AudioClip> Pick(const std::vector<Ref<AudioClip>>& clips) const;
};

ENGINE_REFLECT_DECLARE(VehicleImpactSound);

}  // namespace longhaul
