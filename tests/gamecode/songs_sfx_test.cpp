// Music, noise and sound effects of the data file, after the real Game Start with the music
// wrapper's library in the game's folder and the runner's audio on a manual output: fades
// step by step through their setters, track changes between the channel pairs, the music-off
// request under its effect, pitch, the music-volume setting on the channel in use; one-shots
// scaled by the effects volume and by the distance from the player; the listener kept in the
// room; emitters with the game's falloff.
#include <filesystem>

#include "../host/scoped_env.h"
#include "extension/dll_function.h"
#include "extension/extension_load.h"
#include "game_assets.h"
#include "game_audio_support.h"
#include "game_room_support.h"
#include "objects.h"
#include "sound/audio_emitter.h"
#include "sound/audio_listener.h"
#include "sound/audio_properties.h"
#include "sound/sound_chunks.h"

namespace songs_sfx_test {

namespace {

using gametest::GameRoomTest;

constexpr double kMusic = 1;   // msc_limbo_intro, a music track of the world
constexpr double kMusic2 = 3;  // msc_boss_tutorial
constexpr double kNoise = 86;  // msc_ns_ambience, the world's noise track
constexpr double kMusicOff = 6;

class SongsTest : public GameRoomTest {
protected:
    void SetUp() override {
        const std::filesystem::path library = std::filesystem::absolute(FMODKWS_LIBRARY_DIR);
        DLL_SetGameFolder((library.string() + "/").c_str());
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& entry : std::filesystem::directory_iterator(library))
            if (entry.path().extension() == ".ogg")
                std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
        gametest::StartManualAudio();
        if (HasFatalFailure()) return;
        Audio_Prepare();  // the sounds' buffers, as the runner's start makes them
        // Game Start unpacks the content file beside the data file: a small one serves here.
        WriteContent(ContentPayload({}));
        // Game Start: the wrapper, its channels and tracks, the settings, the main controller.
        RoomChangeCode = -1;
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::init);
        Room_PerformEventAll(EVENT_TYPE_OTHER, 2);
        ASSERT_NE(Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(obj::o_Controller_main)), nullptr);
        CallBuiltin("instance_destroy", made, made);
        room_->RemoveMarkedInstances(false);
        (void)LogLines();
    }
    void TearDown() override {
        if (!HasFatalFailure()) Wrapper("FMODKWS_Sys_Close");
        gametest::StopManualAudio();
        GameRoomTest::TearDown();
        Extension_Unload();
        DLL_SetGameFolder("");
    }
    template <typename... A>
    static double Wrapper(const char* name, A&&... a) {
        return gametest::WrapperCall(name, std::forward<A>(a)...);
    }
    // Element i of a global array.
    static double Element(const char* global, int32_t i) {
        Local array, v;
        GetGlobal(global, array);
        Element_Get(array.v, i, v.v);
        return v.Real();
    }
    static double Channel(int32_t i) { return Element("__AudioChannel", i); }
    static double Volume(int32_t i) { return Wrapper("FMODKWS_Chan_Get_Volume", Channel(i)); }
    static double Pitch(int32_t i) { return Wrapper("FMODKWS_Chan_Get_Pitch", Channel(i)); }
    static double MainVar(const char* name) {
        Local v;
        Object_GetVar(Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(obj::o_Controller_main)),
                      Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Real();
    }
    static double Var(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Real();
    }
    static void SetGame(const char* member, double value) {
        Local game;
        Path(game, "Settings", {"GAME"});
        Local v(value);
        Object_SetVar(game.v.obj, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
    }
    static int32_t Setters() { return Count(game_asset::object_o_setter_FMOD_audio); }
    static QBObjectBase* FirstSetter() {
        return Instance_GetFirst(nullptr, nullptr, game_asset::object_o_setter_FMOD_audio);
    }

    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    Local undefined_;
};

TEST_F(SongsTest, FadeRunsItsStepsExactlyAndLandsOnTheTarget) {
    SetGame("music_vol", 0.8);
    Local out;
    Call(qvl_Script_audio_set_volume, out, 0.0, 1.0, 750.0);
    ASSERT_EQ(Setters(), 1);
    EXPECT_EQ(Var(FirstSetter(), "TIME"), 45);
    EXPECT_EQ(Var(FirstSetter(), "CHANNEL_INDEX"), 0);
    // The setting is read when the fade starts: a later change leaves it alone.
    SetGame("music_vol", 0.1);
    double last = Volume(0);
    int changes = 0;
    for (int step = 1; step <= 45; ++step) {
        Step();
        const double now = Volume(0);
        if (now != last) ++changes;
        EXPECT_GT(now, last) << step;
        last = now;
    }
    EXPECT_EQ(changes, 45);
    EXPECT_NEAR(Volume(0), 0.8, 1e-6);
    EXPECT_EQ(Setters(), 1);
    Step();
    EXPECT_EQ(Setters(), 0);
    EXPECT_NEAR(Volume(0), 0.8, 1e-6);
}

