// A frame that repeats the one last presented is neither drawn nor shown
// again; whatever changes the picture without changing the draws (a
// texture's pixels, a target drawn over, a canvas never cleared, the
// window losing what it showed) still reaches the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/shell_globals.h"
#include "graphics_fixture.h"
#include "platform/gpu.h"
#include "platform/gpu_internal.h"
#include "platform/mesh.h"
#include "platform/window.h"

using graphics_test::PixelAt;

namespace {

struct ScreenVertex {
    f32 x, y, z, rhw;
    u32 diffuse;
    f32 u, v;
};

class RepeatedFrame : public ::testing::Test {
  public:
    void SetUp() override {
        if (!graphics_test::EnsureDevice()) GTEST_SKIP() << "no OpenGL";
        graphics_test::ResetDevice();
        // Whatever an earlier test drew and never presented goes out now,
        // so this test's first frame holds its own draws alone.
        platform::RedrawNextFrame();
        platform::Present();
        platform::KeepPresentedFrame(true);
        quad = platform::CreateVertexBuffer(4 * sizeof(ScreenVertex));
        ASSERT_NE(quad, nullptr);
    }
    void TearDown() override {
        platform::ReleaseVertexBuffer(quad);
        platform::SetTexture(0, nullptr);
        platform::SetRenderTarget(platform::GetBackBuffer());
        platform::KeepPresentedFrame(false);
        graphics_test::ResetDevice();
        // The next test's first frame is drawn whatever this one left.
        platform::RedrawNextFrame();
        platform::Present();
    }

    // A screen quad of one colour (ARGB) over [x, x + w) x [y, y + h) at
    // depth z, textured with the current texture, under the state as it is.
    void DrawQuadAsSet(f32 x, f32 y, f32 w, f32 h, u32 argb, f32 z = 0) {
        auto* v = static_cast<ScreenVertex*>(platform::LockVertexBuffer(quad, 0, 4 * sizeof(ScreenVertex)));
        ASSERT_NE(v, nullptr);
        v[0] = {x, y, z, 1, argb, 0, 0};
        v[1] = {x + w, y, z, 1, argb, 1, 0};
        v[2] = {x, y + h, z, 1, argb, 0, 1};
        v[3] = {x + w, y + h, z, 1, argb, 1, 1};
        platform::UnlockVertexBuffer(quad);
        platform::SetVertexFormat(platform::FVF_SCREEN);
        platform::DrawTriangleStrip(quad, sizeof(ScreenVertex), 0, 2);
    }
    // The same with no depth and no culling.
    void DrawQuad(f32 x, f32 y, f32 w, f32 h, u32 argb) {
        platform::SetDepthEnable(false);
        platform::SetCullMode(platform::CullMode::None);
        DrawQuadAsSet(x, y, w, h, argb);
    }

    // The dark blue every frame of these tests starts from, over the whole
    // canvas.
    static void ClearCanvas() {
        platform::SetViewport(0, 0, platform::CANVAS_WIDTH, platform::CANVAS_HEIGHT);
        platform::Clear(3, 0xFF000050, 1.0f);
    }

    // The frame tests draw: a dark blue canvas with a square of colour.
    void DrawFrame(u32 squareArgb) {
        ClearCanvas();
        platform::SetTexture(0, nullptr);
        DrawQuad(300, 220, 40, 40, squareArgb);
        platform::EndScene();
    }

    static std::vector<u8> Shown() {
        std::vector<u8> shown;
        EXPECT_TRUE(platform::ReadPresentedFrame(&shown));
        return shown;
    }

