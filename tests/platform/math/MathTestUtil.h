/*
 * Makes failed maths tests readable and lets them compare with a tolerance. The PrintTo overloads
 * write out the components, and the comparisons use them through PrintToString for their messages.
 * A comparison returns an AssertionResult, so it goes inside EXPECT_TRUE and a failure shows both
 * values.
 */
#pragma once
// Printers and tolerant comparisons for the maths types.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector4.h"

namespace engine {

// The overloads stand in the namespace of the types themselves because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(Vector2 v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(Vector3 v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(Vector4 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(Quaternion q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(Color c, std::ostream* os) {
    *os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// The channels are bytes, which a stream would write as characters, so they are widened to int
// first.
inline void PrintTo(Color32 c, std::ostream* os) {
    *os << "RGBA32(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

namespace test {

// Every component within `tolerance`.
template <class V>
::testing::AssertionResult Near(V actual, V expected, float tolerance = 1e-4f) {
    // The number of components comes from the size, 16 / 4 = 4 for a Vector4, so V must hold
    // nothing but floats and allow indexing.
    for (int i = 0; i < static_cast<int>(sizeof(V) / sizeof(float)); ++i) {
        // Written as a negated <= so that NaN fails; with a plain > it would pass.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << ::testing::PrintToString(actual) << " is not within " << tolerance << " of "
                   << ::testing::PrintToString(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether two quaternions turn vectors the same way (q and -q do).
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float tolerance = 1e-5f) {
    // Expects unit quaternions, whose dot product is the cosine of half the angle between them.
    // The default tolerance of 1e-5 therefore allows about 0.5 degrees, far more than the number
    // suggests.
    if (std::fabs(Quaternion::Dot(actual, expected)) > 1.0f - tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not the rotation "
                                         << ::testing::PrintToString(expected);
}

// Each angle in degrees within `tolerance` of the expected one, modulo 360.
inline ::testing::AssertionResult SameAngles(Vector3 actual, Vector3 expected, float tolerance = 1e-2f) {
    for (int i = 0; i < 3; ++i) {
        // The remainder lies between -180 and 180, so 359.995 against 0 differs by 0.005 and not
        // by nearly a full turn.
        float diff = std::fabs(std::remainder(actual[i] - expected[i], 360.0f));
        if (!(diff <= tolerance)) {
            return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " are not the angles "
                                                 << ::testing::PrintToString(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
}  // namespace engine
