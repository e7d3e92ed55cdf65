// What a hit and a heal do to the player, the death check, the return to the last safe
// position, and the contacts with enemies, enemy attacks and hazards that start a hit. The
// critical roll is steered through the player's luck: very low never rolls a critical, very
// high always does.
#include <cmath>
#include <functional>
#include <string>

#include "game_assets.h"
#include "player_support.h"

namespace player_damage_test {

namespace {

using gametest::PlayerTest;

constexpr double kGround = 400;
constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr double kFade = game_asset::object_o_transition_fade;
constexpr double kNumbers = game_asset::object_o_vfx_attack_numbers;
constexpr double kSetterAlarm = game_asset::object_o_setter_alarm;
constexpr double kHitter = game_asset::object_parent_Enemy_hitter;
constexpr double kHazard = game_asset::object_o_haz_spikes;
constexpr double kZone = game_asset::object_o_rm_camera_view;

// Fixture for calling the player's hit and heal scripts directly. A test stands a player up, sets
// stats, makes the call and reads the result from three places: the health in BASE.HP, the
// player's own variables, and the instances left in the room, such as the number, the fade or the
// delayed event. Destroyed instances count until RemoveMarkedInstances has run.
class PlayerDamageTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        // The player's stat totals are recomputed from the base stats: both are set.
        SetStat("BASE", "DEF", 0);
        // With no defence, 100 health and no criticals, a hit takes exactly its attack value:
        // Hit(25, 555) leaves 75. Tests that need something else change these stats after this
        // point.
        SetStat("TOTAL", "DEF", 0);
        SetStat("TOTAL", "HP", 100);
        SetStat("BASE", "HP", 100);
        Critical(false);
    }
    static void Critical(bool always) {
        SetStat("BASE", "LCK", always ? 5000 : -5000);
        SetStat("TOTAL", "LCK", always ? 5000 : -5000);
    }
    Local Id() const { return Local(Get("id")); }
    // A hit as the contact events make it: the player is the caller.
    void Hit(double attack, double attacker = -4, bool ignoreDef = false) {
        // The arguments go in the order attack, player, attacker, ignore defence. The attacker -4
        // is the built-in value for no instance and marks a hit without one, as from a hazard; the
        // tests pass 555 where there is an attacker. The locals must live until the call returns,
        // because the array holds just their addresses.
        Local out, ignore;
        Value_SetBool(&ignore.v, ignoreDef);
        const Local a(attack), id = Id(), source(attacker);
        const RValue* args[] = {&a.v, &id.v, &source.v, &ignore.v};
        qvl_Script_player_get_hit(player_, player_, &out.v, 4, const_cast<RValue**>(args));
    }
    // The first instance of the object (null when none).
    static QBObjectBase* First(double object) {
        Local found;
        CallBuiltin("instance_find", found, object, 0.0);
        // instance_find answers -4 when nothing matches, so a negative result becomes a null
        // pointer that the tests can assert on.
        return found.Real() < 0 ? nullptr : Instance_Of(found.v);
    }
    // This marks the instance for removal. Call RemoveMarkedInstances afterwards, before counting
    // or searching for the same object again.
    static void Remove(QBObjectBase* o) {
        Local out;
        CallBuiltin("instance_destroy", out, Local(Get(o, "id")));
    }
    static void SetMember(QBObjectBase* o, const char* name, const RValue& v) {
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v);
    }
    static void GetMember(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    // A short way to build a struct value: the text {"ATK": 10} becomes a struct with that member.
    static void Json(const std::string& text, Local& out) {
        Local json;
        Value_SetString(&json.v, text.c_str());
        CallBuiltin("json_parse", out, json);
    }
    static bool On(QBObjectBase* o, const char* name) {
        Local v;
        GetMember(o, name, v);
        return v.Truthy();
    }
};

// ---- The hit ---------------------------------------------------------------------------

