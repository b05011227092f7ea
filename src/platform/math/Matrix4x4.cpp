/*
 * Implements a 4x4 float matrix that acts on column vectors and keeps translation in its last
 * column. A table of member pointers maps a row and column, or a flat column-major index, to a
 * named field, so loops can treat the fields as an array. The public accessors check their indices
 * before using that table, while the internal helpers don't. The inverse and the determinant share
 * one elimination routine. Rotation and scale are read from the upper-left 3x3 part and agree to
 * put any mirroring on the x axis.
 */
#include "platform/math/Matrix4x4.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

// The fields in column-major order.
constexpr float Matrix4x4::*kElements[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Row and column must already be in 0..3. Row 1, column 2 is element 1 + 2 * 4 = 9, which is m12.
float& At(Matrix4x4& m, int row, int column) { return m.*kElements[row + column * 4]; }
float At(const Matrix4x4& m, int row, int column) { return m.*kElements[row + column * 4]; }

void CheckIndex(int index, int count, const char* what) {
    if (index < 0 || index >= count) throw std::out_of_range(std::string("Matrix4x4 ") + what + " index out of range");
}

// Gauss-Jordan elimination with partial pivoting. Returns the determinant and, when it is not
// zero, writes the inverse.
float Eliminate(const Matrix4x4& m, Matrix4x4* inverse) {
    // The left half starts as m and the right half as the identity. The row operations that turn
    // the left half into the identity turn the right half into the inverse.
    float a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = At(m, r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    }
    float determinant = 1.0f;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            // Taking the largest entry as pivot keeps rounding errors down and avoids a zero on
            // the diagonal while another row can supply a value.
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        // No usable pivot is left, so the matrix is singular; the inverse is left unwritten. The
        // test is for exact zero, so a nearly singular matrix still goes through.
        if (a[pivot][c] == 0.0f) return 0.0f;
        if (pivot != c) {
            std::swap(a[pivot], a[c]);
            // Swapping two rows flips the sign of the determinant.
            determinant = -determinant;
        }
        // Copied out because dividing the row changes a[c][c] itself. The product of these pivots,
        // with the swap signs, is the determinant.
        float p = a[c][c];
        determinant *= p;
        for (float& value : a[c]) value /= p;
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0f) continue;
            // Saved first, because the loop sets a[r][c] to zero when k reaches c.
            float f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    if (inverse) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) At(*inverse, r, c) = a[r][c + 4];
        }
    }
    return determinant;
}

Vector3 Column3(const Matrix4x4& m, int column) { return {At(m, 0, column), At(m, 1, column), At(m, 2, column)}; }

// The triple product of the three axes; it is negative when the 3x3 part mirrors space.
float Determinant3(const Matrix4x4& m) {
    return Vector3::Dot(Vector3::Cross(Column3(m, 0), Column3(m, 1)), Column3(m, 2));
}

}  // namespace

float& Matrix4x4::operator()(int row, int column) {
    CheckIndex(row, 4, "row");
    CheckIndex(column, 4, "column");
    return At(*this, row, column);
}

float Matrix4x4::operator()(int row, int column) const { return const_cast<Matrix4x4&>(*this)(row, column); }

// The flat index runs down the columns: 1 is m10, and 12 is m03, the x translation.
float& Matrix4x4::operator[](int index) {
    CheckIndex(index, 16, "element");
    return this->*kElements[index];
}

float Matrix4x4::operator[](int index) const { return const_cast<Matrix4x4&>(*this)[index]; }

Vector4 Matrix4x4::GetColumn(int index) const {
    CheckIndex(index, 4, "column");
    return {At(*this, 0, index), At(*this, 1, index), At(*this, 2, index), At(*this, 3, index)};
}

Vector4 Matrix4x4::GetRow(int index) const {
    CheckIndex(index, 4, "row");
    return {At(*this, index, 0), At(*this, index, 1), At(*this, index, 2), At(*this, index, 3)};
}

void Matrix4x4::SetColumn(int index, Vector4 column) {
    CheckIndex(index, 4, "column");
    for (int r = 0; r < 4; ++r) At(*this, r, index) = column[r];
}

void Matrix4x4::SetRow(int index, Vector4 row) {
    CheckIndex(index, 4, "row");
    for (int c = 0; c < 4; ++c) At(*this, index, c) = row[c];
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 result;
    // A singular matrix gives the zero matrix instead of an unfinished result, and so does one
    // whose determinant underflows to 0.
    return Eliminate(*this, &result) == 0.0f ? zero : result;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) At(result, r, c) = At(*this, c, r);
    }
    return result;
}

float Matrix4x4::determinant() const { return Eliminate(*this, nullptr); }

// Normalising the columns removes the scale and leaves the directions of the rotated axes.
Quaternion Matrix4x4::rotation() const {
    Vector3 x = Column3(*this, 0).normalized();
    Vector3 y = Column3(*this, 1).normalized();
    Vector3 z = Column3(*this, 2).normalized();
    // An axis without a direction can't define a rotation.
    if (x == Vector3::zero || y == Vector3::zero || z == Vector3::zero) return Quaternion::identity;
    // A mirrored basis is not a rotation, so x is flipped to match the sign lossyScale gives it. A
    // scale of (1, -1, 1) is read back as scale (-1, 1, 1) with a half turn about z, which
    // multiplies out to the same matrix.
    if (Determinant3(*this) < 0.0f) x = -x;
    return Quaternion::FromAxes(x, y, z);
}

Vector3 Matrix4x4::lossyScale() const {
    // Lengths lose the sign, so a negative determinant is shown as a negative x scale, whichever
    // axis was mirrored. Sign(0) is 1, so a flattened matrix is not reported as mirrored.
    return {Column3(*this, 0).magnitude() * Mathf::Sign(Determinant3(*this)), Column3(*this, 1).magnitude(),
            Column3(*this, 2).magnitude()};
}

