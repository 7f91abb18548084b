// The map view on the headless device: the map's files into their slots,
// the ground box's quads, and pictures of a small map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "datakit/model_writer.h"
#include "datakit/packed_files.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/image.h"
#include "support/golden.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace {

// The device as the screen's start-up makes it, with its states.
bool InitScreenDevice(platform::HWND window) {
    // The Screen is a local, but the device it sets up is the global one, so the device and its
    // states outlive this function.
    Screen starter;
    starter.SetGraphicsDevice(&graphicsDevice);
    return starter.InitDevice(window);
}

// Returns false when no device can be made, which SetUp turns into a skipped test.
bool EnsureDevice() {
    return test_support::EnsureDevice(InitScreenDevice);
}

// Asks the colour function for each pixel and packs the result into a PNG in memory. Colours are
// 0xRRGGBBAA, so the shift goes from 24 down to 0 to give the bytes in the order red, green, blue,
// alpha.
std::vector<u8> Png(u32 width, u32 height, u32 (*colour)(u32 x, u32 y)) {
    std::vector<u8> rgba(static_cast<size_t>(width) * height * 4);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            u32 c = colour(x, y);
            for (int k = 0; k < 4; ++k)
                rgba[(static_cast<size_t>(y) * width + x) * 4 + k] = static_cast<u8>(c >> (24 - 8 * k));
        }
    std::vector<u8> png;
    platform::EncodePng(width, height, rgba.data(), &png);
    return png;
}

// Six cells of distinct colours with a darker rim, so each face of the box
// shows which cell it took.
u32 AtlasColour(u32 x, u32 y) {
    static const u32 cells[6] = {0x6080C0FF, 0xC06040FF, 0x40A060FF, 0xFFFFFFFF, 0xA040A0FF, 0xC0C040FF};
    // The picture is 192 x 128, so the cells are 64 pixels square in three columns and two rows,
    // numbered along the rows.
    u32 cx = x * 3 / 192, cy = y / 64;
    u32 c = cells[cy * 3 + cx];
    bool rim = (x % 64) < 4 || (y % 64) < 4;
    // Shifting the whole word halves every channel at once; the mask drops the bit that falls into
    // the next channel, and alpha is set back to full. 0xC06040FF becomes 0x603020FF.
    return rim ? (c >> 1 & 0x7F7F7F00u) | 0xFF : c;
}
u32 GrassColour(u32 x, u32 y) {
    // Squares of 4 x 4 pixels, alternating by the parity of their column plus row.
    return ((x / 4 + y / 4) & 1) ? 0x3C8C3CFF : 0x2A6A2AFF;
}
u32 WallColour(u32 x, u32 y) {
    // Bricks of 8 x 8 with a one-pixel joint; every second row is moved by 4 pixels, half a brick.
    bool mortar = (y % 8) == 0 || ((x + (y / 8 % 2) * 4) % 8) == 0;
    return mortar ? 0x404040FF : 0x9A6A4AFF;
}

// A 6 x 6 ordinary map: a ring of blocks around floor tiles, one tile with
// a block on it turned a quarter.
datakit::MapDesc SmallMap(u8 cameraType, std::array<u16, 6> camera) {
    datakit::MapDesc desc;
    desc.sizeX = desc.sizeZ = 6;
    desc.cameraType = cameraType;
    desc.cameraValues = camera;
    desc.groundTexture = "gnd_00";
    desc.textures = {"tex_00", "tex_01"};
    desc.models = {"mdl_00", "mdl_01"};
    // Cells are pushed with z running fastest, so cell (x, z) lands at x * 6 + z. With the loops
    // swapped, the turned block at (2, 3) would end up at (3, 2).
    for (u8 x = 0; x < 6; ++x)
        for (u8 z = 0; z < 6; ++z) {
            datakit::CellDesc cell;
            bool border = x == 0 || z == 0 || x == 5 || z == 5;
            if (border)
                cell.layers.push_back({2, 0, 2, 0});
            else
                cell.layers.push_back({1, 0, 1, 0});
            if (x == 2 && z == 3) cell.layers.push_back({2, 0, 2, 1});
            desc.cells.push_back(cell);
        }
    return desc;
}

// A test calls Use with its map, then SetUpGraphics, then DrawFrame if it needs a picture. The
// view keeps a pointer to the map member, so the map has to live as long as the view uses it.
struct MapView : ::testing::Test {
    test_support::TempDir dir;
    Screen view;
    MapRecord map{};

