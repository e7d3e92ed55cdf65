/*
 * Follows captured audio from raw device packets to 16 kHz mono 16-bit samples. The first tests
 * call the converter alone, with packets of different layouts. The others go through the capture
 * calls on manual devices, in the order they need: enumerate, open, start, push packets, read
 * samples.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/console.h"
#include "host/audio_capture.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/capture_convert.h"

namespace capture_test {

namespace {

TEST(CaptureConvert, FortyEightKilohertzFloatKeepsEveryThirdSample) {
    // The step is the input rate over 16000, with 16384 standing for one: 48000 / 16000 = 3, and 3
    // * 16384 = 49152.
    EXPECT_EQ(Capture_Step(48000), 49152u);
    std::vector<float> in(480);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 1000.0f;
    int16_t out[kCaptureMaxOutput];
    bool handled = false;
    const int32_t count =
        Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(in.data()), 480, 1, 32, 48000, out, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(count, 160);
    // Samples are picked, not averaged: output 77 is input 231, scaled by 32767 and cut to an
    // integer.
    for (int k : {0, 1, 77, 159})
        EXPECT_EQ(out[k], static_cast<int16_t>(in[static_cast<size_t>(3 * k)] * 32767.0f));
}

TEST(CaptureConvert, LayoutsTable) {
    int16_t out[kCaptureMaxOutput];
    bool handled = false;
    // Stereo float at 16 kHz: the mean of both sides.
    const float stereo[4] = {0.5f, 0.25f, -1.0f, -1.0f};
    EXPECT_EQ(Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(stereo), 2, 2, 32, 16000, out, &handled),
              2);
    // (16383.5 + 8191.75) * 0.5 = 12287.625, which is cut to 12287.
    EXPECT_EQ(out[0], static_cast<int16_t>((0.5f * 32767 + 0.25f * 32767) * 0.5f));
    // Scaling by 32767 makes -1.0 come out as -32767; only louder input, as below, reaches -32768.
    EXPECT_EQ(out[1], -32767);
    // Mono 16-bit is copied as it is.
    const int16_t words[3] = {1, -2, 3};
    EXPECT_EQ(Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(words), 3, 1, 16, 16000, out, &handled),
              3);
    EXPECT_EQ(out[1], -2);
    // Beyond full scale stays within 16 bits; no data is silence.
    const float loud[2] = {1.5f, -2.0f};
    EXPECT_EQ(Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(loud), 2, 1, 32, 16000, out, &handled),
              2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(Capture_ConvertPacket(nullptr, 4, 2, 32, 16000, out, &handled), 4);
    EXPECT_EQ(out[3], 0);
    // More than 2,048 outputs drop the packet; an unknown layout is not handled.
    std::vector<float> big(3000, 0.1f);
    // At 16 kHz each input gives one output, so 3000 is over the limit. Both this and the
    // three-channel packet return 0, and only the handled flag tells them apart.
    EXPECT_EQ(Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(big.data()), 3000, 1, 32, 16000, out,
                                    &handled),
              0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(
        Capture_ConvertPacket(reinterpret_cast<const uint8_t*>(big.data()), 10, 3, 32, 16000, out, &handled),
        0);
    EXPECT_FALSE(handled);
}

class CaptureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostAudioFormat format;
        format.frequency = 48000;
        format.channels = 2;
        format.sample = HostAudioSample::F32;
        HostAudio_UseManualCapture(true, {"Mic A", "Mic B"}, format);
    }
    void TearDown() override {
        HostAudio_UseManualCapture(false, {}, HostAudioFormat{});
        Capture_ReleaseAll();
    }
};

TEST_F(CaptureDeviceTest, EnumeratesOpensAndRecordsSixteenKilohertzMono) {
    EXPECT_EQ(alcCaptureOpenDevice("Mic A", 0, 0, 0), nullptr) << "nothing opens before an enumeration";
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    // Each name ends with a zero byte and an empty name ends the list, so the strings are built
    // with explicit lengths to compare the zeros too.
    EXPECT_EQ(std::string(list, 14), std::string("Mic A\0Mic B\0\0", 13) + '\0');
    Console_BeginCapture();
    EXPECT_EQ(alcCaptureOpenDevice("Mic C", 44100, AL_FORMAT_MONO16, 1), nullptr);
    EXPECT_NE(Console_EndCapture().find("could not find device Mic C"), std::string::npos);

    // 44100 is asked for, but the sample counts below show that 16 kHz is recorded.
    ALCdevice_struct* device = alcCaptureOpenDevice("Mic B", 44100, AL_FORMAT_MONO16, 1);
    ASSERT_NE(device, nullptr);
    int32_t samples = -1;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
    EXPECT_EQ(samples, 0);

    std::vector<float> packet(2 * 480);
    for (size_t i = 0; i < 480; ++i) packet[2 * i] = packet[2 * i + 1] = static_cast<float>(i) / 480.0f;
    // Opened but not started: the packet is recorded as silence.
    ASSERT_TRUE(HostAudio_ManualCapturePush(packet.data(), 480));
    alcCaptureStart(device);
    ASSERT_TRUE(HostAudio_ManualCapturePush(packet.data(), 480));
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
    // Each packet of 480 frames gives 160 samples, and the one pushed before the start counts as
    // well.
    EXPECT_EQ(samples, 320);
    std::vector<int16_t> read(400, 99);
    // 400 samples are requested but only 320 are waiting, so 640 bytes are written and the rest of
    // the array keeps its 99.
    EXPECT_EQ(alcCaptureSamples(device, read.data(), 400), 640) << "bytes copied";
    EXPECT_EQ(read[159], 0);
    // Sample 10 of the second packet comes from frame 30. Both sides are equal, so their mean is
    // 0.0625 * 32767, cut to 2047.
    EXPECT_EQ(read[160 + 10], static_cast<int16_t>((30.0f / 480 * 32767 + 30.0f / 480 * 32767) * 0.5f));
    EXPECT_EQ(read[320], 99);

    EXPECT_TRUE(alcCaptureCloseDevice(device));
    EXPECT_FALSE(HostAudio_ManualCapturePush(packet.data(), 480)) << "a closed device takes no packets";
}

TEST_F(CaptureDeviceTest, ListWithoutRoomEndsTheEnumeration) {
    HostAudioFormat format;
    format.frequency = 16000;
    format.channels = 1;
    // "first" and one long name take 6 + 601 = 607 bytes with their zeros. The second long name
    // does not fit, and "last" is not listed after it although it is short.
    const std::string longName(600, 'x');
    HostAudio_UseManualCapture(true, {"first", longName, longName, "last"}, format);
    Console_BeginCapture();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    EXPECT_NE(Console_EndCapture().find("out of space for device string 2"), std::string::npos);
    EXPECT_STREQ(list, "first");
    // Skips "first" and its zero byte to reach the second name.
    EXPECT_EQ(std::strlen(list + 6), 600u);
    EXPECT_EQ(list[6 + 601], '\0') << "the list still ends with an empty name";
}

}  // namespace

}  // namespace capture_test
