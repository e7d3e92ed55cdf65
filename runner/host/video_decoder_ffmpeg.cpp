// The FFmpeg back end: one session demuxes and decodes on a thread of its own, paced by the
// frames' presentation times against the monotonic clock. Video frames are converted to
// YUY2 for the player; audio is resampled to stereo 16-bit and kept for the main thread.
// Every size the file gives is checked before anything is allocated from it.
//
// Built as a module of its own (librunner_video_ffmpeg.so beside the runner), which the
// runner opens the first time a video is played (video_decoder_module.cpp): FFmpeg and the
// hundred-odd libraries its codecs pull in are loaded only by a game that plays a video.
#include "host/video_decoder.h"
#include "host/video_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// At the limit a row takes 16384 bytes and a frame 128 MiB, so the stride and size sums in
// OpenVideo stay in range.
constexpr int32_t kMaxSide = 8192;
// Bytes kept free after the last converted row.
constexpr size_t kScalerSlack = 64;
// Audio kept for the main thread: at most two seconds of stereo at 48 kHz.
constexpr size_t kMaxQueuedSamples = 2 * 48000 * 2;
constexpr int64_t kTicksPerSecond = 10000000;  // 100-nanosecond units
// Protocols a video may come through: local files and the web.
constexpr const char* kProtocols = "file,http,https,tcp,tls";

// The closers let unique_ptr free FFmpeg's objects. Functions that take the pointer's address also
// null it, which here touches only the local parameter.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ScaleCloser {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct ResampleCloser {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// An opened decoder for one stream.
std::unique_ptr<AVCodecContext, CodecCloser> OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    // No worker threads in the codec: decoding runs on the thread that calls Step.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// A container held in memory, read through a custom I/O context.
struct MemorySource {
    // The bytes are borrowed. Both callbacks keep `at` between 0 and size, so the subtraction in
    // Read cannot wrap.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    static int Read(void* opaque, uint8_t* out, int wanted) {
        auto* m = static_cast<MemorySource*>(opaque);
        const size_t left = m->size - m->at;
        // The end is reported as AVERROR_EOF, because FFmpeg does not take a 0 from a read
        // callback as the end.
        if (left == 0) return AVERROR_EOF;
        const size_t n = std::min(left, static_cast<size_t>(std::max(wanted, 0)));
        std::memcpy(out, m->data + m->at, n);
        m->at += n;
        return static_cast<int>(n);
    }
    // AVSEEK_SIZE asks for the size without moving, and the mask with 3 drops FFmpeg's extra flag
    // bits. With size 100 and at 40, SEEK_CUR by 10 goes to 50 and SEEK_END by -10 to 90, while
    // SEEK_END by 10 would be 110 and is refused.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* m = static_cast<MemorySource*>(opaque);
        const auto size = static_cast<int64_t>(m->size);
        if ((whence & AVSEEK_SIZE) != 0) return size;
        int64_t base = 0;
        if ((whence & 3) == SEEK_CUR) base = static_cast<int64_t>(m->at);
        if ((whence & 3) == SEEK_END) base = size;
        // Bounds the offset before it is added to base, so that the sum cannot overflow.
        if (offset > size || offset < -size) return -1;
        const int64_t target = base + offset;
        if (target < 0 || target > size) return -1;
        m->at = static_cast<size_t>(target);
        return target;
    }
};

