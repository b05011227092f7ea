/*
 * Checks Matrix4x4 as a transform, as raw storage and as a projection. One table of position,
 * rotation and scale sets feeds the tests that build matrices, invert them and take them apart, so
 * a new row there is exercised by all three. Expected points come from Quaternion and Vector3
 * arithmetic instead of another matrix, which keeps the two sides independent. The remaining tests
 * cover singular input, element layout, composition order and the clip-space conventions of the
 * projections.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "MathTestUtil.h"
#include "platform/math/Matrix4x4.h"

namespace engine {
namespace {

using test::Near;
using test::SameRotation;

// The parts of one TRS matrix, with euler in degrees as Quaternion::Euler takes them.
struct TRSCase {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

// Rows should keep every scale component non-zero, since the tests expect a valid, invertible
// matrix from each. The last row mixes scales of 0.01 and 50, so its inverse holds factors of 100
// and 0.02, which strains the tolerances.
const TRSCase kTRSCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {30, 45, 60}, {1, 1, 1}},
    {{-5, 0.5f, 100}, {-80, 190, 10}, {2, 3, 0.5f}},
    {{0, -7, 2}, {0, 90, 0}, {-1, 2, 2}},  // mirrored
    {{3, 3, 3}, {45, 0, 135}, {0.01f, 50, 1}},
};

bool MatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN element fails; a plain > test would be false for
        // NaN and let it through.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    }
    return true;
}

TEST(Matrix4x4Test, TRSTransformsScaleThenRotationThenTranslation) {
    // The zero point shows the translation alone, since scale and rotation leave it where it is.
    const Vector3 points[] = {Vector3::zero, Vector3(1, -2, 0.5f), Vector3(10, 0, -3)};
    for (const TRSCase& c : kTRSCases) {
        SCOPED_TRACE(testing::PrintToString(c.euler));
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
        EXPECT_TRUE(m.ValidTRS());
        for (Vector3 p : points) {
            Vector3 expected = c.position + q * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-4f));
            // The bottom row of a TRS matrix is 0 0 0 1, so the divide by w changes nothing and
            // both point methods must agree.
            EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-4f));
            // A direction takes scale and rotation but no translation.
            EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p), 1e-4f));
        }
        // The rightmost factor acts first, so this product spells out the same order as TRS.
        EXPECT_TRUE(MatrixNear(Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale), m,
                               1e-5f));
    }
}

TEST(Matrix4x4Test, InverseRoundTripsTRSMatrices) {
    for (const TRSCase& c : kTRSCases) {
        SCOPED_TRACE(testing::PrintToString(c.euler));
        Matrix4x4 m = Matrix4x4::TRS(c.position, Quaternion::Euler(c.euler), c.scale);
        Matrix4x4 inverse = m.inverse();
        EXPECT_TRUE(MatrixNear(m * inverse, Matrix4x4::identity, 1e-4f));
        EXPECT_TRUE(MatrixNear(inverse * m, Matrix4x4::identity, 1e-4f));
        // Looser than the checks above, because the rounding error of two inversions adds up.
        EXPECT_TRUE(MatrixNear(inverse.inverse(), m, 1e-3f));
        Vector3 p(4, -1, 2);
        EXPECT_TRUE(Near(inverse.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f));
        // Rotation has determinant 1 and translation adds nothing, so the product of the scales is
        // left. The mirrored row gives -1 * 2 * 2 = -4.
        EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-3f);
    }
}

TEST(Matrix4x4Test, DecomposesTRSMatrices) {
    for (const TRSCase& c : kTRSCases) {
        SCOPED_TRACE(testing::PrintToString(c.euler));
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
        EXPECT_TRUE(Near(m.GetPosition(), c.position, 1e-6f));
        // A mirrored matrix does not record which axis was flipped: flipping x equals flipping
        // another axis plus a half turn. Its parts may therefore differ from the input, and only
        // the rebuilt matrix can be compared.
        if (c.scale.x > 0) {
            EXPECT_TRUE(SameRotation(m.rotation(), q, 1e-5f));
            EXPECT_TRUE(Near(m.lossyScale(), c.scale, 1e-4f));
        }
        // Rebuilding from the parts gives the same matrix, mirrored or not.
        EXPECT_TRUE(MatrixNear(Matrix4x4::TRS(m.GetPosition(), m.rotation(), m.lossyScale()), m, 1e-4f));
    }
}

TEST(Matrix4x4Test, ValidTRSRejectsSkewProjectionAndZeroScale) {
    Matrix4x4 skewed = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 30)) * Matrix4x4::Scale(Vector3(1, 3, 1));
    // Stretching x after the rotation tilts the axes. The first two columns become about (1.73,
    // 0.5) and (-3, 2.60), whose dot product is -3.9 instead of 0, and no single rotation and
    // scale has such columns.
    skewed = Matrix4x4::Scale(Vector3(2, 1, 1)) * skewed;
    EXPECT_FALSE(skewed.ValidTRS());
    EXPECT_FALSE(Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000).ValidTRS());
    EXPECT_FALSE(Matrix4x4::Scale(Vector3(1, 0, 1)).ValidTRS());
    EXPECT_FALSE(Matrix4x4::zero.ValidTRS());
    EXPECT_TRUE(Matrix4x4::identity.ValidTRS());
}

// Inverting a singular matrix does not throw. A result equal to zero is the signal, and it is
// unambiguous because an invertible matrix cannot have a zero inverse.
TEST(Matrix4x4Test, SingularMatricesInvertToZero) {
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero);
    EXPECT_EQ(Matrix4x4::zero.inverse(), Matrix4x4::zero);
    EXPECT_EQ(Matrix4x4::zero.determinant(), 0.0f);
    EXPECT_FLOAT_EQ(Matrix4x4::Scale(Vector3(2, 3, 4)).determinant(), 24.0f);
    EXPECT_TRUE(Matrix4x4::identity.inverse().isIdentity());
}

TEST(Matrix4x4Test, ElementsRowsAndColumns) {
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        // Each value spells its own place, row in the tens and column in the units, so a swapped
        // index shows at once.
        for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(r * 10 + c);
    }
    EXPECT_EQ(m.m03, 3.0f);
    EXPECT_EQ(m.m30, 30.0f);
    EXPECT_EQ(m.m21, 21.0f);
    // Index 1 is row 1 of column 0, hence 10. A row-major layout would give 1.
    EXPECT_EQ(m[1], 10.0f);  // column-major index
    EXPECT_EQ(m.GetRow(2), Vector4(20, 21, 22, 23));
    EXPECT_EQ(m.GetColumn(2), Vector4(2, 12, 22, 32));
    EXPECT_EQ(m.transpose().GetRow(2), m.GetColumn(2));
    m.SetRow(1, Vector4(-1, -2, -3, -4));
    // The order matters: row 1 and column 3 share an element, so this call replaces the -4 just
    // written with 8.
    m.SetColumn(3, Vector4(7, 8, 9, 10));
    EXPECT_EQ(m.GetRow(1), Vector4(-1, -2, -3, 8));
    EXPECT_EQ(m(3, 3), 10.0f);
    EXPECT_THROW(m(4, 0), std::out_of_range);
    EXPECT_THROW(m(0, -1), std::out_of_range);
    EXPECT_THROW(m[16], std::out_of_range);
    EXPECT_THROW(m.GetRow(4), std::out_of_range);
    EXPECT_THROW(m.SetColumn(-1, Vector4::zero), std::out_of_range);
}

TEST(Matrix4x4Test, ProductsComposeAndMultiplyPointDivides) {
    Matrix4x4 a = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), Vector3(2, 2, 2));
    Matrix4x4 b = Matrix4x4::TRS(Vector3(-4, 0, 1), Quaternion::Euler(0, 90, 0), Vector3(1, 3, 1));
    Vector3 p(0.5f, -1, 2);
    // a * b applies b first and then a.
    EXPECT_TRUE(Near((a * b).MultiplyPoint3x4(p), a.MultiplyPoint3x4(b.MultiplyPoint3x4(p)), 1e-4f));
    Vector4 v = a * Vector4(p.x, p.y, p.z, 1);
    EXPECT_TRUE(Near(Vector3(v), a.MultiplyPoint3x4(p), 1e-5f));

    Matrix4x4 projective = Matrix4x4::identity;
    // Makes w equal 2 for every point, so MultiplyPoint halves (2, 4, 6) while MultiplyPoint3x4
    // ignores the bottom row.
    projective.m33 = 2.0f;
    EXPECT_EQ(projective.MultiplyPoint(Vector3(2, 4, 6)), Vector3(1, 2, 3));
    EXPECT_EQ(projective.MultiplyPoint3x4(Vector3(2, 4, 6)), Vector3(2, 4, 6));
    EXPECT_EQ(Matrix4x4::Translate(Vector3(1, 1, 1)).MultiplyVector(Vector3(2, 4, 6)), Vector3(2, 4, 6));
}

TEST(Matrix4x4Test, PerspectiveMapsTheFrustumToClipSpace) {
    float fov = 60, aspect = 2, zNear = 0.5f, zFar = 100;
    Matrix4x4 m = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
    float halfHeight = std::tan(fov * Mathf::Deg2Rad / 2);
    // The camera looks down -z.
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3(0, 0, -zNear)), Vector3(0, 0, -1), 1e-5f));
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3(0, 0, -zFar)), Vector3(0, 0, 1), 1e-4f));
    // At distance 10 the view is 10 * tan(30) = 5.77 high on each side and twice that wide, so
    // this corner must land on (1, 1).
    Vector3 corner = m.MultiplyPoint(Vector3(aspect * halfHeight * 10, halfHeight * 10, -10));
    EXPECT_TRUE(Near(Vector2(corner), Vector2(1, 1), 1e-5f));
    // These two elements make w equal to -z, the distance in front of the camera, which is what
    // the perspective divide needs.
    EXPECT_EQ(m.m32, -1.0f);
    EXPECT_EQ(m.m33, 0.0f);
}

TEST(Matrix4x4Test, OrthoMapsTheBoxToClipSpace) {
    Matrix4x4 m = Matrix4x4::Ortho(-4, 6, -1, 3, 0.1f, 50);
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3(-4, -1, -0.1f)), Vector3(-1, -1, -1), 1e-5f));
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3(6, 3, -50)), Vector3(1, 1, 1), 1e-5f));
    // The centre of the box maps to the origin: (-4 + 6) / 2 = 1, (-1 + 3) / 2 = 1 and (0.1 + 50)
    // / 2 = 25.05.
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3(1, 1, -25.05f)), Vector3(0, 0, 0), 1e-5f));
}

// Each call gives the volume no extent along some direction, which would put a zero in a divisor.
// Throwing keeps infinities out of the matrix.
TEST(Matrix4x4Test, DegenerateProjectionsThrow) {
    EXPECT_THROW(Matrix4x4::Perspective(60, 0, 0.3f, 100), std::invalid_argument);
    EXPECT_THROW(Matrix4x4::Perspective(60, 1, 5, 5), std::invalid_argument);
    EXPECT_THROW(Matrix4x4::Perspective(0, 1, 0.3f, 100), std::invalid_argument);
    EXPECT_THROW(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1), std::invalid_argument);
    EXPECT_THROW(Matrix4x4::Ortho(0, 1, 2, 2, 0, 1), std::invalid_argument);
    EXPECT_THROW(Matrix4x4::Ortho(0, 1, 0, 1, 3, 3), std::invalid_argument);
}

}  // namespace
}  // namespace engine
