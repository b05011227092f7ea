#pragma once
#include "platform/assets/Texture2D.h"
#include "platform/core/Object.h"
#include "platform/math/Bounds.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace engine {

// A rectangle of a texture placed in the world: `pixelsPerUnit` texture pixels make one unit,
// and the pivot is the sprite's origin.
class Sprite : public Object {
public:
    // `pivot` is normalised within the rect ((0.5, 0.5) is the centre). Throws
    // std::invalid_argument for a null texture, an empty rect or one outside the texture, or a
    // pixelsPerUnit that is not positive.
    Sprite(Ref<Texture2D> texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit = 100.0f);

    // As the constructor, but a bad argument logs an error and gives null.
    static Ref<Sprite> Create(Ref<Texture2D> texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit = 100.0f);

    Ref<Texture2D> texture() const { return texture_; }
    // In texture pixels.
    Rect rect() const { return rect_; }
    // The pivot in pixels from the rect's bottom-left corner.
    Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // In units, around the pivot; flat in z.
    Bounds bounds() const;

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;  // normalised
    float pixelsPerUnit_;
};

}  // namespace engine
