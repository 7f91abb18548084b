// Whether the data folders beside the game hold one build's set. The demo
// data builder stamps every data folder of a set with one id (in
// "data_set.id") and, while it moves a set in over an old one, says so in
// the first folder's stamp, so a set left part old and part new is refused
// rather than played.
#pragma once

#include "types.h"

enum class DataSetState : u8 {
    Whole,     // every data folder stamped with one id
    Unstamped, // no folder stamped: a set made by hand, taken as it is
    MovingIn,  // a build stopped while it moved its set in
    Mixed,     // stamps that differ, or a folder without one
};

// What is wrong with the stamp of the folder a Mixed set is refused on.
enum class StampFault : u8 {
    None,
    Missing,    // the folder has none, the others have one
    Empty,      // a file with nothing in it
    TooLarge,   // longer than any id the builder writes
    NotAFile,   // a folder, FIFO, device or socket at the stamp's name
    Unreadable, // no permission, or the read failed
    Differs,    // another id than most folders have
};

struct DataSetCheck {
    DataSetState state = DataSetState::Unstamped;
    // For Mixed: the first folder whose stamp is not the one most folders
    // have, what is wrong with it, and (for Missing and Differs) the first
    // folder that has the stamp most have.
    const char* folder = nullptr;
    const char* other = nullptr;
    StampFault fault = StampFault::None;
};

// The data folders, in the order their stamps are compared; the first is
// the one a set being moved in is marked in.
extern const char* const DATA_SET_FOLDERS[10];

// Reads the stamps under directory (the game's folder). A stamp that is not
// a regular file is never opened for reading, so a FIFO or a device there
// neither blocks the start nor is read for ever.
DataSetCheck CheckDataSet(const char* directory);
inline bool DataSetPlayable(const DataSetCheck& check) {
    return check.state == DataSetState::Whole || check.state == DataSetState::Unstamped;
}
