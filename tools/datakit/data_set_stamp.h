// The stamp a data set carries in each of its folders: one id for the whole
// set, so that the game can refuse a set whose folders come from different
// builds, or whose move into place stopped part-way, instead of playing it.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace datakit {

// The stamp's name in each data folder. Its text is the set's id, no line
// end; the game reads it back at start-up.
extern const char* const DATA_SET_STAMP_NAME;
// What a stamp says while a set is being moved in over the old one: a set
// with it is refused until the move ends and puts the id there.
extern const char* const MOVING_IN_STAMP_TEXT;

// The id of the files in these folders of dir (ending with '/'): their
// names and bytes, stamps left out, hashed, so that the same files give the
// same id on every build and a rebuild that changes nothing rewrites no
// stamp. Empty when a file cannot be read.
std::string DataSetId(const std::string& dir, const std::vector<std::string>& folders);
// The bytes of the file at path hashed as DataSetId hashes them, and its
// size: what tells a file from the one a build wrote there. False when it
// cannot be read to its end.
bool FileDigest(const std::string& path, u64& digest, u64& size);
// Writes a stamp's text (no line end) at path.
bool WriteStampFile(const std::string& path, const std::string& text);
// Writes text as the stamp of each of these folders of dir (made when
// missing).
bool WriteDataSetStamps(const std::string& dir, const std::vector<std::string>& folders,
                        const std::string& text);

} // namespace datakit
