// Writes RIFF/WAVE images for sound assets and test fixtures, including the variants a
// reader must cope with: extra bytes in "fmt ", "LIST" chunks before and after it, chunks of
// odd size (followed by their pad byte) and formats the runner refuses.
#pragma once

#include <cstdint>
#include <vector>

namespace datafile {

struct WavSpec {
    uint16_t formatTag = 1;  // 1: PCM
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    uint32_t fmtExtra = 0;         // bytes after the 16 of "fmt " (e.g. 2 for an 18-byte chunk)
    bool listBeforeFmt = false;    // a "LIST" chunk ahead of "fmt "
    bool listBeforeData = false;   // a "LIST" chunk between "fmt " and "data"
    uint32_t listSize = 5;         // odd, so a pad byte follows
    std::vector<uint8_t> samples;  // the "data" body
};

// The image of a spec.
std::vector<uint8_t> MakeWav(const WavSpec& spec);
// `frames` frames of 16-bit mono PCM rising by one from `first` (easy to recognise).
std::vector<uint8_t> WavRamp16(int32_t frames, int16_t first);

}  // namespace datafile
