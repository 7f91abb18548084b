// Every game this program starts mixes its sound when pulled, as a replay
// does: a game started on the sound card would leave it open, and a replay
// played after it in the same process could not be played as stored.
#include <gtest/gtest.h>

#include "platform/audio.h"

namespace {

class PulledSound : public ::testing::Environment {
  public:
    void SetUp() override { platform::audio::SetPulledMode(true); }
};

[[maybe_unused]] const ::testing::Environment* const pulledSound =
    ::testing::AddGlobalTestEnvironment(new PulledSound);

} // namespace
