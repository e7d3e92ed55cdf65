// The visible character: o_Player_Rora's poses, masks, footsteps and trail, its drawing passes
// against the recording graphics device, the transition figure's jump and landing, and the
// start object's spawn one frame after its creation. The player's own behaviour (parent_Player)
// is not what these tests drive: they set the state, speeds and flags it would leave.
#include <cmath>
#include <cstring>

#include "../gpu_fake_support.h"
#include "game_assets.h"
#include "game_room_support.h"
#include "graphics_api/shader_table.h"
#include "objects.h"
#include "object/event_dispatch.h"
#include "timesource/time_source.h"

namespace player_character_test {

namespace {

using gametest::GameRoomTest;

// Object indices held as doubles, the type Create takes and the form in which numbers reach the
// built-ins here. kStart is the object that brings the player into a room one frame after its
// creation, kTransitions the jumping figure that turns into the player on landing, and kIntro the
// intro instance that the start object can make.
constexpr double kStart = 54;
constexpr double kTransitions = 55;
constexpr double kIntro = 143;

// Fixture for running the character's events by hand. A test makes an instance with Create or
// Player, writes the variables that an event reads, calls the event through Run and reads the
// outcome back with Get. Variables, globals and room contents carry over from one Run to the next
// within a test, so the order of the Set calls matters.
class PlayerCharacterTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // A fatal assertion in the base set-up merely returns from that function, so this one has
        // to stop by itself before it touches room_.
        if (HasFatalFailure()) return;
        room_->width = 640;
        room_->height = 360;
        Local out, mode(0.0);
        Call(qvl_Script_default_set_file, out);
        MakeMainController();
        Call(qvl_Script_game_set_newgame, out, mode);
        (void)LogLines();
    }

    // Reads one entry of the instance's built-in alarm array. Alarm(p, 5) is the number of steps
    // left before alarm event 5, so a freshly set value can be compared directly with the length
    // it was given.
    static double Alarm(QBObjectBase* o, int32_t i) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), i, &v.v);
        return v.Real();
    }
    // Writes through the global Settings struct into its VISUAL struct, so events that run later
    // see the new amount. Both values are used as objects straight away, which means SetUp must
    // have filled the settings first. Call it before Player when the amount should apply to the
    // trail, because the trail is registered during creation.
    static void SetParticles(double amount) {
        Local settings, visual, v(amount);
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("particles"), ARRAY_NO_INDEX, &v.v);
    }
    // instance_create_depth runs the Create event before it returns, so whatever a test sets on
    // the result replaces the values that Create left there.
    QBObjectBase* Create(double object, double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, -10.0, object);
        return Instance_Of(made.v);
    }
    // The player as parent_Player's Create and Step would leave it standing.
    QBObjectBase* Player(double x = 100, double y = 100) {
        QBObjectBase* p = Create(obj::o_Player_Rora, x, y);
        // These are zeroed after Create has run, so a test starts from no speed, no key held, the
        // land state and empty counters. State 3 below is the standing state, which the Step shows
        // as sprite 171.
        for (const char* name : {"xspd", "yspd", "unable_t", "main_state", "is_running", "dkey", "footstep_t"})
            Set(p, name, 0);
        Set(p, "state", 3);
        // The three handles get -1 instead of real resources. The footstep test, which does need
        // particles, makes its own system and gives it to the water block, not to the player.
        Set(p, "player_audio_emitter", -1);
        Set(p, "player_p_system", -1);
        Set(p, "player_emitter", -1);
        return p;
    }
    // Calls a single event with the instance as both self and other and drops its result. Nothing
    // else of a game frame is driven from here, so an instance that an event destroys stays in the
    // room until the test calls RemoveMarkedInstances.
    static void Run(CompiledFunction event, QBObjectBase* self) {
        Local out;
        event(self, self, &out.v, 0, nullptr);
    }
    // A solid floor block whose top edge is at y, 16 pixels high, from x to x + 16 x scale.
    QBObjectBase* Floor(double x, double y, double scale = 8) {
        // The default scale of 8 gives a block 128 pixels wide, enough to lie under a player at x
        // 100 when it starts at 0. A scale of 40 gives 640, the full width of the test room.
        QBObjectBase* b = Create(obj::o_Block, x, y);
        Set(b, "image_xscale", scale);
        return b;
    }
    // The trails the trail controller holds.
    int32_t Trails() {
        Local made, list;
        CallBuiltin("instance_find", made, static_cast<double>(game_asset::object_o_Controller_trail), 0.0);
        // instance_find answers -4 when there is no controller, which counts here as 0 trails. A
        // controller whose trails_list is not an array gives -1 instead, so that case cannot pass
        // for an empty list.
        if (Value_EqualsInt(&made.v, -4)) return 0;
        Object_GetVar(Instance_Of(made.v), Variable_FindSlotId("trails_list"), ARRAY_NO_INDEX, &list.v);
        return Value_Kind(&list.v) == VALUE_ARRAY ? list.v.arr->length : -1;
    }
};

