/*
 * Runs the title screen, from the timed opening pages to a turning menu that hands over to another
 * scene or closes the game. SetupTitleScene resets titleState, loads the pictures and installs
 * TitleFrame as the current scene; TitleFrame then picks the splash or the menu handler by the
 * opening page. Both handlers count with the same frameCounter, so it returns to 0 when the splash
 * gives way to the menu. A confirmed entry is not opened at once: the menu fades out first, and
 * only then does the entry's routine become the scene.
 */
#include "screens/title.h"

#include <cmath>

#include "audio/music_player.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/field_scenes.h"
#include "gamedata/save_files.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/input_devices.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/music_room.h"
#include "screens/new_game.h"
#include "screens/pad_config.h"
#include "screens/save_load_screen.h"
#include "screens/scene_graphics.h"

TitleState titleState;

namespace {

using namespace title_slot;

constexpr u8 OPENING_FADE_IN_END = 50;
constexpr u8 OPENING_SHOWN_END = 150;
constexpr u8 OPENING_FADE_OUT_END = 200;
constexpr u8 OPENING_PAGE_END = 225;
constexpr u8 MENU_FADED_OUT = 50;
// Six steps of 15 degrees make the quarter turn between two labels. The step is stored in four
// signed bits, so it has to stay within -8..7.
constexpr i8 RING_STEPS = 6;
constexpr u8 RING_ENTRIES = 5;

// The scene each ring entry hands over to (quit closes the game instead).
// An entry without one is refused at the confirm press.
constexpr SceneRoutine ENTRY_SCENES[RING_ENTRIES] = {StartNewGame, SetupLoadFromTitle, SetupMusicRoom,
                                                     SetupPadConfig, nullptr};

// RingEntry is a three-bit field and can hold 5 to 7, so the index is checked before the table is
// read.
SceneRoutine EntryScene(u8 entry) {
    return entry < RING_ENTRIES ? ENTRY_SCENES[entry] : nullptr;
}

// Quit has no scene in the table, yet it can be confirmed, so it is let through by name.
bool EntryAvailable(u8 entry) {
    return entry == TITLE_QUIT || EntryScene(entry) != nullptr;
}

// The text of the second opening page: the game's own words.
const char* AddressText() {
    return platform::Sjis("Four travellers, parted on the road to Aldermere");
}

void DrawRingLabel(u8 entry, f32 degrees) {
    // The labels are rows an eighth high in the right-hand part of the logo's texture; entry 3
    // starts at v = 0.375. One world quad serves both labels of a turn, so the UVs and the matrix
    // are set again before each draw.
    graphicsDevice.SetWorldQuadUV(0.625f, static_cast<f32>(entry) * 0.125f, 0.375f, 0.125f, WORLD_LABEL);
    graphicsDevice.UploadWorldQuad(WORLD_LABEL);
    f32 angle = degrees * 0.017453292f;
    // At 0 degrees the label stands at z = -96, the side facing the camera; at 90 it is at x = -96
    // and at -90 at x = 96, edge-on both times.
    graphicsDevice.SetTranslation(-96.0f * std::sin(angle), -120.0f, -96.0f * std::cos(angle));
    graphicsDevice.SetRotationY(angle);
    graphicsDevice.UpdateWorldQuadMatrix(WORLD_LABEL);
    graphicsDevice.DrawWorldQuad(WORLD_LABEL);
}

void DrawArrow(f32 centreX, f32 u, bool lit) {
    DrawQuadCell(QUAD_ARROWS, centreX, 360.0f, 24.0f, 24.0f, {u, lit ? 0.5f : 0.0f, 0.5f, 0.5f});
}

// The entry the ring turns to, one step from entry: the continue entry
// without saves and the controller entry without a controller are passed.
u8 RingTarget(u8 entry, i32 step) {
    u8 target = entry;
    StepWrapped(target, step, RING_ENTRIES);
    // One extra step is enough because the two entries that can be passed, 1 and 3, are not
    // neighbours: from 0 going up without saves, 1 is passed and the ring stops at 2.
    if ((target == TITLE_CONTINUE && titleState.saveFileCount == 0) ||
        (target == TITLE_CONTROLLER && !titleState.ControllerPresent()))
        StepWrapped(target, step, RING_ENTRIES);
    return target;
}

} // namespace

const char* MakersNoticeText() {
    return platform::Sjis("(C) 2026 Vostrelane Project");
}

