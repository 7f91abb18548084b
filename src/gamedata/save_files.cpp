#include "gamedata/save_files.h"

#include "shell/file_stream.h"
#include "shell/string_util.h"

u8 CountSaveFiles() {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    u8 count = 0;
    for (u32 n = 0; n < SAVE_FILE_LIMIT; ++n) {
        char path[PATH_BUFFER_SIZE];
        if (!FormatPath(path, sizeof(path), "%s\\Vostrelane_data_%u.vls", directory, n)) continue;
        FileStream file;
        if (file.Open(path)) ++count;
    }
    return count;
}
