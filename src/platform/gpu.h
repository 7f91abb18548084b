// The drawing device: a small fixed-function pipeline over OpenGL 3.3.
//
// What it offers is what the game draws with: three vertex layouts
// (pre-transformed screen vertices, world vertices with a colour, lit mesh
// vertices), alpha blending paired with an alpha test, depth with writes,
// culling, one directional light with ambient and materials, linear vertex
// fog, texture-times-diffuse on stage 0, render targets with their own
// depth, clear, present and read-back.
//
// Draws are batched: consecutive triangles under one state, with up to four
// textures among them, reach OpenGL as one call in the order they were
// asked for; meshes of a few hundred indices join the batch with their
// vertices moved into place here, which is what keeps a map of thousands
// of cells cheap on a software renderer.
//
// The game's 640 x 480 canvas is rendered off screen and scaled into the
// window (aspect kept) at present, so the window size never changes what the
// game draws. A frame reaches OpenGL only at the present (or a read-back),
// and not at all when it would leave every surface as it is: a frame that
// repeats the last one on a canvas it clears first is neither drawn nor
// shown again, and the window keeps showing it. One device exists at a time; every call before CreateDevice
// or after DestroyDevice does nothing (getters give 0 or null).
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/window.h"
#include "types.h"

namespace platform {

constexpr u32 CANVAS_WIDTH = 640;
constexpr u32 CANVAS_HEIGHT = 480;

// Vertex layouts.
constexpr u32 FVF_WORLD = 0x142;  // x y z, diffuse, u v (24 bytes)
constexpr u32 FVF_SCREEN = 0x144; // x y z rhw, diffuse, u v (28 bytes)
constexpr u32 FVF_MESH = 0x112;   // x y z, normal, u v (32 bytes)

struct Texture;
struct Surface;
struct VertexBuffer;
struct Mesh;

struct ColorValue {
    f32 r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    f32 power = 0;
};

constexpr u32 LIGHT_DIRECTIONAL = 3;

struct Light {
    u32 type = 0;
    ColorValue diffuse, specular, ambient;
    Vec3 position, direction;
};

enum class TransformKind : u8 { World, View, Projection };
enum class CullMode : u8 { None, CounterClockwise };

// Device life. Creates the OpenGL context on the window; false when the
// system offers no usable OpenGL 3.3.
bool CreateDevice(HWND window);

// Logic-only devices, for replays that measure the game itself: a device
// created while this is on needs no OpenGL and draws nothing, yet accepts
// every call as a drawing one does (textures, targets and surfaces exist
// with their sizes, presents succeed). Only the read-backs fail. Set it
// before CreateDevice; the device keeps the mode it was created in.
void SetLogicOnly(bool on);
bool IsLogicOnly();
void DestroyDevice();
bool DeviceExists();

// Textures. Images decode from memory (BMP, PNG, TGA, JPEG, DDS); a size
// that is not a power of two is rounded up and the image resampled to fill
// it. Null on failure.
Texture* CreateTextureFromImage(const u8* data, u32 size);
Texture* CreateTextureFromFile(const char* path);
// Pixels are RGBA8, rows top first.
Texture* CreateTextureRgba(u32 width, u32 height, const u8* pixels);
// A colour target whose alpha always reads 1.
Texture* CreateRenderTargetTexture(u32 width, u32 height);
void ReleaseTexture(Texture* texture);
bool GetTextureSize(const Texture* texture, u32* width, u32* height);
// The colour surface of a render-target texture (null for other textures).
// Owned by the texture; ReleaseSurface of it does nothing.
Surface* GetTextureSurface(Texture* texture);
// A 16-bit depth surface.
Surface* CreateDepthSurface(u32 width, u32 height);
void ReleaseSurface(Surface* surface);
Surface* GetBackBuffer();
Surface* GetBackBufferDepth();

// Vertex buffers are plain memory copied at draw time.
VertexBuffer* CreateVertexBuffer(u32 bytes);
void ReleaseVertexBuffer(VertexBuffer* buffer);
// Null when the range does not fit the buffer.
void* LockVertexBuffer(VertexBuffer* buffer, u32 offset, u32 bytes);
void UnlockVertexBuffer(VertexBuffer* buffer);

// Targets and viewport. Selecting a colour target resets the viewport to
// its full size.
void SetRenderTarget(Surface* color);
void SetDepthSurface(Surface* depth);
void SetViewport(u32 x, u32 y, u32 width, u32 height);
// flags bit 0 colour, bit 1 depth.
void Clear(u32 flags, u32 argb, f32 depth);

// Render state.
void SetDepthEnable(bool on);
void SetBlendEnable(bool on);
void SetAlphaTest(bool on, u8 reference);
void SetLinearFilter(bool on);
void SetFogEnable(bool on);
void SetFogRange(f32 start, f32 end);
void SetFogColor(u32 argb);
void SetAmbient(u32 argb);
void SetCullMode(CullMode mode);
void SetLight(const Light& light);
void SetLightEnable(bool on);
void SetLighting(bool on);
void SetMaterial(const Material& material);
void SetTransform(TransformKind kind, const Matrix& matrix);
void SetTexture(u32 stage, Texture* texture);
Texture* GetTexture(u32 stage);
void SetVertexFormat(u32 fvf);

void BeginScene();
void EndScene();

// Draws a strip from a buffer in the current vertex layout.
void DrawTriangleStrip(VertexBuffer* buffer, u32 stride, u32 firstVertex, u32 triangleCount);
// The faces of one subset of a mesh with the current state.
void DrawMeshSubset(Mesh* mesh, u32 subset);

// Draw calls sent to OpenGL since start-up (tests and benchmarks); the
// frame recorded so far counts as sent.
u32 GpuDrawCalls();
// What reached OpenGL since start-up, for benchmarks: draw calls, the
// vertices they drew (an indexed draw counts its indices), the texture
// images uploaded (a new texture's pixels or a part of one replaced), the
// frames shown in the window and those of them drawn over only the part of
// the canvas where they differ from the frame before. The frame recorded so
// far counts as sent until a present finds it changes nothing and takes it
// back.
struct GpuCounts {
    u32 drawCalls = 0;
    u64 vertices = 0;
    u64 textureUploads = 0;
    u64 framesShown = 0;
    u64 partFrames = 0;
};
GpuCounts GpuCounters();
// The OpenGL renderer of the last device made, "" before one (or logic-only).
const char* GpuRendererName();

// Shows the canvas in the window: scaled to fit with its aspect kept.
// A frame that changes nothing is not shown again, unless the window's
// size changed since or ShowFrameAgain was called.
bool Present();
// The window lost what it showed (exposed, resized, made full screen): the
// next present shows the canvas again even if its frame changes nothing.
void ShowFrameAgain();
// For benchmarks that time one frame drawn again and again: the next
// present sends its whole frame to OpenGL and shows it whatever it repeats.
void RedrawNextFrame();
// The canvas as RGBA8, rows top first, alpha 255.
bool ReadFrame(std::vector<u8>* rgba);
// Headless runs of the whole game: with keeping on, each present also
// keeps a copy of the frame it showed (the canvas itself is cleared for the
// next frame), read back in the same form. Off by default; false before
// the first kept frame. The setting lasts while the device does.
void KeepPresentedFrame(bool on);
bool ReadPresentedFrame(std::vector<u8>* rgba);

} // namespace platform
