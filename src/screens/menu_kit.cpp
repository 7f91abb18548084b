#include "screens/menu_kit.h"

#include "screens/screen_helpers.h"

bool StepClosingFade(u8& phase, u8& alpha) {
    alpha = StepPulse(&phase);
    return phase == 0;
}
