// The music wrapper library through its exports, as the runner's extension calls reach them:
// handles, volume, pitch, effects, streams played, looped, stopped and unloaded, and every
// refusal answering 0. What a channel plays is read back from the library's mix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../host/scoped_env.h"
#include "fmodkws_handshake.h"
#include "host/library.h"

namespace fmodkws_library_exports_test {

namespace {

namespace fs = std::filesystem;

using Fn0 = double (*)();
using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);
using Fn3 = double (*)(double, double, double);
using TextFn = const char* (*)();
using LoadFn = double (*)(const char*);
using RenderFn = int (*)(float*, int);

// Each test starts with the library opened, created and initialised for eight channels, and calls
// its exports by name. What a channel plays is judged by pulling the mix through Render and
// measuring it with Peak and Frequency, so time in these tests advances by the seconds rendered,
// not by the clock.
class FmodkwsLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path folder = fs::absolute(FMODKWS_LIBRARY_DIR);
        const auto path = Host_LibraryResolveInFolder(folder.c_str(), "libFMODKWS.so");
        ASSERT_TRUE(path.has_value()) << folder;
        std::string error;
        library_ = Host_LibraryOpen(path->c_str(), &error);
        ASSERT_NE(library_, nullptr) << error;
        // Create has to come before Initialize, which answers 0 on a system that was not created.
        ASSERT_EQ(F<Fn0>("FMODKWS_Sys_Create")(), 1);
        ASSERT_EQ(F<Fn1>("FMODKWS_Sys_Initialize")(8), 1);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the library may never
        // have been opened.
        if (library_ == nullptr) return;
        // Sys_Close is code inside the library, so it must run before the library is closed.
        F<Fn0>("FMODKWS_Sys_Close")();
        Host_LibraryClose(library_);
    }

    // T must be the export's exact signature, for example Fn2 for two doubles giving a double; the
    // cast cannot check it. The entry is looked up again on each call, so nothing outlives
    // library_.
    template <typename T>
    T F(const char* name) {
        void* entry = Host_LibrarySymbol(library_, name);
        EXPECT_NE(entry, nullptr) << name;
        return reinterpret_cast<T>(entry);
    }

    double Channel() { return F<Fn0>("FMODKWS_Chan_CreateChannel")(); }
    double Load(const std::string& path) { return F<LoadFn>("FMODKWS_Snd_LoadStream")(path.c_str()); }
    double Play(double sound, double channel) { return F<Fn2>("FMODKWS_Snd_PlaySound")(sound, channel); }

    // The next seconds of the mix, left side only.
    std::vector<float> Render(double seconds) {
        // A request for zero frames is used just to learn the sample rate; the two floats give it
        // a valid buffer. The second call fills interleaved left and right samples, so frame i has
        // its left sample at 2 * i. At a rate of 44100, half a second is 22050 frames in 44100
        // floats. Tests also call this and drop the result to move playback forward.
        std::vector<float> probe(2);
        rate_ = F<RenderFn>("FMODKWS_Test_Render")(probe.data(), 0);
        EXPECT_GT(rate_, 0);
        const int frames = static_cast<int>(seconds * rate_);
        std::vector<float> stereo(2 * static_cast<size_t>(frames));
        F<RenderFn>("FMODKWS_Test_Render")(stereo.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = stereo[2 * static_cast<size_t>(i)];
        return left;
    }
    // Takes the largest absolute sample, and gives 0 for an empty block. A result of exactly 0
    // therefore means complete silence.
    static float Peak(const std::vector<float>& samples) {
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // The tone's frequency from its rising zero crossings.
    double Frequency(const std::vector<float>& samples) const {
        // A cycle has one step from below zero to zero or above. 440 Hz over 0.2 seconds gives
        // about 88 of them, and 88 divided by 0.2 is 440. One crossing more or less at the block's
        // edges shifts that by 5 Hz, which the callers' tolerances allow for. Render must have run
        // first, as it sets rate_.
        int rising = 0;
        for (size_t i = 1; i < samples.size(); ++i) rising += samples[i - 1] < 0 && samples[i] >= 0;
        return rising * static_cast<double>(rate_) / static_cast<double>(samples.size());
    }

    // Set when the fixture is constructed, thus before SetUp opens the library. SDL's dummy driver
    // needs no sound device.
    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    HostLibrary library_ = nullptr;
    int rate_ = 0;
    // One second of a 440 Hz tone at half scale, mono, 44.1 kHz.
    const std::string tone_ = FMODKWS_OGG_FIXTURE;
};

TEST_F(FmodkwsLibrary, HandshakeIsTheSharedText) {
    EXPECT_STREQ(F<TextFn>("FMODKWS_Util_Handshake")(), kFmodkwsHandshake);
}

TEST_F(FmodkwsLibrary, ChannelsKeepVolumeAndPitchAndRefuseWhatTheyDidNotGive) {
    const double channel = Channel();
    ASSERT_NE(channel, 0);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Volume")(channel), 1);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Pitch")(channel), 1);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Volume")(channel, 0.25), 1);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Volume")(channel), 0.25);
    // A negative volume is accepted and stored as 0, while a NaN pitch below is refused and leaves
    // the old 1.5 in place.
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Volume")(channel, -3), 1);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Volume")(channel), 0);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Pitch")(channel, 1.5), 1);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Pitch")(channel), 1.5);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Pitch")(channel, std::nan("")), 0);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Pitch")(channel), 1.5);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Handles are doubles, so the refused values include fractions and NaN as well as numbers that
    // were never given out. For Get_Volume the 0 here means refusal, though it is also what a
    // silenced channel answers.
    for (double bad : {0.0, -1.0, channel + 0.5, channel + 1000, nan, -4.0}) {
        EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Volume")(bad), 0) << bad;
        EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Volume")(bad, 1), 0) << bad;
        EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Pitch")(bad), 0) << bad;
        EXPECT_EQ(F<Fn1>("FMODKWS_Chan_StopChannel")(bad), 0) << bad;
        EXPECT_EQ(F<Fn1>("FMODKWS_Chan_RemoveChannel")(bad), 0) << bad;
        EXPECT_EQ(F<Fn1>("FMODKWS_Snd_Unload")(bad), 0) << bad;
        // The channel is a good one here, so the refusal comes from the sound handle alone.
        EXPECT_EQ(F<Fn2>("FMODKWS_Snd_PlaySound")(bad, channel), 0) << bad;
        EXPECT_EQ(F<Fn3>("FMODKWS_Snd_Set_LoopMode")(bad, 1, -1), 0) << bad;
    }

    // Initialise's number caps the channels: seven more, then none.
    for (int i = 0; i < 7; ++i) EXPECT_NE(Channel(), 0) << i;
    EXPECT_EQ(Channel(), 0);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_RemoveChannel")(channel), 1);
    // The removed handle is dead at once, and its place under the cap of eight is free for the
    // next channel.
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Set_Volume")(channel, 1), 0);
    EXPECT_NE(Channel(), 0);
}