TEST_F(SongsTest, ZeroTimeSetsTheVolumeAtOnceAndSilenceStopsTheChannel) {
    SetGame("music_vol", 0.5);
    Local out;
    Call(qvl_Script_audio_set_volume, out, 0.0, 0.5, 0.0);
    EXPECT_NEAR(Volume(0), 0.25, 1e-6);
    // A 0 ms fade to silence under an effect: at once 0, and the next step stops the channel
    // and takes the effect off, as a fade's end does.
    Call(qvl_Script_audio_set_effect, out, 0.0, 3.0);
    ASSERT_NE(Element("__AudioEffect", 0), -4);
    Call(qvl_Script_audio_set_volume, out, 0.0, 0.0, 0.0);
    EXPECT_EQ(Volume(0), 0);
    Step();
    EXPECT_EQ(Setters(), 0);
    EXPECT_EQ(Element("__AudioEffect", 0), -4);
}

TEST_F(SongsTest, NewSongsAlternateTheChannelsAndTheSameSongOnlyMovesItsVolume) {
    SetGame("music_vol", 1);
    Local out;
    Call(qvl_Script_song_play, out, kMusic);
    EXPECT_EQ(out.Real(), kMusic);
    Local music;
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_MUSIC", music)), kMusic);
    EXPECT_EQ(MainVar("AUDIOCH_NEXT"), 1);
    Call(qvl_Script_song_get_current_channel, out);
    EXPECT_EQ(out.Real(), 0);
    for (int step = 0; step < 50; ++step) Step();
    EXPECT_NEAR(Volume(0), 1, 1e-6);
    EXPECT_EQ(Setters(), 0);

    // The same track at a new volume: no new start on the free channel, only the playing one
    // moves over 500 ms.
    Call(qvl_Script_song_play, out, kMusic, undefined_, 0.5);
    EXPECT_EQ(MainVar("AUDIOCH_NEXT"), 1);
    ASSERT_EQ(Setters(), 1);
    EXPECT_EQ(Var(FirstSetter(), "CHANNEL_INDEX"), 0);
    EXPECT_EQ(Var(FirstSetter(), "TIME"), 30);
    for (int step = 0; step < 31; ++step) Step();
    EXPECT_NEAR(Volume(0), 0.5, 1e-6);
    EXPECT_EQ(Volume(1), 0);

    // Another track starts on channel 1 and channel 0 fades out.
    Call(qvl_Script_song_play, out, kMusic2);
    EXPECT_EQ(MainVar("AUDIOCH_NEXT"), 0);
    for (int step = 0; step < 46; ++step) Step();
    EXPECT_NEAR(Volume(1), 1, 1e-6);
    EXPECT_NEAR(Volume(0), 0, 1e-9);
}

TEST_F(SongsTest, MusicOffFadesTheCurrentChannelUnderAnEffectThatGoesWithIt) {
    SetGame("music_vol", 1);
    Local out;
    Call(qvl_Script_song_play, out, kMusic);
    for (int step = 0; step < 46; ++step) Step();
    Call(qvl_Script_song_play, out, kMusicOff);
    EXPECT_EQ(out.Real(), kMusicOff);
    EXPECT_EQ(MainVar("AUDIOCH_NEXT"), 1);  // the pointer stays
    // The library's effect handle, never a type number.
    EXPECT_GE(Element("__AudioEffect", 0), 64);
    ASSERT_EQ(Setters(), 1);
    EXPECT_EQ(Var(FirstSetter(), "TIME"), 90);
    for (int step = 0; step < 90; ++step) Step();
    EXPECT_NEAR(Volume(0), 0, 1e-9);
    EXPECT_NE(Element("__AudioEffect", 0), -4);
    Step();
    EXPECT_EQ(Element("__AudioEffect", 0), -4);
    EXPECT_EQ(Setters(), 0);
}

TEST_F(SongsTest, NoiseIsScaledTwiceByItsLevel) {
    SetGame("music_vol", 0.75);
    Local out;
    Call(qvl_Script_noise_play, out, kNoise);
    EXPECT_EQ(out.Real(), kNoise);
    EXPECT_EQ(MainVar("NOISECH_NEXT"), 3);
    Call(qvl_Script_noise_get_current_channel, out);
    EXPECT_EQ(out.Real(), 2);
    for (int step = 0; step < 46; ++step) Step();
    EXPECT_NEAR(Volume(2), 0.245025, 1e-6);
}

