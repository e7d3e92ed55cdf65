/*
 * Checks the spatial part of the mixer, from distance and direction to the gain of an output
 * channel. The first tests call the building blocks directly: attenuation, the panning index,
 * vector normalising, and the speaker tables that Device_ReadConfig derives from a device format.
 * The SpatialTest cases then set source and listener attributes and let Mixer_MixSource combine
 * those blocks into SourceGains, which holds channel gains and a pitch factor. Nothing is
 * rendered, so the expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code/console.h"
#include "sound_test_support.h"

namespace spatial_test {

namespace {

using SpatialTest = SoundContextTest;

TEST(SpatialAttenuation, DistanceModelTable) {
    struct Row {
        int32_t model;
        float distance, reference, maximum, rolloff, expected;
    };
    // With the inverse model the gain is reference / (reference + rolloff x (distance -
    // reference)): at 4 it is 1 / (1 + 3) = 0.25, and at 0.5 it is 1 / 0.5 = 2. The clamped forms
    // first bring the distance between reference and maximum, so 40 counts as 10 and gives 0.1.
    // Distances that make a formula meaningless, and unknown model numbers, give a gain of 1.
    const Row rows[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1, 10, 1, 1.0f},
        {AL_INVERSE_DISTANCE_CLAMPED, 4, 1, 10, 1, 0.25f},
        {AL_INVERSE_DISTANCE_CLAMPED, 40, 1, 10, 1, 0.1f},
        {AL_INVERSE_DISTANCE_CLAMPED, 4, 20, 10, 1, 1.0f},  // reference above maximum
        {AL_INVERSE_DISTANCE, 0.5f, 1, 10, 1, 2.0f},
        {AL_INVERSE_DISTANCE, 40, 1, 10, 1, 0.025f},
        {AL_INVERSE_DISTANCE, 4, 0, 10, 1, 1.0f},  // no reference distance
        {AL_LINEAR_DISTANCE, 4, 1, 10, 1, 1.0f - 3.0f / 9.0f},
        {AL_LINEAR_DISTANCE, 7, 5, 5, 1, 1.0f},  // reference equal to maximum
        {AL_LINEAR_DISTANCE_CLAMPED, 0.5f, 1, 10, 1, 1.0f},
        {AL_LINEAR_DISTANCE_CLAMPED, 40, 1, 10, 1, 0.0f},
        {AL_EXPONENT_DISTANCE, 4, 1, 10, 2, 1.0f / 16.0f},
        {AL_EXPONENT_DISTANCE_CLAMPED, 40, 1, 10, 1, 0.1f},
        {AL_INVERSE_DISTANCE_FADED, 10, 1, 10, 1, 0.0f},  // the fade is 0 ^ 1 at the maximum
        {AL_INVERSE_DISTANCE_FADED, 1, 1, 10, 1, 1.0f},
        {AL_INVERSE_DISTANCE_FADED, 4, 10, 10, 1, 1.0f},  // reference not below maximum
        {AL_EXPONENT_DISTANCE_FADED, 10, 1, 10, 1, 0.0f},
        {AL_NONE, 100, 1, 10, 1, 1.0f},
        {0x1234, 100, 1, 10, 1, 1.0f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(Spatial_Attenuation(row.model, row.distance, row.reference, row.maximum, row.rolloff),
                    row.expected, 1e-6f)
            << std::hex << row.model << std::dec << " at " << row.distance;
    }
    // Halfway with the inverse fade: (1 / 5.5) x (4.5 / 9) ^ (5.5 / 10).
    EXPECT_NEAR(Spatial_Attenuation(AL_INVERSE_DISTANCE_FADED, 5.5f, 1, 10, 1),
                (1.0 / 5.5) * std::pow(0.5, 0.55), 1e-6);
}

TEST(SpatialPanning, LookUpIndexDirections) {
    // The arguments are the forward and the right component. A full turn has 512 entries, running
    // clockwise from straight ahead, so 45 degrees are 64 entries and 45 degrees to the left wrap
    // round to 512 - 64 = 448. A vector without direction counts as ahead.
    EXPECT_EQ(Panning_LUTIndex(1, 0), 0);     // ahead
    EXPECT_EQ(Panning_LUTIndex(0, 1), 128);   // right
    EXPECT_EQ(Panning_LUTIndex(-1, 0), 256);  // behind
    EXPECT_EQ(Panning_LUTIndex(0, -1), 384);  // left
    EXPECT_EQ(Panning_LUTIndex(1, 1), 64);
    EXPECT_EQ(Panning_LUTIndex(1, -1), 448);
    EXPECT_EQ(Panning_LUTIndex(0, 0), 0);
}

TEST(SpatialPanning, NormaliseLeavesZeroVectors) {
    float v[3] = {3, 0, 4};
    // The return value is the factor applied, 1 / length: (3, 0, 4) has length 5, so it is 0.2 and
    // the 4 becomes 0.8. A zero vector returns 0 and stays as it is, which avoids a division by
    // zero.
    EXPECT_FLOAT_EQ(Vec3_Normalise(v), 0.2f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float zero[3] = {0, 0, 0};
    EXPECT_EQ(Vec3_Normalise(zero), 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
}

TEST(SpeakerLayout, TablesPerFormat) {
    // The format is the input: Device_ReadConfig derives the channel count, the speaker order and
    // the panning table from it. The table is indexed by direction first and by speaker second.
    ALCdevice_null stereo;
    stereo.format = AL_FORMAT_STEREO16;
    Device_ReadConfig(&stereo);
    EXPECT_EQ(stereo.outputChannels, 2);
    // Entry 128 (right) reaches the front-right speaker through the pair across the back.
    EXPECT_FLOAT_EQ(stereo.panningTable[128][Speaker_FrontRight], 1.0f);
    EXPECT_NEAR(stereo.panningTable[128][Speaker_FrontLeft], 0.0f, 1e-6f);
    // Straight ahead lies midway between the two speakers. Each gets the square root of one half,
    // so the squares add up to 1 and the power stays the same.
    EXPECT_NEAR(stereo.panningTable[0][Speaker_FrontLeft], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(stereo.panningTable[384][Speaker_FrontLeft], 1.0f, 1e-6f);

    ALCdevice_null mono;
    mono.format = AL_FORMAT_MONO_FLOAT32;
    Device_ReadConfig(&mono);
    EXPECT_EQ(mono.outputChannels, 1);
    // A single speaker takes the full gain whatever the direction.
    for (int j : {0, 100, 300, 511}) EXPECT_FLOAT_EQ(mono.panningTable[j][Speaker_FrontCenter], 1.0f);

    ALCdevice_null surround;
    surround.format = AL_FORMAT_51CHN16;
    Device_ReadConfig(&surround);
    EXPECT_EQ(surround.outputChannels, 6);
    // The position in this array is the output channel, so channel 2 is the center and channel 3
    // the LFE. The gain indexes in the 5.1 test further down rely on this order.
    const int32_t order[6] = {Speaker_FrontLeft, Speaker_FrontRight, Speaker_FrontCenter,
                              Speaker_LFE,       Speaker_BackLeft,   Speaker_BackRight};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(surround.speakerOrder[i], order[i]);
    EXPECT_FLOAT_EQ(surround.panningTable[0][Speaker_FrontCenter], 1.0f);
    // The LFE has no direction and therefore no share in the table; the mixer has to supply its
    // gain separately.
    for (int j = 0; j < kPanningEntries; ++j) EXPECT_EQ(surround.panningTable[j][Speaker_LFE], 0.0f);

    ALCdevice_null doubles;
    doubles.format = AL_FORMAT_STEREO_DOUBLE_EXT;
    // Set by hand before the call, to show that the count survives when the format brings no
    // layout.
    doubles.outputChannels = 3;
    Device_ReadConfig(&doubles);
    EXPECT_EQ(doubles.outputChannels, 3) << "a format without a layout keeps the device's count";
    EXPECT_EQ(doubles.panningTable[128][1], 0.0f);
}

TEST(SpeakerLayout, LayoutOptionMovesAndSortsSpeakers) {
    // The string mixes blanks, an empty item, an unknown name, an angle out of range and a name
    // without a value. The two good items must still take effect, and their degrees are stored as
    // radians: 60 becomes 1.0471976.
    AudioConfig_Set("layout", " fl = -60,, fr=60, xx=3, bl=200, front-center");
    float angles[2] = {-1.5707964f, 1.5707964f};
    int32_t order[2] = {Speaker_FrontLeft, Speaker_FrontRight};
    Console_BeginCapture();
    Speaker_ParseLayout("layout", angles, order, 2);
    const std::string log = Console_EndCapture();
    // The option is shared configuration, so it is emptied again before another device or test
    // reads it.
    AudioConfig_Set("layout", "");
    EXPECT_NEAR(angles[0], -1.0471976f, 1e-6f);
    EXPECT_NEAR(angles[1], 1.0471976f, 1e-6f);
    EXPECT_NE(log.find("Unknown speaker for layout: \"xx\""), std::string::npos);
    EXPECT_NE(log.find("Invalid angle for speaker \"bl\": 200"), std::string::npos);

    // With the right speaker at -90 degrees and the left at 90, the ascending sort swaps the two
    // entries of the order array.
    AudioConfig_Set("layout", "fl=90,fr=-90");
    Speaker_ParseLayout("layout", angles, order, 2);
    AudioConfig_Set("layout", "");
    EXPECT_EQ(order[0], Speaker_FrontRight) << "sorted by angle";
    EXPECT_EQ(order[1], Speaker_FrontLeft);

    // Deliberately out of order: a sort would put -5 first.
    float untouched[2] = {5, -5};
    Speaker_ParseLayout("layout", untouched, order, 2);
    EXPECT_EQ(untouched[0], 5.0f) << "the empty default neither changes nor sorts";
}

TEST_F(SpatialTest, SourceAtTheListenerIsSpreadEvenly) {
    const uint32_t id = NewSource();
    SourceGains gains;
    // Source and listener are both at the origin, so there is no direction to pan by. The gain is
    // shared as 1 / sqrt(2) on each side, which keeps the total power at 1.
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    EXPECT_NEAR(gains.gains[0], 0.70710677f, 1e-6f);
    EXPECT_NEAR(gains.gains[1], 0.70710677f, 1e-6f);
    EXPECT_FLOAT_EQ(gains.pitchFactor, 1.0f);
}

TEST_F(SpatialTest, SourceToTheRightReachesOnlyFrontRight) {
    const uint32_t id = NewSource();
    alSource3f(id, AL_POSITION, 5, 0, 0);
    SourceGains gains;
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    // Distance 5 with the default inverse clamped model: 1 / 5.
    EXPECT_NEAR(gains.gains[1], 0.2f, 1e-6f);
    EXPECT_NEAR(gains.gains[0], 0.0f, 1e-6f);
    // Turning the listener to face +x puts the source straight ahead.
    const float orientation[6] = {1, 0, 0, 0, 1, 0};
    // The six values are the forward vector followed by the up vector. The default listener looks
    // along -z, which is why +x was to the right before.
    alListenerfv(AL_ORIENTATION, orientation);
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    EXPECT_NEAR(gains.gains[0], gains.gains[1], 1e-6f);
}

TEST_F(SpatialTest, GainLimitsConeListenerGainAndUnspatialised) {
    const uint32_t id = NewSource();
    alSource3f(id, AL_POSITION, 0, 0, -50);
    alSourcef(id, AL_MIN_GAIN, 0.6f);
    alSourcef(id, AL_MAX_GAIN, 0.3f);
    alListenerf(AL_GAIN, 0.5f);
    alSourcei(id, AL_SOURCE_UNSPATIALISED, 1);
    SourceGains gains;
    // The source gain of 1 is cut to the maximum 0.3, raised to the minimum 0.6 and multiplied by
    // the listener gain: 0.6 x 0.5 = 0.3. Both channels get it whole, since an unspatialised
    // source is not panned; channel 2 does not exist on a stereo device and stays 0.
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    EXPECT_FLOAT_EQ(gains.gains[0], 0.3f) << "the minimum wins over the maximum, then the listener gain";
    EXPECT_FLOAT_EQ(gains.gains[1], 0.3f);
    EXPECT_EQ(gains.gains[2], 0.0f);

    // A cone facing away: the source points along -z while the listener is at +z from it.
    alSourcei(id, AL_SOURCE_UNSPATIALISED, 0);
    alSourcef(id, AL_MIN_GAIN, 0.0f);
    alSourcef(id, AL_MAX_GAIN, 1.0f);
    // The distance of 50 is now below the reference distance, so attenuation is 1 and only the
    // cone and the listener gain are left to measure.
    alSourcef(id, AL_REFERENCE_DISTANCE, 100.0f);
    alSource3f(id, AL_DIRECTION, 0, 0, -1);
    alSourcef(id, AL_CONE_INNER_ANGLE, 30.0f);
    // Cone angles are full widths, so the outer cone ends 45 degrees from the axis. The listener
    // is 180 degrees off it and gets the outer gain; once the source is turned round, the listener
    // is on the axis and the cone has no effect.
    alSourcef(id, AL_CONE_OUTER_ANGLE, 90.0f);
    alSourcef(id, AL_CONE_OUTER_GAIN, 0.25f);
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, false);
    EXPECT_FLOAT_EQ(gains.gains[0], 0.25f * 0.5f);
    alSource3f(id, AL_DIRECTION, 0, 0, 1);
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, false);
    EXPECT_FLOAT_EQ(gains.gains[0], 0.5f);
}

TEST_F(SpatialTest, DopplerShiftAndItsPullBack) {
    const uint32_t id = NewSource();
    alSource3f(id, AL_POSITION, 0, 0, -10);
    alSource3f(id, AL_VELOCITY, 0, 0, 34.33f);  // toward the listener at a tenth of sound speed
    SourceGains gains;
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    // The divisor is the speed of sound less the approach speed: 343.3 / 308.97 is about 1.11.
    EXPECT_NEAR(gains.pitchFactor, 343.3f / (343.3f - 34.33f), 1e-5f);
    alSource3f(id, AL_VELOCITY, 0, 0, 343.3f);  // at the speed of sound: pulled back
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    EXPECT_TRUE(std::isfinite(gains.pitchFactor));
    // The plain formula would divide by 0 here. The expected factor matches a divisor held at
    // about 1.
    EXPECT_NEAR(gains.pitchFactor, 343.3f, 0.05f);
    // A factor of 0 switches the shift off, although the source still has its velocity.
    alSourcef(id, AL_DOPPLER_FACTOR, 0.0f);
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &gains, true);
    EXPECT_FLOAT_EQ(gains.pitchFactor, 1.0f);
}

TEST_F(SpatialTest, LfeTakesTheDryGainFromEveryDirection) {
    // This replaces the device and the context, so the source must be created afterwards.
    UseDevice(AL_FORMAT_51CHN32, 48000);
    const uint32_t id = NewSource();
    alSourcef(id, AL_REFERENCE_DISTANCE, 1000.0f);  // no attenuation within the room
    // Ahead, right, behind, and left behind.
    const float positions[4][3] = {{0, 0, -5}, {5, 0, 0}, {0, 0, 5}, {-3, 0, 1}};
    for (const auto& at : positions) {
        alSource3f(id, AL_POSITION, at[0], at[1], at[2]);
        SourceGains gains;
        Mixer_MixSource(Source(id), context_, device_.get(), 0.8f, &gains, true);
        // Channel 3 is the LFE. Its table entries are 0, so the 0.8 can only come from the gain
        // passed in, not from panning.
        EXPECT_FLOAT_EQ(gains.gains[3], 0.8f);
    }
    // Straight ahead and close: front-center takes most of it.
    alSourcef(id, AL_REFERENCE_DISTANCE, 1.0f);
    alSource3f(id, AL_POSITION, 0, 0, -5);
    SourceGains ahead;
    Mixer_MixSource(Source(id), context_, device_.get(), 1.0f, &ahead, true);
    // The distance is 5 and the reference 1, so the gain is 1 / 5, and the center speaker gets the
    // whole of it.
    EXPECT_NEAR(ahead.gains[2], 0.2f, 1e-6f);
    EXPECT_NEAR(ahead.gains[0], 0.0f, 1e-6f);
}

}  // namespace

}  // namespace spatial_test
