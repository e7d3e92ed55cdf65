// The loader's state as its own units share it (others use loader/loader_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/data_file.h"
#include "loader/occurrence_chain.h"
#include "support/load_save.h"

struct LoaderState {
    std::vector<uint8_t> storage;  // the owned image (bytes + a NUL), when adopted as bytes
    LoadSaveBlock block;           // the owned image, when adopted as the file reader's block
    uint8_t* image = nullptr;      // the image the passes work on
    size_t size = 0;
    std::string path;
    std::vector<ChunkInfo> chunks;  // listed by the first pass

    int32_t formatVersion = 0;
    bool newLayout = false;
    bool headerRead = false;
    bool hasCodeChunk = false;
    size_t codePayloadOffset = 0;  // the bytecode area occurrence words must lie in
    size_t codePayloadSize = 0;
    bool codeFixedUp = false;  // the old-layout opcode rewrite is done once per image
    bool bytecodeChecked = false;  // every entry's bytecode passed the interpreter's load check

    std::vector<uint32_t> stringOffsets;  // STRG: file offsets of the string records
    std::vector<uint32_t> codeOffsets;    // CODE: file offsets of the entries
    std::vector<uint32_t> codeLengths;    // CODE: their bytecode lengths as the first pass checked them
    std::vector<const char*> stringTexts;  // STRG's texts, the interpreter's string constants
    std::vector<int32_t> globalScripts;
    std::vector<int32_t> gameEndScripts;
    std::vector<const char*> featureNames;
    size_t texturePagePayload = 0;
    size_t texturePageSize = 0;
    bool texturePagesSeen = false;
    std::vector<uint32_t> texturePageEntries;
    std::vector<int32_t> textureIds;

    std::string error;
};

// The state of the run.
LoaderState& Loader_State();
// The part of the CODE chunk that occurrence chains may patch (bytecode only).
OccurrenceArea Loader_BytecodeArea(uint8_t* image);
// Forgets everything read from the image but keeps the image.
void Loader_ForgetTables();
// Records a refusal: *error is kept as the pass's message and logged on the debug
// console; returns false.
bool Loader_Refuse(const std::string& message);
// "damaged data file: " + detail, recorded by Loader_Refuse.
bool Loader_RefuseDamaged(const std::string& detail);
