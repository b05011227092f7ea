/*
 * Turns truck and trailer collisions into whole damage numbers and hands each number to the sound
 * player as its intensity. While enabled, TruckCollisionEffects listens for impacts and truck
 * spawns; an impact passes through the static angle and damage formulas, is written to the truck
 * record or the job, and is then announced. The sound player and the attached effect are looked up
 * once in Start, may be missing, and each reuse one instance made on first use. ParticleEffectPool
 * shares no state with them: Spawn activates systems, Update deactivates finished ones, and the
 * active flag alone tells which are free.
 */
#include "game/vehicle/TruckCollisionEffects.h"

#include <algorithm>
#include <cmath>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"
#include "game/environment/AudioManager.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/TutorialManager.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collision.h"

namespace longhaul {

// --- ImpactSoundPlayer ------------------------------------------------------------------------

void ImpactSoundPlayer::PlayAt(int intensity, const Vector3& point) {
    // Made on the first impact and moved for later ones. A prefab without an AudioSource gets one
    // added, so the code below can rely on a source.
    if (!source) {
        Ref<GameObject> made = sourcePrefab ? Object::Instantiate(sourcePrefab) : GameObject::Create("ImpactSound");
        source = made->GetComponent<AudioSource>();
        if (!source) source = made->AddComponent<AudioSource>();
    }
    source->transform()->SetPosition(point);
    const Ref<AudioClip>& clip = static_cast<float>(intensity) > hardClipThreshold ? hardClip : softClip;
    // Maps the intensity onto 0..1 of the range. With the default range 0..25, intensity 10 gives
    // t = 0.4 and a pitch of 0.6 + 0.4 x 0.5 = 0.8. An empty range would divide by zero, so it
    // takes t = 0, the minimum pitch and volume.
    const float span = maxImpactIntensity - minImpactIntensity;
    const float t = span != 0.0f ? (static_cast<float>(intensity) - minImpactIntensity) / span : 0.0f;
    source->pitch = Mathf::Lerp(minImpactPitch, maxImpactPitch, t);
    source->volume = Mathf::Lerp(minImpactVolume, maxImpactVolume, t);
    source->PlayOneShot(clip);
}

void ImpactSoundPlayer::PlayFlat() { AudioManager::PlayOneShot(extraClip); }

// --- AttachedParticleEffect -------------------------------------------------------------------

void AttachedParticleEffect::PlayAt(const Ref<Transform>& target) {
    if (!target) return;
    if (!instance) {
        if (!prefab) return;
        Ref<GameObject> made = Object::Instantiate(prefab);
        instance = made->GetComponent<ParticleSystem>();
        if (!instance) return;
    }
    // The one instance moves to the latest target. Parenting without keeping the world pose and
    // then clearing the local position and rotation puts it exactly on the target, wherever the
    // previous one was; the local scale is left alone.
    instance->transform()->SetParent(target, false);
    instance->transform()->SetLocalPosition(Vector3());
    instance->transform()->SetLocalRotation(Quaternion::identity);
    instance->Play();
}

// --- ParticleEffectPool -----------------------------------------------------------------------

void ParticleEffectPool::Update() {
    // Makes finished systems available to Spawn again, which picks by the active flag. Nothing is
    // removed, so the pool keeps the size of its busiest moment.
    for (const auto& system : pool) {
        if (system && system->gameObject()->activeSelf() && !system->IsAlive()) system->gameObject()->SetActive(false);
    }
}

void ParticleEffectPool::Spawn(int level, const Vector3& point, const Vector3& direction) {
    // The limit itself is excluded: with the default of 4, level 5 is the first to spawn.
    if (minSpawnLevel >= level) return;
    const Quaternion rotation = Quaternion::LookRotation(direction);
    for (const auto& system : pool) {
        if (system && !system->gameObject()->activeSelf()) {
            system->transform()->SetPositionAndRotation(point, rotation);
            // The object is activated before Play, since a particle system on an inactive object
            // does not run. Activation also marks it as taken for the next Spawn.
            system->gameObject()->SetActive(true);
            system->Play();
            return;
        }
    }
    // Reached only when every pooled system is in use. The new one joins the pool already playing,
    // and Update frees it once it has died out.
    if (!prefab) return;
    Ref<GameObject> made = Object::Instantiate(prefab, point, rotation);
    Ref<ParticleSystem> system = made->GetComponent<ParticleSystem>();
    if (!system) return;
    system->Play();
    pool.push_back(system);
}

// --- TruckCollisionEffects --------------------------------------------------------------------

void TruckCollisionEffects::Start() {
    // Either stays null when this object lacks the component, so the handlers test both before
    // use.
    sound = GetComponent<ImpactSoundPlayer>();
    effect = GetComponent<AttachedParticleEffect>();
}

void TruckCollisionEffects::OnEnable() {
    TruckEvents::AddOnTruckImpact(this, &TruckCollisionEffects::OnTruckImpact);
    GameEvents::AddOnPlayerTruckSpawned(this, &TruckCollisionEffects::OnPlayerTruckSpawned);
}

// Must mirror OnEnable pair by pair, or a disabled component would go on receiving events.
void TruckCollisionEffects::OnDisable() {
    TruckEvents::RemoveOnTruckImpact(this, &TruckCollisionEffects::OnTruckImpact);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &TruckCollisionEffects::OnPlayerTruckSpawned);
}

