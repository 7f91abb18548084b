// The built game started as a process, as a player starts it: a start that
// cannot go ahead says why in one line and ends with the right exit code; a
// missing sound output is said once, without the sound libraries' own noise.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/data_set_stamp.h"
#include "platform/files.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

using test_support::GameRun;
using test_support::GameStart;
using test_support::Lines;
using test_support::TempDir;

const char* const IDENTITY = "ID=\"Vostrelane\"";
const std::string REBUILD = "build the data again: scripts/play.sh, or cmake --build build/default";

// A copy of the game alone in a folder of its own, so that the folder can
// be made to lack what a case needs.
std::string CopyGameInto(const TempDir& dir) {
    std::string game = dir.File("vostrelane");
    std::filesystem::copy_file(VOSTRELANE_GAME_EXECUTABLE, game);
    return game;
}

GameStart HeadlessStart(const std::string& game, const TempDir& locks) {
    GameStart start;
    start.command = {game};
    start.lockFolder = locks.path();
    start.set = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    return start;
}

bool CanWrite(const std::string& folder) {
    return platform::CanWriteInDirectory(folder.c_str());
}

TEST(StartProcess, NoIdentityFileSaysSoAndFails) {
    TempDir dir, locks;
    GameRun run = test_support::RunGame(HeadlessStart(CopyGameInto(dir), locks));
    ASSERT_TRUE(run.ended) << "it hung";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"Vostrelane: Vostrelane.vls beside the game is missing or "
                                       "wrong (in " +
                                       dir.path() + "); " + REBUILD});
    EXPECT_FALSE(platform::FileExists(dir.File("Vostrelane_sys.vls").c_str()));
}

// How a stamp is damaged: each way a hand, a stopped build or a disk leaves
// one.
enum class Damage { MISSING, EMPTY, HUGE, FIFO, LINK_TO_ZERO, FOLDER, UNREADABLE, OTHER_ID, MOVING_IN };

// Damages the stamp at path.
bool DamageStamp(const std::string& path, Damage damage) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(path, ec);
    switch (damage) {
    case Damage::MISSING:
        return !fs::exists(path);
    case Damage::EMPTY:
        return datakit::WriteStampFile(path, "");
    case Damage::HUGE:
        // 100 MB without a byte written: a reader that reads it whole is
        // slow to say so, one that trusts its size is not.
        return datakit::WriteStampFile(path, "9ae60f216b3a225b") &&
               (fs::resize_file(path, 100u << 20, ec), !ec);
    case Damage::FIFO:
        return mkfifo(path.c_str(), 0644) == 0;
    case Damage::LINK_TO_ZERO:
        return (fs::create_symlink("/dev/zero", path, ec), !ec);
    case Damage::FOLDER:
        return fs::create_directory(path, ec);
    case Damage::UNREADABLE:
        return datakit::WriteStampFile(path, "9ae60f216b3a225b") && chmod(path.c_str(), 0) == 0;
    case Damage::OTHER_ID:
        return datakit::WriteStampFile(path, "0123456789abcdef");
    case Damage::MOVING_IN:
        return datakit::WriteStampFile(path, datakit::MOVING_IN_STAMP_TEXT);
    }
    return false;
}

