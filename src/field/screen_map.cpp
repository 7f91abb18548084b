// The screen's map view on the graphics device: the map's textures, models
// and ground box, the field camera, and the map's cells drawn around it.
// The arithmetic (camera, current cell, drawing order, box layout) is the
// field's map view; this is where it meets the device.
#include <algorithm>
#include <vector>

#include "base/numeric.h"
#include "base/string_util.h"
#include "field/map_view.h"
#include "gamedata/data_records.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "graphics/screen_files.h"

namespace {

// "<name>.<ending>" of a name from map data, or false when there is no
// name, it would leave its folder, or it does not fit.
bool DataFileName(char* out, u32 size, const char* name, const char* ending) {
    if (!IsPlainFileName(name)) return false;
    return FormatPath(out, size, "%s.%s", name, ending);
}

} // namespace

void Screen::SetGroundQuads(u16 groundScreenQuad, u16 firstBoxQuad) {
    groundQuad = groundScreenQuad;
    groundBoxBase = firstBoxQuad;
}

void Screen::LoadMapTextures() {
    if (mapRecord == nullptr) return;
    char name[PATH_BUFFER_SIZE];
    LoadGroundTexture(DataFileName(name, sizeof name, mapRecord->groundTexture.Get(), "kgf") ? name
                                                                                             : nullptr);
    for (u32 i = 0; i < mapRecord->textures.Count(); ++i)
        if (DataFileName(name, sizeof name, mapRecord->textures[i].Get(), "kgf"))
            LoadMapTexture(name, static_cast<u8>(i));
}

void Screen::LoadMapTexture(const char* fileName, u8 i) {
    if (device == nullptr) return;
    std::vector<u8> bytes = ReadFolderFile(grpDirectory, fileName);
    if (bytes.empty()) return;
    u16 quad = static_cast<u16>(mapTextureBase + i);
    device->ReleaseQuad(quad);
    device->LoadQuadTextureFromMemory(bytes.data(), static_cast<u32>(bytes.size()), quad);
}

void Screen::LoadMapModels() {
    if (mapRecord == nullptr) return;
    char name[PATH_BUFFER_SIZE];
    for (u32 i = 0; i < mapRecord->models.Count(); ++i)
        if (DataFileName(name, sizeof name, mapRecord->models[i].Get(), "kpf"))
            LoadMapModel(name, static_cast<u8>(i));
}

void Screen::LoadMapModel(const char* fileName, u8 i) {
    if (device == nullptr) return;
    std::vector<u8> bytes = ReadFolderFile(polygonDirectory, fileName);
    if (bytes.empty()) return;
    u16 mesh = static_cast<u16>(mapMeshBase + i);
    device->ReleaseMesh(mesh);
    device->LoadMeshFromMemory(bytes.data(), static_cast<u32>(bytes.size()), mesh);
}

void Screen::LoadGroundTexture(const char* fileName) {
    if (device == nullptr) return;
    // The box quads borrow this texture; releasing it takes it from them
    // too, until BuildGroundBox hands them the new one.
    device->ReleaseQuad(groundQuad);
    std::vector<u8> bytes = ReadFolderFile(grpDirectory, fileName);
    if (bytes.empty()) return;
    device->LoadQuadTextureFromMemory(bytes.data(), static_cast<u32>(bytes.size()), groundQuad);
}

void Screen::SwitchGroundTexture(u8 i) {
    if (mapRecord == nullptr || i >= mapRecord->groundVariants.Count()) return;
    MapRecord& m = *mapRecord;
    m.groundTexture = OwnedText::CopyOf(m.groundVariants[i].Get());
    char name[PATH_BUFFER_SIZE];
    LoadGroundTexture(DataFileName(name, sizeof name, m.groundTexture.Get(), "kgf") ? name : nullptr);
}

void Screen::BuildGroundBox() {
    if (device == nullptr || mapRecord == nullptr) return;
    GroundBoxQuad box[GROUND_BOX_QUADS];
    LayOutGroundBox(*mapRecord, 0.0f, 0.0f, box);
    for (u16 i = 0; i < GROUND_BOX_QUADS; ++i) {
        const GroundBoxQuad& q = box[i];
        u16 quad = static_cast<u16>(groundBoxBase + i);
        device->ReleaseWorldQuad(quad);
        device->CreateWorldQuad(quad);
        device->SetWorldQuadTexture(groundQuad, quad);
        device->SetWorldQuadRect(0.0f, 0.0f, q.width, q.height, quad);
        device->SetWorldQuadUV(q.u, q.v, q.du, q.dv, quad);
        device->UploadWorldQuad(quad);
    }
    // The wrapping map's box follows the camera; DrawGroundBox places it.
    if (IsWrappingMap(*mapRecord)) return;
    device->SetScaling(1.0f, 1.0f, 1.0f);
    for (u16 i = 0; i < GROUND_BOX_QUADS; ++i) {
        const GroundBoxQuad& q = box[i];
        device->SetRotation(q.rotationX, q.rotationY, 0.0f);
        device->SetTranslation(q.x, q.y, q.z);
        device->UpdateWorldQuadMatrix(static_cast<u16>(groundBoxBase + i));
    }
}

