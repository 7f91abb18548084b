/*
 * Keeps a scene's sprite sheets and the objects that show them in two tables, each sized by an
 * Alloc call and reached by slot number. An object names its sheet by index alone, so sheets can
 * be freed and loaded again while the objects keep their place and pose. A sheet's slot also fixes
 * its graphics slots: the texture and billboard bases plus the sheet index. The bases must
 * therefore be set before the first load and stay unchanged until the sheets are freed.
 */
#include "field/field_object_layer.h"

#include <cstring>

#include "base/shell_globals.h"
#include "base/string_util.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/packed_file.h"

// Globals in different source files are otherwise constructed in no fixed order; the priority pins
// it, and destruction runs in reverse.
[[gnu::init_priority(global_order::FIELD_OBJECT_LAYER)]] FieldObjectLayer fieldObjectLayer;
[[gnu::init_priority(global_order::SPARE_OBJECT_LAYER)]] FieldObjectLayer spareObjectLayer;

FieldObjectLayer::FieldObjectLayer() {
    for (u32 i = 0; i < CELL_SHAPE_TYPES; ++i) {
        walkTests[i] = SHAPE_WALK_TESTS[i];
        floorHeights[i] = SHAPE_FLOOR_HEIGHTS[i];
    }
}

// Freeing loaded sheets calls the graphics device when one is set, so the device must still be
// alive or the pointer cleared by then.
FieldObjectLayer::~FieldObjectLayer() {
    FreeAllSheets();
    FreeAllObjects();
}

void FieldObjectLayer::SetCharaDirectory(const char* directory) {
    // Null is stored as an empty text, which LoadSheet takes as the sign to use the executable's
    // directory.
    StringUtil::CopyBounded(charaDirectory, directory ? directory : "", PATH_BUFFER_SIZE);
}

// SetShadowSlots has to come first, because both quads are filled through the slot numbers it
// stores. A file that opens with length 0 leaves the earlier shadow and its width in place.
void FieldObjectLayer::LoadShadowImage(const char* path) {
    PackedFileReader reader;
    u32 length = reader.Open(path);
    if (length == 0) return;
    std::unique_ptr<u8[]> owned = std::make_unique_for_overwrite<u8[]>(length);
    u8* bytes = owned.get();
    reader.Read(bytes);
    reader.Close();
    if (graphicsDevice) {
        GraphicsDevice& g = *graphicsDevice;
        g.LoadQuadTextureFromMemory(bytes, length, shadowQuad);
        u32 width = 0;
        g.GetQuadTextureSize(&width, nullptr, shadowQuad);
        // A shadow that made no texture has width 0; DrawShadow then skips
        // it instead of scaling by cellWidth / 0.
        shadowWidth = static_cast<i32>(width);
        g.CreateWorldQuad(shadowWorldQuad);
        g.SetWorldQuadTexture(shadowQuad, shadowWorldQuad);
        // The width serves for both sides, so the image is taken to be square.
        g.SetWorldQuadRect(0, 0, static_cast<f32>(shadowWidth), static_cast<f32>(shadowWidth),
                           shadowWorldQuad);
        g.UploadWorldQuad(shadowWorldQuad);
    }
}

// ---- Sheets ----

void FieldObjectLayer::AllocSheets(u16 count) {
    // A table already in place is kept; another size needs FreeAllSheets first.
    if (sheetCount != 0 || count == 0) return;
    sheets = std::make_unique<SpriteSheet[]>(count);
    sheetCount = count;
}

// The reader splits the file into sprite data, kept in the slot, and a packed image, needed only
// until the texture is made from it. A slot already loaded is left alone, so FreeSheet must come
// before another file can go into it.
void FieldObjectLayer::LoadSheet(const char* fileName, u16 sheet) {
    if (sheet >= sheetCount || (sheets[sheet].flags & SHEET_LOADED)) return;
    SpriteSheet& s = sheets[sheet];
    // FreeSheet goes by this flag, so setting it even for a failed read also gets the billboard
    // made below released later.
    s.flags |= SHEET_LOADED;

    u32 length = 0;
    std::unique_ptr<u8[]> image;
    char path[PATH_BUFFER_SIZE];
    char directory[PATH_BUFFER_SIZE];
    if (charaDirectory[0])
        StringUtil::CopyBounded(directory, charaDirectory, PATH_BUFFER_SIZE);
    else
        GetExeDirectory(directory);
    // A name that could leave the folder names no sheet of ours; the sheet
    // is then as empty as one whose file is missing.
    if (fileName && IsSafeDataName(fileName) && FormatPath(path, sizeof(path), "%s\\%s", directory, fileName))
        SpriteSheetReader::Read(path, &s.data, &length, &image);

    u16 textureQuad = static_cast<u16>(textureQuadBase + sheet);
    u16 billboard = static_cast<u16>(billboardQuadBase + sheet);
    if (graphicsDevice) {
        GraphicsDevice& g = *graphicsDevice;
        u32 width = 0, height = 0;
        if (image) g.LoadQuadTextureFromMemory(image.get(), length, textureQuad);
        g.GetQuadTextureSize(&width, &height, textureQuad);
        // The divisor is a hair under the real size: 256 is stored as about 255.997, and pixel 128
        // then maps to just over 0.5.
        s.textureWidth = static_cast<f32>(width) * 0.99999f;
        s.textureHeight = static_cast<f32>(height) * 0.99999f;
        g.CreateWorldQuad(billboard);
        g.SetWorldQuadTexture(textureQuad, billboard);
        g.SetWorldQuadColor(255, 255, 255, 255, billboard);
    }
}

