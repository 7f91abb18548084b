// Billboards and their shadows drawn on the real device, headless: three
// figures of different sizes standing on a flat floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datakit/packed_files.h"
#include "datakit/sprite_sheet_writer.h"
#include "field_fixture.h"
#include "graphics/graphics_device.h"
#include "platform/gpu.h"
#include "platform/image.h"
#include "support/golden.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace {

using field_test::FlatMapDesc;
using field_test::LayerFixture;

using test_support::EnsureDevice;

struct Rgba {
    u8 r, g, b, a;
};

// A figure: a rounded body and a head, the rest transparent.
datakit::SpritePicture Figure(u32 width, u32 height, Rgba body, Rgba head) {
    // Filled with zeros, so the pixels the loop skips stay fully transparent.
    datakit::SpritePicture p{width, height, std::vector<u8>(static_cast<size_t>(width) * height * 4, 0)};
    // The middle of the pixel centres: 7.5 for a width of 16, which keeps the figure symmetrical.
    f32 cx = (width - 1) / 2.0f;
    f32 headRadius = width * 0.3f;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            f32 dx = x - cx, dy = y - headRadius;
            const Rgba* c = nullptr;
            // The head is tested first. For a width of 16 its radius is 4.8, the body starts at y
            // = 10, the first row past 9.6, and covers the 12 columns within 6.4 of the middle.
            if (dx * dx + dy * dy <= headRadius * headRadius)
                c = &head;
            else if (y > headRadius * 2 && std::fabs(dx) < width * 0.4f)
                c = &body;
            if (!c) continue;
            u8* px = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
            px[0] = c->r;
            px[1] = c->g;
            px[2] = c->b;
            px[3] = c->a;
        }
    return p;
}

// A soft round shadow: black, most opaque at the centre.
std::vector<u8> ShadowPng() {
    const u32 n = 16;
    std::vector<u8> rgba(n * n * 4, 0);
    for (u32 y = 0; y < n; ++y)
        for (u32 x = 0; x < n; ++x) {
            f32 dx = x - 7.5f, dy = y - 7.5f;
            f32 r = std::sqrt(dx * dx + dy * dy) / 8.0f;
            // The opacity falls with the square of the distance: the four middle pixels get 168,
            // and those beyond radius 8 get 0. Without the test for r < 1 the corners would be
            // negative, and converting that to u8 is undefined.
            rgba[(y * n + x) * 4 + 3] = static_cast<u8>(r < 1 ? 170 * (1 - r * r) : 0);
        }
    std::vector<u8> png;
    platform::EncodePng(n, n, rgba.data(), &png);
    return png;
}

std::vector<u8> SolidPng(u8 r, u8 g, u8 b) {
    std::vector<u8> rgba(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i) {
        rgba[i * 4] = r;
        rgba[i * 4 + 1] = g;
        rgba[i * 4 + 2] = b;
        rgba[i * 4 + 3] = 255;
    }
    std::vector<u8> png;
    platform::EncodePng(8, 8, rgba.data(), &png);
    return png;
}

