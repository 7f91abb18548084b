/*
 * Turns the bytes of a picture file into RGBA8 pixels, top row first, resamples such pictures, and
 * encodes pixels as PNG or JPEG. DecodeImage picks a decoder from the leading bytes; that decoder
 * checks the header's sizes against the side limit and the bytes at hand before it allocates
 * pixels. GetImageSize runs the same header checks and stops there, so it can accept a picture
 * whose body then fails to decode. DecodedImageSize decodes in full and remembers the outcome by
 * content in a map behind one mutex, the one state that calls share here.
 */
#include "platform/image.h"

#include <nettle/sha2.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Every format shares one limit, read from the header before any pixel
// buffer exists, and no empty side. The largest picture the game shows is a
// 2048 x 1024 background; 4096 a side leaves room and bounds one decoded
// image at 64 MiB, and the texture made of it (a power of two a side) at as
// much again. 8192 would let a PNG of a few kilobytes cost half a gigabyte.
constexpr u32 MAX_SIDE = 4096;

// Takes u64 so that a caller's signed value can be cast straight in: a negative width becomes a
// huge number and fails the upper bound.
bool SidesAllowed(u64 width, u64 height) {
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE;
}

// clear alone would keep the capacity, so a picture that fails late could go on holding its whole
// pixel buffer; shrink_to_fit asks for it back.
void Clear(Image* out) {
    out->width = out->height = 0;
    out->pixels.clear();
    out->pixels.shrink_to_fit();
}

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters:
// 0x34 0x12 reads as 0x1234.
u16 Le16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

// Four bytes of signature and the 124-byte header whose length ReadDdsHeader checks.
constexpr u32 DDS_HEADER_BYTES = 128;
constexpr u32 DDPF_ALPHAPIXELS = 0x1;
constexpr u32 DDPF_FOURCC = 0x4;
constexpr u32 DDPF_RGB = 0x40;
constexpr u32 DDPF_LUMINANCE = 0x20000;

// The top byte is widened to u32 before its shift: as a plain int, a byte of 0x80 or more would be
// shifted into the sign bit.
u32 Le32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

// The masks stand in the order red, green, blue, alpha; a luminance picture uses the first for its
// grey.
struct DdsInfo {
    u32 width = 0, height = 0, flags = 0, fourCC = 0, bits = 0;
    u32 masks[4] = {};
};

// The size test comes first because it covers the fixed offsets read below it, the last of which
// ends at byte 108. The file stores height before width. Whether the body is long enough is left
// to DecodeDds, which knows the pixel layout.
bool ReadDdsHeader(const u8* data, u32 size, DdsInfo* info) {
    if (size < DDS_HEADER_BYTES || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124) return false;
    info->height = Le32(data + 12);
    info->width = Le32(data + 16);
    info->flags = Le32(data + 80);
    info->fourCC = Le32(data + 84);
    info->bits = Le32(data + 88);
    for (int i = 0; i < 4; ++i)
        info->masks[i] = Le32(data + 92 + 4 * i);
    return SidesAllowed(info->width, info->height);
}

// Value of a channel under a bit mask, scaled to 0..255.
u8 Channel(u32 pixel, u32 mask) {
    // The loop below looks for the lowest set bit and would run past the end of the word if there
    // were none.
    if (mask == 0) return 0;
    u32 shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // For mask 0x7C00 the shift is 10 and max is 31, so a stored 16 becomes (16 * 255 + 15) / 31 =
    // 132. The sums are 64-bit because a mask of all 32 bits would overflow value * 255.
    u64 max = mask >> shift;
    u64 value = (pixel & mask) >> shift;
    return static_cast<u8>((value * 255 + max / 2) / max);
}

// Five bits of red, six of green, five of blue, red on top. The division cuts off where Channel
// rounds: a red of 16 gives 131 here and 132 there.
void Rgb565(u16 c, u8 out[3]) {
    out[0] = static_cast<u8>(((c >> 11) & 31) * 255 / 31);
    out[1] = static_cast<u8>(((c >> 5) & 63) * 255 / 63);
    out[2] = static_cast<u8>((c & 31) * 255 / 31);
}

