/*
 * Steps a closing fade by one pulse and ends a frame with either the fade or a dimmed panel, never
 * both, as a non-zero alpha returns before the panel.
 */
#include "screens/menu_kit.h"

#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "screens/screen_helpers.h"

bool StepClosingFade(u8& phase, u8& alpha) {
    alpha = StepPulse(&phase);
    return phase == 0;
}

void DrawFadeOrPanel(u8 alpha, bool panelOpen, void (*drawFrames)(), void (*drawTexts)(), u16 font) {
    if (alpha != 0) {
        DrawFadeOverlay(alpha);
        return;
    }
    if (!panelOpen) return;
    DrawFadeOverlay(PANEL_DIM);
    if (drawFrames) drawFrames();
    graphicsDevice.BeginText();
    if (drawTexts) drawTexts();
    SetFontColorArgb(MENU_TEXT_NORMAL, font);
    graphicsDevice.EndText();
}
