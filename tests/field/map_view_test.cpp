// The map view's arithmetic: the camera of each type, the cell the eye
// stands in, the order cells are drawn in and the ground box's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "field/map_view.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

namespace {

// Builds a map record with only its size, cell shift and camera set. The camera values are signed
// here but go into the descriptor as raw 16 bits, so -50 is stored as 65486 and has to be read
// back as i16 to mean -50 again.
MapRecord Map(u8 sizeX, u8 sizeZ, u8 cellShift, u8 cameraType, std::array<i16, 6> c) {
    datakit::MapDesc desc;
    desc.sizeX = sizeX;
    desc.sizeZ = sizeZ;
    desc.cellShift = cellShift;
    desc.cameraType = cameraType;
    for (int i = 0; i < 6; ++i)
        desc.cameraValues[i] = static_cast<u16>(c[i]);
    return datakit::MakeMapRecord(desc);
}

// One placement: the map's camera type and its six values, the target in map units, and the eye
// and look-at point expected from them. dx and dz give the direction the orbit camera takes; the
// rows of the other types leave them 0.
struct CameraCase {
    const char* what;
    u8 type;
    std::array<i16, 6> values;
    MapPoint target;
    i8 dx, dz;
    MapPoint eye, lookAt;
};

// The rows fix what the six values mean for each type. Type 0 takes eye and look-at as they stand.
// Types 1 and 2 hold the look-at inside margins, values[3] in x and values[5] in z: on a map 640
// wide, a margin of 100 turns x 600 into 540. Type 2 then adds its offset to the clamped point, so
// z 300 becomes 256 and the eye stands at 256 - 200 = 56. Type 3 scales the direction to length
// values[2]: (30, -40) has length 50, so at distance 100 the eye moves by (60, -80).
TEST(FieldCamera, EyeAndLookAtOfEachType) {
    // A map 20 x 10 cells: 640 x 320 units.
    const CameraCase cases[] = {
        {"fixed", 0, {10, 20, 30, 40, 50, 60}, {300, 0, 100}, 0, 0, {10, 20, 30}, {40, 50, 60}},
        {"fixed eye, left margin",
         1,
         {5, 200, -50, 100, 0, 0},
         {50, 8, 100},
         0,
         0,
         {5, 200, -50},
         {100, 8, 100}},
        {"fixed eye, right margin",
         1,
         {5, 200, -50, 100, 0, 0},
         {600, 8, 100},
         0,
         0,
         {5, 200, -50},
         {540, 8, 100}},
        {"fixed eye, inside", 1, {5, 200, -50, 100, 0, 0}, {300, 8, 100}, 0, 0, {5, 200, -50}, {300, 8, 100}},
        {"fixed eye, z margins", 1, {0, 0, 0, 0, 0, 40}, {300, 0, 10}, 0, 0, {0, 0, 0}, {300, 0, 40}},
        {"offset", 2, {0, 160, -200, 0, 0, 0}, {304, 16, 144}, 0, 0, {304, 176, -56}, {304, 16, 144}},
        {"offset, clamped", 2, {0, 160, -200, 64, 0, 64}, {10, 16, 300}, 0, 0, {64, 176, 56}, {64, 16, 256}},
        {"orbit", 3, {0, 120, 200, 0, 0, 0}, {300, 0, 100}, 100, 0, {500, 120, 100}, {300, 0, 100}},
        {"orbit, diagonal", 3, {0, 120, 100, 0, 0, 0}, {300, 0, 100}, 30, -40, {360, 120, 20}, {300, 0, 100}},
        {"orbit without direction: straight above",
         3,
         {0, 120, 200, 0, 0, 0},
         {300, 4, 100},
         0,
         0,
         {300, 124, 100},
         {300, 4, 100}},
        {"type 5 reads as 1", 5, {5, 200, -50, 100, 0, 0}, {50, 8, 100}, 0, 0, {5, 200, -50}, {100, 8, 100}},
        {"type 255 reads as 3",
         255,
         {0, 120, 200, 0, 0, 0},
         {300, 0, 100},
         100,
         0,
         {500, 120, 100},
         {300, 0, 100}},
    };
    for (const CameraCase& c : cases) {
        MapRecord map = Map(20, 10, 0, c.type, c.values);
        // The expected values are all in map units with z growing into the map; placement does not
        // flip z. The flip to world space shows only in the device's eye and look-at.
        FieldCameraPlacement p = PlaceFieldCamera(map, c.target.x, c.target.y, c.target.z, c.dx, c.dz);
        EXPECT_FLOAT_EQ(p.eye.x, c.eye.x) << c.what;
        EXPECT_FLOAT_EQ(p.eye.y, c.eye.y) << c.what;
        EXPECT_FLOAT_EQ(p.eye.z, c.eye.z) << c.what;
        EXPECT_FLOAT_EQ(p.lookAt.x, c.lookAt.x) << c.what;
        EXPECT_FLOAT_EQ(p.lookAt.y, c.lookAt.y) << c.what;
        EXPECT_FLOAT_EQ(p.lookAt.z, c.lookAt.z) << c.what;
        map = {};
    }
}

// One axis of the eye's lookup. The eye is a float, the position that comes back is in whole
// units, and shift 0 means 32-unit cells while shift 1 means 64-unit cells on a map that wraps.
struct CellCase {
    const char* what;
    f32 eye;
    u8 size, shift;
    u8 cell;
    i16 position;
};

// An ordinary map clamps: an eye outside gets the edge cell and that cell's centre, so 700 on ten
// cells gives cell 9 and 9 * 32 + 16 = 304, while an eye inside keeps its own position, cut to
// whole units. A wrapping map wraps the cell alone and leaves the position unwrapped: 2000 / 64 is
// 31, which is cell 1 of 10, still at 2000.
TEST(FieldCamera, CurrentCellAtAndBeyondTheEdges) {
    const CellCase cases[] = {
        {"inside", 100.0f, 10, 0, 3, 100},
        {"last cell's far edge", 319.9f, 10, 0, 9, 319},
        {"beyond the right edge", 700.0f, 10, 0, 9, 9 * 32 + 16},
        {"just beyond", 320.0f, 10, 0, 9, 9 * 32 + 16},
        {"negative eye", -5.0f, 10, 0, 0, 16},
        {"NaN eye counts as 0", std::nanf(""), 10, 0, 0, 0},
        {"wrapping, inside", 130.0f, 10, 1, 2, 130},
        {"wrapping, -1 is the last column", -1.0f, 10, 1, 9, -1},
        {"wrapping, -65", -65.0f, 10, 1, 8, -65},
        {"wrapping, an exact multiple below 0 gives the size", -640.0f, 10, 1, 10, -640},
        {"wrapping, beyond the map", 700.0f, 10, 1, 0, 700},
        {"wrapping, far beyond", 2000.0f, 10, 1, 1, 2000},
        {"empty ordinary map", 50.0f, 0, 0, 0, 16},
        {"empty wrapping map", -50.0f, 0, 1, 0, -50},
    };
    for (const CellCase& c : cases) {
        MapAxisCell got = LocateEyeCell(c.eye, c.size, c.shift);
        EXPECT_EQ(got.cell, c.cell) << c.what;
        EXPECT_EQ(got.position, c.position) << c.what;
    }
}

// Records the visiting order as (x, z) pairs, so that the tests can compare whole sequences and
// not just sets of cells.
std::vector<std::pair<i32, i32>> Rings(i32 cx, i32 cz, i32 w, i32 h) {
    std::vector<std::pair<i32, i32>> order;
    ForEachRingCell(cx, cz, w, h, [&](i32 x, i32 z) { order.emplace_back(x, z); });
    return order;
}

// Fixes the order within a ring, which the distance alone leaves open. In these lists the cells of
// a ring's rows come before those of its side columns, x rises along a row, z rises along a
// column, and the right column precedes the left. Around (1, 0) the first ring is thus the row z =
// 1, then (2, 0), then (0, 0); places off the map are skipped.
TEST(MapDrawing, RingsOfASmallMap) {
    using Order = std::vector<std::pair<i32, i32>>;
    EXPECT_EQ(Rings(1, 0, 3, 2), (Order{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}));
    EXPECT_EQ(Rings(0, 0, 3, 2), (Order{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}}));
    EXPECT_EQ(Rings(2, 1, 3, 2), (Order{{2, 1}, {1, 0}, {2, 0}, {1, 1}, {0, 0}, {0, 1}}));
    EXPECT_TRUE(Rings(0, 0, 0, 5).empty());
    EXPECT_TRUE(Rings(0, 0, 5, 0).empty());
}

