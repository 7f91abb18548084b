#include "platform/files.h"

#include "platform/files_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fnmatch.h>
#include <set>
#include <utility>
#include <vector>

namespace platform {

struct FileHandle {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

namespace {

// The files this process holds open, by identity (a path can name one file
// in many ways). Only the game's thread opens files.
std::set<std::pair<dev_t, ino_t>>& HeldFiles() {
    static std::set<std::pair<dev_t, ino_t>> held;
    return held;
}

} // namespace

std::string MapPath(const char* path) {
    std::string out;
    if (!path) return out;
    for (const char* p = path; *p; ++p) {
        char c = (*p == '\\') ? '/' : *p;
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

namespace {

FileFailure lastFailure = FileFailure::None;
std::string lastReason;

// The words for a refusal of this layer's own, which no call of the system
// gave.
const char* WordsFor(FileFailure why) {
    switch (why) {
    case FileFailure::None:
        return "";
    case FileFailure::Missing:
        return "no such file or folder";
    case FileFailure::Denied:
        return "permission denied";
    case FileFailure::NotRegular:
        return "not a regular file";
    case FileFailure::InUse:
        return "in use by another opener";
    case FileFailure::Other:
        break;
    }
    return "refused";
}

void NoteReason(int error) {
    lastReason = std::strerror(error);
}

FileHandle* Fail(FileFailure why, int error = 0) {
    lastFailure = why;
    lastReason = error ? std::strerror(error) : WordsFor(why);
    return nullptr;
}

bool Refuse(FileFailure why, int error = 0) {
    Fail(why, error);
    return false;
}

FileFailure FailureOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileFailure::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileFailure::Denied;
    case EISDIR:
    case ENXIO: // a FIFO without a reader, opened for writing
    case ELOOP: // a link where none may be
        return FileFailure::NotRegular;
    case EWOULDBLOCK:
        return FileFailure::InUse;
    default:
        return FileFailure::Other;
    }
}

// The checks every new descriptor passes before it becomes a handle; on
// failure the descriptor is closed.
FileHandle* Adopt(int fd, bool writes, bool truncate) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(FileFailure::NotRegular);
    }
    // Opened without waiting; from here on reads and writes wait as usual.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Fail(FileFailure::Other);
    }
    // Exclusive sharing inside the process. Between processes a writer
    // excludes everyone, but readers share: several copies of the game under
    // test read one data folder at once, and none of them may see a data
    // file vanish because another is reading it. An existing file is emptied
    // only once it is ours.
    std::pair<dev_t, ino_t> identity{st.st_dev, st.st_ino};
    if (HeldFiles().count(identity) || flock(fd, (writes ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return Fail(FileFailure::InUse);
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        int error = errno;
        ::close(fd);
        return Fail(FailureOf(error), error);
    }
    auto* handle = new FileHandle;
    handle->fd = fd;
    handle->device = st.st_dev;
    handle->inode = st.st_ino;
    HeldFiles().insert(identity);
    lastFailure = FileFailure::None;
    return handle;
}

FreshNameSource& TestNameSource() {
    static FreshNameSource source;
    return source;
}

constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t FRESH_LETTER_COUNT = 10;
constexpr char BESIDE_MARK[] = ".tmp-";

// Letters for temporary names; not the game's rand, which replays own.
void AppendFreshLetters(std::string* name) {
    if (TestNameSource()) {
        *name += TestNameSource()();
        return;
    }
    u8 bytes[FRESH_LETTER_COUNT] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's source the names are only less varied; the
        // exclusive create still refuses anything already there.
        static u64 counter = 0;
        u64 seed = static_cast<u64>(::getpid()) * 0x9E3779B97F4A7C15ull + ++counter +
                   static_cast<u64>(std::time(nullptr));
        for (u8& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<u8>(seed >> 56);
        }
    }
    for (u8 b : bytes)
        name->push_back(LETTERS[b % (sizeof LETTERS - 1)]);
}

// Whether `entry` is a name CreateFileBeside gives a new file for the file
// named `base`: the mark, then exactly the fresh letters it draws.
bool IsBesideName(const std::string& entry, const std::string& base) {
    const size_t stem = base.size() + sizeof BESIDE_MARK - 1;
    if (entry.size() != stem + FRESH_LETTER_COUNT || entry.compare(0, base.size(), base) != 0 ||
        entry.compare(base.size(), sizeof BESIDE_MARK - 1, BESIDE_MARK) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(stem), entry.end(),
                       [](char c) { return c && std::strchr(LETTERS, c); });
}

} // namespace