    void SetUp() override {
        if (!EnsureDevice()) GTEST_SKIP() << "no OpenGL device";
        GraphicsDevice& g = graphicsDevice;
        // The device is global and shared by the tests, so slots left from before are released and
        // made anew; otherwise a texture from another test could pass for one loaded here.
        g.ReleaseQuads();
        g.ReleaseWorldQuads();
        g.ReleaseMeshSlots();
        g.AllocQuads(16);
        g.AllocWorldQuads(16);
        g.AllocMeshSlots(4);
        // Light, ambient, scale and rotation are device state as well. They are set every time
        // because the light test changes them, and the pictures depend on them.
        g.SetLightDiffuse(1, 1, 1);
        g.SetLightDirection(1, -1, 1);
        g.SetAmbient(0xFF303030);
        g.SetScaling(1, 1, 1);
        g.SetRotation(0, 0, 0);
        g.RestoreRenderTarget();
        view.SetGraphicsDevice(&g);
        // The ground texture goes to quad 0 and the box to world quads from 0. Map texture i goes
        // to quad 5 + i and model i to mesh slot i, which are the numbers the slot checks use.
        view.SetGroundQuads(0, 0);
        view.SetMapTextureBase(5);
        view.SetMapMeshBase(0);
        view.SetGrpDir((dir.path() + "grp").c_str());
        view.SetPolygonDir((dir.path() + "polygon").c_str());
        WriteImage("gnd_00", Png(192, 128, AtlasColour));
        WriteImage("tex_00", Png(16, 16, GrassColour));
        WriteImage("tex_01", Png(16, 16, WallColour));
        datakit::ModelMaterialDesc white;
        // Writing a small file creates the folder, which has to exist before the models are
        // written into it.
        ASSERT_TRUE(dir.Write("polygon/.keep", ""));
        ASSERT_TRUE(datakit::WriteModel(dir.File("polygon/mdl_00.kpf"), datakit::FlatTileModel(32, white)));
        ASSERT_TRUE(
            datakit::WriteModel(dir.File("polygon/mdl_01.kpf"), datakit::BlockModel(32, 40, 32, white)));
    }
    void TearDown() override {
        // The view lets go of the map before the record is emptied, so it does not keep a pointer
        // to a map without data.
        view.SetMapRecord(nullptr);
        map = {};
        GraphicsDevice& g = graphicsDevice;
        g.ReleaseQuads();
        g.ReleaseWorldQuads();
        g.ReleaseMeshSlots();
    }
    void WriteImage(const std::string& name, const std::vector<u8>& png) {
        ASSERT_TRUE(dir.Write("grp/.keep", ""));
        ASSERT_TRUE(datakit::WritePackedFile(dir.File("grp/" + name + ".kgf"), png));
    }
    void Use(const datakit::MapDesc& desc) {
        map = datakit::MakeMapRecord(desc);
        view.SetMapRecord(&map);
    }
    // The textures have to come first, because building the box copies the ground quad's texture
    // into the box's five world quads.
    void SetUpGraphics() {
        view.LoadMapTextures();
        view.BuildGroundBox();
        view.LoadMapModels();
    }
    std::vector<u8> DrawFrame(f32 x, f32 y, f32 z, i8 dx, i8 dz) {
        GraphicsDevice& g = graphicsDevice;
        g.BeginScene();
        g.Clear();
        // The camera is placed before either draw: the cells are drawn around the eye, and on a
        // wrapping map the box moves with it.
        view.UpdateFieldCamera(x, y, z, dx, dz);
        // The map is drawn with lighting and the box, after the second mode switch, without.
        g.SetDrawMode(DRAW_MODE_3D_LIT);
        view.DrawMap();
        g.SetDrawMode(DRAW_MODE_3D);
        view.DrawGroundBox();
        g.EndScene();
        std::vector<u8> frame;
        platform::ReadFrame(&frame);
        return frame;
    }
    static u32 Pixel(const std::vector<u8>& frame, u32 x, u32 y) {
        // The frame is 640 pixels wide with four bytes each; the result is 0xRRGGBB with alpha
        // left out.
        size_t i = (static_cast<size_t>(y) * 640 + x) * 4;
        return (static_cast<u32>(frame[i]) << 16) | (static_cast<u32>(frame[i + 1]) << 8) | frame[i + 2];
    }
};

