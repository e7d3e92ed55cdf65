/*
 * Decodes an in-memory Ogg stream to PCM and keeps an AL source supplied with it. OpenDecoder
 * attaches the decoder, Start positions it and primes the buffers, Update refills those the source
 * has finished, and Close ends playback; the decoding itself is done in Fill. Marker lists run
 * parallel to the filled buffers, so a play offset can be mapped to a stream position across loop
 * jumps. Methods given a worker take its lock themselves, while the loop point setters are called
 * with it held.
 */
#include "sound/ogg_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "sound/al.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

constexpr size_t kErrorTextLimit = 2047;

int32_t FormatOf(int32_t channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

int32_t SourceInt(uint32_t source, int32_t parameter) {
    int32_t value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

}  // namespace

// ---- Worker lock and error text ------------------------------------------------------------

OggWorker::OggWorker() {
    Mutex_Init(&mutex_, "OggMutex");
}

OggWorker::~OggWorker() {
    Mutex_Destroy(&mutex_);
}

void OggWorker::AppendError(const char* format, ...) {
    // Formatted before the lock is taken, so the lock is held just for the append.
    char text[kErrorTextLimit + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MutexGuard hold(&mutex_);
    // With 2,000 characters stored, 47 of a new 100 are kept. The inner min keeps the unsigned
    // subtraction from wrapping.
    error_.append(text, std::min(std::char_traits<char>::length(text),
                                 kErrorTextLimit - std::min(kErrorTextLimit, error_.size())));
    errorPending_ = true;
}

bool OggWorker::TakeError(std::string* text) {
    MutexGuard hold(&mutex_);
    if (!errorPending_) return false;
    *text = std::move(error_);
    error_.clear();
    errorPending_ = false;
    return true;
}

// ---- Channel ----------------------------------------------------------------------------------

SOggChannel::~SOggChannel() {
    // AL refuses to delete a buffer still queued on a source, so Close has to come first.
    ClearDecoder();
    // Without a context (a process leaving without the audio shutdown) the buffers went with it.
    if (haveBuffers && alcGetCurrentContext() != nullptr) alDeleteBuffers(2, buffers);
}

void SOggChannel::InitAL(uint32_t sourceId, int32_t voice) {
    source = sourceId;
    voiceIndex = voice;
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel alGenBuffers");
    haveBuffers = buffers[0] != 0 && buffers[1] != 0;
    block = std::make_unique<uint8_t[]>(2 * kOggHalfBytes);
}

bool SOggChannel::OpenDecoder(OggWorker& worker, cAudio_Sound* playing) {
    ClearDecoder();
    sound = playing;
    if (playing == nullptr) return false;
    memory = OggMemorySource{};
    if (playing->streamed) {
        int32_t size = 0;
        fileBytes = LoadSave_ReadWholeFile(playing->path.c_str(), &size);
        if (fileBytes == nullptr) {
            worker.AppendError("failed to open stream file!");
            return false;
        }
        memory.data = reinterpret_cast<const uint8_t*>(fileBytes.get());
        memory.size = static_cast<uint32_t>(size);
    } else {
        // These bytes stay the sound's own and are not copied here, so they must outlive the open
        // decoder.
        memory.data = playing->compressedData;
        memory.size = playing->compressedSize;
    }
    const int32_t result = Ogg_OpenMemory(&memory, &file);
    if (result != 0) {
        worker.AppendError("Error %d opening ogg stream for %s\n", result, playing->name.c_str());
        return false;
    }
    decoderOpen = true;
    const vorbis_info* info = Tremor_Info(&file, -1);
    // Only mono and stereo streams fit the 16-bit formats the halves are uploaded as.
    if (info == nullptr || info->rate <= 0 || info->channels < 1 || info->channels > 2) {
        worker.AppendError("unsupported ogg stream layout for %s\n", playing->name.c_str());
        ClearDecoder();
        return false;
    }
    ReadStreamInfo();
    return true;
}

void SOggChannel::ClearDecoder() {
    // The decoder is cleared before the bytes it reads from are freed.
    if (decoderOpen) Tremor_Clear(&file);
    decoderOpen = false;
    fileBytes.reset();
}

void SOggChannel::ReadStreamInfo() {
    if (!decoderOpen) return;
    const vorbis_info* info = Tremor_Info(&file, -1);
    channels = info->channels;
    rate = static_cast<int32_t>(info->rate);
    total = std::max<int64_t>(Tremor_PcmTotal(&file, -1), 0);
}

void SOggChannel::Start(OggWorker& worker) {
    // Set first, because PrimeAndPlay takes its looping flag from the state.
    state = loop ? kOggLooping : kOggPlaying;
    ReadStreamInfo();
    refills = 0;
    alGetError();
    alSourcei(source, AL_BUFFER, 0);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        worker.AppendError("AL Error %x detaching buffer", error);
    // Fill makes the loops by moving the decoder. AL's own looping would repeat the queued buffers
    // and not report them processed.
    alSourcei(source, AL_LOOPING, 0);
    if (const int32_t error = alGetError(); error != AL_NO_ERROR)
        worker.AppendError("AL Error %x set looping to false", error);
    if (startOffsetMs > 0) {
        // A start at or past the end, say 5,000 ms into a 3,000 ms stream, goes to the end of the
        // data instead of a time the stream lacks.
        if (startOffsetMs < Tremor_TimeTotal(&file, -1)) {
            Tremor_TimeSeek(&file, startOffsetMs);
        } else {
            Tremor_RawSeek(&file, Tremor_RawTotal(&file, -1));
        }
    }
    decodePosition = Tremor_PcmTell(&file);
    {
        MutexGuard hold(worker.Lock());
        if (voice != nullptr) {
            // Done after ReadStreamInfo, since seconds become frames through this stream's rate
            // and total.
            SetLoopStart(voice->GetLoopStart());
            SetLoopEnd(voice->GetLoopEnd());
        }
    }
    half = 0;
    if (!PrimeAndPlay(worker)) {
        Close(worker);
        MutexGuard hold(worker.Lock());
        active = false;
    }
}

bool SOggChannel::PrimeAndPlay(OggWorker& worker) {
    const bool looping = state == kOggLooping;
    if (Fill(worker, buffers[0], looping) <= 0) return false;
    // A stream that ends within the first half leaves nothing for the second, and then one buffer
    // is queued.
    const int32_t count = Fill(worker, buffers[1], looping) > 0 ? 2 : 1;
    {
        MutexGuard hold(worker.Lock());
        alSourceQueueBuffers(source, count, buffers);
    }
    alContextSetListenerMask(listenerMask);
    alSourcePlay(source);
    return true;
}

int32_t SOggChannel::Fill(OggWorker& worker, uint32_t buffer, bool looping) {
    uint8_t* target = block.get() + static_cast<ptrdiff_t>(half) * kOggHalfBytes;
    half ^= 1;
    const int32_t frameBytes = channels * 2;
    // Whole frames: 4,096 stereo frames of 4 bytes, or 8,192 mono frames of 2.
    const int32_t halfBytes = kOggHalfBytes / frameBytes * frameBytes;
    int64_t start = 0, end = 0;
    {
        // Copied once, so a loop point changed during a fill takes effect from the next one.
        MutexGuard hold(worker.Lock());
        start = loopStart;
        end = loopEnd > 0 ? loopEnd : total;
    }
    std::vector<OggMarker> list{{0, decodePosition}};
    int32_t bytes = 0;
    while (bytes < halfBytes) {
        const int64_t position = Tremor_PcmTell(&file);
        const bool inLoop = looping && position >= start && position < end;
        int64_t wanted = halfBytes - bytes;
        // Ends the read at the loop end: at frame 99,000 with the end at 100,000, a stereo read
        // asks for at most 4,000 bytes.
        if (inLoop) wanted = std::min<int64_t>(wanted, (end - position) * frameBytes);
        int bitstream = 0;
        const long got =
            Tremor_Read(&file, reinterpret_cast<char*>(target + bytes), static_cast<int>(wanted), &bitstream);
        if (got < 0) {
            // Returning 0 drops what this call has decoded, and callers take it as the end of the
            // stream.
            worker.AppendError("ov_read returned %d -> %s\n", static_cast<int>(got),
                               Vorbis_ErrorText(static_cast<int32_t>(got)));
            return 0;
        }
        if (got == 0) {
            // The data ran out. Inside a loop the decoder wraps to the loop start; otherwise the
            // short buffer is used as it is.
            if (!inLoop) break;
            const int result = Tremor_PcmSeek(&file, start);
            if (result != 0) {
                worker.AppendError("ov_raw_seek returned %d -> %s\n", result, Vorbis_ErrorText(result));
                break;
            }
            list.push_back({bytes / frameBytes, Tremor_PcmTell(&file)});
            continue;
        }
        bytes += static_cast<int32_t>(got);
        // A read that began at or past the loop end does not wrap here, so the stream plays on to
        // its own end. A jump after 8,000 stereo bytes is marked at frame 2,000.
        if (looping && position < end && Tremor_PcmTell(&file) >= end) {
            const int result = Tremor_PcmSeek(&file, start);
            if (result != 0) {
                worker.AppendError("ov_pcm_seek returned %d -> %s\n", result, Vorbis_ErrorText(result));
                break;
            }
            list.push_back({bytes / frameBytes, Tremor_PcmTell(&file)});
        }
    }
    // An empty fill adds no markers, which keeps one list per filled buffer.
    if (bytes > 0) {
        MutexGuard hold(worker.Lock());
        alBufferData(buffer, FormatOf(channels), target, bytes, rate);
        decodePosition = Tremor_PcmTell(&file);
        markers.push_back(std::move(list));
    }
    return bytes;
}

void SOggChannel::Update(OggWorker& worker, bool looping) {
    for (int32_t processed = SourceInt(source, AL_BUFFERS_PROCESSED); processed > 0; --processed) {
        uint32_t id = 0;
        {
            MutexGuard hold(worker.Lock());
            alSourceUnqueueBuffers(source, 1, &id);
            // The front list belongs to the buffer just unqueued; both go under one lock so that
            // PlayedPosition finds them in step.
            if (!markers.empty()) markers.pop_front();
        }
        ++refills;
        // While draining, finished buffers come off without a refill and what is still queued
        // plays out.
        if (id == 0 || state == kOggDraining) continue;
        if (Fill(worker, id, looping) <= 0) {
            state = kOggDraining;
        } else {
            MutexGuard hold(worker.Lock());
            alSourceQueueBuffers(source, 1, &id);
        }
    }
    if (SourceInt(source, AL_SOURCE_STATE) != AL_STOPPED) return;
    if (state == kOggDraining) {
        Close(worker);
        MutexGuard hold(worker.Lock());
        active = false;
        return;
    }
    // The source ran dry before its buffers were refilled: it plays on.
    alContextSetListenerMask(listenerMask);
    alSourcePlay(source);
}

void SOggChannel::UnqueueAll(OggWorker& worker) {
    MutexGuard hold(worker.Lock());
    // Needs a stopped source: AL unqueues processed buffers, and stopping marks the queued ones
    // processed.
    for (int32_t queued = SourceInt(source, AL_BUFFERS_QUEUED); queued > 0; --queued) {
        uint32_t id = 0;
        alSourceUnqueueBuffers(source, 1, &id);
    }
    markers.clear();
}

void SOggChannel::Close(OggWorker& worker) {
    // A second call does nothing. `active` is left alone, so a caller that ends the voice clears
    // it itself.
    if (state == kOggClosed) return;
    if (source != 0) {
        alSourceStop(source);
        UnqueueAll(worker);
    }
    ClearDecoder();
    state = kOggClosed;
    refills = 0;
}

void SOggChannel::Seek(OggWorker& worker) {
    // Remembered because PrimeAndPlay starts the source; a paused one is paused again at the end.
    const int32_t sourceState = SourceInt(source, AL_SOURCE_STATE);
    alSourceStop(source);
    UnqueueAll(worker);
    Tremor_TimeSeek(&file, startOffsetMs);
    decodePosition = Tremor_PcmTell(&file);
    half = 0;
    if (!PrimeAndPlay(worker)) {
        Close(worker);
        MutexGuard hold(worker.Lock());
        active = false;
        return;
    }
    alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
    if (sourceState == AL_PAUSED) alSourcePause(source);
}

void SOggChannel::SetLoopStart(double seconds) {
    if (rate <= 0) return;
    const auto frames = static_cast<int64_t>(std::floor(rate * seconds));
    const int64_t end = loopEnd > 0 ? loopEnd : total;
    // Kept a frame before the end: 2.0 s at 44,100 Hz is frame 88,200, but with the end at 66,150
    // it becomes 66,149.
    loopStart = std::clamp<int64_t>(frames, 0, std::max<int64_t>(end - 1, 0));
}

void SOggChannel::SetLoopEnd(double seconds) {
    if (rate <= 0) return;
    int64_t frames = static_cast<int64_t>(std::floor(rate * seconds));
    // Zero or less means the stream's end. Otherwise the end stays past the start where the stream
    // allows: frame 22,050 with loopStart at 44,100 becomes 44,101.
    if (frames <= 0) frames = total;
    frames = std::max(frames, std::min(loopStart + 1, total));
    loopEnd = std::min(frames, total);
}

void SOggChannel::SetLooping(bool flag) {
    loop = flag;
    if (state == kOggPlaying || state == kOggLooping) state = flag ? kOggLooping : kOggPlaying;
}

int64_t SOggChannel::PlayedPosition() {
    if (source == 0 || state == kOggClosed) return -1;
    const int64_t offset = SourceInt(source, AL_SAMPLE_OFFSET);
    // Processed buffers still have their lists at the front, so their count is the index of the
    // next buffer's list.
    const auto current = static_cast<size_t>(std::max(SourceInt(source, AL_BUFFERS_PROCESSED), 0));
    if (current >= markers.size() || markers[current].empty()) return -1;
    const OggMarker* found = &markers[current].front();
    for (const OggMarker& marker : markers[current]) {
        // The last marker at or before the offset wins. With {0, 99000} and {1000, 20000}, offset
        // 1,500 is stream frame 20,500.
        if (marker.offset <= offset) found = &marker;
    }
    return found->position + (offset - found->offset);
}
