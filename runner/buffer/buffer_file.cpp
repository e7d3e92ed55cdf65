// Buffers written to and read from files of the save area and the game bundle.
#include <algorithm>
#include <cstring>

#include "buffer/buffer.h"
#include "support/load_save.h"

// Web addresses are not files: a buffer is never loaded from one.
static bool IsWebAddress(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The whole file, from the save area when it is there, else from the bundle.
static LoadSaveBlock ReadGameFile(const char* name, int32_t* length) {
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t rangeSize) {
    if (fileName == nullptr) return false;
    int64_t start = 0;
    int64_t length = 0;
    UsedRange(offset, rangeSize, &start, &length);
    return LoadSave_WriteSaveFile(fileName, length > 0 ? data + start : nullptr, length);
}

bool IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t rangeSize, int32_t destOffset) {
    if (fileName == nullptr || IsWebAddress(fileName)) return false;
    int32_t length = 0;
    const LoadSaveBlock file = ReadGameFile(fileName, &length);
    if (file == nullptr) return false;
    if (length <= 0) return true;
    const int64_t from = std::clamp<int64_t>(sourceOffset, 0, length - 1);
    const int64_t count = std::min<int64_t>(rangeSize < 0 ? length : rangeSize, length - from);
    const int64_t at = std::max<int64_t>(0, destOffset);
    // A grow buffer takes exactly what the file needs (no doubling); the others wrap or clip.
    if (IsGrow() && !GrowExactly(at + count)) return true;
    Buffer_CopyMemory(this, file.get() + from, static_cast<int32_t>(count), 0, static_cast<int32_t>(count),
                      static_cast<int32_t>(at), false, IsWrap(), false);
    return true;
}
