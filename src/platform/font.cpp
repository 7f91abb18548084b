#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/encoding.h"
#include "platform/gpu_internal.h"

namespace platform {

namespace {

constexpr const char* FALLBACK_FONT_FILE = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr u32 ATLAS_SIZE = 512;
constexpr u32 MAX_CELL = 256;

FT_Library library = nullptr;

// The game's global graphics device releases its text sprites from its
// destructor, which may run after this file's globals are gone: the list
// lives until the process ends.
std::vector<TextSprite*>& LiveSprites() {
    static auto* sprites = new std::vector<TextSprite*>;
    return *sprites;
}
std::map<std::string, std::string> resolvedFaces;

bool StartFreeType() {
    if (library) return true;
    return FT_Init_FreeType(&library) == 0;
}

std::string MatchFile(const char* pattern, std::string* family) {
    std::string file;
    if (!FcInit()) return file;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) return file;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    if (match) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
            file = reinterpret_cast<const char*>(name);
        FcChar8* fam = nullptr;
        if (family && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            *family = reinterpret_cast<const char*>(fam);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    return file;
}

bool Readable(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool SameFamily(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct Glyph {
    bool drawn = false;
    u16 page = 0;
    u16 x = 0, y = 0, width = 0, height = 0;
    i16 left = 0, top = 0; // bitmap offset from the pen on the baseline
};

struct AtlasPage {
    Texture* texture = nullptr;
    u32 shelfX = 0, shelfY = 0, shelfHeight = 0;
};

struct QueuedText {
    std::vector<GpuVertex> vertices;
};

} // namespace

// A font is shared by every creation that draws alike (the same face file,
// cell and style), with its glyphs: screens make their fonts anew each time
// they open, and would otherwise open the face and rasterise every glyph
// again. One no longer used is kept for the next screen, up to a few.
struct Font {
    FontDesc desc;
    FT_Face face = nullptr;
    i32 cellWidth = 0, cellHeight = 0, baseline = 0;
    std::unordered_map<u16, Glyph> glyphs;
    // The single-byte characters' glyphs, straight by their byte: a menu's
    // text is mostly these, a few hundred a frame, and a lookup in the map
    // for each was a good part of its drawing. Nodes of the map stay where
    // they are, so these stay valid as it grows.
    const Glyph* singleByte[256] = {};
    std::vector<AtlasPage> pages;
    u32 glyphCount = 0;
    std::string file;
    u32 users = 0;
    bool shared = false; // in the list below, for new creations to find
};

namespace {

constexpr size_t IDLE_FONTS_KEPT = 16;
// Lives until the process ends, as the sprites' list does.
std::vector<Font*>& sharedFonts = *new std::vector<Font*>;

bool DrawsAlike(const Font& font, const std::string& file, i32 w, i32 h, const FontDesc& desc) {
    return font.file == file && font.cellWidth == w && font.cellHeight == h &&
           (font.desc.height < 0) == (desc.height < 0) && (font.desc.weight >= 600) == (desc.weight >= 600) &&
           (font.desc.italic != 0) == (desc.italic != 0);
}

} // namespace

struct TextSprite {
    bool open = false;
    // Sorted by texture, as the batch draws them.
    std::map<Texture*, std::vector<GpuVertex>> queued;
};

namespace {

// Text still queued in a batch goes with its font.
void DropQueuedText(const Font* font) {
    for (const AtlasPage& page : font->pages) {
        for (TextSprite* sprite : LiveSprites())
            sprite->queued.erase(page.texture);
    }
}

void DestroyFont(Font* font) {
    DropQueuedText(font);
    for (AtlasPage& page : font->pages)
        ReleaseTexture(page.texture);
    if (font->face) FT_Done_Face(font->face);
    delete font;
}

} // namespace

std::string ResolveFontFile(const char* faceName) {
    std::string key = faceName ? faceName : "";
    auto it = resolvedFaces.find(key);
    if (it != resolvedFaces.end()) return it->second;
    std::string utf8 = Cp932ToUtf8(key);
    std::string file;
    if (!utf8.empty() && utf8.find_first_of(":\\,-") == std::string::npos) {
        std::string family;
        std::string candidate = MatchFile(utf8.c_str(), &family);
        // fontconfig always offers something; only a face of the asked name counts.
        if (SameFamily(family, utf8)) file = candidate;
    }
    // A face the machine lacks becomes a fixed-pitch Japanese gothic.
    if (file.empty()) file = MatchFile("monospace:lang=ja", nullptr);
    if (file.empty() || !Readable(file)) file = FALLBACK_FONT_FILE;
    resolvedFaces[key] = file;
    return file;
}

Font* CreateFont(const FontDesc& desc) {
    if (!StartFreeType()) return nullptr;
    i32 h = desc.height < 0 ? -desc.height : desc.height;
    if (h == 0) h = 16;
    i32 w = desc.width > 0 ? desc.width : (h + 1) / 2;
    if (h > static_cast<i32>(MAX_CELL) || w > static_cast<i32>(MAX_CELL) / 2) return nullptr;
    char name[32];
    std::memcpy(name, desc.faceName, sizeof name);
    name[31] = 0;
    std::string file = ResolveFontFile(name);
    for (Font* known : sharedFonts) {
        if (!DrawsAlike(*known, file, w, h, desc)) continue;
        ++known->users;
        return known;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        if (FT_New_Face(library, FALLBACK_FONT_FILE, 0, &face) != 0) return nullptr;
    }
    auto* font = new Font;
    font->desc = desc;
    font->face = face;
    font->cellWidth = w;
    font->cellHeight = h;
    // A positive height is the cell (ascent plus descent); the width is that of
    // a half-width character, half the em of a fixed-pitch Japanese face.
    f64 units = face->units_per_EM ? face->units_per_EM : 1000;
    f64 ascent = face->ascender, descent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
        }
    }
    if (ascent + descent <= 0) ascent = units;
    f64 emY = desc.height < 0 ? h : h * units / (ascent + descent);
    f64 emX = 2.0 * w;
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                     static_cast<FT_F26Dot6>(std::lround(emY * 64)), 72, 72);
    font->baseline = static_cast<i32>(std::lround(ascent * emY / units));
    font->file = file;
    font->users = 1;
    font->shared = true;
    sharedFonts.push_back(font);
    return font;
}

