// The opening pages and the title menu: a ring of five labels turning about
// a vertical axis in front of the background and the logo.
#pragma once

#include "types.h"

constexpr u8 TITLE_NEW_GAME = 0;
constexpr u8 TITLE_CONTINUE = 1;
constexpr u8 TITLE_MUSIC_ROOM = 2;
constexpr u8 TITLE_CONTROLLER = 3;
constexpr u8 TITLE_QUIT = 4;

// The title menu's frame counter once its fade-in is over: the ring takes
// keys from then until a confirm starts the fade out.
constexpr u8 TITLE_MENU_LIVE = 25;

constexpr u8 TITLE_PAGE_NOTICE = 0;
constexpr u8 TITLE_PAGE_ADDRESS = 1;
constexpr u8 TITLE_PAGE_MENU = 2;

// The fields packed as the game keeps them: controllerPresent bit 0,
// ringEntry bits 1-3, targetEntry bits 4-6, rotationStep bits 7-10
// (signed), openingPage bits 11-12.
struct TitleState {
    u8 saveFileCount;
    u32 bits;
    u8 frameCounter;

    bool ControllerPresent() const { return bits & 1u; }
    u8 RingEntry() const { return (bits >> 1) & 7u; }
    u8 TargetEntry() const { return (bits >> 4) & 7u; }
    i8 RotationStep() const {
        u32 raw = (bits >> 7) & 0xFu;
        return static_cast<i8>(raw & 8u ? static_cast<i32>(raw) - 16 : static_cast<i32>(raw));
    }
    u8 OpeningPage() const { return (bits >> 11) & 3u; }

    void SetControllerPresent(bool on) { bits = (bits & ~1u) | (on ? 1u : 0u); }
    void SetRingEntry(u8 v) { bits = (bits & ~(7u << 1)) | ((v & 7u) << 1); }
    void SetTargetEntry(u8 v) { bits = (bits & ~(7u << 4)) | ((v & 7u) << 4); }
    void SetRotationStep(i8 v) { bits = (bits & ~(0xFu << 7)) | ((static_cast<u32>(v) & 0xFu) << 7); }
    void SetOpeningPage(u8 v) { bits = (bits & ~(3u << 11)) | ((v & 3u) << 11); }
};

extern TitleState titleState;

void SetupTitleScene();
// The maker's notice line of the first opening page, shown again at the end
// of the staff roll.
const char* MakersNoticeText();
void TitleFrame();
void OpeningSplashHandler();
void TitleMenuHandler();

// The alpha of the opening pages' fade at frame t of a page (1-based, after
// the frame counter has advanced), and of the title menu's fade at counter c.
u8 OpeningFadeAlpha(u8 t);
u8 TitleMenuFadeAlpha(u8 c);
