/*
 * Reads the sound, audio and group tables of a data image and turns each sound into a form the
 * player can use. Group names have to be loaded before audio is bound, because an empty name list
 * moves every sound to group 0, and Audio_Load has to create the sounds before there is anything
 * to bind. Binding stores pointers into the image instead of copies, so the image must outlive the
 * binding. Preparation then follows those pointers, and the name list shares its indices with the
 * asset sound table.
 */
#include "sound/sound_chunks.h"

#include <cstring>
#include <memory>

#include "code/console.h"
#include "run/command_line.h"
#include "sound/al.h"
#include "sound/audio_group.h"
#include "sound/audio_main.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/audio_wav.h"

namespace {

// The words used are 0 (asset name), 1 (kind), 3 (file name), 5 (gain as float bits), 7 (group)
// and 8 (audio index). The others are still read, so an entry that is cut short is refused.
constexpr uint32_t kSoundEntryWords = 9;
// Checked before the tables are sized, so a damaged count cannot ask for a huge allocation.
constexpr uint32_t kMaxSounds = 1u << 20;

// Slot i belongs to sound i; it is empty when the entry is absent or has no name.
std::vector<std::optional<std::string>> g_Names;
std::vector<std::string> g_GroupNames;

// Turns the reader's failure state into the loader's result. The loaders break out of their loops
// on a failure and leave the message to this call; error may be null.
bool Report(ImageReader& reader, std::string* error) {
    if (!reader.Failed()) return true;
    if (error != nullptr) *error = reader.Error();
    return false;
}

// Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
float AsFloat(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// One SOND entry into a new sound; the asset name into *name.
std::unique_ptr<cAudio_Sound> ReadSound(ImageReader& reader, uint32_t entry,
                                        std::optional<std::string>* name) {
    uint32_t words[kSoundEntryWords] = {};
    for (uint32_t i = 0; i < kSoundEntryWords; ++i) {
        if (!reader.RecordWord(entry, i, &words[i], "sound entry")) return nullptr;
    }
    const char* assetName = nullptr;
    const char* fileName = nullptr;
    // Both texts are optional: a successful read may still leave a null pointer, which is tested
    // before use.
    if (!reader.Text(words[0], &assetName, "sound name") ||
        !reader.Text(words[3], &fileName, "sound file name")) {
        return nullptr;
    }
    auto sound = std::make_unique<cAudio_Sound>();
    if (fileName != nullptr) sound->name = fileName;
    sound->gain.Set(AsFloat(words[5]), 0.0f);
    sound->group = static_cast<int32_t>(words[7]);
    sound->audioIndex = static_cast<int32_t>(words[8]);
    const SoundKindFlags flags = Audio_KindFlags(static_cast<int32_t>(words[1]));
    sound->streamed = flags.streamed;
    sound->compressed = flags.compressed;
    sound->decodeOnLoad = flags.decodeOnLoad;
    if (assetName != nullptr) *name = std::string(assetName);
    return sound;
}

// The AUDO entry at `offset`: its {byte count, bytes} must lie inside the image.
const uint8_t* CheckedEntry(ImageReader& reader, ImageSpan image, uint32_t offset) {
    uint32_t count = 0;
    if (!reader.Word(offset, &count, "audio entry size")) return nullptr;
    // Relies on the size word having been read, so offset + 4 is within the image and the
    // subtraction cannot wrap. With 1000 bytes and an offset of 900, at most 96 bytes may follow.
    // Adding count to the offset instead could overflow.
    if (count > image.size - offset - 4) {
        reader.Fail("audio entry of " + std::to_string(count) + " bytes runs past the end of the file",
                    "audio entry");
        return nullptr;
    }
    // The pointer is to the size word, not the audio; users of audioData skip four bytes.
    return image.data + offset;
}

// Needs a bound sound, as audioData is not tested for null. The copy also works when the entry is
// not aligned.
uint32_t EntrySize(const cAudio_Sound& sound) {
    uint32_t count = 0;
    std::memcpy(&count, sound.audioData, 4);
    return count;
}

}  // namespace

// Kinds without a case, such as 0 and 101, get no flags, and Audio_PrepareSound then treats their
// bytes as a WAVE image.
SoundKindFlags Audio_KindFlags(int32_t kind) {
    SoundKindFlags flags;
    if ((kind >= 1 && kind <= 100)) {
        flags.streamed = true;
        flags.compressed = true;
    } else if (kind == 102) {
        flags.compressed = true;
    } else if (kind == 103) {
        flags.decodeOnLoad = true;
    }
    return flags;
}

// Replaces the whole sound table. After a failure the sounds read so far stay in it, so the caller
// has to heed the false result.
bool Audio_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Console_Verbose().Output("Audio_Load()\n");
    ImageReader reader(image, payloadOffset, payloadSize, "SOND");
    uint32_t count = 0;
    if (!reader.PayloadWord(0, &count, "sound count")) return Report(reader, error);
    if (count > kMaxSounds || !reader.TakeEntries(count, "sounds")) {
        reader.Fail("too many sounds", "sound count");
        return Report(reader, error);
    }
    auto& sounds = Audio_AssetSounds();
    sounds.clear();
    g_Names.assign(count, std::nullopt);
    sounds.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        reader.SetContext("sound " + std::to_string(i));
        // Word 0 is the count, so the offset of sound i is word i + 1. The sum is made in 64 bits
        // and cannot wrap.
        if (!reader.PayloadWord(uint64_t{i} + 1, &entry, "sound offset")) break;
        // An absent asset keeps its null slot, so the ids after it do not shift.
        if (entry == 0) continue;
        sounds[i] = ReadSound(reader, entry, &g_Names[i]);
        if (sounds[i] == nullptr) break;
    }
    return Report(reader, error);
}

