#pragma once
// The player truck's sounds. At start-up the component builds every audio source of the truck as a
// child object routed to one mixer group; each frame it drives their volume and pitch from the
// engine, clutch, gearbox, brakes, wheels, surfaces and forward speed, and it sounds collisions of
// the truck body. Every volume it sets or plays at carries the volume scale exactly once, so the
// sound-volume setting and muting (scale 0) reach every source, the horn and the one-shots included.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class Drivetrain;
class TyreWheel;
class VehicleAxleSetup;
class VehicleChassis;
class VehicleInput;

class TruckAudio : public MonoBehaviour {
public:
    // Collisions whose own collider lies on this layer make no sound.
    static constexpr std::string_view kIgnoredLayer = "Wheels";
    static constexpr std::string_view kSourceName = "TruckSound";

    // ---- settings ----
    Ref<AudioClip> engineLoadClip;
    float engineLoadVolume = 0.35f;
    float engineLoadPitch = 1.0f;  // pitch gain over the rpm ratio
    Ref<AudioClip> engineIdleClip;
    float engineIdleVolume = 0.35f;
    float engineIdlePitch = 1.0f;
    Ref<AudioClip> starterClip;
    float starterVolume = 1.0f;
    float starterPitch = 1.0f;
    Ref<AudioClip> engineStopClip;
    float engineStopVolume = 1.0f;
    float engineStopPitch = 1.0f;
    Ref<AudioClip> hornClip;
    float hornVolume = 1.0f;
    Ref<GameObject> engineMarker;  // where the engine sources stand; the truck origin without one
    Ref<AudioClip> whineClip;
    float whineVolume = 0.5f;         // forward gears
    float whineReverseVolume = 0.5f;  // reverse gear
    float whinePitch = 1.0f;
    Ref<AudioClip> brakeClip;
    float brakeVolume = 0.2f;
    Ref<AudioClip> tyreClip;
    float tyreVolumeMax = 1.0f;
    float tyrePitch = 1.0f;
    Ref<AudioClip> heavyImpactClip;
    float heavyImpactVolume = 0.75f;
    Ref<AudioClip> impactClip;
    float impactVolume = 0.7f;
    Ref<AudioClip> contactClip;
    float contactVolume = 1.0f;
    Ref<AudioClip> absClip;
    float absVolume = 0.2f;
    Ref<AudioClip> shiftClip;
    float shiftVolume = 1.0f;
    Ref<AudioClip> speedClip;
    float speedVolume = 1.0f;
    Ref<AudioClip> surfaceClip1;
    Ref<AudioClip> surfaceClip2;
    Ref<AudioClip> surfaceClip3;
    Ref<AudioMixerGroup> mixerGroup;

    // ---- state ----
    Ref<AudioSource> engineLoadSource;
    Ref<AudioSource> engineIdleSource;
    Ref<AudioSource> starterSource;
    Ref<AudioSource> engineStopSource;
    Ref<AudioSource> hornSource;
    Ref<AudioSource> whineSource;
    Ref<AudioSource> brakeSource;
    Ref<AudioSource> heavyImpactSource;
    Ref<AudioSource> impactSource;
    Ref<AudioSource> contactSource;
    Ref<AudioSource> absSource;
    Ref<AudioSource> shiftSource;
    Ref<AudioSource> speedSource;
    std::vector<Ref<AudioSource>> tyreSources;     // one per wheel, in wheel order
    std::vector<Ref<AudioSource>> surfaceSources;  // one per wheel, in wheel order
    Ref<VehicleInput> input;                       // the chassis hands over the active source
    Ref<VehicleChassis> chassis;
    Ref<Drivetrain> drivetrain;
    Ref<VehicleAxleSetup> axleSetup;
    bool wheelContact = false;
    float collisionStrength = 0.0f;
    // Multiplies every volume set here. A scale set before Start is kept.
    float volumeScale = 1.0f;
    // The engine turned faster than half its idle speed since the last stop sound.
    bool engineRan = false;

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& c) override;
    void OnCollisionStay(const Collision& c) override;
    void OnCollisionExit(const Collision& c) override;

    // A new child at that local position with an audio source of the clip, routed to mixerGroup.
    // A loop starts at volume 0.
    Ref<AudioSource> CreateSource(const Ref<AudioClip>& clip, bool loop, bool playNow, const Vector3& position);
    float GetVolumeScale() const { return volumeScale; }
    // Stores the scale and re-applies it to the fixed-volume sources (starter, engine stop, horn,
    // anti-lock, shift) at once, so a playing horn follows it.
    void SetVolumeScale(float scale);
    // Brakes, anti-lock pulses, starter and the engine-stop sound.
    void UpdateEvents();
    // Shift one-shot, engine loops, gearbox whine, speed noise, wheel and surface loops.
    void UpdateLoops();
    // Mean rim speed (m/s) of the axle set-up's wheels; 0 without wheels.
    float MeanRimSpeed() const;
    // Loud for glancing contacts, silent head-on; 0 without contact points.
    float ScrapeVolume(const Collision& c, float divisor) const;

    // The horn loop, for the truck controller's horn button.
    void PlayHorn();
    void StopHorn();

private:
    const std::vector<Ref<TyreWheel>>& Wheels() const;
    // The volume of the fixed-volume sources under the current scale.
    void ApplyFixedVolumes();
    void UpdateWheel(const TyreWheel& wheel, size_t index);
};

ENGINE_REFLECT_DECLARE(TruckAudio);

}  // namespace longhaul
