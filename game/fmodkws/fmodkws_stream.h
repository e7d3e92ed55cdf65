// One Ogg Vorbis stream decoded on demand with libvorbisfile, as stereo float frames.
#pragma once

#include <memory>
#include <string>

struct FmodkwsStreamFile;

class FmodkwsStream {
public:
    FmodkwsStream();
    ~FmodkwsStream();
    FmodkwsStream(const FmodkwsStream&) = delete;
    FmodkwsStream& operator=(const FmodkwsStream&) = delete;

    // Opens path; false (and *error set) when it is missing or not an Ogg Vorbis stream.
    bool Open(const std::string& path, std::string* error);
    // Frames per second of the stream (0 before Open).
    int Rate() const { return rate_; }
    // Decodes up to maxFrames stereo frames (interleaved L, R) into out: the count given,
    // 0 at the end of the stream or on a decoding error.
    int Read(float* out, int maxFrames);
    // Back to the first frame; false when the stream cannot seek.
    bool Rewind();

private:
    std::unique_ptr<FmodkwsStreamFile> file_;
    int rate_ = 0;
    int channels_ = 0;
};