TEST_F(PlayerCharacterTest, CreateSetsMasksAndDrawingResourcesAndStartsAsInARoom) {
    // None of the variables checked below is among those that Player overwrites, so the values are
    // the ones Create left.
    QBObjectBase* p = Player();
    EXPECT_EQ(Get(p, "mask_normal"), 93);
    EXPECT_EQ(Get(p, "mask_duck"), 94);
    EXPECT_EQ(Get(p, "lvl_up_shader"), 10);
    EXPECT_EQ(Get(p, "cloak_shader"), 12);
    EXPECT_DOUBLE_EQ(Get(p, "cloak_tolerance"), 0.01);
    Local old, cloak, handles;
    Object_GetVar(p, Variable_FindSlotId("cloak_old_col"), ARRAY_NO_INDEX, &old.v);
    Variable_GetGlobalValue(Variable_FindSlotId("PLAYER_CLOAK"), &cloak.v);
    // The kind and the length are asserted, not just expected, because the next check follows the
    // elements pointer into the nested array and must not run on anything else.
    ASSERT_EQ(Value_Kind(&old.v), VALUE_ARRAY);
    ASSERT_EQ(old.v.arr->length, 3);
    EXPECT_EQ(Value_AsReal(&old.v.arr->elements[1].arr->elements[2]), 206);
    // By default the chosen cloak equals the sprites' own colours.
    EXPECT_EQ(Text(old.v), Text(cloak.v));
    Object_GetVar(p, Variable_FindSlotId("cloak_u_new_cols"), ARRAY_NO_INDEX, &handles.v);
    ASSERT_EQ(Value_Kind(&handles.v), VALUE_ARRAY);
    // One entry for each of the three colours that the cloak replaces.
    EXPECT_EQ(handles.v.arr->length, 3);
    // The Create ends with the room's reset: image_angle back to 0 and one trail registered.
    EXPECT_EQ(Get(p, "image_angle"), 0);
    EXPECT_EQ(Trails(), 1);
}

TEST_F(PlayerCharacterTest, TrailIsRegisteredOnceAndNotAtAllWithTheParticleSettingAtZero) {
    // Must come before Player: the trail takes its interval from this setting while the player is
    // being created.
    SetParticles(0.5);
    QBObjectBase* p = Player();
    ASSERT_EQ(Trails(), 1);
    Local made, list, trail, interval;
    CallBuiltin("instance_find", made, static_cast<double>(game_asset::object_o_Controller_trail), 0.0);
    Object_GetVar(Instance_Of(made.v), Variable_FindSlotId("trails_list"), ARRAY_NO_INDEX, &list.v);
    trail = list.v.arr->elements[0];
    Object_GetVar(trail.v.obj, Variable_FindSlotId("interval"), ARRAY_NO_INDEX, &interval.v);
    EXPECT_DOUBLE_EQ(interval.Real(), 12);  // 6 frames / 0.5
    // A second room with the same controller: the registration is refused, one trail stays.
    Run(qvl_Object_o_Player_Rora_Other_4, p);
    EXPECT_EQ(Trails(), 1);

    // No particles: no trail, and no division by zero.
    SetParticles(0);
    // The second player is created with the setting at 0, and its room start is then run once
    // more. The single trail still counted afterwards is the first player's, and the two players
    // counted show that q was made all the same.
    QBObjectBase* q = Player(200, 100);
    Run(qvl_Object_o_Player_Rora_Other_4, q);
    EXPECT_EQ(Trails(), 1);
    EXPECT_EQ(Count(obj::o_Player_Rora), 2);
}

