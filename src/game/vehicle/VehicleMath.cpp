/*
 * Scalar and vector helpers that keep no state of their own. The bias functions bend the range 0
 * to 1 by a power curve, and the signed variants mirror that curve for negative input and for b
 * above 0.5. A caller that repeats the same b passes in a BiasCache, which spares the logarithm.
 * The interpolations work on t = (x - x0) / (x1 - x0) without clamping, so x0 and x1 must differ.
 * Colour parsing tries the name table first and then reads hex digits.
 */
#include "game/vehicle/VehicleMath.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace longhaul {

namespace {

// The factor is -1 / ln 2, so the result is the power that takes 0.5 to b. For b = 0.25 it is 2,
// and 0.5 squared is 0.25.
float BiasExponent(float b) { return -1.4427f * std::log(b); }

float BiasWith(float x, float b, float exponent) {
    // The ends are settled before pow, so 0 and 1 map exactly to themselves whatever b is.
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    if (b <= 0.0f) return 0.0f;
    if (b >= 1.0f) return 1.0f;
    if (b == 0.5f) return x;
    return std::pow(x, exponent);
}

// Built on the first call and shared afterwards. Keys are matched exactly, so "Red" is not found.
const std::unordered_map<std::string, Color>& ColourTable() {
    static const std::unordered_map<std::string, Color> table = {
        {"red", Color(1, 0, 0, 1)},
        {"green", Color(0, 1, 0, 1)},
        {"blue", Color(0, 0, 1, 1)},
        {"white", Color(1, 1, 1, 1)},
        {"black", Color(0, 0, 0, 1)},
        {"yellow", Color(1, 0.92156863f, 0.015686275f, 1)},
        {"cyan", Color(0, 1, 1, 1)},
        {"magenta", Color(1, 0, 1, 1)},
        {"grey", Color(0.5f, 0.5f, 0.5f, 1)},
        {"gray", Color(0.5f, 0.5f, 0.5f, 1)},
        {"clear", Color(0, 0, 0, 0)},
    };
    return table;
}

}  // namespace

float VehicleMath::BiasUncached(float x, float b) {
    // The 0 passed for b outside 0 to 1 is a filler: BiasWith returns before it uses the exponent,
    // and the logarithm is not taken of such a b.
    return BiasWith(x, b, (b > 0.0f && b < 1.0f) ? BiasExponent(b) : 0.0f);
}

float VehicleMath::Bias(float x, float b, BiasCache& cache) {
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    if (b <= 0.0f) return 0.0f;
    if (b >= 1.0f) return 1.0f;
    if (b == 0.5f) return x;
    // Both fields change together, so the exponent belongs to lastBias. The checks above let only
    // b strictly between 0 and 1 get here, which the initial -1 cannot equal.
    if (b != cache.lastBias) {
        cache.lastExponent = BiasExponent(b);
        cache.lastBias = b;
    }
    return std::pow(x, cache.lastExponent);
}

float VehicleMath::BiasCurve(float x, float b, BiasCache& cache) {
    const float a = std::fabs(x);
    // Above 0.5 the curve is the one for 1 - b turned about the middle: b = 0.75 at a = 0.5 gives
    // 1 - Bias(0.5, 0.25) = 0.75. The cache then holds 1 - b as its key.
    const float d = b <= 0.5f ? Bias(a, b, cache) : 1.0f - Bias(1.0f - a, 1.0f - b, cache);
    return x < 0.0f ? -d : d;
}

float VehicleMath::BiasCurveUncached(float x, float b) {
    const float a = std::fabs(x);
    const float d = b <= 0.5f ? BiasUncached(a, b) : 1.0f - BiasUncached(1.0f - a, 1.0f - b);
    return x < 0.0f ? -d : d;
}

float VehicleMath::WrapAngle180(float degrees) {
    const float r = std::fmod(degrees, 360.0f);
    // 270 becomes -90, while -270 stays -270.
    return r > 180.0f ? r - 360.0f : r;
}

float VehicleMath::WrapAngle360(float degrees) {
    const float r = std::fmod(degrees, 360.0f);
    // -90 becomes 270, and 725 becomes 5.
    return r < 0.0f ? r + 360.0f : r;
}

float VehicleMath::SignedLog(float x) {
    // Adding 1 makes the result 0 at x = 0 and keeps the logarithm from going negative.
    const float l = std::log(std::fabs(x) + 1.0f);
    return x < 0.0f ? -l : l;
}

