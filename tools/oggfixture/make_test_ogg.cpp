// Writes the Ogg Vorbis files that the sound tests and benchmarks decode, and the game's
// music and ambience tracks, encoded here with libvorbisenc so no binary file is checked
// in. Kept out of every process that links the decoder: the encoder's library and the
// decoder's share symbol names.
//
//   make_test_ogg <folder>
//     mono_44100.ogg    44,100 frames of a 440 Hz tone, mono, 44.1 kHz, a page per packet
//     stereo_10s.ogg    10 seconds of two tones, stereo, 44.1 kHz
//     stereo_48k_6s.ogg 6 seconds of two tones, stereo, 48 kHz (streamed loops)
//     stem_a/b/c.ogg    stereo 48 kHz stems of 3, 3 and 2 seconds on other tones (sync groups)
//   make_test_ogg tone FILE HZ MILLISECONDS
//     FILE: a stereo 44.1 kHz loop of MILLISECONDS that steps through a major arpeggio on HZ
//     (a note each quarter second), so the game's music and ambience tracks are distinct
//     and recognisable without a recording checked in.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    FILE* out = nullptr;
};

void WritePages(Encoder* e, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&e->stream, &page) : ogg_stream_pageout(&e->stream, &page)) {
        std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), e->out);
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), e->out);
    }
}

// smallPages: one page per packet, so a test can drop a page from the middle of the audio.
void DrainBlocks(Encoder* e, bool smallPages) {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&e->dsp, &e->block) == 1) {
        vorbis_analysis(&e->block, nullptr);
        vorbis_bitrate_addblock(&e->block);
        while (vorbis_bitrate_flushpacket(&e->dsp, &packet)) {
            ogg_stream_packetin(&e->stream, &packet);
            WritePages(e, smallPages);
        }
    }
}

struct Tone {
    long rate = 44100;
    double base = 440.0;
    bool arpeggio = false;  // steps through base x 1, 5/4, 3/2, 2 every quarter second
};

// The sample of channel c at time t (seconds).
float Sample(const Tone& tone, int c, double t) {
    if (!tone.arpeggio) return static_cast<float>(0.5 * std::sin(2.0 * M_PI * (tone.base + 110.0 * c) * t));
    static constexpr double kSteps[] = {1.0, 1.25, 1.5, 2.0};
    const double note = std::fmod(t, 0.25);
    const double hz = tone.base * kSteps[static_cast<long>(t / 0.25) % 4];
    // Each note fades in and out over 10 ms, so steps and the loop point do not click; the
    // right channel sounds an octave lower.
    const double edge = std::min(1.0, std::min(note, 0.25 - note) / 0.01);
    return static_cast<float>(0.3 * edge * std::sin(2.0 * M_PI * (c == 0 ? hz : hz / 2.0) * note));
}

bool Write(const std::string& path, int channels, long frames, bool smallPages, Tone tone = {}) {
    Encoder e;
    e.out = std::fopen(path.c_str(), "wb");
    if (e.out == nullptr) return false;
    vorbis_info_init(&e.info);
    if (vorbis_encode_init_vbr(&e.info, channels, tone.rate, 0.4f) != 0) return false;
    vorbis_comment_init(&e.comment);
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, 12345);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    WritePages(&e, true);

    constexpr long kChunk = 4096;
    for (long done = 0; done < frames;) {
        const long n = std::min(kChunk, frames - done);
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / static_cast<double>(tone.rate);
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = Sample(tone, c, t);
            }
        }
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        DrainBlocks(&e, smallPages);
        done += n;
    }
    vorbis_analysis_wrote(&e.dsp, 0);
    DrainBlocks(&e, smallPages);
    WritePages(&e, true);

    ogg_stream_clear(&e.stream);
    vorbis_block_clear(&e.block);
    vorbis_dsp_clear(&e.dsp);
    vorbis_comment_clear(&e.comment);
    vorbis_info_clear(&e.info);
    return std::fclose(e.out) == 0;
}

// make_test_ogg tone FILE HZ MILLISECONDS.
int WriteTone(char** argv) {
    char* end = nullptr;
    const double hz = std::strtod(argv[3], &end);
    if (*end != '\0' || !(hz >= 20.0 && hz <= 8000.0)) {
        std::fprintf(stderr, "make_test_ogg: the tone's HZ must be 20..8000, not %s\n", argv[3]);
        return 2;
    }
    const long ms = std::strtol(argv[4], &end, 10);
    if (*end != '\0' || ms < 100 || ms > 600000) {
        std::fprintf(stderr, "make_test_ogg: MILLISECONDS must be 100..600000, not %s\n", argv[4]);
        return 2;
    }
    Tone tone;
    tone.base = hz;
    tone.arpeggio = true;
    if (!Write(argv[2], 2, ms * tone.rate / 1000, false, tone)) {
        std::fprintf(stderr, "make_test_ogg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "tone") return WriteTone(argv);
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: make_test_ogg <folder>\n       make_test_ogg tone FILE HZ MILLISECONDS\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!Write(folder + "/mono_44100.ogg", 1, 44100, true) ||
        !Write(folder + "/stereo_10s.ogg", 2, 441000, false) ||
        !Write(folder + "/stereo_48k_6s.ogg", 2, 6 * 48000, false, {48000, 330.0}) ||
        !Write(folder + "/stem_a.ogg", 2, 3 * 48000, false, {48000, 220.0}) ||
        !Write(folder + "/stem_b.ogg", 2, 3 * 48000, false, {48000, 523.0}) ||
        !Write(folder + "/stem_c.ogg", 2, 2 * 48000, false, {48000, 660.0})) {
        std::fprintf(stderr, "make_test_ogg: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
