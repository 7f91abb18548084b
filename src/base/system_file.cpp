#include "base/system_file.h"

#include <cstring>

#include "base/file_stream.h"
#include "base/game_globals.h"
#include "base/string_util.h"

namespace {

bool SystemFilePath(char* path, u32 size) {
    char directory[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    return FormatPath(path, size, "%s\\Vostrelane_sys.vls", directory);
}

} // namespace

bool ReadSystemFile(ControllerConfig* config) {
    char path[PATH_BUFFER_SIZE];
    if (!config || !SystemFilePath(path, sizeof(path))) return false;
    FileStream file;
    if (!file.Open(path)) return false;

    // Each field takes what it obtains; a read that meets the end of the
    // file leaves the rest as it was.
    if (!file.ReadU8(&gameGlobals.lastSaveSlot)) return false;
    if (!file.ReadU32(&gameGlobals.heardMusicMask)) return false;
    u32 nameLength = 0;
    if (!file.ReadVarU32(&nameLength)) return false;
    if (nameLength > file.RemainingRead()) return false;
    if (nameLength < CONTROLLER_NAME_SIZE) {
        file.ReadString(gameGlobals.controllerName, nameLength);
    } else {
        // The game never writes a name this long: skip it, keep no name.
        gameGlobals.controllerName[0] = 0;
        file.SeekRead(file.TellRead() + nameLength);
    }
    if (!file.ReadU8(&config->axisForX) || !file.ReadU8(&config->axisForZ) || !file.ReadU8(&config->hatIndex))
        return false;
    for (u16& bits : config->buttonMap)
        if (!file.ReadU16(&bits)) return false;
    return true;
}

bool WriteSystemFile(const ControllerConfig& config) {
    char path[PATH_BUFFER_SIZE];
    if (!SystemFilePath(path, sizeof(path))) return false;
    FileStream file;
    if (!file.CreateBeside(path)) {
        file.ReportWriteFailure("the settings");
        return false;
    }
    u32 nameLength = static_cast<u32>(strnlen(gameGlobals.controllerName, CONTROLLER_NAME_SIZE - 1));
    bool ok = file.WriteU8(gameGlobals.lastSaveSlot);
    ok = file.WriteU32(gameGlobals.heardMusicMask) && ok;
    ok = file.WriteVarU32(nameLength) && ok;
    ok = file.WriteBytes(gameGlobals.controllerName, nameLength) && ok;
    ok = file.WriteU8(config.axisForX) && ok;
    ok = file.WriteU8(config.axisForZ) && ok;
    ok = file.WriteU8(config.hatIndex) && ok;
    for (u16 bits : config.buttonMap)
        ok = file.WriteU16(bits) && ok;
    // A write that failed leaves its new file to the stream, which removes it.
    if (ok && file.ReplaceWithWritten()) return true;
    file.ReportWriteFailure("the settings");
    return false;
}
