#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "support/own_process.h"
#include "support/temp_dir.h"

namespace {

// Without any sound output the game goes on: nothing loads, nothing plays,
// and nothing waits.
// Each runs in a process of its own, as no output may be open before it.
TEST(NoSoundOutput, TheGameRunsOnSilently) {
    test_support::RunInOwnProcess("DISABLED_NoSoundOutputAlone.TheGameRunsOnSilently",
                                  {.set = {{"SDL_AUDIODRIVER", "no-such-driver"}}});
}

TEST(DISABLED_NoSoundOutputAlone, TheGameRunsOnSilently) {
    ASSERT_FALSE(platform::audio::IsOpen()) << "the process opened its output before the test";
    platform::audio::SetPulledMode(false);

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
}

// A test that pulls the sound may start while an earlier game of the same
// program still holds a device open: that device's clock must not move the
// mix meanwhile, or what the test hears depends on how long it took.
TEST(PulledSound, ADeviceOpenedBeforeKeepsStillAndTheMixMovesOnlyAsRendered) {
    test_support::RunInOwnProcess(
        "DISABLED_PulledSoundAlone.ADeviceOpenedBeforeKeepsStillAndTheMixMovesOnlyAsRendered",
        {.set = {{"SDL_AUDIODRIVER", "dummy"}}});
}

TEST(DISABLED_PulledSoundAlone, ADeviceOpenedBeforeKeepsStillAndTheMixMovesOnlyAsRendered) {
    namespace audio = platform::audio;
    ASSERT_FALSE(audio::IsOpen()) << "the process opened its output before the test";
    audio::SetPulledMode(false);
    ASSERT_TRUE(audio::Open()) << "the dummy sound driver does not open";
    audio::SetPulledMode(true);
    const std::vector<u8> pcm(22050, 0xC0); // a second at 22,050 Hz, 8-bit
    audio::BufferId buffer = audio::CreateBuffer(22050, 8, pcm.data(), static_cast<u32>(pcm.size()));
    ASSERT_NE(buffer, 0u);
    audio::PlayBuffer(buffer, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(audio::GetBufferPosition(buffer), 0u) << "the device's clock moved the mix";
    std::vector<i16> out(2 * 4410);
    audio::Render(out.data(), 4410); // a tenth of a second
    EXPECT_NEAR(static_cast<double>(audio::GetBufferPosition(buffer)), 2205.0, 8.0);
    audio::ReleaseBuffer(buffer);
    audio::Close();
}

} // namespace
