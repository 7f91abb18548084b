/*
 * Plays the ending as a chain of phases kept in endingState: the field fades out, the staff roll
 * runs, and two prompts then offer saving or the return to the title. EndingFrame does the work of
 * one phase a call and leaves the next phase to the following call, so each set-up has a frame to
 * itself. The set-ups fill the graphics slots that the roll and the prompts draw from and have to
 * run before them. In the prompts a fadePhase other than 0 means that a fade is running and keys
 * are not read. The chain ends when the scene is set to the title.
 */
#include "screens/ending.h"

#include <cstdio>

#include "audio/music_player.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/save_load_screen.h"
#include "screens/save_session.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "screens/staff_roll_pages.h"
#include "screens/title.h"

EndingState endingState;
const char* const ENDING_MAP_NAME = "dm_27_1";

namespace {

constexpr u8 ENDING_MUSIC = 16;
constexpr u8 NO_MUSIC = 255;
constexpr u8 FADE_IN_FRAMES = 50;
constexpr u8 PAGE_FRAMES = 200;
constexpr u8 TEXT_FADE_FRAMES = 50;
// The last fade turns the music down this many hundredths of a decibel a
// frame, to -40 dB at its end.
constexpr i32 VOLUME_STEP = -20;
constexpr i32 VOLUME_FLOOR = -10000;

// The characters walking across pages 1 to 4, then the one of page 5.
const char* const WALKER_SHEETS[staff_roll_slot::SHEET_COUNT] = {"pb_01.krc", "pb_11.krc", "pb_21.krc",
                                                                 "pb_31.krc", "b_13.krc"};

// Read at the roll's set-up: the demo's credits, or the game's own.
StaffRollPages rollPages;

u8 Flipped(u8 cursor) {
    return cursor == ENDING_LEFT ? ENDING_RIGHT : ENDING_LEFT;
}

// ---- The staff roll -----------------------------------------------------------------

void SetUpStaffRoll() {
    using namespace staff_roll_slot;
    // The field's fade drew the map up to the frame before, so it can be left only now.
    LeaveMap();
    CreateTitleSceneFont(FONT_COUNT, FONT_TEXT);

    graphicsDevice.AllocQuads(QUAD_COUNT);
    LoadPlacedQuad("mt_10", QUAD_EMBLEM, 320.0f, 104.0f, 32.0f, 32.0f, WHOLE_TEXTURE_UV);
    LoadPlacedQuad("bg_01", QUAD_BAND, 320.0f, 360.0f, 640.0f, 240.0f, TITLE_PICTURE_UV);

    // Set before the sheets are loaded, so that sheet n belongs to quad QUAD_SHEETS + n, the one
    // DrawWalker places and draws.
    fieldObjectLayer.SetTextureQuadBase(QUAD_SHEETS);
    fieldObjectLayer.AllocSheets(SHEET_COUNT);
    for (u8 sheet = 0; sheet < SHEET_COUNT; ++sheet)
        fieldObjectLayer.LoadSheet(WALKER_SHEETS[sheet], sheet);

    graphicsDevice.AllocTargetQuads(TARGET_COUNT);
    CreateFadeTarget(TARGET_FADE);

    LoadStaffRollPages(&rollPages);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    PlayMusic(ENDING_MUSIC);
}

void DrawWalker(u8 page, u8 t) {
    using namespace staff_roll_slot;
    // Page ROLL_HINT takes sheet 0 and each later page the next one, so WALKER_SHEETS has to stay
    // in page order.
    u16 sheetIndex = static_cast<u16>(page - ROLL_HINT);
    const SpriteSheet* sheet = fieldObjectLayer.LoadedSheet(sheetIndex);
    RollWalker w = RollWalkerAt(page, t);
    SpriteFrame frame;
    // A missing sheet or frame costs the page its walker only; the text is still drawn.
    if (!sheet || !FindWalkerFrame(*sheet, w.animation, w.step, &frame)) return;
    u16 quad = static_cast<u16>(QUAD_SHEETS + sheetIndex);
    // The quad is placed by its centre: a frame 64 high is drawn 128 high about y 416, from 352
    // down to 480.
    f32 width = frame.width, height = frame.height;
    // Twice the sheet's size, standing on the bottom edge of the screen.
    graphicsDevice.PlaceQuad(w.x, 480.0f - height, 2.0f * width, 2.0f * height, 0.0f, quad);
    graphicsDevice.SetQuadUV(frame.u / sheet->textureWidth, frame.v / sheet->textureHeight,
                             width / sheet->textureWidth, height / sheet->textureHeight, quad);
    graphicsDevice.UploadQuad(quad);
    graphicsDevice.DrawQuad(quad);
}

// The rows of a page's text, centred across the screen.
void DrawPageText(u8 page) {
    using namespace staff_roll_slot;
    const char* text = nullptr;
    Rect rows{0, 0, 640, 0};
    if (page == ROLL_HINT) {
        text =
            platform::Sjis("ＳｐａｃｅキーかＸ（ＢａｃｋＳｐａｃｅ）キーでとばせます。\nできるだけ見てね。");
        rows.top = 104;
        rows.bottom = 136;
    } else if (page == ROLL_NOTICE) {
        text = MakersNoticeText();
        rows.top = 136;
        rows.bottom = 152;
    } else {
        // The credit pages stand about the line 120, 16 pixels a line.
        u8 credit = static_cast<u8>(page - ROLL_HINT - 1);
        // The credits begin on the page after the hint, so ROLL_HINT + 1 shows text 0. Five lines
        // give rows from 80 to 160.
        text = rollPages.text[credit];
        rows.top = 120 - 8 * rollPages.lines[credit];
        rows.bottom = 120 + 8 * rollPages.lines[credit];
    }
    graphicsDevice.BeginText();
    DrawTextIn(text, rows, TEXT_CENTER, FONT_TEXT);
    graphicsDevice.EndText();
}

// ---- The prompts ---------------------------------------------------------------------

void SetUpPrompts() {
    LeaveMap();
    // Only the map's floors are wanted: the save takes the place from the
    // one object standing on them.
    if (!gameDataLoader.LoadMapFile(ENDING_MAP_NAME, &fieldMap))
        std::fprintf(stderr, "Vostrelane: the map \"%s\" (map/%s.rmd) cannot be read: %s\n", ENDING_MAP_NAME,
                     ENDING_MAP_NAME, DescribeLoadFailure(LastLoadFailure()));
    LoadSaveListGraphics();
    fieldObjectLayer.AllocObjects(1);
    fieldObjectLayer.PlaceObject(0, 0);
    // Needs the floors of the map loaded above. A map that cannot be read is only reported, and
    // the set-up goes on to the prompts all the same.
    fieldObjectLayer.SetPositionOnFloor(ENDING_MAP_X, ENDING_MAP_Z, 0, 0);
    // The save stores the map of the character in control; with the party
    // apart that is not the first one's.
    u8 controlled = PurseInUse();
    partyBlock.mapName[controlled] = OwnedText::CopyOf(ENDING_MAP_NAME);
    // Steps counted on the map before do not carry over to this one.
    partyBlock.encounterSteps = 0;
    partyBlock.poisonSteps = 0;
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
}

// The cursor each prompt opens with: on saving until the game has been
// saved here, on the title afterwards.
u8 SavePromptCursor() {
    return endingState.Saved() ? ENDING_RIGHT : ENDING_LEFT;
}
u8 TitlePromptCursor() {
    return endingState.Saved() ? ENDING_LEFT : ENDING_RIGHT;
}

// In both prompts the left answer does what the question asks, while the right one, like cancel,
// changes to the other question with the cursor that question opens with.
void PromptKey(MenuKey key) {
    EndingState& e = endingState;
    bool savePrompt = e.Phase() == ENDING_SAVE_PROMPT;
    switch (key) {
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        if (e.Cursor() == ENDING_LEFT) {
            // Moves fadePhase off 0. From the next frame PromptFrame steps the fade instead of
            // reading keys, and acts on the answer when it ends.
            StepPulse(&e.fadePhase);
        } else if (savePrompt) {
            e.SetPhase(ENDING_TITLE_PROMPT);
            e.SetCursor(TitlePromptCursor());
        } else {
            e.SetPhase(ENDING_SAVE_PROMPT);
            e.SetCursor(SavePromptCursor());
        }
        break;
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        e.SetPhase(savePrompt ? ENDING_TITLE_PROMPT : ENDING_SAVE_PROMPT);
        e.SetCursor(savePrompt ? TitlePromptCursor() : SavePromptCursor());
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        // With two answers both keys do the same: left on the left answer goes round to the right
        // one.
        e.SetCursor(Flipped(e.Cursor()));
        break;
    default:
        break;
    }
}

void PromptFrame() {
    EndingState& e = endingState;
    u8 alpha = 0;
    if (e.fadePhase != 0) {
        if (StepClosingFade(e.fadePhase, alpha)) {
            // The phase still tells which question was answered. For a save it moves on here, so
            // neither prompt is drawn below in this frame.
            if (e.Phase() == ENDING_SAVE_PROMPT)
                e.SetPhase(ENDING_SAVE_SETUP);
            else
                gameLoop.currentScene = SetupTitleScene;
        }
    } else {
        PadVector direction;
        u16 pressed = 0;
        ReadDirectionRepeat(&direction, &pressed);
        PromptKey(ReadMenuKey(direction, pressed, LISTEN_ROW));
    }
    graphicsDevice.BeginScene();
    if (e.Phase() == ENDING_SAVE_PROMPT)
        DrawEndingPrompt(platform::Sjis("データを保存しますか？"), platform::Sjis("セーブする"),
                         platform::Sjis("タイトルへ"));
    else if (e.Phase() == ENDING_TITLE_PROMPT)
        DrawEndingPrompt(platform::Sjis("タイトルに戻りますか？"), platform::Sjis("タイトルに戻る"),
                         platform::Sjis("保存したい"));
    if (alpha) DrawFadeQuad(alpha, ending_prompt_slot::TARGET_FADE);
    graphicsDevice.EndScene();
}

void OpenSaveList() {
    EndingState& e = endingState;
    // A session still open from an earlier visit is ended before a new one begins. If the list
    // cannot be opened, the new one is released too and the prompt comes back.
    ReleaseSaveSession();
    UseSaveScreenSlots(ending_prompt_slot::SAVE_SCREEN);
    if (!BeginSaveLoad(false)) {
        ReleaseSaveSession();
        e.SetPhase(ENDING_SAVE_PROMPT);
        return;
    }
    e.SetPhase(ENDING_SAVE_LIST);
}

void SaveListFrame() {
    EndingState& e = endingState;
    u8 result = SaveLoadScreenScene();
    if (result & SAVE_EXIT_CANCELLED) {
        // A cancel puts the cursor back on saving even when an earlier visit has saved, unlike
        // SavePromptCursor. With neither result bit set the list simply stays open.
        e.SetCursor(ENDING_LEFT);
        e.SetPhase(ENDING_SAVE_PROMPT);
    } else if (result & SAVE_EXIT_SAVED) {
        // The same side SavePromptCursor gives once the game is saved: the answer that leads on to
        // the title.
        e.SetCursor(ENDING_RIGHT);
        e.SetSaved(true);
        e.SetPhase(ENDING_SAVE_PROMPT);
    }
}

void FieldFadeFrame() {
    EndingState& e = endingState;
    u8 alpha = 0;
    if (StepClosingFade(e.fadePhase, alpha)) {
        // Returns without drawing, as the next call leaves the map and sets up the roll.
        e.SetPhase(ENDING_ROLL_SETUP);
        return;
    }
    StandPlayerAndWander();
    graphicsDevice.BeginScene();
    DrawFieldFrame();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawFadeOverlay(alpha);
    graphicsDevice.EndScene();
}

} // namespace

