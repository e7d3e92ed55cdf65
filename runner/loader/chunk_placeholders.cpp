#include "loader/chunk_placeholders.h"

#include <memory>
#include <vector>

#include "option/header.h"

// Accepts a chunk whose payload lies inside the image; keeps nothing.
static bool AcceptChunk(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunk,
                        std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, chunk);
    if (!reader.Failed()) return true;
    if (error != nullptr) *error = reader.Error();
    return false;
}

bool Font_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "FONT", error);
}

bool Shader_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "SHDR", error);
}

bool Effects_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "FEDS", error);
}

bool Audio_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "SOND", error);
}

bool Audio_WAVs(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "AUDO", error);
}

bool AudioGroup_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "AGRP", error);
}

bool TimeLine_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "TMLN", error);
}

bool Sequence_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "SEQN", error);
}

bool ParticleEmitter_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "PSEM", error);
}

bool ParticleSystem_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "PSYS", error);
}

bool AnimCurve_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    return AcceptChunk(image, payloadOffset, payloadSize, "ACRV", error);
}

// ---- Rooms: the count and the names ----------------------------------------------------

// One slot per room index; null for an index the data file leaves out.
static std::vector<std::unique_ptr<std::string>> g_RoomNames;

void Room_ResetTable() {
    g_RoomNames.clear();
    RoomOrder_Clear();
}

// The name of the room entry at offset (its first word is the name's string reference).
static bool ReadRoomName(ImageReader& reader, uint32_t offset, std::unique_ptr<std::string>* out) {
    const char* name = nullptr;
    if (!reader.RecordText(offset, 0, &name, "name")) return false;
    *out = std::make_unique<std::string>(name != nullptr ? name : "");
    return true;
}

bool ROOM_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "ROOM");
    uint32_t count = 0;
    bool ok = reader.PayloadWord(0, &count, "room count");
    // Every offset must lie inside the chunk before the table is sized by the count.
    if (ok && count > payloadSize / 4 - 1) {
        ok = reader.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "room count");
    }
    std::vector<std::unique_ptr<std::string>> names;
    if (ok) names.resize(count);
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = 0;
        reader.SetContext("room " + std::to_string(i));
        ok = reader.PayloadWord(uint64_t{i} + 1, &offset, "entry offset");
        if (ok && offset != 0) ok = ReadRoomName(reader, offset, &names[i]);
    }
    if (!ok) {
        g_RoomNames.clear();
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    g_RoomNames = std::move(names);
    return true;
}

int32_t Room_GetCount() {
    return static_cast<int32_t>(g_RoomNames.size());
}

bool Room_Exists(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_RoomNames.size() && g_RoomNames[index] != nullptr;
}

const char* Room_GetName(int32_t index) {
    return Room_Exists(index) ? g_RoomNames[index]->c_str() : "<undefined>";
}
