// Monster files from arbitrary bytes, and enemies built from whatever the
// parse accepts.
#include <cstddef>
#include <cstdint>

#include "base/file_stream.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/stats.h"

// Feeds the input to the monster parser from memory, then builds and resets enemies from an
// accepted record, at first whether or not the record counts as usable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    MonsterFileRecord monster;
    if (ParseMonsterFile(stream, &monster)) {
        IsUsableCharacter(monster);
        // The cast keeps the low byte of the size, so 300 input bytes give level 44 and 256 give
        // level 0.
        for (u8 level : {u8{1}, static_cast<u8>(size), u8{255}}) {
            EnemyActor enemy = BuildEnemyActor(&monster, level);
            ResetEnemyActor(&enemy);
        }
        if (IsUsableMonster(monster)) {
            EnemyActor enemy = BuildEnemyActor(&monster, 50);
            ResetEnemyActor(&enemy);
        }
    }
    return 0;
}
