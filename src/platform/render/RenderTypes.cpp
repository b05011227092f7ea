/*
 * Hands the module's reflected enums, records, components and effects to the type registry in
 * several explicit lists. The ENGINE_REFLECT_DEFINE lines in the render files describe a type;
 * naming it here is how this function registers it, so a new render type has to be added to one of
 * the lists as well.
 */
#include "platform/render/RenderTypes.h"

#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/ColorGradingEffect.h"
#include "platform/render/LODGroup.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Skybox.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace engine {

void RegisterRenderTypes() {
    // Nested types such as ParticleSystem::MainModule are listed in their own right, beside the
    // type they are nested in.
    engine::RegisterTypes<ShadowCastingMode, MeshFilter, Renderer, MeshRenderer, LineRenderer, SpriteRenderer, LOD, LODGroup,
                          CameraClearFlags, DepthTextureMode, Camera, RenderTexture, ParticleSystem::MainModule,
                          ParticleSystem::EmissionModule, ParticleSystem, ParticleEmitter, LensFlare, Animator>();
    engine::RegisterTypes<AnimatorState, AnimatorTransition>();
    engine::RegisterTypes<ParticleColorOverLifetime, ParticleSizeOverLifetime, ParticleSystem::ShapeModule,
                          ParticleRenderMode, ParticleSystemRenderer>();
    engine::RegisterTypes<LightType, Light, ReflectionProbe>();
    engine::RegisterTypes<TextAlignment, TextMesh>();
    engine::RegisterTypes<Skybox, ColorGradingEffect>();
}

}  // namespace engine