FileFailure LastFileFailure() {
    return lastFailure;
}

std::string LastFileFailureReason() {
    return lastReason;
}

FileHandle* OpenFile(const char* path, u32 access, FileDisposition disposition) {
    if (!path || !*path || access == 0) return Fail(FileFailure::Other);
    std::string mapped = MapPath(path);
    // A name that already shows something other than a regular file is not
    // opened at all: opening a device can act on it.
    struct stat named {};
    if (::stat(mapped.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return Fail(FileFailure::NotRegular);
    // A FIFO put in the file's place meanwhile would hold the open (and the
    // game) until a writer came; without waiting it opens and is refused.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if ((access & FILE_ACCESS_READ) && (access & FILE_ACCESS_WRITE))
        flags |= O_RDWR;
    else if (access & FILE_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (disposition != FileDisposition::OpenExisting) flags |= O_CREAT;
    int fd = ::open(mapped.c_str(), flags, 0644);
    if (fd < 0) return Fail(FailureOf(errno), errno);
    return Adopt(fd, (access & FILE_ACCESS_WRITE) != 0, disposition == FileDisposition::CreateAlways);
}

FileHandle* CreateFreshFile(const char* stem, const char* ending, u32 access, std::string* made) {
    if (!stem || !*stem || !ending || !made || !(access & FILE_ACCESS_WRITE)) return Fail(FileFailure::Other);
    const std::string base = MapPath(stem);
    int mode = (access & FILE_ACCESS_READ) ? O_RDWR : O_WRONLY;
    // The exclusive create of a fresh name: a link or file someone laid
    // under the name beforehand makes the create fail (and the next name is
    // tried) instead of being written through.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = base;
        AppendFreshLetters(&name);
        name += ending;
        int fd = ::open(name.c_str(), mode | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fail(FailureOf(errno), errno);
        }
        FileHandle* handle = Adopt(fd, true, false);
        if (!handle) {
            // Adopt has said why.
            ::unlink(name.c_str());
            return nullptr;
        }
        *made = name;
        return handle;
    }
    return Fail(FileFailure::InUse);
}

FileHandle* CreateFileBeside(const char* beside, std::string* made) {
    if (!beside || !*beside) return Fail(FileFailure::Other);
    RemoveLeftoversBeside(beside);
    return CreateFreshFile((std::string(beside) + BESIDE_MARK).c_str(), "", FILE_ACCESS_WRITE, made);
}

void RemoveLeftoversBeside(const char* path) {
    if (!path || !*path) return;
    const std::string mapped = MapPath(path);
    const size_t slash = mapped.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : mapped.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
    if (base.empty()) return;
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    // Listed first, removed after: a folder changed while it is read may
    // skip or repeat a name.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        if (IsBesideName(entry->d_name, base)) names.push_back(entry->d_name);
    for (const std::string& name : names) {
        // Only a regular file is one the writer made: a link under the name
        // is never followed, a folder or device never touched. Every look
        // is inside the folder opened above, whatever the name holds.
        struct stat named {};
        if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        // A writer holds its new file locked until the rename: one held, in
        // this process or another, is still being written.
        struct stat opened {};
        struct stat again {};
        bool leftover = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                        !HeldFiles().count({opened.st_dev, opened.st_ino}) &&
                        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        ::fstatat(folderFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                        again.st_dev == opened.st_dev && again.st_ino == opened.st_ino;
        if (leftover) ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool HoldForReplacing(const char* path, FileHandle** held) {
    if (!path || !*path || !held) return Refuse(FileFailure::Other);
    *held = nullptr;
    lastFailure = FileFailure::None;
    std::string mapped = MapPath(path);
    struct stat named {};
    if (::lstat(mapped.c_str(), &named) != 0) return errno == ENOENT || Refuse(FailureOf(errno), errno);
    // The rename replaces a link itself, never what it leads to.
    if (S_ISLNK(named.st_mode)) return true;
    if (!S_ISREG(named.st_mode)) return Refuse(FileFailure::NotRegular);
    int fd = ::open(mapped.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Gone meanwhile: nothing to hold.
    if (fd < 0) return errno == ENOENT || Refuse(FailureOf(errno), errno);
    *held = Adopt(fd, true, false);
    return *held != nullptr;
}

void CloseFile(FileHandle* file) {
    if (!file) return;
    HeldFiles().erase({file->device, file->inode});
    ::close(file->fd);
    delete file;
}

u32 ReadFile(FileHandle* file, void* buffer, u32 count) {
    if (!file || !buffer || count == 0) return 0;
    for (;;) {
        ssize_t n = ::read(file->fd, buffer, count);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<u32>(n) : 0;
    }
}

u32 WriteFile(FileHandle* file, const void* data, u32 count) {
    if (!file || !data || count == 0) return 0;
    for (;;) {
        ssize_t n = ::write(file->fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) return static_cast<u32>(n);
        if (n < 0)
            NoteReason(errno);
        else
            lastReason = "the file system took none of the bytes";
        return 0;
    }
}

bool SeekFile(FileHandle* file, i64 offset) {
    if (!file || offset < 0) return false;
    return ::lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

i64 TellFile(FileHandle* file) {
    if (!file) return -1;
    return static_cast<i64>(::lseek(file->fd, 0, SEEK_CUR));
}

i64 FileSize(FileHandle* file) {
    if (!file) return 0;
    struct stat st {};
    if (fstat(file->fd, &st) != 0) return 0;
    return static_cast<i64>(st.st_size);
}

bool FlushFile(FileHandle* file) {
    if (!file) return false;
    if (::fsync(file->fd) == 0) return true;
    NoteReason(errno);
    return false;
}

bool DeleteFile(const char* path) {
    return path && ::unlink(MapPath(path).c_str()) == 0;
}
bool MakeDirectory(const char* path) {
    return path && ::mkdir(MapPath(path).c_str(), 0755) == 0;
}
bool RemoveDirectory(const char* path) {
    return path && ::rmdir(MapPath(path).c_str()) == 0;
}

bool RenameFile(const char* from, const char* to) {
    if (!from || !to) return false;
    if (::rename(MapPath(from).c_str(), MapPath(to).c_str()) == 0) return true;
    NoteReason(errno);
    return false;
}

bool FileExists(const char* path) {
    struct stat st {};
    return path && ::stat(MapPath(path).c_str(), &st) == 0;
}

bool NameTaken(const char* path) {
    if (!path) return true;
    struct stat st {};
    return ::lstat(MapPath(path).c_str(), &st) == 0 || errno != ENOENT;
}

bool IsDirectory(const char* path) {
    struct stat st {};
    return path && ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// Function-local so that global objects constructed before this file's
// own globals (the instance guard reads the executable's name) find them.
std::string& ExePathStore() {
    static std::string path;
    return path;
}
std::string& ExeDirectoryStore() {
    static std::string directory;
    return directory;
}

void ReadExePath() {
    std::string& exePath = ExePathStore();
    if (!exePath.empty()) return;
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) {
        exePath = "./vostrelane";
    } else {
        buffer[n] = 0;
        exePath = buffer;
    }
}
} // namespace

const char* ExePath() {
    ReadExePath();
    return ExePathStore().c_str();
}

const char* ExeDirectory() {
    std::string& exeDirectory = ExeDirectoryStore();
    if (exeDirectory.empty()) {
        ReadExePath();
        const std::string& exePath = ExePathStore();
        auto slash = exePath.rfind('/');
        exeDirectory = slash == std::string::npos ? std::string("./") : exePath.substr(0, slash + 1);
    }
    return exeDirectory.c_str();
}

void SetExeDirectory(const char* directory) {
    std::string& exeDirectory = ExeDirectoryStore();
    exeDirectory = MapPath(directory);
    if (exeDirectory.empty() || exeDirectory.back() != '/') exeDirectory.push_back('/');
}

struct FindHandle {
    DIR* dir = nullptr;
    std::string folder;
    std::string pattern;
};

namespace {
bool NextMatch(FindHandle* find, FoundFile* found) {
    while (dirent* entry = ::readdir(find->dir)) {
        if (fnmatch(find->pattern.c_str(), entry->d_name, 0) != 0) continue;
        std::string full = find->folder + entry->d_name;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) continue;
        found->name = entry->d_name;
        found->isDirectory = S_ISDIR(st.st_mode);
        found->size = found->isDirectory ? 0 : static_cast<u64>(st.st_size);
        return true;
    }
    return false;
}
} // namespace

FindHandle* FindFirstFile(const char* pattern, FoundFile* found) {
    if (!pattern || !found) return nullptr;
    std::string mapped = MapPath(pattern);
    auto slash = mapped.rfind('/');
    std::string folder = slash == std::string::npos ? std::string("./") : mapped.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return nullptr;
    auto* find = new FindHandle{dir, folder, name};
    if (!NextMatch(find, found)) {
        FindClose(find);
        return nullptr;
    }
    return find;
}

bool FindNextFile(FindHandle* find, FoundFile* found) {
    return find && found && NextMatch(find, found);
}

void FindClose(FindHandle* find) {
    if (!find) return;
    ::closedir(find->dir);
    delete find;
}

bool CanWriteInDirectory(const char* path) {
    if (!path) return false;
    std::string probe = MapPath(path);
    if (probe.empty()) probe = ".";
    if (probe.back() != '/') probe += '/';
    probe += ".write-test-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

struct ProcessLock {
    int fd = -1;
    std::string path;
};

ProcessLock* AcquireProcessLock(const char* name, bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    if (!name) return nullptr;
    std::string safe;
    for (const char* p = name; *p; ++p)
        safe.push_back((*p == '/' || *p == '\\') ? '_' : *p);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime) ? runtime : "/tmp";
    std::string path = folder + "/" + safe + ".lock";
    // The holder removes the file when it lets go, so a copy that opened it
    // just before may hold a lock on a file no longer there: it then tries
    // again on the path's new file. A few rounds settle any real race.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (heldElsewhere) *heldElsewhere = errno == EWOULDBLOCK;
            ::close(fd);
            return nullptr;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return new ProcessLock{fd, path};
        ::close(fd);
    }
    return nullptr;
}

void ReleaseProcessLock(ProcessLock* lock) {
    if (!lock) return;
    // Removed while still held, so no other copy can lock the old file.
    ::unlink(lock->path.c_str());
    ::close(lock->fd);
    delete lock;
}

std::string MakeTempDirectory(const char* prefix) {
    std::string base = std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/" + (prefix ? prefix : "vostrelane") + "-XXXXXX";
    std::string buffer = pattern;
    if (!::mkdtemp(buffer.data())) return std::string();
    return buffer + "/";
}

void RemoveTree(const char* path) {
    if (!path || !*path) return;
    std::error_code ec;
    std::filesystem::remove_all(MapPath(path), ec);
}

void SetFreshNameSource(FreshNameSource source) {
    TestNameSource() = std::move(source);
}

} // namespace platform
