// The world's sounds as the runner loads them from the game's data file: every index that
// the game plays by number, the families it finds by name, and the music and ambience
// tracks that its sound wrapper streams from files beside the data file. The expected
// indices are written here from what the game's scripts use, not read from the project, so
// the project and this test cannot share a mistake.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "game_test_support.h"
#include "sound/audio_sound.h"
#include "sound/sound_chunks.h"

namespace world_audio_index_test {

namespace {

using gametest::GameTest;

// The sounds the game's code plays by index. Music and ambience tracks are streamed: their
// names hold "msc_" ("msc_ns_" for ambience), which is how the game tells tracks apart.
enum class Kind { Effect, Music, Noise };
struct FixedSound {
    int32_t index;
    const char* name;
    Kind kind;
};
constexpr FixedSound kFixedSounds[] = {
    {1, "msc_limbo_intro", Kind::Music},    // the intro room's song
    {2, "snd_banner", Kind::Effect},        // the act banner
    {3, "msc_boss_tutorial", Kind::Music},  // the tutorial boss's music (its length is the fight's limit)
    {4, "snd_shrine_charge", Kind::Effect},
    {5, "snd_noise_off", Kind::Effect},  // the ambience-off request: an asset, not a track
    {6, "snd_music_off", Kind::Effect},  // the music-off request
    {7, "msc_rodezere_a", Kind::Music},
    {8, "msc_song_08", Kind::Music},
    {9, "msc_song_09", Kind::Music},
    {13, "snd_npc_arrive", Kind::Effect},
    {20, "snd_player_hit", Kind::Effect},
    {21, "snd_cut", Kind::Effect},
    {22, "snd_explosion_fire_small", Kind::Effect},
    {23, "snd_explosion_40", Kind::Effect},
    {24, "snd_explosion_13", Kind::Effect},
    {25, "snd_explosion_7", Kind::Effect},
    {26, "snd_event_start", Kind::Effect},
    {27, "snd_event_glitch", Kind::Effect},
    {36, "msc_song_36", Kind::Music},
    {41, "snd_bounce", Kind::Effect},
    {42, "snd_impact", Kind::Effect},
    {44, "snd_attack_default", Kind::Effect},  // an item's attack sound when its name is none
    {45, "snd_jump", Kind::Effect},
    {46, "snd_levelup", Kind::Effect},
    {47, "snd_dodge", Kind::Effect},
    {48, "snd_drown_tick", Kind::Effect},
    {50, "snd_save_done", Kind::Effect},
    {56, "snd_bat_die", Kind::Effect},
    {63, "snd_ui_refuse", Kind::Effect},
    {64, "snd_ui_accept", Kind::Effect},
    {65, "snd_ui_cursor", Kind::Effect},
    {66, "snd_save_book", Kind::Effect},
    {67, "snd_voice_default", Kind::Effect},  // the speakers' voices, 67 to 74
    {68, "snd_voice_vaviv", Kind::Effect},
    {69, "snd_voice_houndfox", Kind::Effect},
    {70, "snd_voice_devariv", Kind::Effect},
    {71, "snd_voice_meka", Kind::Effect},
    {72, "snd_voice_mre", Kind::Effect},
    {73, "snd_voice_sammy", Kind::Effect},
    {74, "snd_voice_whitebody", Kind::Effect},
    {75, "snd_splash", Kind::Effect},
    {78, "msc_song_78", Kind::Music},
    {79, "snd_fall_whistle", Kind::Effect},
    {84, "snd_npc_appear", Kind::Effect},
    {85, "snd_stamina_full", Kind::Effect},
    {86, "msc_ns_ambience", Kind::Noise},
    {140, "msc_CrystalCavern_A", Kind::Music},  // the test rooms' songs, appended
    {141, "msc_CrystalCavern_B", Kind::Music},
};
constexpr int32_t kHighestFixed = 86;

const cAudio_Sound* Sound(int32_t index) {
    const auto& sounds = Audio_AssetSounds();
    return index >= 0 && index < static_cast<int32_t>(sounds.size())
               ? sounds[static_cast<size_t>(index)].get()
               : nullptr;
}

class WorldAudioTest : public GameTest {
protected:
    // The asset's name (what audio_get_name answers once audio runs).
    static std::string Name(int32_t index) {
        if (Sound(index) == nullptr) return "";
        const char* name = Audio_NameAt(index);
        return name != nullptr ? name : "";
    }
    // The index of the first asset of that name (the game finds its families by name).
    static int32_t Find(const std::string& name) {
        for (int32_t i = 0; i < static_cast<int32_t>(Audio_AssetSounds().size()); ++i)
            if (Name(i) == name) return i;
        return -1;
    }
};

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST_F(WorldAudioTest, EveryFixedSoundIndexHoldsItsSoundAndTheGapsArePlaceholders) {
    std::set<int32_t> fixed;
    for (const FixedSound& s : kFixedSounds) {
        fixed.insert(s.index);
        const cAudio_Sound* sound = Sound(s.index);
        ASSERT_NE(sound, nullptr) << s.index;
        EXPECT_EQ(Name(s.index), s.name) << s.index;
        // Tracks are streamed from files; effects carry their audio in the data file.
        EXPECT_EQ(sound->streamed, s.kind != Kind::Effect) << s.name;
        if (s.kind == Kind::Effect) {
            EXPECT_NE(sound->audioData, nullptr) << s.name;
        }
    }
    for (int32_t i = 0; i <= kHighestFixed; ++i) {
        if (fixed.count(i) != 0) continue;
        ASSERT_NE(Sound(i), nullptr) << i;
        EXPECT_EQ(Name(i), "__snd_reserved_" + std::to_string(i));
    }
}

TEST_F(WorldAudioTest, SoundFamiliesFoundByNameAreComplete) {
    // Names the game builds at run time: a floor kind and a variant 1..6 for footsteps, a
    // random variant for bounces, candles and squeaks.
    std::vector<std::string> names = {"snd_water_splash", "snd_Null"};
    for (const char* floor : {"gravel", "tiles", "wood"})
        for (int n = 1; n <= 6; ++n)
            names.push_back(std::string("snd_footsteps_") + floor + "_0" + std::to_string(n));
    for (int n = 1; n <= 6; ++n) names.push_back("snd_boing_0" + std::to_string(n));
    for (int n = 0; n <= 2; ++n) names.push_back("snd_break_candle_0" + std::to_string(n));
    for (int n = 0; n <= 4; ++n) names.push_back("snd_squeak_0" + std::to_string(n));
    // The attack and use sounds that item records name (an unknown name falls back to 44).
    for (const char* name : {"snd_atk_sword", "snd_atk_dagger", "snd_atk_axe", "snd_atk_hammer",
                             "snd_atk_throw", "snd_atk_bow", "snd_eat", "snd_drink", "snd_shield_up"})
        names.push_back(name);
    for (const std::string& name : names) {
        const int32_t index = Find(name);
        ASSERT_GT(index, kHighestFixed) << name << " must come after the fixed indices";
        EXPECT_FALSE(Sound(index)->streamed) << name;
        EXPECT_NE(Sound(index)->audioData, nullptr) << name;
    }
}

TEST_F(WorldAudioTest, TracksAreExactlyTheStreamedMscSoundsOfGroupZeroWithTheirFilesBesideTheDataFile) {
    // The start-up object sorts group 0's sounds by name ("msc_ns_" ambience, else "msc_"
    // music) and opens "<name>.ogg" from the game's folder for each.
    std::set<int32_t> music, noise, expectedMusic, expectedNoise;
    for (const FixedSound& s : kFixedSounds) {
        if (s.kind == Kind::Music) expectedMusic.insert(s.index);
        if (s.kind == Kind::Noise) expectedNoise.insert(s.index);
    }
    const std::filesystem::path folder = std::filesystem::path(GAME_DATA_FILE).parent_path();
    const auto& sounds = Audio_AssetSounds();
    for (size_t i = 0; i < sounds.size(); ++i) {
        const cAudio_Sound& sound = *sounds[i];
        const std::string name = Name(static_cast<int32_t>(i));
        EXPECT_EQ(sound.group, 0) << name;
        if (Contains(name, "msc_ns_")) {
            noise.insert(static_cast<int32_t>(i));
        } else if (Contains(name, "msc_")) {
            music.insert(static_cast<int32_t>(i));
        } else {
            EXPECT_FALSE(sound.streamed) << name << " is streamed but no track";
            continue;
        }
        EXPECT_TRUE(sound.streamed) << name;
        std::ifstream file(folder / (name + ".ogg"), std::ios::binary);
        char magic[4] = {};
        EXPECT_TRUE(file.read(magic, 4) && std::memcmp(magic, "OggS", 4) == 0)
            << name << ".ogg is not an Ogg file beside the data file";
    }
    EXPECT_EQ(music, expectedMusic);
    EXPECT_EQ(noise, expectedNoise);
}

}  // namespace

}  // namespace world_audio_index_test
