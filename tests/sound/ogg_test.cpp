/*
 * Tests the pieces that turn an Ogg Vorbis asset in memory into an OpenAL buffer: the read, seek
 * and tell callbacks over a byte range, the error texts, and the decoding of a whole sound. The
 * decode tests share a one-second mono fixture and are skipped without it. They cover an intact
 * stream, one with a page cut out, which still yields a shorter buffer, and data that can't be
 * opened, which yields buffer 0 and a console message.
 */
#include "sound/audio_ogg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code/console.h"
#include "sound/audio_sound.h"
#include "sound_asset_support.h"
#include "sound_test_support.h"

namespace ogg_test {

namespace {

TEST(OggMemoryCallbacksTest, ReadSeekAndTell) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OggMemorySource source{bytes, 10, 0};
    uint8_t out[16] = {};
    EXPECT_EQ(OggMemory_Read(out, 1, 4, &source), 4u);
    EXPECT_EQ(out[3], 3);
    // Asks for 2 x 4 = 8 bytes with 6 left. The result counts bytes, unlike fread, which would
    // return 3 whole items.
    EXPECT_EQ(OggMemory_Read(out, 2, 4, &source), 6u) << "only the bytes left";
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(OggMemory_Read(out, 1, 4, &source), 0u) << "at the end";

    struct Case {
        uint32_t from;
        int64_t offset;
        int origin;
        int result;
        uint32_t position;
    };
    // Origins 0, 1 and 2 are start, current position and end. An offset from the end counts
    // backwards: 3 from the end of 10 bytes is 7, where fseek would want -3. A target past the end
    // fails but leaves the position at 10; a target before the start or an unknown origin fails
    // and leaves it at 5.
    const Case cases[] = {
        {5, 2, 0, 0, 2},   {5, 2, 1, 0, 7},  {5, 3, 2, 0, 7},   {5, 10, 0, 0, 10}, {5, 11, 0, -1, 10},
        {5, 6, 1, -1, 10}, {5, 1, 3, -1, 5}, {5, -6, 1, -1, 5}, {5, 11, 2, -1, 5},
    };
    for (const Case& c : cases) {
        // Each row starts from its own position, because a failed seek may have moved the source.
        source.position = c.from;
        EXPECT_EQ(OggMemory_Seek(&source, c.offset, c.origin), c.result)
            << c.offset << " origin " << c.origin;
        EXPECT_EQ(OggMemory_Tell(&source), static_cast<long>(c.position))
            << c.offset << " origin " << c.origin;
    }
    EXPECT_EQ(OggMemory_Close(&source), 0);
}

TEST(OggErrorTextTest, KnownAndUnknownCodes) {
    // These two are OV_ENOTVORBIS and OV_ENOSEEK. Success, 0, has no text of its own, so the
    // function is useful only after a failure.
    EXPECT_STREQ(Vorbis_ErrorText(-132), "Bitstream/page/packet is not Vorbis data.");
    EXPECT_STREQ(Vorbis_ErrorText(-138), "Bitstream is not seekable.");
    EXPECT_STREQ(Vorbis_ErrorText(-2), "Unknown return/error code.");
    EXPECT_STREQ(Vorbis_ErrorText(0), "Unknown return/error code.");
}

class OggDecodeTest : public SoundContextTest {
protected:
    void SetUp() override {
        SoundContextTest::SetUp();
        mono_ = OggFixture("mono_44100.ogg");
        // A skip in SetUp also keeps the test body from running, so the tests can cut up mono_
        // without checking that it has data.
        if (mono_.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    }

    static std::unique_ptr<cAudio_Sound> Sound(const std::vector<uint8_t>& bytes) {
        auto sound = std::make_unique<cAudio_Sound>();
        sound->name = "tone";
        sound->compressed = true;
        // Only the pointer is stored: the vector passed in must outlive the decoding.
        sound->compressedData = bytes.data();
        sound->compressedSize = static_cast<uint32_t>(bytes.size());
        return sound;
    }
    static int32_t BufferSize(uint32_t id) {
        // -1 is no possible buffer size, so a query that writes nothing can't pass for an empty
        // buffer.
        int32_t size = -1;
        alGetBufferi(id, AL_SIZE, &size);
        return size;
    }

    std::vector<uint8_t> mono_;
};

TEST_F(OggDecodeTest, MonoSoundDecodesWhole) {
    OggStreamInfo info;
    ASSERT_TRUE(Ogg_ReadInfo(mono_.data(), static_cast<uint32_t>(mono_.size()), &info));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.totalFrames, 44100);
    EXPECT_FLOAT_EQ(info.duration, 1.0f);

