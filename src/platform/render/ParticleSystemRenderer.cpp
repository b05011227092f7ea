/*
 * Registers the two particle render modes by name, then the renderer's material, mode and the two
 * scales used for stretched particles, with the reflection system on top of the Behaviour base.
 */
#include "platform/render/ParticleSystemRenderer.h"

namespace engine {

ENGINE_REFLECT_DEFINE(ParticleRenderMode, "ParticleRenderMode", Enumerator("Billboard", ParticleRenderMode::Billboard),
                      Enumerator("Stretch", ParticleRenderMode::Stretch));
ENGINE_REFLECT_DEFINE(ParticleSystemRenderer, "ParticleSystemRenderer", Base<Behaviour>(),
                      Field("material", &ParticleSystemRenderer::material),
                      Field("renderMode", &ParticleSystemRenderer::renderMode),
                      Field("lengthScale", &ParticleSystemRenderer::lengthScale),
                      Field("velocityScale", &ParticleSystemRenderer::velocityScale));

}  // namespace engine
