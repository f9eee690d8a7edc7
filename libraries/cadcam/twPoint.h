#pragma once

#include <cmath>

namespace cadcam {

template <class T>
class tw3dMatrix;

// Point, free vector and normal alike; the classes that hold points work on the fields directly.
template <class T>
struct twTPoint3d {
    T x{};
    T y{};
    T z{};

    constexpr twTPoint3d() = default;
    constexpr twTPoint3d(T px, T py, T pz) : x(px), y(py), z(pz) {}

    // In place: w = 0 for a vector (translation ignored), 1 for a point. The last matrix row is not
    // used, so nothing is divided by a homogeneous coordinate.
    void Transform(const tw3dMatrix<T>& m, bool isVector);

    friend constexpr bool operator==(const twTPoint3d&, const twTPoint3d&) = default;
};

template <class T>
struct twTPoint2d {
    T x{};
    T y{};

    constexpr twTPoint2d() = default;
    constexpr twTPoint2d(T px, T py) : x(px), y(py) {}

    friend constexpr bool operator==(const twTPoint2d&, const twTPoint2d&) = default;
};

// Componentwise arithmetic, evaluated in T with each product rounded on its own.
template <class T>
constexpr twTPoint3d<T> operator+(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T>
constexpr twTPoint3d<T> operator-(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T>
constexpr twTPoint3d<T> operator-(const twTPoint3d<T>& a) {
    return {-a.x, -a.y, -a.z};
}
template <class T>
constexpr twTPoint3d<T> operator*(const twTPoint3d<T>& a, T s) {
    return {a.x * s, a.y * s, a.z * s};
}
template <class T>
constexpr twTPoint3d<T> operator*(T s, const twTPoint3d<T>& a) {
    return {a.x * s, a.y * s, a.z * s};
}
template <class T>
constexpr T Dot(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class T>
constexpr twTPoint3d<T> Cross(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class T>
constexpr T SquaredLength(const twTPoint3d<T>& a) {
    return Dot(a, a);
}
template <class T>
T Length(const twTPoint3d<T>& a) {
    return std::sqrt(SquaredLength(a));
}
template <class T>
constexpr T SquaredDistance(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return SquaredLength(a - b);
}
template <class T>
T Distance(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
    return std::sqrt(SquaredDistance(a, b));
}

template <class T>
constexpr twTPoint2d<T> operator+(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return {a.x + b.x, a.y + b.y};
}
template <class T>
constexpr twTPoint2d<T> operator-(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return {a.x - b.x, a.y - b.y};
}
template <class T>
constexpr twTPoint2d<T> operator-(const twTPoint2d<T>& a) {
    return {-a.x, -a.y};
}
template <class T>
constexpr twTPoint2d<T> operator*(const twTPoint2d<T>& a, T s) {
    return {a.x * s, a.y * s};
}
template <class T>
constexpr twTPoint2d<T> operator*(T s, const twTPoint2d<T>& a) {
    return {a.x * s, a.y * s};
}
template <class T>
constexpr T Dot(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return a.x * b.x + a.y * b.y;
}
// The z component of the 3d cross product: a.x b.y - a.y b.x.
template <class T>
constexpr T Cross(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return a.x * b.y - a.y * b.x;
}
template <class T>
constexpr T SquaredLength(const twTPoint2d<T>& a) {
    return Dot(a, a);
}
template <class T>
T Length(const twTPoint2d<T>& a) {
    return std::sqrt(SquaredLength(a));
}
template <class T>
constexpr T SquaredDistance(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return SquaredLength(a - b);
}
template <class T>
T Distance(const twTPoint2d<T>& a, const twTPoint2d<T>& b) {
    return std::sqrt(SquaredDistance(a, b));
}

} // namespace cadcam
