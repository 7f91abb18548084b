#include "mkdemo/demo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "datakit/data_set_stamp.h"
#include "datakit/sound_writer.h"
#include "datakit/write_failure.h"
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
const char* const SET_LIST_NAME = ".mkdemo-files";

namespace {

std::string WithSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + '/';
}

// ": No space left on device" for an error code that says anything.
std::string Because(const std::error_code& ec) {
    return ec ? ": " + ec.message() : std::string();
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::error_code is;
    if (std::filesystem::is_directory(path, is)) return true;
    std::fprintf(stderr, "mkdemo: cannot create the folder %s%s\n", path.c_str(),
                 Because(ec ? ec : is).c_str());
    return false;
}

// What the first file that could not be written says, after "... could not
// be written": the system's reason and the file (named inside the staged
// set), or nothing when the writer refused its data without a call failing.
std::string FailureOf(const std::string& staged) {
    const datakit::WriteFailure* failure = datakit::FirstWriteFailure();
    if (!failure) return {};
    std::string reason = datakit::FailureReason(*failure);
    if (reason.empty()) return {};
    std::string name = failure->path;
    if (name.compare(0, staged.size(), staged) == 0) name.erase(0, staged.size());
    return ": " + reason + " (" + name + ")";
}

// One part of the set and the words for it in a message.
struct Part {
    const char* what;
    bool (*write)(const std::string& dir);
};

bool WriteIdentityFile(const std::string& dir) {
    return datakit::WriteStampFile(dir + IDENTITY_FILE_NAME, IDENTITY_FILE_TEXT);
}

const Part PARTS[] = {
    {"Vostrelane.vls", WriteIdentityFile},
    {"the sound effects", WriteSoundEffects},
    {"the title music", WriteTitleMusic},
    {"the title pictures", WriteTitleImages},
    {"the screens' marks and gauges", WriteScreenImages},
    {"the music room's buttons", WriteRoomImages},
    {"the field's pictures, models or sprite sheets", WriteFieldArt},
    {"the battles' arena, sheets, monsters, effects or music", WriteBattleWorld},
    {"the maps, scripts or map music", WriteFieldWorld},
    {"the staff roll's credits", WriteEndingWorld},
    {"the party's character or item files", WritePartyData},
};

std::vector<std::string> DataFolders() {
    return std::vector<std::string>(std::begin(DATA_FOLDERS), std::end(DATA_FOLDERS));
}

// One line of the set's list: the digest and size of a file's bytes, then
// its name under the game folder.
std::string ListLine(u64 digest, u64 size, const std::string& name) {
    char head[48];
    std::snprintf(head, sizeof head, "%016llx %llu ", static_cast<unsigned long long>(digest),
                  static_cast<unsigned long long>(size));
    return head + name + "\n";
}

const char* const LIST_END = "end\n";

// The list of every file staged in dir, in name order.
bool WriteSetList(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
    if (ec) {
        std::fprintf(stderr, "mkdemo: the staged set in %s could not be listed%s\n", dir.c_str(),
                     Because(ec).c_str());
        return false;
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) {
        u64 digest = 0, size = 0;
        if (!datakit::FileDigest(dir + name, digest, size)) {
            std::fprintf(stderr, "mkdemo: the staged file %s%s could not be read back to list it\n",
                         dir.c_str(), name.c_str());
            return false;
        }
        list += ListLine(digest, size, name);
    }
    // A list cut short at a line's end still reads: without this last
    // line it reads as damaged, not as a list of fewer files.
    list += LIST_END;
    datakit::ClearWriteFailure();
    if (datakit::WriteStampFile(dir + SET_LIST_NAME, list)) return true;
    std::fprintf(stderr, "mkdemo: the list of the set's files could not be written%s\n",
                 FailureOf(dir).c_str());
    return false;
}

