// Shared by the field tests: small maps built in memory and a layer whose
// sheets are filled without files or a graphics device.
#pragma once

#include <utility>
#include <vector>

#include "datakit/gamedata_writer.h"
#include "field/field_object_layer.h"
#include "gamedata/game_data_loader.h"

namespace field_test {

inline CellShape Shape(u8 type, u8 p0 = 0, u8 p1 = 0, u8 p2 = 0, u8 p3 = 0) {
    return CellShape{type, {p0, p1, p2, p3}};
}

// A map of sizeX x sizeZ cells, each with one flat floor at height 0.
inline datakit::MapDesc FlatMapDesc(u8 sizeX, u8 sizeZ, u8 cellShift = 0) {
    datakit::MapDesc d;
    d.cellShift = cellShift;
    d.sizeX = sizeX;
    d.sizeZ = sizeZ;
    d.cells.resize(static_cast<size_t>(sizeX) * sizeZ);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {Shape(SHAPE_FLAT, 0)};
    return d;
}

inline datakit::CellDesc& CellOf(datakit::MapDesc& d, u32 x, u32 z) {
    return d.cells[x * d.sizeZ + z];
}

// Sheet data as the reader would fill it: frameCount frames of 16 x 32 at
// (16 i, 0), and the given animations (an empty list is one without steps).
inline SpriteSheetData MakeSheetData(u8 cellWidth, u8 cellHeight,
                                     const std::vector<std::vector<AnimationStep>>& animations,
                                     u8 frameCount = 4, u8 loopStep = 0) {
    SpriteSheetData d{};
    d.cellWidth = cellWidth;
    d.cellHeight = cellHeight;
    d.frameCount = frameCount;
    d.frames = OwnedArray<SpriteFrame>(frameCount);
    for (u32 i = 0; i < frameCount; ++i)
        d.frames[i] = SpriteFrame{static_cast<u16>(16 * i), 0, 16, 32};
    d.animationCount = static_cast<u8>(animations.size());
    d.animations = OwnedArray<SpriteAnimation>(d.animationCount);
    for (u32 i = 0; i < d.animationCount; ++i) {
        SpriteAnimation& a = d.animations[i];
        a.stepCount = static_cast<u8>(animations[i].size());
        a.loopStep = loopStep < a.stepCount ? loopStep : 0;
        a.steps = OwnedArray<AnimationStep>::CopyOf(animations[i].data(), a.stepCount);
    }
    return d;
}

// A layer on its own map, with `sheets` sheets and `objects` objects.
class LayerFixture {
  public:
    explicit LayerFixture(const datakit::MapDesc& desc, u16 sheets = 4, u16 objects = 8) {
        map = datakit::MakeMapRecord(desc);
        layer.SetMap(&map);
        layer.AllocSheets(sheets);
        layer.AllocObjects(objects);
    }
    ~LayerFixture() {
        layer.FreeAllSheets();
        layer.FreeAllObjects();
        map = {};
    }
    LayerFixture(const LayerFixture&) = delete;
    LayerFixture& operator=(const LayerFixture&) = delete;

    void SetSheet(u16 sheet, SpriteSheetData data) {
        SpriteSheet& s = layer.sheets[sheet];
        s.flags = SHEET_LOADED;
        s.data = std::move(data);
        s.textureWidth = 64 * 0.99999f;
        s.textureHeight = 32 * 0.99999f;
    }
    // A square footprint of the given width, one standing animation.
    void SetPlainSheet(u16 sheet, u8 cellWidth, u8 cellHeight = 32) {
        SetSheet(sheet, MakeSheetData(cellWidth, cellHeight, {{{0, 0}}}));
    }
    void Place(u16 object, u16 sheet, f32 x, f32 y, f32 z) {
        layer.PlaceObject(sheet, object);
        layer.SetPosition(x, y, z, object);
    }

    MapRecord map{};
    FieldObjectLayer layer;
};

} // namespace field_test
