/*
 * Plays known samples through a SoundDevice, directly and by way of a SoundEffectPool, and checks
 * what the mixer gives out. A sound goes from a source slot, filled from a file or from memory,
 * into a voice that duplicates it, and from there into the mix. In pulled mode time passes as the
 * tests render, so lengths, pitches and cursors can be checked closely. The mixer is shared by the
 * whole process, so the fixture counts buffers against a baseline and lets older sound run out
 * first.
 */
#include <gtest/gtest.h>

#include "audio/sound_device.h"
#include "audio/sound_effect_pool.h"
#include "audio_test_util.h"
#include "datakit/sound_writer.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "support/temp_dir.h"

using namespace audio_test;

namespace {

constexpr u32 RATE = platform::audio::OUTPUT_RATE;

class SoundDeviceTest : public ::testing::Test {
  protected:
    // Pulled mode is set before the device starts, so that no sound card's clock moves the mix.
    // The baseline is taken before a test makes any source or voice.
    void SetUp() override {
        platform::audio::SetPulledMode(true);
        platform::SetExeDirectory(dir.path().c_str());
        baseline = platform::audio::BufferCount();
        ASSERT_TRUE(device.Init());
        Render(RATE); // lets any music tail of an earlier test die away
    }
    // Gives interleaved stereo: frame f has its left sample at 2 * f and its right at 2 * f + 1.
    // Each call moves the mix on by that many frames.
    std::vector<float> Render(u32 frames) {
        std::vector<float> out(2 * frames);
        platform::audio::RenderFloat(out.data(), frames);
        return out;
    }
    // Mono samples, low byte first: 1000 is 0x03E8 and becomes E8 03.
    std::vector<u8> Constant16(u32 frames, i16 value) {
        std::vector<u8> pcm;
        for (u32 i = 0; i < frames; ++i)
            pcm.push_back(static_cast<u8>(value)), pcm.push_back(static_cast<u8>(value >> 8));
        return pcm;
    }

