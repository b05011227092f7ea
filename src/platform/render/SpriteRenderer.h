#pragma once
#include "platform/assets/Sprite.h"
#include "platform/math/Color.h"
#include "platform/render/Renderer.h"

namespace engine {

// Draws a sprite tinted by its colour.
class SpriteRenderer final : public Renderer {
public:
    Ref<Sprite> sprite;
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
};

ENGINE_REFLECT_DECLARE(SpriteRenderer);

}  // namespace engine