void FieldObjectLayer::LoadMapSheets() {
    if (!map) return;
    for (u32 n = 0; n < map->sheets.Count(); ++n) {
        u32 sheet = static_cast<u32>(mapSheetBase) + n;
        // The sum is kept in 32 bits so that an index past 65535 shows here instead of wrapping
        // onto a low slot. Later entries would only be higher, so the loop ends.
        if (sheet > 0xFFFF) return;
        char name[PATH_BUFFER_SIZE];
        if (!FormatPath(name, sizeof(name), "%s.krc", DataNameOrEmpty(map->sheets[n].Get()))) name[0] = 0;
        LoadSheet(name, static_cast<u16>(sheet));
    }
}

const SpriteSheet* FieldObjectLayer::LoadedSheet(u16 sheet) const {
    if (sheet >= sheetCount || !(sheets[sheet].flags & SHEET_LOADED)) return nullptr;
    return &sheets[sheet];
}

void FieldObjectLayer::FreeSheet(u16 sheet) {
    if (sheet >= sheetCount || !(sheets[sheet].flags & SHEET_LOADED)) return;
    SpriteSheet& s = sheets[sheet];
    SpriteSheetReader::Free(&s.data);
    // Has to follow Free, which still needs the old data. It also clears SHEET_LOADED, so a second
    // call does nothing and the slot can be loaded again.
    s = SpriteSheet{};
    if (graphicsDevice) {
        graphicsDevice->ReleaseWorldQuad(static_cast<u16>(billboardQuadBase + sheet));
        graphicsDevice->ReleaseQuad(static_cast<u16>(textureQuadBase + sheet));
    }
}

void FieldObjectLayer::FreeAllSheets() {
    if (sheetCount == 0) return;
    for (u32 i = 0; i < sheetCount; ++i)
        FreeSheet(static_cast<u16>(i));
    sheets.reset();
    // With the count at 0 every sheet index fails its check, so objects still in use simply read
    // as not ready.
    sheetCount = 0;
}

// ---- Objects ----

void FieldObjectLayer::AllocObjects(u16 count) {
    if (objectCount != 0 || count == 0) return;
    // The entries start zeroed: not in use, at the origin, with animation 0 of sheet 0.
    objects = std::make_unique<PlacedObject[]>(count);
    objectCount = count;
}

// The sheet's index must lie in the table, but the sheet need not be loaded yet. Position, facing
// and animation are left as the object last had them.
void FieldObjectLayer::PlaceObject(u16 sheet, u16 object) {
    if (sheet >= sheetCount || object >= objectCount || (objects[object].flags & OBJECT_IN_USE)) return;
    objects[object].flags |= OBJECT_IN_USE;
    objects[object].sheet = sheet;
}

// Turns numbers that count from 0 within the map into table slots: with bases 8 and 4, map sheet 2
// and person 5 become sheet 10 and object 9.
void FieldObjectLayer::PlaceMapObject(u16 mapSheet, u16 mapPerson) {
    u32 sheet = static_cast<u32>(mapSheetBase) + mapSheet;
    u32 object = static_cast<u32>(mapObjectBase) + mapPerson;
    if (sheet > 0xFFFF || object > 0xFFFF) return;
    PlaceObject(static_cast<u16>(sheet), static_cast<u16>(object));
}

void FieldObjectLayer::RemoveObject(u16 object) {
    if (object >= objectCount) return;
    // Position, facing, animation and the moving bit stay, so a person shown
    // again stands where and as it was.
    objects[object].flags = static_cast<u8>(objects[object].flags & ~OBJECT_IN_USE);
}

// Counts by the map's present list of people, so it has to run before that list is emptied or
// replaced.
void FieldObjectLayer::RemoveMapObjects() {
    if (!map) return;
    for (u32 n = 0; n < map->npcs.Count(); ++n) {
        u32 object = static_cast<u32>(mapObjectBase) + n;
        if (object > 0xFFFF) return;
        RemoveObject(static_cast<u16>(object));
    }
}

// Unlike RemoveObject, this loses positions and facings too, since the table itself goes.
void FieldObjectLayer::FreeAllObjects() {
    if (objectCount == 0) return;
    for (u32 i = 0; i < objectCount; ++i)
        RemoveObject(static_cast<u16>(i));
    objects.reset();
    objectCount = 0;
}

// A removed object still reports its last sheet; 0xFFFF means the index is outside the table.
u16 FieldObjectLayer::GetObjectSheet(u16 object) const {
    return object < objectCount ? objects[object].sheet : static_cast<u16>(0xFFFF);
}

