#include "mkdemo/demo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "datakit/sound_writer.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/ending_world.h"
#include "mkdemo/field_art.h"
#include "mkdemo/field_world.h"
#include "mkdemo/image_files.h"
#include "mkdemo/music.h"
#include "mkdemo/party_data.h"
#include "mkdemo/room_images.h"
#include "mkdemo/screen_images.h"
#include "mkdemo/sounds.h"
#include "mkdemo/title_images.h"

namespace mkdemo {

const char* const DATA_FOLDERS[10] = {"grp",     "polygon", "chara", "item",  "monster",
                                      "mon_pos", "map",     "event", "sound", "music"};
const char* const IDENTITY_FILE_NAME = "Vostrelane.vls";
const char* const IDENTITY_FILE_TEXT = "ID=\"Vostrelane\"";
const char* const STAGING_FOLDER_NAME = ".mkdemo-staging";

namespace {

std::string WithSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + '/';
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (std::filesystem::is_directory(path, ec)) return true;
    std::fprintf(stderr, "mkdemo: cannot create the folder %s\n", path.c_str());
    return false;
}

bool WriteIdentityFile(const std::string& dir) {
    std::string path = dir + IDENTITY_FILE_NAME;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(IDENTITY_FILE_TEXT, static_cast<std::streamsize>(std::strlen(IDENTITY_FILE_TEXT)));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
    return false;
}

// Every file of the data set, written into dir (which ends with '/').
bool WriteDemoFiles(const std::string& dir) {
    for (const char* folder : DATA_FOLDERS) {
        if (!MakeFolder(dir + folder)) return false;
    }
    bool ok = WriteIdentityFile(dir);
    if (!WriteSoundEffects(dir)) {
        std::fprintf(stderr, "mkdemo: the sound effects could not be written\n");
        ok = false;
    }
    if (!WriteTitleMusic(dir)) {
        std::fprintf(stderr, "mkdemo: the title music could not be written\n");
        ok = false;
    }
    if (!WriteTitleImages(dir)) {
        std::fprintf(stderr, "mkdemo: the title pictures could not be written\n");
        ok = false;
    }
    if (!WriteScreenImages(dir)) {
        std::fprintf(stderr, "mkdemo: the screens' marks and gauges could not be written\n");
        ok = false;
    }
    if (!WriteRoomImages(dir)) {
        std::fprintf(stderr, "mkdemo: the music room's buttons could not be written\n");
        ok = false;
    }
    if (!WriteFieldArt(dir)) {
        std::fprintf(stderr, "mkdemo: the field's pictures, models or sprite sheets could not be written\n");
        ok = false;
    }
    if (!WriteBattleWorld(dir)) {
        std::fprintf(stderr,
                     "mkdemo: the battles' arena, sheets, monsters, effects or music could not be written\n");
        ok = false;
    }
    if (!WriteFieldWorld(dir)) {
        std::fprintf(stderr, "mkdemo: the maps, scripts or map music could not be written\n");
        ok = false;
    }
    if (!WriteEndingWorld(dir)) {
        std::fprintf(stderr, "mkdemo: the staff roll's credits could not be written\n");
        ok = false;
    }
    if (!WritePartyData(dir)) {
        std::fprintf(stderr, "mkdemo: the party's character or item files could not be written\n");
        ok = false;
    }
    return ok;
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(b, ec)) return false;
    if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    char ba[65536], bb[65536];
    while (fa && fb) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba, bb, static_cast<size_t>(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

// Moves each staged file whose bytes differ from the one in dir over it, in
// one rename: a game reading from dir meanwhile opens either the whole old
// file or the whole new one, and a file that did not change is not touched
// (its time stays). Files dir holds that the staging folder has not are left
// as they are, as every build before left them.
bool MoveChangedFiles(const std::string& staging, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool ok = true;
    for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path target = fs::path(dir) / fs::relative(it->path(), staging);
        if (it->is_directory(ec)) {
            ok = MakeFolder(target.string()) && ok;
        } else if (!SameBytes(it->path(), target)) {
            std::error_code moved;
            fs::rename(it->path(), target, moved);
            if (moved) {
                std::fprintf(stderr, "mkdemo: cannot move %s into place\n", target.string().c_str());
                ok = false;
            }
        }
    }
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot read the staging folder %s\n", staging.c_str());
        ok = false;
    }
    return ok;
}

} // namespace

bool WriteDemoData(const std::string& gameDir) {
    std::string dir = WithSlash(gameDir);
    if (dir.empty() || !MakeFolder(dir)) return false;
    // Staged inside the game folder, so that moving a file into place is a
    // rename on the same file system; left over only by a run that died, and
    // cleared by the next.
    std::string staging = dir + STAGING_FOLDER_NAME + "/";
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    if (!MakeFolder(staging)) return false;
    // A set that could not be written whole is not moved in at all: the
    // game keeps the one it has.
    bool ok = WriteDemoFiles(staging) && MoveChangedFiles(staging, dir);
    std::filesystem::remove_all(staging, ec);
    return ok;
}