TEST_F(PlayerDamageTest, ADamageReachingTheHealthBeforeTheHitKills) {
    struct Case {
        double attack;
        bool dies;
    };
    // The pair sits on the border: with 10 health, 9 leaves 1 and the player lives, while 10
    // leaves 0 and the player is gone.
    for (const Case c : {Case{9, false}, Case{10, true}}) {
        StandingPlayer(200, kGround);
        SetStat("BASE", "HP", 10);
        Hit(c.attack, 555);
        room_->RemoveMarkedInstances(false);
        EXPECT_EQ(Stat("BASE", "HP"), 10 - c.attack);
        EXPECT_EQ(Count(obj::parent_Player), c.dies ? 0 : 1) << "damage " << c.attack;
        // After the killing hit player_ no longer points to a living instance, so the state is
        // read and the player removed just in the case that survives.
        if (!c.dies) {
            EXPECT_EQ(Get("state"), 19) << "thrown back";
            Remove(player_);
            room_->RemoveMarkedInstances(false);
        }
    }
}

TEST_F(PlayerDamageTest, WhileTheTutorialBossLivesAKillingHitLeavesOneHealth) {
    StandingPlayer(200, kGround);
    // The boss has to be in the room before the hit, as its presence is what turns a result of 10
    // - 30 = -20 into 1.
    Make(game_asset::object_o_enm_boss_Tutorial, 600, 100);
    SetStat("BASE", "HP", 10);
    Hit(30, 555);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Stat("BASE", "HP"), 1);
    // Event 37 hands the beaten player to its figure, which watches the boss.
    EXPECT_EQ(Count(obj::parent_Player), 0);
    constexpr double kFigure = 164;
    ASSERT_EQ(Count(kFigure), 1);
    QBObjectBase* figure = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kFigure));
    // The figure takes over the thrown-back state 19, so the motion goes on although the player
    // instance has been removed.
    EXPECT_EQ(Get(figure, "state"), 19);
    EXPECT_EQ(Get(figure, "object_to_watch"), game_asset::object_o_enm_boss_Tutorial);
}

TEST_F(PlayerDamageTest, TheShareOfHealthLostKicksTheScreenAndSchedulesTheBlurRelease) {
    Local on, out;
    Value_SetBool(&on.v, true);
    // The overlay effects depend on this setting; the next test runs the same hit with it off.
    SetSetting("VISUAL", "SHADERS", "enable", on.v);
    StandingPlayer(200, kGround);
    QBObjectBase* overlay = Make(kOverlay, 0, 0);
    // The hit takes 25 of 100, a share of 0.25, and the camera's shake is set to that same number.
    Hit(25, 555);
    EXPECT_EQ(Stat("BASE", "HP"), 75);
    EXPECT_NEAR(Get(overlay, "CA_dis"), 2, 1e-9);
    QBObjectBase* camera = First(obj::o_Controller_camera);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(Get(camera, "shake"), 0.25, 1e-9);
    EXPECT_TRUE(On(overlay, "RB_active"));
    EXPECT_EQ(Get(overlay, "RB_time"), 15);
    // The blur's centre is given relative to the view and not to the room: with the player at x
    // 200 and the camera at 40 it would be 160.
    Local centre, cx, cy;
    GetMember(overlay, "RB_pos_final", centre);
    Call(qvl_Script_camera_get_x, cx);
    Call(qvl_Script_camera_get_y, cy);
    ASSERT_EQ(Value_Kind(&centre.v), VALUE_ARRAY);
    EXPECT_NEAR(Value_AsReal(&centre.v.arr->elements[0]), Get("x") - cx.Real(), 1e-9);
    EXPECT_NEAR(Value_AsReal(&centre.v.arr->elements[1]), Get("y") - cy.Real(), 1e-9);

    // Twenty steps later the delayed event 0 calls the method it holds, which releases the blur.
    ASSERT_EQ(Count(kSetterAlarm), 1);
    QBObjectBase* setter = First(kSetterAlarm);
    EXPECT_EQ(Get(setter, "ev_id"), 0);
    Local data;
    GetMember(setter, "tgr_data", data);
    ASSERT_EQ(Value_Kind(&data.v), VALUE_ARRAY);
    // The delayed call is made by hand instead of stepping the room for twenty steps. The first
    // entry of tgr_data is the method itself, and calling it has to end the blur that the hit
    // started.
    Local released;
    Method_CallValue(nullptr, nullptr, &released.v, 0, &data.v.arr->elements[0], nullptr);
    EXPECT_FALSE(On(overlay, "RB_active"));
    Local zoom;
    GetMember(overlay, "RB_zoom", zoom);
    EXPECT_EQ(Value_AsReal(&zoom.v.arr->elements[1]), 1);
    EXPECT_NEAR(Get(overlay, "RB_lerp_ratio"), 0.055, 1e-9);
}