bool Audio_BindGroupData(ImageSpan image, size_t payloadOffset, size_t payloadSize, int32_t group,
                         std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "AUDO");
    uint32_t count = 0;
    if (!reader.PayloadWord(0, &count, "audio count")) return Report(reader, error);
    if (!reader.TakeEntries(count, "audio entries")) return Report(reader, error);
    for (auto& sound : Audio_AssetSounds()) {
        if (sound == nullptr) continue;
        if (g_GroupNames.empty()) sound->group = 0;
        if (sound->group != group) continue;
        // Cleared first, so a sound whose index is out of range or whose offset is zero ends up
        // with no data, and preparation passes over it.
        sound->audioData = nullptr;
        if (sound->audioIndex < 0 || static_cast<uint32_t>(sound->audioIndex) >= count) continue;
        reader.SetContext("audio " + std::to_string(sound->audioIndex));
        uint32_t offset = 0;
        if (!reader.PayloadWord(uint64_t(sound->audioIndex) + 1, &offset, "audio offset")) break;
        if (offset != 0) sound->audioData = CheckedEntry(reader, image, offset);
        if (reader.Failed()) break;
    }
    return Report(reader, error);
}

bool Audio_WAVs(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Console_Verbose().Output("Audio_WAVs()\n");
    return Audio_BindGroupData(image, payloadOffset, payloadSize, 0, error);
}

bool AudioGroup_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Console_Verbose().Output("AudioGroup_Load()\n");
    ImageReader reader(image, payloadOffset, payloadSize, "AGRP");
    uint32_t count = 0;
    if (!reader.PayloadWord(0, &count, "group count") || !reader.TakeEntries(count, "groups")) {
        return Report(reader, error);
    }
    g_GroupNames.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i) {
        reader.SetContext("group " + std::to_string(i));
        uint32_t entry = 0;
        const char* name = nullptr;
        if (!reader.PayloadWord(uint64_t{i} + 1, &entry, "group offset")) break;
        if (entry != 0 && !reader.RecordText(entry, 0, &name, "group name")) break;
        if (name != nullptr) g_GroupNames[i] = name;
    }
    // A partial list is dropped, since other functions take an empty list to mean that no groups
    // exist.
    if (reader.Failed()) g_GroupNames.clear();
    if (!g_GroupNames.empty()) AudioGroup_CreateRecords(g_GroupNames);
    return Report(reader, error);
}

