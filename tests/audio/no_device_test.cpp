#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "support/temp_dir.h"

namespace {

// Without any sound output the game goes on: nothing loads, nothing plays,
// and nothing waits.
TEST(NoSoundOutput, TheGameRunsOnSilently) {
    if (platform::audio::IsOpen()) GTEST_SKIP() << "an output is already open in this process";
    platform::audio::SetPulledMode(false);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);

    SoundDevice device;
    EXPECT_FALSE(device.Init());
    EXPECT_FALSE(device.IsInitialized());
    device.CreateSources(1);
    std::vector<u8> pcm(100, 0x80);
    EXPECT_FALSE(device.LoadSourceFromPcm(22050, 8, 100, pcm.data(), 0));
    SoundEffectPool pool;
    pool.SetSoundDevice(&device);
    pool.CreateChannels(8);
    EXPECT_EQ(pool.Play(0, 0), 0) << "a free voice is taken and stays silent";
    EXPECT_FALSE(device.IsVoicePlaying(0));

    test_support::TempDir dir;
    datakit::MidiBuilder midi;
    midi.Note(0, 0, 768, 0, 60, 100);
    ASSERT_TRUE(datakit::WriteKmpFile(dir.File("t.kmp"), midi.Build(), "T", {1, 0}));
    MusicPlayer player;
    EXPECT_FALSE(player.Init());
    EXPECT_TRUE(player.Load(dir.File("t.kmp").c_str())) << "the file itself is fine";
    player.Play();
    EXPECT_EQ(player.GetPosition(), 0u);
    player.Stop();
    player.Unload();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::audio::SetPulledMode(true);
}

} // namespace
