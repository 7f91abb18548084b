// Whole frames compared with golden images (tests/graphics/golden/). Run
// with VOSTRELANE_UPDATE_GOLDENS=1 to write them anew after a deliberate
// change, and look at them before committing.
#include <gtest/gtest.h>

#include "graphics_fixture.h"
#include "platform/encoding.h"

namespace {

constexpr f32 PI = 3.14159265358979f;

// Fixture shared by the golden tests. Each test starts from the state ResetDevice sets, so a frame
// depends on what its own body draws and not on slots, fog, camera or colours left by an earlier
// one.
class GoldenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without
        // OpenGL reports a skip, not a failure.
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
    }
    void TearDown() override { graphics_test::ResetDevice(); }

    // ASSERT_TRUE returns from this helper alone. After a failed load the calling test still goes
    // on and draws, so read the load failure first and the image mismatch second.
    void LoadPng(const std::vector<u8>& png, u16 quad) {
        ASSERT_TRUE(g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), quad));
    }

    // Compares the canvas as it stands at the call, so it belongs after EndScene. The text filled
    // in by the comparison becomes the failure message.
    void ExpectGolden(const char* name) {
        std::string message;
        EXPECT_TRUE(graphics_test::MatchesGolden(name, graphics_test::ReadFrame(), &message)) << message;
    }

    GraphicsDevice& g = graphicsDevice;
};

TEST_F(GoldenTest, ScreenQuadsWithAlphaTintAndRenderTarget) {
    g.AllocQuads(3);
    g.AllocTargetQuads(2);
    LoadPng(graphics_test::CheckerPng(64, 64, 8, 0xFFFFFFFF, 0x404040FF), 0);
    LoadPng(graphics_test::CheckerPng(32, 32, 4, 0xFF8000FF, 0x00000000), 1); // holes by alpha
    LoadPng(graphics_test::SolidPng(16, 16, 0xFFFFFF80), 2);                  // half alpha in the image
    ASSERT_TRUE(g.CreateTargetQuad(128, 64, 0));
    ASSERT_TRUE(g.CreateTargetQuad(1, 1, 1));

    g.SetClearColor(0, 0, 64);
    g.Clear();
    g.BeginScene();
    // Into the target first: a checker and a tinted strip.
    g.SetRenderTarget(0);
    // Colours are passed alpha first, here and in the quad calls: 255 is the opacity, and 32, 96,
    // 32 a dark green.
    g.ClearToColor(255, 32, 96, 32);
    g.SetDrawMode(DRAW_MODE_2D);
    g.PlaceQuad(32, 32, 48, 48, 0, 0);
    g.SetQuadColor(255, 255, 255, 255, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.PlaceQuad(96, 32, 40, 60, 0.3f, 0);
    g.SetQuadColor(160, 255, 64, 64, 0);
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.RestoreRenderTarget();

    g.SetDrawMode(DRAW_MODE_2D);
    // Slot 0 is used again on the canvas, so the red tint left by the strip has to be set back to
    // white.
    g.PlaceQuad(120, 120, 128, 128, 0, 0);
    g.SetQuadColor(255, 255, 255, 255, 0);
    g.SetQuadUV(0, 0, 2, 2, 0); // wraps twice
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.PlaceQuad(200, 180, 128, 96, PI / 6, 0);
    g.SetQuadColor(128, 64, 255, 64, 0); // tinted green, half transparent
    g.SetQuadUV(1, 0, -1, 1, 0);         // mirrored
    g.UploadQuad(0);
    g.DrawQuad(0);
    g.PlaceQuad(420, 120, 96, 96, 0, 1);
    g.UploadQuad(1);
    g.DrawQuad(1);
    // Smaller than the holed checker and placed at the same point, so this yellow quad blends over
    // both its orange cells and its holes. The order of the two draws shows in the frame.
    g.PlaceQuad(420, 120, 64, 64, 0, 2);
    g.SetQuadColor(255, 255, 255, 0, 2);
    g.UploadQuad(2);
    g.DrawQuad(2);
    // Twice the target's 128 x 64. It is drawn only after RestoreRenderTarget, so the target is
    // not read while it is being drawn into.
    g.PlaceTargetQuad(480, 360, 256, 128, 0, 0);
    g.UploadTargetQuad(0);
    g.DrawTargetQuad(0);
    // A solid panel from a 1 x 1 white target.
    g.PlaceTargetQuad(160, 380, 240, 60, 0, 1);
    g.SetTargetQuadColor(192, 200, 0, 200, 1);
    g.UploadTargetQuad(1);
    g.DrawTargetQuad(1);
    g.EndScene();
    ExpectGolden("screen_quads");
}

TEST_F(GoldenTest, JapaneseAndAsciiTextInTwoCellSizes) {
    g.AllocFontSlots(2);
    // CreateFontSlot takes no cell size, so SetFontSize has to come before it: slot 0 gets 8 x 16
    // and slot 1 gets 10 x 20.
    g.SetFontSize(8, 16, 25);
    g.CreateFontSlot(0);
    g.SetFontSize(10, 20, 25);
    g.CreateFontSlotWithColor(255, 255, 255, 128, 1);
    g.AllocTargetQuads(1);
    ASSERT_TRUE(g.CreateTargetQuad(1, 1, 0));

    g.Clear();
    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_2D);
    g.PlaceTargetQuad(320, 40, 600, 2, 0, 0);
    g.SetTargetQuadColor(255, 0, 96, 160, 0);
    g.UploadTargetQuad(0);
    g.DrawTargetQuad(0);
    g.BeginText();
    struct Line {
        const char* utf8;
        Rect rect;
        u32 format;
        u16 slot;
    } lines[] = {
        {"Hello, World! 0123456789", {20, 20, 620, 40}, TEXT_LEFT, 0},
        {"ポーションを手に入れた。", {20, 60, 620, 80}, TEXT_LEFT, 0},
        {"中央：ＭＳ ゴシック abc", {20, 90, 620, 110}, TEXT_CENTER, 0},
        {"右寄せ 123G", {20, 120, 620, 140}, TEXT_RIGHT, 0},
        {"一行目の文章\n2nd line ｱｲｳ", {20, 160, 620, 200}, TEXT_LEFT, 0},
        {"大きな文字 Large", {20, 240, 620, 260}, TEXT_LEFT, 1},
        {"センター\nCentre", {20, 280, 620, 320}, TEXT_CENTER, 1},
        {"Right ①②③", {20, 340, 620, 360}, TEXT_RIGHT, 1},
    };
    for (Line& l : lines) {
        // Set anew for each line in slot 0, so the cyan of the right-aligned one (red 128) does
        // not carry over. Slot 1 keeps the pale yellow given when it was created.
        if (l.slot == 0) g.SetFontColor(255, l.format == TEXT_RIGHT ? 128 : 255, 255, 255, 0);
        g.DrawString(platform::Sjis(l.utf8), &l.rect, l.format, l.slot);
    }
    g.EndText();
    g.EndScene();
    ExpectGolden("text");
}

