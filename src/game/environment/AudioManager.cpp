/*
 * Routes sound for the whole game through the one manager held in the instance slot; the static
 * methods look it up on each call and do nothing without it. Events switch mixer snapshots and
 * start music fades, each of which is a coroutine with an entry in fades. Separately, while
 * ambienceActive is set, Update passes the zone weights at the player truck and the daylight to
 * ApplyAmbience, which sets the volume of the loops and starts or stops them.
 */
#include "game/environment/AudioManager.h"

#include <algorithm>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/AudioHelpers.h"
#include "game/core/SettingsStore.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/time/Time.h"

namespace longhaul {
namespace {

Ref<AudioManager>& InstanceSlot() { return StaticInstanceSlot<AudioManager, AmbienceGroup>(); }

// Plays on the manager's sound source (AudioHelpers' player).
bool PlaySound(const Ref<AudioClip>& clip, float volume) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager || !manager->soundSource || !clip) return false;
    manager->soundSource->PlayOneShot(clip, volume);
    return true;
}

}  // namespace

Ref<AudioManager> AudioManager::GetInstance() { return InstanceSlot(); }

void AudioManager::Awake() {
    Ref<AudioManager>& instance = InstanceSlot();
    // A duplicate leaves before it subscribes, adds sources or registers the player, so the first
    // manager's set-up stays untouched.
    if (instance && instance.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    // Unscaled time lets snapshot transitions proceed while the game's time scale is 0.
    if (mixer) mixer->updateMode = AudioMixerUpdateMode::UnscaledTime;
    instance = MakeRef(this);
    // A behaviour assigned in the scene is kept. Otherwise the first one on this object that is
    // neither the manager nor an AudioSource is taken.
    if (!auxBehaviour) {
        for (const Ref<Behaviour>& b : gameObject()->GetComponents<Behaviour>()) {
            if (b.get() == this || dynamic_cast<AudioSource*>(b.get())) continue;
            auxBehaviour = b;
            break;
        }
    }
    MakePersistent();
    if (!oneShotSource) {
        oneShotSource = gameObject()->AddComponent<AudioSource>();
        oneShotSource->playOnAwake = false;
    }
    if (!soundSource) {
        soundSource = gameObject()->AddComponent<AudioSource>();
        soundSource->playOnAwake = false;
    }
    AudioHelpers::SetOneShotPlayer(&PlaySound);
    // Keeps a repeated Awake from adding the handlers twice, which would run each of them twice
    // per event.
    if (!subscribed_) {
        subscribed_ = true;
        GameEvents::AddOnWorldScenesLoaded(this, &AudioManager::OnWorldScenesLoaded);
        GameEvents::AddOnGamePaused(this, &AudioManager::OnGamePaused);
        GameEvents::AddOnGameResumed(this, &AudioManager::OnGameResumed);
        UIWindowManager::AddWindowOpened(this, &AudioManager::OnWindowOpened);
        UIWindowManager::AddWindowClosed(this, &AudioManager::OnWindowClosed);
        SettingsStore::AddChanged(this, &AudioManager::OnSettingsChanged);
    }
    // The volume setters reach the mixer through the instance slot, so this must come after the
    // slot is assigned.
    ApplyVolumes();
}

void AudioManager::OnDestroy() {
    Ref<AudioManager>& instance = InstanceSlot();
    // A destroyed duplicate must leave the surviving manager's slot alone.
    if (instance.get() == this) instance.reset();
}

float AudioManager::ToDecibels(float volume) {
    const float c = Mathf::Clamp01(volume);
    // Linear in decibels: 1 gives 0 dB, 0.5 gives -20 dB, and values just above 0 come close to
    // -40 dB before the drop to -80 at 0. The negated comparison also catches NaN, for which every
    // ordered comparison is false.
    return c == 0.0f || !(c > 0.0f) ? -80.0f : 40.0f * c - 40.0f;
}

void AudioManager::ApplyVolumes() {
    SetMusicVolume(SettingsStore::GetMusicVolume());
    SetSoundVolume(SettingsStore::GetSoundVolume());
}

void AudioManager::SetMusicVolume(float volume) {
    Ref<AudioManager> manager = InstanceSlot();
    if (manager && manager->mixer) manager->mixer->SetFloat(kMusicParameter, ToDecibels(volume));
}

void AudioManager::SetSoundVolume(float volume) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager || !manager->mixer) return;
    for (std::string_view parameter : kSoundParameters) manager->mixer->SetFloat(parameter, ToDecibels(volume));
}

bool AudioManager::PlayOneShot(const Ref<AudioClip>& clip, float volume) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager || !clip || !manager->oneShotSource) return false;
    manager->oneShotSource->PlayOneShot(clip, volume);
    return true;
}

