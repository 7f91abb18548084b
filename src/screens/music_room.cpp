/*
 * Plays the tracks whose bits are set in the heard mask, with buttons for play and pause, stop,
 * previous and next. SetupMusicRoom resets the state, loads a first track, makes the quads and
 * hands the loop to MusicRoomFrame, which takes input until a cancel starts the fade and then
 * passes on to the title. The functions that control playback keep musicRoomState.playing in step
 * with their calls to musicPlayer, because the play button's icon is drawn from that flag alone.
 */
#include "screens/music_room.h"

#include <cstdio>

#include "audio/music_player.h"
#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/field_scenes.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "screens/menu_kit.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"

MusicRoomState musicRoomState;

namespace {

using namespace music_room_slot;

constexpr u32 HIGHLIGHT_COLOR = 0x60A0FF60u;
constexpr u8 BUTTON_COUNT = 4;
constexpr f32 BUTTON_Y = 302.0f;

// Bit n stands for track n, so a mask of 0x05 means tracks 0 and 2. The range test comes first and
// bounds the shift.
bool Heard(u8 track) {
    return track < MUSIC_ROOM_TRACKS && (gameGlobals.heardMusicMask >> track & 1u) != 0;
}

// Where each button stands, how large its icon and its highlight are, and
// its icon's cell in "mt_09" (the lit form is the cell beside it).
struct ButtonLayout {
    f32 x, iconWidth, highlightWidth;
    UvRect icon;
    f32 litU;
};
constexpr ButtonLayout BUTTONS[BUTTON_COUNT] = {
    {244.0f, 64.0f, 72.0f, {0.0f, 0.0f, 0.5f, 0.25f}, 0.5f},     // play; pause one row below
    {316.0f, 64.0f, 72.0f, {0.0f, 0.5f, 0.5f, 0.25f}, 0.5f},     // stop
    {372.0f, 32.0f, 40.0f, {0.0f, 0.75f, 0.25f, 0.25f}, 0.5f},   // previous
    {412.0f, 32.0f, 40.0f, {0.25f, 0.75f, 0.25f, 0.25f}, 0.75f}, // next
};

void DrawButton(u8 button, bool lit) {
    const ButtonLayout& b = BUTTONS[button];
    UvRect uv = b.icon;
    // The lit step below changes u alone, so a lit pause is read from u 0.5, v 0.25.
    if (button == MUSIC_PLAY_PAUSE && musicRoomState.playing) uv.v = 0.25f;
    if (lit) uv.u = b.litU;
    DrawQuadCell(QUAD_ICONS, b.x, BUTTON_Y, b.iconWidth, 32.0f, uv);
}

// The frame's fade alpha: the first step of the closing fade on cancel.
u8 MusicRoomInput() {
    MusicRoomState& s = musicRoomState;
    PadVector direction;
    u16 pressed = 0;
    ReadDirectionRepeat(&direction, &pressed);
    u8 alpha = 0;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_CANCEL_FIRST | LISTEN_ROW);
    switch (key) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        // This first step takes the phase off 0, so from the next frame on MusicRoomFrame runs the
        // fade instead of reading input.
        alpha = StepPulse(&s.fadePhase);
        break;
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        if (s.button == MUSIC_PLAY_PAUSE) {
            ToggleMusicRoomPlay();
        } else if (s.button == MUSIC_STOP) {
            StopMusicRoomTrack();
        } else {
            u8 before = s.track;
            // Noted before the load, which clears playing; the toggle afterwards then starts the
            // new track instead of pausing it.
            bool wasPlaying = s.playing != 0;
            s.track = FindHeardTrack(s.track, s.button == MUSIC_PREVIOUS ? -1 : 1);
            // The search returns the same track when no other is heard; the load is then skipped
            // and playback goes on undisturbed.
            if (s.track != before) {
                LoadMusicRoomTrack();
                if (wasPlaying) ToggleMusicRoomPlay();
            }
        }
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(s.button, MenuStep(key), BUTTON_COUNT);
        break;
    default:
        break;
    }
    return alpha;
}

} // namespace

// Walks the tracks as a ring. Direction 0 goes upwards and tries start itself first, as the setup
// needs; otherwise start is left out. With 2 and 5 heard, going up from 5 wraps to 2.
u8 FindHeardTrack(u8 start, i8 direction) {
    i32 step = direction < 0 ? -1 : 1;
    i32 first = direction == 0 ? 0 : 1;
    for (i32 n = first; n < MUSIC_ROOM_TRACKS + first; ++n) {
        // The remainder of a negative number is negative in C++, so the count is added and the
        // remainder taken again; one step back from track 0 gives the last track.
        i32 track = ((static_cast<i32>(start) + step * n) % MUSIC_ROOM_TRACKS + MUSIC_ROOM_TRACKS) %
                    MUSIC_ROOM_TRACKS;
        if (direction != 0 && track == start) continue;
        if (Heard(static_cast<u8>(track))) return static_cast<u8>(track);
    }
    return start;
}

