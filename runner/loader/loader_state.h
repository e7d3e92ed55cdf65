// What the loader keeps of the data file for the run: the image itself (read whole and
// used in place), its chunk list, and the tables the two passes take from it. Other
// subsystems read them through these accessors. Set once per start-up; Loader_Shutdown
// empties everything so a relaunch starts from an empty loader.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "script/image_reader.h"
#include "support/load_save.h"

// Takes the bytes of the data file as the image of the run (a NUL is kept after them) and
// returns its start. Replaces the previous image and forgets everything read from it.
uint8_t* Loader_AdoptImage(std::vector<uint8_t> bytes);
// Takes the file reader's block (size bytes and a NUL after them) as the image of the run.
uint8_t* Loader_AdoptBlock(LoadSaveBlock block, size_t size);
// The image: start, end (start + size) and size; null and 0 while none is known.
const uint8_t* Loader_GetImageStart();
// The image start as the passes take it (they patch references into it).
uint8_t* Loader_GetWritableImage();
const uint8_t* Loader_GetImageEnd();
size_t Loader_GetImageSize();
ImageSpan Loader_GetImage();
// True when pointer lies inside the image (start <= pointer < end).
bool Loader_IsInImage(const void* pointer);
// The data file's path as RunnerLoadGame resolved it ("" before).
const std::string& Loader_GetPath();
void Loader_SetPath(std::string path);

// The header's format version (0 before the header is read) and the new-layout flag
// (version 15 and above) that selects the layouts of FUNC, VARI and CODE.
int32_t Loader_GetFormatVersion();
bool Loader_IsNewLayout();
// True when the file has a CODE chunk (the room and object readers consult it).
bool Loader_HasCodeChunk();

// The STRG chunk's strings: count and the text of index (null outside the table).
uint32_t Loader_GetStringCount();
const char* Loader_GetString(uint32_t index);
// The CODE chunk's entries: count and the file offset of entry index (0 outside).
uint32_t Loader_GetCodeEntryCount();
uint32_t Loader_GetCodeEntryOffset(uint32_t index);
// Entry index's fields for a bytecode record; false outside the entries and until the
// full pass has checked every entry's bytecode.
struct CodeEntryView;
bool Loader_GetCodeEntry(uint32_t index, CodeEntryView* out);

// The code ids of the global scripts (GLOB) and of the game-end scripts (KWEN).
const std::vector<int32_t>& Loader_GetGlobalScripts();
const std::vector<int32_t>& Loader_GetGameEndScripts();
// The feature names (FEAT); null entries for a reference of 0.
const std::vector<const char*>& Loader_GetFeatureNames();
// The TPAG chunk's payload offset in the image (0 when the file has none), and the file
// offsets of its texture-page entries.
size_t Loader_GetTexturePagePayload();
const std::vector<uint32_t>& Loader_GetTexturePageEntries();
// The texture id made for each TXTR page.
const std::vector<int32_t>& Loader_GetTextureIds();

// The message of the last refused pass ("" when none failed).
const std::string& Loader_GetError();

// Frees the image, the debug side file and every table (the loader's part of
// Code_Shutdown).
void Loader_Shutdown();