TEST(MapDrawing, RingsDrawEveryCellOnceNearestFirst) {
    const i32 sizes[][2] = {{1, 1}, {3, 2}, {7, 5}, {5, 9}, {64, 64}};
    for (const auto& size : sizes) {
        i32 w = size[0], h = size[1];
        const i32 centres[][2] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}, {0, h / 3}};
        for (const auto& centre : centres) {
            auto order = Rings(centre[0], centre[1], w, h);
            ASSERT_EQ(order.size(), static_cast<size_t>(w * h)) << w << "x" << h;
            // The set drops duplicates, so equal sizes mean that no cell was visited twice.
            std::set<std::pair<i32, i32>> seen(order.begin(), order.end());
            EXPECT_EQ(seen.size(), order.size()) << w << "x" << h;
            i32 last = 0;
            for (auto [x, z] : order) {
                // A cell's ring is the larger of its two axis distances, so diagonal neighbours
                // belong to ring 1 as well. The order is right as long as this number never falls.
                i32 ring = std::max(std::abs(x - centre[0]), std::abs(z - centre[1]));
                EXPECT_GE(ring, last) << w << "x" << h << " at " << x << "," << z;
                last = ring;
            }
        }
    }
    // A cell left over from a larger map starts from the nearest cell inside.
    auto order = Rings(200, 200, 3, 2);
    // The start (200, 200) is clamped to (2, 1), the last cell of a 3 x 2 map, and all six cells
    // are still visited.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], std::make_pair(2, 1));
}