    platform::VertexBuffer* quad = nullptr;
};

TEST_F(RepeatedFrame, IsNeitherDrawnNorShownAgainAndTheCanvasStaysAsItWas) {
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    const platform::GpuCounts first = platform::GpuCounters();
    for (int i = 0; i < 5; ++i) {
        DrawFrame(0xFFFF0000);
        ASSERT_TRUE(platform::Present());
    }
    const platform::GpuCounts after = platform::GpuCounters();
    EXPECT_EQ(after.drawCalls, first.drawCalls);
    EXPECT_EQ(after.vertices, first.vertices);
    EXPECT_EQ(after.framesShown, first.framesShown);
    // Read-back sees what drawing every frame would have left.
    EXPECT_EQ(PixelAt(Shown(), 320, 240), 0xFF0000u);
    EXPECT_EQ(PixelAt(graphics_test::ReadFrame(), 320, 240), 0xFF0000u);
    EXPECT_EQ(PixelAt(graphics_test::ReadFrame(), 10, 10), 0x000050u);
}

TEST_F(RepeatedFrame, AChangedFrameAfterARunOfRepeatsIsDrawnAndShown) {
    for (int i = 0; i < 6; ++i) {
        DrawFrame(0xFFFF0000);
        ASSERT_TRUE(platform::Present());
    }
    const platform::GpuCounts before = platform::GpuCounters();
    DrawFrame(0xFF00FF00);
    ASSERT_TRUE(platform::Present());
    const platform::GpuCounts after = platform::GpuCounters();
    EXPECT_EQ(after.framesShown, before.framesShown + 1);
    EXPECT_GT(after.drawCalls, before.drawCalls);
    EXPECT_EQ(PixelAt(Shown(), 320, 240), 0x00FF00u);
    // And back: the first frame again is a change from the second.
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    EXPECT_EQ(platform::GpuCounters().framesShown, before.framesShown + 2);
    EXPECT_EQ(PixelAt(Shown(), 320, 240), 0xFF0000u);
}

// The same draws, asked for twice, that must show two pictures.
TEST_F(RepeatedFrame, SameDrawsOverChangedPixelsAreShownAgain) {
    struct Case {
        const char* name;
        void (*setUp)(RepeatedFrame& t);
        void (*frame)(RepeatedFrame& t); // draws the frame, between the two presents
        void (*tearDown)(RepeatedFrame& t);
    };
    static platform::Texture* texture = nullptr;
    static platform::Texture* target = nullptr;
    static u32 upload = 0;
    const Case cases[] = {
        {"a texture released and made again with other pixels", [](RepeatedFrame&) {},
         [](RepeatedFrame& t) {
             // The new texture may well take the old one's place in memory.
             const u8 pixels[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
             platform::ReleaseTexture(texture);
             texture = platform::CreateTextureRgba(1, 1, pixels[upload++ % 2]);
             ClearCanvas();
             platform::SetTexture(0, texture);
             t.DrawQuad(300, 220, 40, 40, 0xFFFFFFFF);
             platform::SetTexture(0, nullptr);
         },
         [](RepeatedFrame&) {
             platform::ReleaseTexture(texture);
             texture = nullptr;
         }},
        {"a texture's pixels replaced under the same handle",
         [](RepeatedFrame&) { texture = platform::CreateCoverageTexture(4, 4); },
         [](RepeatedFrame& t) {
             std::vector<u8> coverage(16, (upload++ % 2) ? 255 : 64);
             platform::UpdateCoverageTexture(texture, 0, 0, 4, 4, coverage.data());
             ClearCanvas();
             platform::SetBlendEnable(true);
             platform::SetTexture(0, texture);
             t.DrawQuad(300, 220, 40, 40, 0xFFFFFFFF);
             platform::SetTexture(0, nullptr);
         },
         [](RepeatedFrame&) {
             platform::ReleaseTexture(texture);
             texture = nullptr;
         }},
        {"a render target drawn over and shown on the canvas",
         [](RepeatedFrame&) {
             target = platform::CreateRenderTargetTexture(64, 64);
             platform::SetRenderTarget(platform::GetTextureSurface(target));
             platform::Clear(1, 0xFF000000, 1.0f);
             platform::SetRenderTarget(platform::GetBackBuffer());
         },
         [](RepeatedFrame& t) {
             platform::SetRenderTarget(platform::GetTextureSurface(target));
             platform::SetBlendEnable(true);
             platform::SetTexture(0, nullptr);
             t.DrawQuad(0, 0, 64, 64, 0x40FFFFFF);
             platform::SetRenderTarget(platform::GetBackBuffer());
             platform::Clear(3, 0xFF000050, 1.0f);
             platform::SetBlendEnable(false);
             platform::SetTexture(0, target);
             t.DrawQuad(300, 220, 40, 40, 0xFFFFFFFF);
             platform::SetTexture(0, nullptr);
         },
         [](RepeatedFrame&) {
             platform::ReleaseTexture(target);
             target = nullptr;
         }},
        {"a canvas never cleared, drawn over", [](RepeatedFrame&) { platform::Clear(3, 0xFF000000, 1.0f); },
         [](RepeatedFrame& t) {
             platform::SetBlendEnable(true);
             platform::SetTexture(0, nullptr);
             t.DrawQuad(300, 220, 40, 40, 0x40FFFFFF);
         },
         [](RepeatedFrame&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upload = 0;
        c.setUp(*this);
        c.frame(*this);
        platform::EndScene();
        ASSERT_TRUE(platform::Present());
        const u32 firstPixel = PixelAt(Shown(), 320, 240);
        const u64 shown = platform::GpuCounters().framesShown;
        c.frame(*this);
        platform::EndScene();
        ASSERT_TRUE(platform::Present());
        EXPECT_NE(PixelAt(Shown(), 320, 240), firstPixel);
        EXPECT_EQ(platform::GpuCounters().framesShown, shown + 1);
        c.tearDown(*this);
        platform::SetBlendEnable(false);
    }
}

TEST_F(RepeatedFrame, IsShownAgainOnceTheWindowLostItOrChangedSize) {
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    platform::GpuCounts before = platform::GpuCounters();
    // What an exposed, resized or full-screen window leads to.
    platform::ShowFrameAgain();
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    platform::GpuCounts after = platform::GpuCounters();
    EXPECT_EQ(after.framesShown, before.framesShown + 1);
    EXPECT_EQ(after.drawCalls, before.drawCalls) << "shown again, not drawn again";
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    EXPECT_EQ(platform::GpuCounters().framesShown, after.framesShown) << "once";

    // A window of another size, shown and put back.
    before = platform::GpuCounters();
    platform::ShowWindow(mainWindow, platform::SW_SHOWNORMAL);
    platform::MoveWindow(mainWindow, 0, 0, 800, 600, true);
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    platform::MoveWindow(mainWindow, 0, 0, 640, 480, true);
    platform::ShowWindow(mainWindow, platform::SW_HIDE);
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    after = platform::GpuCounters();
    EXPECT_EQ(after.framesShown, before.framesShown + 2);
    EXPECT_EQ(after.drawCalls, before.drawCalls);
    EXPECT_EQ(PixelAt(Shown(), 320, 240), 0xFF0000u);
}

// A lit, fogged sphere and a translucent textured quad over it: what one
// frame of the state tests draws, every piece of the device's state set.
struct Look {
    platform::Matrix world =
        platform::MatrixMultiply(platform::MatrixRotationY(0.5f), platform::MatrixRotationX(0.4f));
    platform::Matrix view = platform::MatrixTranslation(0, 0, 5);
    platform::Matrix projection = platform::MatrixOrthoLH(4, 3, 0.1f, 10);
    bool lighting = true, lightOn = true;
    platform::Vec3 lightDirection = {0.3f, -0.5f, 1};
    platform::ColorValue lightColour = {0.8f, 0.8f, 0.8f, 1};
    u32 ambient = 0xFF404040;
    platform::Material material = {{1, 0.8f, 0.6f, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, {}, 0};
    bool fog = true;
    f32 fogStart = 3, fogEnd = 8;
    u32 fogColour = 0xFF808080;
    // The quad's.
    bool depth = false, blend = true, cull = false, linear = false, alphaTest = false;
    u32 viewportX = 0, viewportWidth = 320;
};

// Each word of state the frame's hash mixes in, changed alone: the frame
// must come out as drawn whole, not as the last one left it. A word the
// hash mixes in without a row here fails the test, so a word added to the
// hash later brings its row with it.
TEST_F(RepeatedFrame, AFrameChangedInOneWordOfStateAloneComesOutAsDrawnWhole) {
    struct Row {
        const char* word;
        void (*change)(Look& look);
    };
    const Row rows[] = {
        {"depth", [](Look& l) { l.depth = true; }},
        {"blend", [](Look& l) { l.blend = false; }},
        {"cull", [](Look& l) { l.cull = true; }},
        {"linear filter", [](Look& l) { l.linear = true; }},
        {"alpha test", [](Look& l) { l.alphaTest = true; }},
        {"viewport position", [](Look& l) { l.viewportX = 10; }},
        {"viewport size", [](Look& l) { l.viewportWidth = 330; }},
        {"world", [](Look& l) { l.world = platform::MatrixRotationY(0.7f); }},
        {"view", [](Look& l) { l.view = platform::MatrixTranslation(0.3f, 0, 5); }},
        {"projection", [](Look& l) { l.projection = platform::MatrixOrthoLH(3.5f, 2.6f, 0.1f, 10); }},
        {"lighting", [](Look& l) { l.lighting = false; }},
        {"light on", [](Look& l) { l.lightOn = false; }},
        {"light direction",
         [](Look& l) {
             l.lightDirection = {-0.3f, -0.5f, 1};
         }},
        {"light colour",
         [](Look& l) {
             l.lightColour = {0.8f, 0.4f, 0.8f, 1};
         }},
        {"ambient", [](Look& l) { l.ambient = 0xFF406040; }},
        {"material diffuse",
         [](Look& l) {
             l.material.diffuse = {0.6f, 0.8f, 1, 1};
         }},
        {"material ambient",
         [](Look& l) {
             l.material.ambient = {0.5f, 0.2f, 0.5f, 1};
         }},
        {"material emissive",
         [](Look& l) {
             l.material.emissive = {0.2f, 0, 0, 0};
         }},
        {"fog", [](Look& l) { l.fog = false; }},
        {"fog start", [](Look& l) { l.fogStart = 4; }},
        {"fog end", [](Look& l) { l.fogEnd = 7; }},
        {"fog colour", [](Look& l) { l.fogColour = 0xFF80FF80; }},
    };
    const std::vector<const char*> hashed = platform::HashedStateWords();
    for (const char* word : hashed)
        EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows),
                                [word](const Row& r) { return std::strcmp(r.word, word) == 0; }))
            << "the frame's hash mixes in \"" << word << "\" and no row here changes it alone";
    // Large enough to be drawn as a mesh of its own, not moved into a batch.
    platform::Mesh* sphere = platform::CreateSphereShape(1, 32, 16);
    ASSERT_NE(sphere, nullptr);
    const u8 checker[4][4] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};
    platform::Texture* texture = platform::CreateTextureRgba(2, 2, &checker[0][0]);
    ASSERT_NE(texture, nullptr);
    auto draw = [&](const Look& l) {
        ClearCanvas();
        platform::SetTexture(0, nullptr);
        platform::SetDepthEnable(true);
        platform::SetCullMode(platform::CullMode::CounterClockwise);
        platform::SetBlendEnable(false);
        platform::SetAlphaTest(false, 0);
        platform::SetLinearFilter(false);
        platform::SetTransform(platform::TransformKind::World, l.world);
        platform::SetTransform(platform::TransformKind::View, l.view);
        platform::SetTransform(platform::TransformKind::Projection, l.projection);
        platform::SetLighting(l.lighting);
        platform::SetLightEnable(l.lightOn);
        platform::Light light;
        light.type = platform::LIGHT_DIRECTIONAL;
        light.diffuse = l.lightColour;
        light.direction = l.lightDirection;
        platform::SetLight(light);
        platform::SetAmbient(l.ambient);
        platform::SetMaterial(l.material);
        platform::SetFogEnable(l.fog);
        platform::SetFogRange(l.fogStart, l.fogEnd);
        platform::SetFogColor(l.fogColour);
        platform::SetVertexFormat(platform::FVF_MESH);
        platform::DrawMeshSubset(sphere, 0);
        platform::SetFogEnable(false);
        platform::SetViewport(l.viewportX, 0, l.viewportWidth, platform::CANVAS_HEIGHT);
        platform::SetDepthEnable(l.depth);
        platform::SetCullMode(l.cull ? platform::CullMode::CounterClockwise : platform::CullMode::None);
        platform::SetBlendEnable(l.blend);
        platform::SetLinearFilter(l.linear);
        platform::SetAlphaTest(l.alphaTest, 0xA0);
        platform::SetTexture(0, texture);
        // Over the sphere but deeper than it, across the viewport's right
        // edge, wound as culling takes away.
        DrawQuadAsSet(340, 200, -60, 80, 0x80FFC040, 0.9f);
        platform::SetTexture(0, nullptr);
        platform::EndScene();
        ASSERT_TRUE(platform::Present());
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_TRUE(std::any_of(hashed.begin(), hashed.end(), [&row](const char* word) {
            return std::strcmp(row.word, word) == 0;
        })) << "no word of the frame's hash is called so";
        const Look base;
        Look changed;
        row.change(changed);
        platform::RedrawNextFrame();
        draw(base);
        draw(base);
        const std::vector<u8> before = graphics_test::ReadFrame();
        draw(changed);
        const std::vector<u8> after = graphics_test::ReadFrame();
        EXPECT_TRUE(Shown() == after) << "the changed frame was not shown";
        // Drawn whole: every draw sent, whatever the frame before it.
        platform::RedrawNextFrame();
        draw(changed);
        const std::vector<u8> whole = graphics_test::ReadFrame();
        EXPECT_TRUE(whole != before) << "the row's change shows in no pixel";
        EXPECT_TRUE(after == whole) << "the changed frame came out other than drawn whole";
    }
    platform::ReleaseTexture(texture);
    platform::ReleaseMesh(sphere);
    graphics_test::ResetDevice();
}

TEST_F(RepeatedFrame, IsDrawnAgainWhenAsked) {
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    platform::GpuCounts before = platform::GpuCounters();
    platform::RedrawNextFrame();
    DrawFrame(0xFFFF0000);
    ASSERT_TRUE(platform::Present());
    platform::GpuCounts after = platform::GpuCounters();
    EXPECT_EQ(after.drawCalls, before.drawCalls + 1);
    EXPECT_EQ(after.framesShown, before.framesShown + 1);
}

} // namespace

