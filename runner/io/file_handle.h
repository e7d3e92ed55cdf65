// Script file handles: the file_bin_* built-ins for bytes and the file_text_* built-ins
// for text. Each family has 31 handles (1 to 31); an open handle holds an emulated file
// (io/load_save_file.h), so nothing reaches the disk before the handle is closed. Names are
// looked for in the save area first, then in the bundle; everything written goes to the
// save area. Main thread only.
#pragma once

#include <cstdint>

// Handles of one family: 0 is never used, so 1 to FILE_HANDLE_SLOTS - 1.
constexpr int32_t FILE_HANDLE_SLOTS = 32;

// Empties both handle tables (open files are dropped unwritten) and registers the 21
// handle built-ins in their table order: file_bin_open ... file_bin_write_byte, then
// file_text_open_from_string ... file_text_writeln. The file group's registrar calls it
// first.
void FileHandle_Register();
// Closes every open handle of both families, writing the files opened for writing, so
// nothing written is lost at shutdown.
void File_CloseAll();
// Open handles of the binary and of the text family (tests, diagnostics).
int32_t FileHandle_OpenBinaryCount();
int32_t FileHandle_OpenTextCount();