TEST_F(PlayerDamageTest, WithTheShadersOffTheOverlayIsLeftAloneButTheReleaseIsStillScheduled) {
    Local off;
    Value_SetBool(&off.v, false);
    SetSetting("VISUAL", "SHADERS", "enable", off.v);
    StandingPlayer(200, kGround);
    QBObjectBase* overlay = Make(kOverlay, 0, 0);
    // Set to a known value, so that the 0 read after the hit shows that the overlay was not
    // written to.
    Set(overlay, "CA_dis", 0);
    Hit(25, 555);
    EXPECT_EQ(Get(overlay, "CA_dis"), 0);
    EXPECT_FALSE(On(overlay, "RB_active")) << "no pulse started";
    EXPECT_EQ(Get(overlay, "RB_time"), 0);
    EXPECT_NEAR(Get(First(obj::o_Controller_camera), "shake"), 0.25, 1e-9);
    EXPECT_EQ(Count(kSetterAlarm), 1);
}

TEST_F(PlayerDamageTest, AHitThatDealsNothingOnlyThrowsThePlayerBack) {
    StandingPlayer(200, kGround);
    // Half the defence is taken off the attack: 25 - 60 / 2 = -5, which is held at 0. No health is
    // lost, so there is no share to shake the camera with, but the player is still thrown back
    // into state 19.
    SetStat("BASE", "DEF", 60);
    SetStat("TOTAL", "DEF", 60);
    Hit(25, 555);
    EXPECT_EQ(Stat("BASE", "HP"), 100);
    EXPECT_EQ(Get("state"), 19);
    EXPECT_EQ(Count(kSetterAlarm), 0) << "no blur to release";
    QBObjectBase* camera = First(obj::o_Controller_camera);
    EXPECT_EQ(Get(camera, "shake"), 0);
}

TEST_F(PlayerDamageTest, AHazardHitIsNeverMultipliedThoughItsNumberShowsTheCritical) {
    StandingPlayer(200, kGround);
    Critical(true);
    // The critical is certain here, yet the hit without an attacker takes just 7, from 100 to 93.
    // The number is marked as critical all the same and shows the 7 that was really taken.
    Hit(7, -4, true);
    EXPECT_EQ(Stat("BASE", "HP"), 93);
    QBObjectBase* number = First(kNumbers);
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(On(number, "CRIT"));
    EXPECT_EQ(Get(number, "DMG"), 7);
    // An attacker's critical does multiply: floor(10 x 1.5).
    Hit(10, 555);
    // 10 x 1.5 = 15 off the 93 left by the first hit.
    EXPECT_EQ(Stat("BASE", "HP"), 78);
}

// ---- Healing --------------------------------------------------------------------------

TEST_F(PlayerDamageTest, AHealIsHalvedByStatusFourDoubledByACriticalAndCapped) {
    struct Case {
        double status;
        bool crit;
        double amount, hpBefore, healed;
    };
    // Status 4 halves before rounding, a critical doubles after; health never passes 100.
    const Case cases[] = {{4, false, 20, 50, 10}, {0, true, 20, 50, 40}, {4, true, 20, 50, 20}, {0, false, 20, 95, 20}};
    StandingPlayer(200, kGround);
    for (const Case& c : cases) {
        SetStat("OTHER", "STATUS", c.status);
        SetStat("BASE", "HP", c.hpBefore);
        Critical(c.crit);
        // First returns the oldest number, so those of the earlier cases have to go or the check
        // would read one of them. The removal must be completed inside the loop, otherwise the
        // search could find the same instance again.
        for (QBObjectBase* n = First(kNumbers); n != nullptr; n = First(kNumbers)) {
            Remove(n);
            room_->RemoveMarkedInstances(false);
        }
        Local out;
        AsCaller(qvl_Script_player_get_heal, out, Local(c.amount), Id());
        // The four cases work out as 20 / 2 = 10, 20 x 2 = 40, 20 / 2 x 2 = 20 and a plain 20.
        const double expected = c.healed;
        QBObjectBase* number = First(kNumbers);
        ASSERT_NE(number, nullptr);
        // A heal is stored as negative damage. The number shows the full amount even where the
        // health is capped: 95 + 20 stops at 100, but DMG is -20.
        EXPECT_EQ(Get(number, "DMG"), -expected) << "amount " << c.amount << " status " << c.status;
        EXPECT_EQ(Stat("BASE", "HP"), std::min(c.hpBefore + expected, 100.0));
        EXPECT_TRUE(On(number, "TO_PLAYER"));
        EXPECT_NEAR(Get("iframes"), 19.8, 1e-9);
    }
}