TEST_F(FmodkwsLibrary, EffectsAreKeptButChangeNothing) {
    const double channel = Channel();
    const double effect = F<Fn1>("FMODKWS_Effect_Create")(3);
    ASSERT_NE(effect, 0);
    // The game skips an effect change when the channel's handle equals the requested type,
    // so no handle may be a type number, whatever was created before.
    for (int type = 0; type < 64; ++type) {
        const double handle = F<Fn1>("FMODKWS_Effect_Create")(type);
        EXPECT_GE(handle, 64) << type;
    }
    // Removing -4 succeeds with nothing attached, unlike a real effect that is not attached.
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Remove_Effect")(channel, -4), 1);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Remove_Effect")(channel, effect), 0);  // not attached
    EXPECT_EQ(F<Fn3>("FMODKWS_Chan_Add_Effect")(channel, effect, 0), 1);
    // The offset is 100 because the loop above made 64 more effects, and a smaller one could land
    // on one of their handles.
    EXPECT_EQ(F<Fn3>("FMODKWS_Chan_Add_Effect")(channel, effect + 100, 0), 0);
    EXPECT_EQ(F<Fn3>("FMODKWS_Chan_Add_Effect")(channel + 100, effect, 0), 0);
    const double sound = Load(tone_);
    ASSERT_EQ(Play(sound, channel), 1);
    EXPECT_NEAR(Frequency(Render(0.5)), 440, 8);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Remove_Effect")(channel, effect), 1);
    EXPECT_EQ(F<Fn2>("FMODKWS_Chan_Remove_Effect")(channel, effect), 0);
}