TEST_F(PlayerCharacterTest, MovingStatesShowTheWalkFromAQuarterOfAPixelAStep) {
    // The cases lie on both sides of the 0.05 limit and in both directions. At 0.049 the moving
    // state still shows sprite 176 and leaves the footstep count at 0, while at 0.05 the walk
    // sprite 174 appears and the count goes to 1. The sign of xspd makes no difference.
    const struct {
        double xspd;
        double sprite;
        double footstepCount;
    } kCases[] = {{0.049, 176, 0}, {-0.049, 176, 0}, {0.05, 174, 1}, {-0.05, 174, 1}, {1.75, 174, 1}};
    for (const auto& c : kCases) {
        // A new player for each case, so that the sprite, frame and footstep count of the case
        // before cannot leak into this one.
        QBObjectBase* p = Player();
        Set(p, "state", 5);
        Set(p, "xspd", c.xspd);
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        EXPECT_EQ(Get(p, "sprite_index"), c.sprite) << c.xspd;
        EXPECT_EQ(Get(p, "footstep_t"), c.footstepCount) << c.xspd;
        EXPECT_EQ(Get(p, "mask_index"), 93) << c.xspd;
        if (c.sprite == 176) {
            EXPECT_EQ(Get(p, "image_index"), 0) << c.xspd;
        }
    }
}

TEST_F(PlayerCharacterTest, WalkCycleRunsWithTheSpeedStat) {
    QBObjectBase* p = Player();
    Set(p, "image_speed", 0);  // only the Step's own frame rule
    Set(p, "state", 6);
    Set(p, "xspd", 1);
    // The first Step switches to the walk sprite. The frame is then put back to 0, so that the
    // second Step shows a single advance: 0 + 0.1 x 100 / 100 = 0.1.
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    Set(p, "image_index", 0);
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    // 0.1 x TOTAL.SPD / 100: a new game's speed stat is 100.
    EXPECT_NEAR(Get(p, "image_index"), 0.1, 1e-6);
}

