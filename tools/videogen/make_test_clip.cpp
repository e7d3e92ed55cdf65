// Writes the video tests' clip with FFmpeg's own encoders: a Matroska file with a lossless
// FFV1 picture stream (64 x 48, YUV 4:2:2, 12 frames at 24 per second) and a PCM stereo
// sound stream (a 440 Hz tone, half a second at 44.1 kHz).
//
// Frame i: the top half white (Y 235, U 128, V 128), the bottom half grey with Y = 16 + 10i;
// lossless coding keeps these values exact, so the tests know every pixel the decoder must
// give back.
//
// Usage: make_test_clip <output.mkv> [frames width height audio-samples]
// (the optional sizes make the small clips of the video probe's fuzz seeds).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The sizes are globals that main may replace. This has to happen before OpenVideo, which fixes
// the picture size in the encoder; the write loops read the same values later.
int g_width = 64;
int g_height = 48;
int g_frames = 12;
constexpr int kFps = 24;
constexpr int kRate = 44100;
int g_audioSamples = kRate / 2;
constexpr int kAudioChunk = 1024;

// Returns false so that a bool function can report and leave in one statement; main adds its own
// exit code with a comma.
bool Fail(const char* what) {
    std::fprintf(stderr, "make_test_clip: %s\n", what);
    return false;
}

// Sends one frame (null: flush) and writes every packet that comes out.
bool Encode(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    // One frame may yield no packet or several, so the loop below receives until the encoder has
    // nothing more to give.
    if (avcodec_send_frame(codec, frame) < 0) return Fail("send frame");
    AVPacket* packet = av_packet_alloc();
    int got = 0;
    while ((got = avcodec_receive_packet(codec, packet)) >= 0) {
        // Frames are stamped in the codec's time base, but writing the header may give the stream
        // another one. In milliseconds, frame 1 of 24 per second lands on 42.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round. It may also hold packets back to order the two streams by time.
        if (av_interleaved_write_frame(format, packet) < 0) {
            av_packet_free(&packet);
            return Fail("write packet");
        }
    }
    av_packet_free(&packet);
    // EAGAIN (more input wanted) and EOF (flushed) are the normal ends of the loop; other codes
    // are failures.
    return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
}

AVCodecContext* OpenVideo(AVFormatContext* format, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = g_width;
    c->height = g_height;
    // 4:2:2 halves the chroma planes in width but not in height, which is why WriteVideo fills
    // half a row of U and V on every line.
    c->pix_fmt = AV_PIX_FMT_YUV422P;
    c->time_base = AVRational{1, kFps};
    c->framerate = AVRational{kFps, 1};
    // A container that keeps codec setup in its own header needs it from the encoder up front, so
    // the flag must be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return nullptr;
    *stream = avformat_new_stream(format, nullptr);
    // Copied after opening, when the encoder has filled in its setup data; the muxer writes these
    // parameters into the header.
    avcodec_parameters_from_context((*stream)->codecpar, c);
    (*stream)->time_base = c->time_base;
    return c;
}

AVCodecContext* OpenAudio(AVFormatContext* format, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = kRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    // One tick per sample, so a frame's timestamp is simply the index of its first sample.
    c->time_base = AVRational{1, kRate};
    if (avcodec_open2(c, codec, nullptr) < 0) return nullptr;
    *stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context((*stream)->codecpar, c);
    (*stream)->time_base = c->time_base;
    return c;
}

bool WriteVideo(AVFormatContext* format, AVCodecContext* codec, AVStream* stream) {
    AVFrame* frame = av_frame_alloc();
    frame->format = codec->pix_fmt;
    frame->width = g_width;
    frame->height = g_height;
    if (av_frame_get_buffer(frame, 0) < 0) return Fail("video frame");
    for (int i = 0; i < g_frames; ++i) {
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before it is overwritten.
        av_frame_make_writable(frame);
        for (int y = 0; y < g_height; ++y) {
            // The grey rises by 10 a frame, from 16 to 126 over the default 12 frames, so a test
            // can tell frames apart by one pixel.
            const uint8_t luma = y < g_height / 2 ? 235 : static_cast<uint8_t>(16 + 10 * i);
            // Rows are linesize bytes apart, which can be more than the width because of
            // alignment.
            for (int x = 0; x < g_width; ++x) frame->data[0][y * frame->linesize[0] + x] = luma;
            for (int x = 0; x < g_width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = 128;
                frame->data[2][y * frame->linesize[2] + x] = 128;
            }
        }
        frame->pts = i;
        if (!Encode(format, codec, stream, frame)) return false;
    }
    av_frame_free(&frame);
    // The null frame drains what the encoder still holds; no frame can be sent after it.
    return Encode(format, codec, stream, nullptr);
}

bool WriteAudio(AVFormatContext* format, AVCodecContext* codec, AVStream* stream) {
    AVFrame* frame = av_frame_alloc();
    frame->format = codec->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    frame->sample_rate = kRate;
    // The sample count, format and layout must be set before the buffer is requested, as its size
    // follows from them.
    frame->nb_samples = kAudioChunk;
    if (av_frame_get_buffer(frame, 0) < 0) return Fail("audio frame");
    // Sound is written in whole chunks, so the count is rounded up: 22,050 samples take 22 chunks,
    // or 22,528 samples. With a count of 0 only the flush remains.
    for (int start = 0; start < g_audioSamples; start += kAudioChunk) {
        av_frame_make_writable(frame);
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < kAudioChunk; ++i) {
            // Time runs on from the start of the clip, not of the chunk, so the tone has no jump
            // between chunks.
            const double t = static_cast<double>(start + i) / kRate;
            const auto value = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * t));
            // The format is interleaved: left and right alternate in one plane and carry the same
            // value.
            samples[2 * i] = value;
            samples[2 * i + 1] = value;
        }
        frame->pts = start;
        if (!Encode(format, codec, stream, frame)) return false;
    }
    av_frame_free(&frame);
    return Encode(format, codec, stream, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: make_test_clip <output.mkv> [frames width height audio-samples]\n");
        return 2;
    }
    if (argc == 6) {
        g_frames = std::atoi(argv[2]);
        g_width = std::atoi(argv[3]);
        g_height = std::atoi(argv[4]);
        g_audioSamples = std::atoi(argv[5]);
        // Text that is not a number reads as 0, which this test refuses for the frames, width and
        // height but accepts for the sound.
        if (g_frames < 1 || g_frames > 25 || g_width < 2 || g_width > 256 || g_height < 2 || g_height > 256 ||
            g_audioSamples < 0 || g_audioSamples > kRate)
            return Fail("sizes out of range"), 2;
    }
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "matroska", argv[1]) < 0)
        return Fail("container"), 1;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* video = OpenVideo(format, &videoStream);
    AVCodecContext* audio = OpenAudio(format, &audioStream);
    if (video == nullptr || audio == nullptr) return Fail("encoders"), 1;
    // The file is opened only once both encoders exist, so a missing encoder does not leave an
    // empty file behind. The header needs both streams and must come before any packet.
    if (avio_open(&format->pb, argv[1], AVIO_FLAG_WRITE) < 0) return Fail("open output"), 1;
    if (avformat_write_header(format, nullptr) < 0) return Fail("header"), 1;
    // Sound is skipped if the picture fails, but the trailer and the clean-up still run.
    const bool written = WriteVideo(format, video, videoStream) && WriteAudio(format, audio, audioStream);
    // Has to come before the file is closed, because it writes out packets the muxer still holds
    // and completes the container.
    av_write_trailer(format);
    avio_closep(&format->pb);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(format);
    return written ? 0 : 1;
}
