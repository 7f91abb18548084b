/*
 * Checks matrix and vector maths against results worked out by hand. The expected matrices follow
 * the row-vector convention: a point multiplies from the left, translation sits in the last row,
 * and the left factor of a product acts first. Angles are in radians and the axes are left-handed.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math.h"

using namespace platform;

namespace {

constexpr f32 PI = 3.14159265358979f;

void ExpectMatrix(const Matrix& actual, const f32 (&expected)[4][4], f32 tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected[i][j], tolerance) << "element " << i << "," << j;
}

TEST(MathTest, LookAtLeftHandedAlongZ) {
    Matrix v = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    const f32 expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
    ExpectMatrix(v, expected);
}

TEST(MathTest, LookAtAlongXPutsPositiveZOnTheLeft) {
    Matrix v = MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The view axes stand in the columns: x = up x z = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so the
    // third row begins with -1 and world +z comes out on the left.
    const f32 expected[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrix(v, expected);
    Vec3 ahead = Vec3TransformCoord({5, 0, 0}, v);
    EXPECT_NEAR(ahead.z, 5, 1e-5f);
    Vec3 left = Vec3TransformCoord({0, 0, 1}, v);
    EXPECT_NEAR(left.x, -1, 1e-5f);
}

TEST(MathTest, LookAtOffsetEyeTranslatesByDotProducts) {
    // Eye (1, 2, 3) looking down -y with +z as up: x = up x z = (1, 0, 0),
    // y = z x x = (0, 0, 1); the last row is minus each axis dotted with the eye.
    Matrix v = MatrixLookAtLH({1, 2, 3}, {1, -5, 3}, {0, 0, 1});
    // Dotted with the eye (1, 2, 3) the axes give 1, 3 and, for z = (0, -1, 0), -2; negated, these
    // are -1, -3 and 2.
    const f32 expected[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {-1, -3, 2, 1}};
    ExpectMatrix(v, expected);
}

TEST(MathTest, PerspectiveFovMapsNearToZeroAndFarToOne) {
    Matrix p = MatrixPerspectiveFovLH(PI / 2, 1.333f, 1.0f, 1000.0f);
    const f32 expected[4][4] = {
        {1.0f / 1.333f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1000.0f / 999.0f, 1}, {0, 0, -1000.0f / 999.0f, 0}};
    ExpectMatrix(p, expected);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, p).z, 0.0f, 1e-6f);
    // Vec3TransformCoord divides by w, which here is the depth: (1000 * 1000/999 - 1000/999) /
    // 1000 = 1. Without the divide this would be 1000.
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 1000}, p).z, 1.0f, 1e-6f);
    // Half way up the field of view at depth 10.
    EXPECT_NEAR(Vec3TransformCoord({0, 10, 10}, p).y, 1.0f, 1e-6f);
}

TEST(MathTest, OrthoScalesToTheBox) {
    Matrix o = MatrixOrthoLH(640, 480, 1, 1001);
    // Depth is spread over far minus near, 1001 - 1 = 1000, so z = 1 gives 0 and z = 1001 gives 1;
    // w stays 1.
    const f32 expected[4][4] = {
        {2.0f / 640, 0, 0, 0}, {0, 2.0f / 480, 0, 0}, {0, 0, 1.0f / 1000, 0}, {0, 0, -1.0f / 1000, 1}};
    ExpectMatrix(o, expected);
}

TEST(MathTest, RotationsTurnAxesLeftHanded) {
    struct Case {
        Matrix m;
        Vec3 in, out;
    } cases[] = {
        {MatrixRotationX(PI / 2), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotationY(PI / 2), {1, 0, 0}, {0, 0, -1}},
        {MatrixRotationZ(PI / 2), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotationY(PI), {0, 0, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Vec3 r = Vec3TransformCoord(c.in, c.m);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
        EXPECT_NEAR(r.z, c.out.z, 1e-6f);
    }
}

TEST(MathTest, MultiplyAppliesTheLeftMatrixFirst) {
    // The origin moves to (1, 2, 3) and is then doubled to (2, 4, 6); the other order leaves it at
    // (1, 2, 3).
    Matrix ts = MatrixMultiply(MatrixTranslation(1, 2, 3), MatrixScaling(2, 2, 2));
    Vec3 r = Vec3TransformCoord({0, 0, 0}, ts);
    EXPECT_FLOAT_EQ(r.x, 2);
    EXPECT_FLOAT_EQ(r.y, 4);
    EXPECT_FLOAT_EQ(r.z, 6);
    Matrix st = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(1, 2, 3));
    r = Vec3TransformCoord({0, 0, 0}, st);
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.z, 3);
}

TEST(MathTest, NormaliseAndTransformNormal) {
    Vec3 n = Vec3Normalize({3, 4, 0});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    // There is no length to divide by: the zero vector comes back, not NaN.
    Vec3 zero = Vec3Normalize({0, 0, 0});
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
    // Normals ignore the translation row.
    Vec3 t = Vec3TransformNormal({0, 1, 0}, MatrixTranslation(5, 5, 5));
    EXPECT_FLOAT_EQ(t.y, 1);
    EXPECT_FLOAT_EQ(t.x, 0);
}

TEST(MathTest, InverseUndoesAndSingularFails) {
    Matrix m = MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 4), MatrixRotationY(0.7f)),
                              MatrixTranslation(5, 6, 7));
    Matrix inv;
    ASSERT_TRUE(MatrixInverse(m, &inv));
    Matrix id = MatrixMultiply(m, inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    // Scaling y by 0 flattens space, so the determinant is 0 and no inverse exists.
    EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1), &inv));
}

} // namespace