TEST_F(FmodkwsLibrary, OnlyOggStreamsLoad) {
    const fs::path folder = fs::temp_directory_path() / "fmodkws_library_exports_test";
    fs::create_directories(folder);
    // The text begins with the four bytes that open a real Ogg page, so a check of that mark alone
    // would let it through.
    std::ofstream(folder / "not_ogg.ogg") << "OggS but not really a stream";
    std::ofstream(folder / "empty.ogg");
    EXPECT_EQ(Load((folder / "not_ogg.ogg").string()), 0);
    EXPECT_EQ(Load((folder / "empty.ogg").string()), 0);
    EXPECT_EQ(Load((folder / "missing.ogg").string()), 0);
    EXPECT_EQ(Load(folder.string()), 0);
    // Calls the export directly, since Load takes a std::string, which cannot be built from a null
    // pointer.
    EXPECT_EQ(F<LoadFn>("FMODKWS_Snd_LoadStream")(nullptr), 0);
    fs::remove_all(folder);
    EXPECT_NE(Load(tone_), 0);
}

TEST_F(FmodkwsLibrary, VolumeAndPitchShapeWhatPlays) {
    const double channel = Channel();
    const double sound = Load(tone_);
    ASSERT_NE(sound, 0);
    EXPECT_EQ(Peak(Render(0.1)), 0);  // nothing plays yet
    ASSERT_EQ(Play(sound, channel), 1);
    std::vector<float> full = Render(0.2);
    EXPECT_NEAR(Peak(full), 0.5, 0.05);
    EXPECT_NEAR(Frequency(full), 440, 8);
    F<Fn2>("FMODKWS_Chan_Set_Volume")(channel, 0.5);
    EXPECT_NEAR(Peak(Render(0.2)), 0.25, 0.03);
    F<Fn2>("FMODKWS_Chan_Set_Pitch")(channel, 2);
    // Pitch scales the playing speed, so 440 Hz becomes 880 and the stream is used up twice as
    // fast. The renders so far consume 0.2 + 0.2 + 0.4 = 0.8 seconds of the one-second tone. The
    // last 0.1 seconds at double speed end at 1.0, so the silence there comes from the volume and
    // not from the end of the stream.
    EXPECT_NEAR(Frequency(Render(0.2)), 880, 12);
    F<Fn2>("FMODKWS_Chan_Set_Volume")(channel, 0);
    EXPECT_EQ(Peak(Render(0.1)), 0);
}

