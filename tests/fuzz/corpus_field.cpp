// Seeds for the sprite-sheet reader, written with the data kit.
#include "corpus.h"
#include "datakit/sprite_sheet_writer.h"

namespace {

std::vector<unsigned char> Bytes(const datakit::SpriteSheetDesc& desc) {
    std::vector<u8> b = datakit::SpriteSheetBytes(desc);
    return std::vector<unsigned char>(b.begin(), b.end());
}

} // namespace

FUZZ_CORPUS(krc) {
    datakit::SpriteSheetDesc empty;
    fuzz_corpus::WriteSeed("empty.krc", Bytes(empty));

    datakit::SpriteSheetDesc walker;
    walker.frames = {{0, 0, 16, 32}, {16, 0, 16, 32}, {32, 0, 16, 32}};
    // Only animations 0, 8 and 10 are given steps below; the other thirteen stay without any.
    walker.animations.resize(16);
    walker.animations[0] = {0, {{0, 5}}};
    walker.animations[8] = {1, {{1, 3}, {2, 3}}};
    walker.animations[10] = {0, {{2, 0}, {1, 1}, {0, 2}}};
    // The PNG signature and the length of its first chunk, then nothing: enough for the sheet
    // reader, which does not decode it.
    walker.image = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13};
    fuzz_corpus::WriteSeed("walker.krc", Bytes(walker));

    datakit::SpriteSheetBuilder builder(24, 40);
    datakit::SpritePicture picture{8, 8, std::vector<u8>(8 * 8 * 4, 200)};
    builder.AddFrame(picture);
    builder.SetAnimation(0, {{0, 1}, {3, 1}}, 7); // a frame and a loop the sheet lacks
    datakit::SpriteSheetDesc built;
    // Build can fail, and then this seed is left out while the two above are already written.
    if (builder.Build(&built)) fuzz_corpus::WriteSeed("picture.krc", Bytes(built));
}
