#pragma once

#include "cadcam/twPoint.h"

#include <array>
#include <cstddef>

namespace cadcam {

// 4x4 homogeneous matrix, stored row by row, acting on column vectors (p' = M p); the translation is
// the last column and an affine matrix has the last row (0, 0, 0, 1).
template <class T>
class tw3dMatrix {
public:
    // The identity.
    constexpr tw3dMatrix() : values_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    constexpr explicit tw3dMatrix(const std::array<T, 16>& rowMajor) : values_(rowMajor) {}

    constexpr T& operator()(std::size_t row, std::size_t column) { return values_[row * 4 + column]; }
    constexpr const T& operator()(std::size_t row, std::size_t column) const {
        return values_[row * 4 + column];
    }
    constexpr const std::array<T, 16>& Values() const { return values_; }

    // M v, each row summed from 0 in column order.
    std::array<T, 4> Multiply(const T v[4]) const;
    tw3dMatrix operator*(const tw3dMatrix& b) const;
    bool IsAffine() const;

    friend bool operator==(const tw3dMatrix&, const tw3dMatrix&) = default;

private:
    std::array<T, 16> values_;
};

// 3x3 homogeneous matrix for 2d points, stored row by row, acting on column vectors (x, y, 1); the
// translation is (m02, m12).
template <class T>
class tw2dMatrix {
public:
    // The identity.
    constexpr tw2dMatrix() : values_{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
    constexpr explicit tw2dMatrix(const std::array<T, 9>& rowMajor) : values_(rowMajor) {}

    constexpr T& operator()(std::size_t row, std::size_t column) { return values_[row * 3 + column]; }
    constexpr const T& operator()(std::size_t row, std::size_t column) const {
        return values_[row * 3 + column];
    }
    constexpr const std::array<T, 9>& Values() const { return values_; }

    // This times b.
    tw2dMatrix operator*(const tw2dMatrix& b) const;

    // The image of a point (w = 1) or of a vector (w = 0); the last row is not used.
    twTPoint2d<T> TransformPoint(const twTPoint2d<T>& p) const;
    twTPoint2d<T> TransformVector(const twTPoint2d<T>& v) const;

    friend bool operator==(const tw2dMatrix&, const tw2dMatrix&) = default;

private:
    std::array<T, 9> values_;
};

template <class T>
void twTPoint3d<T>::Transform(const tw3dMatrix<T>& m, bool isVector) {
    const T w = isVector ? T(0) : T(1);
    const T px = x;
    const T py = y;
    const T pz = z;
    x = m(0, 0) * px + m(0, 1) * py + m(0, 2) * pz + m(0, 3) * w;
    y = m(1, 0) * px + m(1, 1) * py + m(1, 2) * pz + m(1, 3) * w;
    z = m(2, 0) * px + m(2, 1) * py + m(2, 2) * pz + m(2, 3) * w;
}

// Angle between two vectors in radians, in [0, pi]; 0 when either is the zero vector.
double AngleBetween(const twTPoint3d<double>& a, const twTPoint3d<double>& b);

// Rotation about a unit axis through the origin, right-handed, angle in degrees.
tw3dMatrix<double> RotationMatrix3d(const twTPoint3d<double>& axis, const double& angleDegrees);
tw3dMatrix<double> TranslationMatrix3d(const twTPoint3d<double>& offset);
// A transformed copy of a point (translation applied).
twTPoint3d<double> TransformPoint(const twTPoint3d<double>& p, const tw3dMatrix<double>& m);

// Counter-clockwise rotation, angle in degrees.
tw2dMatrix<double> RotationMatrix2d(const double& angleDegrees);
tw2dMatrix<double> TranslationMatrix2d(const twTPoint2d<double>& offset);

extern template class tw3dMatrix<double>;
extern template class tw2dMatrix<double>;

} // namespace cadcam
