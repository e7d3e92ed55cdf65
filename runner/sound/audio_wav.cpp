/*
 * Turns a WAV image in memory into an audio layer buffer. WAV_Load drives the work: WAV_Parse
 * walks the chunks and fills a WavInfo that points into the image, WAV_Load then checks the
 * channel count, sample width and size, and Audio_CreateALBuffer hands the samples to the layer. A
 * buffer id of 0 means failure throughout, and WAV_Load turns it into one console line.
 */
#include "sound/audio_wav.h"

#include <cstring>
#include <string>

#include "code/console.h"
#include "sound/al.h"

namespace {

// Builds the value byte by byte, lowest first, so neither host byte order nor alignment matters:
// 44 AC 00 00 (hex) gives 44100.
uint32_t Read32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Stores only the pointer, so reason must outlive the call; the callers pass string literals.
bool Fail(const char** error, const char* reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// Reads the "fmt " body into *info; false with the reason for a format we cannot play.
bool ReadFormat(const uint8_t* body, uint32_t size, WavInfo* info, const char** error) {
    if (size < 16) return Fail(error, "fmt chunk shorter than 16 bytes");
    if (Read16(body) != 1) return Fail(error, "not PCM");
    info->channels = Read16(body + 2);
    // Dropping the top bit keeps the signed rate from going negative. A stored 0x80000000 becomes
    // 0 and is refused below.
    info->sampleRate = static_cast<int32_t>(Read32(body + 4) & 0x7fffffffu);
    info->bitsPerSample = Read16(body + 14);
    if (info->sampleRate == 0) return Fail(error, "sample rate 0");
    return true;
}

}  // namespace

// On failure *info may already hold a parsed format, so use it only after a true result.
bool WAV_Parse(const uint8_t* image, uint64_t size, WavInfo* info, const char** error) {
    *info = WavInfo{};
    if (image == nullptr || size < 12) return Fail(error, "too short");
    if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) {
        return Fail(error, "not a RIFF WAVE image");
    }
    bool haveFormat = false;
    uint64_t at = 12;
    // The subtraction is unsigned and relies on at never passing size.
    while (size - at >= 8) {
        const uint8_t* header = image + at;
        const uint32_t chunkSize = Read32(header + 4);
        at += 8;
        if (chunkSize > size - at) return Fail(error, "chunk larger than the image");
        const uint8_t* body = image + at;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!ReadFormat(body, chunkSize, info, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "data chunk before the fmt chunk");
            info->data = body;
            info->dataSize = chunkSize;
            return true;
        }
        at += chunkSize + (chunkSize & 1u);
        // A last chunk of odd size may lack its pad byte, which would put at one past size and
        // make size - at wrap to a huge number.
        if (at > size) at = size;
    }
    return Fail(error, "no data chunk");
}

uint32_t WAV_Load(const uint8_t* image, uint64_t size, const char* name) {
    WavInfo info;
    const char* why = nullptr;
    uint32_t id = 0;
    std::string detail;
    if (!WAV_Parse(image, size, &info, &why)) {
        // why says it
    } else if (info.channels != 1 && info.channels != 2) {
        detail = std::to_string(info.channels) + " channels (1 or 2 play)";
    } else if (info.bitsPerSample != 8 && info.bitsPerSample != 16) {
        detail = std::to_string(info.bitsPerSample) + " bits a sample (8 or 16 play)";
    } else if (info.dataSize > 0x7fffffffu) {
        // The byte count is passed on as int32_t, so it must not exceed 0x7fffffff.
        why = "more than 2 GiB of samples";
    } else {
        id = Audio_CreateALBuffer(info.data, static_cast<int32_t>(info.dataSize), info.channels,
                                  info.bitsPerSample, static_cast<float>(info.sampleRate));
        if (id == 0) why = "the samples are not whole frames";
    }
    if (id == 0) {
        OutputConsole_Printf("Sound \"%s\": WAV refused: %s\n", name != nullptr ? name : "",
                             why != nullptr ? why : detail.c_str());
    }
    return id;
}

uint32_t Audio_CreateALBuffer(const void* data, int32_t bytes, int32_t channels, int32_t bitsPerSample,
                              float sampleRate) {
    if (channels != 1 && channels != 2) return 0;
    if (bitsPerSample != 8 && bitsPerSample != 16) return 0;
    int32_t format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // In OpenAL each 8-bit format constant is one below its 16-bit counterpart.
    if (bitsPerSample == 8) format -= 1;
    // Reading the error also clears it. Without this, an older error would be taken for a failure
    // of alGenBuffers.
    alGetError();
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) return 0;
    alBufferData(id, format, data, bytes, static_cast<int32_t>(sampleRate));
    if (alGetError() != AL_NO_ERROR) {
        // The id already exists here, so it must be given back before reporting failure.
        alDeleteBuffers(1, &id);
        return 0;
    }
    return id;
}