// Whether the file at path cannot be read by a shell started through
// wrapper (the command's words before the shell).
bool Unreadable(const std::string& path, const std::vector<std::string>& wrapper) {
    std::string command;
    for (const std::string& word : wrapper)
        command += word + " ";
    command += "sh -c '! cat \"$0\"' '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A set whose stamps do not make one build's (folders from two builds, a
// build that stopped while moving its set in, a stamp damaged) is refused
// in one line that names the folder whose stamp is wrong and what is wrong
// with it, whether that is the first folder or a later one, and says how to
// build the set again. A FIFO or an endless device at a stamp's name does
// not hold the start up.
TEST(StartProcess, ADataSetNotFromOneBuildSaysWhichStampIsWrongAndHowToBuildItAgain) {
    struct Case {
        Damage damage;
        const char* folder;
        std::string line; // after "Vostrelane: ", before "; " and the hint; %s the folder
    };
    const std::vector<std::string> folders = {"grp",     "polygon", "chara", "item",  "monster",
                                              "mon_pos", "map",     "event", "sound", "music"};
    const std::string notOne = "the data folders in %s are not from one build ";
    const Case CASES[] = {
        {Damage::OTHER_ID, "monster", notOne + "(the stamp of monster differs from that of grp)"},
        {Damage::OTHER_ID, "grp", notOne + "(the stamp of grp differs from that of polygon)"},
        {Damage::MISSING, "music", notOne + "(music has no stamp of its set, grp has one)"},
        {Damage::MISSING, "grp", notOne + "(grp has no stamp of its set, polygon has one)"},
        {Damage::EMPTY, "grp", "the stamp of the data folder grp in %s is empty"},
        {Damage::EMPTY, "event", "the stamp of the data folder event in %s is empty"},
        {Damage::HUGE, "grp", "the stamp of the data folder grp in %s is too large to be one"},
        {Damage::HUGE, "sound", "the stamp of the data folder sound in %s is too large to be one"},
        {Damage::FIFO, "grp", "the stamp of the data folder grp in %s is not a file"},
        {Damage::FIFO, "map", "the stamp of the data folder map in %s is not a file"},
        {Damage::LINK_TO_ZERO, "grp", "the stamp of the data folder grp in %s is not a file"},
        {Damage::LINK_TO_ZERO, "chara", "the stamp of the data folder chara in %s is not a file"},
        {Damage::FOLDER, "grp", "the stamp of the data folder grp in %s is not a file"},
        {Damage::FOLDER, "item", "the stamp of the data folder item in %s is not a file"},
        {Damage::UNREADABLE, "grp", "the stamp of the data folder grp in %s cannot be read"},
        {Damage::UNREADABLE, "mon_pos", "the stamp of the data folder mon_pos in %s cannot be read"},
        {Damage::MOVING_IN, "grp", "a build of the data stopped while it moved the set into %s"},
    };
    std::vector<std::string> skipped;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.line);
        TempDir dir, locks;
        dir.Write("Vostrelane.vls", IDENTITY);
        ASSERT_TRUE(datakit::WriteDataSetStamps(dir.path(), folders, "9ae60f216b3a225b"));
        const std::string stamp = dir.File(std::string(c.folder) + "/" + datakit::DATA_SET_STAMP_NAME);
        ASSERT_TRUE(DamageStamp(stamp, c.damage));
        GameStart start = HeadlessStart(CopyGameInto(dir), locks);
        if (c.damage == Damage::UNREADABLE && !Unreadable(stamp, {})) {
            // Root reads a file without permissions: the game runs as
            // another user, the files' owner in a namespace of its own.
            const std::vector<std::string> asOwner = {"unshare", "-U", "--map-user=1000", "--map-group=1000"};
            if (!Unreadable(stamp, asOwner)) {
                skipped.push_back(c.folder);
                continue;
            }
            start.command.insert(start.command.begin(), asOwner.begin(), asOwner.end());
        }
        GameRun run = test_support::RunGame(start);
        chmod(stamp.c_str(), 0644);
        ASSERT_TRUE(run.ended) << "it hung";
        EXPECT_EQ(run.exitCode, 1);
        std::string line = c.line;
        line.replace(line.find("%s"), 2, dir.path());
        EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"Vostrelane: " + line + "; " + REBUILD});
        EXPECT_FALSE(platform::FileExists(dir.File("Vostrelane_sys.vls").c_str()));
    }
    if (!skipped.empty())
        GTEST_SKIP() << "a file without permissions is readable to this user (root), and no namespace of "
                        "another user can be made: the unreadable stamps were not tried";
}

TEST(StartProcess, SecondCopySaysSoAndEndsWithoutFailure) {
    TempDir dir, locks;
    dir.Write("Vostrelane.vls", IDENTITY);
    std::string game = CopyGameInto(dir);
    // The first copy's lock, taken where the child will look for it.
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", locks.path().c_str(), 1);
    platform::ProcessLock* first = platform::AcquireProcessLock("vostrelane");
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_NE(first, nullptr);

    GameRun run = test_support::RunGame(HeadlessStart(game, locks));
    platform::ReleaseProcessLock(first);
    ASSERT_TRUE(run.ended) << "it hung";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"Vostrelane: another copy of the game is already running"});
    EXPECT_FALSE(platform::FileExists(dir.File("Vostrelane_sys.vls").c_str()));
}

TEST(StartProcess, NoDisplayAtAllSaysSoAndFailsInsteadOfRunningUnseen) {
    TempDir dir, locks;
    dir.Write("Vostrelane.vls", IDENTITY);
    GameStart start = HeadlessStart(CopyGameInto(dir), locks);
    start.set = {{"SDL_AUDIODRIVER", "dummy"}};
    start.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    GameRun run = test_support::RunGame(start);
    ASSERT_TRUE(run.ended) << "it hung";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"Vostrelane: no display could be opened (neither DISPLAY "
                                       "nor WAYLAND_DISPLAY is set)"});
    EXPECT_FALSE(platform::FileExists(dir.File("Vostrelane_sys.vls").c_str()));
}