TEST_F(FmodkwsLibrary, LoopModeDecidesWhatFollowsTheEnd) {
    const double channel = Channel();
    const double sound = Load(tone_);
    // Once: a second of tone, then silence.
    ASSERT_EQ(Play(sound, channel), 1);
    EXPECT_GT(Peak(Render(0.95)), 0.4);
    // Skips from 0.95 to 1.05 seconds, so the next block starts clearly past the end.
    Render(0.1);
    EXPECT_EQ(Peak(Render(0.5)), 0) << "a stream plays once by default";
    // A stopped or finished channel plays again from the start; looped without end it
    // still sounds after three lengths, and the mode set after PlaySound applies.
    ASSERT_EQ(Play(sound, channel), 1);
    EXPECT_EQ(F<Fn3>("FMODKWS_Snd_Set_LoopMode")(sound, 1, -1), 1);
    Render(2.5);
    EXPECT_GT(Peak(Render(0.5)), 0.4);
    // Counted: one more pass after the first, then silence.
    EXPECT_EQ(F<Fn3>("FMODKWS_Snd_Set_LoopMode")(sound, 1, 1), 1);
    ASSERT_EQ(Play(sound, channel), 1);
    // Two passes last 2.0 seconds. This block stops at 1.9, the dropped one runs to 2.1, and what
    // follows has to be silent.
    EXPECT_GT(Peak(Render(1.9)), 0.4);
    Render(0.2);
    EXPECT_EQ(Peak(Render(0.3)), 0);
    // Modes other than 0 and 1, and counts below -1 or not whole, are refused.
    for (const auto& [mode, count] : {std::pair{2.0, -1.0}, {1.0, -2.0}, {1.0, 0.5}, {-1.0, 0.0}})
        EXPECT_EQ(F<Fn3>("FMODKWS_Snd_Set_LoopMode")(sound, mode, count), 0) << mode << " " << count;
}

TEST_F(FmodkwsLibrary, PlayRestartsStopSilencesUnloadFrees) {
    const double channel = Channel();
    const double sound = Load(tone_);
    ASSERT_EQ(Play(sound, channel), 1);
    Render(0.9);
    // Played again, the stream starts over: a full second more rather than the tenth left.
    ASSERT_EQ(Play(sound, channel), 1);
    EXPECT_GT(Peak(Render(0.8)), 0.4);
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_StopChannel")(channel), 1);
    // Only 0.8 seconds of the restarted tone were used, so the silence is the stop's doing.
    EXPECT_EQ(Peak(Render(0.1)), 0);
    ASSERT_EQ(Play(sound, channel), 1);
    EXPECT_GT(Peak(Render(0.1)), 0.4);
    EXPECT_EQ(F<Fn1>("FMODKWS_Snd_Unload")(sound), 1);
    EXPECT_EQ(Peak(Render(0.1)), 0) << "unloading stops the channels playing the stream";
    EXPECT_EQ(Play(sound, channel), 0);
    // A sound handle is good for one unload; after that both playing and unloading it are refused.
    EXPECT_EQ(F<Fn1>("FMODKWS_Snd_Unload")(sound), 0);
}

TEST_F(FmodkwsLibrary, NothingWorksBeforeInitialiseOrAfterClose) {
    const double channel = Channel();
    EXPECT_EQ(F<Fn0>("FMODKWS_Sys_Create")(), 0) << "already created";
    EXPECT_EQ(F<Fn0>("FMODKWS_Sys_Close")(), 1);
    // Closing also invalidates the channel handles given out before.
    EXPECT_EQ(F<Fn1>("FMODKWS_Chan_Get_Volume")(channel), 0);
    EXPECT_EQ(F<Fn1>("FMODKWS_Sys_Initialize")(8), 0) << "not created";
    EXPECT_EQ(F<Fn0>("FMODKWS_Sys_Create")(), 1);
    // After Create alone the system is still not usable: channels and streams are refused until
    // Initialize succeeds.
    EXPECT_EQ(Channel(), 0);
    EXPECT_EQ(Load(tone_), 0);
    for (double bad : {0.0, 257.0, std::nan("")}) EXPECT_EQ(F<Fn1>("FMODKWS_Sys_Initialize")(bad), 0) << bad;
    // The refused numbers leave the system created, so a valid one still works without another
    // Create.
    EXPECT_EQ(F<Fn1>("FMODKWS_Sys_Initialize")(2), 1);
    EXPECT_NE(Channel(), 0);
}

}  // namespace

}  // namespace fmodkws_library_exports_test
