#pragma once
// Shaping curves, interpolations, angle wrapping and colour parsing for the wheel-collider
// vehicles and their effects.
#include <string_view>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Remembers the exponent of the last bias so that repeated calls skip the logarithm.
struct BiasCache {
    float lastBias = -1.0f;  // -1: none yet
    float lastExponent = 0.0f;
};

class VehicleMath {
public:
    // Colour texts start with this character, followed by 3, 4, 6 or 8 hex digits.
    static constexpr char kColourPrefix = '#';

    static float BiasUncached(float x, float b);
    static float Bias(float x, float b, BiasCache& cache);
    // Signed: shapes |x| and keeps the sign; b = 0.5 returns x.
    static float BiasCurve(float x, float b, BiasCache& cache);
    static float BiasCurveUncached(float x, float b);

    // Remainder by 360 with the sign of the dividend, then r - 360 above 180 (negative inputs
    // are left as the remainder gives them).
    static float WrapAngle180(float degrees);
    static float WrapAngle360(float degrees);

    static float SignedLog(float x);
    static Vector3 LogCompress(Vector3 v);
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float Remap(float x0, float y0, float x1, float y1, float x);
    static double Remap(double x0, double y0, double x1, double y1, double x);
    static float SmoothStepBetween(float x0, float y0, float x1, float y1, float x);
    static double SmoothStepBetween(double x0, double y0, double x1, double y1, double x);
    static float Hermite(float x0, float y0, float x1, float y1, float m0, float m1, float x);
    static float HermiteScaled(float x0, float y0, float x1, float y1, float m0, float m1, float x);
    static double HermiteScaled(double x0, double y0, double x1, double y1, double m0, double m1, double x);

    static void DrawAxes(const Transform& t, Vector3 centre, Color colour, float size);

    // 0-15 for hex digits, 0 for anything else.
    static int HexDigit(char c);
    // A colour name of the table, or the prefix with 3, 4, 6 or 8 hex digits; black otherwise.
    static Color ParseColour(std::string_view s);
};

ENGINE_REFLECT_DECLARE(BiasCache);

}  // namespace longhaul
