/*
 * Keeps a 3d axis-aligned box that starts empty and grows through SetFromPoints, Extend or Unite.
 * IsInitialized and EnsureInitialized let a caller refuse a box that was never grown before
 * reading GetMin or GetMax.
 */
#pragma once

#include "cadcam/twNumericConstants.h"
#include "cadcam/twPoint.h"
#include "misc/twException.h"

#include <algorithm>
#include <type_traits>

namespace cadcam {

// Axis-aligned box. The empty box holds +E in its minima and -E in its maxima, so that extending or
// uniting it with anything yields the other operand.
template <class T>
struct tw3dBoundingBox {
    // Float boxes use the library's float coordinate limit and all others use 1e308, so the
    // sentinel stays finite in its own type.
    static constexpr T kSentinel = std::is_same_v<T, float> ? T(kFloatCoordinateLimit) : T(1e308);

    T minX = kSentinel;
    T minY = kSentinel;
    T minZ = kSentinel;
    T maxX = -kSentinel;
    T maxY = -kSentinel;
    T maxZ = -kSentinel;

    void Reset() { *this = tw3dBoundingBox(); }

    // The two corners may be given in any order; each axis takes its own minimum and maximum.
    void SetFromPoints(const twTPoint3d<T>& a, const twTPoint3d<T>& b) {
        minX = std::min(a.x, b.x);
        minY = std::min(a.y, b.y);
        minZ = std::min(a.z, b.z);
        maxX = std::max(a.x, b.x);
        maxY = std::max(a.y, b.y);
        maxZ = std::max(a.z, b.z);
    }

    void Extend(const twTPoint3d<T>& p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        minZ = std::min(minZ, p.z);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        maxZ = std::max(maxZ, p.z);
    }

    void Unite(const tw3dBoundingBox& other) {
        minX = std::min(minX, other.minX);
        minY = std::min(minY, other.minY);
        minZ = std::min(minZ, other.minZ);
        maxX = std::max(maxX, other.maxX);
        maxY = std::max(maxY, other.maxY);
        maxZ = std::max(maxZ, other.maxZ);
    }

    // Any single bound that differs from its sentinel counts.
    bool IsInitialized() const {
        // A box is empty only when all six bounds still equal their sentinels.
        return !(maxX == -kSentinel && maxY == -kSentinel && maxZ == -kSentinel && minX == kSentinel &&
                 minY == kSentinel && minZ == kSentinel);
    }

    // Throws twException when no bound has moved off its sentinel.
    void EnsureInitialized() const {
        if (!IsInitialized())
            throw misc::twException(0, L"Uninitialized bounding box used", nullptr);
    }

    twTPoint3d<T> GetMin() const { return {minX, minY, minZ}; }
    twTPoint3d<T> GetMax() const { return {maxX, maxY, maxZ}; }

    friend bool operator==(const tw3dBoundingBox&, const tw3dBoundingBox&) = default;
};

} // namespace cadcam
