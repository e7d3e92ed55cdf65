/*
 * Decodes an Ogg Vorbis file piece by piece into interleaved stereo floats. Open puts a stream in
 * place only once its header has passed the checks; Read and Rewind then work on that one decoder
 * and its current position.
 */
#include "fmodkws/fmodkws_stream.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

struct FmodkwsStreamFile {
    OggVorbis_File vf{};
    bool open = false;
    ~FmodkwsStreamFile() {
        // ov_clear closes the FILE handed to ov_open.
        if (open) ov_clear(&vf);
    }
};

FmodkwsStream::FmodkwsStream() = default;
FmodkwsStream::~FmodkwsStream() = default;

bool FmodkwsStream::Open(const std::string& path, std::string* error) {
    // The earlier stream goes first, so after a failed Open Read gives 0 and Rewind false, though
    // Rate keeps its old value.
    file_.reset();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    auto file = std::make_unique<FmodkwsStreamFile>();
    if (ov_open(in, &file->vf, nullptr, 0) != 0) {
        // A failed ov_open leaves the FILE with the caller.
        std::fclose(in);
        *error = path + " is not an Ogg Vorbis stream";
        return false;
    }
    // From here the destructor closes the file, also on the refusal below.
    file->open = true;
    const vorbis_info* info = ov_info(&file->vf, -1);
    if (info == nullptr || info->channels < 1 || info->rate < 1000 || info->rate > 384000) {
        *error = path + " has no usable stream header";
        return false;
    }
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
    file_ = std::move(file);
    return true;
}

int FmodkwsStream::Read(float* out, int maxFrames) {
    if (!file_ || maxFrames <= 0) return 0;
    float** planes = nullptr;
    int section = 0;
    // May give fewer frames than asked before the end; planes points into the decoder's own
    // buffers, one per channel.
    const long got = ov_read_float(&file_->vf, &planes, maxFrames, &section);
    if (got <= 0) return 0;
    // A chained stream may change its channel count between sections.
    const vorbis_info* info = ov_info(&file_->vf, -1);
    const int channels = info != nullptr ? info->channels : channels_;
    // Frame 3 lands in out[6] and out[7], so out needs room for 2 * maxFrames floats.
    for (long i = 0; i < got; ++i) {
        // Mono plays on both sides; beyond two channels only the front pair is kept.
        out[2 * i] = planes[0][i];
        out[2 * i + 1] = channels > 1 ? planes[1][i] : planes[0][i];
    }
    return static_cast<int>(got);
}

bool FmodkwsStream::Rewind() {
    return file_ && ov_pcm_seek(&file_->vf, 0) == 0;
}
