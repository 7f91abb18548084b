// The demo data set, written into the game's folder.
#pragma once

#include <string>

namespace mkdemo {

// The data folders the game reads, beside the executable.
extern const char* const DATA_FOLDERS[10];
// The identity file's name and its exact content (no line end).
extern const char* const IDENTITY_FILE_NAME;
extern const char* const IDENTITY_FILE_TEXT;
// The folder inside the game's folder the data set is written into before
// the files that changed are moved into place. Whatever is at that name when
// a build starts is cleared, a link without following it.
extern const char* const STAGING_FOLDER_NAME;

// Writes everything into gameDir (created when missing): the whole set into
// a staging folder first, then each file whose bytes changed moved over the
// old one, so an unchanged file is never touched and a game running from
// gameDir never reads a file half written. False, with the reason on
// stderr, when anything could not be written (and then nothing is moved) or
// a file could not be moved in (and then the files moved before it are put
// back as they were).
bool WriteDemoData(const std::string& gameDir);
// PNG copies of the pictures, to look at them.
bool WritePreviews(const std::string& folder);

} // namespace mkdemo
