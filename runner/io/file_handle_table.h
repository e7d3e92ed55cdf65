// The two handle tables behind the file built-ins, shared by the binary and the text
// family's sources. Not for use elsewhere: other code goes through io/file_handle.h.
#pragma once

#include <memory>
#include <string>

#include "io/file_handle.h"
#include "io/load_save_file.h"

struct RValue;

// One binary handle.
struct BinaryFileRecord {
    std::string path;                    // resolved path the handle was opened with
    int mode = 0;                        // 0 read, 1 write, 2 read and write
    std::unique_ptr<LoadSaveFile> file;  // the open file
    bool inUse = false;
};

// One text handle.
struct TextFileRecord {
    std::string path;                    // resolved path, or "FileFromString"
    std::unique_ptr<LoadSaveFile> file;  // the open file
    int state = 0;                       // 0 closed, 1 open for reading, 2 open for writing
};

// The binary and text handle tables (record 0 unused).
BinaryFileRecord* FileHandle_BinaryTable();
TextFileRecord* FileHandle_TextTable();

// Registers the 8 binary built-ins in their order.
void FileHandle_RegisterBinary();
// Registers the 13 text built-ins in their order.
void FileHandle_RegisterText();

// The path a handle opening name reads: the save-area path when the save area has the
// file, else the bundle path when the bundle has it; empty when neither has it.
std::string FileHandle_ExistingPath(const char* name);
// The save-area path of name (empty when refused).
std::string FileHandle_SavePath(const char* name);
// The handle argument at index as an integer, or 0 when the call has too few arguments.
int FileHandle_Arg(int argc, const RValue* args, int index);
