// The weather's clouds and particles: the cloud plane follows the truck and blends its material
// values to the current effect's clouds; the effect's particles ride under a root placed at the
// camera (ahead by the truck's velocity) and ramp their emission in and out.
#include <cmath>

#include "game/environment/DayNightManager.h"
#include "game/environment/WeatherManager.h"

namespace longhaul {

// ---- Clouds ----

void WeatherManager::FollowSkyPlane() {
    if (!skyPlane) return;
    Vector3 p;
    if (followedRigidbody) {
        p = followedRigidbody->position();
    } else if (cameraTransform) {
        p = cameraTransform->position();
    }
    // Only x and z follow. The plane keeps the height it already has, so climbs and dips in the
    // road do not move the clouds up or down.
    skyPlane->SetPosition(Vector3(p.x, skyPlane->position().y, p.z));
}

void WeatherManager::UpdateClouds() {
    FollowSkyPlane();
    const float dt = Time::deltaTime();
    // The remainder keeps each offset within one unit however long the game runs: 0.98 plus a step
    // of 0.04 becomes 0.02. fmod keeps the sign, so with a negative speed the offset runs between
    // -1 and 0.
    cloudOffset.x = std::fmod(cloudOffset.x + dt * cloudSpeed.x, 1.0f);
    cloudOffset.y = std::fmod(cloudOffset.y + dt * cloudSpeed.y, 1.0f);
    if (cloudMaterial && cloudMaterial->HasProperty(cloudOffsetXProperty)) {
        cloudMaterial->SetFloat(cloudOffsetXProperty, cloudOffset.x);
        cloudMaterial->SetFloat(cloudOffsetZProperty, cloudOffset.y);
    }
}

void WeatherManager::ApplyCloudSettings(const CloudSettings& settings) {
    if (!cloudMaterial) return;
    cloudMaterial->SetFloat(cloudContrastProperty, settings.contrast);
    cloudMaterial->SetFloat(cloudDensityProperty, settings.density);
    // The speed is kept in the manager, not in the material; UpdateClouds reads it each frame to
    // move the offset.
    cloudSpeed = settings.speed;
    cloudMaterial->SetFloat(cloudCutoutProperty, settings.cutout);
    cloudMaterial->SetFloat(cloudSizeProperty, settings.size);
    SetSunFlareVisible(IsSunVisibleThroughClouds(settings.cutout));
}

// A negative cutout asks for the value the material holds now. The comparison is strict, so a
// cutout equal to sunFlareCutout hides the flare.
bool WeatherManager::IsSunVisibleThroughClouds(float cutout) const {
    if (cutout < 0.0f && cloudMaterial && cloudMaterial->HasProperty(cloudCutoutProperty)) {
        cutout = cloudMaterial->GetFloat(cloudCutoutProperty);
    }
    return cutout > sunFlareCutout;
}

void WeatherManager::SetSunFlareVisible(bool visible) {
    if (Ref<DayNightManager> dayNight = DayNightManager::GetInstance()) dayNight->SetSunFlareEnabled(visible);
}

// The transition has no clock of its own: it follows the effect's blend, which must be advanced
// elsewhere for the loop to end. The running flag is cleared on every path that returns.
IEnumerator WeatherManager::TransitionClouds(bool instant) {
    if (cloudTransitionRunning) co_yield nullptr;
    cloudTransitionRunning = true;
    if (!currentEffect || !cloudMaterial) {
        cloudTransitionRunning = false;
        co_return;
    }
    // Taken as a copy, because currentEffect may change while the coroutine is suspended and the
    // target has to stay fixed.
    const CloudSettings target = currentEffect->clouds;
    if (instant) {
        ApplyCloudSettings(target);
        cloudTransitionRunning = false;
        co_return;
    }
    CloudSettings start;
    start.density = cloudMaterial->GetFloat(cloudDensityProperty);
    start.contrast = cloudMaterial->GetFloat(cloudContrastProperty);
    start.cutout = cloudMaterial->GetFloat(cloudCutoutProperty);
    start.size = cloudMaterial->GetFloat(cloudSizeProperty);
    start.speed = cloudSpeed;
    // Every step blends from the values read at the start, not from the previous frame's, so the
    // result depends on blend alone: density going from 0.2 to 0.8 is 0.35 at blend 0.25. Effect
    // and material are tested again after each yield.
    while (currentEffect && cloudMaterial && currentEffect->blend < 1.0f) {
        const float b = currentEffect->blend;
        CloudSettings now;
        now.density = Mathf::Lerp(start.density, target.density, b);
        now.contrast = Mathf::Lerp(start.contrast, target.contrast, b);
        now.speed = Vector2(Mathf::Lerp(start.speed.x, target.speed.x, b), Mathf::Lerp(start.speed.y, target.speed.y, b));
        now.cutout = Mathf::Lerp(start.cutout, target.cutout, b);
        now.size = Mathf::Lerp(start.size, target.size, b);
        ApplyCloudSettings(now);
        co_yield WaitForEndOfFrame{};
    }
    // The loop ends without applying a blend of 1, so the exact target is set here.
    ApplyCloudSettings(target);
    cloudTransitionRunning = false;
}

// ---- Particles ----

void WeatherManager::SpawnParticles(const Ref<WeatherEffect>& effect) {
    if (effect->particlesPrefab) {
        particlesInstance = particlesRoot ? Object::Instantiate(effect->particlesPrefab, particlesRoot)
                                          : Object::Instantiate(effect->particlesPrefab);
        particlesInstance->transform()->SetLocalPosition(Vector3::zero);
        particleSystem = particlesInstance->GetComponentInChildren<ParticleSystem>();
        if (particleSystem) {
            // Keyed by the system's address, so that RetireParticles and CleanUpParticles can find
            // the object to destroy when they hold only the system.
            particleInstances[particleSystem.get()] = particlesInstance;
            particleSystem->Stop();
            // Read before the multiplier is set to zero; UpdateParticles climbs back to this rate
            // once the system plays.
            particleMaxRate = particleSystem->emission.rateOverTimeConstantMax();
            particleSystem->emission.SetRateOverTimeMultiplier(0.0f);
        } else {
            // A prefab without a particle system: the object is not kept past its effect.
            particleInstances[nullptr] = particlesInstance;
        }
    }
    particleTimer = 0.0f;
}

void WeatherManager::PositionParticles() {
    if (!particleSystem || !cameraTransform || !particlesRoot) return;
    const Vector3 offset =
        followedRigidbody ? followedRigidbody->velocity() * particlePositionVelocityOffsetScale : Vector3::zero;
    particlesRoot->SetPosition(cameraTransform->position() + offset);
    // Only the camera's heading is taken over. The root keeps its own x and z angles, so looking
    // up or down does not tilt the particles.
    const Vector3 own = particlesRoot->eulerAngles();
    particlesRoot->SetRotation(Quaternion::Euler(own.x, cameraTransform->eulerAngles().y, own.z));
}

void WeatherManager::UpdateParticles() {
    if (!currentEffect || currentEffect->IsFinished() || !currentEffect->particlesPrefab) return;
    PositionParticles();
    if (!particleSystem) return;
    if (currentEffect->phase == currentEffect->particleSpawnPhase && !particleSystem->isPlaying()) particleSystem->Play();
    if (particleSystem->isPlaying()) {
        particleTimer += Time::deltaTime();
        // With a maximum of 200 and a ramp of 4 seconds, the rate after 1 second is 50. A ramp of
        // zero goes straight to the full rate and never reaches the division.
        const float ramp = currentEffect->particleRampTime;
        particleSystem->emission.SetRateOverTimeMultiplier(
            particleTimer < ramp ? particleMaxRate * particleTimer / ramp : particleMaxRate);
    }
}

// Must run while currentEffect is still the ending effect, since the fade time is read from it.
// The fade gets its own reference, so resetting particleSystem below frees the member for the next
// effect without cutting the fade short.
void WeatherManager::EndParticles() {
    if (particleSystem) {
        if (currentEffect && currentEffect->particleRampTime > 0.0f) {
            StartCoroutine(FadeOutParticles(particleSystem, currentEffect->particleRampTime));
        } else {
            RetireParticles(particleSystem);
        }
    }
    particleSystem.reset();
    auto orphan = particleInstances.find(nullptr);
    if (orphan != particleInstances.end()) {
        if (orphan->second) Object::Destroy(orphan->second);
        particleInstances.erase(orphan);
    }
}

// The reference is passed by value so that the coroutine owns it across its yields. The fade
// starts from the present multiplier, which matters when the effect ends during its ramp in: 80
// over 2 seconds is down to 20 with half a second left.
IEnumerator WeatherManager::FadeOutParticles(Ref<ParticleSystem> particles, float duration) {
    const float start = particles ? particles->emission.rateOverTimeMultiplier() : 0.0f;
    float remaining = duration;
    while (remaining > 0.0f) {
        if (!particles) co_return;
        particles->emission.SetRateOverTimeMultiplier(start * remaining / duration);
        co_yield WaitForEndOfFrame{};
        remaining -= Time::deltaTime();
    }
    RetireParticles(particles);
}

void WeatherManager::RetireParticles(const Ref<ParticleSystem>& particles) {
    if (!particles) return;
    particles->Stop();
    // Stopping ends the emission, but particles already in the air live on. Such a system waits in
    // dyingParticles until CleanUpParticles finds it empty, so nothing vanishes in view.
    if (particles->IsAlive()) {
        dyingParticles.push_back(particles);
        return;
    }
    auto it = particleInstances.find(particles.get());
    if (it != particleInstances.end()) {
        if (it->second) Object::Destroy(it->second);
        particleInstances.erase(it);
    }
}

void WeatherManager::CleanUpParticles() {
    // The index moves on only past a system that is kept, because an erase shifts the next one
    // into the same slot.
    for (size_t i = 0; i < dyingParticles.size();) {
        const Ref<ParticleSystem>& particles = dyingParticles[i];
        if (!particles) {
            dyingParticles.erase(dyingParticles.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (particles->IsAlive()) {
            ++i;
            continue;
        }
        auto it = particleInstances.find(particles.get());
        if (it != particleInstances.end()) {
            if (it->second) Object::Destroy(it->second);
            particleInstances.erase(it);
        }
        // Erased last: `particles` refers to this very element and is needed for the lookup above.
        dyingParticles.erase(dyingParticles.begin() + std::ptrdiff_t(i));
    }
}

}  // namespace longhaul
