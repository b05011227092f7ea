/*
 * Describes the skybox behaviour and its material field to the reflection system.
 */
#include "platform/render/Skybox.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Skybox, "Skybox", Base<Behaviour>(), Field("material", &Skybox::material));

}  // namespace engine