TEST_F(GoldenTest, LitMeshAndBillboardWithFog) {
    g.AllocQuads(1);
    g.AllocWorldQuads(2);
    g.AllocMeshSlots(1);
    LoadPng(graphics_test::CheckerPng(32, 32, 8, 0xFFE0A0FF, 0x804020FF), 0);
    std::string box = graphics_test::BoxX(40, 0, false);
    ASSERT_TRUE(
        g.LoadMeshFromMemory(reinterpret_cast<const u8*>(box.data()), static_cast<u32>(box.size()), 0));
    g.CreateWorldQuad(0); // billboard
    g.SetWorldQuadTexture(0, 0);
    g.SetWorldQuadRect(0, 30, 40, 60, 0);
    g.UploadWorldQuad(0);
    g.CreateWorldQuad(1); // ground, fading into the fog
    g.SetWorldQuadTexture(0, 1);
    g.SetWorldQuadRect(0, 0, 400, 800, 1);
    g.SetWorldQuadUV(0, 0, 8, 16, 1);
    g.SetWorldQuadColor(255, 160, 200, 160, 1);
    g.UploadWorldQuad(1);

    g.SetProjection(PI / 3, 3000);
    g.SetCamera(0, 80, -200, 0, 20, 0);
    g.ApplyCamera();
    g.SetAmbient(0xFF302010);
    g.SetLightDiffuse(1, 1, 1);
    g.SetLightDirection(1, -1, 1);
    g.EnableLight(true);
    g.SetFogColor(96, 112, 160);
    g.SetFogRange(150, 600);
    g.EnableFog(true);
    // The same colour as the fog, so ground that fades out merges with the background without a
    // visible edge.
    g.SetClearColor(96, 112, 160);
    g.Clear();

    g.BeginScene();
    g.SetDrawMode(DRAW_MODE_3D);
    // A single quad has no back, so with culling off it shows whichever way its turned face
    // points. The closed box below is drawn with culling on again.
    g.SetCulling(false);
    // Scaling, rotation and translation are set on the device without a slot.
    // UpdateWorldQuadMatrix names the slot, so all three must be set before it.
    g.SetScaling(1, 1, 1);
    g.SetRotation(PI / 2, 0, 0); // lying flat
    g.SetTranslation(0, 0, 300);
    g.UpdateWorldQuadMatrix(1);
    g.DrawWorldQuad(1);
    g.SetCulling(true);
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    g.SetScaling(1, 1, 1);
    g.SetRotation(0.3f, 0.6f, 0);
    g.SetTranslation(-60, 40, 40);
    g.UpdateMeshMatrix(0);
    g.DrawMesh(0);
    g.SetDrawMode(DRAW_MODE_3D);
    g.SetScaling(1, 1, 1);
    // Takes the place of SetRotation here; otherwise the box's 0.3 and 0.6 would still be in
    // force.
    g.SetBillboardRotation();
    g.SetTranslation(70, 0, 120);
    g.UpdateWorldQuadMatrix(0);
    g.DrawWorldQuad(0);
    g.SetDrawMode(DRAW_MODE_2D);
    g.EndScene();
    ExpectGolden("scene3d");
}

} // namespace
