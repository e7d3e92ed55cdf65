/*
 * Connects in-memory Ogg Vorbis bytes to the Tremor decoder through four callbacks that work on an
 * OggMemorySource. Whole decoding and info reading both open a scoped OggMemoryDecoder, ask it for
 * the stream's format and total frames, and let its destructor clear it on every return path.
 * Decoding then fills one block with 16-bit samples and hands it to a new OpenAL buffer.
 * Ogg_OpenMemory offers the same callbacks to callers that keep a decoder open for longer.
 */
#include "sound/audio_ogg.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "code/console.h"
#include "platform/memory_manager.h"
#include "sound/al.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/tremor_module.h"
#include "support/load_save.h"

namespace {

// The largest block whole decoding will allocate (about 6 minutes of 48 kHz stereo).
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 27;

ov_callbacks MemoryCallbacks() {
    ov_callbacks callbacks;
    callbacks.read_func = OggMemory_Read;
    // The lambda adapts the library's ogg_int64_t offset to the int64_t that OggMemory_Seek takes.
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int origin) {
        return OggMemory_Seek(source, offset, origin);
    };
    callbacks.close_func = OggMemory_Close;
    callbacks.tell_func = OggMemory_Tell;
    return callbacks;
}

// A decoder open on memory bytes; cleared when it goes out of scope.
class OggMemoryDecoder {
public:
    // The decoder keeps a pointer to source_, so both live in this object. The bytes are not
    // copied and must outlive it.
    OggMemoryDecoder(const uint8_t* data, uint32_t size) {
        source_.data = data;
        source_.size = size;
        std::memset(&file_, 0, sizeof(file_));
        result_ = Tremor_OpenCallbacks(&source_, &file_, MemoryCallbacks());
    }
    ~OggMemoryDecoder() {
        // Only a decoder that opened is cleared.
        if (result_ == 0) Tremor_Clear(&file_);
    }
    // A copy's decoder would still point at the first object's source_, and both destructors would
    // clear the same state.
    OggMemoryDecoder(const OggMemoryDecoder&) = delete;
    OggMemoryDecoder& operator=(const OggMemoryDecoder&) = delete;

    int32_t OpenResult() const { return result_; }
    OggVorbis_File* File() { return &file_; }

private:
    OggMemorySource source_;
    OggVorbis_File file_;
    int32_t result_ = -1;
};

// Reads until the block is full, the stream ends or an error; returns the bytes read.
int64_t ReadAll(OggVorbis_File* file, uint8_t* block, int64_t size) {
    int64_t done = 0;
    int bitstream = 0;
    while (done < size) {
        // Asks for at most 65,536 bytes at a time, which keeps the request within int and never
        // past the end of the block.
        const int chunk = static_cast<int>(std::min<int64_t>(size - done, 1 << 16));
        const long got = Tremor_Read(file, reinterpret_cast<char*>(block + done), chunk, &bitstream);
        if (got == 0) break;
        // An error ends the read, but the bytes decoded before it still count.
        if (got < 0) {
            DebugConsole_Printf("ov_read error: %d\n", static_cast<int>(got));
            break;
        }
        done += got;
    }
    return done;
}

}  // namespace

// Copies what is left when more is asked for, and returns the number of bytes copied: with size 1,
// count 4096 and 100 bytes left it returns 100. At the end it returns 0.
size_t OggMemory_Read(void* buffer, size_t size, size_t count, void* source) {
    auto* memory = static_cast<OggMemorySource*>(source);
    if (memory->position >= memory->size || size == 0) return 0;
    const size_t left = memory->size - memory->position;
    // The division tests whether size * count would overflow; if so, the request is treated as
    // "everything that is left".
    const size_t wanted = count > std::numeric_limits<size_t>::max() / size ? left : size * count;
    const size_t n = std::min(wanted, left);
    std::memcpy(buffer, memory->data + memory->position, n);
    memory->position += static_cast<uint32_t>(n);
    return n;
}

// With 1,000 bytes and the position at 200, origin 1 and offset 50 move to 250. Offset 900 would
// reach 1,100, so the position becomes 1,000 and the answer is -1. Offset -300 would reach -100,
// which answers -1 and leaves the position at 200. Origin 2 subtracts, so offset 100 gives 900,
// and landing exactly on the end is allowed.
int OggMemory_Seek(void* source, int64_t offset, int origin) {
    auto* memory = static_cast<OggMemorySource*>(source);
    int64_t position = 0;
    switch (origin) {
        case 0:
            position = offset;
            break;
        case 1:
            position = int64_t{memory->position} + offset;
            break;
        case 2:
            position = int64_t{memory->size} - offset;
            break;
        default:
            return -1;
    }
    // A position before the start is as wrong as one past the end; neither is kept.
    if (position > int64_t{memory->size}) {
        memory->position = memory->size;
        return -1;
    }
    if (position < 0) return -1;
    memory->position = static_cast<uint32_t>(position);
    return 0;
}

// Nothing to release: the bytes belong to whoever filled in the source.
int OggMemory_Close(void*) {
    return 0;
}

long OggMemory_Tell(void* source) {
    return static_cast<long>(static_cast<OggMemorySource*>(source)->position);
}

// Unlike with OggMemoryDecoder, the caller has to clear the file once it has opened.
int32_t Ogg_OpenMemory(OggMemorySource* source, OggVorbis_File* file) {
    std::memset(file, 0, sizeof(*file));
    return Tremor_OpenCallbacks(source, file, MemoryCallbacks());
}

