// The mixer's ceiling: however many loud voices sound at once, the mix
// stays under full scale, and a quiet mix passes through as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/crt.h"
#include "platform/midi.h"

namespace {

using platform::audio::BufferId;

// A 16-bit tone of the given peak (1 = full scale), square or sine.
std::vector<u8> Tone(u32 frames, u32 period, float peak, bool square) {
    std::vector<u8> pcm(frames * 2);
    for (u32 i = 0; i < frames; ++i) {
        float phase = static_cast<float>(i % period) / static_cast<float>(period);
        float v = square ? (phase < 0.5f ? 1.0f : -1.0f) : std::sin(6.2831853f * phase);
        i16 s = static_cast<i16>(std::lrint(v * peak * 32767.0f));
        pcm[2 * i] = static_cast<u8>(static_cast<u16>(s) & 0xFF);
        pcm[2 * i + 1] = static_cast<u8>(static_cast<u16>(s) >> 8);
    }
    return pcm;
}

i32 LoudestSample(const std::vector<i16>& out) {
    i32 loudest = 0;
    for (i16 s : out)
        loudest = std::max(loudest, std::abs(static_cast<i32>(s)));
    return loudest;
}

class MixLimit : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::audio::SetPulledMode(true);
        ASSERT_TRUE(platform::audio::Open());
        // The output's own volume at its default: nothing but the ceiling
        // changes the mix.
        platform::audio::SetOutputVolume(0);
        // Only the test's own voices: a synthesiser another test of this
        // process left open may still ring out its last notes.
        musicVolume = platform::midi::GetMasterVolume();
        platform::midi::SetMasterVolume(-10000);
    }
    void TearDown() override {
        platform::midi::SetMasterVolume(musicVolume);
        for (BufferId id : voices)
            platform::audio::ReleaseBuffer(id);
        platform::audio::Close();
    }
    void Play(const std::vector<u8>& pcm, u32 rate, bool looping = true) {
        BufferId id = platform::audio::CreateBuffer(rate, 16, pcm.data(), static_cast<u32>(pcm.size()));
        ASSERT_NE(id, 0u);
        platform::audio::PlayBuffer(id, looping);
        voices.push_back(id);
    }
    std::vector<BufferId> voices;
    i32 musicVolume = 0;
};

TEST_F(MixLimit, ManyLoudVoicesAtOnceNeverReachFullScale) {
    struct Case {
        const char* what;
        u32 voiceCount;
        float peak;
        bool square;
    };
    const Case cases[] = {
        {"one voice at full scale", 1, 1.0f, true},
        {"two loud sines", 2, 0.8f, false},
        {"a battle's worth of blows", 12, 0.9f, true},
        {"thirty-two voices of noise-like tones", 32, 1.0f, false},
    };
    platform::SeedRandom(4242);
    const i32 ceiling = static_cast<i32>(0.8913f * 32768.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 v = 0; v < c.voiceCount; ++v)
            Play(Tone(4410, 20 + static_cast<u32>(platform::Random() % 200), c.peak, c.square),
                 11025 + static_cast<u32>(platform::Random() % 33075));
        std::vector<i16> out(2 * 22050);
        platform::audio::Render(out.data(), 22050);
        EXPECT_LE(LoudestSample(out), ceiling);
        std::vector<float> floats(2 * 4410);
        platform::audio::RenderFloat(floats.data(), 4410);
        for (float f : floats)
            ASSERT_LE(std::fabs(f), 0.8913f);
        for (BufferId id : voices)
            platform::audio::ReleaseBuffer(id);
        voices.clear();
    }
    // Once the loud moment has passed, the mix is at full gain again.
    std::vector<i16> rest(2 * 22050);
    platform::audio::Render(rest.data(), 22050);
    Play(Tone(4410, 100, 0.25f, true), 44100);
    std::vector<i16> quiet(2 * 4410);
    platform::audio::Render(quiet.data(), 4410);
    EXPECT_EQ(LoudestSample(quiet), static_cast<i32>(std::lrint(0.25f * 32767.0f)));
}

TEST_F(MixLimit, AQuietMixPassesUntouchedAndTheGainComesBackAfterALoudOne) {
    // Alone, a quiet tone comes out at its own level.
    std::vector<u8> quiet = Tone(4410, 100, 0.25f, true);
    Play(quiet, 44100);
    std::vector<i16> out(2 * 4410);
    platform::audio::Render(out.data(), 4410);
    const i32 level = static_cast<i32>(std::lrint(0.25f * 32767.0f));
    EXPECT_EQ(LoudestSample(out), level);

    // Loud voices join it, then stop: a second later it is as loud as before.
    std::vector<BufferId> loud;
    for (u32 v = 0; v < 8; ++v) {
        Play(Tone(4410, 37 + v, 1.0f, true), 44100);
        loud.push_back(voices.back());
    }
    std::vector<i16> during(2 * 4410);
    platform::audio::Render(during.data(), 4410);
    EXPECT_LT(LoudestSample(during), 32767);
    for (BufferId id : loud)
        platform::audio::StopBuffer(id);
    std::vector<i16> after(2 * 44100);
    platform::audio::Render(after.data(), 44100);
    std::vector<i16> tail(after.end() - 2 * 4410, after.end());
    EXPECT_EQ(LoudestSample(tail), level);
}

} // namespace
