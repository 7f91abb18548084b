// The music room: the tracks the player has heard in play, played through
// the music player itself (so nothing here marks a track heard or makes it
// the current one), with play/pause, stop, previous and next.
#pragma once

#include "types.h"

constexpr u8 MUSIC_ROOM_TRACKS = 22; // tracks 0 to 21

constexpr u8 MUSIC_PLAY_PAUSE = 0;
constexpr u8 MUSIC_STOP = 1;
constexpr u8 MUSIC_PREVIOUS = 2;
constexpr u8 MUSIC_NEXT = 3;

struct MusicRoomState {
    u8 track;     // the one loaded in the music player
    u8 fadePhase; // of the closing fade, 0 for none
    u8 button;
    u8 playing;
};

extern MusicRoomState musicRoomState;

void SetupMusicRoom();
void MusicRoomFrame();

// The next heard track from start among 0..21, round the end: back
// (direction < 0) or forward (> 0) without looking at start, or from start
// itself (0). start when no track is heard.
u8 FindHeardTrack(u8 start, i8 direction);
// The number of heard tracks, the 1-based place of the selected one among
// them and the loaded track's title; each pointer may be null.
void GetHeardTrackInfo(u8* count, u8* position, const char** title);
// Loads the selected track, stopped at its start. A track not heard is not
// loaded: the room plays only what the player has heard.
void LoadMusicRoomTrack();
void ToggleMusicRoomPlay();
void StopMusicRoomTrack();
