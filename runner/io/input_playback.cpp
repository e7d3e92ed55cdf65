/*
 * Keeps one recorder that turns the input of each step into a flat stream of values and back.
 * Starting a recording writes a header, each step appends a frame, and saving patches the frame
 * count and compresses the stream. Loading inflates such a stream, restores the random generator
 * and leaves the read position on the first frame, from where each step overwrites live input with
 * the next frame. A load has to come before the start of playback, which just sets a flag.
 */
#include "io/input_playback.h"

#include <zlib.h>

#include <memory>
#include <vector>

#include "code/console.h"
#include "io/input_state.h"
#include "networking/async_event.h"
#include "support/ds_map.h"
#include "support/load_save.h"
#include "support/random.h"
#include "support/stream.h"
#include "support/stream_zlib.h"

namespace {

constexpr int32_t kSystemEvent = 75;
constexpr int32_t kInitialCapacity = 1024;
constexpr int64_t kValueBytes = 4;

struct Recorder {
    bool recording = false;
    bool playing = false;
    // Given by the caller when recording and by the header when loading; the layout of a frame
    // depends on it.
    int32_t flags = 0;
    int32_t spare = 0;
    int32_t frames = 0;         // frames recorded, or the count a loaded recording holds
    int32_t frameCounter = 0;   // frames recorded or played since the start
    int64_t countAt = 0;        // where the frame count sits in the record buffer
    std::unique_ptr<CStream> record;
    std::unique_ptr<CStream> play;
};

Recorder g_recorder;

// The all-mice bit wins over bit 0: flags 3 give every mouse device, 1 gives one and 4 gives none.
int32_t DeviceCount(int32_t flags) {
    if ((flags & INPUT_PLAYBACK_ALL_MICE) != 0) return kMouseDeviceCount;
    return (flags & INPUT_PLAYBACK_MOUSE0) != 0 ? 1 : 0;
}

// The bytes one frame takes with these flags.
int64_t FrameBytes(int32_t flags) {
    // Four numbers, three flags a button and two wheel flags: with 5 buttons, 21 values or 84
    // bytes a device. The sum must follow VisitFrame, or PlayFrame misjudges whether a whole frame
    // is left.
    const int64_t perDevice = 4 + 3 * kMouseButtonCount + 2;
    int64_t values = DeviceCount(flags) * perDevice;
    // Two key codes, three flags a key and three any-key flags: with 256 keys, 773 values or 3092
    // bytes.
    if ((flags & INPUT_PLAYBACK_KEYBOARD) != 0) values += 2 + 3 * kInputKeyCount + 3;
    return values * kValueBytes;
}

// InputPlayback_LoadBytes reads these fields in the same order, so change both together. The
// recorder's flags must already be set.
void WriteHeader(CStream& out) {
    RandomState random{};
    Random_SaveState(&random);
    out.WriteInteger(kInputPlaybackVersion);
    out.WriteInteger(static_cast<int32_t>(random.seed));
    out.WriteInteger(static_cast<int32_t>(random.index));
    for (uint32_t word : random.state) out.WriteInteger(static_cast<int32_t>(word));
    out.WriteInteger(g_recorder.spare);
    // The count is not known yet, so its place is remembered and a 0 holds it until
    // InputPlayback_Save.
    g_recorder.countAt = out.GetPosition();
    out.WriteInteger(0);
    out.WriteInteger(g_recorder.flags);
    out.WriteBuffer("", 1);  // the recording's text: empty, zero-terminated
}

// Writes (Put) or reads (Get) one frame's fields in the recorded order, so both directions
// share one layout.
template <class Field>
void VisitFrame(InputState& frame, int32_t flags, Field&& field) {
    // The typed text, last character, cursor and the frame's own mouseX and mouseY are not
    // visited, so playback leaves their live values.
    for (int32_t d = 0; d < DeviceCount(flags); ++d) {
        MouseDeviceState& device = frame.devices[static_cast<size_t>(d)];
        field(device.x);
        field(device.y);
        field(device.lastButton);
        field(device.button);
        for (size_t b = 0; b < kMouseButtonCount; ++b) {
            field(device.held[b]);
            field(device.released[b]);
            field(device.pressed[b]);
        }
        field(device.wheelUp);
        field(device.wheelDown);
    }
    if ((flags & INPUT_PLAYBACK_KEYBOARD) == 0) return;
    KeyboardState& keys = frame.keys;
    field(keys.lastKey);
    field(keys.currentKey);
    for (size_t k = 0; k < kInputKeyCount; ++k) {
        field(keys.held[k]);
        field(keys.released[k]);
        field(keys.pressed[k]);
    }
    field(frame.anyKeyPressed);
    field(frame.anyKeyReleased);
    field(frame.anyKeyHeld);
}

struct Put {
    CStream& out;
    void operator()(int32_t& value) const { out.WriteInteger(value); }
    void operator()(uint8_t& flag) const { out.WriteInteger(flag); }
};

struct Get {
    CStream& in;
    void operator()(int32_t& value) const { value = in.ReadInteger(); }
    void operator()(uint8_t& flag) const { flag = in.ReadInteger() != 0 ? 1 : 0; }
};

void RecordFrame(InputState& frame) {
    if (g_recorder.record == nullptr) {
        DebugConsole_Printf("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++g_recorder.frames;
    ++g_recorder.frameCounter;
    VisitFrame(frame, g_recorder.flags, Put{*g_recorder.record});
}

void PostStopped() {
    const int32_t map = CreateDsMap(1, "type", 0.0, "ReplayPlaybackStopped", nullptr);
    AsyncEvent_Post(map, kSystemEvent);
}

void PlayFrame(InputState& frame) {
    CStream* play = g_recorder.play.get();
    if (play == nullptr) {
        DebugConsole_Printf("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    // A frame is applied whole or not at all: a cut-short recording ends before its last,
    // partial frame.
    const int64_t size = play->GetCapacity();
    // The bytes left decide the end, not the stored frame count: with flags 1, 84 bytes play one
    // more frame and 83 end the replay. Flags that select nothing end at once, since empty frames
    // would never use up the buffer.
    if (size - play->GetPosition() < FrameBytes(g_recorder.flags) || FrameBytes(g_recorder.flags) == 0) {
        DebugConsole_Printf("Ending playback as we have reached the end of the buffer %d\n",
                            static_cast<int32_t>(size));
        // Cleared first, so the event is posted once per playback. The buffer keeps its position,
        // so replaying needs a new load.
        g_recorder.playing = false;
        PostStopped();
        return;
    }
    ++g_recorder.frameCounter;
    VisitFrame(frame, g_recorder.flags, Get{*play});
}

// The recording's bytes, inflated; null with the reason on the console.
std::unique_ptr<CStream> Inflate(const uint8_t* data, size_t size) {
    // ZDecompressStream reads a size first: 0 inflates everything that follows.
    CStream packed(static_cast<int64_t>(size) + kValueBytes);
    packed.WriteInteger(0);
    packed.WriteBuffer(data, static_cast<int64_t>(size));
    packed.ShrinkToPosition();
    packed.Seek(0, 0);
    std::unique_ptr<CStream> inflated = ZDecompressStream(&packed);
    if (inflated == nullptr) DebugConsole_Printf("Unable to decompress input playback\n");
    return inflated;
}

}  // namespace

void InputPlayback_StartRecording(int32_t flags) {
    if (g_recorder.playing) {
        DebugConsole_Printf("Input already playing back, can't record\n");
    } else if (g_recorder.recording) {
        DebugConsole_Printf("Input already recording, can't record\n");
    } else if (g_recorder.record != nullptr) {
        // Reached after a save that failed to compress and kept its buffer; saving can be tried
        // again.
        DebugConsole_Printf("Record buffer already set, can't record\n");
    } else {
        g_recorder.record = std::make_unique<CStream>(kInitialCapacity);
        g_recorder.recording = true;
        g_recorder.flags = flags;
        WriteHeader(*g_recorder.record);
        g_recorder.frames = 0;
        g_recorder.frameCounter = 0;
    }
}

void InputPlayback_Save(const char* name) {
    g_recorder.recording = false;
    CStream* record = g_recorder.record.get();
    if (record == nullptr) {
        DebugConsole_Printf("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    // The write position marks the end of the data. It is put back after patching, so a repeated
    // save measures the same length.
    const int64_t end = record->GetPosition();
    record->Seek(g_recorder.countAt, 0);
    record->WriteInteger(g_recorder.frames);
    record->Seek(end, 0);
    // This is the worst-case size for the buffer; compress2 then sets packedSize to the bytes it
    // really produced.
    uLongf packedSize = compressBound(static_cast<uLong>(end));
    std::vector<uint8_t> packed(packedSize);
    const bool compressed = compress2(packed.data(), &packedSize, record->GetBuffer(), static_cast<uLong>(end),
                                      Z_DEFAULT_COMPRESSION) == Z_OK &&
                            packedSize != 0;
    if (!compressed) {
        DebugConsole_Printf("Unable to Compress buffer\n");
        return;
    }
    if (!LoadSave_WriteSaveFile(name, packed.data(), static_cast<int64_t>(packedSize)))
        DebugConsole_Printf("Unable to write input playback %s\n", name);
    // Freed even when the file could not be written, unlike after a failed compression.
    g_recorder.record.reset();
}

void InputPlayback_Load(const char* name) {
    int32_t size = 0;
    LoadSaveBlock block = LoadSave_ReadBundleFile(name, &size);
    if (block == nullptr) block = LoadSave_ReadSaveFile(name, &size);
    if (block == nullptr) {
        DebugConsole_Printf("Unable to load file unable to playback input %s\n", name);
        return;
    }
    InputPlayback_LoadBytes(reinterpret_cast<const uint8_t*>(block.get()), static_cast<size_t>(size));
}

bool InputPlayback_LoadBytes(const uint8_t* data, size_t size) {
    // Held locally until the version matches, so a failed load leaves a recording loaded earlier
    // in place.
    std::unique_ptr<CStream> play = Inflate(data, size);
    if (play == nullptr) return false;
    const int32_t version = play->ReadInteger();
    if (version != kInputPlaybackVersion) {
        DebugConsole_Printf("Version mismatch in input playback %d to %d \n", version, kInputPlaybackVersion);
        return false;
    }
    RandomState random{};
    random.seed = static_cast<uint32_t>(play->ReadInteger());
    random.index = static_cast<uint32_t>(play->ReadInteger());
    for (uint32_t& word : random.state) word = static_cast<uint32_t>(play->ReadInteger());
    // This happens at load, not at InputPlayback_Start, so random numbers drawn between the two
    // already come from the recorded sequence.
    Random_RestoreState(&random);
    (void)play->ReadInteger();  // the spare value
    g_recorder.frames = play->ReadInteger();
    g_recorder.flags = play->ReadInteger();
    // The text: up to its terminator.
    uint8_t c = 1;
    // Starting c at 1 makes the loop read at least once; running out of data also ends it. The
    // first frame follows.
    while (c != 0 && play->ReadBuffer(&c, 1) == 1) {
    }
    g_recorder.play = std::move(play);
    g_recorder.frameCounter = 0;
    DebugConsole_Printf("Found input playback of %d frames \n", g_recorder.frames);
    return true;
}

void InputPlayback_Start() {
    if (g_recorder.playing) {
        DebugConsole_Printf("Input already playing back\n");
    } else if (g_recorder.recording) {
        DebugConsole_Printf("Input already recording, can't playback\n");
    } else {
        g_recorder.playing = true;
    }
}

void InputPlayback_Step(InputState& frame) {
    // IO_Update calls this after window input and virtual keys, so a recording includes both and a
    // replay overrides them.
    if (g_recorder.recording) {
        RecordFrame(frame);
    } else if (g_recorder.playing) {
        PlayFrame(frame);
    }
}

bool InputPlayback_IsRecording() {
    return g_recorder.recording;
}

bool InputPlayback_IsPlaying() {
    return g_recorder.playing;
}

void InputPlayback_Reset() {
    // Assigning a fresh Recorder frees both buffers, drops an unsaved recording and posts no stop
    // event.
    g_recorder = Recorder{};
}
