// The demo data set, written into the game's folder.
#pragma once

#include <functional>
#include <string>

#include "types.h"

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

// The list of the files a build moved into the game folder, each with its
// size and the digest of its bytes, kept in that folder: what tells a set
// left as it was built from one a hand, a disk or a stopped build changed.
extern const char* const SET_LIST_NAME;

// Writes everything into gameDir (created when missing): the whole set into
// a staging folder first, every data folder stamped with the set's id, then
// moved in as MoveSetIn moves it. False, with the reason on stderr (the
// system's words for it) and what the game folder was left with, when
// anything could not be written (and then nothing is moved) or a file could
// not be moved in (and then the files moved before it are put back as they
// were).
bool WriteDemoData(const std::string& gameDir);

// Whether gameDir holds every file its list names as the build wrote it: a
// regular file of its size and bytes. When not, why in *why (the first file
// that is not, or that the list is missing or damaged). Files the list does
// not name (the player's saves, the settings) are not looked at.
bool SetIsWhole(const std::string& gameDir, std::string* why);
// Writes the set as WriteDemoData does when SetIsWhole says gameDir's is not
// whole, saying why on stderr; else changes nothing. What every build runs,
// so that whatever happened to the folder since the last one, building again
// makes the set whole.
bool RepairDemoData(const std::string& gameDir);

// Called after each change a move makes to the game folder (a folder made,
// a file renamed in), with the number made so far: a test stops the move
// there, as a kill would.
using MoveWatcher = std::function<void(u32 changes)>;
// Moves the set staged in fresh (stamped, ending with '/') into gameDir,
// keeping the old files under keep (on the same file system) until the
// move ends. Each file whose bytes changed is renamed over the old one: a
// game reading from gameDir meanwhile opens either the whole old file or
// the whole new one, and a file that did not change is not touched (its
// time stays). The first folder's stamp says "moving in" from the first
// rename to the last, which puts the new stamp there, so a move that dies
// part-way leaves a set the game refuses, not one it plays. If a file
// cannot be moved in, the ones moved before are taken out again and the
// game keeps the old set whole. Files gameDir holds that fresh has not are
// left as they are, as every build before left them.
bool MoveSetIn(const std::string& fresh, const std::string& keep, const std::string& gameDir,
               const MoveWatcher& watcher = {});
// PNG copies of the pictures, to look at them.
bool WritePreviews(const std::string& folder);

} // namespace mkdemo
