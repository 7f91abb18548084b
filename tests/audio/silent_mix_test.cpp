// The silent mix replays use: voices move on exactly as a heard mix moves
// them, so a game cannot tell a silent run from one with sound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"

namespace {

// The cases stop midway, past the end, exactly on the end and after several wraps. In the first
// loop, 44,100 output frames pass 11,025 source frames of a 300-frame buffer, which is 36 rounds
// and three quarters.
struct Case {
    const char* what;
    u32 rate;
    u32 frames; // of the buffer
    bool looping;
    u32 advance; // output frames, in two steps
};

// The heard run is the reference: its position and playing flag are taken after Render, and the
// duplicate must end alike after the same steps of Advance.
TEST(SilentMix, VoicesMoveOnAsAHeardMixMovesThem) {
    platform::audio::SetPulledMode(true);
    ASSERT_TRUE(platform::audio::Open());
    const Case cases[] = {
        {"one-shot midway", 22050, 5000, false, 4410},
        {"one-shot to its end", 22050, 5000, false, 20000},
        {"one-shot ending on the last step", 44100, 1764, false, 1764},
        {"loop round several times", 11025, 300, true, 44100},
        {"loop at a rate above the output's", 96000, 1000, true, 7057},
        {"odd rate", 31337, 4099, true, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> pcm(c.frames * 2, 0);
        platform::audio::BufferId heard = platform::audio::CreateBuffer(c.rate, 16, pcm.data(), c.frames * 2);
        platform::audio::BufferId silent = platform::audio::DuplicateBuffer(heard);
        ASSERT_NE(silent, 0u);

        std::vector<i16> out(2 * c.advance);
        platform::audio::PlayBuffer(heard, c.looping);
        // Both runs split the way at the same frame, 7057 into 2352 and 4705, so a part of a
        // source frame left over by the first step must carry into the second.
        platform::audio::Render(out.data(), c.advance / 3);
        platform::audio::Render(out.data(), c.advance - c.advance / 3);
        u32 heardPosition = platform::audio::GetBufferPosition(heard);
        bool heardPlaying = platform::audio::IsBufferPlaying(heard);
        // Stopped first, so that Advance has the silent voice alone to move.
        platform::audio::StopBuffer(heard);

        platform::audio::PlayBuffer(silent, c.looping);
        platform::audio::Advance(c.advance / 3);
        platform::audio::Advance(c.advance - c.advance / 3);
        EXPECT_EQ(platform::audio::GetBufferPosition(silent), heardPosition);
        EXPECT_EQ(platform::audio::IsBufferPlaying(silent), heardPlaying);
        platform::audio::ReleaseBuffer(silent);
        platform::audio::ReleaseBuffer(heard);
    }
    platform::audio::Close();
}

TEST(SilentMix, SilentModeRendersSilenceAndStillMovesOn) {
    platform::audio::SetPulledMode(true);
    platform::audio::SetSilentMode(true);
    ASSERT_TRUE(platform::audio::Open());
    std::vector<u8> pcm(2000, 0x40);
    platform::audio::BufferId loud = platform::audio::CreateBuffer(44100, 16, pcm.data(), 2000);
    platform::audio::PlayBuffer(loud, true);
    // Filled with ones: a Render that left the buffer untouched would fail the check for zeros.
    std::vector<i16> out(2 * 300, 1);
    platform::audio::Render(out.data(), 300);
    for (i16 sample : out)
        ASSERT_EQ(sample, 0);
    // 300 frames of 16-bit mono at the output's own rate are 600 bytes, well short of the
    // 2000-byte loop.
    EXPECT_EQ(platform::audio::GetBufferPosition(loud), 600u);
    platform::audio::ReleaseBuffer(loud);
    // The mode is set for the whole audio module, so a later test would inherit it.
    platform::audio::SetSilentMode(false);
    platform::audio::Close();
}

} // namespace