TEST_F(SongsTest, AMissingAssetChangesNothing) {
    Local out, before, after;
    GetGlobal("ROOM_MUSIC", before);
    for (CompiledFunction play : {qvl_Script_song_play, qvl_Script_noise_play}) {
        Call(play, out, 99999.0);
        EXPECT_TRUE(IsUndefined(out.v));
    }
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Trying to start an unexistent audio."), std::string::npos);
    EXPECT_NE(lines[1].find("Trying to start an unexistent noise."), std::string::npos);
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_MUSIC", after)), Value_AsReal(&before.v));
    EXPECT_EQ(Setters(), 0);
    EXPECT_EQ(MainVar("AUDIOCH_NEXT"), 0);
}

TEST_F(SongsTest, PitchIsSetOrAddedTo) {
    Local out;
    Call(qvl_Script_audio_set_pitch, out, 1.0, 1.0);
    Call(qvl_Script_audio_set_pitch, out, 1.0, 0.1, true);
    EXPECT_NEAR(Pitch(1), 1.1, 1e-6);
    Call(qvl_Script_audio_set_pitch, out, 1.0, 0.1, false);
    EXPECT_NEAR(Pitch(1), 0.1, 1e-6);
}

TEST_F(SongsTest, MusicVolumeSettingSetsTheChannelInUseAtOnce) {
    Local out;
    Call(qvl_Script_settings_set_music_vol, out, 0.5);
    EXPECT_NEAR(Volume(1), 0.165, 1e-6);  // AUDIOCH_NEXT 0: channel 1 is in use
    EXPECT_EQ(Volume(0), 0);
    Local stored;
    EXPECT_EQ(Value_AsReal(Path(stored, "Settings", {"GAME", "music_vol"})), 0.5);
}

// Game End releases what the run made: the controller's lists and fonts, the stream lists,
// the alternative-tile grid and the autosave, and closes the wrapper (which then refuses a
// second close and any channel call).
TEST_F(SongsTest, GameEndReleasesTheRunAndClosesTheWrapper) {
    QBObjectBase* main = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(obj::o_Controller_main));
    ASSERT_NE(main, nullptr);
    Local file, out, grid, state, fonts, font, exists;
    CallBuiltin("file_text_open_write", file, "AUTOSAVE");
    CallBuiltin("file_text_close", out, file);
    CallBuiltin("ds_grid_create", grid, 4.0, 4.0);
    Object_GetVar(main, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &state.v);
    Object_SetVar(state.v.obj, Variable_FindSlotId("tilemap_alt_grid"), ARRAY_NO_INDEX, &grid.v);
    const char* const memberLists[] = {"items_list",    "enemy_list",   "items_in_hud",
                                       "equips_in_hud", "players_list", "particles_list"};
    const char* const globalLists[] = {"__SongLoad", "__SongList", "__NoiseLoad", "__NoiseList"};
    std::vector<double> lists;
    for (const char* name : memberLists) lists.push_back(MainVar(name));
    for (const char* name : globalLists) {
        Local v;
        GetGlobal(name, v);
        lists.push_back(v.Real());
    }
    for (double list : lists) {
        CallBuiltin("ds_exists", exists, list, 2.0);
        ASSERT_TRUE(exists.Truthy()) << list;
    }
    ASSERT_GT(Volume(0), -1) << "the wrapper is open";

    qvl_Object_o_Controller_main_Other_3(main, main, &out.v, 0, nullptr);

    for (double list : lists) {
        CallBuiltin("ds_exists", exists, list, 2.0);
        EXPECT_FALSE(exists.Truthy()) << list;
    }
    CallBuiltin("ds_exists", exists, grid, 5.0);
    EXPECT_FALSE(exists.Truthy()) << "the alternative-tile grid";
    Object_GetVar(main, Variable_FindSlotId("CUSTOM_FONTS"), ARRAY_NO_INDEX, &fonts.v);
    for (const char* name : {"UI_HIT", "UI_HUD", "UI_SCORE", "UI_CLASSIC", "UI_KEYS", "UI_LVL"}) {
        Object_GetVar(fonts.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &font.v);
        CallBuiltin("font_exists", exists, font);
        EXPECT_FALSE(exists.Truthy()) << name;
    }
    CallBuiltin("file_exists", exists, "AUTOSAVE");
    EXPECT_FALSE(exists.Truthy());
    EXPECT_EQ(Wrapper("FMODKWS_Chan_Set_Volume", Channel(0), 0.5), 0) << "the channels are gone";
    EXPECT_EQ(Wrapper("FMODKWS_Sys_Close"), 0) << "the wrapper is closed";
}

