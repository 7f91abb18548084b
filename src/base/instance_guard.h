// Keeps a second copy of the game from running, switches the screen saver
// off while the game runs, and checks the identity file beside the game.
#pragma once

#include "platform/files.h"
#include "types.h"

constexpr u8 GUARD_DUPLICATE = 0x01;
constexpr u8 GUARD_SCREEN_SAVER_OFF = 0x02;

class InstanceGuard {
  public:
    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    void Acquire();
    void AcquireNamed(const char* lockName);
    bool IsDuplicate() const { return (flags & GUARD_DUPLICATE) != 0; }
    i32 IsScreenSaverActive() const;
    void SuppressScreenSaver();
    void RestoreScreenSaver();
    void CloseMutex();

    // The executable's file name without directory or extension.
    char name[PATH_BUFFER_SIZE] = {};
    u8 flags = 0;
    platform::ProcessLock* mutex = nullptr;
};

extern InstanceGuard instanceGuard;

bool CheckIdentityFile();
