/*
 * Wraps the platform's drawing calls in one global device object that owns numbered slots for
 * fonts, screen quads, render-target quads, world quads and meshes. A slot table is allocated
 * first, then a slot is loaded or created, changed through setters, and drawn by its index; an
 * index with nothing usable behind it is ignored or reported as failure. Quad setters change a
 * copy in memory, which reaches the device with the matching upload call. Transform parts, camera,
 * light and font settings are shared state: they stay as last set and are picked up by a later
 * compose, apply or create call. World quads and mesh materials may borrow textures owned by the
 * other quads, so releasing a texture first clears the pointers to it.
 */
#include "graphics/graphics_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/shell_globals.h"
#include "base/string_util.h"
#include "platform/encoding.h"
#include "platform/files.h"

// The priority fixes when this object is constructed among the program's globals, so its
// constructor must not lean on globals that are built later.
[[gnu::init_priority(global_order::GRAPHICS_DEVICE)]] GraphicsDevice graphicsDevice;

namespace {

// The single-precision value nearest 1.333, not 4/3.
constexpr f32 PROJECTION_ASPECT = 1.333f;
constexpr u32 SCREEN_QUAD_BYTES = 4 * sizeof(QuadVertex);
constexpr u32 WORLD_QUAD_BYTES = 4 * sizeof(WorldVertex);
constexpr u32 WS_POPUP_STYLE = 0x80000000u;
constexpr u32 WS_OVERLAPPED_WINDOW_STYLE = 0x00CF0000u;

// Packs the channels with alpha in the top byte: 255, 16, 32, 48 becomes 0xFF102030. Each channel
// is widened before the shift so that alpha does not run into the sign bit of an int.
u32 Argb(u8 alpha, u8 red, u8 green, u8 blue) {
    return (static_cast<u32>(alpha) << 24) | (static_cast<u32>(red) << 16) | (static_cast<u32>(green) << 8) |
           blue;
}

// Writes the corners in triangle-strip order: top left, top right, bottom left, bottom right. With
// angle 0, a 100 by 50 quad at (320, 240) gets (270, 215), (370, 215), (270, 265) and (370, 265).
// The angle is in radians, and because screen y grows downwards a positive one turns the quad
// counter-clockwise as seen.
template <typename Quad> void PlaceVertices(Quad& quad, f32 cx, f32 cy, f32 width, f32 height, f32 angle) {
    f32 hw = width / 2, hh = height / 2;
    f32 c = std::cos(angle), s = std::sin(angle);
    const f32 dx[4] = {-hw, hw, -hw, hw};
    const f32 dy[4] = {-hh, -hh, hh, hh};
    for (int i = 0; i < 4; ++i) {
        quad.vertices[i].x = cx + dx[i] * c + dy[i] * s;
        quad.vertices[i].y = cy - dx[i] * s + dy[i] * c;
    }
}

// du and dv are extents, not end coordinates: u 0.25 with du 0.5 covers 0.25 to 0.75. The corner
// order must match the one PlaceVertices uses, or the picture comes out flipped.
template <typename Quad> void SetUV(Quad& quad, f32 u, f32 v, f32 du, f32 dv) {
    const f32 us[4] = {u, u + du, u, u + du};
    const f32 vs[4] = {v, v, v + dv, v + dv};
    for (int i = 0; i < 4; ++i) {
        quad.vertices[i].u = us[i];
        quad.vertices[i].v = vs[i];
    }
}

template <typename Quad> void SetColor(Quad& quad, u32 argb) {
    for (auto& v : quad.vertices)
        v.diffuse = argb;
}

// Copies the vertices in memory to the device buffer. The byte count must match both the array and
// the size the buffer was created with, which is why screen and world quads each have their own
// constant.
template <typename Quad> void Upload(Quad& quad, u32 bytes) {
    void* p = platform::LockVertexBuffer(quad.vertexBuffer, 0, bytes);
    if (!p) return; // a buffer that cannot be locked keeps its old vertices
    std::memcpy(p, quad.vertices, bytes);
    platform::UnlockVertexBuffer(quad.vertexBuffer);
}

// The input order is alpha, red, green, blue, while the result starts with red and ends with
// alpha. A null pointer gives zero in all four channels.
platform::ColorValue ColorFromArgbFloats(const f32* argb) {
    if (!argb) return {0, 0, 0, 0};
    return {argb[1], argb[2], argb[3], argb[0]};
}

} // namespace

GraphicsDevice::GraphicsDevice() {
    // The transform parts start as identities so that a part nobody set
    // composes as "no change".
    translation = rotationX = rotationY = rotationZ = scaling = platform::MatrixIdentity();
    view = projection = platform::MatrixIdentity();
    ResetFontSettings();
}

GraphicsDevice::~GraphicsDevice() {
    Destroy();
}

// Slots go before the device because their buffers, textures and fonts were made through it. The
// flags and surface pointers are cleared at the end, so a second call, such as the destructor's
// after an explicit one, does not destroy the device twice.
void GraphicsDevice::Destroy() {
    ReleaseFontSlots();
    ReleaseQuads();
    ReleaseTargetQuads();
    ReleaseWorldQuads();
    ReleaseMeshSlots();
    if (device) platform::DestroyDevice();
    device = false;
    direct3D = false;
    backBuffer = nullptr;
    depthSurface = nullptr;
}

// ---- Creation and frame ---------------------------------------------------

void GraphicsDevice::SetBackBufferSize(u16 width, u16 height) {
    // Both sides must exceed the limits or the old size stays: 800 by 600 is taken, while 640 by
    // 480 and 800 by 480 are ignored.
    if (width > 640 && height > 480) {
        presentParameters.backBufferWidth = width;
        presentParameters.backBufferHeight = height;
    }
}

void GraphicsDevice::SetAllowReferenceDevice(u8 allow) {
    allowReferenceDevice = allow;
}