// Cut to a rectangle, the rings give the rectangle's cells in the order
// the whole map's rings give them.
TEST(MapDrawing, RingsInsideARectangleKeepTheWholeMapsOrder) {
    // A fixed seed makes each run draw the same cases. The remainder is taken by hand because the
    // standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(20261218);
    auto below = [&](i32 n) { return static_cast<i32>(random() % static_cast<u32>(n)); };
    for (int round = 0; round < 300; ++round) {
        const i32 w = 1 + below(40), h = 1 + below(40);
        const i32 cx = below(w + 6) - 3, cz = below(h + 6) - 3; // sometimes outside
        // The rectangle is half open: x1 and z1 lie just outside it. Its corners are drawn
        // independently from -2 to one past the size, so it may stick out of the map or have x0 >=
        // x1, in which case the filter below expects no cells.
        const CellRect rect{below(w + 4) - 2, below(h + 4) - 2, below(w + 4) - 2, below(h + 4) - 2};
        std::vector<std::pair<i32, i32>> expected;
        for (auto cell : Rings(cx, cz, w, h))
            if (cell.first >= rect.x0 && cell.first < rect.x1 && cell.second >= rect.z0 &&
                cell.second < rect.z1)
                expected.push_back(cell);
        std::vector<std::pair<i32, i32>> got;
        ForEachRingCell(cx, cz, w, h, rect, [&](i32 x, i32 z) { got.emplace_back(x, z); });
        EXPECT_EQ(got, expected) << w << "x" << h << " from " << cx << "," << cz << " in " << rect.x0 << ","
                                 << rect.z0 << " to " << rect.x1 << "," << rect.z1;
    }
}