// Returns string literals, so the result is never null and must not be freed.
const char* Vorbis_ErrorText(int32_t code) {
    switch (code) {
        case -1:
            return "The call returned a 'false' status.";
        case -3:
            return "There was an interruption in the data (one of: garbage between pages, loss of sync "
                   "followed by "
                   "recapture, or a corrupt page)";
        case -128:
            return "A read from media returned an error.";
        case -129:
            return "Internal logic fault; indicates a bug or heap/stack corruption.";
        case -130:
            return "The bitstream makes use of a feature not implemented in this library version.";
        case -131:
            return "Invalid argument value.";
        case -132:
            return "Bitstream/page/packet is not Vorbis data.";
        case -133:
            return "Invalid Vorbis bitstream header.";
        case -134:
            return "Vorbis version mismatch.";
        case -135:
            return "Packet data submitted to vorbis_synthesis is not audio data.";
        case -136:
            return "Invalid packet submitted to vorbis_synthesis.";
        case -137:
            return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is "
                   "corrupt.";
        case -138:
            return "Bitstream is not seekable.";
        default:
            return "Unknown return/error code.";
    }
}

// Sizes the block from the stream's own frame count, decodes into it and uploads it. Without
// compressed bytes it returns 0 before anything is opened.
uint32_t DecompressOgg(void*, cAudio_Sound* sound) {
    if (sound == nullptr || sound->compressedData == nullptr || sound->compressedSize == 0) return 0;
    const char* name = sound->name.c_str();
    DebugConsole_Printf("Decoding ogg %s ...\n", name);
    OggMemoryDecoder decoder(sound->compressedData, sound->compressedSize);
    if (decoder.OpenResult() != 0) {
        DebugConsole_Printf("Error %d opening ogg stream for %s\n", decoder.OpenResult(), name);
        return 0;
    }
    const vorbis_info* info = Tremor_Info(decoder.File(), -1);
    const int32_t channels = info != nullptr && info->channels == 1 ? 1 : 2;
    const int64_t frames = Tremor_PcmTotal(decoder.File(), -1);
    // Two bytes per sample: 48,000 stereo frames need 48,000 x 2 x 2 = 192,000 bytes. An error
    // code from Tremor_PcmTotal is negative, so it gives size 0 and is refused below.
    const int64_t size = frames > 0 ? frames * channels * 2 : 0;
    // Hardened: a header that promises an absurd length is refused instead of allocated.
    void* block =
        size > 0 && size <= kMaxDecodedBytes
            ? MemoryManager::Alloc(static_cast<size_t>(size), "Files/Sound/Audio_Ogg", __LINE__, true)
            : nullptr;
    if (block == nullptr) {
        DebugConsole_Printf("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                            static_cast<int>(size), name);
        return 0;
    }
    const int64_t read = ReadAll(decoder.File(), static_cast<uint8_t*>(block), size);
    // A short read is logged but is not a failure; the upload below passes the number of bytes
    // read, not the size expected.
    if (read != size) {
        DebugConsole_Printf("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(read),
                            static_cast<int>(size));
    }
    uint32_t id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, static_cast<int32_t>(read),
                 static_cast<int32_t>(info->rate));
    Audio_CheckALError("DecompressOgg: alBufferData");
    if (id == 0 || !alIsBuffer(id)) {
        // No buffer took the samples, so the block is freed here. On success it is not freed here,
        // since the buffer keeps it.
        MemoryManager::Free(block);
        return 0;
    }
    alBufferRelease(id);
    return id;
}

// Fills *info only after every check has passed, so a caller's values survive a failure.
bool Ogg_ReadInfo(const uint8_t* data, uint32_t size, OggStreamInfo* info) {
    if (data == nullptr || size == 0) return false;
    OggMemoryDecoder decoder(data, size);
    if (decoder.OpenResult() != 0) return false;
    const vorbis_info* vi = Tremor_Info(decoder.File(), -1);
    if (vi == nullptr) return false;
    const int64_t total = Tremor_PcmTotal(decoder.File(), -1);
    info->sampleRate = static_cast<int32_t>(vi->rate);
    info->channels = vi->channels;
    info->totalFrames = total;
    // 96,000 frames at 48,000 Hz give 2.0 seconds. The duration is 0 when the decoder cannot tell
    // the total or the rate is not positive.
    info->duration = total == OV_EINVAL || vi->rate <= 0 ? 0.0f : static_cast<float>(total) / vi->rate;
    return true;
}

// On any failure the sound keeps its old rate, channels and length.
void COggAudio_GetSoundInfo(cAudio_Sound* sound) {
    OggStreamInfo info;
    if (sound->streamed) {
        int32_t size = 0;
        // The whole file is read just for its facts and released at the end of this branch; info
        // holds plain values, so it stays valid afterwards.
        const LoadSaveBlock file =
            sound->path.empty() ? LoadSaveBlock() : LoadSave_ReadWholeFile(sound->path.c_str(), &size);
        if (file == nullptr ||
            !Ogg_ReadInfo(reinterpret_cast<const uint8_t*>(file.get()), static_cast<uint32_t>(size), &info))
            return;
    } else if (!Ogg_ReadInfo(sound->compressedData, sound->compressedSize, &info)) {
        return;
    }
    sound->sampleRate = info.sampleRate;
    sound->channels = info.channels;
    sound->length = info.duration;
}
