/*
 * Converts between RGB and hue, saturation and value, and registers both colour types for
 * reflection. Both directions treat the hue circle as six sectors of 1/6 each, so a hue from one
 * can be passed to the other.
 */
#include "platform/math/Color.h"

#include <cmath>
#include "platform/reflect/Reflect.h"

namespace engine {

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    Color result(v, v, v, 1.0f);
    if (s != 0.0f) {
        float sector = h * 6.0f;
        float f = sector - std::floor(sector);
        float p = v * (1.0f - s);
        float q = v * (1.0f - s * f);
        float t = v * (1.0f - s * (1.0f - f));
        // Repeat wraps the hue, and % 6 folds a result rounded up to 6 back to sector 0. Hue -0.25
        // gives sector -1.5, f 0.5 and case 4.
        switch (Mathf::FloorToInt(Mathf::Repeat(sector, 6.0f)) % 6) {
            case 0: result = {v, t, p}; break;
            case 1: result = {q, v, p}; break;
            case 2: result = {p, v, t}; break;
            case 3: result = {p, q, v}; break;
            case 4: result = {t, p, v}; break;
            default: result = {v, p, q}; break;
        }
    }
    if (!hdr) {
        result.r = Mathf::Clamp01(result.r);
        result.g = Mathf::Clamp01(result.g);
        result.b = Mathf::Clamp01(result.b);
    }
    return result;
}

void Color::RGBToHSV(Color rgb, float& h, float& s, float& v) {
    float max = rgb.maxColorComponent();
    float min = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
    float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    // Greys have no hue, and the divisions below need a non-zero delta.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    if (max == rgb.r) {
        h = (rgb.g - rgb.b) / delta;
    } else if (max == rgb.g) {
        h = 2.0f + (rgb.b - rgb.r) / delta;
    } else {
        h = 4.0f + (rgb.r - rgb.g) / delta;
    }
    h /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, which wraps to about
    // 0.917.
    if (h < 0.0f) h += 1.0f;
}

ENGINE_REFLECT_DEFINE(Color, EngineType("Color"), Field("r", &Color::r), Field("g", &Color::g), Field("b", &Color::b), Field("a", &Color::a));

ENGINE_REFLECT_DEFINE(Color32, EngineType("Color32"), Field("r", &Color32::r), Field("g", &Color32::g), Field("b", &Color32::b),
               Field("a", &Color32::a));

}  // namespace engine
