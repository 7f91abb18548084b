#include "support/stub_scenes.h"

namespace test_support {

void GameOverScene() {}

} // namespace test_support
