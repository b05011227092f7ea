/*
 * Plays audio sources through OpenAL with a limited pool of voices. Open builds the device,
 * context and pool; after that Update does the work each frame. It sets the listener first,
 * because ranking voices by loudness needs its position, then starts, adjusts or frees voices
 * source by source, and last sweeps the pool. A source's state holds the index of its own voice
 * and the voice holds the source's instance id, so both links must change together.
 */
#include "platform/window/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/render/Camera.h"

namespace engine {

namespace {

// The engine's frame is left-handed (+z ahead), OpenAL's right-handed (-z ahead).
void ToAl(const Vector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Flipping one axis changes the handedness of points and directions alike: (1, 2, 5) becomes
    // (1, 2, -5).
    out[2] = -v.z;
}

}  // namespace

// With a range of 1 to 5, distance 3 gives 1 - 2/4 = 0.5.
float OpenAlAudio::LinearDistanceGain(float distance, float minDistance, float maxDistance) {
    // An empty or reversed range would divide by zero or less, so the gain becomes a step. The
    // negated test also sends NaN limits here.
    if (!(maxDistance > minDistance)) return distance <= minDistance ? 1.0f : 0.0f;
    const float d = std::clamp(distance, minDistance, maxDistance);
    return 1.0f - (d - minDistance) / (maxDistance - minDistance);
}

// Each early return destroys the partly built object, and the destructor releases whatever was
// already opened.
std::unique_ptr<OpenAlAudio> OpenAlAudio::Open(std::string& error) {
    std::unique_ptr<OpenAlAudio> audio(new OpenAlAudio());
    audio->device_ = alcOpenDevice(nullptr);
    if (!audio->device_) {
        error = "no sound device";
        return nullptr;
    }
    audio->context_ = alcCreateContext(audio->device_, nullptr);
    if (!audio->context_ || !alcMakeContextCurrent(audio->context_)) {
        error = "the sound device gave no context";
        return nullptr;
    }
    // This is the model LinearDistanceGain computes, so voices are ranked by about the loudness
    // OpenAL gives them.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    audio->voices_.reserve(kVoices);
    for (int i = 0; i < kVoices; ++i) {
        ALuint source = 0;
        // Clears an older error, so that the check below concerns this source alone.
        alGetError();
        alGenSources(1, &source);
        // A device may offer fewer voices than asked for; the pool then keeps those it got.
        if (alGetError() != AL_NO_ERROR) break;
        audio->voices_.push_back({source});
    }
    if (audio->voices_.empty()) {
        error = "the sound device gave no voices";
        return nullptr;
    }
    return audio;
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, both deletions
// need the context current, and a context must not be current when destroyed. The device closes
// last.
OpenAlAudio::~OpenAlAudio() {
    if (context_) {
        for (const Voice& voice : voices_) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
        }
        for (const auto& [id, buffer] : buffers_) {
            if (buffer) alDeleteBuffers(1, &buffer);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
}

std::string OpenAlAudio::deviceName() const {
    const ALCchar* name = device_ ? alcGetString(device_, ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

int OpenAlAudio::activeVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.owner != 0; }));
}

bool OpenAlAudio::Sounding(const AudioSource& source) const {
    const auto found = sources_.find(source.GetInstanceID());
    return found != sources_.end() && found->second.voice >= 0;
}

// The map entry is made before any check and starts at 0. A clip that fails keeps that 0, so later
// calls return it at once without converting or logging again.
uint32_t OpenAlAudio::BufferFor(const AudioClip& clip) {
    const auto found = buffers_.find(clip.GetInstanceID());
    if (found != buffers_.end()) return found->second;
    uint32_t& buffer = buffers_[clip.GetInstanceID()];
    if (clip.channels() != 1 && clip.channels() != 2) {
        Debug::LogError("The sound clip '" + clip.name() + "' has " + std::to_string(clip.channels()) +
                        " channels; only mono and stereo clips play");
        return buffer;
    }
    // The sample count is per channel: 100 stereo samples need 200 floats.
    std::vector<float> samples(std::size_t(clip.samples()) * std::size_t(clip.channels()));
    if (!clip.GetData(samples, 0)) return buffer;
    std::vector<int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Clamping keeps loud samples from wrapping round in 16 bits: 1.5 becomes 32767, as 1.0
        // does. NaN and infinity become silence.
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = int16_t(std::lround(s * 32767.0f));
    }
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, clip.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(pcm.size() * sizeof(int16_t)), clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Debug::LogError("The sound clip '" + clip.name() + "' could not be loaded into the sound device");
        return buffer;
    }
    buffer = id;
    return buffer;
}