TEST(ObjectDrawing, ThreeBillboardsWithShadowsOnAFlatFloor) {
    // Drawing needs a live device, so a machine that cannot make one skips the test instead of
    // failing it.
    if (!EnsureDevice()) GTEST_SKIP() << "no OpenGL";
    test_support::TempDir dir;
    const struct {
        const char* name;
        u8 cellWidth;
        u32 width, height;
        Rgba body, head;
    } figures[] = {
        {"pc_0.krc", 16, 16, 32, {200, 40, 40, 255}, {250, 210, 170, 255}},
        {"pc_1.krc", 24, 24, 40, {40, 80, 200, 255}, {250, 210, 170, 255}},
        {"pc_2.krc", 32, 32, 24, {220, 190, 40, 255}, {90, 60, 20, 255}},
    };
    for (const auto& fig : figures) {
        datakit::SpriteSheetBuilder builder(fig.cellWidth, 32);
        builder.AddFrame(Figure(fig.width, fig.height, fig.body, fig.head));
        // Animation 0 with its single step is the only one given, so the figure stands still in
        // frame 0.
        builder.SetAnimation(0, {{0, 0}});
        datakit::SpriteSheetDesc desc;
        ASSERT_TRUE(builder.Build(&desc));
        ASSERT_TRUE(datakit::WriteSpriteSheet(dir.File(fig.name), desc));
    }
    ASSERT_TRUE(datakit::WritePackedFile(dir.File("mt_00.kgf"), ShadowPng()));

    GraphicsDevice& g = graphicsDevice;
    // Texture quads and world quads are separate tables, numbered alike here. Sheets take slots 0
    // to 2, the shadow 5 and the floor 11, so 12 of each are enough.
    g.AllocQuads(12);
    g.AllocWorldQuads(12);
    std::vector<u8> floorPng = SolidPng(90, 140, 80);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(floorPng.data(), static_cast<u32>(floorPng.size()), 11));
    g.CreateWorldQuad(11);
    g.SetWorldQuadTexture(11, 11);
    g.SetWorldQuadRect(0, 0, 256, 256, 11);
    // The upload comes last, after the texture and the rectangle are set, and before the quad is
    // drawn.
    g.UploadWorldQuad(11);

    LayerFixture f(FlatMapDesc(4, 4), 3, 3);
    FieldObjectLayer& l = f.layer;
    l.SetGraphicsDevice(&g);
    l.SetCharaDirectory(dir.path().c_str());
    // The slot bases are set before any sheet is loaded, because loading already creates the
    // sheet's billboard at its base plus its index.
    l.SetTextureQuadBase(0);
    l.SetBillboardQuadBase(0);
    l.SetShadowSlots(5, 5);
    l.LoadShadowImage(dir.File("mt_00.kgf").c_str());
    EXPECT_EQ(l.shadowWidth, 16);
    for (u16 i = 0; i < 3; ++i) {
        l.LoadSheet(figures[i].name, i);
        l.PlaceObject(i, i);
        // The figures stand at x = 36, 64 and 92, evenly spread round the x = 64 the camera looks
        // at.
        l.SetPositionOnFloor(36.0f + 28.0f * i, 64, 0, i);
    }

    g.SetCameraUp(0, 1, 0);
    // 1.0471976 is a third of pi, a field of view of 60 degrees.
    g.SetProjection(1.0471976f, 3000);
    // The device's z is the map's z negated, so objects at z = 64 are drawn at -64.
    g.SetCamera(64, 60, 40, 64, 14, -64);
    g.ApplyCamera();
    // The camera's line of sight is (0, 14 - 60, -64 - 40) = (0, -46, -104). The layer works in
    // map coordinates, so the last component changes sign.
    l.SetCameraDirection(0, -46, 104);
    g.SetClearColor(40, 50, 70);
    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_3D);
    g.EnableAlpha(true);
    // Culling is off just for the floor quad, which therefore shows whichever side faces the
    // camera, and is on again before the billboards.
    g.SetCulling(false);
    g.SetScaling(1, 1, 1);
    // A quarter turn about x lays the upright quad flat. Scaling, rotation and translation must
    // all be set before UpdateWorldQuadMatrix combines them.
    g.SetRotation(1.5707964f, 0, 0);
    g.SetTranslation(64, 0, -64);
    g.UpdateWorldQuadMatrix(11);
    g.DrawWorldQuad(11);
    g.SetCulling(true);
    l.BeginSpriteDraw();
    for (u16 i = 0; i < 3; ++i)
        l.DrawObject(i);
    // The shadows are a second pass after all the figures, each pass opened by its own Begin call.
    l.BeginShadowDraw();
    for (u16 i = 0; i < 3; ++i)
        l.DrawShadow(i);
    g.SetDrawMode(DRAW_MODE_2D);
    g.EndScene();

    std::vector<u8> frame;
    ASSERT_TRUE(platform::ReadFrame(&frame));
    std::string message;
    EXPECT_TRUE(test_support::MatchesGolden("field", "billboards_with_shadows", frame, &message)) << message;

    // The device is a global shared between tests, so the slots are given back here: first the
    // sheets that use them, then the tables themselves.
    l.FreeAllSheets();
    g.ReleaseWorldQuads();
    g.ReleaseQuads();
}