struct IoCloser {
    void operator()(AVIOContext* io) const {
        if (io == nullptr) return;
        // The buffer is freed through the context, since FFmpeg may have replaced the one it was
        // given, and avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// One playback session. Commands set flags under lock_ and wake the decoding thread, whose loop in
// Run acts on them. Once that thread runs, it alone uses the demuxer, decoders and converters
// until StopThread has joined it. Frames and playback events reach the listener on that thread,
// CLOSED on the caller's. Position and audio cross over through an atomic and a queue with its own
// lock.
class FfmpegSession final : public HostVideoSession {
public:
    explicit FfmpegSession(HostVideoListener* listener) : listener_(listener) {}
    ~FfmpegSession() override {
        // The thread uses nearly every member, so it must have ended before the first of them is
        // freed.
        StopThread();
        format_.reset();  // before the I/O context it reads through
    }

    int32_t Open(const std::string& path, HostVideoStreams* streams) override {
        if (path.empty()) return HOST_VIDEO_E_NOT_FOUND;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
        AVFormatContext* raw = nullptr;
        const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or
        // not the open worked.
        av_dict_free(&options);
        if (opened < 0) return HOST_VIDEO_E_NOT_FOUND;
        format_.reset(raw);
        return OpenStreams(streams);
    }

    // Opens a container held in memory (the bytes must outlive the session).
    int32_t OpenMemory(const uint8_t* data, size_t size, HostVideoStreams* streams) {
        memory_ = MemorySource{data, size, 0};
        constexpr int kIoBuffer = 4096;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (buffer == nullptr) return HOST_VIDEO_E_FAIL;
        io_.reset(avio_alloc_context(buffer, kIoBuffer, 0, &memory_, MemorySource::Read, nullptr,
                                     MemorySource::Seek));
        if (!io_) {
            // Without a context nothing else owns the buffer yet; once the context exists,
            // IoCloser frees it.
            av_free(buffer);
            return HOST_VIDEO_E_FAIL;
        }
        AVFormatContext* raw = avformat_alloc_context();
        if (raw == nullptr) return HOST_VIDEO_E_FAIL;
        raw->pb = io_.get();
        // Tells FFmpeg to leave pb alone when it closes the format, as io_ owns it.
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        // On failure avformat_open_input frees raw itself, so format_ takes it only afterwards.
        if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0) return HOST_VIDEO_E_UNSUPPORTED;
        format_.reset(raw);
        return OpenStreams(streams);
    }

    // Decodes up to `packets` packets at once on the caller's thread, frames unpaced.
    void DecodeNow(int32_t packets) {
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!packet || !frame || !format_) return;
        // Present then neither waits nor moves position_.
        paced_ = false;
        for (int32_t i = 0; i < packets && Step(packet.get(), frame.get()); ++i) {
        }
    }

private:
    int32_t OpenStreams(HostVideoStreams* streams) {
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) return HOST_VIDEO_E_UNSUPPORTED;
        // Either stream is enough. With video the audio is first tried on the next line, and its
        // failure is accepted; for an audio-only file that second call returns at once.
        if (!OpenVideo() && !OpenAudio()) return HOST_VIDEO_E_UNSUPPORTED;
        OpenAudio();
        streams->frameWidth = width_;
        streams->frameHeight = height_;
        streams->stride = stride_;
        streams->hasAudio = audio_ != nullptr;
        streams->audioRate = audioRate_;
        // An unknown duration is negative in FFmpeg and leaves the field untouched. 5 seconds,
        // 5000000 in FFmpeg's units, become 50000000 ticks.
        if (format_->duration > 0)
            streams->duration = av_rescale(format_->duration, kTicksPerSecond, AV_TIME_BASE);
        canSeek_ = format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
        return HOST_VIDEO_OK;
    }

public:
    int32_t Start() override {
        return Command([this] { pendingStart_ = true; });
    }
    int32_t StartAt(uint64_t position) override {
        // Both are set under one lock, so the thread cannot see the start without the seek and set
        // its clock from the old position.
        return Command([this, position] {
            seekTo_ = static_cast<int64_t>(position);
            pendingStart_ = true;
        });
    }
    int32_t Pause() override {
        return Command([this] { pendingPause_ = true; });
    }

    // Joins the decoding thread before freeing what it uses, so CLOSED comes after that thread's
    // last event. A listener must not call this from a callback on the decoding thread, which
    // would then join itself. Later commands fail because format_ is gone.
    int32_t Close() override {
        StopThread();
        format_.reset();
        video_.reset();
        audio_.reset();
        listener_->OnSessionEvent(HOST_VIDEO_EVENT_CLOSED, HOST_VIDEO_OK, 0);
        return HOST_VIDEO_OK;
    }

    bool GetTime(int64_t* time) override {
        if (!format_) return false;
        *time = position_.load();
        return true;
    }

    void TakeAudio(std::vector<int16_t>* out) override {
        std::lock_guard<std::mutex> hold(audioLock_);
        // Swapping keeps the lock short. Whatever the caller's vector held before is dropped by
        // the clear, and its storage serves the next samples.
        out->swap(audioQueue_);
        audioQueue_.clear();
    }