// Colour part of a DXT block into a 4x4 RGBA block.
void DecodeColorBlock(const u8* block, bool allowTransparent, u8 out[16][4]) {
    // The two end colours of the block; the other two palette entries are derived from them.
    u16 c0 = static_cast<u16>(block[0] | (block[1] << 8)), c1 = static_cast<u16>(block[2] | (block[3] << 8));
    u8 palette[4][4];
    Rgb565(c0, palette[0]);
    Rgb565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // The order of the end colours picks the palette. With c0 above c1 there are four opaque
    // colours; otherwise a DXT1 block has three and a clear one. DXT3 and DXT5 carry alpha apart,
    // so they pass allowTransparent false and get four colours whatever the order.
    if (c0 > c1 || !allowTransparent) {
        for (int k = 0; k < 3; ++k) {
            // The thirds between the ends, rounded: ends of 255 and 0 give 511 / 3 = 170 and 256 /
            // 3 = 85.
            palette[2][k] = static_cast<u8>((2 * palette[0][k] + palette[1][k] + 1) / 3);
            palette[3][k] = static_cast<u8>((palette[0][k] + 2 * palette[1][k] + 1) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int k = 0; k < 3; ++k) {
            // Entry 2 is the midpoint, and entry 3 is black with alpha 0.
            palette[2][k] = static_cast<u8>((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    // Two bits choose the palette entry of each texel, lowest bits first, starting at the top left
    // and going along the rows.
    u32 bits = Le32(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[(bits >> (2 * i)) & 3], 4);
}

// Reads the first picture after the header, as DXT blocks or as plain pixels cut up by masks.
// Bytes beyond that picture are ignored, so a longer file is accepted and a shorter one refused
// before pixels are allocated.
bool DecodeDds(const u8* data, u32 size, Image* out) {
    DdsInfo info;
    if (!ReadDdsHeader(data, size, &info)) return false;
    const u8* body = data + DDS_HEADER_BYTES;
    // ReadDdsHeader has refused anything shorter than the header, so this cannot wrap.
    u64 available = size - DDS_HEADER_BYTES;
    u32 w = info.width, h = info.height;
    if (info.flags & DDPF_FOURCC) {
        u32 kind = info.fourCC;
        // The codes are the letters of the kind read as a little-endian word: 0x44 is D, 0x58 X,
        // 0x54 T, and the top byte is the digit.
        bool dxt1 = kind == 0x31545844, dxt3 = kind == 0x33545844, dxt5 = kind == 0x35545844;
        if (!dxt1 && !dxt3 && !dxt5) return false;
        // Partly filled blocks are stored whole, so the counts round up: a picture 5 wide takes (5
        // + 3) / 4 = 2 blocks across.
        u64 blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
        u64 blockBytes = dxt1 ? 8 : 16;
        if (blocksX * blocksY * blockBytes > available) return false;
        out->width = w;
        out->height = h;
        out->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
        for (u64 by = 0; by < blocksY; ++by)
            for (u64 bx = 0; bx < blocksX; ++bx) {
                const u8* block = body + (by * blocksX + bx) * blockBytes;
                u8 texels[16][4];
                if (dxt1) {
                    DecodeColorBlock(block, true, texels);
                } else {
                    // In the 16-byte kinds the first eight bytes hold alpha and the last eight
                    // colour. The colour is decoded first because it writes alpha 255, which the
                    // code below then replaces.
                    DecodeColorBlock(block + 8, false, texels);
                    if (dxt3) {
                        for (int i = 0; i < 16; ++i) {
                            // Four bits of alpha a texel, low half of the byte first; times 17
                            // spreads 0..15 exactly over 0..255.
                            u8 nibble = static_cast<u8>((block[i / 2] >> ((i & 1) * 4)) & 15);
                            texels[i][3] = static_cast<u8>(nibble * 17);
                        }
                    } else {
                        u8 a[8];
                        a[0] = block[0];
                        a[1] = block[1];
                        // The order of the two end values picks the table: the first above the
                        // second gives six steps between them, otherwise four steps plus fixed
                        // entries for 0 and 255.
                        if (a[0] > a[1]) {
                            // With ends of 255 and 0, the first step is (6 * 255 + 3) / 7 = 219.
                            for (int i = 1; i < 7; ++i)
                                a[i + 1] = static_cast<u8>(((7 - i) * a[0] + i * a[1] + 3) / 7);
                        } else {
                            for (int i = 1; i < 5; ++i)
                                a[i + 1] = static_cast<u8>(((5 - i) * a[0] + i * a[1] + 2) / 5);
                            a[6] = 0;
                            a[7] = 255;
                        }
                        // Sixteen indexes of three bits fill 48 bits and straddle byte borders, so
                        // the six bytes are joined into one word before they are cut up.
                        u64 bits = 0;
                        for (int i = 0; i < 6; ++i)
                            bits |= static_cast<u64>(block[2 + i]) << (8 * i);
                        for (int i = 0; i < 16; ++i)
                            texels[i][3] = a[(bits >> (3 * i)) & 7];
                    }
                }
                for (int i = 0; i < 16; ++i) {
                    u64 x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                    // Blocks at the right and bottom edges may reach past the picture. In one 5
                    // wide, the second block covers columns 4 to 7 and just column 4 is kept.
                    if (x < w && y < h) std::memcpy(&out->pixels[(y * w + x) * 4], texels[i], 4);
                }
            }
        return true;
    }
    if (!(info.flags & (DDPF_RGB | DDPF_LUMINANCE))) return false;
    u32 bytesPer = info.bits / 8;
    // Whole bytes, one to four of them, so that a pixel fits the u32 it is gathered into below.
    if (bytesPer < 1 || bytesPer > 4 || info.bits % 8 != 0) return false;
    // Rows are taken to follow each other without padding; the pitch comes from the width and not
    // from the header.
    u64 pitch = static_cast<u64>(w) * bytesPer;
    if (pitch * h > available) return false;
    out->width = w;
    out->height = h;
    out->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    bool luminance = (info.flags & DDPF_LUMINANCE) != 0;
    bool alpha = (info.flags & DDPF_ALPHAPIXELS) != 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const u8* p = body + y * pitch + static_cast<u64>(x) * bytesPer;
            u32 pixel = 0;
            // The bytes are joined lowest first, which puts the bits where the header's masks
            // expect them.
            for (u32 k = 0; k < bytesPer; ++k)
                pixel |= static_cast<u32>(p[k]) << (8 * k);
            u8* o = &out->pixels[(static_cast<size_t>(y) * w + x) * 4];
            if (luminance) {
                o[0] = o[1] = o[2] = Channel(pixel, info.masks[0]);
            } else {
                o[0] = Channel(pixel, info.masks[0]);
                o[1] = Channel(pixel, info.masks[1]);
                o[2] = Channel(pixel, info.masks[2]);
            }
            // Without the alpha flag the fourth mask is ignored and the pixel is opaque.
            o[3] = alpha ? Channel(pixel, info.masks[3]) : 255;
        }
    return true;
}

// ---- PNG -------------------------------------------------------------------

constexpr u8 PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
// Deflate never expands a stream by more than this factor, so a file cannot
// hold more raw rows than its size allows.
constexpr u64 DEFLATE_MAX_RATIO = 1032;
// Ancillary chunks (text, profiles) are never used; none may cost more than this.
constexpr size_t PNG_CHUNK_CACHE = 1 << 20;

#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
// The fuzzer cannot forge checksums; it reaches the decoder past them.
constexpr int CONTEXT_FLAGS = SPNG_CTX_IGNORE_ADLER32;
#else
constexpr int CONTEXT_FLAGS = 0;
#endif

// Owns one spng context. Open has to succeed before Decode, which relies on the header it read and
// on the buffer it handed to the context, so the file's bytes must stay alive until Decode is
// done. Copying is off because two owners would free the context twice.
class PngReader {
  public:
    // The context may come back null; Open tests for that, so a reader that could not be made
    // refuses its file.
    PngReader() : ctx(spng_ctx_new(CONTEXT_FLAGS)) {}
    ~PngReader() { spng_ctx_free(ctx); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool Open(const u8* data, u32 size) {
        if (!ctx) return false;
        // The limits go in before the first read of the header, so the library itself applies them
        // to whatever it parses. No chunk of a whole file can be longer than the file, hence size
        // as the chunk limit.
        spng_set_image_limits(ctx, MAX_SIDE, MAX_SIDE);
        spng_set_chunk_limits(ctx, size, PNG_CHUNK_CACHE);
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
        spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
#endif
        if (spng_set_png_buffer(ctx, data, size) != 0 || spng_get_ihdr(ctx, &ihdr) != 0) return false;
        if (!SidesAllowed(ihdr.width, ihdr.height)) return false;
        // Samples stored per pixel, not those handed out: an indexed picture stores one and is
        // still decoded to four.
        u64 channels = 0;
        switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
        case SPNG_COLOR_TYPE_INDEXED:
            channels = 1;
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            channels = 2;
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            channels = 3;
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            channels = 4;
            break;
        default:
            return false;
        }
        // The bits of a row rounded up to bytes, plus the filter byte that leads it: 10 pixels of
        // one bit take 2 + 1 = 3 bytes.
        u64 rowBytes = (static_cast<u64>(ihdr.width) * channels * ihdr.bit_depth + 7) / 8 + 1;
        // Refuses a header that promises more than the file could inflate to, before a buffer is
        // sized from it: a file of 100 bytes may claim 103200 raw bytes at most.
        return rowBytes * ihdr.height <= static_cast<u64>(size) * DEFLATE_MAX_RATIO;
    }

    bool Decode(Image* out) {
        size_t bytes = 0;
        // The library's own count has to match the one taken from the header, since the rest of
        // the unit indexes pixels as width * height * 4.
        if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) != 0 ||
            bytes != static_cast<size_t>(ihdr.width) * ihdr.height * 4)
            return false;
        out->pixels.resize(bytes);
        // The TRNS flag carries transparency kept in a separate chunk, for a palette or one key
        // colour, into the alpha channel. On failure the part-filled pixels stay in out until
        // DecodeImage clears them.
        if (spng_decode_image(ctx, out->pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            return false;
        out->width = ihdr.width;
        out->height = ihdr.height;
        return true;
    }

    spng_ctx* ctx;
    spng_ihdr ihdr{};
};

// ---- JPEG ------------------------------------------------------------------

// A sequential Huffman stream spends at least two bits on every 8 x 8 block,
// one byte per 256 pixels at best. Progressive and arithmetic streams can do
// better, so pictures up to this many pixels pass whatever their size.
constexpr u64 JPEG_PIXELS_PER_BYTE = 256;
constexpr u64 JPEG_FREE_PIXELS = 1 << 20;

// Owns one TurboJPEG handle and the sizes that Open reads. It keeps no pointer to the file, so
// Decode must be given the same bytes as Open: its buffer is sized from the earlier header.
class JpegReader {
  public:
    JpegReader() : handle(tjInitDecompress()) {}
    ~JpegReader() {
        if (handle) tjDestroy(handle);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    bool Open(const u8* data, u32 size) {
        int subsampling = 0, colorspace = 0;
        if (!handle ||
            tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0)
            return false;
        if (!SidesAllowed(static_cast<u64>(width), static_cast<u64>(height))) return false;
        u64 pixels = static_cast<u64>(width) * static_cast<u64>(height);
        // A 2048 x 1024 picture has 2097152 pixels, more than the free allowance, so its file must
        // have at least 8192 bytes.
        return pixels <= JPEG_FREE_PIXELS || pixels <= static_cast<u64>(size) * JPEG_PIXELS_PER_BYTE;
    }

    bool Decode(const u8* data, u32 size, Image* out) {
        // The row pitch of 0 passed below means rows packed at width * 4 bytes, which is what this
        // size allows for.
        out->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        // A stream that ends early or breaks a rule fails rather than being
        // padded out; the scan limit stops files built to take minutes.
        if (tjDecompress2(handle, data, size, out->pixels.data(), width, 0, height, TJPF_RGBA,
                          TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
            return false;
        out->width = static_cast<u32>(width);
        out->height = static_cast<u32>(height);
        return true;
    }

    tjhandle handle;
    int width = 0, height = 0;
};

// The start-of-image marker, then the 0xFF that opens the next marker.
bool IsJpeg(const u8* data, u32 size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// ---- BMP -------------------------------------------------------------------

constexpr u32 BI_RGB = 0, BI_BITFIELDS = 3;

// What DecodeBmp needs after the checks. Offsets count from the start of the file and stride is
// the padded length of a stored row. masked says that pixels are cut up by the masks instead of
// being read as blue, green, red bytes.
struct BmpInfo {
    u32 width = 0, height = 0;
    bool topDown = false;
    u32 bits = 0;
    bool masked = false;
    u32 masks[4] = {};
    u32 paletteAt = 0, paletteEntries = 0, paletteStride = 4;
    u32 pixelsAt = 0;
    u64 stride = 0;
};

// Accepts the 12-byte header and five longer ones. When it returns true, the palette and the rows
// it describes lie inside the data, and DecodeBmp reads them without further bounds checks.
bool ReadBmpHeader(const u8* data, u32 size, BmpInfo* info) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    u32 pixelsAt = Le32(data + 10);
    u32 headerBytes = Le32(data + 14);
    // Wider than the stored fields, so that the lowest 32-bit height can be negated below without
    // overflow.
    i64 width = 0, height = 0;
    u32 planes = 0, compression = BI_RGB, used = 0;
    if (headerBytes == 12) {
        // The short header has 16-bit sides, no compression field and palette entries of three
        // bytes instead of four.
        width = Le16(data + 18);
        height = static_cast<i16>(Le16(data + 20));
        planes = Le16(data + 22);
        info->bits = Le16(data + 24);
        info->paletteStride = 3;
    } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 108 ||
               headerBytes == 124) {
        if (size < 14 + headerBytes) return false;
        width = static_cast<i32>(Le32(data + 18));
        height = static_cast<i32>(Le32(data + 22));
        planes = Le16(data + 26);
        info->bits = Le16(data + 28);
        compression = Le32(data + 30);
        used = Le32(data + 46);
    } else {
        return false;
    }
    if (planes != 1 || width <= 0) return false;
    // A negative height marks rows stored top first; its magnitude is the real height.
    info->topDown = height < 0;
    if (height < 0) height = -height;
    if (!SidesAllowed(static_cast<u64>(width), static_cast<u64>(height))) return false;
    info->width = static_cast<u32>(width);
    info->height = static_cast<u32>(height);
    u32 bits = info->bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Compressed bodies (run lengths, embedded JPEG or PNG) are not read.
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;
    u64 afterHeader = 14 + static_cast<u64>(headerBytes);
    if (compression == BI_BITFIELDS) {
        // The masks follow a short header and are part of a long one.
        u64 at = 54;
        // After a 40-byte header the three masks are extra bytes; in the longer headers the same
        // offset, 14 + 40 = 54, falls inside the header. Either way the test below makes sure they
        // are in the file before they are read.
        if (headerBytes == 40) afterHeader += 12;
        if (afterHeader > size) return false;
        info->masked = true;
        for (int i = 0; i < 3; ++i)
            info->masks[i] = Le32(data + at + 4 * i);
        // The fourth mask ends at byte 70, which is where a 56-byte header ends, so shorter
        // headers have none and their pixels come out opaque.
        info->masks[3] = headerBytes >= 56 ? Le32(data + at + 12) : 0;
    } else if (bits == 16) {
        // Uncompressed 16-bit pixels carry no masks of their own: five bits a channel, with the
        // top bit left out, so they are opaque.
        info->masked = true;
        info->masks[0] = 0x7C00;
        info->masks[1] = 0x03E0;
        info->masks[2] = 0x001F;
    }
    if (bits <= 8) {
        u32 most = 1u << bits;
        // A count of 0 stands for the full palette, and a larger one is cut to what the index bits
        // can reach.
        u32 entries = used == 0 || used > most ? most : used;
        // The palette must also fit between the header and the pixels: with 8 bits, a 40-byte
        // header and pixels at 1078, there is room for (1078 - 54) / 4 = 256 entries.
        u64 room = pixelsAt > afterHeader ? (pixelsAt - afterHeader) / info->paletteStride : 0;
        if (entries > room) entries = static_cast<u32>(room);
        if (entries == 0) return false;
        info->paletteAt = static_cast<u32>(afterHeader);
        info->paletteEntries = entries;
    }
    if (pixelsAt < afterHeader) return false;
    info->pixelsAt = pixelsAt;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
    // bytes for 15 used.
    info->stride = (static_cast<u64>(info->width) * bits + 31) / 32 * 4;
    // The min keeps the subtraction from wrapping when the pixels are said to start past the end.
    // As a picture has at least one row, passing also proves that pixelsAt, and the palette before
    // it, lie inside the file.
    return info->stride * info->height <= static_cast<u64>(size) - std::min<u64>(size, pixelsAt);
}

// A mask with no bits, or one whose bits are not adjacent, reads as zero.
bool MaskUsable(u32 mask) {
    if (mask == 0) return false;
    u32 shifted = mask;
    while (!(shifted & 1))
        shifted >>= 1;
    // A solid run of bits moved to the bottom shares no bit with itself plus one: 111 and 1000
    // give 0, while 101 and 110 leave 100.
    return (shifted & (shifted + 1)) == 0;
}

bool DecodeBmp(const u8* data, u32 size, Image* out) {
    BmpInfo info;
    if (!ReadBmpHeader(data, size, &info)) return false;
    u32 w = info.width, h = info.height;
    // A mask set to 0 makes Channel return 0 for a colour, and for alpha selects the opaque case
    // below.
    for (u32& m : info.masks)
        if (!MaskUsable(m)) m = 0;
    out->pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    bool anyAlpha = false;
    for (u32 row = 0; row < h; ++row) {
        const u8* src = data + info.pixelsAt + info.stride * row;
        // Rows are stored bottom first unless the height was negative, so the first stored row
        // lands on the last line.
        u32 y = info.topDown ? row : h - 1 - row;
        u8* dst = &out->pixels[static_cast<size_t>(y) * w * 4];
        for (u32 x = 0; x < w; ++x, dst += 4) {
            if (info.bits <= 8) {
                u32 bit = x * info.bits;
                // Pixels below a byte are packed from the high bits down: with 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0.
                u32 index = (src[bit / 8] >> (8 - info.bits - bit % 8)) & ((1u << info.bits) - 1);
                // An index past the palette keeps the zeros from assign, so it shows as opaque
                // black.
                if (index < info.paletteEntries) {
                    const u8* e = data + info.paletteAt + index * info.paletteStride;
                    // Palette entries, like the plain pixels below, are stored blue, green, red.
                    dst[0] = e[2];
                    dst[1] = e[1];
                    dst[2] = e[0];
                }
                dst[3] = 255;
            } else if (info.bits == 24 || (info.bits == 32 && !info.masked)) {
                const u8* p = src + x * (info.bits / 8);
                dst[0] = p[2];
                dst[1] = p[1];
                dst[2] = p[0];
                dst[3] = info.bits == 32 ? p[3] : 255;
                // Remembers whether a single fourth byte was used; that can be known only after
                // the last row, so the choice between real alpha and opaque waits until then.
                anyAlpha |= info.bits == 32 && p[3] != 0;
            } else {
                u32 pixel = info.bits == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
                for (int c = 0; c < 3; ++c)
                    dst[c] = Channel(pixel, info.masks[c]);
                dst[3] = info.masks[3] ? Channel(pixel, info.masks[3]) : 255;
            }
        }
    }
    // Plain 32-bit files mostly leave the fourth byte zero: then they are opaque.
    if (info.bits == 32 && !info.masked && !anyAlpha)
        for (size_t i = 3; i < out->pixels.size(); i += 4)
            out->pixels[i] = 255;
    out->width = w;
    out->height = h;
    return true;
}

// ---- TGA -------------------------------------------------------------------

constexpr u32 TGA_HEADER_BYTES = 18;

// Offsets count from the start of the file. mapFirst is the pixel value that the first stored map
// entry answers to, so a map may cover the middle of the range.
struct TgaInfo {
    u32 width = 0, height = 0;
    u32 type = 0;  // 1 mapped, 2 true colour, 3 grey; +8 run-length coded
    u32 bytes = 0; // per stored pixel
    u32 mapFirst = 0, mapEntries = 0, mapBytes = 0, mapAt = 0;
    u32 pixelsAt = 0;
    bool topDown = false;
};

// The format has no signature: the header has to make sense as a whole.
bool ReadTgaHeader(const u8* data, u32 size, TgaInfo* info) {
    if (size < TGA_HEADER_BYTES) return false;
    u32 idBytes = data[0], mapType = data[1], type = data[2];
    // Dropping the run-length bit leaves the kind of pixel: 10 becomes 2, true colour.
    u32 base = type & ~8u;
    if (mapType > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11))
        return false;
    info->type = type;
    info->mapFirst = Le16(data + 3);
    info->mapEntries = Le16(data + 5);
    u32 mapBits = data[7];
    info->width = Le16(data + 12);
    info->height = Le16(data + 14);
    u32 bits = data[16];
    info->topDown = (data[17] & 0x20) != 0;
    if (!SidesAllowed(info->width, info->height)) return false;
    if (base == 1) {
        if (mapType != 1 || bits != 8 || info->mapEntries == 0) return false;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    } else if (base == 2) {
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    } else if (bits != 8 && bits != 16) {
        return false;
    }
    // A true-colour or grey file may carry a map it has no use for. It still has to be stepped
    // over to reach the pixels, and without a map the entry size of 0 makes that step nothing.
    info->mapBytes = mapType == 1 ? (mapBits + 7) / 8 : 0;
    // Rounds up, so 15-bit pixels take two bytes like 16-bit ones.
    info->bytes = (bits + 7) / 8;
    info->mapAt = TGA_HEADER_BYTES + idBytes;
    u64 pixelsAt = info->mapAt + static_cast<u64>(info->mapEntries) * info->mapBytes;
    if (pixelsAt > size) return false;
    info->pixelsAt = static_cast<u32>(pixelsAt);
    u64 body = size - pixelsAt;
    u64 pixels = static_cast<u64>(info->width) * info->height;
    // A run-length packet is one byte and one pixel at least, for 128 pixels at most.
    if (type & 8) return pixels <= body / (1 + info->bytes) * 128;
    // Exact for files without run lengths, which is why DecodeTga can read those without testing
    // for the end.
    return pixels * info->bytes <= body;
}

// Serves both pixels and map entries; the caller vouches for the bytes at p. Two bytes mean grey
// with alpha when grey is set, otherwise five bits a channel with the top bit ignored.
void TgaColour(const u8* p, u32 bytes, bool grey, u8 out[4]) {
    if (grey) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = bytes == 2 ? p[1] : 255;
    } else if (bytes == 2) {
        u32 c = Le16(p);
        out[0] = static_cast<u8>(((c >> 10) & 31) * 255 / 31);
        out[1] = static_cast<u8>(((c >> 5) & 31) * 255 / 31);
        out[2] = static_cast<u8>((c & 31) * 255 / 31);
        out[3] = 255;
    } else {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = bytes == 4 ? p[3] : 255;
    }
}

// Walks the stored pixels by one running index, so runs may cross from row to row, and store works
// out where each lands. Data that ends early or an index outside the map fails the whole picture.
bool DecodeTga(const u8* data, u32 size, Image* out) {
    TgaInfo info;
    if (!ReadTgaHeader(data, size, &info)) return false;
    u32 w = info.width, h = info.height;
    u64 count = static_cast<u64>(w) * h;
    bool mapped = (info.type & ~8u) == 1, grey = (info.type & ~8u) == 3;
    out->pixels.assign(count * 4, 0);
    const u8* p = data + info.pixelsAt;
    const u8* end = data + size;
    // Puts the i-th pixel in file order in its place, counting rows from the bottom unless the
    // header says top first. Returns false for an index the map does not cover.
    auto store = [&](u64 i, const u8* stored) {
        u64 row = i / w, x = i % w;
        u64 y = info.topDown ? row : h - 1 - row;
        u8* dst = &out->pixels[(y * w + x) * 4];
        if (!mapped) {
            TgaColour(stored, info.bytes, grey, dst);
            return true;
        }
        u32 index = stored[0];
        // The lower bound is tested first so that the subtraction cannot wrap: a map starting at
        // 16 with 16 entries answers to 16..31.
        if (index < info.mapFirst || index - info.mapFirst >= info.mapEntries) return false;
        TgaColour(data + info.mapAt + (index - info.mapFirst) * info.mapBytes, info.mapBytes, false, dst);
        return true;
    };
    u64 i = 0;
    while (i < count) {
        if (!(info.type & 8)) {
            if (!store(i, p)) return false;
            p += info.bytes;
            ++i;
            continue;
        }
        if (end - p < 1) return false;
        u32 packet = *p++;
        // The low seven bits hold the count less one, the top bit the kind: 0x82 repeats one
        // stored pixel three times, 0x02 is followed by three pixels of its own.
        u64 n = (packet & 127) + 1;
        // A last packet may promise more than the picture has left; the cut keeps store inside the
        // pixel buffer.
        if (n > count - i) n = count - i;
        if (packet & 128) {
            if (static_cast<u64>(end - p) < info.bytes) return false;
            for (u64 k = 0; k < n; ++k)
                if (!store(i++, p)) return false;
            p += info.bytes;
        } else {
            // Tested for the whole packet at once, after the cut, so that pixels beyond the
            // picture need not be present.
            if (static_cast<u64>(end - p) < n * info.bytes) return false;
            for (u64 k = 0; k < n; ++k, p += info.bytes)
                if (!store(i++, p)) return false;
        }
    }
    out->width = w;
    out->height = h;
    return true;
}

enum class Format { Unknown, Dds, Png, Jpeg, Bmp, Tga };

// The formats with a signature go first. What is left is handed to the TGA reader, whose header
// check then refuses bytes that are no picture, so the order matters.
Format Sniff(const u8* data, u32 size) {
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return Format::Dds;
    if (size >= 8 && std::memcmp(data, PNG_SIGNATURE, 8) == 0) return Format::Png;
    if (IsJpeg(data, size)) return Format::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Format::Bmp;
    return Format::Tga;
}

// ---- Resampling ------------------------------------------------------------

// Tent filter, weights normalised, samples beyond an edge clamped to it.
// Colours are weighted by alpha so that clear pixels lend none of theirs.
using Taps = std::vector<std::vector<std::pair<u32, f32>>>;

// For each of the to output pixels, the source pixels that feed it and their weights, which add up
// to 1. From 4 to 2, output 0 has its centre at 1 and a radius of 2: positions -1, 0, 1, 2 weigh
// 0.125, 0.375, 0.375, 0.125, and the first is clamped to pixel 0, which then appears twice.
Taps TentTaps(u32 from, u32 to) {
    Taps taps(to);
    f32 scale = static_cast<f32>(to) / static_cast<f32>(from);
    // Shrinking widens the tent so that no source pixel is skipped; enlarging keeps it at one
    // pixel, which blends the two nearest.
    f32 radius = scale < 1 ? 1 / scale : 1; // in source pixels
    for (u32 i = 0; i < to; ++i) {
        f32 centre = (static_cast<f32>(i) + 0.5f) / scale;
        i64 lo = static_cast<i64>(std::floor(centre - radius + 0.5f));
        i64 hi = static_cast<i64>(std::floor(centre + radius - 0.5f));
        f32 total = 0;
        for (i64 j = lo; j <= hi; ++j) {
            f32 d = std::fabs(static_cast<f32>(j) + 0.5f - centre) / radius;
            if (d >= 1) continue;
            taps[i].push_back({static_cast<u32>(std::clamp<i64>(j, 0, from - 1)), 1 - d});
            total += 1 - d;
        }
        // Should no sample fall under the tent, the nearest pixel takes the full weight, which
        // also avoids dividing by zero below.
        if (total <= 0) {
            taps[i] = {{static_cast<u32>(std::clamp<i64>(static_cast<i64>(centre), 0, from - 1)), 1.0f}};
            continue;
        }
        for (auto& tap : taps[i])
            tap.second /= total;
    }
    return taps;
}

constexpr f32 ALPHA_EPSILON = 1e-24f; // keeps the colour of a fully clear area

} // namespace

// Leaves out either complete or empty: it is cleared before the first test and again when a
// decoder fails after writing part of it.
bool DecodeImage(const u8* data, u32 size, Image* out) {
    Clear(out);
    if (!data || size == 0) return false;
    bool ok = false;
    switch (Sniff(data, size)) {
    case Format::Dds:
        ok = DecodeDds(data, size, out);
        break;
    case Format::Png: {
        PngReader png;
        ok = png.Open(data, size) && png.Decode(out);
        break;
    }
    case Format::Jpeg: {
        JpegReader jpeg;
        ok = jpeg.Open(data, size) && jpeg.Decode(data, size, out);
        break;
    }
    case Format::Bmp:
        ok = DecodeBmp(data, size, out);
        break;
    case Format::Tga:
        ok = DecodeTga(data, size, out);
        break;
    case Format::Unknown:
        break;
    }
    if (!ok) Clear(out);
    return ok;
}

// Width and height are written on success alone, so a caller's values survive a refusal.
bool GetImageSize(const u8* data, u32 size, u32* width, u32* height) {
    if (!data || size == 0 || !width || !height) return false;
    u32 w = 0, h = 0;
    switch (Sniff(data, size)) {
    case Format::Dds: {
        DdsInfo info;
        if (!ReadDdsHeader(data, size, &info)) return false;
        w = info.width;
        h = info.height;
        break;
    }
    case Format::Png: {
        PngReader png;
        if (!png.Open(data, size)) return false;
        w = png.ihdr.width;
        h = png.ihdr.height;
        break;
    }
    case Format::Jpeg: {
        JpegReader jpeg;
        if (!jpeg.Open(data, size)) return false;
        w = static_cast<u32>(jpeg.width);
        h = static_cast<u32>(jpeg.height);
        break;
    }
    case Format::Bmp: {
        BmpInfo info;
        if (!ReadBmpHeader(data, size, &info)) return false;
        w = info.width;
        h = info.height;
        break;
    }
    case Format::Tga: {
        TgaInfo info;
        if (!ReadTgaHeader(data, size, &info)) return false;
        w = info.width;
        h = info.height;
        break;
    }
    case Format::Unknown:
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

static_assert(std::tuple_size_v<decltype(ContentKey::digest)> == SHA256_DIGEST_SIZE);

// The length and the SHA-256 of the bytes stand for the content, so equal files share a key
// wherever they were loaded from.
ContentKey ContentKeyOf(const u8* data, u32 size) {
    ContentKey key;
    key.size = size;
    sha256_ctx hash;
    sha256_init(&hash);
    // With no bytes there is nothing to add, and data, which may then be null, is not touched.
    if (size != 0) sha256_update(&hash, size, data);
    sha256_digest(&hash, static_cast<unsigned>(key.digest.size()), key.digest.data());
    return key;
}

namespace {

// Failures are kept too, with sizes of 0, so a broken picture is not decoded again on each
// request. askedAt orders entries by their last use.
struct DecodedSize {
    bool ok = false;
    u32 width = 0, height = 0;
    u64 askedAt = 0;
};

// Every game a test program starts loads the same title, maps and battles,
// and a game that draws nothing still decodes each picture to learn its
// size and whether it is whole: decoding them again made every start cost
// many times what it plays.
std::mutex decodedSizesLock;
std::unordered_map<ContentKey, DecodedSize, ContentKeyHash> decodedSizes;
// Counts requests rather than time; a higher number means asked for more recently. Like the map,
// it is touched under the lock.
u64 decodedSizeAsks = 0;

} // namespace

// Hashes all the bytes on each call; a caller that already has the key saves that with the
// overload below.
bool DecodedImageSize(const u8* data, u32 size, u32* width, u32* height) {
    if (!data || size == 0) return false;
    return DecodedImageSize(ContentKeyOf(data, size), data, size, width, height);
}

// The key must have been made from these same bytes. That is not checked, and a key from another
// picture would return or store the wrong answer.
bool DecodedImageSize(const ContentKey& key, const u8* data, u32 size, u32* width, u32* height) {
    if (!data || size == 0 || !width || !height) return false;
    {
        // Held for the lookup and released before decoding, so a slow picture does not block other
        // threads. Two threads may then decode the same picture at once; both reach the same
        // result, and insert_or_assign lets the second one overwrite the first.
        std::lock_guard<std::mutex> hold(decodedSizesLock);
        if (auto it = decodedSizes.find(key); it != decodedSizes.end()) {
            it->second.askedAt = ++decodedSizeAsks;
            *width = it->second.width;
            *height = it->second.height;
            return it->second.ok;
        }
    }
    Image image;
    DecodedSize decoded;
    decoded.ok = DecodeImage(data, size, &image);
    decoded.width = image.width;
    decoded.height = image.height;
    {
        std::lock_guard<std::mutex> hold(decodedSizesLock);
        // Makes room before inserting by dropping the entry asked for longest ago. The scan goes
        // over the whole map, but a full decode has just been paid for.
        if (decodedSizes.size() >= DECODED_SIZES_KEPT) {
            auto oldest = decodedSizes.begin();
            for (auto it = decodedSizes.begin(); it != decodedSizes.end(); ++it)
                if (it->second.askedAt < oldest->second.askedAt) oldest = it;
            decodedSizes.erase(oldest);
        }
        decoded.askedAt = ++decodedSizeAsks;
        decodedSizes.insert_or_assign(key, decoded);
    }
    *width = decoded.width;
    *height = decoded.height;
    return decoded.ok;
}

size_t DecodedSizesKept() {
    std::lock_guard<std::mutex> hold(decodedSizesLock);
    return decodedSizes.size();
}

// For each output row, blends the source rows into one row of floats, then blends that row across,
// so rounding to bytes happens once at the end. in and out must be different images, because out
// is resized before in is read.
bool ResizeImage(const Image& in, u32 width, u32 height, Image* out) {
    // The pixel count has to agree with the sides, since the loops below index by the sides alone.
    if (in.width == 0 || in.height == 0 || !SidesAllowed(width, height) ||
        in.pixels.size() != static_cast<size_t>(in.width) * in.height * 4)
        return false;
    Taps across = TentTaps(in.width, width), down = TentTaps(in.height, height);
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    std::vector<f32> row(static_cast<size_t>(in.width) * 4);
    for (u32 y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (auto [sy, wy] : down[y]) {
            const u8* src = &in.pixels[static_cast<size_t>(sy) * in.width * 4];
            for (u32 x = 0; x < in.width; ++x) {
                // Colours are summed times their alpha. The epsilon vanishes beside a real alpha,
                // but where every pixel is clear it leaves a tiny weight from which the colour can
                // still be recovered.
                f32 a = src[x * 4 + 3] / 255.0f + ALPHA_EPSILON;
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] += wy * a * (src[x * 4 + c] / 255.0f);
                row[x * 4 + 3] += wy * a;
            }
        }
        u8* dst = &out->pixels[static_cast<size_t>(y) * width * 4];
        for (u32 x = 0; x < width; ++x) {
            f32 sum[4] = {};
            for (auto [sx, wx] : across[x])
                for (int c = 0; c < 4; ++c)
                    sum[c] += wx * row[sx * 4 + c];
            // Divides the alpha weight back out. Opaque red and clear blue in equal parts sum to
            // red 0.5 and alpha 0.5, so the result is full red at alpha 128, with no blue in it.
            f32 inverse = sum[3] > 0 ? 1 / sum[3] : 0;
            for (int c = 0; c < 4; ++c) {
                f32 v = c == 3 ? sum[3] : sum[c] * inverse;
                // The clamp takes up float sums that drift slightly past 1; adding 0.5 makes the
                // cast round to nearest.
                dst[x * 4 + c] = static_cast<u8>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
            }
        }
    }
    return true;
}

// 640 gives 1024, a power of two gives itself, and 0 gives 1. The second test stops at the top
// bit, where one more shift would give 0 and the loop would not end.
u32 NextPowerOfTwo(u32 value) {
    u32 p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Expects rows packed at width * 4 bytes, top first. out is emptied at the start and filled only
// when the encoding succeeded.
bool EncodePng(u32 width, u32 height, const u8* rgba, std::vector<u8>* out) {
    out->clear();
    if (!rgba || width == 0 || height == 0) return false;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return false;
    // Makes the library collect the file in memory of its own, which is fetched below; it has to
    // be set before encoding.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int error = spng_set_ihdr(ctx, &ihdr);
    if (error == 0)
        error = spng_encode_image(ctx, rgba, static_cast<size_t>(width) * height * 4, SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    size_t bytes = 0;
    // Hands the buffer over to this function, which must free it with std::free; that accepts the
    // null of the failed path as well.
    void* png = error == 0 ? spng_get_png_buffer(ctx, &bytes, &error) : nullptr;
    if (png && error == 0) out->assign(static_cast<u8*>(png), static_cast<u8*>(png) + bytes);
    std::free(png);
    spng_ctx_free(ctx);
    return error == 0 && !out->empty();
}

bool WritePng(const char* path, u32 width, u32 height, const u8* rgba) {
    std::vector<u8> png;
    // Encoding comes before fopen, so pixels that cannot be encoded do not empty an existing file.
    if (!path || !EncodePng(width, height, rgba, &png)) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose stands first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the disk only then, and fail there.
    return std::fclose(file) == 0 && ok;
}

// JPEG has no alpha, so the fourth byte of each pixel is dropped. Quality is fixed at 90, with
// colour kept at half resolution both ways.
bool EncodeJpeg(u32 width, u32 height, const u8* rgba, bool progressive, std::vector<u8>* out) {
    out->clear();
    if (!rgba || !SidesAllowed(width, height)) return false;
    tjhandle handle = tjInitCompress();
    if (!handle) return false;
    // Starting from null lets the library allocate the output; it has to go back through tjFree,
    // on failure too.
    unsigned char* jpeg = nullptr;
    unsigned long bytes = 0;
    int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    bool ok = tjCompress2(handle, rgba, static_cast<int>(width), 0, static_cast<int>(height), TJPF_RGBA,
                          &jpeg, &bytes, TJSAMP_420, 90, flags) == 0;
    if (ok) out->assign(jpeg, jpeg + bytes);
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

} // namespace platform
