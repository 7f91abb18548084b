#include "field/sprite_sheet.h"

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "base/string_util.h"

namespace {

bool Fits(FileStream& stream, u64 bytes) {
    return bytes <= static_cast<u64>(stream.RemainingRead());
}

bool ReadFrames(FileStream& stream, SpriteSheetData* data) {
    if (!stream.ReadVarU8(&data->cellWidth) || !stream.ReadVarU8(&data->cellHeight) ||
        !stream.ReadVarU8(&data->frameCount))
        return false;
    if (data->frameCount == 0) return true;
    // Counts are checked against what the file still holds before anything
    // is allocated for them.
    if (!Fits(stream, static_cast<u64>(data->frameCount) * SPRITE_FRAME_BYTES)) return false;
    data->frames = OwnedArray<SpriteFrame>(data->frameCount);
    for (u32 i = 0; i < data->frameCount; ++i) {
        SpriteFrame& f = data->frames[i];
        if (!stream.ReadU16(&f.u) || !stream.ReadU16(&f.v) || !stream.ReadU8(&f.width) ||
            !stream.ReadU8(&f.height))
            return false;
    }
    return true;
}

bool ReadAnimations(FileStream& stream, SpriteSheetData* data) {
    if (!stream.ReadVarU8(&data->animationCount)) return false;
    if (data->animationCount == 0) return true;
    // Each animation takes at least its two count bytes.
    if (!Fits(stream, static_cast<u64>(data->animationCount) * 2)) return false;
    data->animations = OwnedArray<SpriteAnimation>(data->animationCount);
    for (u32 i = 0; i < data->animationCount; ++i) {
        SpriteAnimation& a = data->animations[i];
        if (!stream.ReadVarU8(&a.loopStep) || !stream.ReadVarU8(&a.stepCount)) return false;
        if (a.stepCount == 0) continue;
        if (!Fits(stream, static_cast<u64>(a.stepCount) * ANIMATION_STEP_BYTES)) {
            a.stepCount = 0;
            return false;
        }
        a.steps = OwnedArray<AnimationStep>(a.stepCount);
        for (u32 s = 0; s < a.stepCount; ++s)
            if (!stream.ReadU8(&a.steps[s].frame) || !stream.ReadU8(&a.steps[s].duration)) return false;
        // A loop back past the last step would leave the animation on a
        // step it does not have; holding the last step is what such a sheet
        // can show.
        if (a.loopStep >= a.stepCount) a.loopStep = static_cast<u8>(a.stepCount - 1);
    }
    return true;
}

} // namespace

bool SpriteSheetReader::Read(const char* path, SpriteSheetData* data, u32* imageLength,
                             std::unique_ptr<u8[]>* image) {
    Free(data);
    if (!path || !StringUtil::HasEnding(path, ".krc")) return false;
    FileStream stream;
    if (!stream.Open(path)) return false;
    bool ok = Parse(stream, data, imageLength, image);
    stream.CloseRead();
    return ok;
}

bool SpriteSheetReader::Parse(FileStream& stream, SpriteSheetData* data, u32* imageLength,
                              std::unique_ptr<u8[]>* image) {
    Free(data);
    image->reset();
    *imageLength = 0;
    if (!ReadFrames(stream, data) || !ReadAnimations(stream, data)) {
        Free(data);
        return false;
    }
    u32 length = 0;
    if (!stream.ReadVarU32(&length)) return false;
    if (length == 0) return true;
    // A stored length the file cannot fill is a damaged file: the sheet is
    // kept without its picture rather than decoded from missing bytes.
    if (!Fits(stream, length)) return false;
    std::unique_ptr<u8[]> bytes = std::make_unique_for_overwrite<u8[]>(length);
    if (stream.ReadBytes(bytes.get(), length) != length) return false;
    RunningKeyXor(length).UnscrambleInPlace(bytes.get(), length);
    *image = std::move(bytes);
    *imageLength = length;
    return true;
}

void SpriteSheetReader::Free(SpriteSheetData* data) {
    *data = SpriteSheetData{};
}
