// The sprite objects of a scene: the sprite sheets, the objects placed on
// the map that show them, and the answers to where the floor is, whether an
// object may step somewhere and whether a step starts an encounter, all
// against the cell shapes of the layer's map record.
//
// Everything but the Load*, Free* and Draw* calls is arithmetic on the
// tables and the map and needs no graphics device.
#pragma once

#include <memory>

#include "field/cell_shapes.h"
#include "field/sprite_sheet.h"
#include "gamedata/data_records.h"
#include "types.h"

class GraphicsDevice;

constexpr u32 SHEET_LOADED = 0x01;

constexpr u8 OBJECT_IN_USE = 0x01;
constexpr u8 OBJECT_MOVING = 0x02;

// Animation bases of a field sheet; the direction 0..7 seen from the camera
// is added to them.
constexpr u8 ANIMATION_STANDING = 0;
constexpr u8 ANIMATION_WALKING = 8;
constexpr u8 ANIMATION_RUNNING = 16;

struct SpriteSheet {
    u32 flags;
    f32 textureWidth; // texture size x 0.99999, the divisor of frame UVs
    f32 textureHeight;
    SpriteSheetData data;
};

struct PlacedObject {
    u8 flags;
    u16 sheet;
    u8 animation;
    u8 step;
    u8 tick;
    f32 x, y, z; // y is the height
    f32 facingX, facingZ;
};

struct CameraDirection {
    i16 x, y, z;
};

struct EncounterOverride {
    u8 enabled;
    u8 minSteps;
    u8 maxSteps;
    u8 chance;
};

// The size of the text buffers GetEncounterInfo fills.
constexpr u32 ENCOUNTER_NAME_SIZE = PATH_BUFFER_SIZE;

class FieldObjectLayer {
  public:
    FieldObjectLayer();
    ~FieldObjectLayer();
    FieldObjectLayer(const FieldObjectLayer&) = delete;
    FieldObjectLayer& operator=(const FieldObjectLayer&) = delete;

    // ---- Set-up ----
    void SetGraphicsDevice(GraphicsDevice* device) { graphicsDevice = device; }
    void SetMap(MapRecord* record) { map = record; }
    void SetCharaDirectory(const char* directory);
    void SetTextureQuadBase(u16 base) { textureQuadBase = base; }
    void SetBillboardQuadBase(u16 base) { billboardQuadBase = base; }
    void SetMapSheetBase(u16 base) { mapSheetBase = base; }
    void SetMapObjectBase(u16 base) { mapObjectBase = base; }
    void SetShadowSlots(u16 screenQuad, u16 worldQuad) {
        shadowQuad = screenQuad;
        shadowWorldQuad = worldQuad;
    }
    void LoadShadowImage(const char* path);

    // ---- Sheets ----
    void AllocSheets(u16 count);
    // The file is looked for in the chara directory. The sheet counts as
    // loaded even when the file is missing or damaged (it is then empty and
    // has no texture), so the same index is not retried every frame.
    void LoadSheet(const char* fileName, u16 sheet);
    void LoadMapSheets();
    // The sheet where the layer keeps it, or null when it is not loaded:
    // valid only until the sheet is freed.
    const SpriteSheet* LoadedSheet(u16 sheet) const;
    void FreeSheet(u16 sheet);
    void FreeAllSheets();

    // ---- Objects ----
    void AllocObjects(u16 count);
    void PlaceObject(u16 sheet, u16 object);
    void PlaceMapObject(u16 mapSheet, u16 mapPerson);
    void RemoveObject(u16 object);
    void RemoveMapObjects();
    void FreeAllObjects();
    // Inline: the push asks it of every other object at each of its steps.
    bool IsObjectReady(u16 object) const { return ReadySheet(object) != nullptr; }
    u16 GetObjectSheet(u16 object) const;

    void SetAnimation(u8 animation, u16 object);
    void SetAnimationKeepStep(u8 animation, u16 object);
    void SetAnimationStep(u8 step, u16 object);
    void GetAnimationState(u8* animation, u8* step, u8* tick, u16 object) const;

    void SetPosition(f32 x, f32 y, f32 z, u16 object);
    void GetPosition(f32* x, f32* y, f32* z, u16 object) const;
    void GetMapObjectPosition(f32* x, f32* y, f32* z, u16 mapPerson) const;
    void SetFacing(f32 facingX, f32 facingZ, u16 object);
    void SetMapObjectFacing(f32 facingX, f32 facingZ, u16 mapPerson);
    void GetFacing(f32* facingX, f32* facingZ, u16 object) const;
    void GetObjectSize(u8* cellWidth, u8* cellHeight, u16 object) const;
    void GetMapObjectSize(u8* cellWidth, u8* cellHeight, u16 mapPerson) const;

