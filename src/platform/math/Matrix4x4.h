#pragma once
// 4x4 matrices for column vectors (points transform as m * v). Field mRC is row R, column C;
// the fields are stored column by column, the layout GL expects.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
    float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
    float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
    float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
    float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

    constexpr Matrix4x4() = default;
    constexpr Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
        : m00(column0.x), m10(column0.y), m20(column0.z), m30(column0.w),
          m01(column1.x), m11(column1.y), m21(column1.z), m31(column1.w),
          m02(column2.x), m12(column2.y), m22(column2.z), m32(column2.w),
          m03(column3.x), m13(column3.y), m23(column3.z), m33(column3.w) {}

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    // Element access; out-of-range indices throw std::out_of_range.
    float& operator()(int row, int column);
    float operator()(int row, int column) const;
    // Element by column-major index (row + column * 4).
    float& operator[](int index);
    float operator[](int index) const;

    Vector4 GetColumn(int index) const;
    Vector4 GetRow(int index) const;
    void SetColumn(int index, Vector4 column);
    void SetRow(int index, Vector4 row);

    Matrix4x4 inverse() const;  // zero for a singular matrix
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const { return *this == identity; }

    // The translation column.
    Vector3 GetPosition() const { return {m03, m13, m23}; }
    // Rotation and scale of a TRS matrix. A mirroring matrix reads as a negative x scale.
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    // True when the matrix is a translation, rotation and (non-zero) axis scale, with no skew
    // or projection.
    bool ValidTRS() const;
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }

    // Transforms a point with the perspective divide.
    Vector3 MultiplyPoint(Vector3 point) const;
    // Transforms a point by the affine part (no divide).
    Vector3 MultiplyPoint3x4(Vector3 point) const;
    // Transforms a direction (no translation).
    Vector3 MultiplyVector(Vector3 vector) const;

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v);
    // Column by column, as Vector4 compares.
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);

    // Translate, then rotate, then scale: TRS(p, q, s) * v = p + q * (s * v).
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Translate(Vector3 vector);
    static Matrix4x4 Rotate(Quaternion rotation) { return TRS(Vector3::zero, rotation, Vector3::one); }
    static Matrix4x4 Scale(Vector3 vector);
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
    static float Determinant(const Matrix4x4& m) { return m.determinant(); }
    // GL-style projections to clip space (-1..1 in x, y and z; the camera looks down -z).
    // Degenerate volumes (zero aspect, width, height or depth) throw std::invalid_argument.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
};

inline constexpr Matrix4x4 Matrix4x4::identity{
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

}  // namespace engine
