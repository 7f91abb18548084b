/*
 * Keeps sounds in two slot tables, sources loaded from files or memory and voices duplicated from
 * them, and passes playback on to the platform's audio layer. Init has to come before loading, and
 * the tables must be allocated before their slots can be filled. A slot is filled only while it is
 * empty, and Release empties it again. The source and voice methods mirror each other and share
 * Loaded, Release and SetCursor, which hold the slot checks.
 */
#include "audio/sound_device.h"

#include <vector>

#include "audio/sound_file.h"
#include "base/shell_globals.h"

// The priority orders this object's construction among the globals, and so its destruction as
// well.
[[gnu::init_priority(global_order::SOUND_DEVICE)]] SoundDevice soundDevice;

bool AlwaysFalse() {
    return false;
}

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() {
    // Voices share the samples of their sources, so they go first. Both tables are emptied while
    // the output is still open.
    DestroyVoices();
    DestroySources();
    if (initialized) {
        // The system's own volume is never touched, so nothing is set back
        // but the mix level of our own output.
        SetPrimaryVolume(savedPrimaryVolume);
        platform::audio::Close();
        initialized = false;
    }
}

bool SoundDevice::Init() {
    if (initialized) return true;
    if (!platform::audio::Open()) return false;
    // Must be set before SetPrimaryVolume, which does nothing on a device that is not initialized.
    initialized = true;
    savedPrimaryVolume = 0;
    SetPrimaryVolume(0);
    return true;
}

void SoundDevice::SetPrimaryVolume(i32 volume) {
    if (initialized) platform::audio::SetOutputVolume(volume);
}

// Gives null both for a slot outside the table and for one without a buffer, so callers need a
// single test.
const SoundSource* SoundDevice::Loaded(const SlotTable<SoundSource>& table, u16 slot) {
    const SoundSource* entry = table.At(slot);
    return entry && entry->buffer ? entry : nullptr;
}

// Stops the buffer before releasing it, then clears the entry so that the slot can be filled
// again. A second call finds no buffer and returns false.
bool SoundDevice::Release(SlotTable<SoundSource>& table, u16 slot) {
    SoundSource* entry = table.At(slot);
    if (!entry || !entry->buffer) return false;
    platform::audio::StopBuffer(entry->buffer);
    platform::audio::ReleaseBuffer(entry->buffer);
    *entry = SoundSource{};
    return true;
}

void SoundDevice::SetCursor(const SoundSource* entry, u32 position) {
    if (!entry) return;
    // Positions are in bytes, like the length. With a length of 1000, position 1500 becomes 999.
    // The length is never 0 here, since both loaders refuse empty data, so the subtraction cannot
    // wrap.
    if (position >= entry->length) position = entry->length - 1;
    platform::audio::SetBufferPosition(entry->buffer, position);
}

// Sources --------------------------------------------------------------------

void SoundDevice::CreateSources(u16 count) {
    sources.Alloc(count);
}

bool SoundDevice::LoadSource(const char* path, u16 slot) {
    SoundSource* entry = sources.At(slot);
    // A filled slot is refused, not replaced; call ReleaseSource first.
    if (!initialized || !entry || entry->buffer) return false;
    SoundFileReader reader;
    // Only one channel is accepted, and CreateBuffer is given no channel count.
    if (!reader.Open(path) || reader.GetChannels() != 1) return false;
    u32 size = reader.GetDataSize();
    if (size == 0) return false;
    std::vector<u8> pcm(size);
    // A file that cannot give all its samples is damaged: it is refused
    // rather than played with a tail of whatever the buffer held.
    if (!reader.ReadData(pcm.data(), size)) return false;
    platform::audio::BufferId buffer =
        platform::audio::CreateBuffer(reader.GetRate(), reader.GetBits(), pcm.data(), size);
    // The entry is written only after the buffer exists, so a failure leaves the slot empty and
    // free for another try.
    if (!buffer) return false;
    entry->buffer = buffer;
    entry->length = size;
    return true;
}