float TruckCollisionEffects::ImpactAngleFactor(const Collision& collision, const Quaternion& rotation, float fullAngle, float minFactor) {
    // Without a contact there is no normal to measure, so the impact counts in full.
    if (collision.contacts.empty()) return 1.0f;
    const Vector3 forward = rotation * Vector3::forward;
    float angle = Vector3::Angle(forward, collision.contacts.front().normal);
    // Folds the angle into 0..90, so it does not matter which way the normal points: 160 degrees
    // counts as 20, and a hit from behind as one from the front.
    if (angle > 90.0f) angle = 180.0f - angle;
    if (angle < fullAngle) return 1.0f;
    // Falls linearly from 1 at fullAngle to 0 at 90 degrees, but not below minFactor. With 50 and
    // 0.1, an angle of 70 gives 1 - 20 / 40 = 0.5, and 90 gives 0.1. fullAngle must stay below 90
    // to keep the divisor positive.
    return std::max(minFactor, 1.0f - (angle - fullAngle) / (90.0f - fullAngle));
}

int TruckCollisionEffects::ImpactDamage(const Collision& collision, float condition, float speedThreshold, float factor, float skill,
                                        const Quaternion& rotation, float fullAngle, float minFactor) {
    const float v = collision.relativeVelocity.magnitude();
    // The threshold is in km/h and v in m/s: 10 km/h becomes 2.777 m/s. A speed exactly at the
    // limit does no damage.
    if (!(v > speedThreshold * 0.2777f)) return 0;
    const float angleFactor = ImpactAngleFactor(collision, rotation, fullAngle, minFactor);
    // Wear adds to the skill value: condition 100 adds 0, condition 80 adds 0.2. With skill 1,
    // factor 0.5, full angle factor and v = 10.5 m/s, the speed part is 0.5 x 3.6 x 10.5 = 18.9,
    // giving 18 at condition 100 and 22 (from 22.68) at condition 80. The cast drops the fraction,
    // so weak hits can come out as 0.
    return static_cast<int>((skill + (condition - 100.0f) / -100.0f) * (angleFactor * factor * 3.6f * v));
}

void TruckCollisionEffects::OnTruckImpact(int kind, std::shared_ptr<const Collision> collision) {
    if (!collision) return;
    CareerState* career = CareerContext::Get();
    auto profile = career ? career->profile : nullptr;
    // Without a profile the skill term is neutral at 1 and there is no job, so the damage can
    // still be computed for the sound.
    const float skill = profile ? profile->GetSkillValue(kSkill) : 1.0f;
    std::shared_ptr<DeliveryJob> job = profile ? profile->currentJob : nullptr;
    Ref<TruckEvents> hub = TruckEvents::GetInstance();
    int damage = 0;
    if (kind == 0) {
        std::shared_ptr<TruckRecord> truck = career ? career->currentTruck : nullptr;
        const Quaternion rotation = career && career->truckObject ? career->truckObject->transform()->rotation() : Quaternion::identity;
        const float condition = truck ? truck->condition : TruckRecord::kNewCondition;
        damage = ImpactDamage(*collision, condition, truckSpeedThreshold, truckDamageFactor, skill, rotation, truckFullAngle,
                              truckMinAngleFactor);
        if (truck) {
            // Compared before the addition, because the stored value is capped further down. Once
            // it has reached 100 the first condition fails, so later hits on the same wreck log
            // nothing.
            if (truck->damage <= 99 && truck->damage + damage >= 101) {
                if (Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance())
                    analytics->LogEvent(std::string(kFullDamageEvent), "damage", "full", 1);
            }
            const int offenceLayer = LayerMask::NameToLayer(kOffenceLayer);
            // A layer name that is not defined yields -1, which the check on offenceLayer rules
            // out. Hits that round down to 0 damage raise no offence.
            if (damage >= 1 && offenceLayer >= 0 && collision->gameObject && collision->gameObject->layer() == offenceLayer)
                hub->RaiseOnCollisionOffence();
            truck->damage += damage;
            if (truck->damage >= kHintDamage) {
                if (!DeliveryJob::IsEmpty(job) && job->begun) {
                    TutorialManager::MarkShown(kDamageHintJob);
                    TutorialManager::ShowTutorial(kDamageHintFree);
                } else {
                    TutorialManager::MarkShown(kDamageHintFree);
                    TutorialManager::ShowTutorial(kDamageHintJob);
                }
                // The cap can sit inside this branch because a value above 100 is also above
                // kHintDamage.
                truck->damage = std::min(truck->damage, 100);
            }
            // Index 0 reports the truck and 1 the cargo. This is raised for a hit of 0 damage too.
            hub->RaiseOnDamageChanged(0, static_cast<float>(truck->damage));
        }
        // A hard truck hit also harms the cargo of a begun job, by a share of this hit's damage
        // before the truck's cap. With the defaults, 12 passes nothing on, while 25 adds int(7.5)
        // = 7.
        if (job && job->begun && static_cast<float>(damage) > cargoShareThreshold) {
            job->cargoDamage = std::min(100, job->cargoDamage + static_cast<int>(static_cast<float>(damage) * cargoShare));
            hub->RaiseOnDamageChanged(1, static_cast<float>(job->cargoDamage));
        }
    } else if (kind == 1) {
        if (!DeliveryJob::IsEmpty(job)) {
            const Quaternion rotation = career && career->trailer ? career->trailer->transform()->rotation() : Quaternion::identity;
            // The trailer has no wear of its own here, so the new condition is passed. Unlike the
            // truck's share above, this does not ask whether the job has begun.
            damage = ImpactDamage(*collision, TruckRecord::kNewCondition, cargoSpeedThreshold, cargoDamageFactor, skill, rotation, cargoFullAngle,
                                  cargoMinAngleFactor);
            job->cargoDamage = std::min(100, job->cargoDamage + damage);
            hub->RaiseOnDamageChanged(1, static_cast<float>(job->cargoDamage));
        }
    }
    // Runs for each impact that carries a collision. A trailer hit without a job leaves damage at
    // 0 and plays at that intensity.
    if (sound) sound->PlayAt(damage, collision->contacts.empty() ? Vector3() : collision->contacts.front().point);
}

