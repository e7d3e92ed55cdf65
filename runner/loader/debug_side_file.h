// The debug side file: beside the data file may lie a file of the same name with the
// extension ".qbdebug", a container of the same form. Its DBGI chunk maps code indices
// to debug-information records ({u32 word count, that many words}); SCPT gives each
// code's source text; INST lists offsets the remote debugger reads. Every table and
// record is checked when the file is read; a damaged or wrongly sized file is not
// attached (a line on the debug console says why).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Takes the side file's bytes and reads its chunks. False (nothing attached) when its
// size word is wrong or a table or record lies outside it.
bool DebugSideFile_Load(std::vector<uint8_t> bytes);
// True while a side file is attached.
bool DebugSideFile_IsLoaded();
// The side file's bytes as loaded (without the NUL kept after them); null and 0 when
// none is attached.
const uint8_t* DebugSideFile_Bytes(size_t* size);
// The text at an offset of the side file (the kept NUL ends the last one), or null when the
// offset lies outside it.
const char* DebugSideFile_TextAt(uint32_t offset);
// Frees the side file and its tables.
void DebugSideFile_Free();

// The debug-information record of a code index: its word count at the pointer, the words
// after it; null when the index, its table entry or the record's offset names none.
const uint8_t* DebugInfo_GetCodeRecord(int32_t codeIndex);
// The source text of a code index from the SCPT table, or null.
const char* DebugInfo_GetSourceText(int32_t codeIndex);
// The INST table: count and the offset of entry index (0 outside).
uint32_t DebugInfo_GetInstanceCount();
uint32_t DebugInfo_GetInstanceOffset(uint32_t index);
