/*
 * Implements the product, affine test and point mapping of the row-major 3d and 2d homogeneous
 * matrices, plus builders for rotations and translations that combine by operator* with the
 * right-hand factor applied first.
 */
#include "cadcam/twMatrix.h"

#include "cadcam/twNumericConstants.h"

#include <cfenv>
#include <cmath>

namespace cadcam {

template <class T>
std::array<T, 4> tw3dMatrix<T>::Multiply(const T v[4]) const {
    std::array<T, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        T sum = 0;
        for (std::size_t k = 0; k < 4; ++k)
            sum += (*this)(i, k) * v[k];
        r[i] = sum;
    }
    return r;
}

template <class T>
tw3dMatrix<T> tw3dMatrix<T>::operator*(const tw3dMatrix& b) const {
    // Starts as the identity, but every entry is overwritten by its row-column sum.
    tw3dMatrix r;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            T sum = 0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += (*this)(i, k) * b(k, j);
            r(i, j) = sum;
        }
    return r;
}

template <class T>
bool tw3dMatrix<T>::IsAffine() const {
    // Exact comparison with no tolerance, so a last row such as (0, 0, 1e-17, 1) is not affine.
    return values_[12] == 0 && values_[13] == 0 && values_[14] == 0 && values_[15] == 1;
}

template <class T>
tw2dMatrix<T> tw2dMatrix<T>::operator*(const tw2dMatrix& b) const {
    tw2dMatrix r;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            r(i, j) = (*this)(i, 0) * b(0, j) + (*this)(i, 1) * b(1, j) + (*this)(i, 2) * b(2, j);
    return r;
}

template <class T>
twTPoint2d<T> tw2dMatrix<T>::TransformPoint(const twTPoint2d<T>& p) const {
    const tw2dMatrix& m = *this;
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}

template <class T>
twTPoint2d<T> tw2dMatrix<T>::TransformVector(const twTPoint2d<T>& v) const {
    const tw2dMatrix& m = *this;
    return {m(0, 0) * v.x + m(0, 1) * v.y, m(1, 0) * v.x + m(1, 1) * v.y};
}

template class tw3dMatrix<double>;
template class tw2dMatrix<double>;

double AngleBetween(const twTPoint3d<double>& a, const twTPoint3d<double>& b) {
    // The caller's floating-point environment is restored whatever the computation raised.
    std::fenv_t saved;
    std::fegetenv(&saved);
    // atan2 of |a x b| and a . b stays accurate near 0 and pi; e.g. (1, 0, 0) and (0, 1, 0) give
    // atan2(1, 0) = pi/2, and a zero vector gives atan2(0, 0) = 0.
    const double angle = std::atan2(Length(Cross(a, b)), Dot(a, b));
    std::fesetenv(&saved);
    return angle;
}

tw3dMatrix<double> RotationMatrix3d(const twTPoint3d<double>& axis, const double& angleDegrees) {
    const double theta = angleDegrees * kDegreeToRadian;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double t = 1.0 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    // Rodrigues' form with the axis used as given, not normalized; e.g. axis (0, 0, 1) at 90
    // degrees maps (1, 0, 0) to about (0, 1, 0).
    return tw3dMatrix<double>({x * x * t + c, x * y * t - s * z, x * z * t + s * y, 0.0, //
                               x * y * t + s * z, y * y * t + c, y * z * t - s * x, 0.0, //
                               x * z * t - s * y, y * z * t + s * x, z * z * t + c, 0.0, //
                               0.0, 0.0, 0.0, 1.0});
}

tw3dMatrix<double> TranslationMatrix3d(const twTPoint3d<double>& offset) {
    tw3dMatrix<double> m;
    // Identity with the offset in the last column, so it moves points (w = 1) but leaves vectors
    // (w = 0) alone.
    m(0, 3) = offset.x;
    m(1, 3) = offset.y;
    m(2, 3) = offset.z;
    return m;
}

twTPoint3d<double> TransformPoint(const twTPoint3d<double>& p, const tw3dMatrix<double>& m) {
    twTPoint3d<double> r = p;
    r.Transform(m, false);
    return r;
}

tw2dMatrix<double> RotationMatrix2d(const double& angleDegrees) {
    const double theta = angleDegrees * kDegreeToRadian;
    tw2dMatrix<double> m;
    // E.g. 90 degrees maps (1, 0) to about (0, 1); the cosine comes out near 6e-17, not an exact
    // zero.
    m(0, 0) = std::cos(theta);
    m(0, 1) = -std::sin(theta);
    m(1, 0) = std::sin(theta);
    m(1, 1) = std::cos(theta);
    return m;
}

tw2dMatrix<double> TranslationMatrix2d(const twTPoint2d<double>& offset) {
    tw2dMatrix<double> m;
    m(0, 2) = offset.x;
    m(1, 2) = offset.y;
    return m;
}

} // namespace cadcam