TEST_F(PlayerDamageTest, AHealFromFoodShowsItsNumberAboveTheFood) {
    StandingPlayer(200, kGround);
    // The food is the caller of the script and stands away from the player, at x 300 against 200,
    // so the position shows whose place was used. The number starts 2 pixels above it, at 150 - 2
    // = 148.
    QBObjectBase* food = Caller();
    Set(food, "x", 300);
    Set(food, "y", 150);
    Local out;
    AsCaller(qvl_Script_player_get_heal, out, Local(10.0), Local(obj::parent_Player));
    QBObjectBase* number = First(kNumbers);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Get(number, "xstart"), 300);
    EXPECT_EQ(Get(number, "ystart"), 148);
}

// ---- The safe-position return ---------------------------------------------------------

TEST_F(PlayerDamageTest, TheReturnFlashesDarkToTheSafePositionAndPutsItsZoneInForce) {
    Local out, zoneId(3.0), limits;
    StandingPlayer(200, kGround);
    // The safe position differs from where the player stands, the player faces left and is in the
    // water state, so each value the return hands on or changes can be told from its default.
    Set("last_x", 120);
    Set("last_y", 380);
    Set("image_xscale", -1);
    Set("main_state", 1);
    QBObjectBase* zone = Make(kZone, 0, 0);
    QBObjectBase* other = Make(kZone, 0, 0);
    // The two zones differ in nothing but camera_id, 3 and 4, and both start inactive. Whatever is
    // switched on below can therefore have been chosen by that id alone.
    for (QBObjectBase* z : {zone, other}) {
        Set(z, "camera_id", z == zone ? 3 : 4);
        SetFlag(z, "active", false);
        MakeArray(limits, {10, 400});
        SetMember(z, "x_limits", limits.v);
        MakeArray(limits, {20, 300});
        SetMember(z, "y_limits", limits.v);
        Set(z, "area_song", -4);
        Set(z, "area_darkness", 22.5);
    }
    // A starting darkness that the zone must replace: its 22.5 is a percentage and becomes 22.5 /
    // 100 = 0.225.
    Local dark(0.5);
    Variable_SetGlobalValue(Variable_FindSlotId("ROOM_DARK"), &dark.v);
    Call(qvl_Script_player_set_back_last_postion, out, Id(), zoneId);

    ASSERT_EQ(Count(kFade), 1);
    QBObjectBase* fade = First(kFade);
    EXPECT_EQ(Get(fade, "XX"), 120);
    EXPECT_EQ(Get(fade, "YY"), 380);
    EXPECT_EQ(Get(fade, "GOTO"), -1) << "the same room";
    EXPECT_EQ(Get(fade, "COLOR"), 1967879);
    // The facing is carried over from image_xscale -1.
    EXPECT_TRUE(On(fade, "PLAYER_LEFT"));
    EXPECT_FALSE(On(fade, "PLAYER_JUMP"));
    EXPECT_EQ(Get("main_state"), 0) << "the safe position is on land";

    EXPECT_TRUE(On(zone, "active"));
    EXPECT_FALSE(On(other, "active")) << "another zone's id";
    Variable_GetGlobalValue(Variable_FindSlotId("ROOM_DARK"), &dark.v);
    EXPECT_NEAR(dark.Real(), 0.225, 1e-9);
    QBObjectBase* camera = First(obj::o_Controller_camera);
    EXPECT_EQ(Get(camera, "camera_index"), 3);
    EXPECT_EQ(Get(camera, "camera_setting_id"), Get(zone, "id"));
    EXPECT_TRUE(On(main_, "varcheck_deactivate"));

    // The zone already in force: only the flash; its darkness is not set again.
    dark = 0.5;
    Variable_SetGlobalValue(Variable_FindSlotId("ROOM_DARK"), &dark.v);
    Call(qvl_Script_player_set_back_last_postion, out, Id(), zoneId);
    EXPECT_EQ(Count(kFade), 2);
    Variable_GetGlobalValue(Variable_FindSlotId("ROOM_DARK"), &dark.v);
    EXPECT_EQ(dark.Real(), 0.5);
}

