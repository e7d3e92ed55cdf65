/*
 * Builds a WAVE image in memory from the inside out, because every size word stands before the
 * bytes it measures. MakeWav collects finished chunks in one buffer and then puts the RIFF header
 * in front. The spec's fields are not checked against each other or the samples, so unusual
 * formats can be produced too.
 */
#include "datafile/wav_writer.h"

#include <cstring>

namespace datafile {

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<uint8_t>* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutId(std::vector<uint8_t>* out, const char* id) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(id[i]));
}

// A chunk header, the body and the pad byte after an odd body.
void PutChunk(std::vector<uint8_t>* out, const char* id, const std::vector<uint8_t>& body) {
    PutId(out, id);
    // The size leaves out the pad byte: a body of 5 bytes says 5 but takes up 6.
    Put32(out, static_cast<uint32_t>(body.size()));
    out->insert(out->end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out->push_back(0);
}

std::vector<uint8_t> FormatBody(const WavSpec& spec) {
    std::vector<uint8_t> body;
    // Bytes per frame: two channels of 16 bits give 4, and at 44,100 Hz a byte rate of 176,400.
    const uint16_t block = static_cast<uint16_t>(spec.channels * (spec.bitsPerSample / 8));
    Put16(&body, spec.formatTag);
    Put16(&body, spec.channels);
    Put32(&body, spec.sampleRate);
    Put32(&body, spec.sampleRate * block);
    Put16(&body, block);
    Put16(&body, spec.bitsPerSample);
    body.resize(body.size() + spec.fmtExtra, 0);
    return body;
}

std::vector<uint8_t> ListBody(uint32_t size) {
    std::vector<uint8_t> body(size, 'x');
    // The list type is written only if it fits; the default size of 5 gives "INFOx".
    if (size >= 4) std::memcpy(body.data(), "INFO", 4);
    return body;
}

}  // namespace

std::vector<uint8_t> MakeWav(const WavSpec& spec) {
    std::vector<uint8_t> chunks;
    if (spec.listBeforeFmt) PutChunk(&chunks, "LIST", ListBody(spec.listSize));
    PutChunk(&chunks, "fmt ", FormatBody(spec));
    if (spec.listBeforeData) PutChunk(&chunks, "LIST", ListBody(spec.listSize));
    PutChunk(&chunks, "data", spec.samples);
    std::vector<uint8_t> image;
    PutId(&image, "RIFF");
    // Counts the "WAVE" id and the chunks with their padding, but not the eight bytes of "RIFF"
    // and this word. A plain spec with 4 sample bytes gives 4 + 24 + 12 = 40.
    Put32(&image, static_cast<uint32_t>(4 + chunks.size()));
    PutId(&image, "WAVE");
    image.insert(image.end(), chunks.begin(), chunks.end());
    return image;
}

std::vector<uint8_t> WavRamp16(int32_t frames, int16_t first) {
    std::vector<uint8_t> samples;
    // The sum is made in int and cut to 16 bits, so the ramp wraps from 32767 to -32768.
    for (int32_t i = 0; i < frames; ++i) Put16(&samples, static_cast<uint16_t>(first + i));
    return samples;
}

}  // namespace datafile
