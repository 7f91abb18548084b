// The screen's drawing on the graphics device: start-up of the device, the
// window skin, cursor and message font, the nine-piece window frame, the
// message window's canvas, and the helpers scenes call on graphicsDevice.
#include <vector>

#include "base/string_util.h"
#include "graphics/graphics_device.h"
#include "graphics/message_window.h"
#include "graphics/packed_file.h"
#include "graphics/screen.h"
#include "graphics/screen_files.h"

void ScreenFolderOf(const char* folder, char* out) {
    if (folder[0] != 0)
        StringUtil::CopyBounded(out, folder, PATH_BUFFER_SIZE);
    else
        GetExeDirectory(out);
}

bool IsPlainFileName(const char* name) {
    return name != nullptr && name[0] != 0 && IsSafeDataName(name);
}

std::vector<u8> ReadPackedPayload(const char* path) {
    std::vector<u8> bytes;
    PackedFileReader reader;
    u32 length = reader.Open(path);
    if (length == 0) return bytes;
    bytes.resize(length);
    reader.Read(bytes.data());
    reader.Close();
    return bytes;
}

std::vector<u8> ReadFolderFile(const char* folder, const char* fileName) {
    if (!IsPlainFileName(fileName)) return {};
    char directory[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    ScreenFolderOf(folder, directory);
    if (!FormatPath(path, sizeof path, "%s\\%s", directory, fileName)) return {};
    return ReadPackedPayload(path);
}

namespace {

// Hands an image file's payload to a screen quad; false when there was no
// payload (a payload the quad cannot decode still counts as read).
bool LoadImageIntoQuad(GraphicsDevice* device, const std::vector<u8>& bytes, u16 quad) {
    if (bytes.empty()) return false;
    device->LoadQuadTextureFromMemory(bytes.data(), static_cast<u32>(bytes.size()), quad);
    return true;
}

class DeviceMessageCanvas : public MessageCanvas {
  public:
    DeviceMessageCanvas(GraphicsDevice* graphics, u16 slot, u16 cursor)
        : device(graphics), fontSlot(slot), cursorQuad(cursor) {}

    void BeginText() override { device->BeginText(); }
    void EndText() override { device->EndText(); }
    void SetTextColor(u32 argb) override { SetColor(argb); }
    void ChangeFace(const char* face) override {
        // The device's size settings may be another screen's by now (the
        // battle status font is created last); the message font keeps its own.
        device->SetFontSize(MESSAGE_FONT_WIDTH, MESSAGE_FONT_HEIGHT, MESSAGE_FONT_WEIGHT);
        device->SetFontFace(1, face);
        device->CreateFontSlot(fontSlot);
    }
    void DrawPiece(const char* text, i32 x, i32 y) override {
        Rect rect;
        rect.left = x;
        rect.top = y;
        rect.right = x + 16;
        rect.bottom = y + 16;
        device->DrawString(text, &rect, TEXT_LEFT, fontSlot);
    }
    void DrawCursor(f32 x, f32 y, f32 u) override {
        device->PlaceQuad(x, y, 16.0f, 16.0f, 0.0f, cursorQuad);
        device->SetQuadUV(u, 0.0f, 0.25f, 1.0f, cursorQuad);
        device->UploadQuad(cursorQuad);
        device->DrawQuad(cursorQuad);
    }

  private:
    void SetColor(u32 argb) {
        device->SetFontColor(static_cast<u8>(argb >> 24), static_cast<u8>(argb >> 16),
                             static_cast<u8>(argb >> 8), static_cast<u8>(argb), fontSlot);
    }

    GraphicsDevice* device;
    u16 fontSlot;
    u16 cursorQuad;
};

} // namespace

bool Screen::InitDevice(platform::HWND window) {
    if (device == nullptr) return false;
    device->SetBackBufferSize(640, 480);
    if (!device->Create(window)) return false;
    device->SetProjection(3.14159265f / 3.0f, 3000.0f);
    device->EnableDepth(true);
    device->EnableAlpha(true);
    device->SetLinearFilter(false);
    device->SetAmbient(0xFF302010u);
    device->SetLightType(3);
    device->SetLightDiffuse(1.0f, 1.0f, 1.0f);
    device->SetLightDirection(1.0f, -1.0f, 1.0f);
    device->EnableLight(true);
    device->SetClearColor(0, 0, 0);
    device->SetScaling(1.0f, 1.0f, 1.0f);
    device->SetCameraUp(0.0f, 1.0f, 0.0f);
    device->Clear();
    return true;
}

void Screen::LoadWindowSkin(const char* fileName) {
    if (device == nullptr) return;
    device->ReleaseQuad(windowSkinQuad);
    // A missing file leaves the quad empty and the previous size in place.
    if (!LoadImageIntoQuad(device, ReadFolderFile(grpDirectory, fileName), windowSkinQuad)) return;
    device->GetQuadTextureSize(&skinWidth, &skinHeight, windowSkinQuad);
}

void Screen::LoadCursor(const char* fileName) {
    if (device == nullptr) return;
    device->ReleaseQuad(cursorQuad);
    LoadImageIntoQuad(device, ReadFolderFile(grpDirectory, fileName), cursorQuad);
}

void Screen::CreateMessageFont() {
    if (device == nullptr) return;
    device->ResetFontSettings();
    device->SetFontSize(MESSAGE_FONT_WIDTH, MESSAGE_FONT_HEIGHT, MESSAGE_FONT_WEIGHT);
    device->CreateFontSlot(fontSlot);
}

void Screen::DrawWindowFrame(u16 x, u16 y, u16 width, u16 height) {
    // All of it in u16 with integer halving; the text rectangle's right and
    // bottom edges keep their double margin, which the message grid relies on.
    u16 cw = static_cast<u16>(skinWidth / 4);
    u16 ch = static_cast<u16>(skinHeight / 4);
    textLeft = static_cast<u16>(x + cw + 2);
    textTop = static_cast<u16>(y + ch + 2);
    textRight = static_cast<u16>(x + width - 2 * cw - 4);
    textBottom = static_cast<u16>(y + height - 2 * ch - 4);
    if (device == nullptr) return;

    f32 lx = static_cast<u16>(x + cw / 2);
    f32 rx = static_cast<u16>(x + width - cw / 2);
    f32 ty = static_cast<u16>(y + ch / 2);
    f32 by = static_cast<u16>(y + height - ch / 2);
    f32 mx = static_cast<u16>(x + width / 2);
    f32 my = static_cast<u16>(y + height / 2);
    // A frame smaller than two corner cells would wrap its inner size to a
    // huge quad; it gets no edges or centre instead.
    f32 iw = width > 2 * cw ? static_cast<f32>(width - 2 * cw) : 0.0f;
    f32 ih = height > 2 * ch ? static_cast<f32>(height - 2 * ch) : 0.0f;
    f32 fw = cw;
    f32 fh = ch;

    struct FramePiece {
        f32 cx, cy, w, h, u, v, du, dv;
    };
    const FramePiece pieces[] = {
        {lx, ty, fw, fh, 0.0f, 0.0f, 0.25f, 0.25f},  {rx, ty, fw, fh, 0.75f, 0.0f, 0.25f, 0.25f},
        {lx, by, fw, fh, 0.0f, 0.75f, 0.25f, 0.25f}, {rx, by, fw, fh, 0.75f, 0.75f, 0.25f, 0.25f},
        {mx, ty, iw, fh, 0.25f, 0.0f, 0.5f, 0.25f},  {mx, by, iw, fh, 0.25f, 0.75f, 0.5f, 0.25f},
        {lx, my, fw, ih, 0.0f, 0.25f, 0.25f, 0.5f},  {rx, my, fw, ih, 0.75f, 0.25f, 0.25f, 0.5f},
        {mx, my, iw, ih, 0.25f, 0.25f, 0.5f, 0.5f},
    };
    for (const FramePiece& p : pieces) {
        device->PlaceQuad(p.cx, p.cy, p.w, p.h, 0.0f, windowSkinQuad);
        device->SetQuadUV(p.u, p.v, p.du, p.dv, windowSkinQuad);
        device->UploadQuad(windowSkinQuad);
        device->DrawQuad(windowSkinQuad);
    }
}

bool Screen::DrawMessageText(const char* text, u16* revealPosition, u16 pressedButtons) {
    if (device == nullptr || text == nullptr || revealPosition == nullptr) return false;
    DeviceMessageCanvas canvas(device, fontSlot, cursorQuad);
    return TypeMessage(canvas, text, revealPosition, pressedButtons);
}

void LoadKgfToQuad(const char* name, u16 quad) {
    if (!IsPlainFileName(name)) return;
    char exeDir[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    GetExeDirectory(exeDir);
    if (!FormatPath(path, sizeof path, "%s\\grp\\%s.kgf", exeDir, name)) return;
    // The quad is not released first: an occupied quad keeps its image.
    LoadImageIntoQuad(&graphicsDevice, ReadPackedPayload(path), quad);
}

void LoadKpfToMesh(const char* name, u16 mesh) {
    if (!IsPlainFileName(name)) return;
    char exeDir[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    GetExeDirectory(exeDir);
    if (!FormatPath(path, sizeof path, "%s\\polygon\\%s.kpf", exeDir, name)) return;
    std::vector<u8> bytes = ReadPackedPayload(path);
    if (bytes.empty()) return;
    graphicsDevice.LoadMeshFromMemory(bytes.data(), static_cast<u32>(bytes.size()), mesh);
}

void DrawFadeQuad(u8 alpha, u16 targetQuad) {
    if (alpha == 0) return;
    graphicsDevice.SetTargetQuadColor(alpha, 0, 0, 0, targetQuad);
    graphicsDevice.UploadTargetQuad(targetQuad);
    graphicsDevice.DrawTargetQuad(targetQuad);
}

void DrawFadeOverlay(u8 alpha) {
    DrawFadeQuad(alpha, FADE_TARGET_QUAD);
}

void SetFontColorArgb(u32 argb, u16 slot) {
    graphicsDevice.SetFontColor(static_cast<u8>(argb >> 24), static_cast<u8>(argb >> 16),
                                static_cast<u8>(argb >> 8), static_cast<u8>(argb), slot);
}