// Accepts a last row of exactly 0, 0, 0, 1 and three perpendicular axes of finite, non-zero
// length. Mirrored matrices pass; sheared ones don't.
bool Matrix4x4::ValidTRS() const {
    if (m30 != 0.0f || m31 != 0.0f || m32 != 0.0f || m33 != 1.0f) return false;
    Vector3 columns[3] = {Column3(*this, 0), Column3(*this, 1), Column3(*this, 2)};
    for (const Vector3& c : columns) {
        // Written as a negated comparison so that NaN is rejected too.
        if (!(c.sqrMagnitude() > 0.0f) || !std::isfinite(c.sqrMagnitude())) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = columns[i];
        const Vector3& b = columns[(i + 1) % 3];
        // Scaling the tolerance by both lengths makes it a limit on the cosine, about 0.006
        // degrees away from a right angle at any scale.
        if (std::fabs(Vector3::Dot(a, b)) > 1e-4f * a.magnitude() * b.magnitude()) return false;
    }
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const {
    Vector4 v = *this * Vector4(point.x, point.y, point.z, 1.0f);
    // Projections produce a w other than 1, and the division brings the point back to 3D. With a
    // last row of 0, 0, 0, 1 it changes nothing.
    return Vector3(v.x, v.y, v.z) / v.w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 point) const { return MultiplyVector(point) + GetPosition(); }

// Leaves out the translation column, which suits directions; MultiplyPoint3x4 adds the position to
// this result.
Vector3 Matrix4x4::MultiplyVector(Vector3 vector) const {
    return {m00 * vector.x + m01 * vector.y + m02 * vector.z,
            m10 * vector.x + m11 * vector.y + m12 * vector.z,
            m20 * vector.x + m21 * vector.y + m22 * vector.z};
}

// The right-hand matrix acts first: Translate(t) * Scale(s) scales a point and then moves it.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += At(a, r, k) * At(b, k, c);
            At(result, r, c) = sum;
        }
    }
    return result;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    Vector4 result;
    for (int r = 0; r < 4; ++r) {
        result[r] = At(m, r, 0) * v.x + At(m, r, 1) * v.y + At(m, r, 2) * v.z + At(m, r, 3) * v.w;
    }
    return result;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int c = 0; c < 4; ++c) {
        if (a.GetColumn(c) != b.GetColumn(c)) return false;
    }
    return true;
}

// Builds the same matrix as translation * rotation * scale without multiplying them. x, y and z
// are the rotated unit axes, each then stretched by its own scale factor. The formulas need a unit
// quaternion. For 90 degrees about z, q.z and q.w are about 0.7071, so x becomes (0, 1, 0) and y
// becomes (-1, 0, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    const Quaternion& q = rotation;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Vector4 x(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f);
    Vector4 y(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f);
    Vector4 z(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f);
    return {x * scale.x, y * scale.y, z * scale.z, {position.x, position.y, position.z, 1.0f}};
}

Matrix4x4 Matrix4x4::Translate(Vector3 vector) {
    Matrix4x4 m = identity;
    m.m03 = vector.x;
    m.m13 = vector.y;
    m.m23 = vector.z;
    return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 vector) {
    Matrix4x4 m = identity;
    m.m00 = vector.x;
    m.m11 = vector.y;
    m.m22 = vector.z;
    return m;
}

// The view looks down -z, and depth maps to -1 at zNear and 1 at zFar. With planes 1 and 3, m22 is
// -2 and m23 is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    // The angle is the vertical field of view, as the aspect ratio divides the x scale alone. 90
    // degrees gives 1; 0 degrees gives infinity, which the check below rejects.
    float cotangent = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    if (aspect == 0.0f || zNear == zFar || !std::isfinite(cotangent)) {
        throw std::invalid_argument("Matrix4x4::Perspective: degenerate frustum");
    }
    float depth = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    m.m22 = (zFar + zNear) / depth;
    m.m23 = 2.0f * zFar * zNear / depth;
    // Puts -z into w, so the later division by w shrinks distant points.
    m.m32 = -1.0f;
    return m;
}

// Maps the box to -1..1 on each axis and leaves w at 1. With left 0 and right 10, m00 is 0.2 and
// m03 is -1, so x = 0 goes to -1 and x = 10 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    if (left == right || bottom == top || zNear == zFar) {
        throw std::invalid_argument("Matrix4x4::Ortho: degenerate volume");
    }
    Matrix4x4 m = identity;
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    // Negative because the view looks down -z: z = -zNear maps to -1 and z = -zFar to 1.
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

// Fields are listed column by column, in the same order as kElements.
ENGINE_REFLECT_DEFINE(Matrix4x4, EngineType("Matrix4x4"),
               Field("m00", &Matrix4x4::m00), Field("m10", &Matrix4x4::m10),
               Field("m20", &Matrix4x4::m20), Field("m30", &Matrix4x4::m30),
               Field("m01", &Matrix4x4::m01), Field("m11", &Matrix4x4::m11),
               Field("m21", &Matrix4x4::m21), Field("m31", &Matrix4x4::m31),
               Field("m02", &Matrix4x4::m02), Field("m12", &Matrix4x4::m12),
               Field("m22", &Matrix4x4::m22), Field("m32", &Matrix4x4::m32),
               Field("m03", &Matrix4x4::m03), Field("m13", &Matrix4x4::m13),
               Field("m23", &Matrix4x4::m23), Field("m33", &Matrix4x4::m33));

}  // namespace engine