bool GraphicsDevice::Create(platform::HWND window) {
    // Creating again over a live device starts by dropping everything made through the old one.
    // The slot tables are freed as well, so callers have to allocate and load their slots again
    // afterwards.
    if (device) {
        ReleaseFontSlots();
        ReleaseQuads();
        ReleaseTargetQuads();
        ReleaseWorldQuads();
        ReleaseMeshSlots();
        platform::DestroyDevice();
        device = false;
    }
    direct3D = platform::InitVideo();
    if (!direct3D) {
        // Clears the two low bits that hold the kind of device and keeps the other bits of the
        // field.
        deviceKind = static_cast<u8>(deviceKind & ~3);
        return false;
    }
    SystemHelper helper;
    // While windowed, the present window rectangle is remembered before anything changes, since
    // ChooseDisplayMode restores the window from these saved values.
    if (presentParameters.windowed) {
        helper.StoreWindowRect();
        savedWindowX = static_cast<u16>(windowSettings.x);
        savedWindowY = static_cast<u16>(windowSettings.y);
        savedWindowWidth = static_cast<u16>(windowSettings.width);
        savedWindowHeight = static_cast<u16>(windowSettings.height);
    }
    // The windowed field is deliberately set to the opposite of the wanted mode here.
    // ChooseDisplayMode acts when fullScreen and windowed agree and then flips the field:
    // fullScreen 0 enters with windowed 0 and leaves with windowed 1.
    if (gameLoop.fullScreen == 0) {
        presentParameters.windowed = 0;
        presentParameters.backBufferFormat = BACK_BUFFER_FORMAT_UNKNOWN;
    } else {
        presentParameters.windowed = 1;
        presentParameters.backBufferFormat = BACK_BUFFER_FORMAT_X8R8G8B8;
    }
    ChooseDisplayMode();
    presentParameters.deviceWindow = window;
    if (!platform::CreateDevice(window)) {
        deviceKind = static_cast<u8>(deviceKind & ~3);
        return false;
    }
    device = true;
    deviceKind = static_cast<u8>((deviceKind & ~3) | DEVICE_KIND_HARDWARE);
    // Has to follow ChooseDisplayMode, which fills the window position, size and style that are
    // applied here.
    helper.ApplyWindowSettings();
    // The field of view is in radians, about 24.5 degrees from top to bottom, and the far plane
    // lies at 1000.
    SetProjection(0.42760566f, 1000.0f);
    // Kept so that RestoreRenderTarget can return to the back buffer and its depth surface after
    // drawing into a target quad.
    backBuffer = platform::GetBackBuffer();
    depthSurface = platform::GetBackBufferDepth();
    // Blend source alpha over inverse source alpha throughout; texture
    // times diffuse on stage 0.
    platform::SetAlphaTest(true, 16);
    platform::SetDepthEnable(true);
    platform::SetBlendEnable(true);
    platform::SetVertexFormat(platform::FVF_WORLD);
    return true;
}

// Switches the window settings between the saved window and the full desktop. It does its work
// when fullScreen and windowed are both set or both clear, meaning that the window is not yet in
// the wanted mode; otherwise it returns without touching anything. Applying the settings to the
// window is left to the caller.
void GraphicsDevice::ChooseDisplayMode() {
    bool fullScreen = gameLoop.fullScreen != 0;
    bool windowed = presentParameters.windowed != 0;
    if (fullScreen != windowed) return;
    SystemHelper helper;
    if (!fullScreen) {
        // The saved values are unsigned, so the cast back to a signed type recovers a window
        // partly off the screen: x of -8 is stored as 65528 and read back as -8.
        windowSettings.x = static_cast<i16>(savedWindowX);
        windowSettings.y = static_cast<i16>(savedWindowY);
        windowSettings.width = static_cast<i16>(savedWindowWidth);
        windowSettings.height = static_cast<i16>(savedWindowHeight);
        windowSettings.style = WS_OVERLAPPED_WINDOW_STYLE;
        presentParameters.windowed = 1;
        return;
    }
    // The rectangle must be read before it is overwritten with the desktop size below; it is what
    // a later return to windowed mode restores.
    helper.StoreWindowRect();
    savedWindowX = static_cast<u16>(windowSettings.x);
    savedWindowY = static_cast<u16>(windowSettings.y);
    savedWindowWidth = static_cast<u16>(windowSettings.width);
    savedWindowHeight = static_cast<u16>(windowSettings.height);
    presentParameters.windowed = 0;
    // These starting values stand if GetScreenSize leaves them unwritten.
    i32 w = 640, h = 480;
    helper.GetScreenSize(&w, &h);
    windowSettings.x = 0;
    windowSettings.y = 0;
    windowSettings.width = static_cast<i16>(w);
    windowSettings.height = static_cast<i16>(h);
    windowSettings.style = WS_POPUP_STYLE;
    // Full screen is the desktop-size window the canvas is scaled into; the
    // display mode never changes, so the back buffer stays as it is.
}

// Changes the window mode without recreating the device, so textures, buffers and fonts stay valid
// and nothing has to be loaded again. The windowed field is primed with the opposite of the wanted
// mode, as in Create.
bool GraphicsDevice::Reset() {
    if (!device) return false;
    if (gameLoop.fullScreen == 0) {
        presentParameters.windowed = 0;
        presentParameters.backBufferFormat = BACK_BUFFER_FORMAT_UNKNOWN;
    } else {
        presentParameters.windowed = 1;
        presentParameters.backBufferFormat = BACK_BUFFER_FORMAT_X8R8G8B8;
    }
    ChooseDisplayMode();
    SystemHelper().ApplyWindowSettings();
    return true;
}

u8 GraphicsDevice::GetDeviceKind() {
    return deviceKind;
}

void GraphicsDevice::SetClearColor(u8 red, u8 green, u8 blue) {
    clearColor = Argb(255, red, green, blue);
}

void GraphicsDevice::SetTextureDirectory(const char* directory) {
    // Keeps the pointer, not a copy of the text, so the string must stay alive for as long as
    // meshes are loaded. With null, mesh materials get no textures from files.
    textureDirectory = const_cast<char*>(directory);
}

void GraphicsDevice::BeginScene() {
    if (device) platform::BeginScene();
}

void GraphicsDevice::EndScene() {
    if (device) platform::EndScene();
}

// Sends drawing into the quad's texture until RestoreRenderTarget is called. The depth surface is
// switched along with the colour surface because it was made in the texture's size. A slot that is
// not loaded leaves the present target in place.
void GraphicsDevice::SetRenderTarget(u16 targetQuad) {
    RenderTargetQuad* q = LoadedTargetQuad(targetQuad);
    if (!q) return;
    platform::SetRenderTarget(q->surface);
    platform::SetDepthSurface(q->depthSurface);
}

void GraphicsDevice::RestoreRenderTarget() {
    if (!device) return;
    platform::SetRenderTarget(backBuffer);
    platform::SetDepthSurface(depthSurface);
}

// Works on whichever target is set at the moment, so a clear after SetRenderTarget fills the
// quad's texture and not the back buffer. Depth is reset to 1.0, the far end of the range.
void GraphicsDevice::Clear() {
    platform::Clear(3, clearColor, 1.0f);
}

void GraphicsDevice::ClearToColor(u8 alpha, u8 red, u8 green, u8 blue) {
    platform::Clear(3, Argb(alpha, red, green, blue), 1.0f);
}

void GraphicsDevice::ResetViewport() {
    if (device)
        platform::SetViewport(0, 0, presentParameters.backBufferWidth, presentParameters.backBufferHeight);
}

void GraphicsDevice::SetViewportSize(u32 width, u32 height) {
    platform::SetViewport(0, 0, width, height);
}

// Shows the finished frame and clears the buffer at once for the next one, so what was drawn is
// gone afterwards; Present leaves out that clear. The result is 0 when there is no device to show.
u8 GraphicsDevice::PresentFrame() {
    if (deviceKind == 0 || !device) return 0;
    // The canvas is the game's own surface: it is never lost, so nothing
    // here asks the window to close.
    platform::Present();
    platform::Clear(3, clearColor, 1.0f);
    return deviceKind;
}

u8 GraphicsDevice::Present() {
    if (deviceKind == 0 || !device) return 0;
    platform::Present();
    return deviceKind;
}

// ---- Render states --------------------------------------------------------

void GraphicsDevice::EnableDepth(bool on) {
    platform::SetDepthEnable(on);
}

