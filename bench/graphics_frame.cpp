// One whole frame through the graphics device, headless: about 200 screen
// quads, 40 lines of text, 50 world quads and 5 lit meshes, then present.
// Textures and glyphs are made before the loop, as a scene's set-up does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench_drawing.h"
#include "graphics/graphics_device.h"
#include "platform/encoding.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/game_fixture.h"
#include "support/test_window.h"

namespace {

// Writes a cube as a text-format X file, with corners at 10 units either way on each axis. The
// numbers are integers followed by a literal ".0", so -1 becomes "-10.0". Corners are separated by
// commas and the last one closes with a semicolon.
std::string Box() {
    std::ostringstream x;
    x << "xof 0303txt 0032\nMesh box {\n 8;\n";
    const int c[8][3] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                         {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
    for (int i = 0; i < 8; ++i)
        x << " " << c[i][0] * 10 << ".0;" << c[i][1] * 10 << ".0;" << c[i][2] * 10 << ".0;"
          << (i < 7 ? "," : ";") << "\n";
    // Six faces of four corners each, then a material list whose six entries all point to the
    // single material.
    x << " 6;\n 4;0,1,2,3;,\n 4;7,6,5,4;,\n 4;4,5,1,0;,\n 4;3,2,6,7;,\n 4;1,5,6,2;,\n 4;4,0,3,7;;\n"
         " MeshMaterialList {\n  1;\n  6;\n  0,\n  0,\n  0,\n  0,\n  0,\n  0;;\n  Material {\n"
         "   0.8;0.6;0.4;1.0;;\n   1.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n }\n}\n";
    return x.str();
}

// Makes the window, the device and every texture, mesh and font the frames use. Returns false if
// the window or the device can't be made, and the benchmarks then skip.
bool SetUpScene() {
    mainWindow = test_support::CreateTestWindow();
    if (!mainWindow) return false;
    gameLoop.fullScreen = 0;
    windowSettings.showCommand = platform::SW_HIDE;
    GraphicsDevice& g = graphicsDevice;
    if (!g.Create(mainWindow)) return false;
    // The angle is pi / 3, or 60 degrees.
    g.SetProjection(1.0471976f, 3000);
    g.SetLinearFilter(false);
    g.SetAmbient(0xFF302010);
    g.SetLightType(3);
    g.SetLightDiffuse(1, 1, 1);
    g.SetLightDirection(1, -1, 1);
    g.EnableLight(true);
    g.SetClearColor(0, 0, 0);
    g.SetFogColor(64, 64, 96);
    g.SetFogRange(200, 1500);
    g.EnableFog(true);

    g.AllocQuads(8);
    for (u16 i = 0; i < 8; ++i) {
        // Each step takes 0x10 from the two top bytes without a borrow, so the eight pictures
        // differ: the last one's second colour is 0x8F8FFFFF.
        std::vector<u8> png = test_support::Picture(32, 32, 4, 0x202020FF, 0xFFFFFFFF - i * 0x10100000u);
        g.LoadQuadTextureFromMemory(png.data(), static_cast<u32>(png.size()), i);
    }
    g.AllocTargetQuads(4);
    g.CreateTargetQuad(1, 1, 3);
    g.PlaceTargetQuad(320, 240, 640, 480, 0, 3);
    // The fifty quads share the eight textures loaded above. They are uploaded only here, as
    // DrawFrame changes nothing but their matrices.
    g.AllocWorldQuads(50);
    for (u16 i = 0; i < 50; ++i) {
        g.CreateWorldQuad(i);
        g.SetWorldQuadTexture(i % 8, i);
        g.SetWorldQuadRect(0, 16, 24, 32, i);
        g.UploadWorldQuad(i);
    }
    g.AllocMeshSlots(5);
    std::string box = Box();
    for (u16 i = 0; i < 5; ++i)
        g.LoadMeshFromMemory(reinterpret_cast<const u8*>(box.data()), static_cast<u32>(box.size()), i);
    g.AllocFontSlots(2);
    // A size is set before the slot that takes it is created, giving slot 0 the smaller font and
    // slot 1 the larger.
    g.SetFontSize(8, 16, 25);
    g.CreateFontSlot(0);
    g.SetFontSize(10, 20, 25);
    g.CreateFontSlot(1);
    return true;
}

// Draws lit meshes, world quads, screen quads, text and a last quad over them. The frame number
// only turns the meshes.
void DrawFrame(u32 frame) {
    GraphicsDevice& g = graphicsDevice;
    g.BeginScene();
    g.SetCamera(0, 300, -600, 0, 0, 0);
    g.SetCameraUp(0, 1, 0);
    g.ApplyCamera();
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    for (u16 i = 0; i < 5; ++i) {
        g.SetScaling(2, 2, 2);
        g.SetRotation(0.1f * i, 0.02f * frame, 0);
        g.SetTranslation(-200.0f + 100 * i, 20, 0);
        // Scaling, rotation and translation are set first because this call builds mesh i's matrix
        // from them.
        g.UpdateMeshMatrix(i);
        g.SetMeshStageTexture(0, i, i);
        g.DrawMeshWithStageTexture(i);
    }
    g.SetDrawMode(DRAW_MODE_3D);
    // The meshes left a scale of 2 and their own rotation behind, so both are replaced before the
    // quads. One billboard rotation serves all fifty, as the camera doesn't move within the frame.
    g.SetScaling(1, 1, 1);
    g.SetBillboardRotation();
    for (u16 i = 0; i < 50; ++i) {
        // Ten columns by five rows, by integer division: i = 37 lands at x = 120, z = 40.
        g.SetTranslation(-300.0f + 60 * (i % 10), 0, -200.0f + 80 * (i / 10));
        g.UpdateWorldQuadMatrix(i);
        g.DrawWorldQuad(i);
    }
    g.SetDrawMode(DRAW_MODE_2D);
    // Window frames, icons and digits: many small quads from few textures,
    // each placed and uploaded before its draw.
    for (u32 i = 0; i < 200; ++i) {
        // Each of the eight quads is used for 25 draws in a row, so i = 199 uses quad 7.
        u16 q = static_cast<u16>(i / 25);
        g.PlaceQuad(16.0f + (i % 20) * 32, 16.0f + (i / 20) * 44, 24, 24, 0, q);
        g.SetQuadColor(255, 255, 255, 255, q);
        g.UploadQuad(q);
        g.DrawQuad(q);
    }
    g.BeginText();
    for (u16 line = 0; line < 40; ++line) {
        // Lines are 11 apart but 20 high, so neighbours overlap; the last runs from 437 to 457.
        Rect r{8, 8 + line * 11, 632, 28 + line * 11};
        const char* text = line % 2 ? platform::Sjis("ポーションを手に入れた。 HP 120/120")
                                    : platform::Sjis("Status 0123456789 スキル 攻撃力 防御力");
        g.SetFontColor(255, 255, 255, static_cast<u8>(line * 6), line % 4 == 3 ? 1 : 0);
        g.DrawString(text, &r, line % 3, line % 4 == 3 ? 1 : 0);
    }
    g.EndText();
    g.SetTargetQuadColor(64, 0, 0, 0, 3);
    g.UploadTargetQuad(3);
    g.DrawTargetQuad(3);
    g.EndScene();
    g.PresentFrame();
}

void BM_GraphicsFrame(benchmark::State& state) {
    // The framework may call this function several times while it settles the iteration count, and
    // the static keeps the set-up to one run.
    static bool ready = SetUpScene();
    if (!ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    u32 frame = 0;
    DrawFrame(frame++); // glyphs are rasterised on first use
    bench::FrameCounts counts;
    // Counting begins after the untimed first frame, so its glyph work stays out of the figures.
    // That frame is also why frame - 1 is reported: 500 timed frames leave the counter at 501.
    counts.Begin();
    for (auto _ : state)
        DrawFrame(frame++);
    counts.End();
    counts.Report(state, frame - 1);
}
BENCHMARK(BM_GraphicsFrame)->Unit(benchmark::kMillisecond);

// The wrapping world map draws a mesh per cell around the camera: many
// small lit draws with their own world matrices.
void BM_ManyMeshDraws(benchmark::State& state) {
    static bool ready = SetUpScene();
    if (!ready) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    GraphicsDevice& g = graphicsDevice;
    bench::FrameCounts counts;
    counts.Begin();
    u64 frames = 0;
    for (auto _ : state) {
        ++frames;
        // Camera and positions are the same in every iteration here, unlike DrawFrame with its
        // turning meshes, so a redraw is requested each time.
        platform::RedrawNextFrame();
        g.BeginScene();
        g.SetCamera(0, 600, -900, 0, 0, 0);
        g.ApplyCamera();
        g.SetDrawMode(DRAW_MODE_3D_LIT);
        g.SetScaling(1, 1, 1);
        g.SetRotation(0, 0, 0);
        for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
            // Five meshes stand in for all cells, so the matrix has to be updated before each
            // draw. Cells fill rows of 63: i = 100 is column 37, row 1, at x = 184, z = -968.
            u16 m = static_cast<u16>(i % 5);
            g.SetTranslation(-1000.0f + 32 * (i % 63), 0, -1000.0f + 32 * (i / 63));
            g.UpdateMeshMatrix(m);
            g.SetMeshStageTexture(0, m, m);
            g.DrawMeshWithStageTexture(m);
        }
        g.EndScene();
        g.PresentFrame();
    }
    counts.End();
    counts.Report(state, frames);
}
// 3969 is 63 x 63, a full square of cells.
BENCHMARK(BM_ManyMeshDraws)->Arg(3969)->Unit(benchmark::kMillisecond);
// The same function again, measured by the CPU time of the whole process, so work on other threads
// counts too.
BENCHMARK(BM_GraphicsFrame)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Name("BM_GraphicsFrame/all_threads");

const bench::Drawn drawn{"BM_GraphicsFrame", "BM_ManyMeshDraws"};

} // namespace