// Every file of the data set, written into dir (which ends with '/'), the
// stamps of its folders last but the list: they name the set the files make,
// the list every file with its bytes.
bool WriteDemoFiles(const std::string& dir) {
    for (const char* folder : DATA_FOLDERS) {
        if (!MakeFolder(dir + folder)) return false;
    }
    bool ok = true;
    for (const Part& part : PARTS) {
        datakit::ClearWriteFailure();
        if (part.write(dir)) continue;
        std::fprintf(stderr, "mkdemo: %s could not be written%s\n", part.what, FailureOf(dir).c_str());
        ok = false;
    }
    if (!ok) return false;
    std::string id = datakit::DataSetId(dir, DataFolders());
    if (id.empty()) {
        std::fprintf(stderr, "mkdemo: the staged set in %s could not be read back to stamp it\n",
                     dir.c_str());
        return false;
    }
    datakit::ClearWriteFailure();
    if (!datakit::WriteDataSetStamps(dir, DataFolders(), id)) {
        std::fprintf(stderr, "mkdemo: the stamps of the set could not be written%s\n",
                     FailureOf(dir).c_str());
        return false;
    }
    return WriteSetList(dir);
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
// inode again (its bytes, its time), every added file and folder goes. The
// first folder's stamp, the first change of a move, is put back last, so a
// run that dies here leaves a set the game refuses, not one it plays.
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
    if (!ok)
        std::fprintf(stderr, "mkdemo: the data set is now part old, part new, and the game refuses it: build "
                             "it again\n");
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

// Clears whatever is at path (a folder left by a run that died, a file, a
// link) without following a link, then makes an empty folder of its own
// there.
bool FreshFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot clear the staging folder %s%s\n", path.c_str(),
                     Because(ec).c_str());
        return false;
    }
    if (fs::create_directory(path, ec) && !ec) return true;
    std::fprintf(stderr, "mkdemo: cannot make the staging folder %s%s\n", path.c_str(), Because(ec).c_str());
    return false;
}

} // namespace

bool MoveSetIn(const std::string& fresh, const std::string& keep, const std::string& gameDir,
               const MoveWatcher& watcher) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // In name order, so that a folder comes before what it holds.
    std::vector<fs::path> staged;
    for (fs::recursive_directory_iterator it(fresh, ec), end; !ec && it != end; it.increment(ec))
        staged.push_back(fs::relative(it->path(), fresh));
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot read the staging folder %s: %s\n", fresh.c_str(),
                     ec.message().c_str());
        return false;
    }
    std::sort(staged.begin(), staged.end());
    u32 made = 0;
    auto changed = [&] {
        ++made;
        if (watcher) watcher(made);
    };
    std::vector<Change> changes;
    auto refused = [&] {
        if (UndoChanges(changes))
            std::fprintf(stderr, "mkdemo: the data set was not moved in; the game keeps the one it had\n");
        return false;
    };
    const fs::path lead = fs::path(DATA_FOLDERS[0]) / datakit::DATA_SET_STAMP_NAME;
    std::vector<fs::path> files;
    for (const fs::path& name : staged) {
        fs::path from = fs::path(fresh) / name, target = fs::path(gameDir) / name;
        if (fs::is_directory(fs::symlink_status(from, ec))) {
            if (fs::is_directory(target, ec)) continue;
            if (!fs::create_directory(target, ec) || ec) {
                std::fprintf(stderr, "mkdemo: cannot create the folder %s%s\n", target.string().c_str(),
                             Because(ec).c_str());
                return refused();
            }
            changes.push_back({Change::FOLDER_MADE, target, {}});
            changed();
        } else if (name != lead && !SameBytes(from, target)) {
            files.push_back(name);
        }
    }
    const fs::path leadTarget = fs::path(gameDir) / lead, leadKept = fs::path(keep) / lead;
    const bool leadSame = SameBytes(fs::path(fresh) / lead, leadTarget);
    if (files.empty() && leadSame) return true;
    // The first folder's stamp says the set is being moved in before any
    // file of it is: from this rename to the last one a run that dies
    // leaves a set the game refuses (and says to build again), never one
    // part old and part new that it would play.
    const fs::path marker = fs::path(keep) / datakit::DATA_SET_STAMP_NAME;
    datakit::ClearWriteFailure();
    if (!datakit::WriteStampFile(marker.string(), datakit::MOVING_IN_STAMP_TEXT)) {
        std::fprintf(stderr, "mkdemo: cannot write %s%s\n", marker.string().c_str(), FailureOf("").c_str());
        return refused();
    }
    if (!MoveFileIn(marker, leadTarget, leadKept, changes)) return refused();
    changed();
    for (const fs::path& name : files) {
        if (!MoveFileIn(fs::path(fresh) / name, fs::path(gameDir) / name, fs::path(keep) / name, changes))
            return refused();
        changed();
    }
    // The stamp of the new set, the one rename that makes it whole; an
    // unchanged stamp gets its old inode back, and its time.
    fs::rename(leadSame ? leadKept : fs::path(fresh) / lead, leadTarget, ec);
    if (ec) {
        std::fprintf(stderr, "mkdemo: cannot move %s into place: %s\n", leadTarget.string().c_str(),
                     ec.message().c_str());
        return refused();
    }
    changed();
    return true;
}

