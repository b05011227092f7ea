/*
 * Gathers the mixer, source and listener classes into one RegisterTypes call, so callers need not
 * name them.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterAudioTypes() { engine::RegisterTypes<AudioMixerGroup, AudioMixerSnapshot, AudioMixer, AudioSource, AudioListener>(); }

}  // namespace engine
