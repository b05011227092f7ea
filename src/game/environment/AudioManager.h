#pragma once
// The game's audio manager: one long-lived object of the first scenes that owns the mixer. It
// turns the player's volumes into mixer levels, moves the mixer between the gameplay and the
// menu snapshots as the world is entered and windows open and close, fades the music, plays
// one-shots on two shared sources, and drives the world ambience: groups of day and night loops
// whose loudness follows the audio zones around the player truck and the daylight.
#include <array>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One ambience theme: the weight slot that drives it, its loops by day and by night, and its
// loudness at full weight.
struct AmbienceGroup {
    int zoneIndex = 0;
    std::vector<Ref<AudioSource>> daySources;
    std::vector<Ref<AudioSource>> nightSources;
    float volume = 1.0f;
};

// A running fade and the source it fades.
struct FadeCoroutineData {
    Coroutine enumerator;
    Ref<AudioSource> source;
};

class AudioManager : public SceneSingleton<AudioManager> {
public:
    // The mixer's exposed volumes: the music, and the three effect groups in the order they are
    // set.
    static constexpr std::string_view kMusicParameter = "MusicVolume";
    static constexpr std::array<std::string_view, 3> kSoundParameters{"EffectsVolume", "VehicleVolume",
                                                                     "InterfaceVolume"};
    // Sources at or below this volume are stopped and their clips unloaded.
    static constexpr float kAudibleVolume = 0.001f;
    static constexpr float kSnapshotSeconds = 0.5f;

    Ref<AudioMixer> mixer;
    std::vector<Ref<AudioMixerSnapshot>> gameplaySnapshots;
    std::vector<Ref<AudioMixerSnapshot>> menuSnapshots;
    Ref<AudioSource> soundSource;
    Ref<AudioSource> oneShotSource;
    Ref<AudioSource> musicSource;
    std::vector<AmbienceGroup> ambienceGroups;
    bool ambienceActive = false;
    // Another behaviour on this object: on in the menus, off in the world.
    Ref<Behaviour> auxBehaviour;
    std::vector<FadeCoroutineData> fades;

    // The manager that woke first and survives; none before.
    static Ref<AudioManager> GetInstance();

    // The first manager to wake stays (across scene loads); a later one destroys its object.
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    static void ApplyVolumes();
    static void SetMusicVolume(float volume);
    static void SetSoundVolume(float volume);
    // -80 dB for 0 (and below), else 40 c - 40 with c = volume clamped to [0, 1].
    static float ToDecibels(float volume);

    // Plays the clip once on oneShotSource; false (nothing played) without a manager, its
    // source or a clip.
    static bool PlayOneShot(const Ref<AudioClip>& clip, float volume = 1.0f);
    // Starts the source when it is silent and fades it to `target` over `seconds` of unscaled
    // time; FadeOut fades it to 0 and stops it. Each replaces a fade of the same source only.
    static void FadeIn(const Ref<AudioSource>& source, float target, float seconds);
    static void FadeOut(const Ref<AudioSource>& source, float seconds);
    // Ends the fade of the source, if one runs.
    static void StopFade(const Ref<AudioSource>& source);
    static void SetAuxBehaviourEnabled(bool enabled);

    // The ambience volumes for these weights and daylight (what the frame update does with the
    // weights at the player truck).
    void ApplyAmbience(const std::vector<float>& weights, float daylight);

    void OnWorldScenesLoaded();
    void OnGamePaused();
    void OnGameResumed();
    void OnWindowOpened();
    void OnWindowClosed();
    void OnSettingsChanged() { ApplyVolumes(); }

private:
    void Transition(const std::vector<Ref<AudioMixerSnapshot>>& snapshots);
    void StopDaySources();
    void StartFade(const Ref<AudioSource>& source, float target, float seconds, bool stopAtEnd);
    IEnumerator FadeRoutine(Ref<AudioSource> source, float target, float seconds, bool stopAtEnd);
    static void SetVolume(const Ref<AudioSource>& source, float volume);

    bool subscribed_ = false;
    std::vector<bool> reportedGroups_;  // groups whose zone index was reported missing
};

ENGINE_REFLECT_DECLARE(AmbienceGroup);
ENGINE_REFLECT_DECLARE(AudioManager);

}  // namespace longhaul