// A frame that differs from the last in a few triangles of a batch is
// drawn over only the pixels those reach, before and after; the canvas
// must come out as the whole frame drawn from its clear would leave it,
// translucent quads over and under the change included.
TEST_F(RepeatedFrame, AFrameChangedInPartComesOutAsDrawnWhole) {
    struct Quad {
        f32 x, y, w, h;
        u32 argb;
    };
    using Frame = std::vector<Quad>;
    const Frame panes = {{40, 40, 560, 400, 0x80406080}, {100, 100, 120, 60, 0xFFC0C0C0}};
    auto with = [&panes](std::initializer_list<Quad> more) {
        Frame f = panes;
        f.insert(f.end(), more);
        f.push_back({90, 90, 300, 200, 0x60FFFF00}); // over the changed part
        return f;
    };
    struct Case {
        const char* name;
        Frame before, after;
    };
    const Case cases[] = {
        {"a cursor moved down a list", with({{110, 110, 80, 12, 0xFFFF0000}}),
         with({{110, 130, 80, 12, 0xFFFF0000}})},
        {"a cursor blinked", with({{110, 110, 80, 12, 0xFFFF0000}}), with({{110, 110, 80, 12, 0x40FF0000}})},
        {"a digit of a clock", with({{500, 400, 8, 16, 0xFFFFFFFF}}), with({{500, 401, 8, 15, 0xFFFFFFFF}})},
    };
    auto draw = [this](const Frame& frame) {
        ClearCanvas();
        platform::SetTexture(0, nullptr);
        platform::SetBlendEnable(true);
        for (const Quad& q : frame)
            DrawQuad(q.x, q.y, q.w, q.h, q.argb);
        platform::SetBlendEnable(false);
        platform::EndScene();
        ASSERT_TRUE(platform::Present());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(c.before);
        draw(c.before);
        const platform::GpuCounts before = platform::GpuCounters();
        draw(c.after);
        const platform::GpuCounts after = platform::GpuCounters();
        EXPECT_EQ(after.partFrames, before.partFrames + 1);
        EXPECT_EQ(after.framesShown, before.framesShown + 1);
        const std::vector<u8> inPart = graphics_test::ReadFrame();
        EXPECT_EQ(Shown(), inPart);
        platform::RedrawNextFrame();
        draw(c.after);
        EXPECT_EQ(platform::GpuCounters().partFrames, after.partFrames);
        EXPECT_TRUE(graphics_test::ReadFrame() == inPart);
        // And back, over the same part.
        draw(c.before);
        const std::vector<u8> back = graphics_test::ReadFrame();
        platform::RedrawNextFrame();
        draw(c.before);
        EXPECT_TRUE(graphics_test::ReadFrame() == back);
    }
}
