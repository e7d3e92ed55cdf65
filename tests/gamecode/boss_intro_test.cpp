// The tutorial boss's entrance stepped on its own in a room with a player, sound on a manual
// output: the body's fall from 216 pixels above its spot with its stretch and the whistle, the
// landing on step 66 (debris, dust, the player turned and held), the squash easing
// back, and the boss in its place 70 steps later with the doors gone; with the effects volume
// at 0 there is no whistle and the entrance runs the same.
#include <algorithm>

#include "game_assets.h"
#include "game_audio_support.h"
#include "object/event_dispatch.h"
#include "player_support.h"
#include "sound/audio_sound.h"
#include "sound/sound_chunks.h"

namespace boss_intro_test {

namespace {

constexpr double kIntro = game_asset::object_o_cs_boss_tutorial_intro;
constexpr double kBoss = game_asset::object_o_enm_boss_Tutorial;
constexpr double kDebris = game_asset::object_o_vfx_debris;
constexpr double kDebrisBack = game_asset::object_o_vfx_debris_back;
constexpr double kDust = game_asset::object_o_vfx_smoke_land;
constexpr double kAreaDoor = game_asset::object_o_interact_area_door;

class BossIntroTest : public gametest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        gametest::StartManualAudio();
        if (HasFatalFailure()) return;
        audio_ = true;
        Audio_Prepare();
        Local out;
        Call(qvl_Script_default_set_settings, out);
        AudioAsAtGameStart();
        WriteSaveFile(
            "DATA/ENEMIES/0.owo",
            "{\"NAME\": {\"ENG\": \"Shade\"}, \"HP\": 30, \"STR\": 4, \"DEF\": 4, \"SCR\": 6, \"XP\": 5, "
            "\"TYPE\": \"DARK\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": []}");
        MakePlayer(200, 160);
    }
    void TearDown() override {
        if (audio_) gametest::StopManualAudio();
        PlayerTest::TearDown();
    }
    // Event 36's entrance: the body placed at (80, 160), depth -9.
    static QBObjectBase* Entrance() {
        Local made;
        CallBuiltin("instance_create_depth", made, 80.0, 160.0, -9.0, kIntro);
        return Instance_Of(made.v);
    }
    void StepIntro(QBObjectBase* o, int n = 1) {
        for (int i = 0; i < n; ++i)
            Instance_PerformEvent(static_cast<CInstance*>(o), static_cast<CInstance*>(o), EVENT_TYPE_STEP, 0);
        room_->RemoveMarkedInstances(false);
    }
    // Settings.GAME.sfx_vol := v.
    static void SetEffectsVolume(double v) {
        Local settings, game, value(v);
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("GAME"), ARRAY_NO_INDEX, &game.v);
        Object_SetVar(game.v.obj, Variable_FindSlotId("sfx_vol"), ARRAY_NO_INDEX, &value.v);
    }
    static double EffectsVolume() {
        Local volume;
        Call(qvl_Script_game_get_settings, volume, Local("GAME"), Local("sfx_vol"));
        return volume.Real();
    }
    static bool Playing(double voice) {
        Local out;
        CallBuiltin("audio_is_playing", out, voice);
        return out.Truthy();
    }

    bool audio_ = false;
};

TEST_F(BossIntroTest, TheBodyFallsLandsOnStep66AndTheBossAppears70StepsLater) {
    Make(kAreaDoor, 0, 144);
    QBObjectBase* body = Entrance();
    EXPECT_EQ(Get(body, "depth"), -5);
    EXPECT_EQ(Get(body, "y"), -56);
    EXPECT_EQ(Get(body, "yTo"), 160);
    EXPECT_EQ(Get(body, "state"), 27);
    const double whistle = Get(body, "sfx_fall");
    EXPECT_TRUE(Playing(whistle));

    StepIntro(body);
    // 215.9 pixels still to fall: stretched thin (mirrored) and tall. Scales are kept in single
    // precision.
    const double d = 215.9 / 216;
    EXPECT_NEAR(Get(body, "image_xscale"), 0.66 - d, 1e-6);
    EXPECT_NEAR(Get(body, "image_yscale"), 1.33 + d, 1e-6);

    StepIntro(body, 64);
    EXPECT_EQ(Get(body, "state"), 27);
    EXPECT_NEAR(Get(body, "y"), -56 + 214.5, 1e-9) << "65 steps fall 214.5 pixels";
    EXPECT_EQ(Count(kDebris), 0);

    StepIntro(body);  // step 66 passes the spot by 5.1 pixels: snapped onto it
    EXPECT_EQ(Get(body, "state"), 3);
    EXPECT_EQ(Get(body, "y"), 160);
    const double past = 5.1 / 216;  // the scales of the falling branch, taken before the snap
    EXPECT_NEAR(Get(body, "image_xscale"), 0.66 - past, 1e-6);
    EXPECT_NEAR(Get(body, "image_yscale"), 1.33 + past, 1e-6);
    EXPECT_FALSE(Playing(whistle));
    const int32_t debris = Count(kDebris);
    EXPECT_GE(debris, 6);
    EXPECT_LE(debris, 8);
    EXPECT_EQ(Count(kDebrisBack), debris) << "each piece has a back piece";
    EXPECT_EQ(Count(kDust), 4);
    EXPECT_EQ(Get(player_, "state"), 12);
    EXPECT_EQ(Get(player_, "image_xscale"), -1) << "turned to face the body on its left";
    Local alarm;
    Object_GetVar(player_, Variable_FindSlotId("alarm"), 5, &alarm.v);
    EXPECT_EQ(alarm.Real(), 60);

    StepIntro(body);  // the squash eases back a fifth of the way to 1
    EXPECT_NEAR(Get(body, "image_xscale"), 0.66 - past + (0.34 + past) * 0.2, 1e-6);
    EXPECT_NEAR(Get(body, "image_yscale"), 1.33 + past - (0.33 + past) * 0.2, 1e-6);
    StepIntro(body, 68);
    EXPECT_EQ(Count(kBoss), 0) << "69 steps after the landing";
    EXPECT_EQ(Count(kAreaDoor), 1);

    StepIntro(body);
    EXPECT_EQ(Count(kIntro), 0);
    ASSERT_EQ(Count(kBoss), 1);
    QBObjectBase* boss = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kBoss));
    EXPECT_EQ(Get(boss, "x"), 80);
    EXPECT_EQ(Get(boss, "y"), 160);
    EXPECT_EQ(Count(kAreaDoor), 0);
}

// With the effects volume at 0 no whistle starts; its gain and stop are skipped and the body
// still lands on step 66 and hands over to the boss.
TEST_F(BossIntroTest, WithoutEffectsVolumeTheEntranceRunsSilently) {
    SetEffectsVolume(0);
    ASSERT_EQ(EffectsVolume(), 0);
    QBObjectBase* body = Entrance();
    Local voice;
    Object_GetVar(body, Variable_FindSlotId("sfx_fall"), ARRAY_NO_INDEX, &voice.v);
    EXPECT_TRUE(IsUndefined(voice.v));
    StepIntro(body, 65);
    EXPECT_EQ(Get(body, "state"), 27);
    StepIntro(body);
    EXPECT_EQ(Get(body, "state"), 3);
    StepIntro(body, 70);
    EXPECT_EQ(Count(kBoss), 1);
}

}  // namespace

}  // namespace boss_intro_test