    // ---- Floors (cell_shapes.cpp) ----
    void SetPositionOnFloor(f32 x, f32 z, u8 floor, u16 object);
    void SetMapObjectPositionOnFloor(f32 x, f32 z, u8 floor, u16 mapPerson);
    // 255 when the object is not in use or its cell has no floor near it.
    u8 FindNearestFloor(u16 object) const;
    f32 GetFloorHeight(u16 object) const;
    f32 GetFloorHeightAt(f32 x, f32 z, u8 floor) const;
    f32 GetHighestFloorBelow(f32 x, f32 y, f32 z) const;
    // The cell under a point; null outside the grid (the wrapping world map
    // repeats itself, so there no point is outside). localX and localZ get
    // the point's offset from the cell's corner.
    const MapCell* FindCell(f32 x, f32 z, f32* localX, f32* localZ) const;
    // The cell size, 32 << cellShift.
    u32 CellSize() const;

    // ---- Movement (object_movement.cpp) ----
    // Walks the object by step over the floors and, with collide, pushes it
    // out of the objects it overlaps, never onto a place it could not stand.
    // out gets (x walked, new height, z walked).
    void MoveObject(f32* out, const f32* step, u8 collide, u16 object);
    // The walk's test of a footprint with its centre at (x, z), the height
    // it comes from in box.y: the centre and the four corners, each cell
    // once. height gets the floor under the centre when it passes.
    bool FootprintPasses(f32 x, f32 z, const WalkBox& box, f32* height) const;
    // Whether the object, at its height, could stand at (x, z): the walk's
    // test of its footprint there. A body that fails it cannot take a step
    // in any direction. height, when given, gets the floor it would stand on.
    bool CanStandAt(u16 object, f32 x, f32 z, f32* height = nullptr) const;
    // Leaves an object that can stand where it is as it is; moves one that
    // cannot to the nearest place in whole units, within a cell's size,
    // where it can, onto that floor. False when there is none (it stays).
    bool SettleObject(u16 object);

    // ---- Drawing and animation (object_drawing.cpp) ----
    void SetCameraDirection(i16 x, i16 y, i16 z) { cameraDirection = {x, y, z}; }
    void ChooseMoveAnimation(const f32* velocity, u16 object);
    void BeginSpriteDraw();
    void DrawObject(u16 object);
    void DrawObjectPlain(u16 object);
    void BeginShadowDraw();
    void DrawShadow(u16 object);
    // The animation DrawObject shows for the object's stored one, after the
    // fallbacks for a sheet that lacks it; 255 when there is nothing to show.
    u8 ResolveDrawnAnimation(u16 object) const;

    // ---- Encounters (encounters.cpp) ----
    bool StepEncounterCounter(const f32* velocity, u16* counter, u16 object);
    // groupName and backgroundName hold ENCOUNTER_NAME_SIZE bytes; a name
    // the map lacks comes back as an empty text.
    void GetEncounterInfo(char* groupName, char* backgroundName, u8* minLevel, u8* maxLevel, u16 object);
    void SetEncounterOverride(u8 minSteps, u8 maxSteps, u8 chance);
    void ClearEncounterOverride() { encounterOverride.enabled = 0; }

    char charaDirectory[PATH_BUFFER_SIZE] = {}; // empty: the executable's directory
    GraphicsDevice* graphicsDevice = nullptr;
    MapRecord* map = nullptr;
    u16 textureQuadBase = 0;
    u16 billboardQuadBase = 0;
    u16 mapSheetBase = 0;
    u16 sheetCount = 0;
    std::unique_ptr<SpriteSheet[]> sheets;
    u16 mapObjectBase = 0;
    u16 objectCount = 0;
    std::unique_ptr<PlacedObject[]> objects;
    u16 shadowQuad = 0;
    u16 shadowWorldQuad = 0;
    i32 shadowWidth = 1;
    CameraDirection cameraDirection = {0, 0, 0};
    ShapeWalkTest walkTests[CELL_SHAPE_TYPES];
    ShapeHeightFn floorHeights[CELL_SHAPE_TYPES];
    EncounterOverride encounterOverride = {0, 0, 0, 0};

  private:
    const SpriteSheet* ReadySheet(u16 object) const {
        if (object >= objectCount) return nullptr;
        const PlacedObject& o = objects[object];
        // During a battle the field's sheets are freed while its objects stay
        // in use: the sheet index is checked on every access.
        if (!(o.flags & OBJECT_IN_USE) || o.sheet >= sheetCount || !(sheets[o.sheet].flags & SHEET_LOADED))
            return nullptr;
        return &sheets[o.sheet];
    }
    void DrawFrame(const PlacedObject& o, const SpriteSheet& sheet, u8 animation, u8 step);
    // The walk's test of one cell of a footprint, with the sample's place in
    // it; height gets the floor under the sample when centre is set.
    bool SampleCellPasses(const MapCell& cell, f32 sampleX, f32 sampleZ, f32 localX, f32 localZ,
                          const WalkBox& box, f32* height, bool centre) const;
    void PushOut(u16 object, f32 x0, f32 z0, f32* walkedX, f32* walkedZ);
};

extern FieldObjectLayer fieldObjectLayer;
// Constructed and destroyed with the others; nothing uses it.
extern FieldObjectLayer spareObjectLayer;