// Every cell whose contents some point of the picture shows is kept by the
// rectangle and by its own box; a view into a corner of a large map keeps
// only a small part of it.
TEST(MapDrawing, TheViewKeepsEveryCellItCanShowAndLittleElse) {
    std::mt19937 random(77);
    // Draws one of 10001 evenly spaced values from a to b, both ends included. The calls inside a
    // braced list run from left to right, so the seed also fixes which coordinate gets which draw.
    auto between = [&](f32 a, f32 b) { return a + (b - a) * static_cast<f32>(random() % 10001) / 10000.0f; };
    constexpr i32 W = 40, H = 30;
    // The contents of a cell are taken to reach 20 units from its centre in x and z, 4 more than
    // half a cell, and to lie between heights -4 and 70. The volume test has to allow for that
    // overhang.
    const f32 reach = 20, low = -4, high = 70;
    for (int round = 0; round < 40; ++round) {
        // World z is the negated map z, hence the minus signs. The ranges go past the 1280 x 960
        // map, so some eyes stand outside it.
        const platform::Vec3 eye = {between(-200, 1500), between(20, 600), -between(-200, 1100)};
        const platform::Vec3 at = {between(0, 1280), between(0, 40), -between(0, 960)};
        const platform::Matrix view = platform::MatrixLookAtLH(eye, at, {0, 1, 0});
        const platform::Matrix projection = platform::MatrixPerspectiveFovLH(
            between(0.4f, 1.2f), 4.0f / 3.0f, 1.0f, round % 2 ? 1000.0f : 3000.0f);
        // Vectors are rows here, so the view comes first and the projection second.
        const platform::Matrix clip = platform::MatrixMultiply(view, projection);
        const ViewVolume volume = ViewVolumeOf(view, projection);
        ASSERT_TRUE(volume.known);
        const CellRect rect = OrdinaryCellsInView(volume, reach, low, high, W, H);
        for (i32 x = 0; x < W; ++x)
            for (i32 z = 0; z < H; ++z) {
                const f32 px = 32.0f * x + 16, pz = 32.0f * z + 16;
                bool shown = false;
                for (int i = 0; i < 5 && !shown; ++i)
                    for (int j = 0; j < 5 && !shown; ++j)
                        for (int k = 0; k < 5 && !shown; ++k) {
                            // Samples the cell's box on a 5 x 5 x 5 grid. With reach 20, i runs
                            // over px - 20, px - 10, px, px + 10 and px + 20, so the faces and
                            // corners are included.
                            const platform::Vec3 p = {px - reach + reach * i / 2, low + (high - low) * j / 4,
                                                      -(pz - reach + reach * k / 2)};
                            const platform::Vec4 c = platform::Vec3Transform(p, clip);
                            // The clip volume has x and y within -w to w and z within 0 to w.
                            // Points behind the eye have a w that is not positive and are ruled
                            // out first.
                            shown = c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && c.z >= 0 &&
                                    c.z <= c.w;
                        }
                // A sample inside proves that the cell shows, but no sample inside does not prove
                // it hidden. Only shown cells are therefore checked, and keeping a cell too many
                // is allowed.
                if (!shown) continue;
                EXPECT_TRUE(x >= rect.x0 && x < rect.x1 && z >= rect.z0 && z < rect.z1)
                    << "round " << round << ": cell " << x << "," << z;
                // Negating z swaps the ends: the larger map z, pz + reach, gives the box's smaller
                // world z.
                EXPECT_TRUE(
                    BoxMayShow(volume, {px - reach, low, -(pz + reach)}, {px + reach, high, -(pz - reach)}))
                    << "round " << round << ": cell " << x << "," << z;
            }
    }
    // The field's camera over a corner of a 255 x 255 map.
    const platform::Matrix view = platform::MatrixLookAtLH({400, 176, -400}, {400, 16, -600}, {0, 1, 0});
    const platform::Matrix projection =
        platform::MatrixPerspectiveFovLH(3.14159265f / 3, 4.0f / 3.0f, 1, 3000);
    const CellRect rect = OrdinaryCellsInView(ViewVolumeOf(view, projection), 40, 0, 255 + 40, 255, 255);
    // The limit is 65025 / 20 = 3251 cells. The check after it keeps a rectangle of no width or
    // depth from passing as a small one.
    EXPECT_LT((rect.x1 - rect.x0) * (rect.z1 - rect.z0), 255 * 255 / 20);
    EXPECT_GT((rect.x1 - rect.x0) * (rect.z1 - rect.z0), 0);
}

