/*
 * Describes the sprite renderer's sprite and colour to reflection, on top of Renderer's own
 * members.
 */
#include "platform/render/SpriteRenderer.h"

namespace engine {

ENGINE_REFLECT_DEFINE(SpriteRenderer, "SpriteRenderer", Base<Renderer>(),
                      Field("sprite", &SpriteRenderer::sprite), Field("color", &SpriteRenderer::color));

}  // namespace engine