TEST_F(PlayerDamageTest, TheReturnKeepsSwimmingInWaterAndNeedsAPlayer) {
    Local out, none;
    StandingPlayer(200, kGround);
    Set("last_x", 120);
    Set("last_y", 380);
    Set("main_state", 1);
    // The block covers the safe position at 120, 380, so the return leaves main_state at 1 instead
    // of resetting it to 0 as it does on land.
    Solid(obj::o_Block_Water, 100, 370, 4, 2);
    Call(qvl_Script_player_set_back_last_postion, out, Id(), none);
    EXPECT_EQ(Get("main_state"), 1);
    EXPECT_EQ(Count(kFade), 1);

    // The id is copied while the player exists, since Id() reads it from the instance. The script
    // is then called with an id that no longer belongs to anything.
    const Local gone = Id();
    Remove(player_);
    room_->RemoveMarkedInstances(false);
    Call(qvl_Script_player_set_back_last_postion, out, gone, none);
    EXPECT_EQ(Count(kFade), 1) << "no player, no transition";
}

// ---- Contacts -------------------------------------------------------------------------

class PlayerContactTest : public PlayerDamageTest {
protected:
    void SetUp() override {
        PlayerDamageTest::SetUp();
        if (HasFatalFailure()) return;
        StandingPlayer(200, kGround);
        // Starts at exactly 0, the value that lets both enemies and hazards hurt. Hazards accept
        // no other.
        Set("iframes", 0);
    }
    // An enemy attack whose hitbox covers the player, ready to hit with attack.
    QBObjectBase* Attacker(double attack) {
        QBObjectBase* a = Make(kHitter, Get("x"), Get("y"));
        Local box, data;
        // The hitbox is an array of left, top, right and bottom in room coordinates, copied from
        // the player's own box so that the two overlap. It stays where it was made and does not
        // follow a player who moves later.
        MakeArray(box, {Get("bbox_left"), Get("bbox_top"), Get("bbox_right"), Get("bbox_bottom")});
        SetMember(a, "hitbox", box.v);
        Json("{\"ATK\": " + std::to_string(attack) + "}", data);
        SetMember(a, "DATA", data.v);
        Set(a, "col_check_time", 0);
        return a;
    }
    // Calls the collision event itself, with the player as self and the enemy as other. The
    // engine's own overlap test takes no part, so what is being tested are the conditions inside
    // the event.
    void Touch(QBObjectBase* enemy) {
        Local out;
        qvl_Object_parent_Player_Collision_parent_Enemy(player_, enemy, &out.v, 0, nullptr);
    }
    // A hazard whose top is depth pixels above the player's feet.
    QBObjectBase* Hazard(double depth) {
        QBObjectBase* h = Solid(kHazard, Get("x") - 8, 0);
        Reach(h, depth);
        return h;
    }
    void Reach(QBObjectBase* hazard, double depth) {
        // Moves the hazard so that the top of its box is depth above the feet, allowing for the
        // distance between its y and that top. With the feet at 400, a depth of 4 and a top 2
        // below y, y becomes 394 and the top 396.
        Set(hazard, "y", Get("bbox_bottom") - depth - (Get(hazard, "bbox_top") - Get(hazard, "y")));
    }
    void TouchHazard(QBObjectBase* hazard) {
        Local out;
        qvl_Object_parent_Player_Collision_parent_Hazard(player_, hazard, &out.v, 0, nullptr);
    }
};

