/*
 * Exercises the mesh slots of the graphics device: loading .x text from memory or a file,
 * generated shapes, texture stages, lighting and the skipping of meshes out of view. Loading tests
 * inspect a slot's materials, vertices and subsets; drawing tests draw the mesh, end the scene and
 * look at one pixel or the draw counter. They all work on one global device, so the fixture resets
 * it around every test. Where a test sets scale, rotation or translation, it does so before
 * UpdateMeshMatrix, which comes before DrawMesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics_fixture.h"
#include "platform/mesh.h"
#include "support/temp_dir.h"

using graphics_test::PixelAt;

namespace {

// Gives each test four slots, 0 to 3, on a freshly reset device. Without OpenGL the tests are
// skipped, not failed.
class MeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the lines below do not touch a missing device,
        // and gtest does not run the test body.
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
        g.AllocMeshSlots(4);
    }
    // gtest runs this even after a skip in SetUp, so ResetDevice is also called when EnsureDevice
    // has failed.
    void TearDown() override { graphics_test::ResetDevice(); }

    // The size leaves out the string's terminating zero, so the loader is told of the text alone.
    bool Load(const std::string& x, u16 slot) {
        return g.LoadMeshFromMemory(reinterpret_cast<const u8*>(x.data()), static_cast<u32>(x.size()), slot);
    }

    GraphicsDevice& g = graphicsDevice;
};

TEST_F(MeshTest, BoxKeepsSharedCornersMaterialsAndSubsets) {
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 0, false), 0));
    const MeshSlot& slot = *g.meshes.At(0);
    ASSERT_EQ(slot.materialCount, 2u);
    EXPECT_EQ(g.GetMeshMaterialCount(0), 2);
    // Ambient takes the diffuse colour.
    EXPECT_FLOAT_EQ(slot.materials[0].diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(slot.materials[0].ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(slot.materials[1].ambient.b, 1.0f);
    EXPECT_FLOAT_EQ(slot.materials[1].emissive.r, 0.1f);
    EXPECT_EQ(slot.textures[0], nullptr);
    EXPECT_EQ(slot.materialOwned[1], 0);
    const platform::Mesh& m = *slot.mesh;
    EXPECT_EQ(m.vertices.size(), 8u) << "corners shared by faces stay one vertex";
    ASSERT_EQ(m.subsets.size(), 2u);
    // One subset per material: face 0 is two triangles, 6 indices; the other five faces take 5 * 6
    // = 30 and start right after them.
    EXPECT_EQ(m.subsets[0].indexCount, 6u);
    EXPECT_EQ(m.subsets[1].indexCount, 30u);
    EXPECT_EQ(m.subsets[1].firstIndex, 6u);
    // The box is centred on the origin, so a corner's position itself points outward, and a
    // positive dot product means the normal does too.
    for (const platform::MeshVertex& v : m.vertices) {
        f32 len = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
        EXPECT_NEAR(len, 1.0f, 1e-5f);
        // Averaged over the three faces at the corner: pointing out of the box.
        EXPECT_GT(v.normal.x * v.position.x + v.normal.y * v.position.y + v.normal.z * v.position.z, 0.0f);
    }
}

TEST_F(MeshTest, ShortMaterialListGivesTheRestItsLastEntry) {
    std::string box = graphics_test::BoxX(2, 0, false);
    const std::string full = "6;\n  0,\n  1,\n  1,\n  1,\n  1,\n  1;;";
    size_t at = box.find(full);
    // Without this check, a change in the fixture's text would make replace throw on npos.
    ASSERT_NE(at, std::string::npos);
    // Two entries for six faces: face 0 takes material 0, face 1 takes material 1, and faces 2 to
    // 5 repeat that 1, so the index counts match those of the full list.
    box.replace(at, full.size(), "2;\n  0,\n  1;;");
    ASSERT_TRUE(Load(box, 0));
    const platform::Mesh& m = *g.meshes.At(0)->mesh;
    ASSERT_EQ(m.subsets.size(), 2u);
    EXPECT_EQ(m.subsets[0].indexCount, 6u);
    EXPECT_EQ(m.subsets[1].indexCount, 30u);
}

TEST_F(MeshTest, FrameTransformMovesTheVertices) {
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 10, true), 0));
    for (const platform::MeshVertex& v : g.meshes.At(0)->mesh->vertices) {
        EXPECT_GE(v.position.x, 9.0f - 1e-5f);
        EXPECT_LE(v.position.x, 11.0f + 1e-5f);
    }
}

TEST_F(MeshTest, FlatQuadNormalsFaceTheViewerSide) {
    // The file gives no normals, so they must come from the winding: the edges (0, 1, 0) and (1,
    // 1, 0) from the first corner cross to (0, 0, -1).
    const std::string quad =
        "xof 0303txt 0032\nMesh q {\n 4;\n 0.0;0.0;0.0;,\n 0.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n"
        " 1.0;0.0;0.0;;\n 1;\n 4;0,1,2,3;;\n MeshTextureCoords {\n  4;\n  0.0;1.0;,\n"
        "  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;;\n }\n MeshMaterialList {\n  1;\n  1;\n  0;;\n"
        "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
        "  }\n }\n}\n";
    ASSERT_TRUE(Load(quad, 1));
    const platform::Mesh& m = *g.meshes.At(1)->mesh;
    ASSERT_EQ(m.vertices.size(), 4u);
    for (const platform::MeshVertex& v : m.vertices) {
        // Clockwise seen from -z: the face looks toward -z.
        EXPECT_NEAR(v.normal.z, -1.0f, 1e-5f);
        // Finds the corner by position, so the check does not depend on the loader keeping the
        // file's vertex order.
        if (v.position.x == 0 && v.position.y == 1) {
            EXPECT_FLOAT_EQ(v.u, 0.0f);
            EXPECT_FLOAT_EQ(v.v, 0.0f) << "texture rows as the file has them";
        }
    }
}

TEST_F(MeshTest, DamagedFilesLeaveTheSlotEmpty) {
    std::string box = graphics_test::BoxX(2, 0, false);
    // Text cut off half way, a header with no mesh, no header at all, and a binary header followed
    // by 0xFF bytes.
    const std::string cases[] = {box.substr(0, box.size() / 2), "xof 0303txt 0032\n", "not a mesh at all",
                                 std::string("xof 0303bin 0032") + std::string(8, '\xFF')};
    for (const std::string& bad : cases) {
        EXPECT_FALSE(Load(bad, 2));
        EXPECT_EQ(g.meshes.At(2)->mesh, nullptr);
        EXPECT_EQ(g.meshes.At(2)->materialCount, 0u);
    }
    // From here each call builds on the one before: the slot left empty by the failures is loaded,
    // refuses a second load, is released and loads again.
    EXPECT_TRUE(Load(box, 2)) << "the slot loads after a failure";
    EXPECT_FALSE(Load(box, 2)) << "a loaded slot is not loaded over";
    EXPECT_FALSE(Load(box, 4)) << "out of range";
    g.ReleaseMesh(2);
    EXPECT_EQ(g.meshes.At(2)->mesh, nullptr);
    EXPECT_TRUE(Load(box, 2));
}

TEST_F(MeshTest, ShapesGiveOneMaterialAndFailuresSaySo) {
    const f32 white[4] = {1, 1, 1, 1}, black[4] = {1, 0, 0, 0};
    // A refused shape must leave its slot with neither mesh nor material.
    EXPECT_FALSE(g.CreateSphereMesh(1, 1, 1, white, black, 0)) << "one slice makes no sphere";
    EXPECT_EQ(g.meshes.At(0)->mesh, nullptr);
    EXPECT_EQ(g.GetMeshMaterialCount(0), 0);
    // Each shape gets a slot of its own, since an occupied slot refuses a new mesh.
    EXPECT_TRUE(g.CreateBoxMesh(1, 2, 3, white, black, 1));
    ASSERT_NE(g.meshes.At(1)->mesh, nullptr);
    EXPECT_EQ(g.meshes.At(1)->materialCount, 1u);
    EXPECT_FLOAT_EQ(g.meshes.At(1)->materials[0].power, 1.0f);
    EXPECT_FLOAT_EQ(g.meshes.At(1)->materials[0].diffuse.a, 1.0f);
    EXPECT_FALSE(g.CreateBoxMesh(1, 2, 3, white, black, 1)) << "occupied";
    EXPECT_TRUE(g.CreateTorusMesh(0.5f, 2, 8, 8, white, black, 2));
    EXPECT_NE(g.meshes.At(2)->mesh, nullptr);
}

TEST_F(MeshTest, StageTextureNeedsALoadedMeshAndQuadInRange) {
    g.AllocQuads(1);
    auto png = graphics_test::SolidPng(2, 2, 0x00FF00FF);
    ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), 0));
    // Starts from an empty stage and tries both refused calls before the valid one, so a null
    // texture after them shows that they set nothing.
    platform::SetTexture(0, nullptr);
    g.SetMeshStageTexture(0, 0, 0); // empty mesh slot
    EXPECT_EQ(platform::GetTexture(0), nullptr);
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 0, false), 0));
    g.SetMeshStageTexture(0, 5, 0); // quad out of range
    EXPECT_EQ(platform::GetTexture(0), nullptr);
    g.SetMeshStageTexture(0, 0, 0);
    EXPECT_EQ(platform::GetTexture(0), g.quads.At(0)->texture);
    g.ClearMeshStageTexture(0, 0);
    EXPECT_EQ(platform::GetTexture(0), nullptr);
}

// Normals go through the world matrix without being made unit length
// again: a mesh scaled up is lit more dimly.
TEST_F(MeshTest, ScaledMeshIsLitWithShortenedNormals) {
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 0, false), 0));
    g.SetCamera(0, 0, -40, 0, 0, 0);
    g.ApplyCamera();
    // Black ambient adds nothing, so a difference between the two pixels comes from the
    // directional light.
    g.SetAmbient(0xFF000000);
    g.SetLightDirection(0, 0, 1); // straight at the face the camera sees
    g.EnableLight(true);
    g.SetCulling(true);
    u32 lit[2] = {};
    const f32 scales[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        g.Clear();
        g.SetDrawMode(DRAW_MODE_3D_LIT);
        g.SetScaling(scales[i], scales[i], scales[i]);
        g.UpdateMeshMatrix(0);
        g.DrawMesh(0);
        g.EndScene();
        // The camera looks at the origin, so this pixel shows the front face at either scale.
        lit[i] = PixelAt(graphics_test::ReadFrame(), 320, 240);
    }
    // The front face is the red first material; corners average three faces.
    EXPECT_GT(lit[0] >> 16, 100u);
    // At scale 4 the normals are a quarter as long, so the red should fall to about a quarter;
    // testing for half leaves room for rounding.
    EXPECT_LT(lit[1] >> 16, (lit[0] >> 16) / 2);
    EXPECT_GT(lit[1] >> 16, 0u);
    EXPECT_EQ(lit[0] & 0xFFFF, 0u);
}

TEST_F(MeshTest, LightSetAfterEnableReachesLitDrawing) {
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 0, false), 0));
    g.SetCamera(0, 0, -40, 0, 0, 0);
    g.ApplyCamera();
    g.SetAmbient(0xFF000000);
    // The front normal is (0, 0, -1); dotted with the way back to the light, (0, 0, 1), it gives
    // -1, which counts as no light. The reversed light further down gives +1.
    g.SetLightDirection(0, 0, -1); // from behind: the front face is dark
    g.EnableLight(true);
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    g.UpdateMeshMatrix(0);
    g.DrawMesh(0);
    g.EndScene();
    u32 dark = PixelAt(graphics_test::ReadFrame(), 320, 240);
    // A scene changes the light without enabling it again.
    g.SetLightDirection(0, 0, 1);
    g.Clear();
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    // The mesh has not moved, so the matrix made for the first draw still serves; only the light
    // differs between the frames.
    g.DrawMesh(0);
    g.EndScene();
    u32 bright = PixelAt(graphics_test::ReadFrame(), 320, 240);
    EXPECT_LT(dark >> 16, 40u);
    EXPECT_GT(bright >> 16, 100u);
}

} // namespace

namespace {

// A flat quad facing -z, turned about y: toward the light it is lit fully,
// away from it not at all. Catches normals turned the wrong way.
TEST_F(MeshTest, RotatedNormalsFollowTheMesh) {
    const std::string quad =
        "xof 0303txt 0032\nMesh q {\n 4;\n -1.0;-1.0;0.0;,\n -1.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n"
        " 1.0;-1.0;0.0;;\n 1;\n 4;0,1,2,3;;\n MeshMaterialList {\n  1;\n  1;\n  0;;\n"
        "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
        "  }\n }\n}\n";
    ASSERT_TRUE(Load(quad, 0));
    g.SetCamera(0, 0, -40, 0, 0, 0);
    g.ApplyCamera();
    g.SetAmbient(0xFF000000);
    g.SetLightDiffuse(1, 1, 1);
    g.SetLightDirection(1, 0, 1); // travelling toward +x and +z
    g.EnableLight(true);
    // With culling off the quad is drawn whichever way its winding faces, which leaves the normal
    // to decide the brightness.
    g.SetCulling(false);
    u32 seen[2] = {};
    // A quarter of pi, 45 degrees each way. Turned by +45 the normal (0, 0, -1) becomes about
    // (-0.71, 0, -0.71), straight against the light; by -45 it becomes (0.71, 0, -0.71), at right
    // angles to it.
    const f32 angles[2] = {0.7853982f, -0.7853982f};
    for (int i = 0; i < 2; ++i) {
        g.Clear();
        g.SetDrawMode(DRAW_MODE_3D_LIT);
        // Scale 10 cuts the normal to a tenth, so full light gives 0.1 * 255 = 25.5, hence the 26
        // expected below.
        g.SetScaling(10, 10, 10);
        g.SetRotation(0, angles[i], 0);
        g.SetTranslation(0, 0, 0);
        g.UpdateMeshMatrix(0);
        g.DrawMesh(0);
        g.EndScene();
        seen[i] = PixelAt(graphics_test::ReadFrame(), 320, 240);
    }
    // Scaled by 10, the normal is a tenth long: 0.1 of full light at best.
    EXPECT_NEAR(static_cast<int>(seen[0] & 0xFF), 26, 3) << "turned toward the light";
    EXPECT_EQ(seen[1] & 0xFF, 0u) << "turned away from it";
}

} // namespace

namespace {

TEST_F(MeshTest, MeshesOutsideTheViewAreNotSent) {
    ASSERT_TRUE(Load(graphics_test::BoxX(2, 0, false), 0));
    g.SetCamera(0, 0, -40, 0, 0, 0);
    g.ApplyCamera();
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    g.SetScaling(1, 1, 1);
    g.SetRotation(0, 0, 0);
    struct Case {
        f32 x, y, z, scale;
        bool sent;
    } cases[] = {
        {0, 0, 0, 1, true},    {0, 0, -100, 1, false},                         // behind the eye
        {500, 0, 0, 1, false}, {0, -400, 0, 1, false}, {0, 0, 5000, 1, false}, // beyond the far plane
        {30, 0, 0, 20, true}, // its centre is off screen, its scaled corner is not
        {0, 0, -39, 1, true}, // straddles the near plane, 1 in front of the eye
    };
    // The box is 2 wide: at x = 30 and scale 20 it spans x from 10 to 50, and at z = -39 it spans
    // -40 to -38, from the eye's own depth to 2 in front.
    for (const Case& c : cases) {
        g.SetScaling(c.scale, c.scale, c.scale);
        g.SetTranslation(c.x, c.y, c.z);
        g.UpdateMeshMatrix(0);
        g.DrawMesh(0); // the first draw uploads the mesh
        // Taken after the first draw, so the difference measures the second draw alone; a mesh out
        // of view must add nothing to it.
        u32 before = platform::GpuDrawCalls();
        g.DrawMesh(0);
        g.EndScene();
        // A subset whose faces all turn away sends nothing either, so a sent
        // mesh may take fewer draws than it has subsets.
        EXPECT_EQ(platform::GpuDrawCalls() - before > 0, c.sent) << c.x << "," << c.y << "," << c.z;
    }
}

} // namespace

namespace {

TEST_F(MeshTest, LoadsFromAFileToo) {
    test_support::TempDir dir;
    ASSERT_TRUE(dir.Write("box.x", graphics_test::BoxX(2, 0, false)));
    EXPECT_TRUE(g.LoadMesh(dir.File("box.x").c_str(), 3));
    EXPECT_EQ(g.GetMeshMaterialCount(3), 2);
    // A missing file reports failure and leaves the slot empty, as damaged contents do.
    EXPECT_FALSE(g.LoadMesh(dir.File("missing.x").c_str(), 2));
    EXPECT_EQ(g.meshes.At(2)->mesh, nullptr);
}

} // namespace
