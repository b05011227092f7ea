/*
 * Checks and stores a rectangle of a texture as a sprite, and works out its size in world units.
 * The constructor throws on bad arguments; Create turns that into a logged error and null.
 */
#include "platform/assets/Sprite.h"

#include <stdexcept>
#include <string>

#include "platform/io/Debug.h"
#include "platform/io/NumberFormat.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

std::string Number(float value) { return NumberFormat::Shortest(value); }

std::string RectText(const Rect& r) {
    return "(" + Number(r.x) + ", " + Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + ")";
}

}  // namespace

Sprite::Sprite(Ref<Texture2D> texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
    // Tests the member because the parameter has been moved from.
    if (!texture_) throw std::invalid_argument("Sprite: no texture");
    // Written as a negation so that NaN is refused as well; in the rect test below, NaN likewise
    // makes `inside` false.
    if (!(pixelsPerUnit > 0.0f)) throw std::invalid_argument("Sprite: pixelsPerUnit must be positive");
    const bool inside = rect.x >= 0.0f && rect.y >= 0.0f && rect.width > 0.0f && rect.height > 0.0f &&
                        rect.x + rect.width <= float(texture_->width()) &&
                        rect.y + rect.height <= float(texture_->height());
    if (!inside) {
        throw std::invalid_argument("Sprite: rect " + RectText(rect) + " is empty or outside texture '" +
                                    texture_->name() + "' of " + std::to_string(texture_->width()) + "x" +
                                    std::to_string(texture_->height()));
    }
}

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit) {
    try {
        return Object::Create<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit);
    } catch (const std::invalid_argument& e) {
        // Only invalid_argument is turned into null; other exceptions reach the caller.
        Debug::LogError(e.what());
        return {};
    }
}

Bounds Sprite::bounds() const {
    const Vector3 size(rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_, 0.0f);
    // The pivot is the origin, so the centre shifts away from it: a 200x100 rect at 100 pixels per
    // unit with pivot (0, 0) has size (2, 1) and centre (1, 0.5).
    const Vector3 center((0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y, 0.0f);
    return Bounds(center, size);
}

ENGINE_REFLECT_DEFINE(Sprite, EngineType("Sprite"), Base<Object>());

}  // namespace engine
