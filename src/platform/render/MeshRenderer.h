#pragma once
#include "platform/render/Renderer.h"

namespace engine {

// Draws the mesh of the MeshFilter on its game object; its bounds are that mesh's.
class MeshRenderer final : public Renderer {
protected:
    bool LocalBounds(Bounds& local) const override;
};

ENGINE_REFLECT_DECLARE(MeshRenderer);

}  // namespace engine
