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

    // The key is kept in a local: a byte written through data might be the
    // key's own, so the compiler would store and load it again for every
    // byte, and every picture and model the game loads passes through here.
    void UnscrambleInPlace(u8* data, u32 count) {
        u16 k = key;
        for (u32 i = 0; i < count; ++i) {
            const u8 stored = data[i];
            data[i] = static_cast<u8>(stored ^ static_cast<u8>(k >> (k & SHIFT_MASK)));
            k = static_cast<u16>(k + stored);
        }
        key = k;
    }
    void ScrambleInPlace(u8* data, u32 count) {
        u16 k = key;
        for (u32 i = 0; i < count; ++i) {
            const u8 stored = static_cast<u8>(data[i] ^ static_cast<u8>(k >> (k & SHIFT_MASK)));
            data[i] = stored;
            k = static_cast<u16>(k + stored);
        }
        key = k;
    }

    u16 key;
};