void StartEnding() {
    // A second ending in the same run must not take over the roll's page and counter or the saved
    // mark of the first.
    endingState = EndingState{};
    gameLoop.currentScene = EndingFrame;
}

void InstallEndingScene() {
    fieldScenes.startEnding = StartEnding;
}

void EndingFrame() {
    EndingState& e = endingState;
    switch (e.Phase()) {
    case ENDING_FIELD_FADE:
        FieldFadeFrame();
        break;
    case ENDING_ROLL_SETUP:
        SetUpStaffRoll();
        e.SetPhase(ENDING_ROLL);
        break;
    case ENDING_ROLL:
        // True comes once, after the roll's own fade-out, so the prompts are set up a single time.
        if (StaffRoll()) e.SetPhase(ENDING_PROMPT_SETUP);
        break;
    case ENDING_PROMPT_SETUP:
        SetUpPrompts();
        e.SetPhase(ENDING_SAVE_PROMPT);
        break;
    case ENDING_SAVE_PROMPT:
    case ENDING_TITLE_PROMPT:
        PromptFrame();
        break;
    case ENDING_SAVE_SETUP:
        OpenSaveList();
        break;
    case ENDING_SAVE_LIST:
        SaveListFrame();
        break;
    default:
        break;
    }
}

// Rises by 5 a frame, holds 255 and falls again: t 10 gives 50, 49 gives 245, 150 gives 250 and
// 200 gives 0. Past 200 the difference would turn negative and wrap, so t must stay within the
// page.
u8 RollTextAlpha(u8 t) {
    if (t < TEXT_FADE_FRAMES) return static_cast<u8>(5 * t);
    if (t >= PAGE_FRAMES - TEXT_FADE_FRAMES) return static_cast<u8>((PAGE_FRAMES - t) * 5);
    return 255;
}