// The square has 31 rings around the camera's cell, so 63 * 63 = 3969 visits whatever the map's
// size. Places are cell centres: cell 1 lies at 1 * 64 + 32 = 96 and cell 4 at 4 * 64 + 32 = 288,
// not at the camera's own (100, 300).
TEST(MapDrawing, WrappingSquareRepeatsTheMapAroundTheCamera) {
    struct Visit {
        u8 x, z;
        i16 px, pz;
    };
    std::vector<Visit> visits;
    // Camera in cell (1, 4) at (100, 300) of a 5 x 7 map of 64-unit cells.
    ForEachWrappingCell(1, 4, 100, 300, 5, 7, [&](u8 x, u8 z, i16 px, i16 pz) {
        visits.push_back({x, z, px, pz});
    });
    ASSERT_EQ(visits.size(), 3969u);
    EXPECT_EQ(visits[0].x, 1);
    EXPECT_EQ(visits[0].z, 4);
    EXPECT_EQ(visits[0].px, 96);
    EXPECT_EQ(visits[0].pz, 288);
    std::set<std::pair<i16, i16>> places;
    i32 last = 0;
    for (const Visit& v : visits) {
        ASSERT_LT(v.x, 5);
        ASSERT_LT(v.z, 7);
        places.emplace(v.px, v.pz);
        i32 dx = (v.px - 96) / 64, dz = (v.pz - 288) / 64;
        // The division above drops any remainder, so a place off the 64-unit grid would go
        // unnoticed without this check.
        EXPECT_EQ((v.px - 96) % 64, 0);
        // The map repeats: the cell drawn at a place is the camera's cell
        // moved by as many cells, wrapped.
        EXPECT_EQ(v.x, (1 + dx + 5 * 32) % 5);
        // Adding 7 * 32 keeps the left operand positive, as % in C++ keeps the sign of a negative
        // one. For dz = -31 it is 4 - 31 + 224 = 197, which is row 1.
        EXPECT_EQ(v.z, (4 + dz + 7 * 32) % 7);
        i32 ring = std::max(std::abs(dx), std::abs(dz));
        EXPECT_LE(ring, 31);
        EXPECT_GE(ring, last);
        last = ring;
    }
    EXPECT_EQ(places.size(), 3969u);

    // A map with either size 0 has no cell to repeat, so nothing may be visited.
    u32 count = 0;
    ForEachWrappingCell(0, 0, 0, 0, 0, 7, [&](u8, u8, i16, i16) { ++count; });
    ForEachWrappingCell(0, 0, 0, 0, 7, 0, [&](u8, u8, i16, i16) { ++count; });
    EXPECT_EQ(count, 0u);
}

