// The one object through which the game draws: the device with its frame
// bracket, render states, camera and the five transform parts, and the five
// slot tables of drawable resources (fonts, screen quads, render-target
// quads, world quads, meshes).
//
// Slot tables: allocated only when empty and asked for a non-zero count;
// every operation on one entry takes the slot number last; a number beyond
// the table, or an entry that holds nothing, makes the operation do nothing
// and a getter report 0.
#pragma once

#include <memory>

#include "base/slot_table.h"
#include "platform/font.h"
#include "platform/gpu.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/window.h"
#include "types.h"

using Rect = platform::TextRect;

constexpr u8 DEVICE_KIND_HARDWARE = 1;
constexpr u8 DEVICE_KIND_SOFTWARE = 2;
constexpr u8 DEVICE_KIND_REFERENCE = 3;

constexpr u8 RENDER_FOG = 0x01;
constexpr u8 RENDER_3D = 0x02;

constexpr u8 DRAW_MODE_3D = 1;
constexpr u8 DRAW_MODE_2D = 2;
constexpr u8 DRAW_MODE_3D_LIT = 3;

constexpr u32 BACK_BUFFER_FORMAT_UNKNOWN = 0;
constexpr u32 BACK_BUFFER_FORMAT_X8R8G8B8 = 22;
constexpr u32 DEPTH_FORMAT_D16 = 80;

// DrawString formats.
constexpr u32 TEXT_LEFT = platform::DT_LEFT;
constexpr u32 TEXT_CENTER = platform::DT_CENTER;
constexpr u32 TEXT_RIGHT = platform::DT_RIGHT;

struct PresentParameters {
    u32 backBufferWidth = 640;
    u32 backBufferHeight = 480;
    u32 backBufferFormat = BACK_BUFFER_FORMAT_UNKNOWN;
    u32 backBufferCount = 1;
    u32 multiSampleType = 0;
    u32 swapEffect = 1; // discard
    platform::HWND deviceWindow = nullptr;
    u8 windowed = 1;
    u8 enableAutoDepthStencil = 1;
    u32 autoDepthStencilFormat = DEPTH_FORMAT_D16;
    u32 flags = 1; // lockable back buffer
    u32 fullScreenRefreshRate = 0;
    u32 presentationInterval = 0x80000000u; // immediate
};

struct FontSlot {
    platform::Font* font = nullptr; // null: empty
    u32 color = 0;
};

struct FontSettings {
    i16 width = 16;
    i16 height = 16;
    i16 weight = 100;
    u32 italic = 0;
    u8 pitchAndFamily = 1;
    char faceName[32] = {};
};

struct QuadVertex {
    f32 x = 0, y = 0, z = 0, rhw = 1.0f;
    u32 diffuse = 0;
    f32 u = 0, v = 0;
};
static_assert(sizeof(QuadVertex) == 28);

struct ScreenQuad {
    QuadVertex vertices[4];
    platform::VertexBuffer* vertexBuffer = nullptr;
    platform::Texture* texture = nullptr; // owned; null: empty
};

struct RenderTargetQuad {
    QuadVertex vertices[4];
    platform::VertexBuffer* vertexBuffer = nullptr;
    platform::Texture* texture = nullptr; // owned; null: empty
    platform::Surface* surface = nullptr;
    platform::Surface* depthSurface = nullptr;
};

struct WorldVertex {
    f32 x = 0, y = 0, z = 0;
    u32 diffuse = 0;
    f32 u = 0, v = 0;
};
static_assert(sizeof(WorldVertex) == 24);

struct WorldQuad {
    WorldVertex vertices[4];
    platform::Matrix world;
    platform::VertexBuffer* vertexBuffer = nullptr; // null: not created
    platform::Texture* texture = nullptr;           // borrowed from a screen quad
};

// Where a mesh's vertices lie in its own space: their box, and the farthest
// any of them stands from the upright axis (what a turn about it can reach).
struct MeshExtent {
    platform::Vec3 low, high;
    f32 reach = 0;
};

struct MeshSlot {
    MeshExtent extent;
    const platform::Mesh* extentOf = nullptr; // the mesh extent was measured for
    std::unique_ptr<u8[]> materialOwned;
    platform::Matrix world;
    platform::Mesh* mesh = nullptr; // null: empty
    u32 materialCount = 0;
    std::unique_ptr<platform::Material[]> materials;
    std::unique_ptr<platform::Texture*[]> textures;
};

