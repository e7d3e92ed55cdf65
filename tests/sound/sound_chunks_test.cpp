/*
 * Builds small data images in memory, runs the real chunk readers over them and checks the asset
 * sounds that result. The sound entries are read first and create the table; the audio chunk is
 * read last and binds its data to those sounds by index, subject to their group. Audio_Prepare
 * then makes the bound data playable. The last test damages an image and expects a refusal with an
 * error text that names the chunk.
 */
#include "sound/sound_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound_chunk_fixture.h"

namespace sound_chunks_test {

namespace {

using datafile::AudioChunk;
using datafile::SoundChunk;

TEST(SoundKindTest, FlagsOfEachKind) {
    struct Case {
        int32_t kind;
        bool streamed, compressed, decode;
    };
    // The cases sit on both sides of the borders: 0 and below set no flag, 1 and 100 are both
    // streamed and compressed, 101 is plain, 102 is compressed only, 103 is decoded on load, and
    // from 104 on the flags are clear again.
    const Case cases[] = {
        {-5, false, false, false},  {0, false, false, false},  {1, true, true, false},
        {7, true, true, false},     {100, true, true, false},  {101, false, false, false},
        {102, false, true, false},  {103, false, false, true}, {104, false, false, false},
        {150, false, false, false},
    };
    for (const Case& c : cases) {
        const SoundKindFlags flags = Audio_KindFlags(c.kind);
        EXPECT_EQ(flags.streamed, c.streamed) << c.kind;
        EXPECT_EQ(flags.compressed, c.compressed) << c.kind;
        EXPECT_EQ(flags.decodeOnLoad, c.decode) << c.kind;
    }
}

using SoundChunksTest = SoundChunksFixture;

TEST_F(SoundChunksTest, SoundsAreReadBoundPreparedAndPlay) {
    SoundChunk sounds;
    // The second slot is empty and the last two entries share a name. The last one also has audio
    // index -1, so it gets no data.
    sounds.sounds = {Entry("snd_hit", 101, 0, 0.5f), std::nullopt, Entry("snd_dup", 102, 1),
                     Entry("snd_dup", 100, -1)};
    AudioChunk audio;
    // The second blob is no real audio file. That does no harm here, because a compressed sound
    // only keeps its bytes and this test never plays it.
    audio.entries = {ToneWav(4800), std::vector<uint8_t>{1, 2, 3}};
    Build(sounds, audio);
    ASSERT_TRUE(ReadAll()) << error_;
    Audio_Prepare();

    // The empty slot still takes a place in the table, so the ids of the sounds after it stay
    // equal to their positions in the chunk.
    ASSERT_EQ(Audio_AssetSounds().size(), 4u);
    cAudio_Sound* hit = Audio_GetSound(0);
    ASSERT_NE(hit, nullptr);
    // The sound's own name is the file name; the asset name is kept apart and comes from
    // Audio_GetName.
    EXPECT_EQ(hit->name, "snd_hit.wav");
    EXPECT_FLOAT_EQ(hit->gain.Get(), 0.5f);
    EXPECT_EQ(hit->pitch, 1.0f);
    // An uncompressed sound has a layer buffer after the prepare step, whereas the compressed one
    // below still has 0.
    EXPECT_GT(hit->alBuffer, 0);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(Audio_NameAt(1), nullptr);
    const cAudio_Sound* compressed = Audio_GetSound(2);
    ASSERT_NE(compressed, nullptr);
    EXPECT_TRUE(compressed->compressed);
    EXPECT_EQ(compressed->compressedSize, 3u);
    EXPECT_EQ(compressed->compressedData[2], 3);
    EXPECT_EQ(compressed->alBuffer, 0);
    EXPECT_TRUE(Audio_GetSound(3)->streamed);
    EXPECT_EQ(Audio_GetSound(3)->audioData, nullptr);

    EXPECT_STREQ(Audio_GetName(0), "snd_hit");
    EXPECT_STREQ(Audio_GetName(1), "<undefined>");
    EXPECT_STREQ(Audio_GetName(4), "<undefined>");
    EXPECT_EQ(Audio_FindByName("snd_dup"), 3) << "the later of two equal names";
    EXPECT_EQ(Audio_FindByName("nothing"), -1);

    const int32_t voice = Audio_PlaySound(AudioPlayParams::Plain(0, 0, false));
    ASSERT_GT(voice, 0);
    EXPECT_STREQ(Audio_GetName(voice), "snd_hit");
    EXPECT_GT(Peak(480), 0.05f) << "the WAVE samples reach the output";
}

TEST_F(SoundChunksTest, GroupsDecideWhichSoundsTheDataFileBinds) {
    SoundChunk sounds;
    // Sound b is in group 1, and sound c asks for audio entry 5 although only entries 0 and 1
    // exist.
    sounds.sounds = {Entry("a", 101, 0, 1.0f, 0), Entry("b", 101, 1, 1.0f, 1), Entry("c", 101, 5, 1.0f, 0)};
    AudioChunk audio;
    audio.entries = {ToneWav(10), ToneWav(10)};

    Build(sounds, audio);  // no AGRP: every sound is group 0
    ASSERT_TRUE(ReadAll()) << error_;
    EXPECT_NE(Audio_GetSound(1)->audioData, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->group, 0);
    EXPECT_EQ(Audio_GetSound(2)->audioData, nullptr) << "an audio index past the list binds nothing";

    Audio_ClearNames();
    const std::vector<std::string> groups = {"audiogroup_default", "music"};
    // The same entries are read again, this time with group names, so the group number of b now
    // takes effect.
    Build(sounds, audio, &groups);
    ASSERT_TRUE(ReadAll()) << error_;
    EXPECT_EQ(Audio_GroupNames(), groups);
    EXPECT_NE(Audio_GetSound(0)->audioData, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->audioData, nullptr) << "group 1 is bound from its own file";
    EXPECT_EQ(Audio_GetSound(1)->group, 1);
}

TEST_F(SoundChunksTest, DamagedChunksRefuseTheFile) {
    SoundChunk sounds;
    sounds.sounds = {Entry("a", 101, 0)};
    AudioChunk audio;
    audio.entries = {ToneWav(10)};
    // Entry 0 claims 0x7fff0000 bytes, close to 2 GB, which runs far beyond the image. The sound
    // chunk is intact and must still be read.
    audio.sizeOverride = std::make_pair(size_t{0}, 0x7fff0000u);
    Build(sounds, audio);
    ASSERT_TRUE(Read("SOND", Audio_Load)) << error_;
    EXPECT_FALSE(Read("AUDO", Audio_WAVs));
    EXPECT_NE(error_.find("AUDO"), std::string::npos) << error_;
    EXPECT_NE(error_.find("past the end"), std::string::npos) << error_;

    // A sound entry whose offset points past the image.
    const auto* sond = layout_.Find("SOND");
    // Bytes 4 to 7 of the payload are the first entry's offset, lowest byte first. Setting the
    // lowest to 0xF0 and the highest to 0x7F gives at least 0x7F0000F0.
    image_[sond->payloadOffset + 4] = 0xF0;
    image_[sond->payloadOffset + 7] = 0x7F;
    EXPECT_FALSE(Read("SOND", Audio_Load));
    EXPECT_NE(error_.find("SOND"), std::string::npos) << error_;
}

}  // namespace

}  // namespace sound_chunks_test