void Screen::SetCurrentCell(u8 x, u8 z) {
    u32 shift = mapRecord ? mapRecord->cellShift : 0;
    u16 size = static_cast<u16>(shift < 11 ? MAP_CELL_SIZE << shift : 0);
    cellX = x;
    cellZ = z;
    positionX = static_cast<i16>(x * size + size / 2);
    positionZ = static_cast<i16>(z * size + size / 2);
}

void Screen::FreeMapTexture(u16 i) {
    if (device) device->ReleaseQuad(static_cast<u16>(mapTextureBase + i));
}

void Screen::FreeMapMesh(u16 i) {
    if (device) device->ReleaseMesh(static_cast<u16>(mapMeshBase + i));
}

ViewOffset Screen::UpdateFieldCamera(f32 targetX, f32 targetY, f32 targetZ, i8 directionX, i8 directionZ) {
    ViewOffset offset;
    if (mapRecord == nullptr) return offset;
    const MapRecord& m = *mapRecord;
    FieldCameraPlacement p = PlaceFieldCamera(m, targetX, targetY, targetZ, directionX, directionZ);
    MapAxisCell x = LocateEyeCell(p.eye.x, m.sizeX, m.cellShift);
    MapAxisCell z = LocateEyeCell(p.eye.z, m.sizeZ, m.cellShift);
    cellX = x.cell;
    positionX = x.position;
    cellZ = z.cell;
    positionZ = z.position;
    if (device) {
        // Map z is drawn as world -z.
        device->SetCamera(p.eye.x, p.eye.y, -p.eye.z, p.lookAt.x, p.lookAt.y, -p.lookAt.z);
        // Looking straight down the up vector has no sideways axis: such a
        // view (the orbit with no direction, or data with the eye above the
        // target) is taken with the map's far side at the top of the screen.
        platform::Vec3 up = device->up;
        bool overhead = p.eye.x == p.lookAt.x && p.eye.z == p.lookAt.z && up.x == 0.0f && up.z == 0.0f;
        if (overhead) {
            if (p.eye.y == p.lookAt.y) device->eye.y += 1.0f;
            device->SetCameraUp(0.0f, 0.0f, -1.0f);
        }
        device->ApplyCamera();
        if (overhead) device->SetCameraUp(up.x, up.y, up.z);
    }
    offset.x = static_cast<i16>(TruncateToInt(p.lookAt.x - p.eye.x));
    offset.z = static_cast<i16>(TruncateToInt(p.lookAt.z - p.eye.z));
    return offset;
}

void Screen::DrawMap() {
    if (device == nullptr || mapRecord == nullptr || mapRecord->cells.Empty()) return;
    cachedRotation = 255;
    cachedTexture = 0xFFFF;
    device->SetRotationX(0.0f);
    device->SetRotationZ(0.0f);
    device->SetScaling(1.0f, 1.0f, 1.0f);
    if (IsWrappingMap(*mapRecord))
        DrawWrappingMap();
    else
        DrawMapRings();
}

// Only the cells the view can show are drawn, in the order the whole map's
// rings give them: a large map costs what its view holds, and the picture is
// the one every cell drawn would give (the rotation and texture caches hold
// per layer what the layer itself sets).

namespace {

// Whether anything of the cell whose centre is at map (px, pz) can be in
// the volume; false for a cell with nothing to draw.
bool CellMayShow(GraphicsDevice& device, u16 mapMeshBase, const ViewVolume& volume, f32 px, f32 pz,
                 const MapCell& cell) {
    f32 cellReach = 0, cellLow = 0, cellHigh = -1;
    for (u32 i = 0; i < cell.LayerCount(); ++i) {
        MeshExtent e;
        if (cell.layerMeshes[i] == 0 ||
            !device.GetMeshExtent(static_cast<u16>(mapMeshBase + cell.layerMeshes[i] - 1), &e))
            continue;
        const f32 height = cell.layerHeights[i];
        cellReach = std::max(cellReach, e.reach);
        cellLow = cellHigh < cellLow ? height + e.low.y : std::min(cellLow, height + e.low.y);
        cellHigh = std::max(cellHigh, height + e.high.y);
    }
    if (cellHigh < cellLow) return false;
    // Map z is drawn as device -z.
    return BoxMayShow(volume, {px - cellReach, cellLow, -(pz + cellReach)},
                      {px + cellReach, cellHigh, -(pz - cellReach)});
}

} // namespace

