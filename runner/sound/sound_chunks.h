// The audio chunks of the data file: SOND (the sound assets), AUDO (the audio bytes of a
// group, one entry per sound) and AGRP (the audio group names); the list of asset names;
// and the preparation that turns each sound's bytes into something playable (a buffer from
// a WAVE image or from decoded Ogg, Ogg bytes kept for the Ogg player, or nothing for a
// sound streamed from its own file). Offsets and byte counts are checked against the image:
// a chunk that points outside it refuses the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/image_reader.h"

struct cAudio_Sound;

// The SOND reader: fills the asset sound table and the name list.
bool Audio_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// The AUDO reader of the data file (group 0).
bool Audio_WAVs(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Binds the sounds of `group` to the entries of an AUDO chunk in `image` (a group's file).
bool Audio_BindGroupData(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t group,
                         std::string* error);
// The AGRP reader: the group names (read only with audio on).
bool AudioGroup_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// The names the AGRP chunk gave (empty: no groups defined).
const std::vector<std::string>& Audio_GroupNames();
// Prepares one sound for playing when it belongs to `group` (Part of loading a group).
void Audio_PrepareSound(cAudio_Sound* sound, int32_t group);
// Prepares every asset sound of group 0 (end of the game's preparation).
void Audio_Prepare();
// Prepares every asset sound of a group whose file has been bound.
void Audio_PrepareGroup(int32_t group);
// Deletes a sound's buffer when the layer still has it; the id becomes -1.
void Audio_ReleaseBuffer(cAudio_Sound* sound);

// The asset name of a sound id or of a voice's sound; "<undefined>" otherwise.
const char* Audio_GetName(int32_t id);
// The text of a name slot (null for an empty slot); the index must be in range.
const char* Audio_NameAt(int32_t index);
// The last slot whose name equals `name`, or -1.
int32_t Audio_FindByName(const char* name);
// Empties the name list and the group names (shutdown).
void Audio_ClearNames();

// The flags of a SOND kind: streamed, compressed, decode on load.
struct SoundKindFlags {
    bool streamed = false;
    bool compressed = false;
    bool decodeOnLoad = false;
};
SoundKindFlags Audio_KindFlags(int32_t kind);