// What the drawing hands the device: the frame's rectangle, its UVs against
// the texture's size, the billboard standing on the object, and the shadow
// scaled to the footprint on the floor below.
TEST(ObjectDrawing, FramesAndShadowsReachTheDeviceAsTheirSheetsSay) {
    if (!EnsureDevice()) GTEST_SKIP() << "no OpenGL";
    test_support::TempDir dir;
    datakit::SpriteSheetDesc desc;
    desc.cellWidth = 32;
    // The frames reach past the 8 x 8 image, so UVs above 1 are expected. The animation shows
    // frame 1, whose x of 16 makes a mistaken use of frame 0 visible.
    desc.frames = {{0, 0, 16, 32}, {16, 0, 16, 32}};
    desc.animations = {{0, {{1, 0}}}};
    desc.image = SolidPng(200, 100, 50); // 8 x 8
    ASSERT_TRUE(datakit::WriteSpriteSheet(dir.File("npc_00.krc"), desc));
    std::vector<u8> shadow(64 * 64 * 4, 128);
    std::vector<u8> shadowPng;
    platform::EncodePng(64, 64, shadow.data(), &shadowPng);
    ASSERT_TRUE(datakit::WritePackedFile(dir.File("mt_00.kgf"), shadowPng));

    GraphicsDevice& g = graphicsDevice;
    g.AllocQuads(8);
    g.AllocWorldQuads(8);
    datakit::MapDesc map = FlatMapDesc(4, 4);
    // The object stands at y = 30, between the two floors, so its shadow belongs on the one at 10
    // and not on the one at 50.
    field_test::CellOf(map, 1, 1).shapes = {field_test::Shape(SHAPE_FLAT, 10),
                                            field_test::Shape(SHAPE_FLAT, 50)};
    LayerFixture f(map, 2, 2);
    FieldObjectLayer& l = f.layer;
    l.SetGraphicsDevice(&g);
    l.SetCharaDirectory(dir.path().c_str());
    l.SetTextureQuadBase(0);
    // Different from the texture base on purpose: sheet 0 has its texture in slot 0 and its
    // billboard in slot 2, so mixing up the tables would show.
    l.SetBillboardQuadBase(2);
    l.SetShadowSlots(6, 6);
    l.LoadShadowImage(dir.File("mt_00.kgf").c_str());
    ASSERT_EQ(l.shadowWidth, 64);
    l.LoadSheet("npc_00.krc", 0);
    l.LoadSheet("missing.krc", 1);
    l.PlaceObject(0, 0);
    l.SetPosition(48, 30, 40, 0);

    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_3D);
    l.BeginSpriteDraw();
    l.DrawObject(0);
    const WorldQuad* q = g.worldQuads.At(2);
    ASSERT_NE(q, nullptr);
    // A frame of 16 x 32 is centred on the origin, from -8 to 8 across and from 16 to -16 down.
    // Vertex 0 is the top left and vertex 3 the bottom right.
    EXPECT_FLOAT_EQ(q->vertices[0].x, -8);
    EXPECT_FLOAT_EQ(q->vertices[3].x, 8);
    EXPECT_FLOAT_EQ(q->vertices[0].y, 16);
    EXPECT_FLOAT_EQ(q->vertices[3].y, -16);
    // The texture size is shrunk slightly before dividing, so the result is 16 / 7.99992, just
    // over 2.
    EXPECT_NEAR(q->vertices[0].u, 16 / (8 * 0.99999f), 1e-5) << "u of frame 1 over the texture's width";
    EXPECT_NEAR(q->vertices[3].v, 32 / (8 * 0.99999f), 1e-5);
    EXPECT_FLOAT_EQ(q->world.m[3][0], 48);
    EXPECT_FLOAT_EQ(q->world.m[3][1], 30 + 16) << "standing on the object, centred half its height up";
    EXPECT_FLOAT_EQ(q->world.m[3][2], -40);

    l.BeginShadowDraw();
    l.DrawShadow(0);
    const WorldQuad* s = g.worldQuads.At(6);
    ASSERT_NE(s, nullptr);
    // The scale is the sheet's cell width over the shadow image's width, 32 / 64, read from the
    // device's current scaling matrix.
    EXPECT_FLOAT_EQ(g.scaling.m[0][0], 0.5f) << "a sheet 32 wide under a shadow 64 wide";
    // The shadow is lifted 0.05 above the floor at 10, since two surfaces at equal depth would
    // flicker.
    EXPECT_FLOAT_EQ(s->world.m[3][1], 10.05f) << "on the highest floor below the object";

    // A sheet whose file is missing: loaded, its billboard made without a
    // texture, and nothing drawn for an object on it.
    EXPECT_TRUE(l.sheets[1].flags & SHEET_LOADED);
    EXPECT_EQ(l.sheets[1].textureWidth, 0);
    ASSERT_NE(g.worldQuads.At(3), nullptr);
    EXPECT_NE(g.worldQuads.At(3)->vertexBuffer, nullptr);
    EXPECT_EQ(g.worldQuads.At(3)->texture, nullptr);
    l.PlaceObject(1, 1);
    l.DrawObject(1);
    l.DrawShadow(1);
    g.SetDrawMode(DRAW_MODE_2D);
    g.EndScene();

    l.FreeAllSheets();
    EXPECT_EQ(g.worldQuads.At(2)->vertexBuffer, nullptr) << "freeing a sheet releases its billboard";
    g.ReleaseWorldQuads();
    g.ReleaseQuads();
}

} // namespace