TEST_F(PlayerCharacterTest, FootstepsOverAGapAreSilentAndAWadingSplashShortensTheNextCount) {
    QBObjectBase* p = Player(100, 100);
    Set(p, "image_speed", 0);
    Set(p, "state", 5);
    Set(p, "xspd", 1);
    Run(qvl_Object_o_Player_Rora_Step_0, p);  // walk pose and mask in force
    // Read after the Step above, since the box depends on the sprite and mask that it puts in
    // force. The floor and the water are both placed from this value.
    const double bottom = Get(p, "bbox_bottom");
    // Due: frame 1 of the cycle and the count at its threshold.
    auto stepAtFrameOne = [&](bool running) {
        // The Step adds one to the count and, when walking, 0.1 to the frame. A walking call
        // therefore goes from 9 to 10 and from 0.95 to 1.05, inside frame 1; a running one starts
        // its shorter count at 4. The value returned shows what happened: 0 is a full restart, 5
        // or 2 the wading one.
        Set(p, "is_running", running ? 1 : 0);
        Set(p, "footstep_t", running ? 4 : 9);
        Set(p, "image_index", 0.95);
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        return Get(p, "footstep_t");
    };
    EXPECT_EQ(stepAtFrameOne(false), 0);  // no floor under the feet
    // The first whole pixel row below the feet, so the block lies right under the player without
    // overlapping it.
    Floor(0, std::floor(bottom) + 1);
    EXPECT_EQ(stepAtFrameOne(false), 0);  // a footstep on the floor restarts the count

    // The water's top is 8 pixels above the feet, so the player stands in it with the legs and not
    // with the head.
    QBObjectBase* water = Create(obj::o_Block_Water, 0, bottom - 8);
    Set(water, "image_xscale", 16);
    Local system, emitters, particles, type, e;
    CallBuiltin("part_system_create", system);
    CallBuiltin("part_emitter_create", e, system);
    CallBuiltin("part_type_create", type);
    // Both entries of each array hold the same emitter or type. Whichever entry the splash picks,
    // its particles land in this one system, where the count below finds them.
    MakeArray(emitters, {e.Real(), e.Real()});
    MakeArray(particles, {type.Real(), type.Real()});
    Object_SetVar(water, Variable_FindSlotId("part_system"), ARRAY_NO_INDEX, &system.v);
    Object_SetVar(water, Variable_FindSlotId("part_emitter"), ARRAY_NO_INDEX, &emitters.v);
    Object_SetVar(water, Variable_FindSlotId("part_particle"), ARRAY_NO_INDEX, &particles.v);
    Set(water, "y_off", 0);
    // From 5 the count needs four steps to be back at 9, where it would need nine from 0. Running
    // leaves it at 2, two steps short of 4 instead of four.
    EXPECT_EQ(stepAtFrameOne(false), 5);  // wading: the next splash comes sooner
    EXPECT_EQ(stepAtFrameOne(true), 2);
    Local count;
    CallBuiltin("part_particles_count", count, system);
    EXPECT_GT(count.Real(), 0);
    Set(p, "main_state", 1);  // head under water
    EXPECT_EQ(stepAtFrameOne(false), 0);
    // A particle system is not tied to an instance and would outlive the room's objects, so the
    // test destroys it. The count variable merely receives the call's result.
    CallBuiltin("part_system_destroy", count, system);
}

TEST_F(PlayerCharacterTest, DuckPlaysInWhileHeldAndStandsUpBackAtItsFirstFrame) {
    QBObjectBase* p = Player();
    Set(p, "image_speed", 0);
    Set(p, "state", 4);
    Set(p, "dkey", 1);
    // The mask change marks the end of the ducking motion: seven steps of 0.4 reach 2.8 and the
    // eighth 3.2, past frame 3. The bound of 20 makes a duck that never finishes fail the test
    // instead of hanging it.
    int steps = 0;
    while (Get(p, "mask_index") != 94 && steps < 20) {
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        ++steps;
    }
    EXPECT_EQ(Get(p, "sprite_index"), 165);
    EXPECT_EQ(steps, 8);  // 0.4 a step up to frame 3
    Set(p, "dkey", 0);
    // With the key released the same sprite runs backwards. Six steps of 0.5 cover the 3 frames,
    // and the Step that reaches the start also changes the state from 4 to 3.
    steps = 0;
    while (Get(p, "state") == 4 && steps < 20) {
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        ++steps;
    }
    EXPECT_EQ(steps, 6);  // 0.5 a step back to 0
    EXPECT_EQ(Get(p, "state"), 3);
    EXPECT_EQ(Get(p, "mask_index"), 94);  // the stance restores the normal mask next step
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    EXPECT_EQ(Get(p, "mask_index"), 93);
    EXPECT_EQ(Get(p, "sprite_index"), 171);
}

TEST_F(PlayerCharacterTest, TurnFlipsTheFacingOnceOnItsLastFrame) {
    QBObjectBase* p = Player();
    Set(p, "image_speed", 0);
    Set(p, "state", 18);
    Set(p, "image_xscale", 1);
    int flips = 0;
    int flippedAt = -1;
    // Nine steps of 0.33 give 2.97 and the tenth gives 3.30, so the flip belongs to step 10.
    // Comparing the facing before and after each Step counts the flips, because two of them would
    // cancel out and could not be seen in the final scale.
    for (int step = 1; step <= 10; ++step) {
        const double before = Get(p, "image_xscale");
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        if (Get(p, "image_xscale") != before) {
            ++flips;
            flippedAt = step;
        }
    }
    EXPECT_EQ(Get(p, "sprite_index"), 177);
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(flippedAt, 10);  // 0.33 a step reaches frame 3 on the tenth
    EXPECT_EQ(Get(p, "image_xscale"), -1);
}