Vector3 VehicleMath::LogCompress(Vector3 v) {
    const float m = v.magnitude();
    // A zero vector has no direction to keep and would divide by zero below.
    if (m <= 0.0f) return v;
    return v * (std::log(m + 1.0f) / m);
}

float VehicleMath::Remap(float x0, float y0, float x1, float y1, float x) {
    // Values outside x0 to x1 extrapolate. Remap(0, 10, 4, 30, 1) is 10 + 20 * 1 / 4 = 15.
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double VehicleMath::Remap(double x0, double y0, double x1, double y1, double x) {
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

float VehicleMath::SmoothStepBetween(float x0, float y0, float x1, float y1, float x) {
    // Since t is not clamped, the cubic turns back outside the interval: t = 0.25 gives a weight
    // of 0.156 for y1, but t = 2 gives -4.
    const float t = (x - x0) / (x1 - x0);
    const float t2 = t * t, t3 = t2 * t;
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3);
}

double VehicleMath::SmoothStepBetween(double x0, double y0, double x1, double y1, double x) {
    const double t = (x - x0) / (x1 - x0);
    const double t2 = t * t, t3 = t2 * t;
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3);
}

float VehicleMath::Hermite(float x0, float y0, float x1, float y1, float m0, float m1, float x) {
    // m0 and m1 are slopes per unit of t, that is, per whole interval and not per unit of x. With
    // both 0 this equals SmoothStepBetween.
    const float t = (x - x0) / (x1 - x0);
    const float t2 = t * t, t3 = t2 * t;
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3) + m0 * (t3 - 2 * t2 + t) + m1 * (t3 - t2);
}

float VehicleMath::HermiteScaled(float x0, float y0, float x1, float y1, float m0, float m1, float x) {
    // Slopes are given as multiples of three times the rise, so 1/3 at both ends yields a straight
    // line.
    const float k = 3.0f * (y1 - y0);
    return Hermite(x0, y0, x1, y1, m0 * k, m1 * k, x);
}

double VehicleMath::HermiteScaled(double x0, double y0, double x1, double y1, double m0, double m1, double x) {
    const double k = 3.0 * (y1 - y0);
    m0 *= k;
    m1 *= k;
    const double t = (x - x0) / (x1 - x0);
    const double t2 = t * t, t3 = t2 * t;
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3) + m0 * (t3 - 2 * t2 + t) + m1 * (t3 - t2);
}

void VehicleMath::DrawAxes(const Transform& t, Vector3 centre, Color colour, float size) {
    // Only the directions come from t; the lines cross at centre, and each is size long in total.
    const float h = size * 0.5f;
    for (const Vector3& axis : {t.right(), t.up(), t.forward()}) {
        Debug::DrawLine(centre - axis * h, centre + axis * h, colour);
    }
}

int VehicleMath::HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

Color VehicleMath::ParseColour(std::string_view s) {
    const auto& table = ColourTable();
    // The map is keyed by std::string, so the view is copied for the lookup.
    if (auto it = table.find(std::string(s)); it != table.end()) return it->second;
    const Color black(0, 0, 0, 1);
    if (s.empty() || s[0] != kColourPrefix) return black;
    // One digit spans 0 to 1 just as its doubled pair does: '8' gives 8/15, the same as "88" with
    // 136/255.
    const auto one = [&](size_t i) { return float(HexDigit(s[i])) / 15.0f; };
    const auto pair = [&](size_t i) { return float(HexDigit(s[i]) * 16 + HexDigit(s[i + 1])) / 255.0f; };
    // The length counts the prefix, and each case reads only indices below it. A character that is
    // no hex digit counts as 0 and does not reject the text.
    switch (s.size()) {
        case 4: return Color(one(1), one(2), one(3), 1.0f);
        case 5: return Color(one(1), one(2), one(3), one(4));
        case 7: return Color(pair(1), pair(3), pair(5), 1.0f);
        case 9: return Color(pair(1), pair(3), pair(5), pair(7));
        default: return black;
    }
}

ENGINE_REFLECT_DEFINE(BiasCache, "BiasCache", Field("lastBias", &BiasCache::lastBias),
                      Field("lastExponent", &BiasCache::lastExponent));

}  // namespace longhaul