class GraphicsDevice {
  public:
    GraphicsDevice();
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Creation and frame.
    void SetBackBufferSize(u16 width, u16 height);
    void SetAllowReferenceDevice(u8 allow);
    bool Create(platform::HWND window);
    bool Reset();
    u8 GetDeviceKind();
    void SetClearColor(u8 red, u8 green, u8 blue);
    void SetTextureDirectory(const char* directory);
    void BeginScene();
    void EndScene();
    void SetRenderTarget(u16 targetQuad);
    void RestoreRenderTarget();
    void Clear();
    void ClearToColor(u8 alpha, u8 red, u8 green, u8 blue);
    void ResetViewport();
    void SetViewportSize(u32 width, u32 height);
    u8 PresentFrame();
    u8 Present();
    // Releases everything and the device (shut-down; the destructor does the same).
    void Destroy();

    // Render states.
    void EnableDepth(bool on);
    void EnableAlpha(bool on);
    void SetLinearFilter(bool on);
    void SetTextureAddressMode(u32 mode);
    void EnableFog(bool on);
    void SetFogRange(f32 start, f32 end);
    void SetFogColor(u8 red, u8 green, u8 blue);
    void SetAmbient(u32 argb);
    void SetCulling(bool on);
    void SetLightType(u8 type);
    void SetLightDiffuse(f32 red, f32 green, f32 blue);
    void SetLightDirection(f32 x, f32 y, f32 z);
    void EnableLight(bool on);
    // The light and ambient colour last set, as the lit drawing gets them.
    const platform::Light& LightSet() const { return light; }
    platform::Vec3 LightDirectionSet() const { return lightDirection; }
    u32 AmbientSet() const { return ambient; }
    void SetDrawMode(u8 mode);

    // Camera and matrices.
    void SetCamera(f32 eyeX, f32 eyeY, f32 eyeZ, f32 atX, f32 atY, f32 atZ);
    void SetCameraUp(f32 x, f32 y, f32 z);
    void ApplyCamera();
    void SetProjection(f32 fovY, f32 zFar);
    void SetOrthoProjection(f32 width, f32 height, f32 zFar);
    void ProjectToScreen(f32* x, f32* y, f32 z);
    void SetTranslation(f32 x, f32 y, f32 z);
    void SetRotationX(f32 angle);
    void SetRotationY(f32 angle);
    void SetRotationZ(f32 angle);
    void SetRotation(f32 x, f32 y, f32 z);
    void SetBillboardRotation();
    void SetScaling(f32 x, f32 y, f32 z);

    // Fonts and text.
    void AllocFontSlots(u16 count);
    void ResetFontSettings();
    void SetFontSize(u16 width, u16 height, u16 weight);
    void SetFontItalic(u32 italic);
    void SetFontFace(u8 pitchAndFamily, const char* face);
    void CreateFontSlot(u16 slot);
    void CreateFontSlotWithColor(u8 alpha, u8 red, u8 green, u8 blue, u16 slot);
    void SetFontColor(u8 alpha, u8 red, u8 green, u8 blue, u16 slot);
    void BeginText();
    void EndText();
    void DrawString(const char* text, Rect* rect, u32 format, u16 slot);
    void ReleaseFontSlot(u16 slot);
    void ReleaseFontSlots();