bool WriteDemoData(const std::string& gameDir) {
    std::string dir = WithSlash(gameDir);
    if (dir.empty() || !MakeFolder(dir)) return false;
    std::error_code ec;
    const bool hadSet = std::filesystem::exists(dir + IDENTITY_FILE_NAME, ec);
    // Staged inside the game folder, so that moving a file into place is a
    // rename on the same file system; left over only by a run that died, and
    // cleared by the next. Named without a trailing slash, so that a link
    // there is cleared, not the folder it points to.
    std::string staging = dir + STAGING_FOLDER_NAME;
    std::string fresh = staging + "/new/", keep = staging + "/old/";
    // A set that could not be written whole is not moved in at all: the
    // game keeps the one it has.
    bool ok = FreshFolder(staging) && MakeFolder(fresh) && MakeFolder(keep) && WriteDemoFiles(fresh);
    if (!ok) {
        if (hadSet)
            std::fprintf(stderr, "mkdemo: nothing was moved in; the old data set in %s was kept as it was\n",
                         dir.c_str());
        else
            std::fprintf(stderr, "mkdemo: nothing was moved in; %s has no data set yet\n", dir.c_str());
    }
    ok = ok && MoveSetIn(fresh, keep, dir);
    std::filesystem::remove_all(staging, ec);
    return ok;
}

bool SetIsWhole(const std::string& gameDir, std::string* why) {
    namespace fs = std::filesystem;
    const std::string dir = WithSlash(gameDir);
    std::string said;
    std::string& reason = why ? *why : said;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(dir + SET_LIST_NAME, ec))) {
        reason = std::string("the list of the set's files, ") + SET_LIST_NAME + ", is missing";
        return false;
    }
    std::ifstream in(dir + SET_LIST_NAME, std::ios::binary);
    std::string line;
    u32 files = 0;
    bool ended = false, past = false;
    while (std::getline(in, line)) {
        if (ended) {
            past = true;
            break;
        }
        if (line + "\n" == LIST_END) {
            ended = true;
            continue;
        }
        // "<16 hex digits> <size> <name>", the name inside the game folder.
        const size_t gap = line.find(' ', 17);
        unsigned long long digest = 0, size = 0;
        char* end = nullptr;
        bool parsed =
            line.size() > 17 && line[16] == ' ' && gap != std::string::npos && gap + 1 < line.size();
        if (parsed) {
            digest = std::strtoull(line.c_str(), &end, 16);
            parsed = end == line.c_str() + 16;
        }
        if (parsed) {
            size = std::strtoull(line.c_str() + 17, &end, 10);
            parsed = end == line.c_str() + gap && line[17] >= '0' && line[17] <= '9';
        }
        const fs::path name = fs::path(line.substr(gap == std::string::npos ? 0 : gap + 1));
        if (parsed) {
            parsed = name.is_relative() && !name.empty();
            for (const fs::path& part : name)
                parsed = parsed && part != ".." && part != ".";
        }
        if (!parsed) {
            reason = std::string("the list of the set's files, ") + SET_LIST_NAME + ", is damaged";
            return false;
        }
        ++files;
        const std::string path = dir + name.string();
        fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) {
            reason = name.string() + " is missing";
            return false;
        }
        u64 hadDigest = 0, hadSize = 0;
        if (status.type() != fs::file_type::regular) {
            reason = name.string() + " is not a file";
            return false;
        }
        if (fs::file_size(path, ec) != size || ec || !datakit::FileDigest(path, hadDigest, hadSize) ||
            hadDigest != digest || hadSize != size) {
            reason = name.string() + " is not as the build wrote it";
            return false;
        }
    }
    if (in.bad() || past || files == 0 || !ended) {
        reason = std::string("the list of the set's files, ") + SET_LIST_NAME + ", is damaged";
        return false;
    }
    return true;
}

bool RepairDemoData(const std::string& gameDir) {
    std::string why;
    if (SetIsWhole(gameDir, &why)) return true;
    std::fprintf(stderr, "mkdemo: the data set in %s is not whole (%s): writing it again\n", gameDir.c_str(),
                 why.c_str());
    return WriteDemoData(gameDir);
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
