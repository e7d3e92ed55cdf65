// The VARI and FUNC chunks: the variable and function names the bytecode refers to, each
// with the chain of its occurrences, bound to ids and patched into the bytecode. Both
// read the layout the header's format version selects (loader/loader_state.h) and patch
// only words inside the CODE chunk's payload (loader/occurrence_chain.h).
//
// Old layouts: 12-byte entries {name, occurrence count, first occurrence} filling the
// payload. New VARI: a 12-byte head {global count, instance count (0 means 2), locals
// slot count} then 20-byte entries {name, kind, id, occurrence count, first occurrence},
// ended early by a name of 0. New FUNC: a count, that many 12-byte entries, then the
// code-locals block (code/code_locals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Binds the variable references of the VARI payload at payloadOffset (payloadSize bytes)
// of image and starts the variable-name tables. False with *error set for a damaged
// chunk ("damaged data file: VARI: ..."; a payload under 32 bytes is one: the tables are
// then started empty) or a name that cannot be bound ("Error on load\nUnable to find
// variable %s\n").
bool VARI_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Binds the function references of the FUNC payload and, in the new layout, loads the
// code-locals block. False with *error set for a damaged chunk or a name no built-in,
// script or extension function has ("Error on load\nUnable to find function %s\n").
bool FUNC_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, std::string* error);

// The counts the new VARI head gave (0 before, and for the old layout).
int32_t VARI_GetGlobalCount();
int32_t VARI_GetInstanceCount();
int32_t VARI_GetLocalsSlotCount();