// Blending and the alpha test are switched as a pair, with the same threshold Create uses.
void GraphicsDevice::EnableAlpha(bool on) {
    platform::SetBlendEnable(on);
    platform::SetAlphaTest(on, 16);
}

void GraphicsDevice::SetLinearFilter(bool on) {
    platform::SetLinearFilter(on);
}

void GraphicsDevice::SetTextureAddressMode(u32) {
    // Textures always wrap; the game never asks for anything else.
}

// The wish for fog is stored in renderFlags besides being sent to the device. SetDrawMode relies
// on that bit to bring fog back after 2D drawing has switched it off.
void GraphicsDevice::EnableFog(bool on) {
    if (on)
        renderFlags |= RENDER_FOG;
    else
        renderFlags = static_cast<u8>(renderFlags & ~RENDER_FOG);
    platform::SetFogEnable(on);
}

void GraphicsDevice::SetFogRange(f32 start, f32 end) {
    platform::SetFogRange(start, end);
}

void GraphicsDevice::SetFogColor(u8 red, u8 green, u8 blue) {
    platform::SetFogColor(Argb(255, red, green, blue));
}

void GraphicsDevice::SetAmbient(u32 argb) {
    ambient = argb;
    platform::SetAmbient(argb);
}

void GraphicsDevice::SetCulling(bool on) {
    platform::SetCullMode(on ? platform::CullMode::CounterClockwise : platform::CullMode::None);
}

// Like the other light setters, this only stores the value and marks the light as changed. The
// device sees it at the next EnableLight, or when SetDrawMode selects lit 3D drawing.
void GraphicsDevice::SetLightType(u8 type) {
    light.type = type;
    lightChanged = true;
}

void GraphicsDevice::SetLightDiffuse(f32 red, f32 green, f32 blue) {
    light.diffuse.r = red;
    light.diffuse.g = green;
    light.diffuse.b = blue;
    lightChanged = true;
}

void GraphicsDevice::SetLightDirection(f32 x, f32 y, f32 z) {
    // Any length will do here, since the direction is normalised into the light when it is sent.
    // The stored vector stays as given.
    lightDirection = {x, y, z};
    lightChanged = true;
}

// Sends the stored light even when switching it off, so the pending mark can be cleared in both
// cases.
void GraphicsDevice::EnableLight(bool on) {
    light.direction = platform::Vec3Normalize(lightDirection);
    platform::SetLight(light);
    platform::SetLightEnable(on);
    platform::SetLighting(on);
    lightChanged = false;
}

// Sets vertex format, depth, lighting and fog together for one way of drawing, and must be called
// before drawing the matching kind of object: screen vertices in 2D, world vertices in 3D. A mode
// it does not know changes nothing.
void GraphicsDevice::SetDrawMode(u8 mode) {
    switch (mode) {
    case DRAW_MODE_3D:
    case DRAW_MODE_3D_LIT:
        // Fog is sent to the device only on the step from 2D to 3D. RENDER_FOG itself is not
        // changed here: with fog on, going to 2D disables it on the device, and coming back to 3D
        // finds the bit still set and enables it again.
        if ((renderFlags & RENDER_FOG) && !(renderFlags & RENDER_3D)) platform::SetFogEnable(true);
        renderFlags |= RENDER_3D;
        platform::SetVertexFormat(platform::FVF_WORLD);
        platform::SetDepthEnable(true);
        if (mode == DRAW_MODE_3D_LIT && lightChanged) {
            // A light colour or direction set since the light was last
            // enabled reaches the device before lit drawing.
            light.direction = platform::Vec3Normalize(lightDirection);
            platform::SetLight(light);
            lightChanged = false;
        }
        // Set for both 3D modes, so that plain 3D drawing after lit drawing does not stay lit.
        platform::SetLightEnable(mode == DRAW_MODE_3D_LIT);
        platform::SetLighting(mode == DRAW_MODE_3D_LIT);
        break;
    case DRAW_MODE_2D:
        if ((renderFlags & RENDER_FOG) && (renderFlags & RENDER_3D)) platform::SetFogEnable(false);
        renderFlags = static_cast<u8>(renderFlags & ~RENDER_3D);
        platform::SetVertexFormat(platform::FVF_SCREEN);
        platform::SetDepthEnable(false);
        platform::SetLightEnable(false);
        platform::SetLighting(false);
        break;
    default:
        break;
    }
}

// ---- Camera and matrices ---------------------------------------------------

void GraphicsDevice::SetCamera(f32 eyeX, f32 eyeY, f32 eyeZ, f32 atX, f32 atY, f32 atZ) {
    eye = {eyeX, eyeY, eyeZ};
    lookAt = {atX, atY, atZ};
    // The angle around the vertical axis, measured from +z: looking along +z gives 0 and along +x
    // gives a quarter turn. Height differences play no part.
    cameraYaw = std::atan2(atX - eyeX, atZ - eyeZ);
}

void GraphicsDevice::SetCameraUp(f32 x, f32 y, f32 z) {
    up = {x, y, z};
}

void GraphicsDevice::ApplyCamera() {
    view = platform::MatrixLookAtLH(eye, lookAt, up);
    platform::SetTransform(platform::TransformKind::View, view);
}

// Shares one matrix with SetOrthoProjection, so the later call of the two decides, also for
// ProjectToScreen. The near plane is fixed at 1.
void GraphicsDevice::SetProjection(f32 fovY, f32 zFar) {
    projection = platform::MatrixPerspectiveFovLH(fovY, PROJECTION_ASPECT, 1.0f, zFar);
    platform::SetTransform(platform::TransformKind::Projection, projection);
}

void GraphicsDevice::SetOrthoProjection(f32 width, f32 height, f32 zFar) {
    projection = platform::MatrixOrthoLH(width, height, 1.0f, zFar);
    platform::SetTransform(platform::TransformKind::Projection, projection);
}

// x and y are both input and output: a world position goes in, with z by value, and a point on a
// 640 by 480 screen comes out, whatever the back buffer's size. It uses the view of the last
// ApplyCamera and the current projection. A point on the view axis lands in the middle, at (320,
// 240).
void GraphicsDevice::ProjectToScreen(f32* x, f32* y, f32 z) {
    const auto& v = view.m;
    // Copies are needed because *x is overwritten before *y is worked out, and both results need
    // both inputs.
    f32 px = *x, py = *y;
    f32 depth = px * v[0][2] + py * v[1][2] + z * v[2][2] + v[3][2];
    // The sign of the depth is dropped, so a point behind the camera also gets a screen position
    // and the result does not tell the two apart.
    f32 d = std::fabs(depth);
    // A point in the camera's own plane has no projection; it reports (0, 0) instead of dividing
    // by zero.
    if (d == 0.0f) {
        *x = 0;
        *y = 0;
        return;
    }
    *x = projection.m[0][0] * 320.0f * (px * v[0][0] + py * v[1][0] + z * v[2][0] + v[3][0]) / d + 320.0f;
    *y = projection.m[1][1] * -240.0f * (px * v[0][1] + py * v[1][1] + z * v[2][1] + v[3][1]) / d + 240.0f;
}