// The gain after distance, used only to rank voices. The listener is stored in OpenAL's frame,
// hence the negated z. At distance 3 with a range of 1 to 5, volume 0.8 is heard at 0.4.
float OpenAlAudio::HeardGain(const AudioSource& source, float volume) const {
    if (!(source.spatialBlend > 0.0f)) return volume;
    const Vector3 p = source.transform()->position();
    const float dx = p.x - listener_[0], dy = p.y - listener_[1], dz = -p.z - listener_[2];
    return volume * LinearDistanceGain(std::sqrt(dx * dx + dy * dy + dz * dz), source.minDistance, source.maxDistance);
}

int OpenAlAudio::TakeVoice(float gain) {
    int quietest = -1;
    for (int i = 0; i < int(voices_.size()); ++i) {
        if (voices_[i].owner == 0) return i;
        if (quietest < 0 || voices_[i].gain < voices_[quietest].gain) quietest = i;
    }
    // On equal gain the newcomer loses, so equally loud sounds do not keep cutting each other off.
    // An empty pool also ends here.
    if (quietest < 0 || voices_[quietest].gain >= gain) return -1;
    // Freeing also resets the old owner's voice index; otherwise that source would go on steering
    // a voice it has lost.
    FreeVoice(quietest);
    return quietest;
}

void OpenAlAudio::FreeVoice(int index) {
    Voice& voice = voices_[index];
    alSourceStop(voice.source);
    // OpenAL accepts a buffer change only on a source that is not playing or paused, hence the
    // stop first.
    alSourcei(voice.source, AL_BUFFER, 0);
    // One-shots are not recorded in their source's state, so freeing one must leave the source's
    // own voice linked.
    if (!voice.oneShot) {
        const auto owner = sources_.find(voice.owner);
        if (owner != sources_.end() && owner->second.voice == index) owner->second.voice = -1;
    }
    voice.owner = 0;
    voice.gain = 0.0f;
}

