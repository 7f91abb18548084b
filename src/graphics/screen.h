// What the game shows around its pictures: the image folders, the message
// window (skin, cursor, font, text rectangle, typewriter state) and the
// field's view of the current map. Draws through the graphics device that
// start-up binds it to.
#pragma once

#include "platform/window.h"
#include "types.h"

class GraphicsDevice;
class MessageCanvas;
struct MapCell;
struct MapRecord;

// The field camera's eye-to-target offset in map coordinates (y stays 0).
struct ViewOffset {
    i16 x = 0, y = 0, z = 0;
};

// messageState of the typewriter.
constexpr u8 MESSAGE_REVEALING = 0;
constexpr u8 MESSAGE_WAIT_KEY = 1;
constexpr u8 MESSAGE_WAIT_PAGE = 2;
constexpr u8 MESSAGE_WAIT_TIMED = 4;
constexpr u8 MESSAGE_FINISHED = 0x80;

// The pad's confirm button, as newly pressed in a frame.
constexpr u16 MESSAGE_CONFIRM_BUTTON = 0x0002;

// The message font: 8 x 16 cells, weight 25.
constexpr u16 MESSAGE_FONT_WIDTH = 8;
constexpr u16 MESSAGE_FONT_HEIGHT = 16;
constexpr u16 MESSAGE_FONT_WEIGHT = 25;

class Screen {
  public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void SetGraphicsDevice(GraphicsDevice* graphics) { device = graphics; }
    void SetMapRecord(MapRecord* record) { mapRecord = record; }
    // How the map record still set when the screen goes is freed; the game
    // data, above the graphics, registers it at start-up.
    void SetMapRelease(void (*release)(MapRecord*)) { releaseMap = release; }

    // The device's start-up; false when no device could be made.
    bool InitDevice(platform::HWND window);

    void SetGrpDir(const char* path);
    void SetPolygonDir(const char* path);
    void SetGrpDirName(const char* name);
    void SetPolygonDirName(const char* name);

    void SetWindowSkinQuad(u16 quad) { windowSkinQuad = quad; }
    void SetCursorQuad(u16 quad) { cursorQuad = quad; }
    void SetFontSlot(u16 slot) { fontSlot = slot; }
    // The values the message markup prints. The count bounds the markup's
    // index; the field hands over its purse, one entry.
    void SetVariableTable(u32* table, u32 count = 1) {
        variableTable = table;
        variableCount = table ? count : 0;
    }

    void LoadWindowSkin(const char* fileName);
    void LoadCursor(const char* fileName);
    void CreateMessageFont();

    // Nine-piece window from the skin; sets the text rectangle.
    void DrawWindowFrame(u16 x, u16 y, u16 width, u16 height);
    void SetTextRect(u16 x, u16 y, u16 width, u16 height);
    void GetTextRect(i16* left, i16* top, i16* right, i16* bottom) const;

    // The typewriter: one call per frame. revealPosition is the caller's
    // (0 starts the message); pressedButtons are the buttons newly pressed
    // in this frame. True when the player confirmed the end of the text.
    bool DrawMessageText(const char* text, u16* revealPosition, u16 pressedButtons);
    // The same typewriter drawing onto any canvas.
    bool TypeMessage(MessageCanvas& canvas, const char* text, u16* revealPosition, u16 pressedButtons);

    // The map view: the current map's textures, models and ground box, the
    // field camera and the map drawn around it. Slot numbers are set once
    // at start-up; a file that cannot be read leaves its slot as it was.
    void SetGroundQuads(u16 groundScreenQuad, u16 firstBoxQuad);
    void SetMapTextureBase(u16 base) { mapTextureBase = base; }
    void SetMapMeshBase(u16 base) { mapMeshBase = base; }
    void LoadMapTextures();
    void LoadMapTexture(const char* fileName, u8 i);
    void LoadMapModels();
    void LoadMapModel(const char* fileName, u8 i);
    // Releases the ground quad first: a file that cannot be read leaves it empty.
    void LoadGroundTexture(const char* fileName);
    // The map's ground texture becomes a copy of alternative i and is
    // loaded; the caller builds the box again so its quads take it.
    void SwitchGroundTexture(u8 i);
    void BuildGroundBox();
    void SetCurrentCell(u8 x, u8 z);
    void FreeMapTexture(u16 i);
    void FreeMapMesh(u16 i);
    // Places and applies the view for a target and updates the current
    // cell and position; the direction is the controller's view direction.
    ViewOffset UpdateFieldCamera(f32 targetX, f32 targetY, f32 targetZ, i8 directionX, i8 directionZ);
    void DrawMap();
    void DrawMapRings();
    void DrawWrappingMap();
    void DrawCell(i16 x, i16 z, const MapCell& cell);
    void DrawGroundBox();

    char grpDirectory[PATH_BUFFER_SIZE];
    char polygonDirectory[PATH_BUFFER_SIZE];
    u8 cellX = 0, cellZ = 0;
    i16 positionX = 0, positionZ = 0;
    u16 groundQuad = 0;
    u16 groundBoxBase = 0;
    u16 windowSkinQuad = 0;
    u16 cursorQuad = 0;
    u8 cursorFrame = 0;
    u16 fontSlot = 0;
    u16 pageStart = 0;
    u16 waitCounter = 0;
    u8 messageState = MESSAGE_REVEALING;
    u16 textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    u32 skinWidth = 0, skinHeight = 0;
    u32* variableTable = nullptr;
    u32 variableCount = 0;
    u16 mapTextureBase = 0;
    u16 mapMeshBase = 0;
    GraphicsDevice* device = nullptr;
    MapRecord* mapRecord = nullptr;
    void (*releaseMap)(MapRecord*) = nullptr;
    u8 cachedRotation = 255;
    u16 cachedTexture = 0xFFFF;
};

extern Screen screen;

// Helpers for scenes drawing on graphicsDevice.
void LoadKgfToQuad(const char* name, u16 quad);
void LoadKpfToMesh(const char* name, u16 mesh);
void DrawFadeQuad(u8 alpha, u16 targetQuad);
void DrawFadeOverlay(u8 alpha);
void SetFontColorArgb(u32 argb, u16 slot);
u32 HpTextColor(u32 value, u32 max);
u32 ChoiceTextColor(u8 row, u8 selected, u8 limit);

// Render-target quad 3 is the full-screen fade quad of every scene.
constexpr u16 FADE_TARGET_QUAD = 3;