    auto sound = Sound(mono_);
    const uint32_t id = DecompressOgg(nullptr, sound.get());
    ASSERT_NE(id, 0u);
    // 44,100 frames x 1 channel x 2 bytes per 16-bit sample.
    EXPECT_EQ(BufferSize(id), 88200);
    int32_t frequency = 0;
    alGetBufferi(id, AL_FREQUENCY, &frequency);
    EXPECT_EQ(frequency, 44100);
    sound->alBuffer = static_cast<int32_t>(id);  // the sound deletes it, with its samples

    COggAudio_GetSoundInfo(sound.get());
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_FLOAT_EQ(sound->length, 1.0f);
}

// The start offsets of the Ogg pages of a well-formed stream.
std::vector<size_t> PageStarts(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        starts.push_back(at);
        // An Ogg page has a 27-byte header whose last byte is the number of segments, then one
        // length byte per segment, then the data. Two segments of 255 and 45 bytes give 27 + 2 +
        // 300 = 329. The table is read without a bounds check, hence the need for a well-formed
        // stream.
        const uint8_t segments = bytes[at + 26];
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += bytes[at + 27 + i];
        at += size;
    }
    return starts;
}

TEST_F(OggDecodeTest, StreamThatBreaksOffKeepsWhatDecoded) {
    // Drop an audio page from the middle: the last page still promises 44,100 frames, the
    // decoder reports the hole and the buffer keeps the samples before it.
    const std::vector<size_t> pages = PageStarts(mono_);
    // More than 6 pages put the dropped one at index 3 or later, away from the beginning of the
    // stream and with a page after it to carry on from.
    ASSERT_GT(pages.size(), 6u);
    const size_t drop = pages.size() / 2;
    std::vector<uint8_t> holed(mono_.begin(), mono_.begin() + static_cast<ptrdiff_t>(pages[drop]));
    holed.insert(holed.end(), mono_.begin() + static_cast<ptrdiff_t>(pages[drop + 1]), mono_.end());
    auto sound = Sound(holed);
    Console_BeginCapture();
    const uint32_t id = DecompressOgg(nullptr, sound.get());
    const std::string log = Console_EndCapture();
    ASSERT_NE(id, 0u) << log;
    sound->alBuffer = static_cast<int32_t>(id);
    // -3 is OV_HOLE, Vorbis' code for missing data. It ends the decoding but does not discard the
    // buffer.
    EXPECT_NE(log.find("ov_read error: -3"), std::string::npos) << log;
    EXPECT_NE(log.find("Ogg unexpected decompressed size: "), std::string::npos) << log;
    EXPECT_NE(log.find("(expected: 88200)"), std::string::npos) << log;
    EXPECT_GT(BufferSize(id), 0);
    EXPECT_LT(BufferSize(id), 88200);
}

TEST_F(OggDecodeTest, GarbageIsAnOpenErrorNotACrash) {
    std::vector<uint8_t> garbage(4000, 0x5a);
    // The first 200 bytes of the real stream begin correctly but break off, so opening must fail
    // here as it does for bytes that were never Ogg.
    std::vector<uint8_t> headerOnly(mono_.begin(), mono_.begin() + 200);
    for (const auto* bytes : {&garbage, &headerOnly}) {
        auto sound = Sound(*bytes);
        Console_BeginCapture();
        EXPECT_EQ(DecompressOgg(nullptr, sound.get()), 0u);
        const std::string log = Console_EndCapture();
        EXPECT_NE(log.find("opening ogg stream for tone"), std::string::npos) << log;
        OggStreamInfo info;
        EXPECT_FALSE(Ogg_ReadInfo(bytes->data(), static_cast<uint32_t>(bytes->size()), &info));
    }
    // A sound with no compressed data set gives buffer 0 as well.
    cAudio_Sound empty;
    EXPECT_EQ(DecompressOgg(nullptr, &empty), 0u);
}

}  // namespace

}  // namespace ogg_test
