/*
 * Packs pictures into one sheet image and writes it, with its frame table and animations, as a
 * single file. AddFrame, AddFrameAt and SetAnimation only collect; Build then lays the frames out,
 * and ComposeImage copies the pixels and encodes them as PNG. SpriteSheetBytes turns the finished
 * description into bytes, and WriteSpriteSheet puts those on disk through NotedWrite. Pictures and
 * placements are parallel lists, so a frame's index means the same picture in both and in the
 * finished table.
 */
#include "datakit/sprite_sheet_writer.h"

#include <algorithm>
#include <cstdio>

#include "base/running_key_xor.h"
#include "datakit/write_failure.h"
#include "platform/image.h"

namespace datakit {

namespace {

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes AC 02. The test
// comes after the push, so 0 still writes one byte.
void Var(std::vector<u8>& out, u32 n) {
    do {
        u8 b = n & 0x7F;
        n >>= 7;
        out.push_back(n ? static_cast<u8>(b | 0x80) : b);
    } while (n);
}

void U16(std::vector<u8>& out, u16 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}

} // namespace

// Even an empty description yields its cell size and counts, so an empty result can only mean a
// refusal.
std::vector<u8> SpriteSheetBytes(const SpriteSheetDesc& desc) {
    if (desc.frames.size() > 255 || desc.animations.size() > 255) return {};
    std::vector<u8> out;
    Var(out, desc.cellWidth);
    Var(out, desc.cellHeight);
    Var(out, static_cast<u32>(desc.frames.size()));
    for (const SpriteFrame& f : desc.frames) {
        U16(out, f.u);
        U16(out, f.v);
        out.push_back(f.width);
        out.push_back(f.height);
    }
    Var(out, static_cast<u32>(desc.animations.size()));
    for (const SpriteAnimationDesc& a : desc.animations) {
        // Drops what was already written to out: the caller gets a whole sheet or nothing.
        if (a.steps.size() > 255) return {};
        Var(out, a.loopStep);
        Var(out, static_cast<u32>(a.steps.size()));
        for (const AnimationStep& s : a.steps) {
            out.push_back(s.frame);
            out.push_back(s.duration);
        }
    }
    u32 length = static_cast<u32>(desc.image.size());
    Var(out, length);
    // The key starts from the image's length, which goes out unscrambled just before, so a reader
    // can start the same key.
    RunningKeyXor key(length);
    for (u8 b : desc.image)
        out.push_back(key.Scramble(b));
    return out;
}

bool WriteSpriteSheet(const std::string& path, const SpriteSheetDesc& desc) {
    std::vector<u8> bytes = SpriteSheetBytes(desc);
    // Returns before the file is opened, so a refused sheet leaves a file already at path
    // untouched.
    if (bytes.empty()) return false;
    return NotedWrite(path, [&] {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that it runs after a short write too; buffered bytes may reach
        // the disk only there, so its result counts.
        return std::fclose(f) == 0 && ok;
    });
}

u8 SpriteSheetBuilder::AddFrame(const SpritePicture& picture) {
    // At most 255 pictures are held, so real indices end at 254 and 255 stays free to mean
    // failure.
    if (pictures_.size() >= 255 || picture.width == 0 || picture.height == 0 || picture.width > 255 ||
        picture.height > 255 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
        return 255;
    pictures_.push_back(picture);
    // Keeps placed_ in step with pictures_; the zero width marks a frame still to be packed.
    placed_.push_back(SpriteFrame{});
    return static_cast<u8>(pictures_.size() - 1);
}

u8 SpriteSheetBuilder::AddFrameAt(const SpritePicture& picture, u16 x, u16 y) {
    u8 index = AddFrame(picture);
    if (index == 255) return 255;
    // AddFrame has refused zero and anything over 255, so the casts lose nothing and the width
    // marks the frame as placed.
    placed_[index] = SpriteFrame{x, y, static_cast<u8>(picture.width), static_cast<u8>(picture.height)};
    return index;
}

void SpriteSheetBuilder::SetAnimation(u8 animation, std::vector<AnimationStep> steps, u8 loopStep) {
    // Number 5 on an empty list grows it to six entries, 0 to 4 without steps. Setting a number
    // again replaces it.
    if (animations_.size() <= animation) animations_.resize(static_cast<size_t>(animation) + 1);
    animations_[animation] = SpriteAnimationDesc{loopStep, std::move(steps)};
}

// Clears out first and fills it step by step, so after false it may hold part of a sheet. Without
// pictures it succeeds with no image.
bool SpriteSheetBuilder::Build(SpriteSheetDesc* out) const {
    *out = SpriteSheetDesc{};
    out->cellWidth = cellWidth_;
    out->cellHeight = cellHeight_;
    out->animations = animations_;
    if (pictures_.empty()) return true;
    size_t placedCount = 0;
    for (const SpriteFrame& f : placed_)
        placedCount += f.width ? 1 : 0;
    if (placedCount != 0 && placedCount != pictures_.size()) return false;
    if (placedCount) {
        // The image holds every frame where it was put.
        u32 right = 0, bottom = 0;
        for (const SpriteFrame& f : placed_) {
            right = std::max<u32>(right, f.u + f.width);
            bottom = std::max<u32>(bottom, f.v + f.height);
        }
        out->frames = placed_;
        return ComposeImage(platform::NextPowerOfTwo(right), platform::NextPowerOfTwo(bottom), out);
    }
    // Rows of frames left to right; the width is the smallest power of two
    // that holds the widest frame and keeps the sheet roughly square.
    u32 area = 0, widest = 0;
    for (const SpritePicture& p : pictures_) {
        area += p.width * p.height;
        if (p.width > widest) widest = p.width;
    }
    u32 width = platform::NextPowerOfTwo(widest);
    // Ten frames of 16 x 32 cover 5120 pixels: 64 x 64 is 4096, too few, so the width becomes 128.
    // Eight then fit the first row and two start the next at y 32.
    while (width * width < area)
        width *= 2;
    u32 x = 0, y = 0, rowHeight = 0;
    for (const SpritePicture& p : pictures_) {
        // The width holds the widest picture, so one that starts a new row fits there. A row is as
        // high as its tallest picture.
        if (x + p.width > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        out->frames.push_back(SpriteFrame{static_cast<u16>(x), static_cast<u16>(y), static_cast<u8>(p.width),
                                          static_cast<u8>(p.height)});
        x += p.width;
        if (p.height > rowHeight) rowHeight = p.height;
    }
    return ComposeImage(width, platform::NextPowerOfTwo(y + rowHeight), out);
}

// The sheet image of the frames laid out in out->frames.
bool SpriteSheetBuilder::ComposeImage(u32 width, u32 height, SpriteSheetDesc* out) const {
    if (width > 0xFFFF || height > 0xFFFF) return false;
    // Starts as all zeros, so the gaps between frames stay transparent.
    std::vector<u8> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < pictures_.size(); ++i) {
        const SpritePicture& p = pictures_[i];
        const SpriteFrame& f = out->frames[i];
        // Row and f.u count pixels, col counts bytes. In a sheet 128 wide, row 1 of a frame at
        // (16, 32) starts at byte (33 * 128 + 16) * 4 = 16960. Pixels are copied, not blended, so
        // where placed frames overlap the later picture wins.
        for (u32 row = 0; row < p.height; ++row)
            for (u32 col = 0; col < p.width * 4; ++col)
                rgba[((static_cast<size_t>(f.v) + row) * width + f.u) * 4 + col] =
                    p.rgba[(row * p.width) * 4 + col];
    }
    return platform::EncodePng(width, height, rgba.data(), &out->image);
}

} // namespace datakit