void AudioManager::SetAuxBehaviourEnabled(bool enabled) {
    Ref<AudioManager> manager = InstanceSlot();
    if (manager && manager->auxBehaviour) manager->auxBehaviour->SetEnabled(enabled);
}

void AudioManager::FadeIn(const Ref<AudioSource>& source, float target, float seconds) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager || !source) return;
    // The source starts at the volume it currently has, and the fade climbs or falls from there.
    if (!source->isPlaying()) source->Play();
    manager->StartFade(source, target, seconds, false);
}

void AudioManager::FadeOut(const Ref<AudioSource>& source, float seconds) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager || !source) return;
    manager->StartFade(source, 0.0f, seconds, true);
}

void AudioManager::StopFade(const Ref<AudioSource>& source) {
    Ref<AudioManager> manager = InstanceSlot();
    if (!manager) return;
    auto& fades = manager->fades;
    // One match is enough: StartFade removes the old entry before it adds a new one, so a source
    // has at most one.
    auto it = std::find_if(fades.begin(), fades.end(), [&](const FadeCoroutineData& f) { return f.source == source; });
    if (it == fades.end()) return;
    manager->StopCoroutine(it->enumerator);
    fades.erase(it);
}

void AudioManager::StartFade(const Ref<AudioSource>& source, float target, float seconds, bool stopAtEnd) {
    // The old fade has to end first, or two routines would write the same volume. The level it
    // reached stays and becomes the start of the new fade, so there is no jump.
    StopFade(source);
    Coroutine routine = StartCoroutine(FadeRoutine(source, target, seconds, stopAtEnd));
    // A fade whose source is already at the target can finish inside StartCoroutine. Its own
    // clean-up has then already run, and an entry added now would stay behind.
    if (routine.IsRunning()) fades.push_back({routine, source});
}

// The source is taken by value because the coroutine outlives the call that started it; a
// reference parameter could dangle after the first suspension.
IEnumerator AudioManager::FadeRoutine(Ref<AudioSource> source, float target, float seconds, bool stopAtEnd) {
    const float start = source->volume;
    float current = start;
    float elapsed = 0.0f;
    // The direction is fixed at the start, so the loop ends as soon as the level reaches or passes
    // the target, without needing an exact match.
    const bool rising = start < target;
    while (source && (rising ? current < target : current > target)) {
        co_yield nullptr;
        // The source may have been destroyed while the routine was suspended.
        if (!source) break;
        elapsed += Time::unscaledDeltaTime();
        // Fading from 1 to 0 over 0.5 seconds, 0.2 seconds elapsed give progress 0.4 and volume
        // 0.6. A duration of 0 or less reaches the target in a single step. The level is computed
        // from the start value, so volume changes made elsewhere during the fade are overwritten.
        const float progress = seconds > 0.0f ? elapsed / seconds : 1.0f;
        current = start + progress * (target - start);
        source->volume = current;
    }
    if (stopAtEnd && source && source->isPlaying()) source->Stop();
    // Removes this fade's entry, along with entries whose source no longer exists.
    std::erase_if(fades, [&](const FadeCoroutineData& f) { return f.source == source || !f.source; });
}

void AudioManager::Transition(const std::vector<Ref<AudioMixerSnapshot>>& snapshots) {
    for (const Ref<AudioMixerSnapshot>& snapshot : snapshots)
        if (snapshot) snapshot->TransitionTo(kSnapshotSeconds);
}

void AudioManager::StopDaySources() {
    for (const AmbienceGroup& group : ambienceGroups)
        for (const Ref<AudioSource>& source : group.daySources)
            if (source) source->Stop();
}

void AudioManager::OnWorldScenesLoaded() {
    SetAuxBehaviourEnabled(false);
    // Update leaves the ambience alone until this is set; OnGamePaused clears it.
    ambienceActive = true;
    if (musicSource && musicSource->isPlaying()) FadeOut(musicSource, 1.0f);
    Transition(gameplaySnapshots);
}

void AudioManager::OnGamePaused() {
    SetAuxBehaviourEnabled(true);
    ambienceActive = false;
    if (musicSource && !musicSource->isPlaying()) FadeIn(musicSource, 1.0f, 1.0f);
    StopDaySources();
}

void AudioManager::OnGameResumed() {
    SetAuxBehaviourEnabled(true);
    if (musicSource && !musicSource->isPlaying()) FadeIn(musicSource, 1.0f, 1.0f);
    Transition(menuSnapshots);
    StopDaySources();
}

void AudioManager::OnWindowOpened() {
    Transition(menuSnapshots);
    // Unlike the pause handler this does not require silent music: a fade-out from OnWindowClosed
    // may still be running, and FadeIn replaces it and climbs back from the level reached.
    if (musicSource) FadeIn(musicSource, 1.0f, 0.5f);
}