u8 OpeningFadeAlpha(u8 t) {
    // Single precision as the fades have always been computed; truncated.
    if (t < OPENING_FADE_IN_END) return static_cast<u8>(static_cast<f32>(OPENING_FADE_IN_END - t) * 5.1f);
    if (t < OPENING_SHOWN_END) return 0;
    // The fade-out mirrors the fade-in: t = 151 gives 5 and t = 199 gives 249. From 200 the page
    // stays covered until it is turned at 225.
    if (t < OPENING_FADE_OUT_END) return static_cast<u8>(static_cast<f32>(t - OPENING_SHOWN_END) * 5.1f);
    return 255;
}

// Falls from 244 at c = 1 to 0 at c = 25, then climbs again to 255 at c = 50, so one counter
// carries both fades with the live menu resting between them.
u8 TitleMenuFadeAlpha(u8 c) {
    if (c <= TITLE_MENU_LIVE) return static_cast<u8>(static_cast<f32>(TITLE_MENU_LIVE - c) * 10.2f);
    return static_cast<u8>(static_cast<f32>(c - TITLE_MENU_LIVE) * 10.2f);
}

void SetupTitleScene() {
    LeaveMap();
    musicPlayer.Unload();
    PlayMusic(255);

    titleState.saveFileCount = CountSaveFiles();
    titleState.SetControllerPresent(inputDevices.EnumJoysticks() && inputDevices.GetJoystickCount() > 0);
    titleState.SetRingEntry(titleState.saveFileCount ? TITLE_CONTINUE : TITLE_NEW_GAME);
    // The target entry needs no reset: it is read only while the step is nonzero, and the key
    // press that starts a turn writes both.
    titleState.SetRotationStep(0);
    titleState.SetOpeningPage(TITLE_PAGE_NOTICE);
    titleState.frameCounter = 0;

    CreateTitleSceneFont(FONT_COUNT, FONT_TEXT);

    graphicsDevice.AllocQuads(QUAD_COUNT);
    LoadPlacedQuad("bg_01", QUAD_BACKGROUND, 320.0f, 240.0f, 640.0f, 480.0f, TITLE_PICTURE_UV);
    LoadBannerQuad(0.0f, QUAD_LOGO);
    LoadKgfToQuad("mt_11", QUAD_ARROWS);
    LoadPlacedQuad("mt_10", QUAD_EMBLEM, 320.0f, 228.0f, 32.0f, 32.0f, WHOLE_TEXTURE_UV);

    graphicsDevice.AllocTargetQuads(TARGET_COUNT);
    CreateFadeTarget(TARGET_FADE);

    graphicsDevice.AllocWorldQuads(WORLD_COUNT);
    graphicsDevice.CreateWorldQuad(WORLD_LABEL);
    // The labels are cut from the logo's picture, so this follows the loading of QUAD_LOGO.
    graphicsDevice.SetWorldQuadTexture(QUAD_LOGO, WORLD_LABEL);
    graphicsDevice.SetWorldQuadRect(0.0f, 0.0f, 192.0f, 16.0f, WORLD_LABEL);

    graphicsDevice.SetCamera(0.0f, 0.0f, -511.6922f, 0.0f, 0.0f, 0.0f);
    graphicsDevice.SetCameraUp(0.0f, 1.0f, 0.0f);
    graphicsDevice.ApplyCamera();
    // DrawRingLabel sets only the translation and the Y rotation; it relies on the rest of the
    // transform staying as set here.
    graphicsDevice.SetRotationX(0.0f);
    graphicsDevice.SetRotationZ(0.0f);
    graphicsDevice.SetScaling(1.0f, 1.0f, 1.0f);

    gameLoop.currentScene = TitleFrame;
}

void TitleFrame() {
    if (titleState.OpeningPage() < TITLE_PAGE_MENU)
        OpeningSplashHandler();
    else
        TitleMenuHandler();
}

void OpeningSplashHandler() {
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    u8 alpha = 255;
    // Either button skips all remaining opening pages, not just the current one. Alpha keeps its
    // 255, so the cut is hidden and the menu fades in from its own counter.
    if (pressed & (PAD_CONFIRM | PAD_CANCEL)) {
        titleState.SetOpeningPage(TITLE_PAGE_MENU);
        titleState.frameCounter = 0;
    } else {
        u8 t = ++titleState.frameCounter;
        alpha = OpeningFadeAlpha(t);
        if (t >= OPENING_PAGE_END) {
            titleState.SetOpeningPage(static_cast<u8>((titleState.OpeningPage() + 1) % 4));
            titleState.frameCounter = 0;
            alpha = 255;
        }
    }

    graphicsDevice.BeginScene();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    // Read again after the update, so the frame that turns the page already draws the new one
    // beneath the full fade.
    u8 page = titleState.OpeningPage();
    if (page == TITLE_PAGE_NOTICE) {
        graphicsDevice.DrawQuad(QUAD_EMBLEM);
        graphicsDevice.BeginText();
        DrawTextIn(MakersNoticeText(), {0, 248, 640, 264}, TEXT_CENTER, FONT_TEXT);
        graphicsDevice.EndText();
    } else if (page == TITLE_PAGE_ADDRESS) {
        graphicsDevice.BeginText();
        DrawTextIn(AddressText(), {0, 232, 640, 248}, TEXT_CENTER, FONT_TEXT);
        graphicsDevice.EndText();
    } else {
        // Reached only on the single frame that turns the page to the menu, by timeout or by
        // button; from the next frame TitleFrame calls the menu handler instead.
        PlayMusic(0);
    }
    DrawFadeQuad(alpha, TARGET_FADE);
    graphicsDevice.EndScene();
}

