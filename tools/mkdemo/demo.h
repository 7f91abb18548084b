// The demo data set, written into the game's folder.
#pragma once

#include <string>

namespace mkdemo {

// The data folders the game reads, beside the executable.
extern const char* const DATA_FOLDERS[10];
// The identity file's name and its exact content (no line end).
extern const char* const IDENTITY_FILE_NAME;
extern const char* const IDENTITY_FILE_TEXT;

// Writes everything into gameDir (created when missing). False, with the
// reason on stderr, when anything could not be written.
bool WriteDemoData(const std::string& gameDir);
// PNG copies of the pictures, to look at them.
bool WritePreviews(const std::string& folder);

} // namespace mkdemo