    // Declared before the device, so it is destroyed after it and the folder outlasts the device.
    test_support::TempDir dir;
    u32 baseline = 0;
    SoundDevice device;
};

TEST_F(SoundDeviceTest, AnEffectPlaysCentredAtItsRateAndForItsLength) {
    struct Case {
        u32 rate;
        u8 bits;
        double frequency;
    } cases[] = {{11025, 8, 441.0}, {22050, 16, 735.0}, {44100, 16, 1470.0}};
    device.CreateSources(3);
    device.CreateVoices(1);
    for (u16 i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        // At 11,025 Hz this rounds down to 5512 frames, or 22,048 at the output: two short of the
        // half second, which the margins around end below allow for.
        u32 frames = c.rate / 2; // half a second
        std::vector<u8> pcm = c.bits == 16 ? datakit::SineTone16(c.rate, frames, c.frequency, 0.5)
                                           : datakit::SineTone8(c.rate, frames, c.frequency, 0.5);
        std::string name = "sd_" + std::to_string(i) + ".kvs";
        ASSERT_TRUE(datakit::WriteKvsFile(dir.File(name), pcm, c.rate, c.bits));
        ASSERT_TRUE(device.LoadSource(dir.File(name).c_str(), i)) << c.rate;
        // The length is in bytes, not frames: 5512 for the 8-bit sound, 22,050 for the 16-bit one
        // at 22,050 Hz.
        EXPECT_EQ(device.GetSourceLength(i), pcm.size());

        // An occupied voice ignores a duplicate, so without this release the second and third
        // rounds would play the first sound again.
        device.ReleaseVoice(0);
        device.DuplicateIntoVoice(i, 0);
        EXPECT_FALSE(device.IsVoicePlaying(0));
        device.PlayVoice(0, 0);
        EXPECT_TRUE(device.IsVoicePlaying(0)) << "busy from the moment it starts";
        std::vector<float> out = Render(RATE);
        const size_t end = RATE / 2;
        // Heard for exactly half a second, then silence.
        EXPECT_GT(Rms(out, end - 400, end - 8), 0.2) << c.rate;
        EXPECT_LT(Rms(out, end + 2, RATE), 1e-5) << c.rate;
        // At its own pitch: a wrong resampling step moves the tone.
        double at = ToneLevel(out, 1000, end - 1000, c.frequency);
        EXPECT_GT(at, 0.2) << c.rate;
        // An octave up or down is what a step wrong by a factor of two would give; each must stay
        // below a twentieth of the true tone.
        EXPECT_LT(ToneLevel(out, 1000, end - 1000, c.frequency * 2), at / 20) << c.rate;
        EXPECT_LT(ToneLevel(out, 1000, end - 1000, c.frequency / 2), at / 20) << c.rate;
        for (size_t f = 0; f < end; f += 97)
            ASSERT_NEAR(out[2 * f], out[2 * f + 1], 1e-4) << "centred";
        EXPECT_FALSE(device.IsVoicePlaying(0));
        // A one-shot that has run out is back at its start, not left at its end.
        EXPECT_EQ(device.GetVoicePlayCursor(0), 0u);
    }
}

TEST_F(SoundDeviceTest, ALoopingVoiceRepeatsUntilStopped) {
    device.CreateSources(1);
    device.CreateVoices(1);
    // A tenth of a second of a rising ramp, so each repeat is recognisable.
    std::vector<u8> pcm;
    // The last value is 2204 * 12 = 26,448, which still fits 16 bits, so the ramp does not fold
    // over within a repeat.
    for (u32 i = 0; i < 2205; ++i) {
        i16 v = static_cast<i16>(i * 12);
        pcm.push_back(static_cast<u8>(v));
        pcm.push_back(static_cast<u8>(v >> 8));
    }
    ASSERT_TRUE(device.LoadSourceFromPcm(22050, 16, static_cast<u32>(pcm.size()), pcm.data(), 0));
    device.DuplicateIntoVoice(0, 0);
    device.PlayVoice(DSBPLAY_LOOPING, 0);
    std::vector<float> out = Render(RATE);
    // 2205 source frames at 22,050 Hz fill 4410 output frames.
    const u32 period = 4410;
    // The step of 1013 shares no factor with the period, so the pairs compared fall at different
    // points of the ramp.
    for (u32 f = 100; f + period < RATE; f += 1013)
        EXPECT_NEAR(out[2 * f], out[2 * (f + period)], 1e-4) << f;
    // The last repeat is as loud as a ramp should be, about 0.47, so the match above is not one of
    // silence with silence.
    EXPECT_GT(Rms(out, RATE - period, RATE), 0.3);
    EXPECT_TRUE(device.IsVoicePlaying(0));
    device.StopVoice(0);
    EXPECT_FALSE(device.IsVoicePlaying(0));
    EXPECT_EQ(device.GetVoicePlayCursor(0), 0u);
    EXPECT_LT(Rms(Render(2000), 0, 2000), 1e-5);
}

TEST_F(SoundDeviceTest, TheNinthSimultaneousPlayIsDropped) {
    device.CreateSources(2);
    // At 22,050 Hz the short sound lasts 4000 output frames and the long one 16,000; the renders
    // below are measured against these.
    ASSERT_TRUE(device.LoadSourceFromPcm(22050, 16, 2000 * 2, Constant16(2000, 1000).data(), 0));
    ASSERT_TRUE(device.LoadSourceFromPcm(22050, 16, 8000 * 2, Constant16(8000, 1000).data(), 1));
    SoundEffectPool pool;
    pool.SetSoundDevice(&device);
    pool.CreateChannels(8);

    for (u8 i = 0; i < 8; ++i)
        EXPECT_EQ(pool.Play(0, 0), i);
    EXPECT_EQ(pool.Play(0, 0), NONE_U8);
    // The eight plays brought the search round to voice 0, and the dropped one leaves it there.
    EXPECT_EQ(pool.nextVoice, 0);
    // Eight voices sound together, the ninth not at all.
    std::vector<float> out = Render(100);
    // Equal constant sounds simply add up: 8000 / 32768 is about 0.244.
    EXPECT_NEAR(out[2 * 50], 8 * 1000 / 32768.0, 1e-4);

    // Voice 0 loops with the long sound; the rest end after 2000 source frames.
    platform::audio::Render(std::vector<i16>(2 * 4000).data(), 4000);
    EXPECT_EQ(pool.Play(DSBPLAY_LOOPING, 1), 0);
    EXPECT_EQ(pool.Play(0, 1), 1);
    // A finished voice further on is taken, the looping one skipped.
    for (u8 v = 2; v < 8; ++v)
        EXPECT_EQ(pool.Play(0, 1), v);
    EXPECT_EQ(pool.Play(0, 1), NONE_U8) << "all busy again";
    // Longer than the 16,000 frames of the one-shots, so voices 1 to 7 fall free while voice 0
    // loops on.
    platform::audio::Render(std::vector<i16>(2 * 20000).data(), 20000);
    EXPECT_EQ(pool.Play(0, 0), 1) << "the search starts after the voice used last and skips the loop";
    device.ReleaseVoice(0);
    EXPECT_FALSE(device.IsVoicePlaying(0));
    device.ReleaseVoice(NONE_U8); // the answer of a dropped play: nothing happens

    // An effect that is not loaded takes a voice and plays nothing.
    u8 v = pool.Play(0, 26);
    // Just two sources were made, so 26 names none. The caller still gets a voice number, not the
    // NONE_U8 of a dropped play.
    EXPECT_NE(v, NONE_U8);
    EXPECT_FALSE(device.IsVoicePlaying(v));
}

TEST_F(SoundDeviceTest, APoolWithoutVoicesOrDevicePlaysNothing) {
    SoundEffectPool noDevice;
    EXPECT_EQ(noDevice.Play(0, 0), NONE_U8);
    SoundEffectPool noVoices;
    noVoices.SetSoundDevice(&device);
    // With a device but no CreateChannels the answer is voice 0, as if it were free; NONE_U8 comes
    // without a device or with all voices busy.
    EXPECT_EQ(noVoices.Play(0, 0), 0);
    // A second CreateChannels drops the voices and, its count already set,
    // makes none.
    SoundEffectPool twice;
    twice.SetSoundDevice(&device);
    twice.CreateChannels(8);
    EXPECT_EQ(device.GetVoiceCount(), 8);
    twice.CreateChannels(8);
    EXPECT_EQ(device.GetVoiceCount(), 0);
}

TEST_F(SoundDeviceTest, LoadSourceRefusesBadFilesAndKeepsTheSlot) {
    std::vector<u8> mono = datakit::SineTone16(22050, 1000, 500, 0.5);
    // The same bytes declared as two channels, so the channel count is what the device refuses.
    ASSERT_TRUE(datakit::WriteWavFile(dir.File("stereo.wav"), mono, 22050, 16, 2));
    ASSERT_TRUE(datakit::WriteKvsFile(dir.File("good.kvs"), mono, 22050, 16));
    std::string good = dir.Read("good.kvs");
    dir.Write("cut.kvs", good.substr(0, good.size() / 2));
    std::string rate0 = good;
    // The size of 2000 bytes takes a count byte and two more, which puts the format byte at offset
    // 11. 0x08 keeps the 16-bit flag and sets the rate to 0.
    rate0[8 + 3] = 0x08; // format byte after the 3-byte size
    dir.Write("rate0.kvs", rate0);
    dir.Write("magic.kvs", "KVSOUNX" + good.substr(7));
    // A small int with a count of 0 is the value 0: a well-formed header for a sound of no bytes.
    dir.Write("empty.kvs", "KVSOUND " + Bytes({0, 1}));

    device.CreateSources(2);
    ASSERT_TRUE(device.LoadSource(dir.File("good.kvs").c_str(), 0));
    const char* refused[] = {"stereo.wav", "cut.kvs", "rate0.kvs", "magic.kvs", "empty.kvs", "missing.kvs"};
    for (const char* name : refused) {
        EXPECT_FALSE(device.LoadSource(dir.File(name).c_str(), 1)) << name;
        // Slot 1 stays empty through all the refusals, so each file is turned down for itself and
        // not because the slot is taken.
        EXPECT_EQ(device.GetSourceLength(1), 0u) << name;
    }
    // An occupied slot keeps its sound; a slot out of range loads nothing.
    EXPECT_FALSE(device.LoadSource(dir.File("good.kvs").c_str(), 0));
    EXPECT_EQ(device.GetSourceLength(0), mono.size());
    EXPECT_FALSE(device.LoadSource(dir.File("good.kvs").c_str(), 2));
    EXPECT_FALSE(device.LoadSourceFromPcm(0, 16, 4, mono.data(), 1)) << "rate 0";
    EXPECT_FALSE(device.LoadSourceFromPcm(22050, 12, 4, mono.data(), 1));

    SoundDevice silent; // never initialised: nothing can be loaded
    silent.CreateSources(1);
    EXPECT_FALSE(silent.LoadSource(dir.File("good.kvs").c_str(), 0));
}

TEST_F(SoundDeviceTest, TablesAndCursorsFollowTheirRules) {
    device.CreateVoices(2);
    device.CreateVoices(5);
    EXPECT_EQ(device.GetVoiceCount(), 2) << "a second create changes nothing";
    device.CreateSources(1);
    std::vector<u8> pcm = Constant16(100, 5);
    ASSERT_TRUE(device.LoadSourceFromPcm(11025, 16, 200, pcm.data(), 0));
    device.DuplicateIntoVoice(0, 0);
    device.DuplicateIntoVoice(0, 0); // occupied: nothing
    device.DuplicateIntoVoice(3, 1); // no such source: stays empty
    EXPECT_EQ(device.GetVoiceLength(0), 200u);
    EXPECT_EQ(device.GetVoiceLength(1), 0u);
    device.SetVoicePlayCursor(500, 0);
    // 500 lies past the 200 bytes, and the last 16-bit sample begins at 198.
    EXPECT_EQ(device.GetVoicePlayCursor(0), 198u) << "lowered to the last sample";
    device.SetVoicePlayCursor(40, 0);
    EXPECT_EQ(device.GetVoicePlayCursor(0), 40u);
    // One source and one voice: a duplicate counts as a buffer of its own, and the two duplicates
    // that did nothing add none.
    EXPECT_EQ(platform::audio::BufferCount(), baseline + 2);
    device.DestroyVoices();
    device.DestroySources();
    EXPECT_EQ(device.GetVoiceCount(), 0);
    EXPECT_EQ(platform::audio::BufferCount(), baseline);
    device.CreateVoices(3);
    EXPECT_EQ(device.GetVoiceCount(), 3) << "after a destroy a new create allocates again";
}

} // namespace
