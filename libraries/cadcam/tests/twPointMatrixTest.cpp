/*
 * Tests the scalar angle helpers, the quaternion functions, AngleBetween, and the 3d and 2d
 * matrices. Each case compares a result with a value worked out by hand, or with the standard
 * library within a tolerance. The edge cases are pinned exactly: axis inputs, values outside the
 * acos domain, zero vectors and zero axes. The matrix tests also fix the order in which a product
 * applies its factors, and show that transforming a point or vector ignores the last row and, for
 * vectors, the translation.
 */
#include "cadcam/twMatrix.h"
#include "cadcam/twNumericConstants.h"
#include "cadcam/twQuaternion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using P3f = cadcam::twTPoint3d<float>;
using P3d = cadcam::twTPoint3d<double>;

constexpr float kHalfPi = static_cast<float>(cadcam::kPi / 2);

void ExpectNear(const P3f& actual, const P3f& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const P3d& actual, const P3d& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// When x is exactly 0 the angle is 90 degrees for any positive y, even 1e-13, and 270 degrees
// otherwise, including at the origin. When y is exactly 0 it is 0 or 180. Off the axes it is plain
// atan2, so it can be negative, as in -pi/4.
TEST(PolarAngle, AxesGiveExactValuesAndAtan2Elsewhere) {
    struct Case {
        float y, x, expected;
    };
    const Case cases[] = {
        {0, 0, static_cast<float>(270 * cadcam::kDegreeToRadian)},
        {-1, 0, static_cast<float>(270 * cadcam::kDegreeToRadian)},
        {1, 0, static_cast<float>(90 * cadcam::kDegreeToRadian)},
        {1e-13f, 0, static_cast<float>(90 * cadcam::kDegreeToRadian)},
        {0, -1, static_cast<float>(180 * cadcam::kDegreeToRadian)},
        {0, 1, 0.0f},
        {-1, 1, std::atan2(-1.0f, 1.0f)},
        {1, -1, std::atan2(1.0f, -1.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolarAngle(c.y, c.x), c.expected) << c.y << ", " << c.x;
    EXPECT_NEAR(PolarAngle(-1, 1), -cadcam::kPi / 4, 1e-7);
}

TEST(SafeAcos, SnapsAtTheEndsOfTheDomain) {
    // Inputs past 1 clamp to 0 and inputs past -1 clamp to pi, instead of giving NaN.
    EXPECT_EQ(SafeAcos(1.0000001f), 0.0f);
    EXPECT_EQ(SafeAcos(1.0f), 0.0f);
    EXPECT_EQ(SafeAcos(2.0f), 0.0f);
    EXPECT_EQ(SafeAcos(static_cast<float>(-1.00000001)), 3.1415927f);
    EXPECT_EQ(SafeAcos(-1.5f), 3.1415927f);
    EXPECT_EQ(SafeAcos(0.0f), std::acos(0.0f));
    EXPECT_EQ(SafeAcos(0.5f), std::acos(0.5f));
}

TEST(SinCos, MatchesTheLibraryOverSeveralTurns) {
    // The 8001 samples span about ±29.2 radians, more than four turns each way, and are checked
    // against double sin and cos within 2e-7.
    for (int i = -4000; i <= 4000; ++i) {
        const float angle = static_cast<float>(i) * 0.00731f;
        float s = 0;
        float c = 0;
        SinCos(angle, &s, &c);
        EXPECT_NEAR(s, std::sin(static_cast<double>(angle)), 2e-7) << angle;
        EXPECT_NEAR(c, std::cos(static_cast<double>(angle)), 2e-7) << angle;
    }
}

TEST(SinCos, ExactAtZeroAndSaneForHugeAngles) {
    float s = 1;
    float c = 0;
    SinCos(0.0f, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    // Out of the reduction's range the result is meaningless but must not be undefined behaviour.
    SinCos(1e30f, &s, &c);
    SinCos(-1e30f, &s, &c);
    SinCos(std::nanf(""), &s, &c);
    EXPECT_TRUE(std::isnan(s));
}

TEST(Quaternion, FromAxisAngleEdgeCases) {
    // A zero axis still gives a definite quaternion, with the results shown for angles 0 and 360.
    EXPECT_EQ(QuaternionFromAxisAngle(0, P3f(0, 0, 0)), (Quaternion{1, 0, 0, 0}));
    EXPECT_EQ(QuaternionFromAxisAngle(360, P3f(0, 0, 0)), (Quaternion{0, 1, 0, 0}));
    // The axis (0,0,2) is normalised, so 90 degrees gives w = cos 45 and z = sin 45, both
    // sqrt(0.5).
    const Quaternion q = QuaternionFromAxisAngle(90, P3f(0, 0, 2));
    EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-7);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_NEAR(q.z, std::sqrt(0.5), 1e-7);
}

TEST(Quaternion, FromDirection) {
    // +z needs no tilt and gives the identity. -z gives a half turn about x. The second argument
    // spins about the direction, so 90 degrees about +z turns x into y.
    EXPECT_EQ(QuaternionFromDirection(P3f(0, 0, 1), 0), (Quaternion{1, 0, 0, 0}));
    EXPECT_EQ(QuaternionFromDirection(P3f(0, 0, -1), 0), (Quaternion{0, 1, 0, 0}));
    ExpectNear(RotateByQuaternion(QuaternionFromDirection(P3f(0, 0, 1), 90), P3f(1, 0, 0)), P3f(0, 1, 0),
               1e-6f);
    // Tilting +z onto any direction.
    const P3f directions[] = {P3f(1, 0, 0), P3f(0, -1, 0), P3f(0.6f, 0, 0.8f), P3f(0, 0.6f, -0.8f)};
    for (const P3f& d : directions)
        ExpectNear(RotateByQuaternion(QuaternionFromDirection(d, 37), P3f(0, 0, 1)), d, 1e-6f);
}

TEST(Quaternion, ProductIsNormalisedAndComposes) {
    // 30 plus 60 degrees about z gives a 90 degree turn that takes x to y. A product of 2 and the
    // identity is normalised back to the identity.
    const Quaternion a = QuaternionFromAxisAngle(30, P3f(0, 0, 1));
    const Quaternion b = QuaternionFromAxisAngle(60, P3f(0, 0, 1));
    const Quaternion ab = QuaternionProduct(a, b);
    EXPECT_NEAR(ab.w * ab.w + ab.x * ab.x + ab.y * ab.y + ab.z * ab.z, 1.0f, 1e-6f);
    ExpectNear(RotateByQuaternion(ab, P3f(1, 0, 0)), P3f(0, 1, 0), 1e-6f);
    const Quaternion scaled = QuaternionProduct(Quaternion{2, 0, 0, 0}, Quaternion{1, 0, 0, 0});
    EXPECT_EQ(scaled, (Quaternion{1, 0, 0, 0}));
    // p q applies q first.
    const Quaternion rx = QuaternionFromAxisAngle(90, P3f(1, 0, 0));
    const Quaternion rz = QuaternionFromAxisAngle(90, P3f(0, 0, 1));
    // rz turns x into y first, and rx then turns y into z.
    ExpectNear(RotateByQuaternion(QuaternionProduct(rx, rz), P3f(1, 0, 0)), P3f(0, 0, 1), 1e-6f);
}

TEST(Quaternion, Axis) {
    // The identity has no defined axis, and +z is returned. Otherwise (0,3,4) comes back
    // normalised as (0,0.6,0.8).
    EXPECT_EQ(QuaternionAxis(Quaternion{1, 0, 0, 0}), P3f(0, 0, 1));
    ExpectNear(QuaternionAxis(QuaternionFromAxisAngle(50, P3f(0, 3, 4))), P3f(0, 0.6f, 0.8f), 1e-6f);
}

TEST(AngleBetween, ParallelOppositeZeroAndRight) {
    EXPECT_EQ(cadcam::AngleBetween(P3d(1, 2, 3), P3d(2, 4, 6)), 0.0);
    EXPECT_EQ(cadcam::AngleBetween(P3d(1, 0, 0), P3d(-3, 0, 0)), cadcam::kPi);
    // A zero vector gives an angle of 0 instead of NaN.
    EXPECT_EQ(cadcam::AngleBetween(P3d(0, 0, 0), P3d(1, 1, 1)), 0.0);
    EXPECT_DOUBLE_EQ(cadcam::AngleBetween(P3d(1, 0, 0), P3d(0, 0, 5)), cadcam::kPi / 2);
}

TEST(Matrix3d, RotationTranslationAndTransform) {
    const cadcam::tw3dMatrix<double> r = cadcam::RotationMatrix3d(P3d(0, 0, 1), 90);
    ExpectNear(cadcam::TransformPoint(P3d(1, 0, 0), r), P3d(0, 1, 0), 1e-15);
    const cadcam::tw3dMatrix<double> rx = cadcam::RotationMatrix3d(P3d(1, 0, 0), 90);
    ExpectNear(cadcam::TransformPoint(P3d(0, 1, 0), rx), P3d(0, 0, 1), 1e-15);

    const cadcam::tw3dMatrix<double> t = cadcam::TranslationMatrix3d(P3d(1, 2, 3));
    EXPECT_EQ(cadcam::TransformPoint(P3d(1, 1, 1), t), P3d(2, 3, 4));
    P3d v(1, 1, 1);
    // With true the translation is skipped, so v is moved as a direction and stays (1,1,1).
    v.Transform(t, true);
    EXPECT_EQ(v, P3d(1, 1, 1));

    // The last row is ignored by point transformation.
    cadcam::tw3dMatrix<double> projective = t;
    // TransformPoint ignores the changed last row, but Multiply uses it: (0,0,1,5)·(1,1,1,1) = 6.
    projective(3, 2) = 1;
    projective(3, 3) = 5;
    EXPECT_EQ(cadcam::TransformPoint(P3d(1, 1, 1), projective), P3d(2, 3, 4));
    EXPECT_FALSE(projective.IsAffine());
    EXPECT_TRUE(t.IsAffine());

    const double in[4] = {1, 1, 1, 1};
    const auto out = projective.Multiply(in);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 6);

    // r acts first and t second: (1,0,0) turns to (0,1,0) and then moves by (1,2,3) to (1,3,3).
    const cadcam::tw3dMatrix<double> composed = t * r;
    ExpectNear(cadcam::TransformPoint(P3d(1, 0, 0), composed), P3d(1, 3, 3), 1e-15);
}

TEST(Matrix2d, IdentityProductRotationTranslation) {
    const cadcam::tw2dMatrix<double> identity;
    // The values are stored row by row, and TranslationMatrix2d puts the offset in column 2.
    EXPECT_EQ(identity.Values(), (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const auto r = cadcam::RotationMatrix2d(90);
    const auto t = cadcam::TranslationMatrix2d(cadcam::twTPoint2d<double>(5, 6));
    EXPECT_EQ(t(0, 2), 5);
    EXPECT_EQ(t(1, 2), 6);
    // Rotation first, then translation.
    const auto placed = (t * r).TransformPoint(cadcam::twTPoint2d<double>(1, 0));
    EXPECT_NEAR(placed.x, 5, 1e-15);
    EXPECT_NEAR(placed.y, 7, 1e-15);
    EXPECT_EQ(identity * t, t);
    const auto v = (t * r).TransformVector(cadcam::twTPoint2d<double>(1, 0));
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 1, 1e-15);
}

TEST(NumericConstants, BitPatterns) {
    // The limit is pinned both bit for bit and as the literal 3.0e38f, and the smallest
    // significant values are the square roots of the smallest normal float and double.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(cadcam::kFloatCoordinateLimit), 0x7F61B1E6u);
    EXPECT_EQ(cadcam::kFloatCoordinateLimit, 3.0e38f);
    EXPECT_EQ(cadcam::kSmallestSignificantFloat, std::sqrt(std::numeric_limits<float>::min()));
    EXPECT_EQ(cadcam::kSmallestSignificantDouble, std::sqrt(std::numeric_limits<double>::min()));
}

} // namespace
