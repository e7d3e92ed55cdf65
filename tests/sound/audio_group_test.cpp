/*
 * Tests audio groups from the bare record table up to loading a group's own file from disk and
 * unloading it again. Apart from the progress test, the tests share a fixture that writes a small
 * game into a temporary folder. A load begins in AudioGroup_StartLoad, on a thread or inline, and
 * is carried on by calls to Audio_Tick until the group counts as loaded. Its event is only
 * delivered by Http_DispatchCompleted, so the tests tick first and dispatch afterwards.
 */
#include "sound/audio_group.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "code/console.h"
#include "networking/async_test_support.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound_chunk_fixture.h"
#include "support/load_save.h"

namespace audio_group_test {

namespace {

using datafile::AudioChunk;
using datafile::SoundChunk;

TEST(AudioGroupProgressTest, FourSoundsGoTwentyFiveAtATime) {
    // A group's index is its place in this list, so "sfx" is group 1 and index 2 is the first
    // without a record.
    AudioGroup_CreateRecords({"audiogroup_default", "sfx"});
    AudioGroupRecord* record = AudioGroup_Get(1);
    // Set by hand because no sounds are read here. Each step is worth 100 / soundCount, so four
    // sounds give steps of 25.
    record->soundCount = 4;
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        AudioGroup_ProgressStep(record);
        seen.push_back(record->progress);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{25, 50, 75, 100}));
    EXPECT_STREQ(AudioGroup_Name(1), "sfx");
    EXPECT_STREQ(AudioGroup_Name(2), "<undefined>");
    // The records outlive the test body and there is no fixture here to free them.
    AudioGroup_FreeAll();
}

// A game with group 0 (one sound in the data file) and groups 1 to 3; group 1 holds four
// sounds whose WAVE images are in audiogroup1.dat in a temporary game folder.
class AudioGroupTest : public SoundChunksFixture {
protected:
    void SetUp() override {
        SoundChunksFixture::SetUp();
        // The test's name is part of the folder name, so tests of one run do not share group
        // files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("audio_group_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // Group files are looked up beside this path, which is why WriteGroupFile writes into the
        // same folder.
        LoadSave_SetDataFilePath((folder_ / "data.win").c_str());
        async_test::Install();

        SoundChunk sounds;
        // The last number is the group, and the one after the flags is the wave's place within
        // that group's own audio, so snd_menu and snd_a can both use 0. A sound's index is its
        // place in this list: group 1 owns sounds 1 to 4 and snd_far is sound 5.
        sounds.sounds = {Entry("snd_menu", 101, 0, 1.0f, 0), Entry("snd_a", 101, 0, 1.0f, 1),
                         Entry("snd_b", 101, 1, 1.0f, 1),    Entry("snd_c", 101, 2, 1.0f, 1),
                         Entry("snd_d", 101, 3, 1.0f, 1),    Entry("snd_far", 101, 0, 1.0f, 3)};
        AudioChunk audio;
        audio.entries = {ToneWav(480)};
        // No sound names group 2, and group 3 has a sound but no file yet, which gives the tests
        // two different reasons for a refused load.
        const std::vector<std::string> groups = {"audiogroup_default", "sfx", "empty", "missing"};
        Build(sounds, audio, &groups);
        ASSERT_TRUE(ReadAll()) << error_;
        Audio_Prepare();
        AudioChunk groupAudio;
        for (int i = 0; i < 4; ++i) groupAudio.entries.push_back(ToneWav(4800));
        WriteGroupFile(1, datafile::AudioGroupFile_Build(groupAudio));
    }
    void TearDown() override {
        // Tests switch to inline loading and the setting is global, so it is put back for the next
        // test.
        AudioGroup_UseLoadThread(true);
        SoundChunksFixture::TearDown();
        async_test::Uninstall();
        LoadSave_Reset();
        std::filesystem::remove_all(folder_);
    }

