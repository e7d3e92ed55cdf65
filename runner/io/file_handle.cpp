/*
 * Keeps the two fixed tables of script file handles, one for binary and one for text files, with
 * the path lookups and argument reading that support them. A binary slot is taken while inUse is
 * set, a text slot while state is not 0. The loops that close and count start at slot 1, because 0
 * is no valid handle. FileHandle_Register has to run before scripts use the built-ins, as it
 * resets both tables and then registers them.
 */
#include "io/file_handle.h"

#include <vector>

#include "code/argument_check.h"
#include "code/value.h"
#include "io/file_handle_table.h"
#include "support/load_save.h"

// Room for any path the resolvers give (they refuse longer ones rather than cut them).
constexpr size_t PATH_BUFFER_BYTES = 4096;

BinaryFileRecord* FileHandle_BinaryTable() {
    static BinaryFileRecord table[FILE_HANDLE_SLOTS];
    return table;
}

TextFileRecord* FileHandle_TextTable() {
    static TextFileRecord table[FILE_HANDLE_SLOTS];
    return table;
}

std::string FileHandle_SavePath(const char* name) {
    std::vector<char> path(PATH_BUFFER_BYTES);
    if (LoadSave_SavePath(path.data(), path.size(), name) != 0) return {};
    return path.data();
}

// An empty result means that neither area has the name or that its path was refused, so callers
// test for empty before opening.
std::string FileHandle_ExistingPath(const char* name) {
    if (LoadSave_SaveFileExists(name)) return FileHandle_SavePath(name);
    if (!LoadSave_FileExists(name)) return {};
    std::vector<char> path(PATH_BUFFER_BYTES);
    if (LoadSave_BundlePath(path.data(), path.size(), name) != 0) return {};
    return path.data();
}

int FileHandle_Arg(int argc, const RValue* args, int index) {
    // A missing argument reads as 0, which is never an open handle.
    return index < argc ? Arg_GetInt32(args, index) : 0;
}

void FileHandle_Register() {
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) {
        FileHandle_BinaryTable()[i] = BinaryFileRecord{};
        FileHandle_TextTable()[i] = TextFileRecord{};
    }
    FileHandle_RegisterBinary();
    FileHandle_RegisterText();
}

void File_CloseAll() {
    for (int i = 1; i < FILE_HANDLE_SLOTS; ++i) {
        BinaryFileRecord& binary = FileHandle_BinaryTable()[i];
        // The file is closed before its record is replaced; resetting the record alone would lose
        // what was written.
        if (binary.inUse) (void)LoadSave_FClose(std::move(binary.file));
        binary = BinaryFileRecord{};
        TextFileRecord& text = FileHandle_TextTable()[i];
        if (text.state != 0) (void)LoadSave_FClose(std::move(text.file));
        text = TextFileRecord{};
    }
}

int32_t FileHandle_OpenBinaryCount() {
    int32_t count = 0;
    for (int i = 1; i < FILE_HANDLE_SLOTS; ++i) count += FileHandle_BinaryTable()[i].inUse ? 1 : 0;
    return count;
}

int32_t FileHandle_OpenTextCount() {
    int32_t count = 0;
    for (int i = 1; i < FILE_HANDLE_SLOTS; ++i) count += FileHandle_TextTable()[i].state != 0 ? 1 : 0;
    return count;
}