// position is one more than the number of heard tracks below the current one: with 1, 4 and 6
// heard, track 4 is 2 of 3. A null output is skipped.
void GetHeardTrackInfo(u8* count, u8* position, const char** title) {
    u8 heard = 0, below = 0;
    for (u8 track = 0; track < MUSIC_ROOM_TRACKS; ++track) {
        if (!Heard(track)) continue;
        ++heard;
        if (track < musicRoomState.track) ++below;
    }
    if (count) *count = heard;
    if (position) *position = static_cast<u8>(below + 1);
    if (title) *title = musicPlayer.GetName();
}

void LoadMusicRoomTrack() {
    musicRoomState.playing = 0;
    // With nothing heard the room starts on track 0 and loads it all the
    // same: the steps only ever move onto heard tracks.
    char directory[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    // The number is padded to two digits, so track 7 is "07.kmp". If no path can be built the
    // player is unloaded, so the previous track cannot play under the new number.
    if (FormatPath(path, sizeof(path), "%s\\music\\%02u.kmp", directory,
                   static_cast<unsigned>(musicRoomState.track)))
        musicPlayer.Load(path);
    else
        musicPlayer.Unload();
}

void ToggleMusicRoomPlay() {
    if (musicRoomState.playing) {
        musicRoomState.playing = 0;
        musicPlayer.Stop();
    } else if (musicPlayer.IsLoaded()) {
        // Nothing loaded (a track that cannot be read): the button stays on
        // play, as nothing plays.
        musicRoomState.playing = 1;
        musicPlayer.Play();
    }
}

// Pausing calls Stop alone; the Rewind here makes the next play start from the beginning.
void StopMusicRoomTrack() {
    musicRoomState.playing = 0;
    musicPlayer.Stop();
    musicPlayer.Rewind();
}

void SetupMusicRoom() {
    PlayMusic(MUSIC_TRACK_NONE);
    LeaveMap();
    musicRoomState = MusicRoomState{};
    musicRoomState.track = FindHeardTrack(0, 0);
    LoadMusicRoomTrack();

    // The slots are allocated before the loads that fill them, and the target quads likewise
    // below.
    graphicsDevice.AllocQuads(QUAD_COUNT);
    LoadBannerQuad(0.25f, QUAD_HEADER);
    LoadWindowSkinInto(QUAD_SKIN);
    LoadKgfToQuad("mt_09", QUAD_ICONS);
    graphicsDevice.AllocTargetQuads(TARGET_COUNT);
    graphicsDevice.CreateTargetQuad(1, 1, TARGET_HIGHLIGHT);
    CreateFadeTarget(TARGET_FADE);
    CreateTitleSceneFont(FONT_COUNT, FONT_TEXT);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    gameLoop.currentScene = MusicRoomFrame;
}

void MusicRoomFrame() {
    MusicRoomState& s = musicRoomState;
    u8 alpha = 0;
    // Kept until the end of the frame, so the last one is drawn in full before the scene changes.
    bool closed = false;
    if (s.fadePhase != 0)
        closed = StepClosingFade(s.fadePhase, alpha);
    else
        alpha = MusicRoomInput();
    u8 count = 0, position = 0;
    const char* title = "";
    // Read after the input, so a track changed in this frame shows at once.
    GetHeardTrackInfo(&count, &position, &title);

    graphicsDevice.BeginScene();
    graphicsDevice.DrawQuad(QUAD_HEADER);
    screen.DrawWindowFrame(256, 150, 128, 60);
    screen.DrawWindowFrame(0, 210, 640, 60);
    screen.DrawWindowFrame(192, 270, 256, 64);
    // A button out of range falls back to the first layout, keeping the read inside the table.
    const ButtonLayout& selected = BUTTONS[s.button < BUTTON_COUNT ? s.button : 0];
    DrawHighlightBar(selected.x, BUTTON_Y, selected.highlightWidth, 40.0f, TARGET_HIGHLIGHT, HIGHLIGHT_COLOR);
    for (u8 b = 0; b < BUTTON_COUNT; ++b)
        DrawButton(b, b == s.button);
    graphicsDevice.BeginText();
    char counter[16];
    std::snprintf(counter, sizeof counter, "%2u/%2u", static_cast<unsigned>(position),
                  static_cast<unsigned>(count));
    DrawTextIn(counter, {256, 172, 384, 188}, TEXT_CENTER, FONT_TEXT);
    DrawTextIn(title, {12, 232, 628, 248}, TEXT_CENTER, FONT_TEXT);
    graphicsDevice.EndText();
    if (alpha != 0) DrawFadeQuad(alpha, TARGET_FADE);
    graphicsDevice.EndScene();
    if (closed) gameLoop.currentScene = SetupTitleScene;
}
