/*
 * Drives the al* source, buffer, listener and context calls one at a time and checks the error
 * each leaves, the values the getters return and the records behind them. Tests on the
 * SoundContextTest fixture make ids with NewSource and NewBuffer, change them through setters,
 * then read back with alGet* or look directly at context_, Source(id) and Context_FindBuffer. The
 * error is shared state that stays until alGetError reads it, so a check for one has to follow the
 * call it is about. The two plain tests at the end cover device queries and the format table
 * without that fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "code/console.h"
#include "platform/memory_manager.h"
#include "sound_test_support.h"

namespace al_layer_test {

namespace {

using AlLayerTest = SoundContextTest;

// Each call's error as the layer reports it, one row per rule.
TEST_F(AlLayerTest, ErrorCodesOfSettersAndGetters) {
    // The rows share this one source, which never plays and never gets a buffer, so
    // state-dependent rules such as unqueueing see an idle source.
    const uint32_t source = NewSource();
    const int16_t samples[4] = {};
    // Valid 16-bit mono data, 8 bytes or 4 frames, so that a row failing on this buffer fails
    // because of its own arguments.
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 22050);
    float f = 0.0f;
    int32_t i = 0;
    struct Row {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to. That is why
        // the ids and the output slots are passed in as parameters and not captured.
        void (*call)(uint32_t source, uint32_t buffer, float* f, int32_t* i);
        int32_t error;
    };
    // The value errors mark a known parameter given something out of range, the enum errors a
    // parameter that this particular call does not take, and the name errors a getter asked about
    // an id it cannot find. Setters differ from getters on that last point: the final row sets an
    // impossible gain on id 999 and no error is reported.
    const Row rows[] = {
        {"gain -1", [](uint32_t s, uint32_t, float*, int32_t*) { alSourcef(s, AL_GAIN, -1.0f); },
         AL_INVALID_VALUE},
        {"gain NaN",
         [](uint32_t s, uint32_t, float*, int32_t*) {
             alSourcef(s, AL_GAIN, std::numeric_limits<float>::quiet_NaN());
         },
         AL_INVALID_VALUE},
        {"max gain 1.5", [](uint32_t s, uint32_t, float*, int32_t*) { alSourcef(s, AL_MAX_GAIN, 1.5f); },
         AL_INVALID_VALUE},
        {"cone angle 361",
         [](uint32_t s, uint32_t, float*, int32_t*) { alSourcef(s, AL_CONE_INNER_ANGLE, 361.0f); },
         AL_INVALID_VALUE},
        {"doppler 1.01",
         [](uint32_t s, uint32_t, float*, int32_t*) { alSourcef(s, AL_DOPPLER_FACTOR, 1.01f); },
         AL_INVALID_VALUE},
        {"sourcef vector", [](uint32_t s, uint32_t, float*, int32_t*) { alSourcef(s, AL_POSITION, 1.0f); },
         AL_INVALID_ENUM},
        {"source3f gain", [](uint32_t s, uint32_t, float*, int32_t*) { alSource3f(s, AL_GAIN, 1, 2, 3); },
         AL_INVALID_ENUM},
        {"looping 2", [](uint32_t s, uint32_t, float*, int32_t*) { alSourcei(s, AL_LOOPING, 2); },
         AL_INVALID_VALUE},
        {"sourcei pitch", [](uint32_t s, uint32_t, float*, int32_t*) { alSourcei(s, AL_PITCH, 1); },
         AL_INVALID_ENUM},
        {"sourced other", [](uint32_t s, uint32_t, float*, int32_t*) { alSourced(s, AL_GAIN, 1.0); },
         AL_INVALID_ENUM},
        {"getf null out", [](uint32_t s, uint32_t, float*, int32_t*) { alGetSourcef(s, AL_GAIN, nullptr); },
         AL_INVALID_VALUE},
        {"getf unknown id", [](uint32_t, uint32_t, float* f, int32_t*) { alGetSourcef(999, AL_GAIN, f); },
         AL_INVALID_NAME},
        {"getf state", [](uint32_t s, uint32_t, float* f, int32_t*) { alGetSourcef(s, AL_SOURCE_STATE, f); },
         AL_INVALID_ENUM},
        {"geti unknown id", [](uint32_t, uint32_t, float*, int32_t* i) { alGetSourcei(999, AL_LOOPING, i); },
         AL_INVALID_NAME},
        {"geti gain", [](uint32_t s, uint32_t, float*, int32_t* i) { alGetSourcei(s, AL_GAIN, i); },
         AL_INVALID_ENUM},
        {"unqueue more than processed",
         [](uint32_t s, uint32_t, float*, int32_t*) {
             // Nothing was queued on the source, so its processed count is 0 and asking for even
             // one buffer is too many.
             uint32_t out[1];
             alSourceUnqueueBuffers(s, 1, out);
         },
         AL_INVALID_VALUE},
        {"buffer data id 0",
         [](uint32_t, uint32_t, float*, int32_t*) {
             // The size fits the format, 4 bytes being two 16-bit mono frames, so the id 0 is the
             // only thing wrong. It counts as a bad value here, not as a bad name.
             const int16_t d[2] = {};
             alBufferData(0, AL_FORMAT_MONO16, d, 4, 1000);
         },
         AL_INVALID_VALUE},
        {"buffer data 3 bytes mono16",
         [](uint32_t, uint32_t b, float*, int32_t*) {
             // A 16-bit mono frame takes 2 bytes, so 3 bytes would end in the middle of a frame.
             const int16_t d[2] = {};
             alBufferData(b, AL_FORMAT_MONO16, d, 3, 1000);
         },
         AL_INVALID_VALUE},
        {"buffer data size 0",
         [](uint32_t, uint32_t b, float*, int32_t*) {
             // Zero is a whole multiple of any frame size, so this needs a rule of its own beside
             // the one about partial frames.
             const int16_t d[2] = {};
             alBufferData(b, AL_FORMAT_MONO16, d, 0, 1000);
         },
         AL_INVALID_VALUE},
        {"buffer data quad16",
         [](uint32_t, uint32_t b, float*, int32_t*) {
             // Four 16-bit channels make an 8-byte frame, so the size is a whole frame and the
             // refusal is about the format.
             const int16_t d[4] = {};
             alBufferData(b, AL_FORMAT_QUAD16, d, 8, 1000);
         },
         AL_INVALID_ENUM},
        {"get buffer null out",
         [](uint32_t, uint32_t b, float*, int32_t*) { alGetBufferi(b, AL_SIZE, nullptr); }, AL_INVALID_VALUE},
        {"get buffer unknown", [](uint32_t, uint32_t, float*, int32_t* i) { alGetBufferi(77, AL_SIZE, i); },
         AL_INVALID_NAME},
        {"get buffer enum", [](uint32_t, uint32_t b, float*, int32_t* i) { alGetBufferi(b, AL_GAIN, i); },
         AL_INVALID_ENUM},
        {"listener gain -1", [](uint32_t, uint32_t, float*, int32_t*) { alListenerf(AL_GAIN, -1.0f); },
         AL_INVALID_VALUE},
        {"listener pitch", [](uint32_t, uint32_t, float*, int32_t*) { alListenerf(AL_PITCH, 1.0f); },
         AL_INVALID_ENUM},
        {"listener3f gain", [](uint32_t, uint32_t, float*, int32_t*) { alListener3f(AL_GAIN, 1, 1, 1); },
         AL_INVALID_ENUM},
        {"distance model 5", [](uint32_t, uint32_t, float*, int32_t*) { alDistanceModel(5); },
         AL_INVALID_VALUE},
        {"distance model 0xD009", [](uint32_t, uint32_t, float*, int32_t*) { alDistanceModel(0xD009); },
         AL_INVALID_VALUE},
        {"distance model faded", [](uint32_t, uint32_t, float*, int32_t*) { alDistanceModel(0xD008); },
         AL_NO_ERROR},
        {"setter of an unknown id",
         [](uint32_t, uint32_t, float*, int32_t*) { alSourcef(999, AL_GAIN, -5.0f); }, AL_NO_ERROR},
    };
    for (const Row& row : rows) {
        // Drops whatever error is still pending, so the code read after the call can only come
        // from this row.
        alGetError();
        row.call(source, buffer, &f, &i);
        EXPECT_EQ(alGetError(), row.error) << row.what;
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "alGetError clears the last error";
}

// Contrasts two ways of treating a bad value: the maximum gain refuses it and keeps the old one,
// while the pitch accepts it and raises it to a minimum.
TEST_F(AlLayerTest, FailedChecksLeaveTheFieldAndPitchHasAFloor) {
    const uint32_t id = NewSource();
    // The first value is valid and gives the field something other than a refused 1.5 to hold, so
    // the read below shows that the second call changed nothing.
    alSourcef(id, AL_MAX_GAIN, 0.5f);
    alSourcef(id, AL_MAX_GAIN, 1.5f);
    float value = 0.0f;
    alGetSourcef(id, AL_MAX_GAIN, &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    // A pitch of 0 is stored as 0.001, so a later read does not return what was set.
    alSourcef(id, AL_PITCH, 0.0f);
    alGetSourcef(id, AL_PITCH, &value);
    EXPECT_FLOAT_EQ(value, 0.001f);
    // The gain read back is the applied gain, which follows only when a block is mixed.
    alSourcef(id, AL_GAIN, 0.25f);
    alGetSourcef(id, AL_GAIN, &value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    // The maximum distance was never set here, so the integer getter has to convert the default
    // float. A plain cast of a float beyond the int32_t range is undefined in C++, hence the
    // saturation to the largest integer.
    int32_t max = 0;
    alGetSourcei(id, AL_MAX_DISTANCE, &max);
    EXPECT_EQ(max, std::numeric_limits<int32_t>::max()) << "the largest float saturates";
}

// A deleted source is kept for reuse and handed out again by the next generate call without being
// reset. Code that takes a new source must therefore set every property it depends on, and cannot
// assume that it is stopped.
TEST_F(AlLayerTest, DeletedSourceComesBackWithItsOldSettings) {
    const uint32_t first = NewSource();
    const uint32_t second = NewSource();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    alSourcef(first, AL_PITCH, 1.5f);
    alSourcePlay(first);
    // The source is deleted while it plays; from here lookups by its id find nothing until the id
    // is handed out again.
    alDeleteSources(1, &first);
    EXPECT_EQ(Source(first), nullptr);
    const uint32_t again = NewSource();
    EXPECT_EQ(again, first);
    float pitch = 0.0f;
    alGetSourcef(again, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    int32_t state = 0;
    alGetSourcei(again, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    // The recycled source has been used up, so this call has to make a new one and the numbering
    // goes on after 2.
    EXPECT_EQ(NewSource(), 3u);
    // Recycled at the tail of the active list.
    EXPECT_EQ(context_->sourceHead->id, second);
}

TEST_F(AlLayerTest, BufferOnPlayingSourceIsRefusedAndStopKeepsThePosition) {
    // 1000 frames at 1000 Hz last exactly one second, so an offset in seconds times 1000 is the
    // offset in frames.
    std::vector<int16_t> samples(1000, 0);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, samples.data(), 2000, 1000);
    const uint32_t id = NewSource();
    alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
    int32_t value = 0;
    alGetSourcei(id, AL_BUFFER, &value);
    EXPECT_EQ(value, 1) << "AL_BUFFER reads 1, not the id";
    alSourcePlay(id);
    // 0.25 s at 1000 frames per second is frame 250, read back through the other offset unit.
    alSourcef(id, AL_SEC_OFFSET, 0.25f);
    alGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 250);
    alSourcef(id, AL_SAMPLE_OFFSET, 5000.0f);
    alGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 1000) << "capped at the frame count";
    // Moves to a recognisable position first. The attempt to detach the buffer with id 0 is then
    // refused because the source is playing, and the buffer stays attached.
    alSourcef(id, AL_SAMPLE_OFFSET, 300.0f);
    alSourcei(id, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetSourcei(id, AL_BUFFER, &value);
    EXPECT_EQ(value, 1);
    // Stopping does not rewind: the following play picks up at frame 300, which is 0.3 s. A caller
    // that wants to start from the beginning has to set the offset itself.
    alSourceStop(id);
    alSourcePlay(id);
    alGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 300) << "play after stop continues where it was";
    float seconds = 0.0f;
    alGetSourcef(id, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 0.3f);
    // The 0 read after this stop is only what the getter reports for a stopped source; the play
    // after the earlier stop showed that the position itself is kept.
    alSourceStop(id);
    alGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 0) << "the offset reads 0 unless playing or paused";
}

TEST_F(AlLayerTest, QueueAndUnqueue) {
    const int16_t samples[8] = {};
    uint32_t buffers[3];
    // All three buffers point at the same sample array, which is enough because the test looks
    // only at ids and counts.
    for (uint32_t& b : buffers) b = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 1000);
    const uint32_t id = NewSource();
    // Ids 0 and 555 name no buffer and are skipped while their neighbours are queued: two buffers
    // from this call and one from the next give the count of 3.
    const uint32_t withUnknown[4] = {buffers[0], 0, 555, buffers[1]};
    alSourceQueueBuffers(id, 4, withUnknown);
    alSourceQueueBuffers(id, 1, &buffers[2]);
    int32_t queued = 0;
    alGetSourcei(id, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 3);
    // The first buffer queued becomes the current one and later ones line up behind it.
    EXPECT_EQ(Source(id)->currentBuffer->id, buffers[0]);
    alSourceStop(id);  // everything queued counts as processed
    uint32_t out[3] = {};
    alSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], buffers[0]);
    EXPECT_EQ(out[1], buffers[1]);
    // The current buffer is cleared although one buffer is still queued, so a null here does not
    // mean that the queue is empty.
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);
    int32_t processed = 0;
    alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(id, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(queued, 1);
    // Only one processed buffer remains, so a request for two is refused as a whole instead of
    // returning the one there is.
    alSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetSourcei(id, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1) << "a refused unqueue removes nothing";
}

TEST_F(AlLayerTest, BufferQueriesAndLoopPoints) {
    // 400 bytes of 8-bit stereo are 200 frames of 2 bytes, which at 100 Hz last 2 seconds. The
    // loop end starts out at that frame count.
    std::vector<uint8_t> stereo8(400, 128);
    const uint32_t buffer = NewBuffer(AL_FORMAT_STEREO8, stereo8.data(), 400, 100);
    int32_t value = 0;
    const std::pair<int32_t, int32_t> expected[] = {
        {AL_FREQUENCY, 100}, {AL_BITS, 8}, {AL_CHANNELS, 2}, {AL_SIZE, 400}};
    for (auto [parameter, want] : expected) {
        alGetBufferi(buffer, parameter, &value);
        EXPECT_EQ(value, want) << parameter;
    }
    const ALbuffer* record = Context_FindBuffer(context_, buffer);
    EXPECT_EQ(record->frameCount, 200u);
    EXPECT_EQ(record->loopEnd, 200u);
    // The record points into the caller's memory, so the vector has to outlive every use of the
    // buffer.
    EXPECT_EQ(record->data, stereo8.data()) << "the data is not copied";

    const uint32_t id = NewSource();
    // Loop points are set through the source but stored in the record of its attached buffer, so
    // the buffer must be attached before the rows run.
    alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
    struct Row {
        int32_t parameter;
        double seconds;
        uint32_t start, end;
    };
    // The rows build on each other, as each starts from the loop points the one before left. At
    // 100 Hz, 0.5 s becomes frame 50 and 1.0 s frame 100. An end of 0.3 s would be frame 30,
    // before the start at 50, so it becomes 51; a start of 1.9 s would be frame 190 and is pulled
    // back to 50. Once the end is 200 again, the same 1.9 s gives 190.
    const Row rows[] = {
        {AL_BUFFER_LOOP_START, 0.5, 50, 200},  {AL_BUFFER_LOOP_END, 1.0, 50, 100},
        {AL_BUFFER_LOOP_END, 0.0, 50, 200},   // 0 means the end
        {AL_BUFFER_LOOP_END, 0.3, 50, 51},    // never below loop start + 1
        {AL_BUFFER_LOOP_START, 1.9, 50, 51},  // pulled back to loop end - 1
        {AL_BUFFER_LOOP_END, 50.0, 50, 200},  // never past the frame count
        {AL_BUFFER_LOOP_START, 1.9, 190, 200}, {AL_BUFFER_LOOP_START, -3.0, 0, 200},
    };
    for (const Row& row : rows) {
        alSourced(id, row.parameter, row.seconds);
        EXPECT_EQ(record->loopStart, row.start) << row.seconds;
        EXPECT_EQ(record->loopEnd, row.end) << row.seconds;
    }
    EXPECT_TRUE(alIsBuffer(buffer));
    EXPECT_FALSE(alIsBuffer(0));
    // The buffer is still attached to the source at this point, and its id stops being valid all
    // the same.
    alDeleteBuffers(1, &buffer);
    EXPECT_FALSE(alIsBuffer(buffer));
}

TEST_F(AlLayerTest, ReleasedBufferFreesItsDataAndName) {
    // The block comes from MemoryManager because the layer frees it once the buffer is released
    // and deleted. Stack or vector data, as used in the other tests, must not be released this
    // way.
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(64, __FILE__, __LINE__, true));
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO8, data, 64, 8000);
    // The second name replaces the first.
    alBufferSetName(buffer, "step");
    alBufferSetName(buffer, "jump");
    EXPECT_STREQ(Context_FindBuffer(context_, buffer)->name, "jump");
    alBufferRelease(buffer);
    alDeleteBuffers(1, &buffer);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(data));
}

TEST_F(AlLayerTest, ListenerAndContextSettings) {
    // The first three numbers are the direction the listener faces and the last three its up
    // vector, so the final 1 ends up in listenerUp[2].
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_FLOAT_EQ(context_->listenerAt[0], 1.0f);
    EXPECT_FLOAT_EQ(context_->listenerUp[2], 1.0f);
    alListener3f(AL_VELOCITY, 4, 5, 6);
    EXPECT_FLOAT_EQ(context_->listenerVelocity[1], 5.0f);
    alListenerf(AL_GAIN, 0.5f);
    EXPECT_FLOAT_EQ(context_->listenerGain, 0.5f);
    // The context's mask of 6 overwrites the 1 set on the source, because starting playback
    // assigns the mask anew. A mask set before the play call is lost.
    alContextSetListenerMask(6);
    const uint32_t id = NewSource();
    alSourceSetListenerMask(id, 1);
    alSourcePlay(id);
    EXPECT_EQ(Source(id)->listenerMask, 6u) << "play takes the context's default mask";
}

TEST(AlcStrings, DeviceAndUnsupportedQueries) {
    ALCdevice_null device;
    // Unsupported queries answer with null and also print a message, so the console is captured to
    // check both.
    Console_BeginCapture();
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_STREQ(alcGetString(&device, ALC_DEVICE_SPECIFIER), "QBOpenAL Device");
    EXPECT_EQ(alcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(&device, 0x1234), nullptr);
    // Starts at -1 so that the 0 below proves the call wrote its output.
    int32_t samples = -1;
    alcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("does not support getting the name of a device"), std::string::npos);
    // 4660 is 0x1234 in decimal, the unknown parameter asked for above.
    EXPECT_NE(log.find("does not support parameter 4660"), std::string::npos);
}

TEST(AlcFormats, BytesAndChannelsTable) {
    struct Row {
        int32_t format, bytes, channels;
    };
    // The byte count is per sample of one channel, so the frame size is the product of both
    // columns: 2 times 6 is 12 bytes for AL_FORMAT_51CHN16. An unknown format gives 0 for both,
    // which a caller must rule out before dividing by the frame size.
    const Row rows[] = {{AL_FORMAT_MONO8, 1, 1},           {AL_FORMAT_STEREO16, 2, 2},
                        {AL_FORMAT_QUAD32, 4, 4},          {AL_FORMAT_51CHN16, 2, 6},
                        {AL_FORMAT_61CHN8, 1, 7},          {AL_FORMAT_71CHN32, 4, 8},
                        {AL_FORMAT_QUAD16_LOKI, 2, 4},     {AL_FORMAT_STEREO_FLOAT32, 4, 2},
                        {AL_FORMAT_MONO_DOUBLE_EXT, 8, 1}, {0x1234, 0, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(Format_BytesPerSample(row.format), row.bytes) << row.format;
        EXPECT_EQ(Format_Channels(row.format), row.channels) << row.format;
    }
}

}  // namespace

}  // namespace al_layer_test