TEST(StartProcess, FolderThatCannotBeWrittenSaysSoAndFails) {
    TempDir dir, locks;
    dir.Write("Vostrelane.vls", IDENTITY);
    GameStart start = HeadlessStart(CopyGameInto(dir), locks);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    if (CanWrite(dir.path())) {
        // The permissions do not hold for this user (root): the folder is
        // mounted read-only over itself in a namespace of the child's own.
        if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
            chmod(dir.path().c_str(), 0755);
            GTEST_SKIP() << "the folder stays writable here and no read-only mount can be made";
        }
        start.command = {
            "unshare",  "-rm",           "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$1\"",
            dir.path(), start.command[0]};
    }
    GameRun run = test_support::RunGame(start);
    chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(run.ended) << "it hung";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"Vostrelane: cannot write in " + dir.path() +
                                                          ", where the game keeps its settings and saves"});
}

TEST(StartProcess, NoSoundOutputIsSaidOnceWithoutTheLibrariesNoise) {
    TempDir dir, locks;
    dir.Write("Vostrelane.vls", IDENTITY);
    // ALSA with a configuration that names no card fails as a machine
    // without a sound card does, with its own messages on stderr.
    dir.Write("asound.conf", "");
    GameStart start = HeadlessStart(CopyGameInto(dir), locks);
    start.set = {{"SDL_VIDEODRIVER", "offscreen"},
                 {"SDL_AUDIODRIVER", "alsa"},
                 {"ALSA_CONFIG_PATH", dir.File("asound.conf")}};
    start.endAfterMs = 1500;
    GameRun run = test_support::RunGame(start);
    ASSERT_TRUE(run.ended) << "it did not end on the terminate signal";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        Lines(run.errors),
        std::vector<std::string>{"Vostrelane: no sound output could be opened; the game runs without sound"});
}

TEST(StartProcess, TheBuiltGameStartsOnItsDemoDataAndEndsOnTheCloseSignal) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "built without the demo data";
    // A copy of the whole game folder, so the run's system file stays out
    // of the build.
    TempDir dir, locks;
    std::filesystem::path built = std::filesystem::path(VOSTRELANE_GAME_EXECUTABLE).parent_path();
    std::filesystem::copy(built, dir.path(), std::filesystem::copy_options::recursive);
    GameStart start = HeadlessStart(dir.File("vostrelane"), locks);
    start.endAfterMs = 2000;
    GameRun run = test_support::RunGame(start);
    ASSERT_TRUE(run.ended) << "it did not end on the terminate signal";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(platform::FileExists(dir.File("Vostrelane_sys.vls").c_str()))
        << "the close keeps the settings";
}

// Whether the process keeps open one of these files.
bool HoldsOpen(int pid, const std::vector<std::string>& files) {
    // Without throwing: the process may end while its list is read.
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code gone; // a file closed meanwhile
        std::string target = std::filesystem::read_symlink(it->path(), gone).string();
        if (std::find(files.begin(), files.end(), target) != files.end()) return true;
    }
    return false;
}

// A FIFO named as the SoundFont: opening it to read waits for a writer that
// never comes, and a game waiting there ends on no signal. It is looked at
// as the title's music starts (after the opening pages, which turn by
// themselves) and passed over for the first installed font, which the game
// then keeps open: the sign that it got past the FIFO. The game says which
// font it took, and why not the one named.
TEST(StartProcess, ASoundFontThatIsNotAFileNeitherHangsTheGameNorKeepsItFromEnding) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "built without the demo data: no music reaches the font";
    std::vector<std::string> installed;
    for (const char* font : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
        if (std::filesystem::is_regular_file(font)) installed.push_back(font);
    if (installed.empty()) GTEST_SKIP() << "no SoundFont installed: nothing shows the game got past the FIFO";
    TempDir dir, locks, fonts;
    std::filesystem::path built = std::filesystem::path(VOSTRELANE_GAME_EXECUTABLE).parent_path();
    std::filesystem::copy(built, dir.path(), std::filesystem::copy_options::recursive);
    const std::string fifo = fonts.File("font.sf2");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    GameStart start = HeadlessStart(dir.File("vostrelane"), locks);
    start.set.emplace_back("VOSTRELANE_SOUNDFONT", fifo);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    double passedOverAt = -1; // seconds into the run
    start.endWhen = [&](int pid) {
        if (!HoldsOpen(pid, installed)) return false;
        passedOverAt = std::chrono::duration<double>(Clock::now() - begun).count();
        return true;
    };
    // The opening pages turn by the game's ticks, some twenty seconds of
    // them, and a loaded machine draws them slower.
    start.timeoutMs = 240000;
    GameRun run = test_support::RunGame(start);
    ASSERT_GE(passedOverAt, 0) << "the game did not get past the FIFO (ended: " << run.ended << ")";
    ASSERT_TRUE(run.ended) << "it reached the font after " << passedOverAt
                           << " s, then did not end on the terminate signal";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.errors),
              std::vector<std::string>{"Vostrelane: the music plays with the SoundFont " + installed.front() +
                                       " (VOSTRELANE_SOUNDFONT's " + fifo + ": not a file)"});
}

} // namespace