private:
    bool OpenVideo() {
        if (video_) return true;
        const int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0) return false;
        const AVCodecParameters* p = format_->streams[index]->codecpar;
        // These sizes come from the file, so they are checked before the stride and the buffer are
        // worked out from them.
        if (p->width <= 0 || p->height <= 0 || p->width > kMaxSide || p->height > kMaxSide) return false;
        video_ = OpenDecoder(format_->streams[index]);
        if (!video_) return false;
        videoIndex_ = index;
        width_ = p->width;
        height_ = p->height;
        // YUY2 rows hold whole pixel pairs.
        // YUY2 rows hold whole pixel pairs; rows start on 32 bytes and the buffer has room
        // past its last row, since the scaler's vector code writes in whole blocks.
        stride_ = (((width_ + 1) / 2) * 4 + 31) & ~31;
        // A width of 1281 needs 641 pairs, or 2564 bytes, rounded up to a stride of 2592; with 720
        // rows a frame is 1866240 bytes.
        frameBytes_ = static_cast<size_t>(stride_) * static_cast<size_t>(height_);
        yuy2_.assign(frameBytes_ + static_cast<size_t>(stride_) + kScalerSlack, 0);
        return true;
    }

    bool OpenAudio() {
        if (audio_) return true;
        const int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) return false;
        audio_ = OpenDecoder(format_->streams[index]);
        if (!audio_ || audio_->sample_rate <= 0 || audio_->sample_rate > 384000) {
            audio_.reset();
            return false;
        }
        audioIndex_ = index;
        audioRate_ = audio_->sample_rate;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        // The rate stays the same on both sides; only the channel layout and the sample format
        // change.
        if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, audioRate_, &audio_->ch_layout,
                                audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
            swr_init(raw) < 0) {
            // raw is null or a context that failed to start, and swr_free takes both. Dropping the
            // decoder as well makes the file count as having no audio.
            swr_free(&raw);
            audio_.reset();
            return false;
        }
        resample_.reset(raw);
        return true;
    }

    // Applies a change to the command flags and wakes the thread, which the first command creates.
    // Flags stay set until Run takes them, so a wake-up before the thread listens loses nothing.
    // Repeats of one command may merge into a single event. thread_ itself is not under lock_, so
    // commands and Close must come from one thread.
    template <typename Change>
    int32_t Command(Change change) {
        if (!format_) return HOST_VIDEO_E_FAIL;
        {
            std::lock_guard<std::mutex> hold(lock_);
            change();
        }
        wake_.notify_all();
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        return HOST_VIDEO_OK;
    }

    // Setting stop_ under the lock keeps the thread from missing the wake-up between its check and
    // its wait. A second call, as from the destructor after Close, finds nothing to join.
    void StopThread() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // ---- The decoding thread ------------------------------------------------------------
    void Run() {
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!packet || !frame) return;
        bool announced = false;
        bool ended = false;
        // The lock is held through the loop except around listener calls and Step. A listener may
        // then send commands, and Present can take the same non-recursive mutex.
        std::unique_lock<std::mutex> hold(lock_);
        while (!stop_) {
            // The seek comes before the start, so the clock below is set from the new position.
            // Only a seek leaves the ended state.
            if (seekTo_) {
                Seek(*seekTo_);
                seekTo_.reset();
                ended = false;
            }
            // base_ is set to the moment position 0 would have been shown. Starting at 20000000
            // ticks puts it 2 seconds back, so a frame stamped 2.04 seconds is due in 40 ms.
            if (pendingStart_) {
                pendingStart_ = false;
                paused_ = false;
                // The clock runs on from the position reached.
                base_ = Clock::now() - std::chrono::microseconds(position_.load() / 10);
                hold.unlock();
                // Capabilities are told once, before the first STARTED.
                if (!announced) {
                    listener_->OnSessionEvent(HOST_VIDEO_EVENT_CAPABILITIES, HOST_VIDEO_OK,
                                              canSeek_ ? HOST_VIDEO_CAN_SEEK : 0u);
                    announced = true;
                }
                listener_->OnSessionEvent(HOST_VIDEO_EVENT_STARTED, HOST_VIDEO_OK, 0);
                hold.lock();
                continue;
            }
            if (pendingPause_) {
                pendingPause_ = false;
                paused_ = true;
                hold.unlock();
                listener_->OnSessionEvent(HOST_VIDEO_EVENT_PAUSED, HOST_VIDEO_OK, 0);
                hold.lock();
                continue;
            }
            if (paused_ || ended) {
                // No condition is needed on this wait: the loop checks every flag again under the
                // lock, so a stray wake-up just goes round once more.
                wake_.wait(hold);
                continue;
            }
            hold.unlock();
            const bool more = Step(packet.get(), frame.get());
            hold.lock();
            // A step cut short by a stop is not the end of the video, so no end event is sent for
            // it.
            if (!more && !stop_) {
                ended = true;
                hold.unlock();
                listener_->OnSessionEvent(HOST_VIDEO_EVENT_END_OF_PRESENTATION, HOST_VIDEO_OK, 0);
                hold.lock();
            }
        }
    }

    // Stream -1 makes FFmpeg read the target in its own microsecond units: 15000000 ticks become
    // 1500000. The backward flag asks for a point at or before the target, where decoding can
    // begin.
    void Seek(int64_t ticks) {
        const int64_t target = av_rescale(ticks, AV_TIME_BASE, kTicksPerSecond);
        av_seek_frame(format_.get(), -1, target, AVSEEK_FLAG_BACKWARD);
        // Flushing drops frames from the old position and also ends the drain state that Step
        // enters at the end of the file; without it the decoder would refuse new packets.
        if (video_) avcodec_flush_buffers(video_.get());
        if (audio_) avcodec_flush_buffers(audio_.get());
        position_.store(ticks);
    }

    // Reads and decodes one packet; false at the end of the file or on a read error.
    bool Step(AVPacket* packet, AVFrame* frame) {
        const int read = av_read_frame(format_.get(), packet);
        if (read < 0) {
            // Drain what the decoders still hold.
            if (video_ && avcodec_send_packet(video_.get(), nullptr) >= 0) DrainVideo(frame);
            return false;
        }
        if (video_ && packet->stream_index == videoIndex_) {
            // A packet the decoder refuses is skipped and reading goes on, so one damaged packet
            // does not end playback.
            if (avcodec_send_packet(video_.get(), packet) >= 0) DrainVideo(frame);
        } else if (audio_ && packet->stream_index == audioIndex_) {
            if (avcodec_send_packet(audio_.get(), packet) >= 0) DrainAudio(frame);
        }
        av_packet_unref(packet);
        return true;
    }

    void DrainVideo(AVFrame* frame) {
        // One packet can yield no frame or several. Emptying the decoder here leaves it ready for
        // the next packet.
        while (avcodec_receive_frame(video_.get(), frame) >= 0) {
            Present(frame);
            av_frame_unref(frame);
        }
    }

    void DrainAudio(AVFrame* frame) {
        while (avcodec_receive_frame(audio_.get(), frame) >= 0) {
            Resample(frame);
            av_frame_unref(frame);
        }
    }

    // Waits for the frame's time (a command wakes the wait), then converts and hands it over.
    void Present(const AVFrame* frame) {
        // The buffer and the scaler are set up for the size found at opening, so frames of another
        // size are skipped.
        if (frame->width != width_ || frame->height != height_) return;  // a size change mid-stream
        const AVRational base = format_->streams[videoIndex_]->time_base;
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && paced_) {
            // With a time base of 1/90000, a pts of 180000 is 2 seconds, or 20000000 ticks, due
            // 2000000 microseconds after base_.
            const int64_t ticks = av_rescale_q(pts, base, AVRational{1, static_cast<int>(kTicksPerSecond)});
            std::unique_lock<std::mutex> hold(lock_);
            const Clock::time_point due = base_ + std::chrono::microseconds(ticks / 10);
            // The wait releases lock_, which is how commands get in while a frame is pending.
            wake_.wait_until(hold, due,
                             [this] { return stop_ || pendingPause_ || pendingStart_ || seekTo_; });
            // After a stop or a seek the frame belongs to a position no longer wanted. On a pause
            // or a plain start it is still shown, ahead of its time, before Run takes the command.
            if (stop_ || seekTo_) return;
            position_.store(ticks);
        }
        if (!Convert(frame)) return;
        // The next frame overwrites this buffer, so a listener must copy whatever it keeps. lock_
        // is not held here.
        listener_->OnFrame(yuy2_.data(), frameBytes_);
    }

    bool Convert(const AVFrame* frame) {
        if (frame->format < 0) return false;
        // FFmpeg hands back the same context when nothing changed, or frees it and makes another.
        // The pointer must therefore be released first, or reset would free it a second time.
        scale_.reset(sws_getCachedContext(scale_.release(), width_, height_,
                                          static_cast<AVPixelFormat>(frame->format), width_, height_,
                                          AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr, nullptr));
        if (!scale_) return false;
        uint8_t* planes[1] = {yuy2_.data()};
        const int strides[1] = {stride_};
        // sws_scale returns the rows written; a partial picture counts as a failure.
        return sws_scale(scale_.get(), frame->data, frame->linesize, 0, height_, planes, strides) == height_;
    }

    void Resample(const AVFrame* frame) {
        if (frame->nb_samples <= 0) return;
        // An upper bound that includes samples the resampler still holds from earlier frames.
        const int capacity = swr_get_out_samples(resample_.get(), frame->nb_samples);
        if (capacity <= 0) return;
        std::vector<int16_t> samples(static_cast<size_t>(capacity) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        const int got = swr_convert(resample_.get(), out, capacity,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got <= 0) return;
        // Counts from the resampler are per channel: 1024 samples make 2048 interleaved values.
        samples.resize(static_cast<size_t>(got) * 2);
        std::lock_guard<std::mutex> hold(audioLock_);
        // The older audio goes and the new samples stay: with 191000 values waiting, 2048 more
        // would pass 192000, so the queue restarts with just those 2048.
        if (audioQueue_.size() + samples.size() > kMaxQueuedSamples)
            audioQueue_.clear();  // nobody is taking it
        audioQueue_.insert(audioQueue_.end(), samples.begin(), samples.end());
    }

    // Not owned: it must outlive the session's thread and the call to Close.
    HostVideoListener* listener_;
    MemorySource memory_;
    std::unique_ptr<AVIOContext, IoCloser> io_;  // declared before format_: freed after it
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> video_;
    std::unique_ptr<AVCodecContext, CodecCloser> audio_;
    std::unique_ptr<SwsContext, ScaleCloser> scale_;
    std::unique_ptr<SwrContext, ResampleCloser> resample_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    size_t frameBytes_ = 0;  // stride x height: what a frame hands over
    int32_t audioRate_ = 0;
    bool canSeek_ = false;
    bool paced_ = true;  // frames wait for their presentation time
    std::vector<uint8_t> yuy2_;
    // In 100-nanosecond ticks. Atomic because GetTime reads it without lock_ while the decoding
    // thread writes it.
    std::atomic<int64_t> position_{0};

    // Commands from the main thread, guarded by lock_.
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool paused_ = false;
    bool pendingStart_ = false;
    bool pendingPause_ = false;
    std::optional<int64_t> seekTo_;
    Clock::time_point base_ = Clock::now();
    std::thread thread_;

    // Separate from lock_, so taking audio does not hold up commands or the wait for a frame.
    std::mutex audioLock_;
    std::vector<int16_t> audioQueue_;
};

}  // namespace

// The caller owns the session; without a listener none is made, since the session calls it without
// checking.
extern "C" HostVideoSession* RunnerVideoModule_CreateSession(HostVideoListener* listener) {
    if (listener == nullptr) return nullptr;
    // A damaged file is the player's failure to report, not FFmpeg's lines on the console.
    av_log_set_level(AV_LOG_QUIET);
    return new FfmpegSession(listener);
}

// Decodes on the caller's thread: no command is sent, so no decoding thread starts. The session
// ends with the call, so the bytes need to last only that long.
extern "C" int32_t RunnerVideoModule_ProbeMemory(const uint8_t* data, size_t size, int32_t packets,
                                                 HostVideoListener* listener, HostVideoStreams* streams) {
    if (data == nullptr || listener == nullptr || streams == nullptr) return HOST_VIDEO_E_FAIL;
    av_log_set_level(AV_LOG_QUIET);
    FfmpegSession session(listener);
    const int32_t status = session.OpenMemory(data, size, streams);
    // Only a failed opening is reported. Once the streams are open the result is HOST_VIDEO_OK,
    // however few packets could be decoded.
    if (status < 0) return status;
    session.DecodeNow(packets);
    return HOST_VIDEO_OK;
}
