/*
 * Writes the few pictures and sounds a screen needs, then runs the game frame by frame and reports
 * which effects played. Effects are recognised by length alone: the writer gives each sound file
 * its own size, and the listener turns a voice's length back into the number. Every frame run
 * through the driver's own tick is followed by a drain of the voice ring, from the last voice seen
 * up to the pool's next one.
 */
#include "support/screen_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "datakit/packed_files.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "platform/input.h"
#include "shell/game_loop.h"

namespace test_support {

bool WriteScreenFiles(const std::string& root) {
    std::error_code error;
    for (const char* folder : {"chara", "grp", "sound"})
        std::filesystem::create_directories(root + folder, error);
    const u32 sheetColours[4] = {0xE06040FF, 0x40A0E0FF, 0x60C060FF, 0xC0A040FF};
    for (u32 m = 0; m < 4; ++m) {
        datakit::SpriteSheetDesc sheet;
        sheet.image = Picture(256, 128, 16, sheetColours[m], 0x202020FF);
        if (!datakit::WriteSpriteSheet(root + "chara/pc_" + std::to_string(m) + ".krc", sheet)) return false;
    }
    const struct {
        const char* name;
        u32 width, height, a, b;
    } pictures[] = {
        {"mt_01", 64, 64, 0x3050A0FF, 0x6080C0FF},   {"mt_02", 32, 16, 0xFFE040FF, 0x40FF80FF},
        {"mt_05", 64, 64, 0xA0A0FFFF, 0xFFA0A0FF},   {"mt_06", 64, 32, 0xFF8040FF, 0x80FF40FF},
        {"mt_07", 256, 256, 0x40E060FF, 0x303030FF},
    };
    for (const auto& p : pictures)
        if (!datakit::WritePackedFile(root + "grp/" + p.name + ".kgf",
                                      Picture(p.width, p.height, 16, p.a, p.b)))
            return false;
    for (u16 n : {SOUND_CONFIRM, SOUND_CURSOR, SOUND_CANCEL}) {
        char name[32];
        std::snprintf(name, sizeof name, "sound/sd_%03u.kvs", static_cast<unsigned>(n));
        // 16-bit silence of n + 1 samples: effect 5 gets 12 bytes, which Sounds() reads back as 12
        // / 2 - 1 = 5.
        if (!datakit::WriteKvsFile(root + name, std::vector<u8>(2u * (n + 1), 0), 22050, 16)) return false;
    }
    return true;
}

void ScreenDriver::Listen() {
    Sounds();
}

std::vector<u16> ScreenDriver::Tick(u32 frames) {
    std::vector<u16> heard;
    for (u32 i = 0; i < frames; ++i) {
        game_.Tick(1);
        // Drained after each frame, because a full lap of the voice ring between two drains would
        // look like no sound at all.
        for (u16 s : Sounds())
            heard.push_back(s);
    }
    return heard;
}

std::vector<u16> ScreenDriver::Sounds() {
    std::vector<u16> heard;
    for (u8 v = seenVoice_; v != soundEffectPool.nextVoice;
         v = static_cast<u8>((v + 1) % SOUND_EFFECT_VOICE_COUNT))
        heard.push_back(static_cast<u16>(soundDevice.GetVoiceLength(v) / 2 - 1));
    seenVoice_ = soundEffectPool.nextVoice;
    // Stopped at once, so every play finds a free voice.
    for (u8 v = 0; v < SOUND_EFFECT_VOICE_COUNT; ++v)
        soundDevice.StopVoice(v);
    return heard;
}

u16 ScreenDriver::Press(u8 key) {
    game_.HoldKey(key, true);
    std::vector<u16> heard = Tick(1);
    game_.HoldKey(key, false);
    for (u16 s : Tick(2))
        heard.push_back(s);
    // More than one effect fails the test without stopping it, and the first is still returned.
    EXPECT_LE(heard.size(), 1u);
    return heard.empty() ? SOUND_NONE : heard[0];
}

bool ScreenDriver::ChooseTitleEntry(u32 turnsRight, void (*frame)()) {
    game_.Tick(1); // the title's set-up
    game_.TapKey(platform::DIK_SPACE);
    game_.Tick(25); // the menu fades in
    for (u32 i = 0; i < turnsRight; ++i) {
        game_.TapKey(platform::DIK_RIGHT);
        game_.Tick(6);
    }
    game_.TapKey(platform::DIK_SPACE);
    // Waits at most 40 frames for the scene, so a wrong entry ends in false instead of a hang.
    for (u32 i = 0; i < 40 && gameLoop.currentScene != frame; ++i)
        game_.Tick(1);
    // Drops the sounds the title made, so the first Press reports only its own.
    Listen();
    return gameLoop.currentScene == frame;
}

} // namespace test_support