// Each transform part keeps its value until it is set again, so one object's scaling or rotation
// carries over to the next unless it is replaced. Nothing moves until an Update call composes the
// parts.
void GraphicsDevice::SetTranslation(f32 x, f32 y, f32 z) {
    translation = platform::MatrixTranslation(x, y, z);
}
void GraphicsDevice::SetRotationX(f32 angle) {
    rotationX = platform::MatrixRotationX(angle);
}
void GraphicsDevice::SetRotationY(f32 angle) {
    rotationY = platform::MatrixRotationY(angle);
}
void GraphicsDevice::SetRotationZ(f32 angle) {
    rotationZ = platform::MatrixRotationZ(angle);
}

// The order of these calls does not matter: ComposeWorld always turns around z first, then x, then
// y.
void GraphicsDevice::SetRotation(f32 x, f32 y, f32 z) {
    SetRotationX(x);
    SetRotationY(y);
    SetRotationZ(z);
}

// Turns an object upright around the vertical axis to line up with the camera's heading, ignoring
// how far the camera looks up or down. Call it after SetCamera and before the object's matrix is
// updated; it replaces all three rotation parts.
void GraphicsDevice::SetBillboardRotation() {
    rotationX = platform::MatrixRotationX(0);
    rotationY = platform::MatrixRotationY(cameraYaw);
    rotationZ = platform::MatrixRotationZ(0);
}

void GraphicsDevice::SetScaling(f32 x, f32 y, f32 z) {
    scaling = platform::MatrixScaling(x, y, z);
}

// Combines the current parts into one matrix for row vectors. The scaling acts before the
// translation: x of 1 with scaling 2, no rotation and translation 10 ends at 12, not 22. The
// fourth column is left as it was, so the matrix passed in must already be an identity or an
// earlier result.
void GraphicsDevice::ComposeWorld(platform::Matrix* world) const {
    // scaling * Rz * Rx * Ry * translation: the parts are a pure scaling,
    // pure rotations and a pure translation, so only the 3 x 3 block and the
    // translation row are written.
    f32 r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            f32 zx = 0;
            for (int k = 0; k < 3; ++k)
                zx += rotationZ.m[i][k] * rotationX.m[k][j];
            r[i][j] = zx;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            f32 sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += r[i][k] * rotationY.m[k][j];
            // Scaling a whole row applies the factor along the object's own axis, before rotation,
            // so a turned object is not skewed.
            world->m[i][j] = scaling.m[i][i] * sum;
        }
    world->m[3][0] = translation.m[3][0];
    world->m[3][1] = translation.m[3][1];
    world->m[3][2] = translation.m[3][2];
}

// ---- Fonts -----------------------------------------------------------------

void GraphicsDevice::AllocFontSlots(u16 count) {
    // The text sprite belongs to the slot table: it is made when the allocation succeeds and
    // released together with the table.
    if (fonts.Alloc(count)) textSprite = platform::CreateTextSprite();
}