TEST_F(PlayerCharacterTest, LandingPoseStopsThePlayerAndTimesItsEndOnce) {
    QBObjectBase* p = Player();
    Set(p, "state", 12);
    Set(p, "xspd", 2);
    Set(p, "yspd", 3);
    // The frame and both speeds start away from 0, so the zeros read after the Step are its own
    // work and not left over from Player.
    Set(p, "image_index", 2);
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    EXPECT_EQ(Get(p, "sprite_index"), 162);
    EXPECT_EQ(Get(p, "image_index"), 0);
    EXPECT_EQ(Get(p, "xspd"), 0);
    EXPECT_EQ(Get(p, "yspd"), 0);
    EXPECT_EQ(Alarm(p, 5), 27);  // 60 x 0.45
    Set(p, "xspd", 1);
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    EXPECT_EQ(Get(p, "xspd"), 1);  // later frames leave the player alone
}

TEST_F(PlayerCharacterTest, IdlePlaysOnceAfterTenSecondsOfStanding) {
    QBObjectBase* p = Player();
    Set(p, "image_speed", 0);
    Run(qvl_Object_o_Player_Rora_Step_0, p);
    EXPECT_EQ(Get(p, "sprite_index"), 171);
    // 600 steps are ten seconds at 60 a second. The idle motion starts from there at 0.15 a step:
    // 46 steps give 6.9, 47 give 7.05, and the step after that resets both the counter and the
    // frame, which makes 48.
    Set(p, "unable_t", 600);
    int steps = 0;
    while (Get(p, "unable_t") != 0 && steps < 100) {
        Run(qvl_Object_o_Player_Rora_Step_0, p);
        ++steps;
    }
    EXPECT_EQ(steps, 48);  // 0.15 a step past frame 7, then held there: the frame it resets on
    EXPECT_EQ(Get(p, "image_index"), 0);
}

// ---- Drawing ---------------------------------------------------------------------------------

class PlayerDrawTest : public PlayerCharacterTest {
protected:
    void SetUp() override {
        PlayerCharacterTest::SetUp();
        if (HasFatalFailure()) return;
        // The order matters: the device has to exist before the shaders are loaded, and the player
        // is made after both because its Create stores shader handles. The last Clear drops what
        // was recorded up to then.
        gpu_ = std::make_unique<FakeGpuScope>(384, 216);
        // The data file's shaders again, now that there is a device to make them on.
        size_t at = 8;
        // Walks the file's chunks, each a four-letter tag, a four-byte length and then the data,
        // starting behind the 8-byte header of the whole file. A chunk at 8 with length 100 puts
        // the next one at 116. When no tag matches, the loop ends with at + 8 beyond the size,
        // which the assertion below reports.
        for (; at + 8 <= bytes_.size(); at += 8 + Word(at + 4))
            if (std::memcmp(bytes_.data() + at, "SHDR", 4) == 0) break;
        ASSERT_LE(at + 8, bytes_.size()) << "no SHDR chunk";
        Shader_FreeAll();
        std::string error;
        ASSERT_TRUE(Shader_Load(ImageSpan{bytes_.data(), bytes_.size()}, at + 8, Word(at + 4), &error)) << error;
        player_ = Player(100, 100);
        Set(player_, "sprite_index", 171);
        Set(player_, "show_outline_t", 0);
        gpu_->Clear();
    }
    void TearDown() override {
        Shader_SetCurrent(-1);
        // The shaders are released while the device they were made on still exists, and the room
        // is taken down last.
        Shader_FreeAll();
        gpu_.reset();
        PlayerCharacterTest::TearDown();
    }
    // The data file, kept for its shader chunk.
    std::vector<uint8_t> DataFile() override {
        // The copy has to stay in the fixture, because SetUp searches it for the chunk and hands
        // Shader_Load a span that points into it.
        bytes_ = gametest::ReadGameFile();
        return bytes_;
    }
    uint32_t Word(size_t offset) const {
        uint32_t w = 0;
        // Copied byte by byte because a chunk may start at an offset that is not aligned for a
        // 32-bit read. The caller must make sure that four bytes follow the offset.
        std::memcpy(&w, bytes_.data() + offset, 4);
        return w;
    }
    void SetRecolor(bool on) {
        Local b;
        Value_SetBool(&b.v, on);
        Object_SetVar(player_, Variable_FindSlotId("player_recolor"), ARRAY_NO_INDEX, &b.v);
    }
    // One Draw event: the sprite copies of each batch drawn (six vertices a copy).
    std::vector<int32_t> Draw() {
        // Clearing first leaves just this event's batches. Entries come in drawing order, empty
        // batches are skipped, and a batch of 24 vertices is reported as 4 copies.
        gpu_->Clear();
        Run(qvl_Object_o_Player_Rora_Draw_0, player_);
        std::vector<int32_t> out;
        for (const RecordedBatch& b : gpu_->Batches())
            if (b.count > 0) out.push_back(b.count / 6);
        return out;
    }
    // Adds the copies up for checks that should not depend on how the passes are grouped into
    // batches.
    static int32_t Copies(const std::vector<int32_t>& batches) {
        int32_t n = 0;
        for (int32_t copies : batches) n += copies;
        return n;
    }

