// The identity file's exact content and the single-instance lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/instance_guard.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

// Exercises the identity file check, the lock that tells a second holder from the first, and the
// screen saver switch a guard flips and restores. The identity cases go through the executable
// directory, process-wide state that is pointed at a fresh temporary folder before each check. The
// lock tests go through a guard or straight to the platform layer, and those that move
// XDG_RUNTIME_DIR put its earlier value back at the end, since the environment outlives a test.
TEST(IdentityFile, OnlyTheExactTextWithinTheFirst128BytesPasses) {
    const std::string id = "ID=\"Vostrelane\"";
    struct Case {
        const char* what;
        std::string content;
        bool passes;
    };
    // The identity text is 15 bytes. The zero-byte case is 15 + 1 + 100 = 116 bytes and passes
    // because the text ends at the zero, while 15 + 185 = 200 bytes fill the first 128 without
    // one.
    const Case cases[] = {
        {"exact", id, true},
        {"line end after it", id + "\r\n", false},
        {"zero byte then anything", id + std::string(1, '\0') + std::string(100, 'q'), true},
        {"200 bytes without a zero in the first 128", id + std::string(185, 'q'), false},
        {"other case", "id=\"Vostrelane\"", false},
        {"byte order mark", "\xEF\xBB\xBF" + id, false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        test_support::TempDir dir;
        platform::SetExeDirectory(dir.path().c_str());
        dir.Write("Vostrelane.vls", c.content);
        EXPECT_EQ(CheckIdentityFile(), c.passes) << c.what;
    }
    test_support::TempDir empty;
    platform::SetExeDirectory(empty.path().c_str());
    EXPECT_FALSE(CheckIdentityFile()) << "missing";
}

TEST(InstanceLock, ASecondHolderOfTheSameNameIsADuplicate) {
    // The process id keeps test programs running at the same time from taking each other's lock.
    const std::string name = "vostrelane-test-lock-" + std::to_string(::getpid());
    InstanceGuard first;
    first.AcquireNamed(name.c_str());
    EXPECT_FALSE(first.IsDuplicate());

    InstanceGuard second;
    second.AcquireNamed(name.c_str());
    EXPECT_TRUE(second.IsDuplicate());

    InstanceGuard otherName;
    otherName.AcquireNamed((name + "-renamed").c_str());
    EXPECT_FALSE(otherName.IsDuplicate()) << "a renamed copy has a lock of its own";

    // The second guard is still alive here, so this also shows that a duplicate does not keep the
    // name taken.
    first.CloseMutex();
    InstanceGuard later;
    later.AcquireNamed(name.c_str());
    EXPECT_FALSE(later.IsDuplicate()) << "the lock ends with its holder";
}

TEST(InstanceLock, ALockThatCannotBeMadeIsNoSecondCopy) {
    // No writable place for the lock: the game must not take itself for a
    // second copy and refuse to start.
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer
    // only tells whether the variable was set.
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", "/nonexistent-vostrelane-runtime", 1);
    InstanceGuard guard;
    guard.AcquireNamed(("vostrelane-test-nolock-" + std::to_string(::getpid())).c_str());
    EXPECT_FALSE(guard.IsDuplicate());
    EXPECT_EQ(guard.mutex, nullptr);
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Test programs and the games they start take and drop locks by the
// hundred: none may stay behind as a file once its holder has let go.
TEST(InstanceLock, ALockLeavesNoFileOnceReleased) {
    test_support::TempDir locks;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", locks.path().c_str(), 1);
    const std::string file = locks.File("vostrelane-release.lock");

    platform::ProcessLock* first = platform::AcquireProcessLock("vostrelane-release");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(platform::FileExists(file.c_str())) << "held";
    bool heldElsewhere = false;
    // The refusal comes within the same process, and the flag separates a lock held by someone
    // else from one that could not be made.
    EXPECT_EQ(platform::AcquireProcessLock("vostrelane-release", &heldElsewhere), nullptr);
    EXPECT_TRUE(heldElsewhere);
    platform::ReleaseProcessLock(first);
    EXPECT_FALSE(platform::FileExists(file.c_str())) << "released";

    // A later holder gets the name again and also cleans up after itself.
    InstanceGuard later;
    later.AcquireNamed("vostrelane-release");
    EXPECT_FALSE(later.IsDuplicate());
    EXPECT_NE(later.mutex, nullptr);
    // Closed by hand so that the file can be checked while the guard still exists.
    later.CloseMutex();
    EXPECT_FALSE(platform::FileExists(file.c_str())) << "released by the guard";

    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceLock, NameIsTheExecutableWithoutDirectoryOrExtension) {
    InstanceGuard guard;
    // No lock is taken first, so construction alone fills the name. The expected text is this test
    // program's own file name and changes if the program is renamed.
    EXPECT_EQ(std::string(guard.name), "test_base");
}

TEST(ScreenSaver, RestoredOnlyWhenThisGuardSwitchedItOff) {
    platform::SetScreenSaverEnabled(true);
    {
        InstanceGuard guard;
        guard.SuppressScreenSaver();
        EXPECT_FALSE(platform::IsScreenSaverEnabled());
    } // the destructor owes the switch back
    EXPECT_TRUE(platform::IsScreenSaverEnabled());

    platform::SetScreenSaverEnabled(false);
    {
        InstanceGuard guard;
        guard.SuppressScreenSaver();
        // The saver was already off, so neither this call nor the destructor after it may switch
        // it on.
        guard.RestoreScreenSaver();
    }
    EXPECT_FALSE(platform::IsScreenSaverEnabled()) << "it was off before; it stays off";
    platform::SetScreenSaverEnabled(true);
}

} // namespace