void GraphicsDevice::ResetFontSettings() {
    fontSettings.width = 16;
    fontSettings.height = 16;
    fontSettings.weight = 100;
    fontSettings.italic = 0;
    fontSettings.pitchAndFamily = 1;
    // "ＭＳ ゴシック" in CP932, spelt out: the device is built before any
    // conversion service is.
    static const char DEFAULT_FACE[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    std::memset(fontSettings.faceName, 0, sizeof fontSettings.faceName);
    std::memcpy(fontSettings.faceName, DEFAULT_FACE, sizeof DEFAULT_FACE);
}

// The font settings are a template for fonts created later. Slots that already hold a font keep it
// unchanged.
void GraphicsDevice::SetFontSize(u16 width, u16 height, u16 weight) {
    fontSettings.width = static_cast<i16>(width);
    fontSettings.height = static_cast<i16>(height);
    fontSettings.weight = static_cast<i16>(weight);
}

void GraphicsDevice::SetFontItalic(u32 italic) {
    fontSettings.italic = italic;
}

void GraphicsDevice::SetFontFace(u8 pitchAndFamily, const char* face) {
    fontSettings.pitchAndFamily = pitchAndFamily;
    // A longer name is cut at the field's size; it then names no installed
    // face and resolves to the default gothic.
    std::memset(fontSettings.faceName, 0, sizeof fontSettings.faceName);
    if (!face) return;
    // One byte is held back, so the zero left by the clearing above ends even the longest name.
    u32 n = platform::SjisFittingLength(face, sizeof fontSettings.faceName - 1);
    std::memcpy(fontSettings.faceName, face, n);
}

namespace {

platform::Font* CreateFontFromSettings(const FontSettings& s) {
    platform::FontDesc desc;
    desc.height = s.height;
    desc.width = s.width;
    desc.weight = s.weight;
    desc.italic = s.italic;
    desc.charSet = 128; // Shift-JIS
    desc.pitchAndFamily = s.pitchAndFamily;
    std::memcpy(desc.faceName, s.faceName, sizeof desc.faceName);
    // Ends the name even if the copied field was filled to its last byte.
    desc.faceName[sizeof desc.faceName - 1] = 0;
    return platform::CreateFont(desc);
}

} // namespace

void GraphicsDevice::CreateFontSlot(u16 slot) {
    FontSlot* f = fonts.At(slot);
    if (!f) return;
    // The old font is released first, so a slot can be created again without leaking. If the new
    // one cannot be made, the slot holds null and DrawString skips it.
    platform::ReleaseFont(f->font);
    f->font = CreateFontFromSettings(fontSettings);
    f->color = 0xFFFFFFFF;
}

void GraphicsDevice::CreateFontSlotWithColor(u8 alpha, u8 red, u8 green, u8 blue, u16 slot) {
    FontSlot* f = fonts.At(slot);
    if (!f) return;
    platform::ReleaseFont(f->font);
    f->font = CreateFontFromSettings(fontSettings);
    // Unlike CreateFontSlot, a failed creation leaves the slot's former colour alone.
    if (f->font) f->color = Argb(alpha, red, green, blue);
}

void GraphicsDevice::SetFontColor(u8 alpha, u8 red, u8 green, u8 blue, u16 slot) {
    if (FontSlot* f = fonts.At(slot)) f->color = Argb(alpha, red, green, blue);
}

void GraphicsDevice::BeginText() {
    if (textSprite) platform::SpriteBegin(textSprite);
}

void GraphicsDevice::EndText() {
    if (textSprite) platform::SpriteEnd(textSprite);
}

void GraphicsDevice::DrawString(const char* text, Rect* rect, u32 format, u16 slot) {
    const FontSlot* f = fonts.At(slot);
    if (!f || !f->font || !text || !rect) return;
    // The text is read up to its terminating zero. DT_NOCLIP is added whatever the caller asked
    // for, so text longer than the rectangle runs on beyond its edge.
    platform::DrawText(f->font, textSprite, text, -1, rect, format | platform::DT_NOCLIP, f->color);
}

void GraphicsDevice::ReleaseFontSlot(u16 slot) {
    FontSlot* f = fonts.At(slot);
    if (!f) return;
    platform::ReleaseFont(f->font);
    f->font = nullptr;
}

void GraphicsDevice::ReleaseFontSlots() {
    // With no table there is no sprite to release either, so repeated calls do nothing.
    if (fonts.Empty()) return;
    for (FontSlot& f : fonts) {
        platform::ReleaseFont(f.font);
        f.font = nullptr;
    }
    fonts.Free();
    platform::ReleaseTextSprite(textSprite);
    textSprite = nullptr;
}

// ---- Screen quads ----------------------------------------------------------

void GraphicsDevice::AllocQuads(u16 count) {
    quads.Alloc(count);
}

// A texture is the sign of a loaded quad. The loaders take the texture back when the vertex buffer
// fails, so callers may use the buffer of a quad returned here without testing it.
ScreenQuad* GraphicsDevice::LoadedQuad(u16 quad) {
    ScreenQuad* q = quads.At(quad);
    return q && q->texture ? q : nullptr;
}

RenderTargetQuad* GraphicsDevice::LoadedTargetQuad(u16 targetQuad) {
    RenderTargetQuad* q = targetQuads.At(targetQuad);
    return q && q->texture ? q : nullptr;
}

// A world quad counts as created by its vertex buffer, not its texture, because it may be drawn
// without one.
WorldQuad* GraphicsDevice::CreatedWorldQuad(u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    return q && q->vertexBuffer ? q : nullptr;
}

MeshSlot* GraphicsDevice::LoadedMesh(u16 mesh) {
    MeshSlot* m = meshes.At(mesh);
    return m && m->mesh ? m : nullptr;
}

// Not the opposite of LoadedMesh: an index outside the table is neither loaded nor empty, so the
// creators refuse it.
bool GraphicsDevice::EmptyMeshSlot(u16 mesh) {
    const MeshSlot* m = meshes.At(mesh);
    return m && !m->mesh;
}

namespace {

// Gives a new quad a defined start: white and showing the whole texture, but with no size. It
// stays invisible until it has been placed and uploaded again.
template <typename Quad> void FinishQuadLoad(Quad& quad) {
    PlaceVertices(quad, 0, 0, 0, 0, 0);
    SetColor(quad, 0xFFFFFFFF);
    SetUV(quad, 0, 0, 1.0f, 1.0f);
    Upload(quad, SCREEN_QUAD_BYTES);
}

} // namespace

bool GraphicsDevice::LoadQuadTextureFromMemory(const u8* data, u32 size, u16 quad) {
    ScreenQuad* q = quads.At(quad);
    // An occupied slot is refused, not replaced; it has to be released first.
    if (!q || q->texture) return false;
    q->texture = platform::CreateTextureFromImage(data, size);
    if (!q->texture) return false;
    q->vertexBuffer = platform::CreateVertexBuffer(SCREEN_QUAD_BYTES);
    // Taking the texture back leaves the slot empty again, so the load can be retried.
    if (!q->vertexBuffer) {
        platform::ReleaseTexture(q->texture);
        q->texture = nullptr;
        return false;
    }
    FinishQuadLoad(*q);
    return true;
}

bool GraphicsDevice::LoadQuadTexture(const char* path, u16 quad) {
    ScreenQuad* q = quads.At(quad);
    if (!q || q->texture) return false;
    q->texture = platform::CreateTextureFromFile(path);
    if (!q->texture) return false;
    q->vertexBuffer = platform::CreateVertexBuffer(SCREEN_QUAD_BYTES);
    if (!q->vertexBuffer) {
        platform::ReleaseTexture(q->texture);
        q->texture = nullptr;
        return false;
    }
    FinishQuadLoad(*q);
    return true;
}

// Reports 0 by 0 for a slot that is not loaded. Either output pointer may be null when that side
// is not wanted.
void GraphicsDevice::GetQuadTextureSize(u32* width, u32* height, u16 quad) {
    u32 w = 0, h = 0;
    if (const ScreenQuad* q = LoadedQuad(quad)) platform::GetTextureSize(q->texture, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void GraphicsDevice::SetQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 quad) {
    if (ScreenQuad* q = LoadedQuad(quad)) SetColor(*q, Argb(alpha, red, green, blue));
}

// Changes the copy in memory, as the colour and UV setters do. Drawing goes on using the old
// vertices until UploadQuad is called, so several changes can share one upload.
void GraphicsDevice::PlaceQuad(f32 centreX, f32 centreY, f32 width, f32 height, f32 angle, u16 quad) {
    if (ScreenQuad* q = LoadedQuad(quad)) PlaceVertices(*q, centreX, centreY, width, height, angle);
}

void GraphicsDevice::SetQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 quad) {
    if (ScreenQuad* q = LoadedQuad(quad)) SetUV(*q, u, v, du, dv);
}

void GraphicsDevice::UploadQuad(u16 quad) {
    if (ScreenQuad* q = LoadedQuad(quad)) Upload(*q, SCREEN_QUAD_BYTES);
}

void GraphicsDevice::DrawQuad(u16 quad) {
    const ScreenQuad* q = LoadedQuad(quad);
    if (!q) return;
    platform::SetTexture(0, q->texture);
    // Two triangles from the four corners, as they were last uploaded.
    platform::DrawTriangleStrip(q->vertexBuffer, sizeof(QuadVertex), 0, 2);
}

void GraphicsDevice::ForgetBorrowedTexture(platform::Texture* texture) {
    // World quads and mesh materials borrow screen-quad textures; once the
    // owner lets go they draw untextured instead of from a freed texture.
    if (!texture) return;
    for (WorldQuad& q : worldQuads)
        if (q.texture == texture) q.texture = nullptr;
    for (MeshSlot& slot : meshes) {
        // Slots that have no material arrays are passed over.
        if (!slot.textures || !slot.materialOwned) continue;
        // Owned textures are left alone because the mesh releases those itself; only pointers on
        // loan are cleared.
        for (u32 m = 0; m < slot.materialCount; ++m)
            if (!slot.materialOwned[m] && slot.textures[m] == texture) slot.textures[m] = nullptr;
    }
}

void GraphicsDevice::ReleaseQuad(u16 quad) {
    ScreenQuad* q = quads.At(quad);
    if (!q) return;
    // Must run while the slot still holds the pointer and before the texture is freed, or the
    // borrowers could not be found and would draw from freed memory.
    ForgetBorrowedTexture(q->texture);
    platform::ReleaseVertexBuffer(q->vertexBuffer);
    q->vertexBuffer = nullptr;
    platform::ReleaseTexture(q->texture);
    q->texture = nullptr;
}

void GraphicsDevice::ReleaseQuads() {
    for (u16 i = 0; i < quads.Count(); ++i)
        ReleaseQuad(i);
    quads.Free();
}

// ---- Render-target quads ---------------------------------------------------

void GraphicsDevice::AllocTargetQuads(u16 count) {
    targetQuads.Alloc(count);
}

bool GraphicsDevice::CreateTargetQuad(u32 width, u32 height, u16 targetQuad) {
    RenderTargetQuad* q = targetQuads.At(targetQuad);
    if (!q || q->texture) return false;
    // Each step runs only if the one before it succeeded, so a missing vertex buffer at the end
    // stands for a failure anywhere in the chain. This depends on an empty slot having null in all
    // these fields, which ReleaseTargetQuad restores.
    q->texture = platform::CreateRenderTargetTexture(width, height);
    if (q->texture) q->surface = platform::GetTextureSurface(q->texture);
    if (q->surface) q->depthSurface = platform::CreateDepthSurface(width, height);
    if (q->depthSurface) q->vertexBuffer = platform::CreateVertexBuffer(SCREEN_QUAD_BYTES);
    if (!q->vertexBuffer) {
        // Copes with a half-built slot, and leaves it ready for another attempt.
        ReleaseTargetQuad(targetQuad);
        return false;
    }
    // Fills the new texture with opaque white so that it has defined contents before anything is
    // drawn into it. Afterwards the back buffer is the target, even if another target quad was set
    // before the call.
    SetRenderTarget(targetQuad);
    ClearToColor(255, 255, 255, 255);
    RestoreRenderTarget();
    FinishQuadLoad(*q);
    return true;
}

void GraphicsDevice::SetTargetQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 targetQuad) {
    if (RenderTargetQuad* q = LoadedTargetQuad(targetQuad)) SetColor(*q, Argb(alpha, red, green, blue));
}

