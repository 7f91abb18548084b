/*
 * Builds, combines and applies 4x4 transforms and keeps no state between calls. Because a point
 * multiplies from the left, each output coordinate is a dot product with one column; the camera
 * matrices therefore lay out their axes and clip terms by column, and ViewVolumePlanes reads its
 * planes back from the columns. Angles are in radians.
 */
#include "platform/math.h"

#include <cmath>
#include <utility>

namespace platform {

Matrix MatrixIdentity() {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranslation(f32 x, f32 y, f32 z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(f32 x, f32 y, f32 z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    r.m[3][3] = 1.0f;
    return r;
}

// A positive angle turns y towards z: (0, 1, 0) becomes (0, cos, sin). The other two follow the
// same cycle, z towards x and x towards y, which is why the minus sign changes corners for Y.
Matrix MatrixRotationX(f32 angle) {
    Matrix r = MatrixIdentity();
    f32 c = std::cos(angle), s = std::sin(angle);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(f32 angle) {
    Matrix r = MatrixIdentity();
    f32 c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(f32 angle) {
    Matrix r = MatrixIdentity();
    f32 c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 zaxis = Vec3Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    // An up vector parallel to the view direction, or eye equal to at, makes this axis zero and
    // the matrix singular.
    Vec3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    // The cross product of two perpendicular unit vectors already has length 1.
    Vec3 yaxis = Vec3Cross(zaxis, xaxis);
    Matrix r = MatrixIdentity();
    r.m[0][0] = xaxis.x;
    r.m[1][0] = xaxis.y;
    r.m[2][0] = xaxis.z;
    r.m[0][1] = yaxis.x;
    r.m[1][1] = yaxis.y;
    r.m[2][1] = yaxis.z;
    r.m[0][2] = zaxis.x;
    r.m[1][2] = zaxis.y;
    r.m[2][2] = zaxis.z;
    // Brings the eye to the origin, measured along the new axes.
    r.m[3][0] = -Vec3Dot(xaxis, eye);
    r.m[3][1] = -Vec3Dot(yaxis, eye);
    r.m[3][2] = -Vec3Dot(zaxis, eye);
    return r;
}

Matrix MatrixPerspectiveFovLH(f32 fovY, f32 aspect, f32 zNear, f32 zFar) {
    Matrix r;
    f32 yScale = 1.0f / std::tan(fovY / 2.0f);
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    // With zNear 1 and zFar 5, z is scaled by 1.25 and shifted by -1.25: z = 1 gives 0, z = 5
    // gives 5. m[3][3] stays 0, so w is the view-space z, and 5 / 5 gives 1.
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

Matrix MatrixOrthoLH(f32 width, f32 height, f32 zNear, f32 zFar) {
    Matrix r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    // The same as -zNear / (zFar - zNear), which brings zNear to 0.
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix MatrixTranspose(const Matrix& a) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

void ViewVolumePlanes(const Matrix& viewProjection, Vec4 planes[6]) {
    const Matrix& m = viewProjection;
    // -w <= x for a point becomes: its dot product with column 3 plus column 0 is at least 0.
    auto column = [&](int j) { return Vec4{m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]}; };
    const Vec4 x = column(0), y = column(1), z = column(2), w = column(3);
    // Lower and upper bound of x, then of y, then of z. The lower bound of z is column 2 alone
    // because z starts at 0, not at -w.
    const Vec4 raw[6] = {{w.x + x.x, w.y + x.y, w.z + x.z, w.w + x.w},
                         {w.x - x.x, w.y - x.y, w.z - x.z, w.w - x.w},
                         {w.x + y.x, w.y + y.y, w.z + y.z, w.w + y.w},
                         {w.x - y.x, w.y - y.y, w.z - y.z, w.w - y.w},
                         z,
                         {w.x - z.x, w.y - z.y, w.z - z.z, w.w - z.w}};
    for (int i = 0; i < 6; ++i) {
        const Vec4& plane = raw[i];
        // Only the normal is measured; d is divided by the same length, so the plane then yields
        // true distances.
        f32 length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        planes[i] = length > 0 ? Vec4{plane.x / length, plane.y / length, plane.z / length, plane.w / length}
                               : Vec4{0, 0, 0, 0};
    }
}

bool MatrixInverse(const Matrix& a, Matrix* out) {
    // Gauss-Jordan with partial pivoting, in double for a stable result.
    double w[4][8];
    // The left half holds a, the right half the identity. The row steps that turn the left into
    // the identity turn the right into the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            w[i][j] = a.m[i][j];
            w[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // Dividing by the largest entry left in the column avoids a zero on the diagonal and keeps
        // rounding errors small.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(w[row][col]) > std::fabs(w[pivot][col])) pivot = row;
        if (std::fabs(w[pivot][col]) < 1e-30) {
            *out = MatrixIdentity();
            return false;
        }
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(w[col][j], w[pivot][j]);
        // Taken before the loop overwrites w[col][col]; f below is copied for the same reason.
        double inv = 1.0 / w[col][col];
        for (int j = 0; j < 8; ++j)
            w[col][j] *= inv;
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            double f = w[row][col];
            if (f == 0.0) continue;
            for (int j = 0; j < 8; ++j)
                w[row][j] -= f * w[col][j];
        }
    }
    // a is no longer read at this point, so out may point to it.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<f32>(w[i][j + 4]);
    return true;
}

Vec3 Vec3Normalize(const Vec3& v) {
    f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f) return {0, 0, 0};
    return {v.x / len, v.y / len, v.z / len};
}

f32 Vec3Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec4 Vec3Transform(const Vec3& v, const Matrix& m) {
    Vec4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    return r;
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m) {
    Vec4 r = Vec3Transform(v, m);
    // Without a w to divide by, the undivided sums are returned.
    if (r.w == 0.0f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Row 3 is left out, so translation has no effect. Scaling changes the length; a caller that needs
// a unit vector normalises the result.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

} // namespace platform