void AudioManager::OnWindowClosed() {
    Transition(gameplaySnapshots);
    if (musicSource) FadeOut(musicSource, 0.5f);
}

void AudioManager::SetVolume(const Ref<AudioSource>& source, float volume) {
    if (!source) return;
    source->volume = volume;
    // The decision below uses the volume the source holds after the assignment, not the argument.
    const float heard = source->volume;
    // Stopping comes before unloading, so the clip is no longer playing when its data goes. The
    // isPlaying checks make both branches act only on a change, as this runs every frame; a volume
    // of exactly kAudibleVolume changes nothing.
    if (heard < kAudibleVolume && source->isPlaying()) {
        source->Stop();
        if (source->clip) source->clip->UnloadAudioData();
    } else if (heard > kAudibleVolume && !source->isPlaying()) {
        source->Play();
    }
}

void AudioManager::ApplyAmbience(const std::vector<float>& weights, float daylight) {
    if (weights.empty()) return;
    // Weights are taken relative to the strongest slot, so that one plays at its group's full
    // volume: 0.75 and 0.25 become 1 and about 0.33.
    const float maxWeight = *std::max_element(weights.begin(), weights.end());
    if (reportedGroups_.size() < ambienceGroups.size()) reportedGroups_.resize(ambienceGroups.size(), false);
    for (size_t g = 0; g < ambienceGroups.size(); ++g) {
        const AmbienceGroup& group = ambienceGroups[g];
        float f = 0.0f;
        if (group.zoneIndex < 0 || size_t(group.zoneIndex) >= weights.size()) {
            // The flag limits the error to one per group, since Update would otherwise repeat it
            // every frame. f stays 0, so the group's sources are still driven to silence below.
            if (!reportedGroups_[g]) {
                reportedGroups_[g] = true;
                Debug::LogError("AudioManager: ambience group " + std::to_string(g) + " reads zone index " +
                                    std::to_string(group.zoneIndex) + " but the audio zones give " +
                                    std::to_string(weights.size()) + " weights; the group stays silent",
                                this);
            }
        } else if (maxWeight > 0.0f) {
            f = weights[size_t(group.zoneIndex)] / maxWeight * group.volume;
        }
        const float day = f * daylight;
        const float night = f * (1.0f - daylight);
        const float m = std::max(day, night);
        // Scales the louder of day and night up to f and keeps their ratio. With f = 0.8 and
        // daylight 0.25, day is 0.2, night 0.6 and k about 1.33, so the day loops get about 0.27
        // and the night loops 0.8. The test on m avoids dividing by 0.
        const float k = m > 0.0f ? f / m : 0.0f;
        // A group without night loops uses m instead, so its day loops keep playing at night: full
        // at daylight 0 or 1, half of f at 0.5.
        for (const Ref<AudioSource>& source : group.daySources)
            SetVolume(source, m == 0.0f ? 0.0f : (group.nightSources.empty() ? m : day * k));
        for (const Ref<AudioSource>& source : group.nightSources) SetVolume(source, m == 0.0f ? 0.0f : night * k);
    }
}

void AudioManager::Update() {
    if (InstanceSlot().get() != this || !ambienceActive) return;
    CareerState* state = CareerContext::Get();
    if (!state || !state->playerTruck) return;
    const std::vector<float>* weights = AmbienceZone::GetAudioWeights(state->playerTruck->transform()->position());
    // No zone registry is loaded, so the loops keep their last volumes.
    if (!weights) return;
    Ref<DayNightManager> dayNight = DayNightManager::GetInstance();
    // Without a day-night manager it counts as full day: night loops fall silent and day loops
    // play at f.
    ApplyAmbience(*weights, dayNight ? dayNight->GetNormalizedSunIntensity() : 1.0f);
}

ENGINE_REFLECT_DEFINE(AmbienceGroup, "AmbienceGroup", Field("zoneIndex", &AmbienceGroup::zoneIndex),
                      Field("daySources", &AmbienceGroup::daySources), Field("nightSources", &AmbienceGroup::nightSources),
                      Field("volume", &AmbienceGroup::volume));
// ambienceActive and fades are run-time state and are not among the reflected fields.
ENGINE_REFLECT_DEFINE(AudioManager, "AudioManager", Base<MonoBehaviour>(), Field("mixer", &AudioManager::mixer),
                      Field("gameplaySnapshots", &AudioManager::gameplaySnapshots),
                      Field("menuSnapshots", &AudioManager::menuSnapshots), Field("soundSource", &AudioManager::soundSource),
                      Field("oneShotSource", &AudioManager::oneShotSource), Field("musicSource", &AudioManager::musicSource),
                      Field("ambienceGroups", &AudioManager::ambienceGroups),
                      Field("auxBehaviour", &AudioManager::auxBehaviour));

}  // namespace longhaul