RollWalker RollWalkerAt(u8 page, u8 t) {
    RollWalker w{};
    bool walking = t < 90 || t > 110;
    // Comes in from x 770, reaches 325 at t 89, stands at 320 from t 90 to 110, and walks on from
    // 315 to -130 at t 200. The 870 is the first line delayed by the 20 frames of standing, 5
    // units each.
    w.x = t < 90 ? 770.0f - 5.0f * t : t <= 110 ? 320.0f : 870.0f - 5.0f * t;
    bool last = page == ROLL_NOTICE;
    if (walking) {
        w.animation = last ? 3 : 7;
        // One stride takes 20 frames: step 1 for eight, 0 for two, 3 for eight, 0 for two. At t 27
        // the remainder 7 gives d 3 and so step 1.
        u8 d = static_cast<u8>((t % 20) / 2);
        w.step = d <= 3 ? 1 : d == 4 ? 0 : d <= 8 ? 3 : 0;
    } else if (!last) {
        w.animation = 9;
        // Standing has three steps here and four on the last page; both reach their final step at
        // t 102 and hold it until the walk resumes at 111.
        w.step = t < 97 ? 0 : t < 102 ? 1 : 2;
    } else {
        w.animation = 5;
        w.step = t < 96 ? 0 : t < 99 ? 1 : t < 102 ? 2 : 3;
    }
    return w;
}

