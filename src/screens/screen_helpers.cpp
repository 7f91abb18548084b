/*
 * Advances two small frame counters and turns game state into icons, coloured text and clock
 * figures. The icon routines pick an atlas cell from an index, a value or a bit and pass it to
 * DrawQuadCell. Drawing does not step the blink counter in campState: StepBlinkCounter moves it
 * and DrawMemberIcon only reads it, so a screen has to step it for the icons to walk.
 */
#include "screens/screen_helpers.h"

#include <cstdio>

#include "field/event_interpreter.h"
#include "graphics/graphics_device.h"
#include "graphics/menu_drawing.h"
#include "graphics/screen.h"
#include "screens/scene_slots.h"

CampState campState;

// From 0 the phase needs sixteen calls to come round: they return 32, 64 and so on to 224, then
// 255 from the eighth on. It must start at a multiple of 16, or it never lands on 0.
u8 StepPulse(u8* phase) {
    if (!phase) return 0;
    *phase = static_cast<u8>(*phase + 16);
    if (*phase == 0) return 255;
    u32 doubled = 2u * *phase;
    return doubled >= 255 ? 255 : static_cast<u8>(doubled);
}

void StepBlinkCounter() {
    campState.blinkCounter = campState.blinkCounter >= 20 ? 0 : static_cast<u8>(campState.blinkCounter + 1);
}

// Counters 0..1 and 10..11 give row 0, 2..9 give row 1 and 12..20 give row 2.
f32 WalkRowOfBlink(u8 blinkCounter) {
    u8 p = blinkCounter / 2;
    return (p == 0 || p == 5) ? 0.0f : (p < 5 ? 0.25f : 0.5f);
}

void DrawMemberIcon(f32 x, f32 y, f32 width, f32 height, u8 tinted, u8 column, u8 quad) {
    f32 v = WalkRowOfBlink(campState.blinkCounter);
    bool tint = tinted && quad >= camp_slot::QUAD_SHEETS && quad < camp_slot::QUAD_SHEETS + PARTY_SIZE;
    if (tint) {
        const PartyMember& m = partyBlock.members[quad - camp_slot::QUAD_SHEETS];
        // HP 0 outranks both ailment bits, and 0x02 outranks 0x01.
        if (m.hp == 0)
            graphicsDevice.SetQuadColor(255, 96, 96, 96, quad);
        else if (m.ailments & 0x02)
            graphicsDevice.SetQuadColor(255, 255, 255, 0, quad);
        else if (m.ailments & 0x01)
            graphicsDevice.SetQuadColor(255, 0, 255, 0, quad);
    }
    DrawQuadCell(quad, x, y, width, height, {static_cast<f32>(column) / 16.0f, v, ATLAS_CELL, 0.25f});
    if (tint) graphicsDevice.SetQuadColor(255, 255, 255, 255, quad);
}

void DrawAttributeIcons(f32 x, f32 y, f32 size, u8 pitch, const i8 values[9], u8 withMarkers, u16 quad) {
    if (!values) return;
    u32 k = 0;
    for (u32 i = 0; i < 9; ++i) {
        i8 value = values[i];
        if (value == 0) continue;
        // k counts the icons drawn while i picks the cell, so zero values leave no gap: values at
        // 2 and 5 alone land at x and x + pitch.
        f32 cx = x + static_cast<f32>(pitch * k);
        DrawQuadCell(quad, cx, y, size, size,
                     {static_cast<f32>(i & 3) / 4.0f, static_cast<f32>(i / 4) / 4.0f, 0.25f, 0.25f});
        if (withMarkers) {
            u32 col = value < 0 ? 1 : value < 100 ? 2 : value == 100 ? 3 : 0;
            u32 row = value > 100 ? 3 : 2;
            DrawQuadCell(quad, cx, y, size, size,
                         {static_cast<f32>(col) / 4.0f, static_cast<f32>(row) / 4.0f, 0.25f, 0.25f});
        }
        ++k;
    }
}

void DrawProgressMarkIcons(f32 x, f32 y, u8 marks, u16 quad) {
    for (u32 i = 0; i < 7; ++i)
        if (marks & (1u << i))
            DrawQuadCell(quad, x + 24.0f * static_cast<f32>(i), y, 16.0f, 16.0f,
                         {static_cast<f32>(i % 4) / 4.0f, static_cast<f32>(i / 4) / 2.0f, 0.25f, 0.5f});
}

void DrawCurrentProgressMarks(f32 x, f32 y) {
    DrawProgressMarkIcons(x, y, ComputeProgressMarks(), camp_slot::QUAD_MARKS);
}

u8 ComputeProgressMarks() {
    const EventInterpreter& e = eventInterpreter;
    u8 marks = 0;
    if (e.GetVariable(0) > 9) marks |= 0x01;
    if (e.GetVariable(1) > 10) marks |= 0x02;
    if (e.GetVariable(2) > 12) marks |= 0x04;
    if (e.GetVariable(3) > 10) marks |= 0x08;
    if (e.TestFlag(115)) marks |= 0x10;
    // Exactly 3, so the mark goes out again if the variable moves on.
    if (e.GetVariable(4) == 3) marks |= 0x20;
    if (e.TestFlag(138)) marks |= 0x40;
    return marks;
}

void DrawGaugeText(const char* format, u32 value, u32 max, Rect rect, u16 font) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value), static_cast<unsigned>(max));
    DrawTextIn(text, rect, TEXT_LEFT, font, HpTextColor(value, max));
}

void SplitPlayTime(u32 frames, u16* hours, u16* minutes, u16* seconds) {
    u32 h = frames / 90000;
    u32 m = frames / 1500 - h * 60;
    // At 25 frames a second, 100000 frames give 1 hour, 6 minutes and 40 seconds.
    u32 s = frames / 25 - h * 3600 - m * 60;
    if (hours) *hours = static_cast<u16>(h);
    if (minutes) *minutes = static_cast<u16>(m);
    if (seconds) *seconds = static_cast<u16>(s);
}