namespace {

// The result points into the sheet's own data and is good only until that sheet is freed. Null
// covers both a sheet index outside the table and an animation the sheet lacks.
const SpriteAnimation* AnimationOf(const SpriteSheet* sheets, u16 sheetCount, const PlacedObject& o,
                                   u32 animation) {
    if (o.sheet >= sheetCount) return nullptr;
    const SpriteSheetData& d = sheets[o.sheet].data;
    if (animation >= d.animationCount) return nullptr;
    return &d.animations[animation];
}

} // namespace

// Restarts even when the animation is already the current one, so calling it each frame would hold
// the object at step 0.
void FieldObjectLayer::SetAnimation(u8 animation, u16 object) {
    if (object >= objectCount) return;
    PlacedObject& o = objects[object];
    if (!AnimationOf(sheets.get(), sheetCount, o, animation)) return;
    o.animation = animation;
    o.step = 0;
    o.tick = 0;
}

// At step 3, a change to an animation of four steps goes on at step 3 with its tick; one of three
// steps starts over at 0.
void FieldObjectLayer::SetAnimationKeepStep(u8 animation, u16 object) {
    if (object >= objectCount) return;
    PlacedObject& o = objects[object];
    const SpriteAnimation* a = AnimationOf(sheets.get(), sheetCount, o, animation);
    if (!a) return;
    o.animation = animation;
    if (o.step >= a->stepCount) {
        o.step = 0;
        o.tick = 0;
    }
}

void FieldObjectLayer::SetAnimationStep(u8 step, u16 object) {
    if (object >= objectCount) return;
    PlacedObject& o = objects[object];
    const SpriteAnimation* a = AnimationOf(sheets.get(), sheetCount, o, o.animation);
    if (!a || step >= a->stepCount) return;
    o.step = step;
    o.tick = 0;
}

void FieldObjectLayer::GetAnimationState(u8* animation, u8* step, u8* tick, u16 object) const {
    if (object >= objectCount) return;
    const PlacedObject& o = objects[object];
    if (animation) *animation = o.animation;
    if (step) *step = o.step;
    if (tick) *tick = o.tick;
}

// Takes the height as given, with no search for a floor and no test of whether the object could
// stand there.
void FieldObjectLayer::SetPosition(f32 x, f32 y, f32 z, u16 object) {
    if (object >= objectCount) return;
    objects[object].x = x;
    objects[object].y = y;
    objects[object].z = z;
}

// An index outside the table leaves the outputs untouched, so callers should preset them.
void FieldObjectLayer::GetPosition(f32* x, f32* y, f32* z, u16 object) const {
    if (object >= objectCount) return;
    if (x) *x = objects[object].x;
    if (y) *y = objects[object].y;
    if (z) *z = objects[object].z;
}

void FieldObjectLayer::GetMapObjectPosition(f32* x, f32* y, f32* z, u16 mapPerson) const {
    u32 object = static_cast<u32>(mapObjectBase) + mapPerson;
    if (object > 0xFFFF) return;
    GetPosition(x, y, z, static_cast<u16>(object));
}

void FieldObjectLayer::SetFacing(f32 facingX, f32 facingZ, u16 object) {
    if (object >= objectCount) return;
    objects[object].facingX = facingX;
    objects[object].facingZ = facingZ;
}

void FieldObjectLayer::SetMapObjectFacing(f32 facingX, f32 facingZ, u16 mapPerson) {
    u32 object = static_cast<u32>(mapObjectBase) + mapPerson;
    if (object > 0xFFFF) return;
    SetFacing(facingX, facingZ, static_cast<u16>(object));
}

// Both pointers must be given here, unlike in the other getters.
void FieldObjectLayer::GetFacing(f32* facingX, f32* facingZ, u16 object) const {
    if (object >= objectCount) return;
    *facingX = objects[object].facingX;
    *facingZ = objects[object].facingZ;
}

void FieldObjectLayer::GetObjectSize(u8* cellWidth, u8* cellHeight, u16 object) const {
    if (object >= objectCount || objects[object].sheet >= sheetCount) return;
    const SpriteSheetData& d = sheets[objects[object].sheet].data;
    if (cellWidth) *cellWidth = d.cellWidth;
    if (cellHeight) *cellHeight = d.cellHeight;
}

// Writes 0 by 0 when there is no size to tell, where GetObjectSize leaves the outputs as they
// were.
void FieldObjectLayer::GetMapObjectSize(u8* cellWidth, u8* cellHeight, u16 mapPerson) const {
    u8 w = 0, h = 0;
    // Needs no check against 0xFFFF: the sum stays in 32 bits and objectCount is a u16, so the
    // comparison below rejects larger values.
    u32 object = static_cast<u32>(mapObjectBase) + mapPerson;
    // Any flag counts: a person removed while walking keeps its moving bit
    // and still reports its size.
    if (object < objectCount && objects[object].flags != 0 && objects[object].sheet < sheetCount) {
        w = sheets[objects[object].sheet].data.cellWidth;
        h = sheets[objects[object].sheet].data.cellHeight;
    }
    if (cellWidth) *cellWidth = w;
    if (cellHeight) *cellHeight = h;
}
