/*
 * Tells how many bytes a sample takes and how many channels a frame has, both from one constant
 * table. The two public functions share a linear search and turn a missing row into 0, so callers
 * must rule out unknown formats before dividing by the results. Nothing here changes at run time,
 * so no lock is needed.
 */
#include "sound/al_enums.h"

namespace {

struct FormatInfo {
    int32_t format;
    int32_t bytes;
    int32_t channels;
};

// Each row is format, bytes, channels: {AL_FORMAT_51CHN16, 2, 6} means a frame of 12 bytes.
constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1},           {AL_FORMAT_MONO16, 2, 1},
    {AL_FORMAT_STEREO8, 1, 2},         {AL_FORMAT_STEREO16, 2, 2},
    {AL_FORMAT_QUAD8, 1, 4},           {AL_FORMAT_QUAD16, 2, 4},
    {AL_FORMAT_QUAD32, 4, 4},          {AL_FORMAT_51CHN8, 1, 6},
    {AL_FORMAT_51CHN16, 2, 6},         {AL_FORMAT_51CHN32, 4, 6},
    {AL_FORMAT_61CHN8, 1, 7},          {AL_FORMAT_61CHN16, 2, 7},
    {AL_FORMAT_61CHN32, 4, 7},         {AL_FORMAT_71CHN8, 1, 8},
    {AL_FORMAT_71CHN16, 2, 8},         {AL_FORMAT_71CHN32, 4, 8},
    {AL_FORMAT_QUAD8_LOKI, 1, 4},      {AL_FORMAT_QUAD16_LOKI, 2, 4},
    {AL_FORMAT_MONO_FLOAT32, 4, 1},    {AL_FORMAT_STEREO_FLOAT32, 4, 2},
    {AL_FORMAT_MONO_DOUBLE_EXT, 8, 1}, {AL_FORMAT_STEREO_DOUBLE_EXT, 8, 2},
};

const FormatInfo* Find(int32_t format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

}  // namespace

int32_t Format_BytesPerSample(int32_t format) {
    const FormatInfo* info = Find(format);
    return info != nullptr ? info->bytes : 0;
}

int32_t Format_Channels(int32_t format) {
    const FormatInfo* info = Find(format);
    return info != nullptr ? info->channels : 0;
}
