// Readers of chunks whose subsystems are not built yet: each accepts its chunk (checking
// only that the payload lies inside the data file) and keeps nothing, so a game that
// carries the chunk still loads. One function per chunk, in the loader's reader form, so
// each can be replaced on its own when its subsystem arrives. The room reader keeps the
// least the loader needs: the room count and the room names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/image_reader.h"

// Graphics: fonts, shaders, effect and filter definitions.
bool Font_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool Shader_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Audio: sounds, embedded audio data, audio groups.
bool Audio_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool Audio_WAVs(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool AudioGroup_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Time lines, sequences, particle emitters and systems, animation curves.
bool TimeLine_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool Sequence_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool ParticleEmitter_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool ParticleSystem_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool AnimCurve_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// Rooms: a count word, then one entry offset per room index (0: no room at that index);
// an entry's first word is its name's string reference. Keeps the count and the names;
// false with *error (and an empty table) when an offset or a name lies outside the file.
bool ROOM_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Empties the room table (names and slots) and the header's room order.
void Room_ResetTable();
// The number of room slots, empty ones included.
int32_t Room_GetCount();
// Whether index names a slot that holds a room.
bool Room_Exists(int32_t index);
// The room's name, or "<undefined>" when the room does not exist.
const char* Room_GetName(int32_t index);
