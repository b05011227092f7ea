#pragma once
// What the player truck's and trailer's collisions do: damage from the impact speed and angle
// (the truck's damage, or the job's cargo damage for the trailer), an offence for hitting the
// offence layer, two damage hints, an analytics event at full damage and an impact sound at the
// contact point; and, when the truck is spawned with its engine running, the running-engine
// announcement, a clip and an attached particle effect.
//
// Each impact reads the current truck record (GameManager::currentTruck) and the truck object's
// live rotation, so a truck change is followed; a truck below its new condition takes more damage
// from the same impact. A trailer impact without a current job is ignored.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/PlayerProfile.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ParticleSystem.h"

namespace engine {
struct Collision;
}

namespace longhaul {

class ImpactSoundPlayer : public MonoBehaviour {
public:
    Ref<GameObject> sourcePrefab;  // an AudioSource prefab
    Ref<AudioClip> softClip;
    Ref<AudioClip> hardClip;
    Ref<AudioClip> extraClip;
    float hardClipThreshold = 0.0f;
    float minImpactPitch = 0.6f;
    float maxImpactPitch = 1.1f;
    float minImpactVolume = 0.0f;
    float maxImpactVolume = 0.0f;
    float minImpactIntensity = 0.0f;
    float maxImpactIntensity = 25.0f;
    Ref<AudioSource> source;  // made from the prefab on first use

    // The hard clip above hardClipThreshold, else the soft one, once at the point, with pitch and
    // volume interpolated over the intensity range.
    void PlayAt(int intensity, const Vector3& point);
    // The extra clip through the audio manager.
    void PlayFlat();
};

class AttachedParticleEffect : public MonoBehaviour {
public:
    Ref<GameObject> prefab;  // a particle-system prefab
    Ref<ParticleSystem> instance;

    // Makes the instance when there is none, parents it to the target at its pose and plays it.
    void PlayAt(const Ref<Transform>& target);
};

class ParticleEffectPool : public MonoBehaviour {
public:
    Ref<GameObject> prefab;
    int minSpawnLevel = 4;
    std::vector<Ref<ParticleSystem>> pool;

    // Deactivates pooled systems that are active but no longer alive.
    void Update() override;
    // Nothing unless level > minSpawnLevel; otherwise an inactive pooled system (or a new one)
    // at the point, looking along the direction, played.
    void Spawn(int level, const Vector3& point, const Vector3& direction);
};

class TruckCollisionEffects : public MonoBehaviour {
public:
    static constexpr std::string_view kSkill = PlayerProfile::kSkillKeys[0];
    static constexpr std::string_view kOffenceLayer = "Offence";
    static constexpr std::string_view kFullDamageEvent = "truck_destroyed";
    static constexpr std::string_view kDamageHintJob = "damage_job";
    static constexpr std::string_view kDamageHintFree = "damage_free";
    static constexpr int kHintDamage = 41;

    float truckSpeedThreshold = 10.0f;
    float truckDamageFactor = 0.5f;
    float cargoSpeedThreshold = 10.0f;
    float cargoDamageFactor = 0.4f;
    float cargoShareThreshold = 12.0f;
    float cargoShare = 0.3f;
    float truckFullAngle = 50.0f;
    float cargoFullAngle = 45.0f;
    float truckMinAngleFactor = 0.1f;
    float cargoMinAngleFactor = 0.2f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnTruckImpact(int kind, std::shared_ptr<const Collision> collision);
    void OnPlayerTruckSpawned();

    // int((d + (a - 100) / -100) x angle factor x c x 3.6 x v) above b km/h, else 0.
    static int ImpactDamage(const Collision& collision, float condition, float speedThreshold, float factor, float skill,
                            const Quaternion& rotation, float fullAngle, float minFactor);
    static float ImpactAngleFactor(const Collision& collision, const Quaternion& rotation, float fullAngle, float minFactor);

private:
    Ref<ImpactSoundPlayer> sound;
    Ref<AttachedParticleEffect> effect;
};

ENGINE_REFLECT_DECLARE(ImpactSoundPlayer);
ENGINE_REFLECT_DECLARE(AttachedParticleEffect);
ENGINE_REFLECT_DECLARE(ParticleEffectPool);
ENGINE_REFLECT_DECLARE(TruckCollisionEffects);

}  // namespace longhaul