void GraphicsDevice::PlaceTargetQuad(f32 centreX, f32 centreY, f32 width, f32 height, f32 angle,
                                     u16 targetQuad) {
    if (RenderTargetQuad* q = LoadedTargetQuad(targetQuad))
        PlaceVertices(*q, centreX, centreY, width, height, angle);
}

void GraphicsDevice::SetTargetQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 targetQuad) {
    if (RenderTargetQuad* q = LoadedTargetQuad(targetQuad)) SetUV(*q, u, v, du, dv);
}

void GraphicsDevice::UploadTargetQuad(u16 targetQuad) {
    if (RenderTargetQuad* q = LoadedTargetQuad(targetQuad)) Upload(*q, SCREEN_QUAD_BYTES);
}

void GraphicsDevice::DrawTargetQuad(u16 targetQuad) {
    const RenderTargetQuad* q = LoadedTargetQuad(targetQuad);
    if (!q) return;
    platform::SetTexture(0, q->texture);
    platform::DrawTriangleStrip(q->vertexBuffer, sizeof(QuadVertex), 0, 2);
}

void GraphicsDevice::ReleaseTargetQuad(u16 targetQuad) {
    RenderTargetQuad* q = targetQuads.At(targetQuad);
    if (!q) return;
    // World quads and mesh materials can borrow this texture too, so they are told before it goes.
    ForgetBorrowedTexture(q->texture);
    platform::ReleaseVertexBuffer(q->vertexBuffer);
    q->vertexBuffer = nullptr;
    platform::ReleaseSurface(q->depthSurface);
    q->depthSurface = nullptr;
    q->surface = nullptr; // part of the texture
    platform::ReleaseTexture(q->texture);
    q->texture = nullptr;
}

void GraphicsDevice::ReleaseTargetQuads() {
    for (u16 i = 0; i < targetQuads.Count(); ++i)
        ReleaseTargetQuad(i);
    targetQuads.Free();
}

// ---- World quads -----------------------------------------------------------

void GraphicsDevice::AllocWorldQuads(u16 count) {
    if (!worldQuads.Alloc(count)) return;
    // ComposeWorld never writes the fourth column, so the identity set here is what keeps every
    // later matrix of the quad valid.
    for (WorldQuad& q : worldQuads)
        q.world = platform::MatrixIdentity();
}

void GraphicsDevice::CreateWorldQuad(u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    // A quad that already exists is left as it is, with its texture and vertices. If making the
    // buffer fails, the upload below does nothing and a later call can try again.
    if (!q || q->vertexBuffer) return;
    q->vertexBuffer = platform::CreateVertexBuffer(WORLD_QUAD_BYTES);
    q->texture = nullptr;
    SetWorldQuadRect(0, 0, 0, 0, quad);
    SetUV(*q, 0, 0, 1.0f, 1.0f);
    SetColor(*q, 0xFFFFFFFF);
    UploadWorldQuad(quad);
}

void GraphicsDevice::ClearWorldQuadTexture(u16 quad) {
    if (WorldQuad* q = worldQuads.At(quad)) q->texture = nullptr;
}

platform::Texture* GraphicsDevice::QuadTexture(u16 quad) {
    const ScreenQuad* q = quads.At(quad);
    return q ? q->texture : nullptr;
}

platform::Texture* GraphicsDevice::TargetQuadTexture(u16 targetQuad) {
    const RenderTargetQuad* q = targetQuads.At(targetQuad);
    return q ? q->texture : nullptr;
}

void GraphicsDevice::SetWorldQuadTexture(u16 screenQuad, u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    if (!q || !quads.At(screenQuad)) return;
    // Copies the pointer as it is now, without taking ownership. If the screen quad is empty the
    // world quad becomes untextured, and loading the screen quad later does not change that until
    // this is called again.
    q->texture = QuadTexture(screenQuad);
}

void GraphicsDevice::SetWorldQuadTargetTexture(u16 targetQuad, u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    if (!q || !targetQuads.At(targetQuad)) return;
    q->texture = TargetQuadTexture(targetQuad);
}

void GraphicsDevice::SetWorldQuadRect(f32 centreX, f32 centreY, f32 width, f32 height, u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    if (!q) return;
    // World y grows upwards, so the top corners add half the height where PlaceVertices subtracts
    // it. There is no angle here because turning is done by the quad's matrix. A quad of width 4
    // and height 2 at (0, 0) runs from (-2, 1) to (2, -1).
    WorldVertex* v = q->vertices;
    f32 hw = width / 2, hh = height / 2;
    v[0].x = centreX - hw;
    v[0].y = centreY + hh;
    v[1].x = centreX + hw;
    v[1].y = centreY + hh;
    v[2].x = centreX - hw;
    v[2].y = centreY - hh;
    v[3].x = centreX + hw;
    v[3].y = centreY - hh;
}

void GraphicsDevice::SetWorldQuadUV(f32 u, f32 v, f32 du, f32 dv, u16 quad) {
    if (WorldQuad* q = worldQuads.At(quad)) SetUV(*q, u, v, du, dv);
}

void GraphicsDevice::SetWorldQuadColor(u8 alpha, u8 red, u8 green, u8 blue, u16 quad) {
    if (WorldQuad* q = worldQuads.At(quad)) SetColor(*q, Argb(alpha, red, green, blue));
}

void GraphicsDevice::UploadWorldQuad(u16 quad) {
    if (WorldQuad* q = CreatedWorldQuad(quad)) Upload(*q, WORLD_QUAD_BYTES);
}

// Takes a snapshot of the shared transform parts for this quad. Setting the parts for another
// object afterwards does not move it.
void GraphicsDevice::UpdateWorldQuadMatrix(u16 quad) {
    if (WorldQuad* q = worldQuads.At(quad)) ComposeWorld(&q->world);
}