// Sound effects: the player (a figure of the player's base object) at (0, 0).
class SfxTest : public SongsTest {
protected:
    QBObjectBase* Player(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, static_cast<double>(game_asset::object_o_Player_Rora));
        return Instance_Of(made.v);
    }
    static float Gain(const Local& voice) { return Audio_SoundGetGain(static_cast<int32_t>(voice.Real())); }
    static double PitchOf(const Local& voice) {
        Local p;
        CallBuiltin("audio_sound_get_pitch", p, voice);
        return p.Real();
    }
    static constexpr double kSound = 2;  // snd_banner
};

TEST_F(SfxTest, OneShotsTakeTheEffectsVolumeAndAGainFactorByCount) {
    SetGame("sfx_vol", 0.55);
    Local voice;
    Call(qvl_Script_sfx_play, voice, kSound);
    ASSERT_GE(voice.Real(), 400000);
    EXPECT_NEAR(Gain(voice), 0.55, 1e-6);
    EXPECT_NEAR(PitchOf(voice), 1, 1e-6);
    Call(qvl_Script_sfx_play, voice, kSound, 2.0, 1.5);
    EXPECT_NEAR(Gain(voice), 1.1, 1e-6);
    EXPECT_NEAR(PitchOf(voice), 1.5, 1e-6);
    // Nothing plays at gain 0, nor with the effects volume at 0.
    Call(qvl_Script_sfx_play, voice, kSound, 0.0);
    EXPECT_TRUE(IsUndefined(voice.v));
    SetGame("sfx_vol", 0);
    Call(qvl_Script_sfx_play, voice, kSound);
    EXPECT_TRUE(IsUndefined(voice.v));
}

TEST_F(SfxTest, DistanceFromThePlayerLowersGainAndPitch) {
    SetGame("sfx_vol", 1);
    Local voice;
    // Without a player: full gain and pitch.
    Call(qvl_Script_sfx_play_at, voice, kSound, 1000.0, 0.0, 100.0, 200.0);
    EXPECT_NEAR(Gain(voice), 1, 1e-6);
    Player(0, 0);
    const struct {
        double distance, gain;  // gain and pitch fall by the same share
    } kCases[] = {{50, 1}, {100, 1}, {250, 0.5}, {300, 1.0 / 3}};
    for (const auto& c : kCases) {
        Call(qvl_Script_sfx_play_at, voice, kSound, c.distance, 0.0, 100.0, 200.0);
        ASSERT_FALSE(IsUndefined(voice.v)) << c.distance;
        EXPECT_NEAR(Gain(voice), c.gain, 1e-5) << c.distance;
        EXPECT_NEAR(PitchOf(voice), c.gain, 1e-5) << c.distance;
    }
    Call(qvl_Script_sfx_play_at, voice, kSound, 301.0, 0.0, 100.0, 200.0);
    EXPECT_TRUE(IsUndefined(voice.v));
}

TEST_F(SfxTest, ListenerStaysInTheRoomAndEmittersUseTheGamesFalloff) {
    // The asset's body selects falloff model 8 for every emitter sound.
    Local out;
    CallBuiltin("audio_falloff_set_model", out, 8.0);
    const int32_t model8 = Audio_GetFalloffModel();
    CallBuiltin("audio_falloff_set_model", out, 0.0);
    ASSERT_NE(Audio_GetFalloffModel(), model8);
    Call(qvl_GlobalScript__SONGS_AND_SFX, out);
    EXPECT_EQ(Audio_GetFalloffModel(), model8);
    room_->width = 640;
    room_->height = 360;
    Call(qvl_Script_audio_list_update_pos, out, -20.0, 365.0);
    EXPECT_EQ(Audio_Listener()->position[0], 0);
    EXPECT_EQ(Audio_Listener()->position[1], 360);
    Call(qvl_Script_audio_list_update_pos, out, 200.0, 100.0);
    EXPECT_EQ(Audio_Listener()->position[0], 200);
    EXPECT_EQ(Audio_Listener()->position[1], 100);

    Local emitter, voice;
    Call(qvl_Script_audio_emit_create, emitter, 10.0, 20.0, 50.0, 400.0);
    const CEmitter* e = Audio_GetEmitter(static_cast<int32_t>(emitter.Real()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->falloffRef, 50);
    EXPECT_EQ(e->falloffMax, 400);
    EXPECT_EQ(e->falloffFactor, 1);
    // On the emitter it plays even at gain 0.
    SetGame("sfx_vol", 0);
    Call(qvl_Script_audio_emit_play_sfx, voice, emitter, kSound);
    EXPECT_GE(voice.Real(), 400000);
}

}  // namespace

}  // namespace songs_sfx_test