// Each index is checked against the count the sheet states and against the entries it really
// holds, so a sheet whose counts disagree is refused instead of read past its end. The frame is
// written only when the result is true.
bool FindWalkerFrame(const SpriteSheet& sheet, u8 animation, u8 step, SpriteFrame* frame) {
    const SpriteSheetData& d = sheet.data;
    if (!(sheet.flags & SHEET_LOADED) || animation >= d.animationCount || animation >= d.animations.Count())
        return false;
    const SpriteAnimation& a = d.animations[animation];
    if (step >= a.stepCount || step >= a.steps.Count()) return false;
    u8 index = a.steps[step].frame;
    if (index >= d.frameCount || index >= d.frames.Count()) return false;
    // A sheet without its image has no size to divide the frame by.
    if (!(sheet.textureWidth > 0.0f) || !(sheet.textureHeight > 0.0f)) return false;
    *frame = d.frames[index];
    return true;
}

bool StaffRoll() {
    using namespace staff_roll_slot;
    EndingState& e = endingState;
    // References into endingState, so page and counter carry over from one call to the next.
    u8& p = e.rollPage;
    u8& t = e.rollCounter;
    u16 pressed = 0;
    controller.GetPressed(nullptr, &pressed);
    if ((pressed & (PAD_CONFIRM | PAD_CANCEL)) && p >= ROLL_HINT && p <= ROLL_NOTICE) {
        // Only the pages with text can be skipped; the opening fade and the closing one run their
        // full length. The counter set to 0 here is already 1 when this frame is drawn.
        p = ROLL_FADE_OUT;
        t = 0;
    }
    if (p == ROLL_FADE_IN) {
        if (t < FADE_IN_FRAMES) {
            // Starting from 0, the counter is drawn as 1 to 50, which takes the black from 249
            // down to 0 before the hint page begins.
            ++t;
        } else {
            p = ROLL_HINT;
            t = 0;
        }
    } else if (t < PAGE_FRAMES) {
        // The closing fade counts here too and lasts until t 200 like a page; the step to the next
        // page then leads into the last branch below, which ends the roll.
        ++t;
        graphicsDevice.SetFontColor(RollTextAlpha(t), 255, 255, 255, FONT_TEXT);
    } else {
        ++p;
        t = 0;
    }

    bool finished = false;
    u8 fade = 0;
    graphicsDevice.BeginScene();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    graphicsDevice.DrawQuad(QUAD_BAND);
    if (p == ROLL_NOTICE) {
        graphicsDevice.SetQuadColor(RollTextAlpha(t), 255, 255, 255, QUAD_EMBLEM);
        graphicsDevice.UploadQuad(QUAD_EMBLEM);
        graphicsDevice.DrawQuad(QUAD_EMBLEM);
    }
    if (p >= ROLL_HINT && p <= ROLL_NOTICE) {
        DrawWalker(p, t);
        // In the frame a page turns, the font's colour has not been set for it, so the text waits
        // until t is 1.
        if (t != 0) DrawPageText(p);
    } else if (p == ROLL_FADE_IN) {
        // Single precision, truncated, as the title's fades.
        fade = static_cast<u8>(static_cast<f32>(FADE_IN_FRAMES - t) * 5.1f);
    } else if (p == ROLL_FADE_OUT) {
        // At t 127 this is 254; from 128 on twice t would no longer fit a u8, so the black is held
        // at 255 while the music goes on sinking.
        fade = static_cast<u8>(t >= 128 ? 255 : 2 * t);
        i32 volume = VOLUME_STEP * t;
        musicPlayer.SetMasterVolume(volume < VOLUME_FLOOR ? VOLUME_FLOOR : volume);
    } else {
        fade = 255;
        // The roll leaves the font fully transparent and the music turned down, so both are put
        // back for what follows. The music is changed to NO_MUSIC before the volume returns, so
        // the ending's piece does not come back at full volume.
        graphicsDevice.SetFontColor(255, 255, 255, 255, FONT_TEXT);
        PlayMusic(NO_MUSIC);
        musicPlayer.SetMasterVolume(0);
        finished = true;
    }
    if (fade) DrawFadeQuad(fade, TARGET_FADE);
    graphicsDevice.EndScene();
    return finished;
}

void DrawEndingPrompt(const char* question, const char* left, const char* right) {
    using namespace ending_prompt_slot;
    u8 cursor = endingState.Cursor();
    screen.DrawWindowFrame(0, 192, 640, 96);
    // The centres 213 and 426 are the middles of the two answers' boxes, 117 to 309 and 330 to
    // 522.
    DrawHighlightBar(cursor == ENDING_LEFT ? 213.0f : 426.0f, 252.0f, 160.0f, 24.0f, TARGET_BAR);
    graphicsDevice.BeginText();
    DrawTextIn(question, {160, 220, 480, 236}, TEXT_CENTER, FONT_TEXT, MENU_TEXT_NORMAL);
    DrawTextIn(left, {117, 244, 309, 260}, TEXT_CENTER, FONT_TEXT,
               cursor == ENDING_LEFT ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
    DrawTextIn(right, {330, 244, 522, 260}, TEXT_CENTER, FONT_TEXT,
               cursor == ENDING_RIGHT ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
    // The right answer may have left the selected colour on the font, and text drawn later without
    // a colour of its own would take it over.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_TEXT);
    graphicsDevice.EndText();
}
