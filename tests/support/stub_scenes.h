// Scene routines that stand in for the layers above the one under test, so
// that its tests link without them: a battle that ends the game goes to the
// stand-in instead of the title, which the screens register at start-up.
#pragma once

namespace test_support {

// Does nothing; tests only see that the scene was chosen.
void GameOverScene();

} // namespace test_support