    std::unique_ptr<FakeGpuScope> gpu_;
    std::vector<uint8_t> bytes_;
    QBObjectBase* player_ = nullptr;
};

TEST_F(PlayerDrawTest, PassesFollowTheRecolourSettingAndTheEffectTimers) {
    SetRecolor(false);
    // Both timers are running, yet with the setting off a single plain copy is drawn.
    Set(player_, "show_outline_t", 120);
    Set(player_, "lvl_up_shader_t", 150);
    EXPECT_EQ(Copies(Draw()), 1);
    EXPECT_EQ(Get(player_, "show_outline_t"), 120);  // timers wait while the setting is off
    EXPECT_EQ(Get(player_, "lvl_up_shader_t"), 150);

    SetRecolor(true);
    EXPECT_EQ(Copies(Draw()), 4 + 1 + 1 + 1);  // rim, plain, level-up, cloak
    EXPECT_EQ(Get(player_, "show_outline_t"), 119);
    EXPECT_EQ(Get(player_, "lvl_up_shader_t"), 149);
    Set(player_, "show_outline_t", 0);
    Set(player_, "lvl_up_shader_t", 0);
    EXPECT_EQ(Copies(Draw()), 2);  // plain and cloak
}

TEST_F(PlayerDrawTest, LevelUpOverlayRunsForItsTimeAndThenStops) {
    SetRecolor(true);
    Set(player_, "lvl_up_shader_t", 150);  // room_speed x 2.5
    for (int frame = 0; frame < 150; ++frame) {
        // The overlay goes between the plain sprite and the cloak, each its own batch (the
        // shader changes between them).
        ASSERT_EQ(Draw().size(), 3u) << frame;
    }
    EXPECT_EQ(Get(player_, "lvl_up_shader_t"), 0);
    EXPECT_EQ(Draw().size(), 2u);  // over: plain and cloak only
}

TEST_F(PlayerDrawTest, HitStateTintsFromTheNextDraw) {
    SetRecolor(false);
    Set(player_, "state", 19);
    // The Draw event itself derives image_blend from the state: a tint in state 19, and 16777215,
    // plain white, once the state has changed back.
    Draw();
    EXPECT_EQ(Get(player_, "image_blend"), 14185438);
    Set(player_, "state", 3);
    Draw();
    EXPECT_EQ(Get(player_, "image_blend"), 16777215);
}

// ---- The transition figure and the start object ---------------------------------------------

