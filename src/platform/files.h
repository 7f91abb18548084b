// File handles, paths and the directory the game runs from.
//
// Files open with exclusive sharing: while one opener holds a file, any other
// open of it in this process fails; another process may read a file that is
// only being read, and may not open one that is being written. Paths may use '\\' as the
// separator; it is mapped to '/' and doubled separators are folded.
#pragma once

#include <string>

#include "types.h"

namespace platform {

struct FileHandle;

enum FileAccess : u32 { FILE_ACCESS_READ = 1, FILE_ACCESS_WRITE = 2 };

enum class FileDisposition {
    CreateAlways, // create or empty an existing file
    OpenExisting, // fail when the file does not exist
    OpenAlways,   // open, creating when missing
};

// Why the last OpenFile or CreateFileBeside failed.
enum class FileFailure : u8 {
    None,
    Missing,    // no such file, or no such folder on its path
    Denied,     // no permission, or a read-only file system
    NotRegular, // a folder, FIFO, device or socket: no file of the game is one
    InUse,      // held by another opener
    Other,
};
FileFailure LastFileFailure();
// The system's words for why the last failed call of this layer failed
// ("No space left on device"): an open, a create, a write, a flush or a
// rename; for a refusal of the layer's own (a FIFO under a file's name, a
// file another opener holds), words for that.
std::string LastFileFailureReason();

// Null on failure, with the reason in LastFileFailure. Only regular files
// open (a link to one opens that file), and the open never waits: a FIFO or
// a device under a data or save name is refused, not opened.
FileHandle* OpenFile(const char* path, u32 access, FileDisposition disposition);
// A new empty file named `stem`, fresh letters, then `ending` (its path in
// *made), for writing and, with FILE_ACCESS_READ, reading. It is created
// exclusively and through no link, so it is never a file or a link that was
// there before: a name that is taken makes the next fresh name be tried.
FileHandle* CreateFreshFile(const char* stem, const char* ending, u32 access, std::string* made);
// A new empty file for writing in the folder of `beside`, named after it
// with ".tmp-" and fresh letters, made as CreateFreshFile makes one. What
// earlier writes of `beside` left there goes first (RemoveLeftoversBeside).
FileHandle* CreateFileBeside(const char* beside, std::string* made);
// Removes the new files of writes of `path` that were cut off (the process
// killed between the create and the rename): the regular files in its
// folder named as CreateFileBeside names them for it, that no opener holds.
// A link, a folder or a device under such a name, and every other name, is
// left alone.
void RemoveLeftoversBeside(const char* path);
// Before a new file is renamed over `path`: the regular file now there is
// held as a writer holds it (*held; the caller closes it after the rename),
// so that no other opener has it meanwhile. Nothing there, or a link (which
// the rename replaces without following), holds nothing. False, with the
// reason in LastFileFailure, when the file is held elsewhere or the name
// shows a folder, FIFO or device.
bool HoldForReplacing(const char* path, FileHandle** held);
void CloseFile(FileHandle* file);

// One transfer; the result is the number of bytes moved (0 at end of file or
// on an error).
u32 ReadFile(FileHandle* file, void* buffer, u32 count);
u32 WriteFile(FileHandle* file, const void* data, u32 count);

bool SeekFile(FileHandle* file, i64 offset);
i64 TellFile(FileHandle* file);
i64 FileSize(FileHandle* file);
bool FlushFile(FileHandle* file);

bool DeleteFile(const char* path);
bool MakeDirectory(const char* path);
bool RemoveDirectory(const char* path);
// Replaces `to` with `from` in one step (same folder).
bool RenameFile(const char* from, const char* to);
bool FileExists(const char* path);
// Whether anything at all stands under the name: a file, a folder, a link
// (one that leads nowhere too), a FIFO or a device. A name that cannot be
// looked at counts as taken.
bool NameTaken(const char* path);
bool IsDirectory(const char* path);
// Whether a file can be made in the folder, found by making one and
// removing it again (permissions alone say nothing on a read-only mount).
bool CanWriteInDirectory(const char* path);

// The path as the file system sees it.
std::string MapPath(const char* path);

// The executable's directory with a trailing '/'. Tests point it at a
// temporary folder.
const char* ExeDirectory();
void SetExeDirectory(const char* directory);

// The executable's own path (for the single-instance lock name).
const char* ExePath();

// Directory search with '*' and '?' wildcards in the last path element.
struct FindHandle;
struct FoundFile {
    std::string name;
    bool isDirectory = false;
    u64 size = 0;
};
FindHandle* FindFirstFile(const char* pattern, FoundFile* found);
bool FindNextFile(FindHandle* find, FoundFile* found);
void FindClose(FindHandle* find);

// A lock held until the process ends or the lock is released; null when
// another process holds the lock of that name (*heldElsewhere is then true)
// or when no lock could be made at all (*heldElsewhere false). Its file
// goes when the lock is released.
struct ProcessLock;
ProcessLock* AcquireProcessLock(const char* name, bool* heldElsewhere = nullptr);
void ReleaseProcessLock(ProcessLock* lock);

// A fresh empty temporary directory (tests and tools).
std::string MakeTempDirectory(const char* prefix);
void RemoveTree(const char* path);

} // namespace platform
