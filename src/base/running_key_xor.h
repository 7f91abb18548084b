// The game's own byte scramble: a 16-bit running key started from the
// payload length and advanced by every byte as it is stored in the file.
// Packed images and models, music bodies, the images inside sprite-sheet
// files and the names in the item and monster files all use it; the readers
// and the data tools share this one definition.
#pragma once

#include "types.h"

class RunningKeyXor {
  public:
    // The shift count is the key's lowest three bits. The game's data files
    // are produced with this value; changing it breaks every one of them.
    static constexpr u16 SHIFT_MASK = 7;

    explicit RunningKeyXor(u32 payloadLength)
        : key(static_cast<u16>((payloadLength >> 16) + (payloadLength & 0xFFFF))) {}

    u8 KeystreamByte() const { return static_cast<u8>(key >> (key & SHIFT_MASK)); }

    // Stored byte in, plain byte out.
    u8 Unscramble(u8 stored) {
        u8 plain = stored ^ KeystreamByte();
        key = static_cast<u16>(key + stored);
        return plain;
    }
    // Plain byte in, stored byte out.
    u8 Scramble(u8 plain) {
        u8 stored = plain ^ KeystreamByte();
        key = static_cast<u16>(key + stored);
        return stored;
    }

    // Run on a copy held in a local: a byte written through data might be
    // the key's own, so with the member the compiler would store and load
    // the key again for every byte, and every picture and model the game
    // loads passes through here.
    void UnscrambleInPlace(u8* data, u32 count) {
        RunningKeyXor local = *this;
        for (u32 i = 0; i < count; ++i)
            data[i] = local.Unscramble(data[i]);
        key = local.key;
    }
    void ScrambleInPlace(u8* data, u32 count) {
        RunningKeyXor local = *this;
        for (u32 i = 0; i < count; ++i)
            data[i] = local.Scramble(data[i]);
        key = local.key;
    }

    u16 key;
};
