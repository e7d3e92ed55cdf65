// One block: the playing sources resampled, gained and summed into their buses, the buses
// summed into the block and the block converted to the device format; then the advance.
#include "sound/mixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "platform/timing.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_bus.h"
#include "sound/spatial.h"

namespace {

// The sources of one block; kept by the mixing thread so a block allocates nothing once the
// list has grown to the number of playing sources.
std::vector<ALsource*>& BlockSources() {
    thread_local std::vector<ALsource*> sources;
    return sources;
}

// A source whose mask shares no bit with the device's is left out of the block, but
// Mixer_AdvanceSources does not test the mask, so it keeps moving through its data unheard.
bool Mixable(const ALsource* source, const ALCdevice_struct* device) {
    return source->state == AL_PLAYING && source->currentBuffer != nullptr &&
           (source->listenerMask & device->listenerMask) != 0;
}

// Frames into the block at which a source played since the last block starts (0: at once).
int32_t DelayedStart(const ALsource* source, int32_t n) {
    const int64_t lastMix = Mixer_GetLastMixTime();
    if (source->samplePosition != 0 || lastMix <= 0) return 0;
    const int64_t d = (source->startTime - lastMix) * source->currentBuffer->frequency / 1000000;
    return d > 0 && d < n ? static_cast<int32_t>(d) : 0;
}

void MixOneSource(ALsource* source, ALCcontext* context, ALCdevice_struct* device, AudioBusManager* buses,
                  int32_t n, bool ramp) {
    if (source->bus == nullptr) source->bus = buses->MainBus();
    const int32_t outputs = device->outputChannels;
    float* destination = source->bus->buffer.Samples();
    const ALbuffer* buffer = source->currentBuffer;

    int32_t m = n;
    const int32_t delay = DelayedStart(source, n);
    source->delayedFrames = 0;
    if (delay > 0) {
        // With n = 512, a delay of 100 and stereo output, the destination skips 200 floats and 412
        // frames are mixed. delayedFrames carries the 412 to Mixer_AdvanceSources, so the position
        // moves by what was played and not by the whole block.
        m = n - delay;
        destination += static_cast<ptrdiff_t>(delay) * outputs;
        source->delayedFrames = m;
    }

    const bool justStarted = source->justStarted;
    SourceGains previous;
    if (justStarted) {
        // The first block starts at its own gains instead of ramping from silence.
        source->appliedGain = source->gain;
        Mixer_MixSource(source, context, device, source->gain, &previous, ramp);
        std::copy(previous.gains, previous.gains + kMaxOutputChannels, source->previousGains);
        source->previousPitchFactor = previous.pitchFactor;
        source->justStarted = false;
    }
    SourceGains gains;
    Mixer_MixSource(source, context, device, source->gain, &gains, ramp);

    // The pitch factor is kept even for a format that cannot be heard, so the source still
    // advances to its end and stops instead of playing silently for ever.
    source->pitchFactor = gains.pitchFactor;
    const int32_t channels = Format_Channels(buffer->format);
    const int32_t bytes = Format_BytesPerSample(buffer->format);
    const Mixer_Resampler resample = Mixer_FindResampler(channels, bytes);
    if (resample == nullptr) {
        DebugConsole_Printf("no mixing function for %d source channels %d source bytes\n", channels, bytes);
        return;
    }
    // The mix buffer is scratch that the next source overwrites. When the data ends early, count
    // is below m and the rest of the bus gets nothing from this source.
    const int32_t count = std::min(resample(buses->MixBuffer().Samples(), m, buffer, source, device), m);
    const int32_t rampLength = justStarted ? 0 : m;
    // Without ramping both ends are the new gains, so the change per frame is zero and
    // Mixer_MixChannelsRamped takes its constant path.
    const float* from = ramp ? source->previousGains : gains.gains;
    Mixer_MixChannelsRamped(channels, buses->MixBuffer().Samples(), outputs, destination, from, gains.gains,
                            rampLength, 0, count);
    std::copy(gains.gains, gains.gains + kMaxOutputChannels, source->previousGains);
    source->previousPitchFactor = gains.pitchFactor;
    source->appliedGain = source->gain;
}

// A sample of 1.0 scales to 32768 and is clamped to 32767, the most an int16_t holds; -1.0 becomes
// -32768. Floats are copied unclamped, and other sample sizes leave the output untouched.
void Convert(const float* mixed, void* output, int32_t samples, int32_t bytesPerSample) {
    if (bytesPerSample == 4) {
        std::memcpy(output, mixed, static_cast<size_t>(samples) * sizeof(float));
    } else if (bytesPerSample == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (int32_t i = 0; i < samples; ++i) {
            out[i] = static_cast<int16_t>(std::clamp(mixed[i] * 32768.0f, -32768.0f, 32767.0f));
        }
    }
}

// Moves a source's position on after an advance: loops, walks the queue, stops at the end.
void SettlePosition(ALsource* source, uint64_t previous, uint64_t position) {
    while (source->currentBuffer != nullptr) {
        const ALbuffer* buffer = source->currentBuffer;
        // The wrap needs this advance to cross loopEnd from below, so a source already past it
        // runs on to the buffer's end. With a loop from 100 to 400, previous 390 and position 1050
        // give (1050 - 400) % 300 + 100 = 150. The modulo covers several turns in one advance, and
        // the result lies below loopEnd, so the next pass does not wrap again.
        if (source->looping && buffer->loopStart < buffer->loopEnd && previous < buffer->loopEnd &&
            buffer->loopEnd <= position) {
            position =
                (position - buffer->loopEnd) % (buffer->loopEnd - buffer->loopStart) + buffer->loopStart;
            continue;
        }
        if (position < buffer->frameCount) break;
        // Without a queue the source keeps its buffer when it stops, rewound to frame 0; a queue
        // that runs out leaves currentBuffer null.
        if (source->queueHead == nullptr) {
            source->state = AL_STOPPED;
            position = 0;
            break;
        }
        // Frames beyond this buffer carry into the next: position 1010 in a 1000-frame buffer
        // becomes frame 10. previous restarts at 0 because the next buffer is entered at its
        // beginning.
        position -= buffer->frameCount;
        previous = 0;
        source->currentBuffer = buffer->queueNext;
        ++source->buffersProcessed;
        if (source->currentBuffer == nullptr) {
            source->state = AL_STOPPED;
            position = 0;
        }
    }
    source->samplePosition = static_cast<uint32_t>(position);
}

}  // namespace

