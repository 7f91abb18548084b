/*
 * Plays one music track at a time through the platform's sequencer. Load reads the file and hands
 * its body over, Play starts from startPoint, and Stop saves the position reached back into
 * startPoint. Since nearly every change of position goes through Stop first, a new startPoint must
 * be assigned after that call or it is overwritten. PlayMusicTrack sits on top, turning a track
 * number into a path and recording the result in gameGlobals.
 */
#include "audio/music_player.h"

#include <cstring>

#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "base/string_util.h"
#include "platform/midi.h"

// The priority fixes when this object is constructed relative to other globals; destruction runs
// in the reverse order.
[[gnu::init_priority(global_order::MUSIC_PLAYER)]] MusicPlayer musicPlayer;

u32 AlwaysZero() {
    return 0;
}

MusicPlayer::MusicPlayer()
    : bodyLength(0), startPoint(0), loopMode(0), loopStart(0), name{}, performanceReady(false),
      segmentLoaded(false), repeating(false), playing(false) {}

MusicPlayer::~MusicPlayer() {
    Unload();
    if (performanceReady) platform::midi::Shutdown();
    performanceReady = false;
}

bool MusicPlayer::Init() {
    if (performanceReady) return true;
    performanceReady = platform::midi::Init();
    return performanceReady;
}

bool MusicPlayer::Load(const char* path) {
    // The old track goes first, so a failed load leaves the player empty.
    Unload();
    MusicFileReader reader;
    if (!reader.Open(path)) return false;
    u32 length = reader.GetBodyLength();
    std::unique_ptr<u8[]> data = std::make_unique_for_overwrite<u8[]>(length);
    if (!reader.ReadBody(data.get()) || !platform::midi::Load(data.get(), length)) return false;
    std::memcpy(name, reader.GetTitle(), sizeof(name));
    name[sizeof(name) - 1] = 0;
    loopMode = reader.GetLoopKind(1);
    loopStart = reader.GetLoopValue(1);
    reader.Close();
    body = std::move(data);
    bodyLength = length;
    // Set before the calls below, because Rewind does nothing and GetLength returns 0 while no
    // segment is loaded.
    segmentLoaded = true;
    Rewind();
    repeating = loopMode == MUSIC_LOOP_KIND_LOOP;
    ApplyLoop(GetLength());
    return true;
}

void MusicPlayer::Unload() {
    if (!segmentLoaded) return;
    Stop();
    // The sequencer gives up the track before the bytes it was loaded from are freed.
    platform::midi::Unload();
    body.reset();
    bodyLength = 0;
    segmentLoaded = false;
    repeating = false;
    startPoint = 0;
    name[0] = 0;
}

void MusicPlayer::ApplyLoop(u32 end) {
    // The sum is made in 64 bits and capped: 0xFFFFFF00 + 768 would wrap to 512 in 32 bits. A
    // stored value of 3072 gives a loop start of 3840.
    u64 start = static_cast<u64>(loopStart) + MUSIC_LOOP_OFFSET;
    if (start > 0xFFFFFFFFu) start = 0xFFFFFFFFu;
    // A loop start at or past the end loops the whole track.
    platform::midi::SetLoop(repeating, static_cast<u32>(start), end);
}

void MusicPlayer::Play() {
    if (!segmentLoaded || !performanceReady) return;
    // Stops a track that is still playing, then restores the startPoint it had before, so a second
    // Play starts over from there and not from the position reached.
    SetStartPoint(startPoint);
    platform::midi::Play(startPoint);
    playing = true;
}

void MusicPlayer::Stop() {
    if (!playing) return;
    platform::midi::Stop();
    startPoint = platform::midi::GetPosition();
    playing = false;
}

void MusicPlayer::Rewind() {
    if (!segmentLoaded) return;
    Stop();
    startPoint = 0;
}

void MusicPlayer::SetStartPoint(u32 musicTime) {
    if (!segmentLoaded) return;
    Stop();
    startPoint = musicTime;
}

u32 MusicPlayer::GetPosition() const {
    return playing ? platform::midi::GetPosition() : startPoint;
}

u32 MusicPlayer::GetLength() const {
    return segmentLoaded ? platform::midi::GetLength() : 0;
}

void MusicPlayer::SetLoopPoints(u32 start, u32 end) {
    if (!segmentLoaded) return;
    loopStart = start;
    // The end is not kept: a later SetLoopMode puts it back to the track's length.
    ApplyLoop(end);
}

void MusicPlayer::SetLoopMode(u32 mode) {
    if (!segmentLoaded) return;
    loopMode = mode;
    repeating = mode == MUSIC_LOOP_KIND_LOOP;
    ApplyLoop(GetLength());
}

bool MusicPlayer::IsPlaying() const {
    // Not the loop mode alone, nor the position against the length: either
    // calls a stopped or never played track playing, and the music room's
    // buttons would then stop what is not playing.
    return playing && platform::midi::IsPlaying();
}

void MusicPlayer::SetMasterVolume(i32 volume) {
    if (performanceReady) platform::midi::SetMasterVolume(volume);
}

void PlayMusicTrack(u8 track, u32 start) {
    // A request for the current track is ignored even when start differs.
    if (track == gameGlobals.currentMusicTrack) return;
    if (track == MUSIC_TRACK_NONE) {
        musicPlayer.Unload();
        gameGlobals.currentMusicTrack = MUSIC_TRACK_NONE;
        return;
    }
    char directory[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    bool loaded =
        FormatPath(path, sizeof(path), "%s\\music\\%02u.kmp", directory, static_cast<unsigned>(track)) &&
        musicPlayer.Load(path);
    if (!loaded) {
        // Nothing plays now; a later request for this number tries again.
        gameGlobals.currentMusicTrack = MUSIC_TRACK_NONE;
        return;
    }
    // Comes after Load, which rewinds to 0.
    musicPlayer.SetStartPoint(start);
    musicPlayer.Play();
    // Track 5 sets bit 5, value 32. The mask has 32 bits, and a larger shift would be undefined.
    if (track < 32) gameGlobals.heardMusicMask |= 1u << track;
    gameGlobals.currentMusicTrack = track;
}

void PlayMusic(u8 track) {
    PlayMusicTrack(track, 0);
}
