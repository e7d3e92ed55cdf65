// The bundled demo's sounds, written by the data-file writer from demo/project.json, read
// by the real chunk readers and played through the engine: the blip ends, the music loops.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_engine_fixture.h"
#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/sound_chunks.h"

namespace demo_sound_test {

namespace {

class DemoSoundTest : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        const std::filesystem::path project =
            std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "demo" / "project.json";
        datafile::Project parsed;
        std::string error;
        ASSERT_TRUE(datafile::Project_Load(project.string(), std::nullopt, &parsed, &error)) << error;
        ASSERT_TRUE(datafile::Project_BuildImage(parsed, &image_, &error)) << error;
        ASSERT_TRUE(Read("SOND", Audio_Load));
        ASSERT_TRUE(Read("AUDO", Audio_WAVs));
        Audio_Prepare();
    }

    // Runs the reader of the first chunk with that identifier (walking the FORM image).
    bool Read(const char* id, bool (*reader)(ImageSpan, size_t, size_t, std::string*)) {
        for (size_t at = 8; at + 8 <= image_.size();) {
            uint32_t size = 0;
            std::memcpy(&size, image_.data() + at + 4, 4);
            if (std::memcmp(image_.data() + at, id, 4) == 0) {
                std::string error;
                const bool ok = reader(ImageSpan{image_.data(), image_.size()}, at + 8, size, &error);
                EXPECT_TRUE(ok) << error;
                return ok;
            }
            at += 8 + size;
        }
        ADD_FAILURE() << "no chunk " << id;
        return false;
    }

    std::vector<uint8_t> image_;
};

TEST_F(DemoSoundTest, BlipEndsAndMusicLoops) {
    // The demo's code plays them by these indices (DEMO_SOUND_BLIP, DEMO_SOUND_MUSIC).
    ASSERT_EQ(Audio_FindByName("snd_blip"), 0);
    ASSERT_EQ(Audio_FindByName("mus_drone"), 1);
    const int32_t music = Audio_PlaySound(AudioPlayParams::Plain(1, 10.0f, true));
    const int32_t blip = Audio_PlaySound(AudioPlayParams::Plain(0, 5.0f, false));
    ASSERT_GT(music, 0);
    ASSERT_GT(blip, 0);
    EXPECT_GT(Peak(4800), 0.01f);
    // Three seconds later the 120 ms blip has ended and the 2-second drone plays on.
    for (int i = 0; i < 30; ++i) Render(4800);
    int32_t state = 0;
    alGetSourcei(Audio_FindVoice(blip)->Source(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    alGetSourcei(Audio_FindVoice(music)->Source(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_GT(Peak(4800), 0.01f);
}

}  // namespace

}  // namespace demo_sound_test