void Mixer_MixData(ALCdevice_struct* device, void* output, int32_t n, bool ramp) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr || n <= 0) return;
    AudioBusManager::Lock();
    AudioBusManager* buses = AudioBusManager_Get();
    if (buses == nullptr || buses->MainBus() == nullptr) {
        AudioBusManager::Unlock();
        return;
    }
    Mutex_Lock(&context->mutex);

    std::vector<ALsource*>& sources = BlockSources();
    sources.clear();
    int32_t widest = 0;
    for (ALsource* source = context->sourceHead; source != nullptr; source = source->next) {
        if (!Mixable(source, device)) continue;
        sources.push_back(source);
        widest = std::max(widest, Format_Channels(source->currentBuffer->format));
    }
    const int32_t outputs = device->outputChannels;
    // Sizing comes before mixing, since MixOneSource writes through raw sample pointers. widest is
    // 0 when nothing plays, and the buses are still processed so that the output gets written.
    buses->ResizeBuffers(static_cast<uint64_t>(widest), static_cast<uint64_t>(outputs),
                         static_cast<uint64_t>(n));
    for (ALsource* source : sources) MixOneSource(source, context, device, buses, n, ramp);

    AudioBuffer& mixed = buses->MixBuffer();
    // The resampling scratch is free once the sources are in their buses, so the same buffer is
    // reshaped to hold the final block.
    mixed.Resize(static_cast<uint64_t>(outputs), static_cast<uint64_t>(n));
    buses->ProcessBuses(mixed.Samples(), static_cast<uint64_t>(outputs), static_cast<uint64_t>(n));
    Convert(mixed.Samples(), output, outputs * n, Format_BytesPerSample(device->format));

    // DelayedStart measures the start times of the next block from here.
    Mixer_SetLastMixTime(Timing_Time());
    AudioBusManager::Unlock();
    Mutex_Unlock(&context->mutex);
}

void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t n) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return;
    MutexGuard hold(&context->mutex);
    for (ALsource* source = context->sourceHead; source != nullptr; source = source->next) {
        if (source->state != AL_PLAYING || source->currentBuffer == nullptr) continue;
        const uint64_t frames = static_cast<uint64_t>(source->delayedFrames > 0 ? source->delayedFrames : n);
        // The product is 64-bit because frames is. From fraction 8192, 3 frames at step 24576
        // (1.5) give 81920: 5 whole frames and fraction 0. The step uses the pitchFactor stored
        // while mixing, so the advance has to follow the mix to cover the frames heard.
        const uint64_t fraction =
            source->fraction + frames * Mixer_Step(source, source->currentBuffer, device);
        const uint64_t previous = source->samplePosition;
        source->fraction = static_cast<uint32_t>(fraction & kFractionMask);
        SettlePosition(source, previous, previous + (fraction >> kFractionBits));
    }
}