void GraphicsDevice::DrawWorldQuad(u16 quad) {
    const WorldQuad* q = CreatedWorldQuad(quad);
    if (!q) return;
    platform::SetTransform(platform::TransformKind::World, q->world);
    platform::SetTexture(0, q->texture);
    platform::DrawTriangleStrip(q->vertexBuffer, sizeof(WorldVertex), 0, 2);
}

void GraphicsDevice::ReleaseWorldQuad(u16 quad) {
    WorldQuad* q = worldQuads.At(quad);
    if (!q) return;
    // The texture is not released, as it belongs to a screen or target quad.
    platform::ReleaseVertexBuffer(q->vertexBuffer);
    q->vertexBuffer = nullptr;
}

void GraphicsDevice::ReleaseWorldQuads() {
    for (u16 i = 0; i < worldQuads.Count(); ++i)
        ReleaseWorldQuad(i);
    worldQuads.Free();
}

// ---- Meshes ----------------------------------------------------------------

void GraphicsDevice::AllocMeshSlots(u16 count) {
    if (!meshes.Alloc(count)) return;
    // Needed for the same reason as with world quads: composing fills in only part of the matrix.
    for (MeshSlot& m : meshes)
        m.world = platform::MatrixIdentity();
}

namespace {

// Releases the textures the slot owns and leaves borrowed ones to their quads. The count goes back
// to 0 with the arrays, so a second call finds nothing to free.
void FreeMaterials(MeshSlot& slot) {
    if (slot.textures && slot.materialOwned)
        for (u32 i = 0; i < slot.materialCount; ++i)
            if (slot.materialOwned[i]) platform::ReleaseTexture(slot.textures[i]);
    slot.materialOwned.reset();
    slot.materials.reset();
    slot.textures.reset();
    slot.materialCount = 0;
}

// Accepts a bare file name: "skin.bmp" passes, while "tex/skin.bmp", "..\skin.bmp" and an empty
// name do not. A refused name costs the material its texture, but the mesh still loads.
bool NameIsSafe(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

} // namespace

bool GraphicsDevice::LoadMeshFromMemory(const u8* data, u32 size, u16 mesh) {
    if (!EmptyMeshSlot(mesh)) return false;
    MeshSlot& slot = *meshes.At(mesh);
    std::vector<platform::MeshMaterial> materials;
    platform::Mesh* loaded = platform::LoadMeshFromX(data, size, &materials);
    if (!loaded) return false;
    // An empty slot can still hold the material of a shape that could not be made.
    FreeMaterials(slot);
    slot.materialCount = static_cast<u32>(materials.size());
    // The ownership flags start at 0 and the textures at null, so a material whose texture is
    // missing is simply drawn without one. The materials array starts uninitialised, which is why
    // the loop has to assign every entry up to the count.
    slot.materialOwned = std::make_unique<u8[]>(slot.materialCount + 1);
    slot.materials = std::make_unique_for_overwrite<platform::Material[]>(slot.materialCount + 1);
    slot.textures = std::make_unique<platform::Texture*[]>(slot.materialCount + 1);
    for (u32 i = 0; i < slot.materialCount; ++i) {
        slot.materials[i] = materials[i].material;
        // Replaces the loaded ambient colour, so ambient light shows the surface in its own
        // colour.
        slot.materials[i].ambient = slot.materials[i].diffuse;
        if (textureDirectory && NameIsSafe(materials[i].textureFile)) {
            char path[PATH_BUFFER_SIZE];
            if (FormatPath(path, sizeof path, "%s\\%s", textureDirectory, materials[i].textureFile.c_str())) {
                slot.textures[i] = platform::CreateTextureFromFile(path);
                // Ownership is recorded only for a texture that was really made, as this flag
                // decides who releases it.
                slot.materialOwned[i] = slot.textures[i] ? 1 : 0;
            }
        }
    }
    // A load that fails part-way leaves the slot empty, not half-built.
    if (!platform::ComputeMeshNormals(loaded) || !platform::OptimizeMesh(loaded)) {
        platform::ReleaseMesh(loaded);
        FreeMaterials(slot);
        return false;
    }
    // The draw calls ask for one subset per material, but a mesh may list materials that no face
    // uses. With 3 materials and 2 subsets, an empty third one is added so that index 2 exists.
    if (loaded->subsets.size() < slot.materialCount) loaded->subsets.resize(slot.materialCount);
    slot.mesh = loaded;
    return true;
}

bool GraphicsDevice::LoadMesh(const char* path, u16 mesh) {
    // Checking the slot first avoids reading a file whose contents would then be refused.
    if (!EmptyMeshSlot(mesh) || !path) return false;
    platform::FileHandle* file =
        platform::OpenFile(path, platform::FILE_ACCESS_READ, platform::FileDisposition::OpenExisting);
    if (!file) return false;
    i64 size = platform::FileSize(file);
    bool ok = false;
    // Refuses an empty file, a failed size query that gives a negative number, and anything from
    // 268,435,456 bytes up. The limit also keeps the size well within the 32 bits used for
    // reading.
    if (size > 0 && size < (1 << 28)) {
        std::vector<u8> data(static_cast<size_t>(size));
        // A short read counts as failure, so a truncated buffer is not parsed.
        if (platform::ReadFile(file, data.data(), static_cast<u32>(size)) == static_cast<u32>(size))
            ok = LoadMeshFromMemory(data.data(), static_cast<u32>(size), mesh);
    }
    platform::CloseFile(file);
    return ok;
}

void GraphicsDevice::UpdateMeshMatrix(u16 mesh) {
    if (MeshSlot* slot = LoadedMesh(mesh)) ComposeWorld(&slot->world);
}

// Binds the texture on the device straight away and stores nothing in the mesh, which only has to
// be loaded and have a material. Stage 0 set this way lasts through DrawMeshWithStageTexture,
// whereas DrawMesh replaces it for each material.
void GraphicsDevice::SetMeshStageTexture(u8 stage, u16 screenQuad, u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || !quads.At(screenQuad) || slot->materialCount == 0) return;
    platform::SetTexture(stage, QuadTexture(screenQuad));
}

void GraphicsDevice::SetMeshStageTargetTexture(u8 stage, u16 targetQuad, u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || !targetQuads.At(targetQuad) || slot->materialCount == 0) return;
    platform::SetTexture(stage, TargetQuadTexture(targetQuad));
}

void GraphicsDevice::ClearMeshStageTexture(u8 stage, u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || slot->materialCount == 0) return;
    platform::SetTexture(stage, nullptr);
}

void GraphicsDevice::DrawMesh(u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    if (!slot) return;
    platform::SetTransform(platform::TransformKind::World, slot->world);
    for (u32 i = 0; i < slot->materialCount; ++i) {
        platform::SetMaterial(slot->materials[i]);
        // A null texture is bound as well, so an untextured material does not inherit the picture
        // of the one before it.
        platform::SetTexture(0, slot->textures[i]);
        platform::DrawMeshSubset(slot->mesh, i);
    }
}

// Leaves the texture stages as the caller set them and ignores the materials' own textures, so one
// bound picture covers the whole mesh.
void GraphicsDevice::DrawMeshWithStageTexture(u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    if (!slot) return;
    platform::SetTransform(platform::TransformKind::World, slot->world);
    for (u32 i = 0; i < slot->materialCount; ++i) {
        platform::SetMaterial(slot->materials[i]);
        platform::DrawMeshSubset(slot->mesh, i);
    }
}

