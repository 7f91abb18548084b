#include "shell/data_set.h"

#include <cstring>

#include "base/file_stream.h"
#include "base/string_util.h"

const char* const DATA_SET_FOLDERS[10] = {"grp",     "polygon", "chara", "item",  "monster",
                                          "mon_pos", "map",     "event", "sound", "music"};

namespace {

// The stamp's text as the builder writes it: an id of a few characters, or
// "moving in".
constexpr u32 STAMP_MAX = 64;
const char* const STAMP_NAME = "data_set.id";
const char* const MOVING_IN = "moving in";

enum class Stamp : u8 { None, Text, Unreadable };

// None when the folder or its stamp is missing. A stamp that is there but
// cannot be read (no permission, not a file, too long) stamps the folder
// with nothing any other folder has.
Stamp ReadStamp(const char* directory, const char* folder, char* text) {
    text[0] = 0;
    char path[PATH_BUFFER_SIZE];
    if (!FormatPath(path, sizeof(path), "%s\\%s\\%s", directory, folder, STAMP_NAME))
        return Stamp::Unreadable;
    FileStream file;
    if (!file.Open(path))
        return platform::LastFileFailure() == platform::FileFailure::Missing ? Stamp::None
                                                                             : Stamp::Unreadable;
    i64 size = file.GetSize();
    bool ok = size > 0 && size <= STAMP_MAX &&
              file.ReadString(text, static_cast<u32>(size)) == static_cast<u32>(size);
    file.CloseRead();
    return ok ? Stamp::Text : Stamp::Unreadable;
}

} // namespace

DataSetCheck CheckDataSet(const char* directory) {
    DataSetCheck check;
    char first[STAMP_MAX + 1] = {};
    char text[STAMP_MAX + 1] = {};
    const char* stamped = nullptr; // the first folder with a stamp
    const char* lacking = nullptr; // the first folder without one
    for (const char* folder : DATA_SET_FOLDERS) {
        Stamp stamp = ReadStamp(directory, folder, text);
        if (stamp == Stamp::Text && std::strcmp(text, MOVING_IN) == 0) {
            check.state = DataSetState::MovingIn;
            return check;
        }
        if (stamp == Stamp::None) {
            if (!lacking) lacking = folder;
            continue;
        }
        if (!stamped) {
            stamped = folder;
            if (stamp == Stamp::Text) std::memcpy(first, text, sizeof first);
            continue;
        }
        // An unreadable stamp matches nothing, not even another one.
        bool same = stamp == Stamp::Text && first[0] != 0 && std::strcmp(text, first) == 0;
        if (!same && check.state != DataSetState::Mixed) {
            check.state = DataSetState::Mixed;
            check.folder = folder;
            check.other = stamped;
        }
    }
    if (!stamped) return check;
    if (check.state == DataSetState::Mixed) return check;
    if (lacking) {
        check.state = DataSetState::Mixed;
        check.folder = lacking;
        check.other = stamped;
        check.unstamped = true;
        return check;
    }
    check.state = DataSetState::Whole;
    return check;
}