// Quad 0 is the top, 1 and 4 are the walls at z = 0 and at the far z, and 2 and 3 those at x =
// width and x = 0. On an ordinary map the box fits the map: 10 x 6 cells give 320 x 192. The
// texture is split into three columns and two rows, and the quads use five of those six parts.
TEST(MapDrawing, GroundBoxSizes) {
    GroundBoxQuad box[GROUND_BOX_QUADS];
    MapRecord map = Map(10, 6, 0, 2, {});
    LayOutGroundBox(map, 0, 0, box);
    EXPECT_FLOAT_EQ(box[0].width, 320);
    EXPECT_FLOAT_EQ(box[0].height, 192);
    EXPECT_FLOAT_EQ(box[1].width, 320);
    EXPECT_FLOAT_EQ(box[2].width, 192);
    EXPECT_FLOAT_EQ(box[3].width, 192);
    EXPECT_FLOAT_EQ(box[4].width, 320);
    for (int i = 1; i < GROUND_BOX_QUADS; ++i)
        EXPECT_FLOAT_EQ(box[i].height, 256);
    // The top at 256 over the map's middle; the x = width wall at 320.
    EXPECT_FLOAT_EQ(box[0].x, 160);
    EXPECT_FLOAT_EQ(box[0].y, 256);
    EXPECT_FLOAT_EQ(box[0].z, -96);
    EXPECT_FLOAT_EQ(box[2].x, 320);
    EXPECT_FLOAT_EQ(box[3].x, 0);
    EXPECT_FLOAT_EQ(box[4].z, -192);
    EXPECT_FLOAT_EQ(box[1].z, 0);
    const f32 atlas[GROUND_BOX_QUADS][2] = {
        {0, 0}, {1 / 3.0f, 0}, {2 / 3.0f, 0}, {2 / 3.0f, 0.5f}, {1 / 3.0f, 0.5f}};
    for (int i = 0; i < GROUND_BOX_QUADS; ++i) {
        EXPECT_FLOAT_EQ(box[i].u, atlas[i][0]) << i;
        EXPECT_FLOAT_EQ(box[i].v, atlas[i][1]) << i;
        EXPECT_FLOAT_EQ(box[i].du, 1 / 3.0f) << i;
        EXPECT_FLOAT_EQ(box[i].dv, 0.5f) << i;
    }
    map = {};

    // On a wrapping map the box ignores the map's size and is centred on the given point. Its side
    // is 63 * 64 = 4032, the width of the square of cells drawn around the camera, so the walls
    // stand 2016 away on each side.
    for (u8 size : {u8{0}, u8{3}, u8{200}}) {
        MapRecord world = Map(size, size, 1, 2, {});
        LayOutGroundBox(world, 1000, -500, box);
        EXPECT_FLOAT_EQ(box[0].width, 4032);
        EXPECT_FLOAT_EQ(box[0].height, 4032);
        EXPECT_FLOAT_EQ(box[0].x, 1000);
        EXPECT_FLOAT_EQ(box[0].z, -500);
        EXPECT_FLOAT_EQ(box[1].z, -500 + 2016);
        EXPECT_FLOAT_EQ(box[2].x, 1000 + 2016);
        EXPECT_FLOAT_EQ(box[3].x, 1000 - 2016);
        EXPECT_FLOAT_EQ(box[4].z, -500 - 2016);
        world = {};
    }
}

// The screen with a device that was never created: the view and the
// transform parts are still computed, nothing is drawn.
struct ScreenOnBareDevice : ::testing::Test {
    GraphicsDevice device;
    Screen view;
    MapRecord map{};
    // The screen is given the address of the fixture's own map, so a test can later assign a new
    // record to that member and the screen sees it without being told again.
    void Use(MapRecord record) {
        map = std::move(record);
        view.SetGraphicsDevice(&device);
        view.SetMapRecord(&map);
        device.SetCameraUp(0, 1, 0);
    }
    // Members are destroyed in reverse order, the map before the screen, so the screen's pointer
    // is cleared here while the map still exists.
    void TearDown() override {
        view.SetMapRecord(nullptr);
        map = {};
    }
};

// The eye stands at 144 - 200 = -56 in map z, which is 56 in world z. That is before the first
// row, so the cell is clamped to 0 with its centre 16 as position, while x 304 is inside and keeps
// its value in cell 304 / 32 = 9. The offset runs from eye to target in z, 144 + 56 = 200, and its
// y stays 0 although the eye is 160 higher.
TEST_F(ScreenOnBareDevice, CameraSetsViewCellAndOffset) {
    Use(Map(16, 16, 0, 2, {0, 160, -200, 0, 0, 0}));
    ViewOffset offset = view.UpdateFieldCamera(304, 16, 144, 0, 0);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
    EXPECT_EQ(offset.z, 200);
    // Eye at map (304, 176, -56): in front of the map's near edge.
    EXPECT_EQ(view.cellX, 9);
    EXPECT_EQ(view.positionX, 304);
    EXPECT_EQ(view.cellZ, 0);
    EXPECT_EQ(view.positionZ, 16);
    EXPECT_FLOAT_EQ(device.eye.z, 56);
    EXPECT_FLOAT_EQ(device.lookAt.z, -144);
    // The look-at point lies straight ahead of the eye.
    platform::Vec3 at = platform::Vec3TransformCoord(device.lookAt, device.view);
    EXPECT_NEAR(at.x, 0, 1e-3);
    EXPECT_NEAR(at.y, 0, 1e-3);
    EXPECT_GT(at.z, 0);
}