void TitleMenuHandler() {
    // A reference, so the changes below go straight into the shared state. Below 25 the menu fades
    // in, at 25 it takes keys, above 25 it fades out.
    u8& c = titleState.frameCounter;
    u8 alpha = 0;
    if (c < TITLE_MENU_LIVE) {
        ++c;
        alpha = TitleMenuFadeAlpha(c);
    } else if (c > TITLE_MENU_LIVE) {
        // The frame that reached 50 was drawn fully covered; this one draws nothing and hands
        // over. Quit leaves the current scene in place, so its close request is repeated for as
        // long as frames keep coming here.
        if (c >= MENU_FADED_OUT) {
            u8 entry = titleState.RingEntry();
            if (entry == TITLE_QUIT)
                SystemHelper().CloseMainWindow();
            else
                gameLoop.currentScene = EntryScene(entry);
            return;
        }
        ++c;
        alpha = TitleMenuFadeAlpha(c);
    } else {
        // While the ring turns no keys are read, so a press cannot change the target halfway.
        i8 step = titleState.RotationStep();
        if (step > 0) {
            if (step < RING_STEPS) {
                titleState.SetRotationStep(static_cast<i8>(step + 1));
            } else {
                // After step 6 the target stands at 0 degrees. Making it the ring entry as the
                // step returns to 0 leaves the picture unchanged, without a jump.
                titleState.SetRotationStep(0);
                titleState.SetRingEntry(titleState.TargetEntry());
            }
        } else if (step < 0) {
            if (step > -RING_STEPS) {
                titleState.SetRotationStep(static_cast<i8>(step - 1));
            } else {
                titleState.SetRotationStep(0);
                titleState.SetRingEntry(titleState.TargetEntry());
            }
        } else {
            PadVector direction;
            u16 pressed = 0;
            ReadDirectionRepeat(&direction, &pressed);
            u8 entry = titleState.RingEntry();
            MenuKey key = ReadMenuKey(direction, pressed, LISTEN_CONFIRM | LISTEN_HORIZONTAL);
            switch (key) {
            case MenuKey::CONFIRM:
                if (EntryAvailable(entry)) {
                    menu_sound::Play(menu_sound::CONFIRM);
                    // Leaving the live value stops key reading and starts the fade-out. This frame
                    // is still drawn clear; the next counts to 27 and gives alpha 20.
                    c = TITLE_MENU_LIVE + 1;
                }
                break;
            case MenuKey::LEFT:
            case MenuKey::RIGHT:
                menu_sound::Play(menu_sound::CURSOR);
                titleState.SetRotationStep(static_cast<i8>(MenuStep(key)));
                titleState.SetTargetEntry(RingTarget(entry, MenuStep(key)));
                break;
            default:
                break;
            }
        }
    }

    // Fetched after the logic, so a turn begun by this frame's key press is already visible in it.
    i8 step = titleState.RotationStep();
    graphicsDevice.BeginScene();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    graphicsDevice.DrawQuad(QUAD_BACKGROUND);
    graphicsDevice.DrawQuad(QUAD_LOGO);
    // An arrow lights from the second step to the sixth, so it is still dark on the frame of the
    // press.
    DrawArrow(168.0f, 0.0f, step < -1);
    DrawArrow(472.0f, 0.5f, step > 1);
    graphicsDevice.SetDrawMode(DRAW_MODE_3D);
    DrawRingLabel(titleState.RingEntry(), static_cast<f32>(step * 15));
    // The target trails the current label by a quarter turn: at step 2 they stand at 30 and -60
    // degrees, at step 6 at 90 and 0. A negative step mirrors this.
    if (step > 0)
        DrawRingLabel(titleState.TargetEntry(), static_cast<f32>(step * 15 - 90));
    else if (step < 0)
        DrawRingLabel(titleState.TargetEntry(), static_cast<f32>(step * 15 + 90));
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (alpha) DrawFadeQuad(alpha, TARGET_FADE);
    graphicsDevice.EndScene();
}