    void WriteGroupFile(int32_t index, const std::vector<uint8_t>& bytes) {
        std::ofstream out(folder_ / ("audiogroup" + std::to_string(index) + ".dat"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Runs audio updates until the group is loaded (at most 5 s).
    static bool TickUntilLoaded(int32_t index) {
        // Each pass ticks once and then sleeps 1 ms, which gives the load thread time to work; the
        // pass that completes the load skips the sleep. After 5000 passes without success the
        // result is false, so callers assert on it.
        for (int i = 0; i < 5000 && !AudioGroup_IsLoaded(index); ++i) {
            Audio_Tick();
            if (!AudioGroup_IsLoaded(index)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return AudioGroup_IsLoaded(index);
    }
    // Returns a voice handle above 0, or -1 when the sound's group is not loaded.
    static int32_t Play(int32_t sound) { return Audio_PlaySound(AudioPlayParams::Plain(sound, 0, true)); }

    std::filesystem::path folder_;
};

TEST_F(AudioGroupTest, DefaultGroupIsAlwaysLoaded) {
    // False means that no load was begun. Group 0 has its audio from the data file, so there is
    // nothing to start.
    EXPECT_FALSE(AudioGroup_StartLoad(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_GetProgress(0), 100);
    EXPECT_GT(Play(0), 0);
    EXPECT_FALSE(AudioGroup_StartLoad(2)) << "a group without sounds";
    EXPECT_FALSE(AudioGroup_StartLoad(4)) << "no such group";
    EXPECT_FALSE(AudioGroup_StartUnload(1)) << "not loaded";
}

TEST_F(AudioGroupTest, LoadsOnTheThreadAndInlineThenAnnouncesOnce) {
    // Both passes use the same fixture, so the unload at the end of the first pass also restores
    // the state that the second one starts from.
    for (const bool thread : {true, false}) {
        SCOPED_TRACE(thread ? "load thread" : "inline");
        AudioGroup_UseLoadThread(thread);
        async_test::Fired().clear();
        Console_BeginCapture();
        EXPECT_EQ(Play(1), -1);
        EXPECT_NE(Console_EndCapture().find("Error: Audio group for snd_a (1) is not loaded"),
                  std::string::npos);

        ASSERT_TRUE(AudioGroup_StartLoad(1));
        EXPECT_FALSE(AudioGroup_StartLoad(1)) << "already loading";
        // Shows that the requested path was really taken, since both paths end with the same
        // loaded state.
        EXPECT_EQ(AudioGroup_Get(1)->threadStarted, thread);
        ASSERT_TRUE(TickUntilLoaded(1));
        EXPECT_EQ(AudioGroup_GetProgress(1), 100);
        for (int sound = 1; sound <= 4; ++sound) EXPECT_GT(Audio_GetSound(sound)->alBuffer, 0) << sound;

        Http_DispatchCompleted();
        ASSERT_EQ(async_test::Fired().size(), 1u);
        EXPECT_EQ(async_test::Fired()[0].eventNumber, ASYNC_EVENT_SAVE_LOAD);
        EXPECT_EQ(async_test::Fired()[0].map.at("type"), "audiogroup_load");
        EXPECT_EQ(async_test::Fired()[0].map.at("group_id"), "1");
        // One more tick and dispatch must add nothing to the list, which still holds the first
        // event.
        Audio_Tick();
        Http_DispatchCompleted();
        EXPECT_EQ(async_test::Fired().size(), 1u) << "announced once";

        // Unloading while a sound of the group plays stops it first; buffers go once idle.
        const int32_t voice = Play(2);
        ASSERT_GT(voice, 0);
        ASSERT_TRUE(AudioGroup_StartUnload(1));
        EXPECT_EQ(Audio_FindVoice(voice), nullptr) << "soft-stopped";
        EXPECT_GT(Audio_GetSound(2)->alBuffer, 0) << "kept while its voice still fades";
        // Releasing the buffers is the work of later ticks, not of AudioGroup_StartUnload. The
        // bound of four keeps a voice that never goes idle from hanging the test.
        for (int i = 0; i < 4 && AudioGroup_Get(1)->state != kAudioGroupUnloaded; ++i) Audio_Tick();
        EXPECT_EQ(AudioGroup_Get(1)->state, kAudioGroupUnloaded);
        EXPECT_EQ(Audio_GetSound(2)->alBuffer, -1);
        EXPECT_EQ(AudioGroup_Get(1)->image, nullptr);
        EXPECT_EQ(AudioGroup_GetProgress(1), 0);
    }
}

TEST_F(AudioGroupTest, GroupGainRampsTheVoicesOfItsSounds) {
    // With a clock that moves only when told to, the point reached on the ramp is exact.
    Host_UseSteppedClock(true);
    AudioGroup_UseLoadThread(false);
    ASSERT_TRUE(AudioGroup_StartLoad(1));
    ASSERT_TRUE(TickUntilLoaded(1));
    CNoise* voice = Audio_FindVoice(Play(1));
    ASSERT_NE(voice, nullptr);
    // The ramp takes 100 ms and the clock advances in microseconds: 50000 is half of it, so the
    // gain is 1 - 0.5 = 0.5, and the second 50000 ends it at 0. The tick after each advance brings
    // the new gain to the voice.
    AudioGroup_SetGain(AudioGroup_Get(1), 0.0f, 100.0f);
    Host_AdvanceSteppedClock(50000);
    Audio_Tick();
    EXPECT_NEAR(voice->GetGain(), 0.5f, 1e-4f);
    Host_AdvanceSteppedClock(50000);
    Audio_Tick();
    EXPECT_EQ(voice->GetGain(), 0.0f);
    // A negative gain with a negative time must not leave the group below 0.
    AudioGroup_SetGain(AudioGroup_Get(1), -3.0f, -5.0f);
    EXPECT_EQ(AudioGroup_GainOf(1), 0.0f);
}

TEST_F(AudioGroupTest, MissingAndDamagedFilesAreRefused) {
    AudioChunk audio;
    audio.entries = {ToneWav(10)};
    std::vector<uint8_t> notAudo = datafile::AudioGroupFile_Build(audio);
    notAudo[8] = 'X';
    // Claims a size of nearly 2 GB for entry 0, far past the end of the small file.
    audio.sizeOverride = std::make_pair(size_t{0}, 0x7fffff00u);
    const std::vector<uint8_t> entryPastEnd = datafile::AudioGroupFile_Build(audio);
    const std::vector<uint8_t> cut(notAudo.begin(), notAudo.begin() + 14);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;  // null: no file
        const char* message;
    };
    const Case cases[] = {
        {"no file", nullptr, "Failed to load audiogroup3.dat"},
        {"not AUDO", &notAudo, "Format error loading audiogroup3.dat"},
        {"entry past the end", &entryPastEnd, "Format error loading audiogroup3.dat"},
        {"cut inside the header", &cut, "Format error loading audiogroup3.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so what the previous case wrote has to go first.
        std::filesystem::remove(folder_ / "audiogroup3.dat");
        if (c.bytes != nullptr) WriteGroupFile(3, *c.bytes);
        Console_BeginCapture();
        EXPECT_FALSE(AudioGroup_StartLoad(3));
        const std::string log = Console_EndCapture();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A refusal leaves the group unloaded, so the next case can try the same group again, and
        // its sound holds no pointer into the refused file.
        EXPECT_EQ(AudioGroup_Get(3)->state, kAudioGroupUnloaded);
        EXPECT_EQ(Audio_GetSound(5)->audioData, nullptr);
    }
}

}  // namespace

}  // namespace audio_group_test
