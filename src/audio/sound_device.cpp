#include "audio/sound_device.h"

#include <vector>

#include "audio/sound_file.h"

bool AlwaysFalse() {
    return false;
}

SoundDevice::SoundDevice()
    : savedPrimaryVolume(0), initialized(false), sourceCount(0), sources(nullptr), voiceCount(0),
      voices(nullptr) {}

SoundDevice::~SoundDevice() {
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
    initialized = true;
    savedPrimaryVolume = 0;
    SetPrimaryVolume(0);
    return true;
}

void SoundDevice::SetPrimaryVolume(i32 volume) {
    if (initialized) platform::audio::SetOutputVolume(volume);
}

const SoundSource* SoundDevice::Source(u16 slot) const {
    return slot < sourceCount && sources[slot].buffer ? &sources[slot] : nullptr;
}

const SoundVoice* SoundDevice::Voice(u16 slot) const {
    return slot < voiceCount && voices[slot].buffer ? &voices[slot] : nullptr;
}

void SoundDevice::SetCursor(const SoundSource* entry, u32 position) {
    if (!entry) return;
    if (position >= entry->length) position = entry->length - 1;
    platform::audio::SetBufferPosition(entry->buffer, position);
}

// Sources --------------------------------------------------------------------

void SoundDevice::CreateSources(u16 count) {
    if (sourceCount != 0 || count == 0) return;
    sources = new SoundSource[count];
    sourceCount = count;
}

bool SoundDevice::LoadSource(const char* path, u16 slot) {
    if (!initialized || slot >= sourceCount || sources[slot].buffer) return false;
    SoundFileReader reader;
    if (!reader.Open(path) || reader.GetChannels() != 1) return false;
    u32 size = reader.GetDataSize();
    if (size == 0) return false;
    std::vector<u8> pcm(size);
    // A file that cannot give all its samples is damaged: it is refused
    // rather than played with a tail of whatever the buffer held.
    if (!reader.ReadData(pcm.data(), size)) return false;
    platform::audio::BufferId buffer =
        platform::audio::CreateBuffer(reader.GetRate(), reader.GetBits(), pcm.data(), size);
    if (!buffer) return false;
    sources[slot].buffer = buffer;
    sources[slot].length = size;
    return true;
}

bool SoundDevice::LoadSourceFromPcm(u16 rate, u8 bits, u32 size, const u8* pcm, u16 slot) {
    if (!initialized || slot >= sourceCount || sources[slot].buffer) return false;
    if (size == 0 || size > MAX_SOUND_DATA_SIZE || !pcm) return false;
    platform::audio::BufferId buffer = platform::audio::CreateBuffer(rate, bits, pcm, size);
    if (!buffer) return false;
    sources[slot].buffer = buffer;
    sources[slot].length = size;
    return true;
}

u32 SoundDevice::GetSourceLength(u16 slot) const {
    const SoundSource* s = Source(slot);
    return s ? s->length : 0;
}

void SoundDevice::SetSourcePlayCursor(u32 position, u16 slot) {
    SetCursor(Source(slot), position);
}

u32 SoundDevice::GetSourcePlayCursor(u16 slot) const {
    const SoundSource* s = Source(slot);
    return s ? platform::audio::GetBufferPosition(s->buffer) : 0;
}

bool SoundDevice::IsSourcePlaying(u16 slot) const {
    const SoundSource* s = Source(slot);
    return s && platform::audio::IsBufferPlaying(s->buffer);
}

void SoundDevice::PlaySource(u32 flags, u16 slot) {
    if (const SoundSource* s = Source(slot))
        platform::audio::PlayBuffer(s->buffer, (flags & DSBPLAY_LOOPING) != 0);
}

void SoundDevice::StopSource(u16 slot) {
    if (const SoundSource* s = Source(slot)) platform::audio::StopBuffer(s->buffer);
}

void SoundDevice::ReleaseSource(u16 slot) {
    if (!Source(slot)) return;
    StopSource(slot);
    platform::audio::ReleaseBuffer(sources[slot].buffer);
    sources[slot] = SoundSource{};
}

void SoundDevice::DestroySources() {
    if (sourceCount == 0) return;
    for (u16 i = 0; i < sourceCount; ++i)
        ReleaseSource(i);
    delete[] sources;
    sources = nullptr;
    sourceCount = 0;
}

// Voices ---------------------------------------------------------------------

void SoundDevice::CreateVoices(u16 count) {
    if (voiceCount != 0 || count == 0) return;
    voices = new SoundVoice[count];
    voiceCount = count;
}

void SoundDevice::DuplicateIntoVoice(u16 source, u16 voice) {
    const SoundSource* s = Source(source);
    if (!s || voice >= voiceCount || voices[voice].buffer) return;
    platform::audio::BufferId buffer = platform::audio::DuplicateBuffer(s->buffer);
    if (!buffer) return;
    voices[voice].buffer = buffer;
    voices[voice].length = s->length;
}

u32 SoundDevice::GetVoiceLength(u16 voice) const {
    const SoundVoice* v = Voice(voice);
    return v ? v->length : 0;
}

void SoundDevice::SetVoicePlayCursor(u32 position, u16 voice) {
    SetCursor(Voice(voice), position);
}

u32 SoundDevice::GetVoicePlayCursor(u16 voice) const {
    const SoundVoice* v = Voice(voice);
    return v ? platform::audio::GetBufferPosition(v->buffer) : 0;
}

bool SoundDevice::IsVoicePlaying(u16 voice) const {
    const SoundVoice* v = Voice(voice);
    return v && platform::audio::IsBufferPlaying(v->buffer);
}

void SoundDevice::PlayVoice(u32 flags, u16 voice) {
    if (const SoundVoice* v = Voice(voice))
        platform::audio::PlayBuffer(v->buffer, (flags & DSBPLAY_LOOPING) != 0);
}

void SoundDevice::StopVoice(u16 voice) {
    if (const SoundVoice* v = Voice(voice)) platform::audio::StopBuffer(v->buffer);
}

void SoundDevice::ReleaseVoice(u16 voice) {
    if (!Voice(voice)) return;
    StopVoice(voice);
    platform::audio::ReleaseBuffer(voices[voice].buffer);
    voices[voice] = SoundVoice{};
}

void SoundDevice::DestroyVoices() {
    if (voiceCount == 0) return;
    for (u16 i = 0; i < voiceCount; ++i)
        ReleaseVoice(i);
    delete[] voices;
    voices = nullptr;
    voiceCount = 0;
}