TEST_F(MapView, FilesGoToTheirSlots) {
    Use(SmallMap(2, {0, 160, 0xFF38, 0, 0, 0}));
    SetUpGraphics();
    GraphicsDevice& g = graphicsDevice;
    EXPECT_NE(g.quads.At(0)->texture, nullptr);
    EXPECT_NE(g.quads.At(5)->texture, nullptr);
    EXPECT_NE(g.quads.At(6)->texture, nullptr);
    // The map names two textures, so the slot after them must stay empty.
    EXPECT_EQ(g.quads.At(7)->texture, nullptr);
    EXPECT_NE(g.meshes.At(0)->mesh, nullptr);
    EXPECT_NE(g.meshes.At(1)->mesh, nullptr);
    EXPECT_EQ(g.meshes.At(2)->mesh, nullptr);
    for (u16 i = 0; i < 5; ++i)
        EXPECT_EQ(g.worldQuads.At(i)->texture, g.quads.At(0)->texture) << i;

    // A file that is not there leaves the slot as it was.
    platform::Texture* before = g.quads.At(5)->texture;
    // Index 0 is quad 5, which holds a texture already; the failed load must neither release nor
    // replace it.
    view.LoadMapTexture("missing.kgf", 0);
    EXPECT_EQ(g.quads.At(5)->texture, before);
    platform::Mesh* model = g.meshes.At(1)->mesh;
    view.LoadMapModel("missing.kpf", 1);
    EXPECT_EQ(g.meshes.At(1)->mesh, model);

    // A missing ground texture leaves the ground quad, and the box, without one.
    view.LoadGroundTexture("missing.kgf");
    EXPECT_EQ(g.quads.At(0)->texture, nullptr);
    // The box holds its own copy of the texture pointer, so it has to be built again to see that
    // the ground quad lost its texture.
    view.BuildGroundBox();
    EXPECT_EQ(g.worldQuads.At(0)->texture, nullptr);
}

TEST_F(MapView, NamesThatLeaveTheirFolderAreRefused) {
    // A texture one folder up that would otherwise load.
    ASSERT_TRUE(datakit::WritePackedFile(dir.File("outside.kgf"), Png(4, 4, GrassColour)));
    datakit::MapDesc desc = SmallMap(2, {});
    desc.groundTexture = "../outside";
    // Covers both kinds of slash and a name of 400 characters. The good name comes last, to show
    // that refused ones do not stop the loading.
    desc.textures = {"../outside", "..\\outside", std::string(400, 'a'), "tex_01"};
    // The first path leads back to a model that exists, so an empty slot means that the name was
    // refused and not that the file was missing.
    desc.models = {"../polygon/mdl_00", "mdl_01"};
    Use(desc);
    SetUpGraphics();
    GraphicsDevice& g = graphicsDevice;
    EXPECT_EQ(g.quads.At(0)->texture, nullptr);
    EXPECT_EQ(g.quads.At(5)->texture, nullptr);
    EXPECT_EQ(g.quads.At(6)->texture, nullptr);
    EXPECT_EQ(g.quads.At(7)->texture, nullptr);
    // The fourth name still goes to quad 5 + 3: refused names keep their slot, so later textures
    // do not move up into the wrong one.
    EXPECT_NE(g.quads.At(8)->texture, nullptr);
    EXPECT_EQ(g.meshes.At(0)->mesh, nullptr);
    EXPECT_NE(g.meshes.At(1)->mesh, nullptr);
}

TEST_F(MapView, GroundBoxQuadsOfAnOrdinaryMap) {
    datakit::MapDesc desc = SmallMap(2, {});
    // Makes the width, 10 * 32 = 320, differ from the depth of 192, so that swapped sides would
    // show.
    desc.sizeX = 10;
    Use(desc);
    SetUpGraphics();
    GraphicsDevice& g = graphicsDevice;
    // The top: 320 x 192 at height 256 over the map's middle.
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->vertices[0].x, -160);
    // Vertices 0 and 3 are opposite corners around the quad's own middle, so a width of 320 runs
    // from -160 to 160. The world matrix then moves that middle into place, with map z negated: 96
    // becomes -96.
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->vertices[3].x, 160);
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->vertices[0].y, 96);
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->world.m[3][0], 160);
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->world.m[3][1], 256);
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->world.m[3][2], -96);
    // The x = width wall stands at 320, 256 high from the ground.
    EXPECT_FLOAT_EQ(g.worldQuads.At(2)->world.m[3][0], 320);
    EXPECT_FLOAT_EQ(g.worldQuads.At(2)->vertices[0].y, 128);
    // This wall runs along the depth, so its half width is 192 / 2 = 96.
    EXPECT_FLOAT_EQ(g.worldQuads.At(2)->vertices[3].x, 96);
    // Texture cells of the atlas: the z = depth wall takes (1/3, 1/2).
    EXPECT_FLOAT_EQ(g.worldQuads.At(4)->vertices[0].u, 1 / 3.0f);
    EXPECT_FLOAT_EQ(g.worldQuads.At(4)->vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(g.worldQuads.At(4)->vertices[3].u, 2 / 3.0f);
    EXPECT_FLOAT_EQ(g.worldQuads.At(4)->vertices[3].v, 1.0f);
}