void OpenAlAudio::PlaceVoice(Voice& voice, const AudioSource& source, float volume) {
    voice.positional = source.spatialBlend > 0.0f;
    voice.gain = HeardGain(source, volume);
    // OpenAL applies the distance itself, so it gets the plain volume; sending voice.gain would
    // attenuate twice.
    alSourcef(voice.source, AL_GAIN, volume);
    if (voice.positional) {
        float position[3];
        ToAl(source.transform()->position(), position);
        // Keeps the reference distance above 0 and, below, the maximum no smaller than it: a
        // minimum of 0 becomes 0.001.
        const float reference = std::max(source.minDistance, 1e-3f);
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(voice.source, AL_POSITION, position);
        alSourcef(voice.source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(voice.source, AL_MAX_DISTANCE, std::max(source.maxDistance, reference));
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // A relative position of zero puts the sound at the listener. All these values are set
        // again because the voice may have been positional before.
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(voice.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

void OpenAlAudio::StartVoice(int index, const AudioSource& source, const AudioClip& clip, float volume, float pitch,
                             bool loop, bool oneShot) {
    Voice& voice = voices_[index];
    alSourceStop(voice.source);
    const uint32_t buffer = BufferFor(clip);
    // Without a buffer the voice goes back to the pool. A caller that stored the index must check
    // the owner afterwards.
    if (!buffer) {
        voice.owner = 0;
        return;
    }
    voice.owner = source.GetInstanceID();
    voice.oneShot = oneShot;
    alSourcei(voice.source, AL_BUFFER, ALint(buffer));
    alSourcei(voice.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // OpenAL needs a pitch above 0, so zero and negative values play at 0.01.
    alSourcef(voice.source, AL_PITCH, std::max(pitch, 0.01f));
    PlaceVoice(voice, source, volume);
    alSourcePlay(voice.source);
}

void OpenAlAudio::Update() {
    // Without a main camera the listener stays where it was last.
    if (Ref<Camera> camera = Camera::main()) {
        const Ref<Transform> t = camera->transform();
        ToAl(t->position(), listener_);
        float orientation[6];
        ToAl(t->forward(), orientation);
        ToAl(t->up(), orientation + 3);
        alListenerfv(AL_POSITION, listener_);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    // Sources not met in the loop below keep false, which marks them as gone for the sweep at the
    // end.
    for (auto& [id, state] : sources_) state.seen = false;

    for (const Ref<AudioSource>& source : Object::FindObjectsOfType<AudioSource>(true)) {
        const auto [entry, fresh] = sources_.try_emplace(source->GetInstanceID());
        SourceState& state = entry->second;
        state.seen = true;
        const std::vector<AudioPlayRecord>& plays = source->plays();
        if (!source->isActiveAndEnabled()) {
            // Silent while disabled; enabled again, a playing source starts over.
            if (state.voice >= 0) FreeVoice(state.voice);
            // Requests made while disabled count as handled, so they do not all sound when the
            // source is enabled again.
            state.seenPlays = plays.size();
            state.active = false;
            continue;
        }

        // New requests since the last frame: one-shots get voices of their own, a Play restarts.
        bool restart = (fresh || !state.active) && source->isPlaying();
        state.active = true;
        // With 3 requests seen and 5 recorded, only records 3 and 4 are handled. Several plain
        // plays in one frame make a single restart.
        for (std::size_t i = state.seenPlays; i < plays.size(); ++i) {
            const AudioPlayRecord& play = plays[i];
            if (!play.oneShot) {
                restart = true;
                continue;
            }
            if (!play.clip) continue;
            const float volume = std::clamp(play.volume, 0.0f, 1.0f) * source->GroupGain();
            // May take this source's own voice; state.voice is then -1 and the restart below looks
            // for another. A one-shot that gets no voice is dropped, not queued.
            const int voice = TakeVoice(HeardGain(*source, volume));
            if (voice >= 0) StartVoice(voice, *source, *play.clip, volume, play.pitch, false, true);
        }
        state.seenPlays = plays.size();

        if (!source->clip || !(source->isPlaying() || source->isPaused())) {
            if (state.voice >= 0) FreeVoice(state.voice);
            continue;
        }
        const float volume = source->MixedVolume();
        if (restart) {
            if (state.voice < 0) state.voice = TakeVoice(HeardGain(*source, volume));
            if (state.voice >= 0) {
                StartVoice(state.voice, *source, *source->clip, volume, source->pitch, source->loop, false);
                // StartVoice gave the voice back because the clip has no buffer, so the link must
                // go too.
                if (voices_[state.voice].owner == 0) state.voice = -1;
            }
        }
        if (state.voice < 0) continue;
        Voice& voice = voices_[state.voice];
        ALint playState = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &playState);
        if (playState == AL_STOPPED) {  // a clip that does not loop has ended
            FreeVoice(state.voice);
            continue;
        }
        // Looping, pitch and volume are sent every frame, so changes to a playing source are
        // heard.
        alSourcei(voice.source, AL_LOOPING, source->loop ? AL_TRUE : AL_FALSE);
        alSourcef(voice.source, AL_PITCH, std::max(source->pitch, 0.01f));
        PlaceVoice(voice, *source, volume);
        if (source->isPaused() && playState == AL_PLAYING) alSourcePause(voice.source);
        // Resumes only from pause: alSourcePlay on a voice already playing would start it from the
        // beginning.
        if (!source->isPaused() && playState == AL_PAUSED) alSourcePlay(voice.source);
    }

    // Voices of sources destroyed or disabled, and one-shots that have ended, go back to the pool.
    for (int i = 0; i < int(voices_.size()); ++i) {
        Voice& voice = voices_[i];
        if (voice.owner == 0) continue;
        const auto owner = sources_.find(voice.owner);
        bool free = owner == sources_.end() || !owner->second.seen || !owner->second.active;
        // Only one-shots are asked for their state here; the loop above has already dealt with
        // sources' own voices that ended.
        if (!free && voice.oneShot) {
            ALint playState = AL_STOPPED;
            alGetSourcei(voice.source, AL_SOURCE_STATE, &playState);
            free = playState == AL_STOPPED;
        }
        if (free) FreeVoice(i);
    }
    std::erase_if(sources_, [](const auto& entry) { return !entry.second.seen; });
}

}  // namespace engine