void Screen::DrawMapRings() {
    if (device == nullptr || mapRecord == nullptr || mapRecord->cells.Empty()) return;
    const MapRecord& m = *mapRecord;
    // How far across and how high any map model reaches from its cell's
    // centre, for the rectangle of cells to look at.
    f32 reach = 0, low = 0, high = -1;
    for (u32 model = 1; model <= 255; ++model) {
        MeshExtent e;
        if (!device->GetMeshExtent(static_cast<u16>(mapMeshBase + model - 1), &e)) continue;
        reach = std::max(reach, e.reach);
        low = high < low ? e.low.y : std::min(low, e.low.y);
        high = std::max(high, 255.0f + e.high.y);
    }
    if (high < low) return; // no model to draw
    const ViewVolume volume = ViewVolumeOf(device->view, device->projection);
    const CellRect cells = OrdinaryCellsInView(volume, reach, low, high, m.sizeX, m.sizeZ);
    ForEachRingCell(cellX, cellZ, m.sizeX, m.sizeZ, cells, [&](i32 x, i32 z) {
        const MapCell& cell = m.cells[x][z];
        const f32 px = static_cast<f32>(MAP_CELL_SIZE * x + MAP_CELL_SIZE / 2);
        const f32 pz = static_cast<f32>(MAP_CELL_SIZE * z + MAP_CELL_SIZE / 2);
        if (CellMayShow(*device, mapMeshBase, volume, px, pz, cell))
            DrawCell(static_cast<i16>(px), static_cast<i16>(pz), cell);
    });
}

// Of the wrapping map's square around the camera only the cells that can
// be in view are drawn: the square's four thousand cells each frame cost
// more than all the rest of a frame on the plains, and those outside the
// view would have drawn nothing.
void Screen::DrawWrappingMap() {
    if (device == nullptr || mapRecord == nullptr || mapRecord->cells.Empty()) return;
    const MapRecord& m = *mapRecord;
    const ViewVolume volume = ViewVolumeOf(device->view, device->projection);
    ForEachWrappingCell(cellX, cellZ, positionX, positionZ, m.sizeX, m.sizeZ,
                        [&](u8 x, u8 z, i16 px, i16 pz) {
                            const MapCell& cell = m.cells[x][z];
                            if (CellMayShow(*device, mapMeshBase, volume, px, pz, cell))
                                DrawCell(px, pz, cell);
                        });
}

void Screen::DrawCell(i16 x, i16 z, const MapCell& cell) {
    if (device == nullptr) return;
    bool placed = false;
    u8 lastHeight = 0;
    for (i32 i = static_cast<i32>(cell.LayerCount()) - 1; i >= 0; --i) {
        u8 model = cell.layerMeshes[i];
        if (model == 0) continue;
        u16 mesh = static_cast<u16>(mapMeshBase + model - 1);
        u8 height = cell.layerHeights[i];
        if (!placed || height != lastHeight) {
            device->SetTranslation(x, height, static_cast<f32>(-z));
            lastHeight = height;
            placed = true;
        }
        if (cell.layerTurns[i] != cachedRotation) {
            device->SetRotationY(cell.layerAngles[i]);
            cachedRotation = cell.layerTurns[i];
        }
        device->UpdateMeshMatrix(mesh);
        u8 texture = cell.layerTextures[i];
        if (texture != cachedTexture) {
            cachedTexture = texture;
            if (texture != 0)
                device->SetMeshStageTexture(0, static_cast<u16>(mapTextureBase + texture - 1), mesh);
            else
                device->ClearMeshStageTexture(0, mesh);
        }
        device->DrawMeshWithStageTexture(mesh);
    }
}

void Screen::DrawGroundBox() {
    if (device == nullptr || mapRecord == nullptr) return;
    if (IsWrappingMap(*mapRecord)) {
        GroundBoxQuad box[GROUND_BOX_QUADS];
        LayOutGroundBox(*mapRecord, positionX, static_cast<f32>(-positionZ), box);
        device->SetScaling(1.0f, 1.0f, 1.0f);
        for (u16 i = 0; i < GROUND_BOX_QUADS; ++i) {
            device->SetRotation(box[i].rotationX, box[i].rotationY, 0.0f);
            device->SetTranslation(box[i].x, box[i].y, box[i].z);
            device->UpdateWorldQuadMatrix(static_cast<u16>(groundBoxBase + i));
        }
    }
    for (u16 i = 0; i < GROUND_BOX_QUADS; ++i)
        device->DrawWorldQuad(static_cast<u16>(groundBoxBase + i));
}