const std::vector<std::string>& Audio_GroupNames() {
    return g_GroupNames;
}

// Sounds without bound data or from another group are left alone. The rest become a cleared path
// for streaming, a pointer to Ogg bytes, or an AL buffer.
void Audio_PrepareSound(cAudio_Sound* sound, int32_t group) {
    if (g_CommandLineOptions.noAudio || sound->audioData == nullptr) return;
    if (g_GroupNames.empty()) sound->group = 0;
    if (sound->group != group) return;
    if (sound->streamed) {
        sound->path.clear();
        return;
    }
    const uint32_t size = EntrySize(*sound);
    const uint8_t* bytes = sound->audioData + 4;
    if (sound->decodeOnLoad || sound->compressed) {
        // Still points into the image; kind 102 stops here and keeps its bytes compressed, while
        // kind 103 is decoded as well.
        sound->compressedData = bytes;
        sound->compressedSize = size;
        // The decoded buffer owns its samples (DecompressOgg marks it so).
        if (sound->decodeOnLoad) sound->alBuffer = static_cast<int32_t>(DecompressOgg(nullptr, sound));
        return;
    }
    sound->alBuffer = static_cast<int32_t>(WAV_Load(bytes, size, sound->name.c_str()));
}

void Audio_Prepare() {
    if (g_CommandLineOptions.noAudio || !Audio_IsRunning()) return;
    AudioGroup_AssignSounds();
    for (auto& sound : Audio_AssetSounds()) {
        if (sound != nullptr) Audio_PrepareSound(sound.get(), 0);
    }
}

void Audio_PrepareGroup(int32_t group) {
    for (auto& sound : Audio_AssetSounds()) {
        if (sound != nullptr && sound->group == group) Audio_PrepareSound(sound.get(), group);
    }
}

// The id is reset even when no buffer was deleted, so a repeated call finds nothing to delete.
void Audio_ReleaseBuffer(cAudio_Sound* sound) {
    if (sound->alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(sound->alBuffer))) {
        const auto id = static_cast<uint32_t>(sound->alBuffer);
        alDeleteBuffers(1, &id);
    }
    sound->alBuffer = -1;
}

const char* Audio_GetName(int32_t id) {
    if (!Audio_IsRunning()) return "<undefined>";
    // Ids from kAudioVoiceBase up are playing voices and are mapped to their sound first; an
    // unknown voice becomes -1 and so falls into the undefined case.
    if (id >= kAudioVoiceBase) {
        const CNoise* voice = Audio_FindVoice(id);
        id = voice != nullptr ? voice->soundId : -1;
    }
    if (id < 0 || id >= static_cast<int32_t>(g_Names.size()) || !g_Names[static_cast<size_t>(id)]) {
        return "<undefined>";
    }
    // The text belongs to g_Names, so the pointer is good only until the list is reloaded or
    // cleared.
    return g_Names[static_cast<size_t>(id)]->c_str();
}

const char* Audio_NameAt(int32_t index) {
    const auto& name = g_Names[static_cast<size_t>(index)];
    return name ? name->c_str() : nullptr;
}

int32_t Audio_FindByName(const char* name) {
    // The test comes before the decrement, so three slots are visited as 2, 1, 0, and an empty
    // list ends at once without the unsigned index wrapping.
    for (size_t i = g_Names.size(); i-- > 0;) {
        if (g_Names[i] && *g_Names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

void Audio_ClearNames() {
    g_Names.clear();
    g_GroupNames.clear();
}
