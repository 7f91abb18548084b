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

struct DataSetCheck {
    DataSetState state = DataSetState::Unstamped;
    // For Mixed: the first folder whose stamp differs from the first
    // stamped one's (other), or that has none (unstamped).
    const char* folder = nullptr;
    const char* other = nullptr;
    bool unstamped = false;
};

// The data folders, in the order their stamps are compared; the first is
// the one a set being moved in is marked in.
extern const char* const DATA_SET_FOLDERS[10];

// Reads the stamps under directory (the game's folder).
DataSetCheck CheckDataSet(const char* directory);
inline bool DataSetPlayable(const DataSetCheck& check) {
    return check.state == DataSetState::Whole || check.state == DataSetState::Unstamped;
}