TEST_F(PlayerContactTest, AnEnemyHitsOnceAndMakesThePlayerInvulnerable) {
    QBObjectBase* first = Attacker(10);
    QBObjectBase* second = Attacker(10);
    SetStat("BASE", "DEF", 5);
    SetStat("TOTAL", "DEF", 5);
    Touch(first);
    // Refused because the first contact has already set iframes to 79.8. The damage is taken once:
    // 10 - 5 / 2 = 7.5, rounded to 8, which leaves 92.
    Touch(second);
    EXPECT_EQ(Stat("BASE", "HP"), 100 - std::max(std::round(10 - 5 / 2.0), 0.0)) << "two enemies, one hit";
    EXPECT_NEAR(Get("iframes"), 79.8, 1e-9);
    EXPECT_EQ(Get("state"), 19);
}

TEST_F(PlayerContactTest, ContactsThatDoNoHarm) {
    struct Case {
        const char* what;
        // Each case changes one condition of a contact that would otherwise take 10 health, so an
        // unchanged 100 can be put down to that condition.
        std::function<void(QBObjectBase*)> arrange;
    };
    auto setGlobal = [](const char* name, double value) {
        Local v(value);
        Variable_SetGlobalValue(Variable_FindSlotId(name), &v.v);
    };
    const Case cases[] = {
        {"ATK 0", [&](QBObjectBase* e) { Local d; Json("{\"ATK\": 0}", d); SetMember(e, "DATA", d.v); }},
        {"dying", [&](QBObjectBase* e) { Set(e, "state", 22); }},
        {"cannot hit", [&](QBObjectBase* e) { SetFlag(e, "can_hit_player", false); }},
        {"throttled", [&](QBObjectBase* e) { Set(e, "col_check_time", 1); }},
        {"slow time", [&](QBObjectBase*) { setGlobal("TIMESPD", 0.75); }},
        {"lying", [&](QBObjectBase*) { Set("state", 12); }},
        {"dashing", [&](QBObjectBase*) { Set("state", 14); }},
        {"locked", [&](QBObjectBase*) { Set("main_state", 2); }},
        {"cannot die", [&](QBObjectBase*) { SetFlag(player_, "can_die", false); }},
        {"invulnerable", [&](QBObjectBase*) { Set("iframes", 0.5); }},
        {"hitbox apart", [&](QBObjectBase* e) { Local b; MakeArray(b, {0, 0, 10, 10}); SetMember(e, "hitbox", b.v); }},
        {"untouchable", [&](QBObjectBase*) { Local y; Value_SetBool(&y.v, true); SetSetting("DEBUG", "CHEATS", "untouchable", y.v); }},
    };
    for (const Case& c : cases) {
        QBObjectBase* enemy = Attacker(10);
        c.arrange(enemy);
        Touch(enemy);
        EXPECT_EQ(Stat("BASE", "HP"), 100) << c.what;
        // Put back what the case changed.
        Local no;
        // The player and the globals are shared by the cases and have to be restored, or one
        // refusal would hide the next. Changes made to the enemy go away with the enemy.
        setGlobal("TIMESPD", 1);
        Value_SetBool(&no.v, false);
        SetSetting("DEBUG", "CHEATS", "untouchable", no.v);
        Set("state", 3);
        Set("main_state", 0);
        Set("iframes", 0);
        SetFlag(player_, "can_die", true);
        Remove(enemy);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(PlayerContactTest, AnOtherWithoutTheContactValuesIsAScriptErrorNotAHit) {
    QBObjectBase* bare = Caller();
    // The bare instance stands right at the player, so it is the absent variables and not the
    // distance that stop the contact.
    Set(bare, "x", Get("x"));
    Set(bare, "y", Get("y"));
    Local out;
    EXPECT_THROW(qvl_Object_parent_Player_Collision_parent_Enemy(player_, bare, &out.v, 0, nullptr), QBQVLException);
    EXPECT_THROW(qvl_Object_parent_Player_Collision_parent_Hazard(player_, bare, &out.v, 0, nullptr), QBQVLException);
    EXPECT_EQ(Stat("BASE", "HP"), 100);
}

TEST_F(PlayerContactTest, AnEnemyAttackHitsThroughTheEnemyContact) {
    QBObjectBase* attack = Attacker(10);
    Local out;
    qvl_Object_parent_Player_Collision_parent_Enemy_hitter(player_, attack, &out.v, 0, nullptr);
    EXPECT_EQ(Stat("BASE", "HP"), 90);
    EXPECT_NEAR(Get("iframes"), 79.8, 1e-9);
}

TEST_F(PlayerContactTest, AfterAnEnemyHitTheNextEnemyLandsOnThe80thStepAndAHazardOnThe81st) {
    Touch(Attacker(10));
    ASSERT_EQ(Stat("BASE", "HP"), 90);
    // The hit left the player in state 19. Putting it back to standing, here and after each step,
    // leaves the invulnerability as the thing being timed.
    Set("state", 3);
    QBObjectBase* enemy = Attacker(10);
    QBObjectBase* spikes = Hazard(4);
    SetStat("TOTAL", "HP", 100);
    // The time falls by one a step from 79.8: 0.8 is left after 79 steps and -0.2 after 80, which
    // no longer stops an enemy. A hazard needs exactly 0, and the time gets there one step later.
    for (int step = 1; step <= 81; ++step) {
        StepPlayer();
        Set("state", 3);
        Set("main_state", 0);
        const double hp = Stat("BASE", "HP");
        if (step == 80) {
            Touch(enemy);
            EXPECT_LT(Stat("BASE", "HP"), hp) << "the enemy lands on the 80th step";
            // As if the enemy had not hit: the hazard's own timing, the player still standing.
            Set("iframes", -0.2);
            Set("state", 3);
            Set("xspd", 0);
            Set("yspd", 0);
        } else if (step == 81) {
            Reach(spikes, 4);  // the feet as deep in it as at the start
            TouchHazard(spikes);
            EXPECT_LT(Stat("BASE", "HP"), hp) << "the hazard lands on the 81st step";
        } else if (step == 79) {
            Touch(enemy);
            TouchHazard(spikes);
            EXPECT_EQ(Stat("BASE", "HP"), hp) << "still invulnerable on the 79th";
        }
    }
}

TEST_F(PlayerContactTest, AHazardTakesAShareOfTheTotalAndSendsThePlayerBack) {
    struct Case {
        double totalHp, damage;
    };
    // Of 30 health 7 are taken, leaving 23; of 3 the share comes to 0. Without damage the state
    // stays 3, but the invulnerability and the flash back to the safe position come in both cases.
    for (const Case c : {Case{30, 7}, Case{3, 0}}) {
        SetStat("TOTAL", "HP", c.totalHp);
        SetStat("BASE", "HP", c.totalHp);
        Set("iframes", 0);
        Set("state", 3);
        QBObjectBase* spikes = Hazard(4);
        TouchHazard(spikes);
        EXPECT_EQ(Stat("BASE", "HP"), c.totalHp - c.damage) << "TOTAL.HP " << c.totalHp;
        EXPECT_EQ(Get("state"), c.damage > 0 ? 19 : 3) << "no hit without damage";
        EXPECT_NEAR(Get("iframes"), 39.6, 1e-9);
        EXPECT_EQ(Count(kFade), 1) << "sent back either way";
        // While that flash runs, hazards do nothing.
        Set("iframes", 0);
        // iframes has been put back to 0 and the feet are still in the spikes, so the flash is
        // what holds the hazard off. Had the contact counted, iframes would be 39.6 again.
        TouchHazard(spikes);
        EXPECT_EQ(Get("iframes"), 0);
        // The flash has to go before the next case, both because it keeps hazards from acting and
        // because that case counts flashes again.
        Remove(First(kFade));
        Remove(spikes);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(PlayerContactTest, FeetOnlyThreePixelsIntoAHazardOrAnyInvulnerabilityAreSafe) {
    QBObjectBase* shallow = Hazard(3);
    // At a depth of 3 the contact does nothing, not even set the invulnerability, whereas the 4
    // used in the other tests is enough.
    TouchHazard(shallow);
    EXPECT_EQ(Get("iframes"), 0);
    QBObjectBase* deep = Hazard(4);
    // This is the value left on the 80th step after an enemy's hit, when another enemy could
    // already strike.
    Set("iframes", -0.2);
    TouchHazard(deep);
    EXPECT_EQ(Get("iframes"), -0.2) << "only exactly 0 lets a hazard hurt";
    EXPECT_EQ(Stat("BASE", "HP"), 100);
}

}  // namespace

}  // namespace player_damage_test
