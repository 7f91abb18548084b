// Matrix and vector helpers of the game's 3D code: left-handed coordinates,
// row vectors (a point p becomes p * M), clip-space z from 0 at the near
// plane to 1 at the far plane.
#pragma once

#include "types.h"

namespace platform {

struct Vec3 {
    f32 x = 0, y = 0, z = 0;
};

struct Vec4 {
    f32 x = 0, y = 0, z = 0, w = 0;
};

// m[row][column]; the translation sits in row 3.
struct Matrix {
    f32 m[4][4] = {};
};

Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b); // a then b
Matrix MatrixTranslation(f32 x, f32 y, f32 z);
Matrix MatrixScaling(f32 x, f32 y, f32 z);
Matrix MatrixRotationX(f32 angle);
Matrix MatrixRotationY(f32 angle);
Matrix MatrixRotationZ(f32 angle);
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix MatrixPerspectiveFovLH(f32 fovY, f32 aspect, f32 zNear, f32 zFar);
Matrix MatrixOrthoLH(f32 width, f32 height, f32 zNear, f32 zFar);
Matrix MatrixTranspose(const Matrix& a);
// False (and the identity) when the matrix is singular.
bool MatrixInverse(const Matrix& a, Matrix* out);

// The six planes of the clip volume of a view and projection in world
// space (-w <= x, y <= w and 0 <= z <= w), as a x + b y + c z + d >= 0 inside,
// each with a unit normal; a degenerate one is all zero and keeps everything.
void ViewVolumePlanes(const Matrix& viewProjection, Vec4 planes[6]);

// A zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);
f32 Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
// (x, y, z, 1) * M, with w kept.
Vec4 Vec3Transform(const Vec3& v, const Matrix& m);
// (x, y, z, 1) * M, divided by w.
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// (x, y, z, 0) * M.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);

} // namespace platform