// Measures in the mesh's own coordinates; the scaling and position in the slot's matrix are not
// included. Without a loaded mesh or any vertices it returns false and leaves the output
// untouched.
bool GraphicsDevice::GetMeshExtent(u16 mesh, MeshExtent* out) {
    MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || slot->mesh->vertices.empty()) return false;
    // Measured once for each mesh a slot holds; meshes are not changed after
    // they are loaded or made.
    if (slot->extentOf != slot->mesh) {
        MeshExtent e;
        // Starting from a real vertex, not from zero, keeps the origin out of the box when the
        // mesh does not contain it.
        e.low = e.high = slot->mesh->vertices[0].position;
        for (const platform::MeshVertex& v : slot->mesh->vertices) {
            const platform::Vec3& p = v.position;
            e.low = {std::min(e.low.x, p.x), std::min(e.low.y, p.y), std::min(e.low.z, p.z)};
            e.high = {std::max(e.high.x, p.x), std::max(e.high.y, p.y), std::max(e.high.z, p.z)};
            // The greatest distance from the vertical axis through the mesh's origin, with height
            // ignored: a vertex at (3, 7, 4) gives 5. It bounds the mesh however it is turned
            // around that axis.
            e.reach = std::max(e.reach, std::sqrt(p.x * p.x + p.z * p.z));
        }
        slot->extent = e;
        slot->extentOf = slot->mesh;
    }
    *out = slot->extent;
    return true;
}

u8 GraphicsDevice::GetMeshMaterialCount(u16 mesh) {
    const MeshSlot* slot = LoadedMesh(mesh);
    return slot ? static_cast<u8>(slot->materialCount) : 0;
}

namespace {

// The material's texture becomes one borrowed from a quad.
void BorrowMaterialTexture(MeshSlot& slot, u8 material, platform::Texture* texture) {
    // An index past the last material is ignored.
    if (material >= slot.materialCount) return;
    // The mesh's own texture has to go before its pointer is overwritten, or nothing would be left
    // to release it by.
    if (slot.materialOwned[material]) platform::ReleaseTexture(slot.textures[material]);
    slot.textures[material] = texture;
    // Marks the texture as on loan, so FreeMaterials leaves it alone and ForgetBorrowedTexture can
    // clear it when its quad is released.
    slot.materialOwned[material] = 0;
}

} // namespace

void GraphicsDevice::SetMeshMaterialTexture(u8 material, u16 screenQuad, u16 mesh) {
    MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || !quads.At(screenQuad)) return;
    BorrowMaterialTexture(*slot, material, QuadTexture(screenQuad));
}

void GraphicsDevice::SetMeshMaterialTargetTexture(u8 material, u16 targetQuad, u16 mesh) {
    MeshSlot* slot = LoadedMesh(mesh);
    if (!slot || !targetQuads.At(targetQuad)) return;
    BorrowMaterialTexture(*slot, material, TargetQuadTexture(targetQuad));
}

void GraphicsDevice::ReleaseMesh(u16 mesh) {
    MeshSlot* slot = LoadedMesh(mesh);
    if (!slot) return;
    // The materials are freed here because they belong to the slot, not to the platform's mesh.
    FreeMaterials(*slot);
    platform::ReleaseMesh(slot->mesh);
    slot->mesh = nullptr;
}

void GraphicsDevice::ReleaseMeshSlots() {
    for (u16 i = 0; i < meshes.Count(); ++i) {
        ReleaseMesh(i);
        FreeMaterials(*meshes.At(i)); // a shape whose creation failed keeps its material
    }
    meshes.Free();
}

// Shared ending of the shape creators: takes over the shape and gives the slot a single untextured
// material. The index is used without a test, so callers must have checked EmptyMeshSlot first.
bool GraphicsDevice::FinishShapeMesh(platform::Mesh* shape, const f32* diffuse, const f32* other, u16 mesh) {
    MeshSlot& slot = *meshes.At(mesh);
    FreeMaterials(slot);
    slot.materialCount = 1;
    slot.materialOwned = std::make_unique<u8[]>(1);
    slot.materials = std::make_unique_for_overwrite<platform::Material[]>(1);
    slot.textures = std::make_unique<platform::Texture*[]>(1);
    platform::Material& m = slot.materials[0];
    m.diffuse = ColorFromArgbFloats(diffuse);
    // One colour serves for ambient, specular and emissive alike, so a bright one makes the shape
    // glow even without light.
    m.ambient = m.specular = m.emissive = ColorFromArgbFloats(other);
    m.power = 1.0f;
    // A shape that could not be made leaves the slot empty (with its
    // material) and says so, rather than reporting success.
    slot.mesh = shape;
    return shape != nullptr;
}

bool GraphicsDevice::CreatePolygonMesh(f32 length, u32 sides, const f32* diffuse, const f32* other,
                                       u16 mesh) {
    // Tested before the shape is made: a shape built for a slot that is out of range or occupied
    // would have no owner to release it.
    if (!EmptyMeshSlot(mesh)) return false;
    return FinishShapeMesh(platform::CreatePolygonShape(length, sides), diffuse, other, mesh);
}

bool GraphicsDevice::CreateBoxMesh(f32 width, f32 height, f32 depth, const f32* diffuse, const f32* other,
                                   u16 mesh) {
    if (!EmptyMeshSlot(mesh)) return false;
    return FinishShapeMesh(platform::CreateBoxShape(width, height, depth), diffuse, other, mesh);
}

bool GraphicsDevice::CreateCylinderMesh(f32 radius1, f32 radius2, f32 length, u32 slices, u32 stacks,
                                        const f32* diffuse, const f32* other, u16 mesh) {
    if (!EmptyMeshSlot(mesh)) return false;
    return FinishShapeMesh(platform::CreateCylinderShape(radius1, radius2, length, slices, stacks), diffuse,
                           other, mesh);
}

bool GraphicsDevice::CreateSphereMesh(f32 radius, u32 slices, u32 stacks, const f32* diffuse,
                                      const f32* other, u16 mesh) {
    if (!EmptyMeshSlot(mesh)) return false;
    return FinishShapeMesh(platform::CreateSphereShape(radius, slices, stacks), diffuse, other, mesh);
}

bool GraphicsDevice::CreateTeapotMesh(const f32* diffuse, const f32* other, u16 mesh) {
    // A free slot still receives the material, although the result is false and no mesh is stored.
    if (!EmptyMeshSlot(mesh)) return false;
    // No teapot shape is made: the creation fails like any other.
    return FinishShapeMesh(nullptr, diffuse, other, mesh);
}

bool GraphicsDevice::CreateTorusMesh(f32 innerRadius, f32 outerRadius, u32 sides, u32 rings,
                                     const f32* diffuse, const f32* other, u16 mesh) {
    if (!EmptyMeshSlot(mesh)) return false;
    return FinishShapeMesh(platform::CreateTorusShape(innerRadius, outerRadius, sides, rings), diffuse, other,
                           mesh);
}