TEST_F(MapView, WrappingBoxFollowsTheCamera) {
    datakit::MapDesc desc = SmallMap(2, {0, 160, 0xFF38, 0, 0, 0});
    desc.cellShift = 1;
    Use(desc);
    SetUpGraphics();
    GraphicsDevice& g = graphicsDevice;
    // On a wrapping map the box has a fixed size that does not come from the 6 x 6 cells.
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->vertices[3].x, 2016);
    // The camera offset is (0, 160, -200), 0xFF38 being -200 as a signed 16-bit number, so a
    // player at z = 340 puts the eye at z = 140.
    DrawFrame(300, 0, 340, 0, 0);
    // The eye at map (300, 140): the box centred there, half of 4032 each way.
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->world.m[3][0], 300);
    EXPECT_FLOAT_EQ(g.worldQuads.At(0)->world.m[3][2], -140);
    // The walls stand 2016 from the eye: 300 + 2016 along x, and -140 + 2016 = 1876 along the
    // negated z.
    EXPECT_FLOAT_EQ(g.worldQuads.At(2)->world.m[3][0], 2316);
    EXPECT_FLOAT_EQ(g.worldQuads.At(1)->world.m[3][2], 1876);
    // Cells are 64 units with cellShift 1, and the cell is that of the eye, not the player: 300 /
    // 64 gives 4 and 140 / 64 gives 2, where the player's z of 340 would give 5.
    EXPECT_EQ(view.cellX, 4);
    EXPECT_EQ(view.cellZ, 2);
}

TEST_F(MapView, EmptyWrappingMapDrawsNothing) {
    datakit::MapDesc desc;
    // The map wraps but has no cells, so there is no size to wrap a position by; the negative
    // position below would need wrapping.
    desc.cellShift = 1;
    desc.cameraType = 3;
    Use(desc);
    SetUpGraphics();
    // The counter runs on across tests, so the difference is what counts.
    u32 before = platform::GpuDrawCalls();
    DrawFrame(-100, 0, -100, 0, 0);
    // Only the box's five quads, which have no texture here.
    EXPECT_LE(platform::GpuDrawCalls() - before, 1u);
}

TEST_F(MapView, PictureFromTheFollowingCamera) {
    Use(SmallMap(2, {0, 160, 0xFF38, 0, 0, 0})); // offset (0, 160, -200)
    SetUpGraphics();
    std::string message;
    // The picture is compared with a stored one, and the helper's message is printed if they
    // differ.
    EXPECT_TRUE(
        test_support::MatchesGolden("field", "map_offset_camera", DrawFrame(96, 16, 96, 0, 0), &message))
        << message;
}

TEST_F(MapView, PictureFromTheOrbitingCamera) {
    Use(SmallMap(3, {0, 110, 170, 0, 0, 0})); // height 110, distance 170
    SetUpGraphics();
    std::string message;
    // The last two arguments are the view direction, here (-70, 70), the one the rotating camera
    // gives at 45 degrees.
    EXPECT_TRUE(
        test_support::MatchesGolden("field", "map_orbit_camera", DrawFrame(80, 0, 96, -70, 70), &message))
        << message;
}

TEST_F(MapView, TheLightOfAnEventReachesTheMap) {
    Use(SmallMap(2, {0, 160, 0xFF38, 0, 0, 0}));
    SetUpGraphics();
    // Taken with the white light from SetUp. Both frames share map and camera, so any difference
    // comes from the light.
    std::vector<u8> white = DrawFrame(96, 16, 96, 0, 0);
    // As the scenery command sets it: a red light from another side, dark ambient.
    GraphicsDevice& g = graphicsDevice;
    g.SetLightDiffuse(1, 0, 0);
    g.SetLightDirection(-1, -1, -1);
    g.SetAmbient(0xFF000000);
    std::vector<u8> red = DrawFrame(96, 16, 96, 0, 0);
    // The middle of the floor.
    u32 before = Pixel(white, 320, 300), after = Pixel(red, 320, 300);
    // The mask picks the green channel, so this asks for green above 0x20 under white light. Under
    // pure red light with black ambient, green must drop below 4 while red stays above 0x10, which
    // rules out a floor that has simply gone dark.
    EXPECT_GT(before & 0xFF00, 0x2000u);
    EXPECT_LT(after & 0xFF00, 0x0400u) << std::hex << after;
    EXPECT_GT(after >> 16, 0x10u) << std::hex << after;
}

} // namespace