void TruckCollisionEffects::OnPlayerTruckSpawned() {
    CareerState* career = CareerContext::Get();
    if (!career || !career->truckObject) return;
    Ref<Drivetrain> drivetrain = career->truckObject->GetComponentInChildren<Drivetrain>();
    // A truck that spawns with its engine off gets neither announcement nor effect.
    if (!drivetrain || !drivetrain->engineRunning) return;
    // The announcement depends on the sound player as well: without one, only the particle effect
    // is played.
    if (sound) {
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(EngineState::kRunning);
        AudioManager::PlayOneShot(sound->extraClip);
    }
    if (effect) {
        const Ref<PlayerTruckController>& truck = career->playerTruck;
        // The controller's effect point is preferred; the truck's own transform serves when the
        // controller or the point is missing.
        effect->PlayAt(truck && truck->effectPoint ? truck->effectPoint : career->truckObject->transform());
    }
}

// The members filled at run time, such as source, instance and pool, are not registered here or
// below.
ENGINE_REFLECT_DEFINE(ImpactSoundPlayer, "ImpactSoundPlayer", Base<MonoBehaviour>(), Field("sourcePrefab", &ImpactSoundPlayer::sourcePrefab),
                      Field("softClip", &ImpactSoundPlayer::softClip), Field("hardClip", &ImpactSoundPlayer::hardClip),
                      Field("extraClip", &ImpactSoundPlayer::extraClip), Field("hardClipThreshold", &ImpactSoundPlayer::hardClipThreshold),
                      Field("minImpactPitch", &ImpactSoundPlayer::minImpactPitch), Field("maxImpactPitch", &ImpactSoundPlayer::maxImpactPitch),
                      Field("minImpactVolume", &ImpactSoundPlayer::minImpactVolume),
                      Field("maxImpactVolume", &ImpactSoundPlayer::maxImpactVolume),
                      Field("minImpactIntensity", &ImpactSoundPlayer::minImpactIntensity),
                      Field("maxImpactIntensity", &ImpactSoundPlayer::maxImpactIntensity));
ENGINE_REFLECT_DEFINE(AttachedParticleEffect, "AttachedParticleEffect", Base<MonoBehaviour>(), Field("prefab", &AttachedParticleEffect::prefab));
ENGINE_REFLECT_DEFINE(ParticleEffectPool, "ParticleEffectPool", Base<MonoBehaviour>(), Field("prefab", &ParticleEffectPool::prefab),
                      Field("minSpawnLevel", &ParticleEffectPool::minSpawnLevel));
ENGINE_REFLECT_DEFINE(TruckCollisionEffects, "TruckCollisionEffects", Base<MonoBehaviour>(),
                      Field("truckSpeedThreshold", &TruckCollisionEffects::truckSpeedThreshold),
                      Field("truckDamageFactor", &TruckCollisionEffects::truckDamageFactor),
                      Field("cargoSpeedThreshold", &TruckCollisionEffects::cargoSpeedThreshold),
                      Field("cargoDamageFactor", &TruckCollisionEffects::cargoDamageFactor),
                      Field("cargoShareThreshold", &TruckCollisionEffects::cargoShareThreshold),
                      Field("cargoShare", &TruckCollisionEffects::cargoShare), Field("truckFullAngle", &TruckCollisionEffects::truckFullAngle),
                      Field("cargoFullAngle", &TruckCollisionEffects::cargoFullAngle),
                      Field("truckMinAngleFactor", &TruckCollisionEffects::truckMinAngleFactor),
                      Field("cargoMinAngleFactor", &TruckCollisionEffects::cargoMinAngleFactor));

}  // namespace longhaul