    // Screen quads.
    void AllocQuads(u16 count);
    bool LoadQuadTextureFromMemory(const u8* data, u32 size, u16 quad);
    bool LoadQuadTexture(const char* path, u16 quad);
    void GetQuadTextureSize(u32* width, u32* height, u16 quad);
    void SetQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 quad);
    void PlaceQuad(f32 centreX, f32 centreY, f32 width, f32 height, f32 angle, u16 quad);
    void SetQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 quad);
    void UploadQuad(u16 quad);
    void DrawQuad(u16 quad);
    void ReleaseQuad(u16 quad);
    void ReleaseQuads();

    // Render-target quads.
    void AllocTargetQuads(u16 count);
    bool CreateTargetQuad(u32 width, u32 height, u16 targetQuad);
    void SetTargetQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 targetQuad);
    void PlaceTargetQuad(f32 centreX, f32 centreY, f32 width, f32 height, f32 angle, u16 targetQuad);
    void SetTargetQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 targetQuad);
    void UploadTargetQuad(u16 targetQuad);
    void DrawTargetQuad(u16 targetQuad);
    void ReleaseTargetQuad(u16 targetQuad);
    void ReleaseTargetQuads();

    // World quads.
    void AllocWorldQuads(u16 count);
    void CreateWorldQuad(u16 quad);
    void ClearWorldQuadTexture(u16 quad);
    void SetWorldQuadTexture(u16 screenQuad, u16 quad);
    void SetWorldQuadTargetTexture(u16 targetQuad, u16 quad);
    void SetWorldQuadRect(f32 centreX, f32 centreY, f32 width, f32 height, u16 quad);
    void SetWorldQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 quad);
    void SetWorldQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 quad);
    void UploadWorldQuad(u16 quad);
    void UpdateWorldQuadMatrix(u16 quad);
    void DrawWorldQuad(u16 quad);
    void ReleaseWorldQuad(u16 quad);
    void ReleaseWorldQuads();

    // Meshes.
    void AllocMeshSlots(u16 count);
    bool LoadMeshFromMemory(const u8* data, u32 size, u16 mesh);
    bool LoadMesh(const char* path, u16 mesh);
    void UpdateMeshMatrix(u16 mesh);
    void SetMeshStageTexture(u8 stage, u16 screenQuad, u16 mesh);
    void SetMeshStageTargetTexture(u8 stage, u16 targetQuad, u16 mesh);
    void ClearMeshStageTexture(u8 stage, u16 mesh);
    void DrawMesh(u16 mesh);
    void DrawMeshWithStageTexture(u16 mesh);
    u8 GetMeshMaterialCount(u16 mesh);
    // False for a slot without a mesh or a mesh without vertices.
    bool GetMeshExtent(u16 mesh, MeshExtent* out);
    void SetMeshMaterialTexture(u8 material, u16 screenQuad, u16 mesh);
    void SetMeshMaterialTargetTexture(u8 material, u16 targetQuad, u16 mesh);
    void ReleaseMesh(u16 mesh);
    void ReleaseMeshSlots();

    // Shape meshes; each colour is four floats: alpha, red, green, blue.
    bool CreatePolygonMesh(f32 length, u32 sides, const f32* diffuse, const f32* other, u16 mesh);
    bool CreateBoxMesh(f32 width, f32 height, f32 depth, const f32* diffuse, const f32* other, u16 mesh);
    bool CreateCylinderMesh(f32 radius1, f32 radius2, f32 length, u32 slices, u32 stacks, const f32* diffuse,
                            const f32* other, u16 mesh);
    bool CreateSphereMesh(f32 radius, u32 slices, u32 stacks, const f32* diffuse, const f32* other, u16 mesh);
    bool CreateTeapotMesh(const f32* diffuse, const f32* other, u16 mesh);
    bool CreateTorusMesh(f32 innerRadius, f32 outerRadius, u32 sides, u32 rings, const f32* diffuse,
                         const f32* other, u16 mesh);

    char* textureDirectory = nullptr;
    u8 allowReferenceDevice = 1;
    u8 deviceKind = 0;
    u16 savedWindowX = 0, savedWindowY = 0, savedWindowWidth = 0, savedWindowHeight = 0;
    PresentParameters presentParameters;
    u32 clearColor = 0xFF0000FF;
    bool direct3D = false; // the system's graphics were started
    bool device = false;   // the drawing device exists
    platform::Surface* backBuffer = nullptr;
    platform::Surface* depthSurface = nullptr;
    u8 renderFlags = 0;
    platform::Light light;
    platform::Vec3 lightDirection;
    u32 ambient = 0;
    platform::Matrix translation, rotationX, rotationY, rotationZ, scaling;
    platform::Matrix view, projection;
    platform::Vec3 eye, lookAt, up;
    f32 cameraYaw = 0;

    FontSettings fontSettings;
    SlotTable<FontSlot> fonts;
    platform::TextSprite* textSprite = nullptr;

    SlotTable<ScreenQuad> quads;
    SlotTable<RenderTargetQuad> targetQuads;
    SlotTable<WorldQuad> worldQuads;
    SlotTable<MeshSlot> meshes;

  private:
    void ChooseDisplayMode();
    void ComposeWorld(platform::Matrix* world) const;
    bool FinishShapeMesh(platform::Mesh* shape, const f32* diffuse, const f32* other, u16 mesh);
    void ForgetBorrowedTexture(platform::Texture* texture);
    // The entry at a slot that holds something; null otherwise.
    ScreenQuad* LoadedQuad(u16 quad);
    RenderTargetQuad* LoadedTargetQuad(u16 targetQuad);
    WorldQuad* CreatedWorldQuad(u16 quad);
    MeshSlot* LoadedMesh(u16 mesh);
    // A slot in the table that holds no mesh yet.
    bool EmptyMeshSlot(u16 mesh);
    platform::Texture* QuadTexture(u16 quad);
    platform::Texture* TargetQuadTexture(u16 targetQuad);
    bool lightChanged = false; // light colour or direction set since it last reached the device
};

extern GraphicsDevice graphicsDevice;
