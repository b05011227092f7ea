#pragma once
// An axis-aligned 2D rectangle given by its minimum corner and size.
#include "platform/math/Vector3.h"

namespace engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
    constexpr Rect(Vector2 position, Vector2 size) : Rect(position.x, position.y, size.x, size.y) {}

    static const Rect zero;

    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    // Moving one edge keeps the opposite edge in place.
    constexpr void SetXMin(float value) { float oldXMax = xMax(); x = value; width = oldXMax - x; }
    constexpr void SetYMin(float value) { float oldYMax = yMax(); y = value; height = oldYMax - y; }
    constexpr void SetXMax(float value) { width = value - x; }
    constexpr void SetYMax(float value) { height = value - y; }

    constexpr Vector2 position() const { return {x, y}; }
    constexpr void SetPosition(Vector2 value) { x = value.x; y = value.y; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr void SetSize(Vector2 value) { width = value.x; height = value.y; }
    // Moving the centre keeps the size.
    constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    constexpr void SetCenter(Vector2 value) { x = value.x - width / 2.0f; y = value.y - height / 2.0f; }
    constexpr Vector2 min() const { return {xMin(), yMin()}; }
    constexpr void SetMin(Vector2 value) { SetXMin(value.x); SetYMin(value.y); }
    constexpr Vector2 max() const { return {xMax(), yMax()}; }
    constexpr void SetMax(Vector2 value) { SetXMax(value.x); SetYMax(value.y); }

    // Inside, including the min edges and excluding the max edges. With allowInverse a negative
    // width or height counts as its mirror.
    constexpr bool Contains(Vector2 point, bool allowInverse = false) const {
        Rect r = allowInverse ? Normalized() : *this;
        return point.x >= r.xMin() && point.x < r.xMax() && point.y >= r.yMin() && point.y < r.yMax();
    }
    constexpr bool Contains(Vector3 point, bool allowInverse = false) const {
        return Contains(Vector2(point.x, point.y), allowInverse);
    }
    // True when the interiors overlap (touching edges do not count).
    constexpr bool Overlaps(Rect other, bool allowInverse = false) const {
        Rect a = allowInverse ? Normalized() : *this;
        Rect b = allowInverse ? other.Normalized() : other;
        return b.xMax() > a.xMin() && b.xMin() < a.xMax() && b.yMax() > a.yMin() && b.yMin() < a.yMax();
    }

    friend constexpr bool operator==(Rect a, Rect b) = default;

private:
    // The same area with a non-negative width and height.
    constexpr Rect Normalized() const {
        return MinMaxRect(Mathf::Min(xMin(), xMax()), Mathf::Min(yMin(), yMax()), Mathf::Max(xMin(), xMax()),
                          Mathf::Max(yMin(), yMax()));
    }
};

inline constexpr Rect Rect::zero{};

}  // namespace engine
