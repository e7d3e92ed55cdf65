// Ogg Vorbis through Tremor: the callbacks that read a sound's Ogg bytes from memory, whole
// decoding into a layer buffer, reading a stream's rate, channels and length, and the
// decoder's error texts. Every failure is reported and gives 0 or false; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>

struct cAudio_Sound;
struct OggVorbis_File;

// Ogg bytes in memory with a read position (the data source of the memory callbacks).
struct OggMemorySource {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

// The memory callbacks (the decoder's read, seek, close and tell), usable on their own.
size_t OggMemory_Read(void* buffer, size_t size, size_t count, void* source);
// Origin 0 from the start, 1 from the position, 2 back from the end; past the end clamps to
// the end and answers -1, as does an unknown origin.
int OggMemory_Seek(void* source, int64_t offset, int origin);
int OggMemory_Close(void* source);
long OggMemory_Tell(void* source);

// Opens a decoder on memory bytes through the memory callbacks; the decoder's result (0 when
// open). The source must outlive the decoder.
int32_t Ogg_OpenMemory(OggMemorySource* source, OggVorbis_File* file);

// The message for a decoder return code.
const char* Vorbis_ErrorText(int32_t code);

// Decodes a compressed sound's Ogg bytes whole into a new buffer that owns its samples;
// 0 on failure. The first argument (the streaming manager) is unused.
uint32_t DecompressOgg(void* manager, cAudio_Sound* sound);

// Stream facts of Ogg bytes in memory.
struct OggStreamInfo {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t totalFrames = 0;
    float duration = 0.0f;  // seconds
};
// Opens the bytes, reads their facts and closes them; false (nothing filled) on failure.
bool Ogg_ReadInfo(const uint8_t* data, uint32_t size, OggStreamInfo* info);
// Fills a compressed sound's rate, channels and length from its Ogg bytes (a streamed
// sound's from its file).
void COggAudio_GetSoundInfo(cAudio_Sound* sound);
