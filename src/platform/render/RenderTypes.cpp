#include "platform/render/RenderTypes.h"

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace engine {

void RegisterRenderTypes() {
    engine::RegisterTypes<ShadowCastingMode, MeshFilter, Renderer, MeshRenderer>();
}

}  // namespace engine
