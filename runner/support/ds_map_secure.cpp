#include "support/ds_map_secure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "buffer/buffer_table.h"
#include "code/value.h"
#include "host/machine_id.h"
#include "support/base64.h"
#include "support/digest.h"
#include "support/json_convert.h"
#include "support/load_save.h"

namespace {

// Constants of the key derivation. Files written by one build load in another only while
// these stay the same: never change them.
constexpr size_t kPickPosition = 5;
constexpr int kEvenMask = 0x4B;
constexpr int kOddMask = 0x57;

constexpr const char* kUnreadableId = "NOT SUPPORTED";
constexpr const char* kEmptyObject = "{ }";

MachineIdSource g_source = Host_ReadMachineId;

// The SHA-1 state words of a text and its terminating zero byte.
void DigestWithZero(const std::string& text, uint32_t out[5]) {
    SHA1Context context;
    SHA1_Init(&context);
    SHA1_Update(&context, text.c_str(), text.size() + 1);
    SHA1_Final(&context);
    std::memcpy(out, context.hash, sizeof context.hash);
}

// A non-negative remainder, whatever the sign of value.
size_t Wrap(int value, size_t n) {
    const int m = static_cast<int>(n);
    return static_cast<size_t>(((value % m) + m) % m);
}

}  // namespace

void DsSecure_SetMachineIdSource(MachineIdSource source) {
    g_source = source != nullptr ? source : Host_ReadMachineId;
}

std::string DsSecure_MachineId() {
    std::optional<std::string> id = g_source();
    return id.has_value() && !id->empty() ? *id : kUnreadableId;
}

std::string DsSecure_BuildKey() {
    const std::string id = DsSecure_MachineId();
    const size_t n = id.size();
    // A byte of the identifier picks the position p; the byte at p, masked, is the text T.
    const size_t p = Wrap(static_cast<signed char>(id[kPickPosition % n]), n);
    const int mixed = static_cast<signed char>(id[p]) ^ (p % 2 == 0 ? kEvenMask : kOddMask);
    char t[16];
    std::snprintf(t, sizeof t, "%03d", mixed);
    const std::string tText = t;
    const std::string sText = id.substr(0, p) + tText + id.substr(p);
    uint32_t a[5];
    uint32_t b[5];
    DigestWithZero(sText, a);
    DigestWithZero(tText, b);
    std::string key;
    for (int i = 0; i < 5; ++i) {
        char group[17];
        std::snprintf(group, sizeof group, "%08x%08x", a[i], b[i]);
        key += group;
    }
    return key;
}

bool DsSecure_CheckKey(const char* block) {
    if (block == nullptr) return false;
    const std::string key = DsSecure_BuildKey();
    // Ten pieces of eight characters; a piece ends early at a zero byte, as a text would.
    for (size_t piece = 0; piece < DS_SECURE_KEY_LENGTH; piece += 8) {
        if (std::strncmp(block + piece, key.c_str() + piece, 8) != 0) return false;
    }
    return true;
}

std::string DsSecure_Encode(int32_t map) {
    std::string json;
    if (!Json_MapToText(map, false, &json)) json = kEmptyObject;
    // The zero byte travels with the text.
    const size_t length = json.size() + 1;
    std::vector<char> encoded(4 * ((length + 2) / 3) + 1);
    base64_encode(json.c_str(), static_cast<int>(length), encoded.data(), static_cast<int>(encoded.size()));
    return DsSecure_BuildKey() + encoded.data();
}

int32_t DsSecure_Decode(const char* bytes, size_t length) {
    if (bytes == nullptr || length < DS_SECURE_KEY_LENGTH) return -1;
    char key[DS_SECURE_KEY_LENGTH + 1] = {};
    std::memcpy(key, bytes, DS_SECURE_KEY_LENGTH);
    if (!DsSecure_CheckKey(key)) return -1;
    const std::string text(bytes + DS_SECURE_KEY_LENGTH, length - DS_SECURE_KEY_LENGTH);
    std::vector<unsigned char> decoded(text.size() * 3 / 4 + 4);
    const int n = base64_decode(text.c_str(), static_cast<int>(decoded.size()), decoded.data(), true);
    decoded[static_cast<size_t>(std::max(n, 0))] = 0;
    return Json_DecodeInto(reinterpret_cast<const char*>(decoded.data()), -1);
}

int32_t DsMapSecure_Save(int32_t map, const char* name) {
    const std::string form = DsSecure_Encode(map);
    // A failed write is not reported: the built-in answers 0 in every case.
    LoadSave_WriteSaveFile(name, form.data(), static_cast<int64_t>(form.size()));
    return 0;
}

int32_t DsMapSecure_Load(const char* name) {
    int32_t length = 0;
    LoadSaveBlock file = LoadSave_ReadSaveFile(name, &length);
    if (file == nullptr || length < 0) return -1;
    return DsSecure_Decode(file.get(), static_cast<size_t>(length));
}

int32_t DsMapSecure_LoadBuffer(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return -1;
    const int64_t size = buffer->size;
    char key[DS_SECURE_KEY_LENGTH + 1] = {};
    buffer->ReadBytes(key, 1, static_cast<int32_t>(DS_SECURE_KEY_LENGTH));
    if (!DsSecure_CheckKey(key)) return -1;
    // The rest, up to the end of the block (never round again in a wrap buffer).
    const int64_t left =
        std::min<int64_t>(size - static_cast<int64_t>(DS_SECURE_KEY_LENGTH), size - buffer->position);
    std::string form(key, DS_SECURE_KEY_LENGTH);
    if (left > 0) {
        std::vector<char> rest(static_cast<size_t>(left));
        const int32_t read = buffer->ReadBytes(rest.data(), 1, static_cast<int32_t>(left));
        form.append(rest.data(), static_cast<size_t>(std::max(read, 0)));
    }
    return DsSecure_Decode(form.data(), form.size());
}

int DsMapSecure_SaveBuffer(int32_t map, int32_t buffer) {
    const std::string form = DsSecure_Encode(map);
    RValue text{};
    text.flags = 0;
    Value_InitString(&text, form.c_str());
    const int result = Buffer_WriteByIndex(buffer, BUFFER_TEXT, &text);
    Value_Destroy(&text);
    return result;
}
