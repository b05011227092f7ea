/*
 * Holds a float colour and a byte colour that convert into each other implicitly. Arithmetic on
 * Color leaves the channels unclamped, so clamping happens where a Color32 is built or blended.
 * Both types blend through their own LerpUnclamped, with Lerp clamping t first.
 */
#pragma once
// Colours: Color holds float channels (0..1, more for HDR), Color32 holds bytes.
#include <cstdint>

#include "platform/math/Vector4.h"

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Alpha stays 0 here, so Color() is transparent black, while the constructor taking channels
    // defaults to opaque.
    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
    // Implicit both ways with the operator below, so a Color can stand where a Vector4 is
    // expected, with r, g, b, a as x, y, z, w.
    constexpr Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr operator Vector4() const { return {r, g, b, a}; }

    // Declared here and defined after the struct, because a constexpr object of type Color needs
    // the complete type.
    static const Color red;
    static const Color green;
    static const Color blue;
    static const Color white;
    static const Color black;
    static const Color yellow;
    static const Color cyan;
    static const Color magenta;
    static const Color gray;
    static const Color grey;
    static const Color clear;

    // Returns a reference, so writing through it changes the colour.
    constexpr float& operator[](int index) {
        switch (index) {
            case 0: return r;
            case 1: return g;
            case 2: return b;
            case 3: return a;
            default: throw std::out_of_range("Color index out of range");
        }
    }
    // The cast reuses the switch above; the channel is read and returned by value, so the const
    // object is not modified.
    constexpr float operator[](int index) const { return const_cast<Color&>(*this)[index]; }

    // Perceived brightness.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // The largest of r, g and b.
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Alpha is scaled too: an opaque colour times 0.5 ends with alpha 0.5.
    friend constexpr Color operator*(Color c, float d) { return {c.r * d, c.g * d, c.b * d, c.a * d}; }
    friend constexpr Color operator*(float d, Color c) { return c * d; }
    friend constexpr Color operator/(Color c, float d) { return {c.r / d, c.g / d, c.b / d, c.a / d}; }
    friend constexpr bool operator==(Color x, Color y) { return Vector4(x) == Vector4(y); }

    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // A t outside 0..1 extrapolates: a channel going from 0.2 to 0.6 reaches 1.0 at t = 2.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) { return x + (y - x) * t; }

    // Hue, saturation and value in 0..1 (hue wraps). Without hdr the result is clamped to 0..1.
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);
    // Value is the largest channel, so HDR input can give more than 1. Alpha is ignored, and
    // greys, black included, give hue 0 and saturation 0.
    static void RGBToHSV(Color rgb, float& h, float& s, float& v);
};

inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
// Not (1, 1, 0): green is slightly below full and blue slightly above zero.
inline constexpr Color Color::yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : r(r), g(g), b(b), a(a) {}
    // Each channel clamped to 0..1, times 255, truncated (0.999 -> 254); NaN gives 0.
    constexpr Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    // Dividing by 255 makes byte 255 exactly 1.0.
    constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    friend constexpr bool operator==(Color32 x, Color32 y) = default;

    // Channels blended and truncated; t clamped.
    static constexpr Color32 Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // Out-of-range results are clamped to 0..255.
    static constexpr Color32 LerpUnclamped(Color32 x, Color32 y, float t) {
        return {Blend(x.r, y.r, t), Blend(x.g, y.g, t), Blend(x.b, y.b, t), Blend(x.a, y.a, t)};
    }

private:
    static constexpr uint8_t ToByte(float channel) {
        // The test is false for NaN as well as for negatives, so neither reaches the cast, which
        // is undefined for values a byte can't hold. 0.5 becomes 127.5 and is stored as 127.
        return channel > 0.0f ? static_cast<uint8_t>(Mathf::Min(channel, 1.0f) * 255.0f) : 0;
    }
    static constexpr uint8_t Blend(uint8_t x, uint8_t y, float t) {
        // The bytes promote to int, so the difference may be negative: 200 to 100 at t = 0.25
        // gives 175.
        float value = x + (y - x) * t;
        return value > 0.0f ? static_cast<uint8_t>(Mathf::Min(value, 255.0f)) : 0;
    }
};

}  // namespace engine
