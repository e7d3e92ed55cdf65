// Secure map files: a map saved as its JSON text (with a terminating zero byte) in Base64,
// behind an 80-character key block derived from the machine identifier, in a file of the
// save area or in a buffer. A load succeeds only where the key block in front equals this
// machine's; a foreign or damaged key block loads as -1.
//
// What this is not: the key block comes from an identifier that any program on the machine
// can read, through a fixed derivation, and it is stored in the clear in front of the data;
// nothing covers the data behind it. The form is therefore neither secret nor authenticated:
// it only keeps a file from loading on another machine by accident. Everything a load reads
// is untrusted input and goes through the same checked Base64 and JSON conversion as any
// other text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Characters of a key block.
constexpr size_t DS_SECURE_KEY_LENGTH = 80;

// Where the machine identifier comes from (the host's by default); tests install their own.
using MachineIdSource = std::optional<std::string> (*)();
void DsSecure_SetMachineIdSource(MachineIdSource source);
// The machine identifier, or "NOT SUPPORTED" when it cannot be read.
std::string DsSecure_MachineId();

// This machine's key block: 80 lowercase hexadecimal characters.
std::string DsSecure_BuildKey();
// True when the 80 characters at block equal this machine's key block.
bool DsSecure_CheckKey(const char* block);
// The secure form of the map at index (the JSON text "{ }" when there is no such map): the
// key block followed by the Base64 text.
std::string DsSecure_Encode(int32_t map);
// A new map from a secure form of length bytes: its index, or -1 when the key block differs
// or what follows is not the Base64 of a JSON object.
int32_t DsSecure_Decode(const char* bytes, size_t length);

// ds_map_secure_save: writes the secure form to name in the save area; always 0.
int32_t DsMapSecure_Save(int32_t map, const char* name);
// ds_map_secure_load: a new map from the save-area file name, or -1.
int32_t DsMapSecure_Load(const char* name);
// ds_map_secure_load_buffer: a new map from the buffer at its position (the position moves
// past what was read), or -1; a bad index gives -1 silently.
int32_t DsMapSecure_LoadBuffer(int32_t buffer);
// ds_map_secure_save_buffer: writes the secure form into the buffer at its position as text
// without a terminator; the write's result (0, -1 with "Illegal Buffer Index %d", -2).
int DsMapSecure_SaveBuffer(int32_t map, int32_t buffer);
