#include "base/instance_guard.h"

#include "base/file_stream.h"
#include "base/string_util.h"
#include "platform/window.h"

InstanceGuard::InstanceGuard() {
    StringUtil::GetNameWithoutExtension(platform::ExePath(), name, sizeof(name));
}

InstanceGuard::~InstanceGuard() {
    RestoreScreenSaver();
    CloseMutex();
}

void InstanceGuard::Acquire() {
    AcquireNamed(name);
}

void InstanceGuard::AcquireNamed(const char* lockName) {
    if (mutex) return;
    // A lock named after the executable, held until the process ends: a
    // copy started later under the same name finds it taken.
    // A lock that cannot be made at all (no writable place for it) is not
    // another copy: the game then starts unguarded rather than not at all.
    bool heldElsewhere = false;
    mutex = platform::AcquireProcessLock(lockName, &heldElsewhere);
    if (heldElsewhere) flags |= GUARD_DUPLICATE;
}

i32 InstanceGuard::IsScreenSaverActive() const {
    return platform::IsScreenSaverEnabled() ? 1 : 0;
}

void InstanceGuard::SuppressScreenSaver() {
    if (IsScreenSaverActive() != 1) return;
    platform::SetScreenSaverEnabled(false);
    flags |= GUARD_SCREEN_SAVER_OFF;
}

void InstanceGuard::RestoreScreenSaver() {
    if (!(flags & GUARD_SCREEN_SAVER_OFF)) return;
    platform::SetScreenSaverEnabled(true);
    flags &= static_cast<u8>(~GUARD_SCREEN_SAVER_OFF);
}

void InstanceGuard::CloseMutex() {
    platform::ReleaseProcessLock(mutex);
    mutex = nullptr;
}

bool CheckIdentityFile() {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    char path[PATH_BUFFER_SIZE];
    if (!FormatPath(path, sizeof(path), "%s\\Vostrelane.vls", directory)) return false;
    FileStream file;
    if (!file.Open(path)) return false;
    i64 size = file.GetSize();
    u32 n = size > 128 ? 128 : static_cast<u32>(size);
    char text[129] = {};
    file.ReadString(text, n);
    file.CloseRead();
    return StringUtil::Equals(text, "ID=\"Vostrelane\"");
}
