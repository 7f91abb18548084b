#include "shell/data_set.h"

#include <cstring>

#include "base/file_stream.h"
#include "base/string_util.h"

const char* const DATA_SET_FOLDERS[10] = {"grp",     "polygon", "chara", "item",  "monster",
                                          "mon_pos", "map",     "event", "sound", "music"};

namespace {

constexpr u32 FOLDER_COUNT = sizeof(DATA_SET_FOLDERS) / sizeof(DATA_SET_FOLDERS[0]);
// The stamp's text as the builder writes it: an id of a few characters, or
// "moving in".
constexpr u32 STAMP_MAX = 64;
const char* const STAMP_NAME = "data_set.id";
const char* const MOVING_IN = "moving in";

struct Stamp {
    StampFault fault = StampFault::None; // None: text holds it
    char text[STAMP_MAX + 1] = {};
    u32 size = 0;
    bool Same(const Stamp& other) const {
        return fault == StampFault::None && other.fault == StampFault::None && size == other.size &&
               std::memcmp(text, other.text, size) == 0;
    }
};

// The file is opened only when it is a regular one (the platform refuses the
// rest without waiting on them), and read only when its size is one a stamp
// can have, so neither a FIFO nor a link to an endless device is read.
Stamp ReadStamp(const char* directory, const char* folder) {
    Stamp stamp;
    char path[PATH_BUFFER_SIZE];
    if (!FormatPath(path, sizeof(path), "%s\\%s\\%s", directory, folder, STAMP_NAME)) {
        stamp.fault = StampFault::Unreadable;
        return stamp;
    }
    FileStream file;
    if (!file.Open(path)) {
        switch (platform::LastFileFailure()) {
        case platform::FileFailure::Missing:
            stamp.fault = StampFault::Missing;
            break;
        case platform::FileFailure::NotRegular:
            stamp.fault = StampFault::NotAFile;
            break;
        default:
            stamp.fault = StampFault::Unreadable;
            break;
        }
        return stamp;
    }
    const i64 size = file.GetSize();
    if (size < 0) {
        stamp.fault = StampFault::Unreadable;
    } else if (size == 0) {
        stamp.fault = StampFault::Empty;
    } else if (size > STAMP_MAX) {
        stamp.fault = StampFault::TooLarge;
    } else {
        stamp.size = static_cast<u32>(size);
        if (file.ReadString(stamp.text, stamp.size) != stamp.size) stamp.fault = StampFault::Unreadable;
    }
    file.CloseRead();
    return stamp;
}

} // namespace

DataSetCheck CheckDataSet(const char* directory) {
    DataSetCheck check;
    Stamp stamps[FOLDER_COUNT];
    bool anyThere = false;
    for (u32 i = 0; i < FOLDER_COUNT; ++i) {
        stamps[i] = ReadStamp(directory, DATA_SET_FOLDERS[i]);
        const Stamp& stamp = stamps[i];
        if (stamp.fault == StampFault::None && stamp.size == std::strlen(MOVING_IN) &&
            std::memcmp(stamp.text, MOVING_IN, stamp.size) == 0) {
            check.state = DataSetState::MovingIn;
            return check;
        }
        anyThere = anyThere || stamp.fault != StampFault::Missing;
    }
    if (!anyThere) return check;
    // The set's id is the one most folders have (the first of those that
    // tie): one folder that went wrong is named, not the healthy ones that
    // disagree with it.
    i32 common = -1;
    u32 commonCount = 0;
    for (u32 i = 0; i < FOLDER_COUNT; ++i) {
        if (stamps[i].fault != StampFault::None) continue;
        u32 count = 0;
        for (u32 j = 0; j < FOLDER_COUNT; ++j)
            count += stamps[i].Same(stamps[j]) ? 1 : 0;
        if (count > commonCount) {
            common = static_cast<i32>(i);
            commonCount = count;
        }
    }
    for (u32 i = 0; i < FOLDER_COUNT; ++i) {
        const Stamp& stamp = stamps[i];
        if (common >= 0 && stamp.Same(stamps[common])) continue;
        // Beside only damaged stamps, a missing one is not what went wrong.
        if (common < 0 && stamp.fault == StampFault::Missing) continue;
        check.state = DataSetState::Mixed;
        check.folder = DATA_SET_FOLDERS[i];
        check.fault = stamp.fault == StampFault::None ? StampFault::Differs : stamp.fault;
        if (check.fault == StampFault::Differs || check.fault == StampFault::Missing)
            check.other = DATA_SET_FOLDERS[common];
        return check;
    }
    check.state = DataSetState::Whole;
    return check;
}
