/*
 * Maps the vehicle's speed, engine level and wheel states onto pitch and volume of its loops once
 * per frame. Start collects the child sources, whose order fixes their roles, and brings them in
 * line with the switch. Update adjusts the loops while the switch is on, then compares it with
 * wasOn to start or stop all four on a change.
 */
#include "game/environment/VehicleSoundLoops.h"

#include <vector>

namespace longhaul {

void VehicleSoundLoops::Start() {
    sources = GetComponentsInChildren<AudioSource>();
    // An impact source left in the list would shift the loops behind it to the wrong index.
    if (impactSource) std::erase(sources, impactSource);
    if (sources.size() < kLoopCount)
        Debug::LogError("VehicleSoundLoops: needs four sources (engine, skid, rolling, surface) under its object, found " +
                            std::to_string(sources.size()),
                        this);
    const bool on = IsOn();
    for (const Ref<AudioSource>& source : sources) {
        if (on) {
            source->Play();
        } else {
            source->Stop();
        }
    }
    wasOn = on;
}

void VehicleSoundLoops::Update() {
    anySkidding = false;
    const bool on = IsOn();
    // The loops below index sources by role, so a short list ends the update here; Start has
    // already reported it.
    if (sources.size() < kLoopCount) return;
    if (on && drive) {
        pitchPerSpeedUnit = (pitchAt100 - 1.0f) / 100.0f;
        const Ref<AudioSource>& rolling = sources[kRolling];
        // With pitchAt100 at 2.4 the step is 0.014 per speed unit. The speed is cut to a whole
        // number first, so 50.9 gives 0.014 * 50 + 1 = 1.7.
        rolling->pitch = pitchPerSpeedUnit * float(int(drive->speed)) + 1.0f;
        // Speed 10 gives volume 0.5; from 14 up the last volume set is kept.
        if (drive->speed / 20.0f < 0.7f) rolling->volume = drive->speed / 20.0f;

        const Ref<AudioSource>& engine = sources[kEngine];
        engine->pitch = drive->engineLevel * 0.5f;
        if (!drive->idle) {
            // Volume moves by a fixed step per frame, up towards the engine level under drive and
            // down towards kIdleVolume at idle. It can pass either target by less than one step.
            if (engine->volume < drive->engineLevel) engine->volume = engine->volume + kEngineVolumeStep;
        } else if (engine->volume > kIdleVolume) {
            engine->volume = engine->volume - kEngineVolumeStep;
        }

        for (const Ref<WheelEffects>& wheel : wheels) {
            if (wheel && wheel->skidding) {
                anySkidding = true;
                break;
            }
        }
        const Ref<AudioSource>& skid = sources[kSkid];
        if (anySkidding) {
            if (!skid->isPlaying()) skid->Play();
        } else {
            skid->Stop();
        }

        const Ref<AudioSource>& surface = sources[kSurface];
        // The wheels share one source, so the last wheel in contact decides its volume and pitch.
        for (const Ref<WheelEffects>& wheel : wheels) {
            if (!wheel || !wheel->surfaceContact) continue;
            surface->volume = wheel->surfaceVolume;
            surface->pitch = wheel->surfaceLevel;
            if (!surface->isPlaying()) surface->Play();
        }

        for (const Ref<WheelEffects>& wheel : wheels) {
            if (!impactSource || !wheel || !wheel->impactTriggered) continue;
            impactSource->volume = wheel->impactVolume;
            impactSource->pitch = wheel->impactStrength;
            // A clip still running is not restarted, though its volume and pitch have just
            // changed.
            if (!impactSource->isPlaying()) impactSource->Play();
        }
    }
    if (!on && wasOn) {
        for (size_t i = 0; i < kLoopCount; ++i) sources[i]->Stop();
    } else if (on && !wasOn) {
        for (size_t i = 0; i < kLoopCount; ++i) sources[i]->Play();
    }
    wasOn = on;
}

ENGINE_REFLECT_DEFINE(VehicleSoundLoops, "VehicleSoundLoops", Base<MonoBehaviour>(),
                      Field("enableSource", &VehicleSoundLoops::enableSource), Field("drive", &VehicleSoundLoops::drive),
                      Field("wheels", &VehicleSoundLoops::wheels), Field("pitchAt100", &VehicleSoundLoops::pitchAt100),
                      Field("impactSource", &VehicleSoundLoops::impactSource));

}  // namespace longhaul