void ReleaseFont(Font* font) {
    if (!font || font->users == 0) return;
    if (--font->users > 0) return;
    if (!font->shared) {
        DestroyFont(font);
        return;
    }
    DropQueuedText(font);
    // Kept, most recently let go last; the longest idle goes first.
    std::erase(sharedFonts, font);
    sharedFonts.push_back(font);
    size_t idle = 0;
    for (const Font* f : sharedFonts)
        idle += f->users == 0;
    for (auto it = sharedFonts.begin(); idle > IDLE_FONTS_KEPT && it != sharedFonts.end();) {
        if ((*it)->users > 0) {
            ++it;
            continue;
        }
        DestroyFont(*it);
        it = sharedFonts.erase(it);
        --idle;
    }
}

void ForgetSharedFonts() {
    // The atlases are the device's textures: idle fonts go with it, and a
    // font still held is no longer handed to new creations.
    for (Font* font : sharedFonts) {
        if (font->users == 0)
            DestroyFont(font);
        else
            font->shared = false;
    }
    sharedFonts.clear();
}

u32 FontGlyphCount(const Font* font) {
    return font ? font->glyphCount : 0;
}

namespace {

bool PlaceInAtlas(Font* font, u32 width, u32 height, u16* page, u16* x, u16* y) {
    if (width > ATLAS_SIZE || height > ATLAS_SIZE) return false;
    for (size_t i = 0; i <= font->pages.size(); ++i) {
        if (i == font->pages.size()) {
            AtlasPage fresh;
            fresh.texture = CreateCoverageTexture(ATLAS_SIZE, ATLAS_SIZE);
            if (!fresh.texture) return false;
            font->pages.push_back(fresh);
        }
        AtlasPage& p = font->pages[i];
        // One texel of space keeps neighbours out of each other's edges.
        if (p.shelfX + width + 1 > ATLAS_SIZE) {
            p.shelfY += p.shelfHeight + 1;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + height + 1 > ATLAS_SIZE) continue;
        *page = static_cast<u16>(i);
        *x = static_cast<u16>(p.shelfX);
        *y = static_cast<u16>(p.shelfY);
        p.shelfX += width + 1;
        if (height > p.shelfHeight) p.shelfHeight = height;
        return true;
    }
    return false;
}

const Glyph& GlyphOf(Font* font, u16 code, const char* bytes, u32 count) {
    if (count == 1 && font->singleByte[code]) return *font->singleByte[code];
    auto it = font->glyphs.find(code);
    if (it != font->glyphs.end()) return it->second;
    Glyph& glyph = font->glyphs[code];
    if (count == 1) font->singleByte[code] = &glyph;
    std::u32string text = Cp932ToUtf32(std::string_view(bytes, count));
    if (text.size() != 1 || text[0] < 0x20) return glyph;
    FT_Face face = font->face;
    if (FT_Load_Char(face, text[0], FT_LOAD_DEFAULT) != 0) return glyph;
    if (font->desc.weight >= 600) FT_GlyphSlot_Embolden(face->glyph);
    if (font->desc.italic) FT_GlyphSlot_Oblique(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ++font->glyphCount;
    if (bitmap.width == 0 || bitmap.rows == 0) return glyph;
    u16 page = 0, x = 0, y = 0;
    if (!PlaceInAtlas(font, bitmap.width, bitmap.rows, &page, &x, &y)) return glyph;
    std::vector<u8> coverage(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (u32 row = 0; row < bitmap.rows; ++row)
        std::memcpy(&coverage[static_cast<size_t>(row) * bitmap.width], bitmap.buffer + row * bitmap.pitch,
                    bitmap.width);
    UpdateCoverageTexture(font->pages[page].texture, x, y, bitmap.width, bitmap.rows, coverage.data());
    glyph.drawn = true;
    glyph.page = page;
    glyph.x = x;
    glyph.y = y;
    glyph.width = static_cast<u16>(bitmap.width);
    glyph.height = static_cast<u16>(bitmap.rows);
    glyph.left = static_cast<i16>(face->glyph->bitmap_left);
    glyph.top = static_cast<i16>(face->glyph->bitmap_top);
    return glyph;
}

// Walks one line: calls out(glyph, penX) per character; returns the width.
template <typename Out> i32 WalkLine(Font* font, const char* text, i32 length, Out out) {
    i32 pen = 0;
    for (i32 i = 0; i < length;) {
        u8 b = static_cast<u8>(text[i]);
        u32 count = (IsSjisLeadByte(b) && i + 1 < length) ? 2 : 1;
        u16 code = count == 2 ? static_cast<u16>((b << 8) | static_cast<u8>(text[i + 1])) : b;
        if (b == '\r') {
            i += 1;
            continue;
        }
        const Glyph& g = GlyphOf(font, code, text + i, count);
        out(g, pen);
        // Half-width characters take one cell, full-width ones two.
        pen += font->cellWidth * static_cast<i32>(count);
        i += static_cast<i32>(count);
    }
    return pen;
}

void EmitQuad(std::vector<GpuVertex>* out, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1,
              u32 argb) {
    GpuVertex c[4];
    const f32 xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const f32 us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) {
        c[k] = GpuVertex{{xs[k], ys[k], 0.0f, 1.0f}, {0, 0, 0}, argb, us[k], vs[k]};
    }
    // Grown once a quad, not once a vertex: a menu emits hundreds a frame.
    const size_t at = out->size();
    out->resize(at + 6);
    GpuVertex* v = out->data() + at;
    v[0] = c[0];
    v[1] = c[1];
    v[2] = c[2];
    v[3] = c[1];
    v[4] = c[3];
    v[5] = c[2];
}

} // namespace

i32 MeasureLine(Font* font, const char* text, i32 length) {
    if (!font || !text) return 0;
    if (length < 0) length = static_cast<i32>(std::strlen(text));
    return WalkLine(font, text, length, [](const Glyph&, i32) {});
}

TextSprite* CreateTextSprite() {
    auto* sprite = new TextSprite;
    LiveSprites().push_back(sprite);
    return sprite;
}

void ReleaseTextSprite(TextSprite* sprite) {
    if (!sprite) return;
    std::erase(LiveSprites(), sprite);
    delete sprite;
}

void SpriteBegin(TextSprite* sprite) {
    if (!sprite) return;
    sprite->open = true;
    for (auto& q : sprite->queued)
        q.second.clear();
}

void SpriteEnd(TextSprite* sprite) {
    if (!sprite || !sprite->open) return;
    sprite->open = false;
    for (auto& q : sprite->queued) {
        if (q.second.empty()) continue;
        DrawSpriteTriangles(q.first, q.second.data(), static_cast<u32>(q.second.size()));
        q.second.clear();
    }
}

namespace {
TextDrawWatch textDrawWatch = nullptr;
void* textDrawWatchContext = nullptr;
} // namespace

void WatchTextDraws(TextDrawWatch watch, void* context) {
    textDrawWatch = watch;
    textDrawWatchContext = context;
}

i32 DrawText(Font* font, TextSprite* sprite, const char* text, i32 length, const TextRect* rect, u32 format,
             u32 argb) {
    if (!font || !text || !rect) return 0;
    if (length < 0) length = static_cast<i32>(std::strlen(text));
    if (textDrawWatch) textDrawWatch(text, length, *rect, textDrawWatchContext);
    std::map<Texture*, std::vector<GpuVertex>> immediate;
    auto& target = (sprite && sprite->open) ? sprite->queued : immediate;
    i32 lineTop = rect->top;
    i32 lines = 0;
    for (i32 start = 0; start <= length;) {
        i32 end = start;
        while (end < length && text[end] != '\n') {
            end += (IsSjisLeadByte(static_cast<u8>(text[end])) && end + 1 < length) ? 2 : 1;
        }
        if (end > length) end = length;
        i32 lineLength = end - start;
        i32 x = rect->left;
        // Only a line set against its centre or right needs its width
        // first; a left one is walked once (the glyphs come in the same
        // order either way, and so do their places in the atlas).
        if (format & (DT_CENTER | DT_RIGHT)) {
            i32 width = MeasureLine(font, text + start, lineLength);
            x = format & DT_CENTER ? (rect->left + rect->right - width) / 2 : rect->right - width;
        }
        i32 baseline = lineTop + font->baseline;
        // A line's glyphs mostly share one atlas page: its queue is looked
        // up again only when the page changes.
        u16 queuedPage = 0;
        std::vector<GpuVertex>* queue = nullptr;
        WalkLine(font, text + start, lineLength, [&](const Glyph& g, i32 pen) {
            if (!g.drawn) return;
            if (!queue || g.page != queuedPage) {
                queue = &target[font->pages[g.page].texture];
                queuedPage = g.page;
            }
            // Glyph texels land exactly on pixels: corners half a pixel out.
            f32 x0 = static_cast<f32>(x + pen + g.left) - 0.5f;
            f32 y0 = static_cast<f32>(baseline - g.top) - 0.5f;
            f32 s = 1.0f / static_cast<f32>(ATLAS_SIZE);
            EmitQuad(queue, x0, y0, x0 + g.width, y0 + g.height, g.x * s, g.y * s, (g.x + g.width) * s,
                     (g.y + g.height) * s, argb);
        });
        ++lines;
        lineTop += font->cellHeight;
        if (end >= length) break;
        start = end + 1;
    }
    for (auto& q : immediate)
        DrawSpriteTriangles(q.first, q.second.data(), static_cast<u32>(q.second.size()));
    return lines * font->cellHeight;
}

} // namespace platform