// Fills a slot as LoadSource does, but from samples already in memory. No channel count is passed
// here either, so the data must be mono, and size is in bytes.
bool SoundDevice::LoadSourceFromPcm(u16 rate, u8 bits, u32 size, const u8* pcm, u16 slot) {
    SoundSource* entry = sources.At(slot);
    if (!initialized || !entry || entry->buffer) return false;
    if (size == 0 || size > MAX_SOUND_DATA_SIZE || !pcm) return false;
    platform::audio::BufferId buffer = platform::audio::CreateBuffer(rate, bits, pcm, size);
    if (!buffer) return false;
    entry->buffer = buffer;
    entry->length = size;
    return true;
}

u32 SoundDevice::GetSourceLength(u16 slot) const {
    const SoundSource* s = Loaded(sources, slot);
    return s ? s->length : 0;
}

void SoundDevice::SetSourcePlayCursor(u32 position, u16 slot) {
    SetCursor(Loaded(sources, slot), position);
}

u32 SoundDevice::GetSourcePlayCursor(u16 slot) const {
    const SoundSource* s = Loaded(sources, slot);
    return s ? platform::audio::GetBufferPosition(s->buffer) : 0;
}

bool SoundDevice::IsSourcePlaying(u16 slot) const {
    const SoundSource* s = Loaded(sources, slot);
    return s && platform::audio::IsBufferPlaying(s->buffer);
}

// Only the looping bit counts: flags of 3 loop, flags of 2 play once.
void SoundDevice::PlaySource(u32 flags, u16 slot) {
    if (const SoundSource* s = Loaded(sources, slot))
        platform::audio::PlayBuffer(s->buffer, (flags & DSBPLAY_LOOPING) != 0);
}

void SoundDevice::StopSource(u16 slot) {
    if (const SoundSource* s = Loaded(sources, slot)) platform::audio::StopBuffer(s->buffer);
}

void SoundDevice::ReleaseSource(u16 slot) {
    Release(sources, slot);
}

void SoundDevice::DestroySources() {
    // Each buffer is released before the table goes, because the table holds the only ids kept
    // here.
    for (u16 i = 0; i < sources.Count(); ++i)
        Release(sources, i);
    sources.Free();
}

// Voices ---------------------------------------------------------------------

void SoundDevice::CreateVoices(u16 count) {
    voices.Alloc(count);
}

void SoundDevice::DuplicateIntoVoice(u16 source, u16 voice) {
    const SoundSource* s = Loaded(sources, source);
    SoundVoice* v = voices.At(voice);
    // An empty source or a voice already in use makes this do nothing, and the caller is not told.
    // GetVoiceLength returns 0 for a voice that is still empty.
    if (!s || !v || v->buffer) return;
    platform::audio::BufferId buffer = platform::audio::DuplicateBuffer(s->buffer);
    if (!buffer) return;
    v->buffer = buffer;
    // The voice has its own copy of the length, so SetCursor can limit positions without looking
    // up the source.
    v->length = s->length;
}

u32 SoundDevice::GetVoiceLength(u16 voice) const {
    const SoundVoice* v = Loaded(voices, voice);
    return v ? v->length : 0;
}

void SoundDevice::SetVoicePlayCursor(u32 position, u16 voice) {
    SetCursor(Loaded(voices, voice), position);
}

u32 SoundDevice::GetVoicePlayCursor(u16 voice) const {
    const SoundVoice* v = Loaded(voices, voice);
    return v ? platform::audio::GetBufferPosition(v->buffer) : 0;
}

bool SoundDevice::IsVoicePlaying(u16 voice) const {
    const SoundVoice* v = Loaded(voices, voice);
    return v && platform::audio::IsBufferPlaying(v->buffer);
}

void SoundDevice::PlayVoice(u32 flags, u16 voice) {
    if (const SoundVoice* v = Loaded(voices, voice))
        platform::audio::PlayBuffer(v->buffer, (flags & DSBPLAY_LOOPING) != 0);
}

// The voice keeps its buffer and can be played again; ReleaseVoice is what frees the slot for
// another source.
void SoundDevice::StopVoice(u16 voice) {
    if (const SoundVoice* v = Loaded(voices, voice)) platform::audio::StopBuffer(v->buffer);
}

void SoundDevice::ReleaseVoice(u16 voice) {
    Release(voices, voice);
}

// Leaves the sources loaded, so new voices can be made from them after another CreateVoices.
void SoundDevice::DestroyVoices() {
    for (u16 i = 0; i < voices.Count(); ++i)
        Release(voices, i);
    voices.Free();
}
