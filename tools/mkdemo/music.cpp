/*
 * Composes the title tune from note strings and a chord table, turns them into MIDI events and
 * wraps the result as a music file. Key reads one pitch, Line walks a string of pitches and
 * lengths, and ComposeTitleMidi lays an introduction and a sixteen-bar body over nine tracks of
 * one shared builder. Positions are ticks derived from the header's constants, so the notes and
 * the stored loop value move together when those change.
 */
#include "mkdemo/music.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "datakit/sound_writer.h"

namespace mkdemo {

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to this file.
const char* const TITLE_MUSIC_NAME = "Over the Northern Ridge";

namespace {

// One sixteenth note.
constexpr u32 STEP = TITLE_DIVISION / 4;
// 100 beats a minute.
constexpr u32 MICROS_PER_QUARTER = 600000;

// General MIDI programs and percussion keys.
constexpr u8 FRENCH_HORN = 60;
// Programs are counted from 0, so 48 is number 49 in the General MIDI list.
constexpr u8 STRING_ENSEMBLE = 48;
constexpr u8 ORCHESTRAL_HARP = 46;
constexpr u8 CONTRABASS = 43;
constexpr u8 TIMPANI = 47;
constexpr u8 FLUTE = 73;
constexpr u8 CELLO = 42;
// A key on the percussion channel, not a program.
constexpr u8 CRASH_CYMBAL = 49;
// Channels are counted from 0 as well: this is MIDI channel 10.
constexpr u8 PERCUSSION_CHANNEL = 9;

// MIDI key of a name such as "D5", "F#4" or "Bb3" (C4 = 60); 0 for a rest.
u8 Key(const char* name, const char** end) {
    // Semitones above C, because octave numbers change at C and not at A.
    static const i32 letters[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char* p = name;
    // The name must begin with a letter from A to G, in either case, for the index to fall inside
    // the table.
    i32 key = letters[std::toupper(static_cast<unsigned char>(*p)) - 'A'];
    ++p;
    if (*p == '#') {
        ++key;
        ++p;
    } else if (*p == 'b') {
        --key;
        ++p;
    }
    char* after = nullptr;
    long octave = std::strtol(p, &after, 10);
    *end = after;
    // Octave -1 starts at key 0, hence the added one: "F#4" is 5 + 1 + 5 * 12 = 66 and "Bb3" is 11
    // - 1 + 4 * 12 = 58.
    return static_cast<u8>(key + (octave + 1) * 12);
}

// Adds a line of notes written "D5:6 E5:2 r:4 ...", lengths in sixteenths,
// from tick start. Returns the tick after the last note.
u32 Line(datakit::MidiBuilder& midi, u32 track, u8 channel, u32 start, const char* text, u8 velocity,
         i32 transpose = 0) {
    u32 tick = start;
    const char* p = text;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        u8 key = 0;
        // A rest leaves the key at 0, so it moves the tick on without sounding a note.
        if (*p == 'r') {
            ++p;
        } else {
            // Key also moves p past the octave, leaving it on the colon.
            key = Key(p, &p);
        }
        // A note without ":length" keeps length 0, so it neither sounds nor takes time.
        u32 length = 0;
        if (*p == ':') {
            char* after = nullptr;
            length = static_cast<u32>(std::strtoul(p + 1, &after, 10));
            p = after;
        }
        if (key != 0 && length != 0) {
            // A slight gap keeps repeated notes apart.
            midi.Note(track, tick, length * STEP - STEP / 8, channel, static_cast<u8>(key + transpose),
                      velocity);
        }
        // The tick advances by the full length, so the gap never shifts later notes: "D5:6" sounds
        // for 1128 ticks and takes 1152.
        tick += length * STEP;
    }
    return tick;
}

// The pitches here carry no lengths; ComposeTitleMidi adds them. An arpeggio needs exactly eight
// pitches, since each gets two sixteenths of a sixteen-step bar.
struct Chord {
    const char* notes = ""; // the pad's voicing, low to high
    const char* bass = "";
    const char* arpeggio = ""; // eight eighth notes
};

// The looped body: sixteen bars, one chord each (bar 15 holds two).
const Chord BODY[16] = {
    {.notes = "D4 F4 A4", .bass = "D2", .arpeggio = "D3 A3 D4 F4 A4 D5 A4 F4"},
    {.notes = "Bb3 D4 F4", .bass = "Bb1", .arpeggio = "Bb2 F3 Bb3 D4 F4 Bb4 F4 D4"},
    {.notes = "C4 F4 A4", .bass = "F2", .arpeggio = "F2 C3 F3 A3 C4 F4 C4 A3"},
    {.notes = "C4 E4 G4", .bass = "C2", .arpeggio = "C3 G3 C4 E4 G4 C5 G4 E4"},
    {.notes = "D4 F4 A4", .bass = "D2", .arpeggio = "D3 A3 D4 F4 A4 D5 A4 F4"},
    {.notes = "D4 G4 Bb4", .bass = "G1", .arpeggio = "G2 D3 G3 Bb3 D4 G4 D4 Bb3"},
    {.notes = "D4 F4 Bb4", .bass = "Bb1", .arpeggio = "Bb2 F3 Bb3 D4 F4 Bb4 F4 D4"},
    {.notes = "C#4 E4 A4", .bass = "A1", .arpeggio = "A2 E3 A3 C#4 E4 A4 E4 C#4"},
    {.notes = "D4 F4 Bb4", .bass = "Bb1", .arpeggio = "Bb2 F3 Bb3 D4 F4 Bb4 F4 D4"},
    {.notes = "C4 E4 G4", .bass = "C2", .arpeggio = "C3 G3 C4 E4 G4 C5 G4 E4"},
    {.notes = "C4 F4 A4", .bass = "F2", .arpeggio = "F2 C3 F3 A3 C4 F4 C4 A3"},
    {.notes = "D4 F4 A4", .bass = "D2", .arpeggio = "D3 A3 D4 F4 A4 D5 A4 F4"},
    {.notes = "D4 G4 Bb4", .bass = "G1", .arpeggio = "G2 D3 G3 Bb3 D4 G4 D4 Bb3"},
    {.notes = "D4 F4 Bb4", .bass = "Bb1", .arpeggio = "Bb2 F3 Bb3 D4 F4 Bb4 F4 D4"},
    {.notes = "D4 G4 Bb4", .bass = "G1", .arpeggio = "G2 D3 G3 Bb3 C#4 E4 A4 E4"},
    {.notes = "C#4 E4 A4", .bass = "A1", .arpeggio = "A2 E3 A3 C#4 E4 A4 E4 C#4"},
};

// The cellos' answer under the second half.
const char* const CELLO_B =
    "D3:8 F3:8  E3:8 G3:8  F3:8 C4:8  A3:16  Bb3:8 G3:8  F3:8 D3:8  D3:8 C#3:8  A2:8 E3:4 G3:4";
// Each melody string adds up to 128 sixteenths, or eight bars. Keep that sum when editing, or the
// tune drifts from the chords and the loop end.
const char* const MELODY_A =
    "D5:6 E5:2 F5:4 A5:4  Bb5:6 A5:2 F5:4 D5:4  C5:6 F5:2 A5:4 C6:4  Bb5:4 A5:4 G5:8 "
    "D5:6 E5:2 F5:4 A5:4  D6:6 C6:2 Bb5:4 G5:4  F5:4 G5:4 A5:4 Bb5:4  A5:12 r:4";
const char* const MELODY_B =
    "F5:4 Bb5:4 D6:6 C6:2  C6:4 G5:4 E6:6 D6:2  C6:6 A5:2 F5:4 A5:4  D6:12 r:4 "
    "Bb5:6 A5:2 G5:4 D5:4  F5:6 G5:2 A5:4 Bb5:4  C6:4 Bb5:4 A5:4 G5:4  A5:8 G5:2 F5:2 E5:4";

// Controllers 7, 10 and 91 are volume, pan (64 is the middle) and reverb send.
void Setup(datakit::MidiBuilder& midi, u32 track, u8 channel, u8 program, u8 volume, u8 pan, u8 reverb) {
    midi.Program(track, 0, channel, program);
    midi.Controller(track, 0, channel, 7, volume);
    midi.Controller(track, 0, channel, 10, pan);
    midi.Controller(track, 0, channel, 91, reverb);
    // Expression starts at full, so volume alone sets the level until a swell changes controller
    // 11.
    midi.Controller(track, 0, channel, 11, 127);
}

} // namespace

// Gives other code the file-local Line, with the same spelling of notes and the same gap.
u32 NoteLine(datakit::MidiBuilder& midi, u32 track, u8 channel, u32 start, const char* text, u8 velocity,
             i32 transpose) {
    return Line(midi, track, channel, start, text, velocity, transpose);
}

void SetUpChannel(datakit::MidiBuilder& midi, u32 track, u8 channel, u8 program, u8 volume, u8 pan,
                  u8 reverb) {
    Setup(midi, track, channel, program, volume, pan, reverb);
}

std::vector<u8> ComposeTitleMidi() {
    datakit::MidiBuilder midi(TITLE_DIVISION);
    u32 conductor = midi.AddTrack();
    midi.Name(conductor, TITLE_MUSIC_NAME);
    midi.Tempo(conductor, 0, MICROS_PER_QUARTER);

    u32 horn = midi.AddTrack();
    u32 strings = midi.AddTrack();
    u32 harp = midi.AddTrack();
    u32 bass = midi.AddTrack();
    u32 timpani = midi.AddTrack();
    u32 flute = midi.AddTrack();
    u32 cello = midi.AddTrack();
    u32 drums = midi.AddTrack();
    Setup(midi, horn, 0, FRENCH_HORN, 110, 56, 60);
    Setup(midi, strings, 1, STRING_ENSEMBLE, 90, 64, 80);
    Setup(midi, harp, 2, ORCHESTRAL_HARP, 85, 80, 70);
    Setup(midi, bass, 3, CONTRABASS, 95, 60, 50);
    Setup(midi, timpani, 4, TIMPANI, 100, 64, 60);
    Setup(midi, flute, 5, FLUTE, 80, 72, 70);
    Setup(midi, cello, 6, CELLO, 92, 44, 70);
    // The percussion channel picks its instrument by key, so it gets no program.
    midi.Controller(drums, 0, PERCUSSION_CHANNEL, 7, 90);
    midi.Controller(drums, 0, PERCUSSION_CHANNEL, 91, 70);

    // Introduction: the strings swell on D minor over the harp, and a
    // timpani roll leads into the theme.
    midi.Controller(strings, 0, 1, 11, 40);
    // Raises expression from 45 to 120 in eighth-note steps across both bars.
    for (u32 i = 1; i <= 16; ++i) {
        midi.Controller(strings, i * TITLE_BAR * 2 / 16, 1, 11, static_cast<u8>(40 + i * 5));
    }
    for (u32 bar = 0; bar < 2; ++bar) {
        u32 at = bar * TITLE_BAR;
        Line(midi, strings, 1, at, "D3:16", 70);
        Line(midi, strings, 1, at, "A3:16", 70);
        Line(midi, strings, 1, at, "F4:16", 70);
        Line(midi, strings, 1, at, "A4:16", 70);
        Line(midi, harp, 2, at, "D3:2 A3:2 D4:2 F4:2 A4:2 D5:2 F5:2 A5:2", 64);
        Line(midi, bass, 3, at, "D2:16", 80);
    }
    // The roll fills the second bar with sixteenths on D2 (key 38), velocity 40 rising to 100.
    for (u32 i = 0; i < 16; ++i) {
        midi.Note(timpani, TITLE_BAR + i * STEP, STEP - STEP / 8, 4, 38, static_cast<u8>(40 + i * 4));
    }

    // The body, looped forever.
    u32 body = TITLE_LOOP_START;
    // Set on the loop's first tick, so the theme starts from 110 and not from the 124 that the
    // closing swell reaches.
    midi.Controller(strings, body, 1, 11, 110);
    Line(midi, horn, 0, body, MELODY_A, 100);
    Line(midi, horn, 0, body + TITLE_BAR * 8, MELODY_B, 106);
    // The flute doubles the horn an octave higher and more softly.
    Line(midi, flute, 5, body + TITLE_BAR * 8, MELODY_B, 72, 12);
    Line(midi, cello, 6, body + TITLE_BAR * 8, CELLO_B, 84);
    // The strings swell through the last bar into the return of the theme.
    for (u32 i = 0; i < 8; ++i) {
        midi.Controller(strings, body + TITLE_BAR * 15 + i * TITLE_BAR / 8, 1, 11,
                        static_cast<u8>(110 + i * 2));
    }
    for (u32 bar = 0; bar < 16; ++bar) {
        u32 at = body + bar * TITLE_BAR;
        const Chord& chord = BODY[bar];
        // Each pad note is its own line, held for the whole bar.
        const char* p = chord.notes;
        while (*p) {
            while (*p == ' ')
                ++p;
            if (!*p) break;
            const char* end = p;
            u8 key = Key(p, &end);
            // The pad plays louder from bar 8, where the second melody begins.
            midi.Note(strings, at, TITLE_BAR - STEP / 4, 1, key, bar >= 8 ? 78 : 68);
            p = end;
        }
        std::string arpeggio;
        for (const char* q = chord.arpeggio; *q;) {
            while (*q == ' ')
                ++q;
            if (!*q) break;
            const char* end = q;
            // Called only to find where the pitch ends; the text itself is copied, so "D3 A3"
            // becomes "D3:2 A3:2 ".
            Key(q, &end);
            arpeggio.append(q, end);
            arpeggio += ":2 ";
            q = end;
        }
        Line(midi, harp, 2, at, arpeggio.c_str(), bar % 2 == 0 ? 72 : 64);
        std::string bassLine = std::string(chord.bass) + ":8 " + chord.bass + ":6 " + chord.bass + ":2";
        Line(midi, bass, 3, at, bassLine.c_str(), 90);
        // Timpani on the downbeat, on the bass note an octave up when it lies low.
        const char* end = chord.bass;
        u8 root = Key(chord.bass, &end);
        // G1 is key 31 and becomes 43, while D2, key 38, stays as it is.
        u8 drum = root < 36 ? static_cast<u8>(root + 12) : root;
        midi.Note(timpani, at, STEP * 3, 4, drum, bar % 4 == 0 ? 100 : 76);
        // A rising roll fills the second half of the last bar of each eight-bar half.
        if (bar == 7 || bar == 15) {
            for (u32 i = 0; i < 8; ++i) {
                midi.Note(timpani, at + TITLE_BAR / 2 + i * STEP, STEP - STEP / 8, 4, drum,
                          static_cast<u8>(60 + i * 6));
            }
        }
    }
    midi.Note(drums, body, TITLE_DIVISION, PERCUSSION_CHANNEL, CRASH_CYMBAL, 100);
    midi.Note(drums, body + TITLE_BAR * 8, TITLE_DIVISION, PERCUSSION_CHANNEL, CRASH_CYMBAL, 90);

    // Counts on tracks being numbered upward from 0 with the drums added last; a track added after
    // them would not be ended here.
    for (u32 track = 0; track <= drums; ++track)
        midi.EndAt(track, TITLE_LENGTH);
    return midi.Build(1);
}

bool WriteTitleMusic(const std::string& gameDir) {
    std::vector<u8> smf = ComposeTitleMidi();
    // The stored loop value is 6144 - 768 = 5376 ticks. An empty composition returns false before
    // any file is written.
    datakit::KmpLoop loop{1, TITLE_LOOP_VALUE};
    return !smf.empty() && datakit::WriteKmpFile(gameDir + "music/00.kmp", smf, TITLE_MUSIC_NAME, loop);
}

} // namespace mkdemo