TEST_F(PlayerCharacterTest, TransitionFigureRisesFallsAndLandsAsThePlayer) {
    QBObjectBase* fig = Create(kTransitions, 200, 100);
    Set(fig, "player_p_system", -1);
    Set(fig, "player_emitter", -1);
    EXPECT_EQ(Get(fig, "state"), 3);
    EXPECT_EQ(Get(fig, "image_speed"), 0);
    Set(fig, "state", 9);
    Set(fig, "yspd", -4);
    Set(fig, "xspd", 1.5);
    Set(fig, "image_xscale", -1);
    // Keeps the first step on which state 10, falling, is seen after state 9, rising. Since the
    // loop ends at 27, the figure has just begun to fall when the floor is put under it.
    int fallingAt = -1;
    for (int step = 1; step <= 27; ++step) {
        Run(qvl_Object_o_Player_transitions_Step_0, fig);
        if (fallingAt < 0 && Get(fig, "state") == 10) fallingAt = step;
    }
    EXPECT_EQ(fallingAt, 27);
    EXPECT_EQ(Get(fig, "sprite_index"), 172);
    EXPECT_LT(Get(fig, "x"), 200);  // moving the way it faces
    // A floor under its path: the figure lands and the player stands there, facing the same way.
    Floor(0, std::floor(Get(fig, "bbox_bottom")) + 20, 40);
    // Landing destroys the figure, and RemoveMarkedInstances then takes it out of the room. The
    // count has to be checked before each Step, because fig must not be used after that.
    for (int step = 0; step < 60 && Count(kTransitions) > 0; ++step) {
        Run(qvl_Object_o_Player_transitions_Step_0, fig);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(Count(kTransitions), 0);
    ASSERT_EQ(Count(obj::o_Player_Rora), 1);
    Local made;
    CallBuiltin("instance_find", made, obj::o_Player_Rora, 0.0);
    QBObjectBase* p = Instance_Of(made.v);
    // State 12 is the landing pose, so the new player begins with the stop that the landing test
    // checks.
    EXPECT_EQ(Get(p, "state"), 12);
    EXPECT_EQ(Get(p, "image_xscale"), -1);
}

TEST_F(PlayerCharacterTest, StandingFigureLandsAtOnce) {
    Floor(0, 200, 40);
    // The figure keeps the standing state from its creation and is placed 16 pixels above the
    // floor's top edge, so a single Step is enough for it to land.
    QBObjectBase* fig = Create(kTransitions, 100, 200 - 16);
    Set(fig, "player_p_system", -1);
    Set(fig, "player_emitter", -1);
    Set(fig, "image_xscale", 1);
    Run(qvl_Object_o_Player_transitions_Step_0, fig);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kTransitions), 0);
    EXPECT_EQ(Count(obj::o_Player_Rora), 1);
}

// The start object does its work through a time source, so this fixture sets up the time source
// roots and frees them before the room goes. It also restores the current room index, a global
// that the intro test changes.
class PlayerStartTest : public PlayerCharacterTest {
protected:
    void SetUp() override {
        PlayerCharacterTest::SetUp();
        if (HasFatalFailure()) return;
        TimeSource_InitRoots();
        roomIndex_ = g_CurrentRoomIndex;
    }
    void TearDown() override {
        g_CurrentRoomIndex = roomIndex_;
        TimeSource_FreeRoots();
        PlayerCharacterTest::TearDown();
    }
    void Frame() {
        // 16667 microseconds is one frame at 60 a second, rounded up from 16666.7 so that a wait
        // of one frame is over. Instances destroyed during the step are then removed, so the
        // counts that follow are final.
        TimeSource_StepWithDelta(16667);
        room_->RemoveMarkedInstances(false);
    }
    QBObjectBase* Start(double x, double y, bool intro, bool npc) {
        Local made, vars, undefined;
        // The two flags go in as a struct, since instance_create_depth sets the members of its
        // last argument on the instance before Create runs. Setting them after creation would be
        // too late for Create to see them.
        std::string json = std::string("{\"use_intro\":") + (intro ? "true" : "false") +
                           ",\"to_npc\":" + (npc ? "true" : "false") + "}";
        Local text;
        Value_SetString(&text.v, json.c_str());
        CallBuiltin("json_parse", vars, text);
        CallBuiltin("instance_create_depth", made, x, y, -10.0, kStart, vars);
        return Instance_Of(made.v);
    }
    int32_t roomIndex_ = 0;
};