// Looking straight down, the view direction is parallel to the up vector (0, 1, 0), and the cross
// product that gives a look-at matrix its side axis is zero. Normalising that would spread NaN or
// zeros through the matrix, so another up vector has to serve for this view. With the eye on the
// target there is not even a direction to start from.
TEST_F(ScreenOnBareDevice, EyeStraightAboveGivesAUsableView) {
    const std::array<i16, 6> cases[] = {
        {0, 120, 200, 0, 0, 0}, // orbit without direction
        {0, 0, 0, 0, 0, 0},     // eye on the target itself
    };
    for (const auto& values : cases) {
        Use(Map(16, 16, 0, 3, values));
        view.UpdateFieldCamera(100, 0, 100, 0, 0);
        const platform::Matrix& v = device.view;
        for (auto& row : v.m)
            for (f32 e : row)
                ASSERT_TRUE(std::isfinite(e));
        // The determinant of the rotation part, expanded along its first row. Its size is 1 for
        // axes of unit length at right angles and 0 if an axis has collapsed.
        f32 det = v.m[0][0] * (v.m[1][1] * v.m[2][2] - v.m[1][2] * v.m[2][1]) -
                  v.m[0][1] * (v.m[1][0] * v.m[2][2] - v.m[1][2] * v.m[2][0]) +
                  v.m[0][2] * (v.m[1][0] * v.m[2][1] - v.m[1][1] * v.m[2][0]);
        EXPECT_NEAR(std::fabs(det), 1.0f, 1e-4);
        platform::Vec3 at = platform::Vec3TransformCoord(device.lookAt, v);
        EXPECT_NEAR(at.x, 0, 1e-3);
        EXPECT_NEAR(at.y, 0, 1e-3);
        EXPECT_GT(at.z, 0);
        // The map's far side (larger map z, world -z) is up on the screen.
        platform::Vec3 far = platform::Vec3TransformCoord({100, 0, -150}, v);
        EXPECT_GT(far.y, 0);
        // The device keeps its own up vector for the next view.
        EXPECT_FLOAT_EQ(device.up.y, 1);
        EXPECT_FLOAT_EQ(device.up.z, 0);
        map = {};
        map = {};
    }
}

TEST_F(ScreenOnBareDevice, GroundTextureSwitchTakesOnlyKnownVariants) {
    datakit::MapDesc desc;
    desc.sizeX = desc.sizeZ = 2;
    desc.groundTexture = "gnd_00";
    desc.groundVariants = {"bg_00", "bg_01"};
    Use(datakit::MakeMapRecord(desc));
    // Two variants make 0 and 1 the valid indices, so 2 is the first one past the end. It is tried
    // first, while the original name is still there to show that nothing changed.
    view.SwitchGroundTexture(2);
    EXPECT_STREQ(map.groundTexture.Get(), "gnd_00");
    view.SwitchGroundTexture(1);
    EXPECT_STREQ(map.groundTexture.Get(), "bg_01");
}

TEST_F(ScreenOnBareDevice, CurrentCellCentre) {
    Use(Map(16, 16, 0, 2, {}));
    view.SetCurrentCell(3, 5);
    EXPECT_EQ(view.positionX, 3 * 32 + 16);
    EXPECT_EQ(view.positionZ, 5 * 32 + 16);
    map = {};
    // Assigned in place, so the screen's pointer from Use stays valid and SetCurrentCell works
    // with the new 64-unit cells: cell 3 now centres at 224, where it was 112 before.
    map = Map(16, 16, 1, 2, {});
    view.SetCurrentCell(3, 5);
    EXPECT_EQ(view.positionX, 3 * 64 + 32);
    EXPECT_EQ(view.positionZ, 5 * 64 + 32);
}

} // namespace
