#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterAudioTypes() { engine::RegisterTypes<AudioMixerGroup, AudioSource>(); }

}  // namespace engine
