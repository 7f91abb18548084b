/*
 * Computes a snowflake picture and a rock model from fixed formulas, with no random source, so
 * every call gives the same result.
 */
#include "mkdemo/enemy_screen_art.h"

#include <cmath>
#include <vector>

namespace mkdemo {

namespace {
constexpr f32 PI = 3.14159265f;
} // namespace

Canvas SnowflakeImage() {
    Canvas c(32, 32);
    std::vector<Segment> arms;
    for (u32 k = 0; k < 6; ++k) {
        f32 a = static_cast<f32>(k) * PI / 3;
        f32 dx = std::cos(a), dy = std::sin(a);
        arms.push_back({{16, 16}, {16 + dx * 14, 16 + dy * 14}});
        // Two twigs on each arm, pointing outward.
        for (f32 at : {7.0f, 11.0f})
            for (f32 side : {-1.0f, 1.0f}) {
                // Twigs turn 45 degrees off the arm; the outer pair ends about 13.5 along it,
                // short of the tip at 14.
                f32 b = a + side * PI / 4;
                Point root{16 + dx * at, 16 + dy * at};
                arms.push_back({root, {root.x + std::cos(b) * 3.5f, root.y + std::sin(b) * 3.5f}});
            }
    }
    FillShape(c, Strokes(arms, 1.2f), Solid(Rgb(0xE8F4FF)));
    FillShape(c, Circle(16, 16, 2.5f), Solid(Rgb(0xFFFFFF)));
    return c;
}

datakit::ModelDesc RockModel() {
    // A squashed ball with its corners pushed in and out by fixed amounts,
    // so every rock of the quake is the same lump scaled its own way.
    constexpr u32 RINGS = 5, SEGMENTS = 8;
    datakit::ModelDesc m;
    for (u32 r = 0; r <= RINGS; ++r) {
        f32 p = static_cast<f32>(r) / RINGS * PI;
        for (u32 s = 0; s <= SEGMENTS; ++s) {
            // The ninth corner wraps to angle 0, closing the ring without a gap, yet keeps its own
            // u of 1.
            f32 a = static_cast<f32>(s % SEGMENTS) / SEGMENTS * 2 * PI;
            // Ranges from 0.85 to 1: ring 1, segment 2 gives 17 % 4 = 1, so 0.9.
            f32 bump = 0.85f + 0.15f * static_cast<f32>((r * 7 + (s % SEGMENTS) * 5) % 4) / 3;
            f32 radius = std::sin(p) * 0.5f * bump;
            // The last ring's height comes to 0 whatever its bump, so the foot stays flat.
            m.corners.push_back(
                {std::cos(a) * radius, (std::cos(p) * 0.5f + 0.5f) * bump * 0.8f, std::sin(a) * radius});
            m.uvs.push_back({static_cast<f32>(s) / SEGMENTS, static_cast<f32>(r) / RINGS});
        }
    }
    for (u32 r = 0; r < RINGS; ++r)
        for (u32 s = 0; s < SEGMENTS; ++s) {
            // Rings hold nine corners each: ring 1, segment 2 joins 11, 12, 21 and 20.
            u16 a = static_cast<u16>(r * (SEGMENTS + 1) + s), b = static_cast<u16>(a + SEGMENTS + 1);
            m.faces.push_back({a, static_cast<u16>(a + 1), static_cast<u16>(b + 1), b});
        }
    datakit::ModelMaterialDesc mat;
    mat.diffuse = {0.62f, 0.55f, 0.48f, 1};
    mat.emissive = {0.25f, 0.22f, 0.2f};
    m.materials = {mat};
    return m;
}

} // namespace mkdemo