TEST_F(PlayerStartTest, EnteringWithThePlayerKeepsExactlyOnePlayer) {
    Player(300, 50);
    Start(96, 388, false, false);
    EXPECT_EQ(Count(kStart), 1);
    Frame();
    EXPECT_EQ(Count(kStart), 0);
    // Counting the parent includes its child objects, so this also rules out a second player of
    // another kind.
    EXPECT_EQ(Count(obj::parent_Player), 1);
    EXPECT_EQ(Count(obj::o_Player_Rora), 1);
}

TEST_F(PlayerStartTest, WithoutAPlayerTheStartMakesOneAndShowsTheHud) {
    Start(96, 388, false, false);
    EXPECT_EQ(Count(obj::o_Player_Rora), 0);  // not before its frame
    Frame();
    ASSERT_EQ(Count(obj::o_Player_Rora), 1);
    EXPECT_EQ(Count(kStart), 0);
    Local made;
    CallBuiltin("instance_find", made, obj::o_Player_Rora, 0.0);
    QBObjectBase* p = Instance_Of(made.v);
    EXPECT_EQ(Get(p, "x"), 96);
    EXPECT_EQ(Get(p, "y"), 388);
    EXPECT_EQ(Get(p, "depth"), -10);
    // Another frame must not make a second player: the start's timer fires once.
    Frame();
    EXPECT_EQ(Count(obj::o_Player_Rora), 1);
}

TEST_F(PlayerStartTest, ATransitionFigureLeavesThePlayerToItsLanding) {
    // The figure is already in the room when the start's frame comes. The start still removes
    // itself but makes no player, because the figure creates one when it lands.
    QBObjectBase* fig = Create(kTransitions, 200, 50);
    Set(fig, "player_p_system", -1);
    Set(fig, "player_emitter", -1);
    Start(96, 388, false, false);
    Frame();
    EXPECT_EQ(Count(kStart), 0);
    EXPECT_EQ(Count(obj::o_Player_Rora), 0);
}

TEST_F(PlayerStartTest, IntroIsStartedEvenWithAPlayerAndGetsTheNpcStateOfRoom37) {
    Player(300, 50);
    const struct {
        int32_t room;
        bool npc;
        double npcState;  // elsewhere the intro keeps its own 3
    } kCases[] = {{37, true, 4}, {4, false, 3}};
    for (const auto& c : kCases) {
        // The room index has to be in place before the start object runs its frame, as the intro's
        // state depends on it: 4 in room 37 and 3 in room 4.
        g_CurrentRoomIndex = c.room;
        Start(10, 20, true, c.npc);
        Frame();
        EXPECT_EQ(Count(kStart), 0) << c.room;
        Local made, npc, state;
        CallBuiltin("instance_find", made, kIntro, 0.0);
        QBObjectBase* intro = Instance_Of(made.v);
        ASSERT_NE(intro, nullptr) << c.room;
        Object_GetVar(intro, Variable_FindSlotId("to_npc"), ARRAY_NO_INDEX, &npc.v);
        EXPECT_EQ(npc.Truthy(), c.npc) << c.room;
        Object_GetVar(intro, Variable_FindSlotId("to_npc_state"), ARRAY_NO_INDEX, &state.v);
        EXPECT_EQ(state.Real(), c.npcState) << c.room;
        Local dropped;
        // The intro is removed before the next case, so that instance_find with index 0 finds the
        // new one and not this one.
        CallBuiltin("instance_destroy", dropped, made);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(Count(obj::o_Player_Rora), 1);
}

}  // namespace

}  // namespace player_character_test
