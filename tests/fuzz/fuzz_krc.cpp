// Sprite-sheet files from arbitrary bytes: whatever is accepted holds every
// array its counts promise, and the field's animation walk over it reads
// nothing outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/file_stream.h"
#include "field/field_object_layer.h"
#include "screens/ending.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    SpriteSheetData sheet{};
    u32 length = 0;
    std::unique_ptr<u8[]> image;
    SpriteSheetReader::Parse(stream, &sheet, &length, &image);
    if (sheet.frames.Count() != sheet.frameCount || sheet.animations.Count() != sheet.animationCount)
        std::abort();
    if ((length != 0) != (image != nullptr) || length > size) std::abort();
    volatile u32 sum = 0;
    for (u32 i = 0; i < sheet.frameCount; ++i)
        sum = sum + sheet.frames[i].u + sheet.frames[i].width;
    for (u32 a = 0; a < sheet.animationCount; ++a) {
        const SpriteAnimation& anim = sheet.animations[a];
        if (anim.steps.Count() != anim.stepCount || (anim.stepCount && anim.loopStep >= anim.stepCount))
            std::abort();
        for (u32 s = 0; s < anim.stepCount; ++s)
            sum = sum + anim.steps[s].frame;
    }
    if (length) sum = sum + image[length - 1];

    // Draw-side logic over the sheet (no device): every animation number and
    // step the field can ask for.
    FieldObjectLayer layer;
    layer.AllocSheets(1);
    layer.AllocObjects(1);
    layer.sheets[0].flags = SHEET_LOADED;
    layer.sheets[0].data = std::move(sheet);
    layer.PlaceObject(0, 0);
    for (u32 a = 0; a < 26; ++a) {
        layer.objects[0].animation = static_cast<u8>(a);
        layer.objects[0].step = static_cast<u8>(a * 7);
        for (u32 k = 0; k < 4; ++k)
            layer.DrawObject(0);
        layer.DrawObjectPlain(0);
    }
    // The staff roll's walker over the sheet, with and without an image:
    // every animation and step it may ask for.
    SpriteSheet walker{SHEET_LOADED, 0, 0, std::move(layer.sheets[0].data)};
    for (f32 side : {0.0f, 63.99936f}) {
        walker.textureWidth = walker.textureHeight = side;
        for (u32 a = 0; a < 12; ++a)
            for (u32 s = 0; s < 6; ++s) {
                SpriteFrame frame{};
                if (FindWalkerFrame(walker, static_cast<u8>(a), static_cast<u8>(s), &frame))
                    sum = sum + frame.u + static_cast<u32>(frame.width / walker.textureWidth);
            }
    }
    return 0;
}
