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

// One change made to the game folder while a set is moved in, kept so that
// a set that cannot be moved in whole is taken out again.
struct Change {
    enum Kind { FOLDER_MADE, FILE_ADDED, FILE_REPLACED } kind;
    std::filesystem::path target;
    std::filesystem::path kept; // the old file, for FILE_REPLACED
};

// Takes the changes back, the last first: every replaced file gets its old
// inode again (its bytes, its time), every added file and folder goes.
bool UndoChanges(const std::vector<Change>& changes) {
    namespace fs = std::filesystem;
    bool ok = true;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        std::error_code ec;
        if (it->kind == Change::FILE_REPLACED)
            fs::rename(it->kept, it->target, ec);
        else
            fs::remove(it->target, ec);
        if (ec) {
            std::fprintf(stderr, "mkdemo: cannot put %s back as it was: %s\n", it->target.string().c_str(),
                         ec.message().c_str());
            ok = false;
        }
    }
    if (!ok) std::fprintf(stderr, "mkdemo: the data set is now part old, part new: build it again\n");
    return ok;
}

// Moves the staged file over target, keeping the old one in kept. False when
// target is left as it was.
bool MoveFileIn(const std::filesystem::path& staged, const std::filesystem::path& target,
                const std::filesystem::path& kept, std::vector<Change>& changes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(target, ec);
    if (status.type() == fs::file_type::not_found) {
        fs::rename(staged, target, ec);
        if (ec) {
            std::fprintf(stderr, "mkdemo: cannot move %s into place: %s\n", target.string().c_str(),
                         ec.message().c_str());
            return false;
        }
        changes.push_back({Change::FILE_ADDED, target, {}});
        return true;
    }
    // A folder (or anything else but a file) in the way is not a file
    // mkdemo wrote: it is left alone, and the set is not moved in.
    if (ec || (status.type() != fs::file_type::regular && status.type() != fs::file_type::symlink)) {
        std::fprintf(stderr, "mkdemo: %s is in the way of a data file\n", target.string().c_str());
        return false;
    }
    fs::create_directories(kept.parent_path(), ec);
    // A second link keeps the old file in place until the new one replaces
    // it in one rename; where links are refused, it is moved aside instead.
    bool movedAside = false;
    fs::create_hard_link(target, kept, ec);
    if (ec) {
        fs::rename(target, kept, ec);
        if (ec) {
            std::fprintf(stderr, "mkdemo: cannot replace %s: %s\n", target.string().c_str(),
                         ec.message().c_str());
            return false;
        }
        movedAside = true;
    }
    fs::rename(staged, target, ec);
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot move %s into place: %s\n", target.string().c_str(),
                     ec.message().c_str());
        if (movedAside) {
            // Recorded, so that undoing the set puts it back if this fails.
            changes.push_back({Change::FILE_REPLACED, target, kept});
            std::error_code back;
            fs::rename(kept, target, back);
            if (!back) changes.pop_back();
        }
        return false;
    }
    changes.push_back({Change::FILE_REPLACED, target, kept});
    return true;
}

// Moves each staged file whose bytes differ from the one in dir over it, in
// one rename: a game reading from dir meanwhile opens either the whole old
// file or the whole new one, and a file that did not change is not touched
// (its time stays). The old files are kept under keep until every file is
// in; if one cannot be moved in, the ones moved before are taken out again,
// so that a build that fails leaves the game the old set whole, not one
// part old and part new. Files dir
// holds that the staging folder has not are left as they are, as every
// build before left them.
bool MoveChangedFiles(const std::string& staging, const std::string& keep, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // In name order, so that a folder comes before what it holds.
    std::vector<fs::path> staged;
    for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
        staged.push_back(fs::relative(it->path(), staging));
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot read the staging folder %s\n", staging.c_str());
        return false;
    }
    std::sort(staged.begin(), staged.end());
    std::vector<Change> changes;
    for (const fs::path& name : staged) {
        fs::path from = fs::path(staging) / name, target = fs::path(dir) / name;
        bool ok = true;
        if (fs::is_directory(fs::symlink_status(from, ec))) {
            if (!fs::is_directory(target, ec)) {
                ok = fs::create_directory(target, ec) && !ec;
                if (ok)
                    changes.push_back({Change::FOLDER_MADE, target, {}});
                else
                    std::fprintf(stderr, "mkdemo: cannot create the folder %s\n", target.string().c_str());
            }
        } else if (!SameBytes(from, target)) {
            ok = MoveFileIn(from, target, fs::path(keep) / name, changes);
        }
        if (!ok) {
            if (UndoChanges(changes))
                std::fprintf(stderr,
                             "mkdemo: the data set was not moved in; the game keeps the one it had\n");
            return false;
        }
    }
    return true;
}

// Clears whatever is at path (a folder left by a run that died, a file, a
// link) without following a link, then makes an empty folder of its own
// there.
bool FreshFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!ec && fs::create_directory(path, ec) && !ec) return true;
    std::fprintf(stderr, "mkdemo: cannot clear the staging folder %s\n", path.c_str());
    return false;
}

} // namespace

bool WriteDemoData(const std::string& gameDir) {
    std::string dir = WithSlash(gameDir);
    if (dir.empty() || !MakeFolder(dir)) return false;
    // Staged inside the game folder, so that moving a file into place is a
    // rename on the same file system; left over only by a run that died, and
    // cleared by the next. Named without a trailing slash, so that a link
    // there is cleared, not the folder it points to.
    std::string staging = dir + STAGING_FOLDER_NAME;
    std::string fresh = staging + "/new/", keep = staging + "/old/";
    bool ok = FreshFolder(staging) && MakeFolder(fresh) && MakeFolder(keep);
    // A set that could not be written whole is not moved in at all: the
    // game keeps the one it has.
    ok = ok && WriteDemoFiles(fresh) && MoveChangedFiles(fresh, keep, dir);
    std::error_code ec;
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