namespace {

// Point-samples the texture rectangle (u, v, du, dv) of a picture onto the
// screen rectangle (x, y, w, h), as the title's screen quads show it.
void DrawQuad(Canvas& screen, const Canvas& texture, f32 u, f32 v, f32 du, f32 dv, i32 x, i32 y, i32 w,
              i32 h) {
    for (i32 sy = 0; sy < h; ++sy) {
        for (i32 sx = 0; sx < w; ++sx) {
            f32 tu = u + du * (static_cast<f32>(sx) + 0.5f) / static_cast<f32>(w);
            f32 tv = v + dv * (static_cast<f32>(sy) + 0.5f) / static_cast<f32>(h);
            u32 tx = std::min(texture.Width() - 1, static_cast<u32>(tu * static_cast<f32>(texture.Width())));
            u32 ty =
                std::min(texture.Height() - 1, static_cast<u32>(tv * static_cast<f32>(texture.Height())));
            if (x + sx < 0 || y + sy < 0) continue;
            screen.Blend(static_cast<u32>(x + sx), static_cast<u32>(y + sy), texture.At(tx, ty), 1.0f);
        }
    }
}

} // namespace

bool WritePreviews(const std::string& folder) {
    std::string dir = WithSlash(folder);
    if (dir.empty() || !MakeFolder(dir)) return false;
    bool ok = true;
    std::vector<Canvas> pictures;
    for (const NamedPicture& picture : TITLE_PICTURES) {
        pictures.push_back(picture.paint());
        ok = WritePreviewPng(dir + picture.name + ".png", pictures.back()) && ok;
    }
    // The small pictures enlarged, to judge their edges.
    for (size_t i = 2; i < pictures.size(); ++i) {
        const Canvas& small = pictures[i];
        Canvas large(small.Width() * 8, small.Height() * 8, Rgb(0x202040));
        DrawQuad(large, small, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0, static_cast<i32>(large.Width()),
                 static_cast<i32>(large.Height()));
        ok = WritePreviewPng(dir + TITLE_PICTURES[i].name + "_x8.png", large) && ok;
    }
    // The title menu as the scene lays it out, with the first entry in front.
    Canvas screen(640, 480, Rgb(0x000000));
    DrawQuad(screen, pictures[0], 0.33334f, 0.0f, 0.33333f, 0.5f, 0, 0, 640, 480);
    DrawQuad(screen, pictures[1], 0.0f, 0.0f, 0.625f, 0.25f, 160, 16, 320, 64);
    DrawQuad(screen, pictures[2], 0.0f, 0.0f, 0.5f, 0.5f, 156, 348, 24, 24);
    DrawQuad(screen, pictures[2], 0.5f, 0.5f, 0.5f, 0.5f, 460, 348, 24, 24);
    DrawQuad(screen, pictures[1], 0.625f, 0.0f, 0.375f, 0.125f, 224, 352, 192, 16);
    DrawQuad(screen, pictures[1], 0.625f, 0.25f, 0.375f, 0.125f, 224, 392, 192, 16);
    DrawQuad(screen, pictures[1], 0.625f, 0.375f, 0.375f, 0.125f, 224, 416, 192, 16);
    DrawQuad(screen, pictures[3], 0.0f, 0.0f, 1.0f, 1.0f, 304, 212, 32, 32);
    ok = WritePreviewPng(dir + "title_screen.png", screen) && ok;
    for (u32 n = 0; n < SOUND_EFFECT_COUNT; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "sd_%03u.wav", n);
        ok = datakit::WriteWavFile(dir + name, PcmBytes(SynthesiseEffect(n)), SOUND_RATE, 16) && ok;
    }
    std::vector<u8> smf = ComposeTitleMidi();
    std::ofstream midiFile(dir + "00.mid", std::ios::binary | std::ios::trunc);
    midiFile.write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
    ok = static_cast<bool>(midiFile) && ok;
    Canvas music(640, 480, Rgb(0x000000));
    DrawQuad(music, pictures[1], 0.0f, 0.25f, 0.625f, 0.25f, 160, 16, 320, 64);
    DrawQuad(music, PaintMusicRoomButtons(), 0.0f, 0.0f, 1.0f, 1.0f, 256, 176, 128, 128);
    ok = WritePreviewPng(dir + "music_room_header.png", music) && ok;
    Canvas pad(640, 480, Rgb(0x000000));
    DrawQuad(pad, pictures[1], 0.0f, 0.5f, 0.625f, 0.25f, 160, 16, 320, 64);
    ok = WritePreviewPng(dir + "controller_header.png", pad) && ok;
    ok = WriteFieldPreviews(dir) && ok;
    ok = WriteEffectPreviews(dir) && ok;
    ok = WriteMonsterPreviews(dir) && ok;
    return ok;
}

} // namespace mkdemo
