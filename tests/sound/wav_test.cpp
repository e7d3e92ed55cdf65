/*
 * Checks how WAV images in memory are parsed and turned into OpenAL buffers. Images come from
 * MakeWav, and some are then overwritten at fixed offsets to make them malformed. The parse tests
 * compare the reported format and data body with the spec behind the image; the load tests query
 * the buffer behind the returned id, where 0 means refusal, and check that a refusal leaves no
 * buffer and logs its reason. The offsets fit only a plain image: fmt chunk header at 12, its
 * 16-byte body at 20, data chunk header at 36, samples at 44.
 */
#include "sound/audio_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/console.h"
#include "datafile/wav_writer.h"
#include "sound_test_support.h"

namespace wav_test {

namespace {

using datafile::MakeWav;
using datafile::WavSpec;

// A frame is one 2-byte sample, so 4 frames give 8 data bytes; the other fields keep the WavSpec
// defaults.
WavSpec Pcm16Mono(int32_t frames) {
    WavSpec spec;
    spec.samples = datafile::WavRamp16(frames, 100);
    return spec;
}

// Writes the value little-endian, as RIFF sizes are stored: 9 at offset 40 becomes 09 00 00 00.
// The image is taken by value, so the caller's copy stays intact. Nothing checks the range: at + 4
// must not pass the end.
std::vector<uint8_t> Put32At(std::vector<uint8_t> image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return image;
}

TEST(WavParseTest, AcceptedLayouts) {
    struct Case {
        const char* what;
        WavSpec spec;
        int32_t channels, bits;
    };
    std::vector<Case> cases;
    cases.push_back({"plain 16-bit mono", Pcm16Mono(10), 1, 16});
    WavSpec lists = Pcm16Mono(10);
    lists.listBeforeFmt = true;
    lists.listBeforeData = true;
    cases.push_back({"LIST before fmt and before data, odd sized", lists, 1, 16});
    WavSpec extra = Pcm16Mono(10);
    extra.fmtExtra = 2;
    cases.push_back({"18-byte fmt chunk", extra, 1, 16});
    WavSpec stereo8;
    stereo8.channels = 2;
    stereo8.bitsPerSample = 8;
    stereo8.samples.assign(9 * 2, 128);
    stereo8.listBeforeData = true;
    // RIFF pads an odd-sized chunk to an even length, so a 1-byte body is followed by one pad
    // byte. A parser that skipped only the stated size would look for the data header one byte
    // early.
    stereo8.listSize = 1;
    cases.push_back({"8-bit stereo", stereo8, 2, 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = MakeWav(c.spec);
        WavInfo info;
        ASSERT_TRUE(WAV_Parse(image.data(), image.size(), &info));
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.sampleRate, 44100);
        // The sizes must match before memcmp, which would otherwise read past the shorter body.
        ASSERT_EQ(info.dataSize, c.spec.samples.size());
        EXPECT_EQ(std::memcmp(info.data, c.spec.samples.data(), info.dataSize), 0)
            << "the data body, not a pad";
    }
}

TEST(WavParseTest, RefusedImages) {
    WavSpec float32 = Pcm16Mono(4);
    float32.formatTag = 3;
    const std::vector<uint8_t> good = MakeWav(Pcm16Mono(4));
    std::vector<uint8_t> dataFirst = good;
    std::memcpy(dataFirst.data() + 12, "data", 4);  // the "fmt " chunk renamed: data comes first
    std::vector<uint8_t> noData = good;
    // Only the chunk id changes. Its size still fits, so the parser can step over the chunk and
    // reach the end without having found data.
    std::memcpy(noData.data() + 36, "junk", 4);
    std::vector<uint8_t> shortFmt = Put32At(good, 16, 14);
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'X';
    WavSpec rate0 = Pcm16Mono(4);
    rate0.sampleRate = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    // The good image holds 8 data bytes, so a stated size of 9 is too long by just one. The fmt
    // size 0xFFFFFFF0 tests for wraparound: added to the body offset 20 in 32 bits it gives 4,
    // which would look in range.
    const std::vector<Case> cases = {
        {"float format tag", MakeWav(float32)},
        {"data before fmt", dataFirst},
        {"no data chunk", noData},
        {"fmt shorter than 16", shortFmt},
        {"not WAVE", notWave},
        {"3 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
        {"data promises more than the image holds", Put32At(good, 40, 9)},
        {"fmt promises more than the image holds", Put32At(good, 16, 0xFFFFFFF0u)},
        {"cut inside the data chunk header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"sample rate 0", MakeWav(rate0)},
    };
    for (const Case& c : cases) {
        WavInfo info;
        EXPECT_FALSE(WAV_Parse(c.image.data(), c.image.size(), &info)) << c.what;
    }
}

using WavLoadTest = SoundContextTest;

TEST_F(WavLoadTest, BuffersGetTheFormatOfTheImage) {
    WavSpec stereo8;
    stereo8.channels = 2;
    stereo8.bitsPerSample = 8;
    stereo8.samples.assign(8, 200);
    WavSpec bits24 = Pcm16Mono(4);
    bits24.bitsPerSample = 24;
    // 12 bytes are 4 whole frames of 3 bytes, so the refusal comes from the sample depth and not
    // from a partial frame.
    bits24.samples.assign(12, 0);
    WavSpec mono16 = Pcm16Mono(6);
    // Differs from the default 44100, so a loader that ignored the image's rate would fail the
    // frequency check.
    mono16.sampleRate = 22050;
    struct Case {
        const char* what;
        WavSpec spec;
        int32_t bits;  // 0: refused
        int32_t channels;
    };
    const std::vector<Case> cases = {
        {"8-bit stereo", stereo8, 8, 2},
        {"16-bit mono", mono16, 16, 1},
        {"24-bit", bits24, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = MakeWav(c.spec);
        const uint32_t id = WAV_Load(image.data(), image.size(), "snd_test");
        if (c.bits == 0) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u);
        int32_t bits = 0, channels = 0, frequency = 0;
        alGetBufferi(id, AL_BITS, &bits);
        alGetBufferi(id, AL_CHANNELS, &channels);
        alGetBufferi(id, AL_FREQUENCY, &frequency);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(frequency, static_cast<int32_t>(c.spec.sampleRate));
    }
}

TEST_F(WavLoadTest, DataThatIsNotWholeFramesIsRefusedWithoutLeakingABuffer) {
    WavSpec odd = Pcm16Mono(3);
    odd.samples.push_back(7);  // 7 bytes of 16-bit samples, padded in the image
    const std::vector<uint8_t> image = MakeWav(odd);
    EXPECT_EQ(WAV_Load(image.data(), image.size(), "snd_test"), 0u);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // An empty list proves the deletion only because this test loads nothing else into the
    // context.
    EXPECT_EQ(context_->bufferHead, nullptr) << "the refused buffer is deleted";
}

TEST_F(WavLoadTest, RefusalsSayWhichSoundAndWhy) {
    const std::vector<uint8_t> good = MakeWav(Pcm16Mono(4));
    WavSpec bits24 = Pcm16Mono(4);
    bits24.bitsPerSample = 24;
    bits24.samples.assign(12, 0);
    WavSpec odd = Pcm16Mono(3);
    odd.samples.push_back(7);
    const struct {
        std::vector<uint8_t> image;
        const char* why;
    } kCases[] = {
        {Put32At(good, 40, 9), "chunk larger than the image"},            // the data size lies
        {Put32At(good, 16, 0xFFFFFFF0u), "chunk larger than the image"},  // the fmt size lies
        {MakeWav(bits24), "24 bits a sample"},
        {MakeWav(odd), "not whole frames"},
    };
    for (const auto& c : kCases) {
        Console_BeginCapture();
        // EXPECT, not ASSERT: an early return here would leave the console capture open.
        EXPECT_EQ(WAV_Load(c.image.data(), c.image.size(), "snd_door"), 0u) << c.why;
        const std::string log = Console_EndCapture();
        EXPECT_NE(log.find("Sound \"snd_door\": WAV refused: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
    }
}

}  // namespace

}  // namespace wav_test
