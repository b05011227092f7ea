/*
 * Plays the component's clip through the shared audio helper and registers the component.
 */
#include "game/ui/UIClickSound.h"

#include "game/core/AudioHelpers.h"

namespace longhaul {

void UIClickSound::Play() { AudioHelpers::PlayOneShot(clip); }

ENGINE_REFLECT_DEFINE(UIClickSound, "UIClickSound", Base<MonoBehaviour>(), Field("clip", &UIClickSound::clip));

}  // namespace longhaul
