// The autosave and the save-point book. The autosave's spinner grows dot after dot, saves
// once on the step its sixth dot is full (step 95), holds, shrinks and goes, hiding the HUD's
// minimap while it lives. The book rests, opens when set to 27 (holding its last frame 12
// pixels up), closes when set to 28 only once it is both back at its place and on frame 0,
// and its save burst records SAVE one pixel above the player in this room's name and lays a
// ring of save particles whose count follows the particle setting.
#include <algorithm>

#include "game_assets.h"
#include "player_support.h"

namespace save_point_test {

namespace {

using gametest::PlayerTest;

constexpr double kAutosave = game_asset::object_o_sp_autosave;
constexpr double kBook = game_asset::object_o_sp_book;
constexpr double kSaveParticle = 107;

class SavePointTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        Call(qvl_Script_game_set_newgame, out, 0.0);
        SetGlobal("SAVE_FILE", Local(0.0).v);
        AudioAsAtGameStart();
        MakePlayer(150, 200);
        hud_ = Instance_Of(Local(obj::o_GUI_HUD).v);
        (void)LogLines();
    }
    // Steps of instance until stop() holds; the number taken (up to limit).
    template <typename Stop>
    int StepUntil(QBObjectBase* o, CompiledFunction step, Stop stop, int limit = 1000) {
        int n = 0;
        for (; n < limit && !stop(); ++n) {
            Local out;
            step(o, o, &out.v, 0, nullptr);
        }
        return n;
    }
    // Log lines since the last call that begin a save of the file named.
    static int SavesOf(const std::vector<std::string>& lines, const std::string& name) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("> Saving file " + name + " at ") != std::string::npos;
        }));
    }
    static double Element(QBObjectBase* o, const char* member, int32_t i) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        return Value_AsReal(&v.v.arr->elements[i]);
    }

    // Settings.VISUAL.particles := amount.
    static void SetParticles(double amount) {
        Local settings, visual, v(amount);
        GetGlobal("Settings", settings);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("particles"), ARRAY_NO_INDEX, &v.v);
    }

    QBObjectBase* hud_ = nullptr;
};

TEST_F(SavePointTest, TheAutosaveSavesOnceWhenItsLastDotIsFullAndThenGoes) {
    ASSERT_NE(hud_, nullptr);
    SetFlag(hud_, "minimap_visible", true);
    QBObjectBase* spinner = Make(kAutosave, 0, 0);
    EXPECT_EQ(Get(spinner, "depth"), -2000);
    EXPECT_EQ(Get(spinner, "state"), 27);
    EXPECT_EQ(Get(spinner, "anim_dir"), 90);
    EXPECT_EQ(Element(spinner, "anim_col", 0), 96 + 214 * 256 + 99 * 65536);
    EXPECT_EQ(Get(hud_, "minimap_visible"), 0);

    // Dot 1 starts on step 16, not 15.
    auto step = qvl_Object_o_sp_autosave_Step_0;
    StepUntil(spinner, step, [] { return false; }, 15);
    EXPECT_EQ(Element(spinner, "anim_len", 1), 0);
    EXPECT_EQ(Element(spinner, "anim_len", 0), 3.75);
    EXPECT_EQ(Get(spinner, "anim_dir"), 90 - 45);
    EXPECT_EQ(SavesOf(LogLines(), "Autosave"), 0);
    const int more = StepUntil(spinner, step, [&] { return Get(spinner, "state") == 3; });
    EXPECT_EQ(15 + more, 95);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(SavesOf(lines, "Autosave"), 1);
    for (const char* name : {"Game", "World", "Inventory", "Players", "PFlags"}) EXPECT_EQ(SavesOf(lines, name), 1);
    EXPECT_TRUE(SaveFile("PFlags.zoz").has_value());
    EXPECT_TRUE(SaveFile("Slot_0/Game.zoz").has_value());
    EXPECT_EQ(Get(spinner, "anim_t"), 0);
    EXPECT_NEAR(Get(spinner, "anim_alpha"), 1.9, 1e-9);

    // Holding lasts 75 to 120 steps, shrinking 20 more; no second save on the way.
    const int held = StepUntil(spinner, step, [&] { return Get(spinner, "state") == 28; });
    EXPECT_GE(held, 75);
    EXPECT_LE(held, 120);
    EXPECT_EQ(Get(hud_, "minimap_visible"), 0);
    const int shrunk = StepUntil(spinner, step, [&] { return Get(hud_, "minimap_visible") == 1; });
    EXPECT_EQ(shrunk, 20);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kAutosave), 0);
    EXPECT_EQ(SavesOf(LogLines(), "Autosave"), 0);
}

TEST_F(SavePointTest, TheBookOpensFloatsAndClosesByItsPhases) {
    QBObjectBase* book = Make(kBook, 300, 200);
    EXPECT_EQ(Get(book, "depth"), -9);
    EXPECT_EQ(Get(book, "state"), 3);
    const double last = Get(book, "image_number") - 1;
    ASSERT_GT(last, 0);
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_sp_book_Step_0(book, book, &out.v, 0, nullptr);
            // The runner's own animation after the Step.
            Set(book, "image_index", Get(book, "image_index") + Get(book, "image_speed"));
        }
    };
    // Resting: 4 pixels of bobbing around its place, closed; 45 steps are a quarter turn.
    step(45);
    EXPECT_NEAR(Get(book, "y"), 204, 1e-9);
    EXPECT_EQ(Get(book, "image_index"), 0);

    // Opening ends on the step on which one more advance would pass the last frame.
    Set(book, "state", 27);
    int steps = 0;
    while (Get(book, "state") == 27 && steps < 100) step(1), ++steps;
    EXPECT_EQ(steps, static_cast<int>(last / 0.25) + 1) << "the last frame is reached, then one more step";
    EXPECT_EQ(Get(book, "state"), 25);
    EXPECT_EQ(Get(book, "t"), 0);
    step(1);
    EXPECT_EQ(Get(book, "image_index"), last);
    EXPECT_EQ(Get(book, "y"), 188) << "the open formula sets y at once";

    // Closing: 4 steps a frame backwards; it rests only when both y and the frame are home.
    Set(book, "state", 28);
    Set(book, "y", 200.4);
    step(1);
    EXPECT_EQ(Get(book, "state"), 28) << "back at its place but not on frame 0";
    steps = 1;
    while (Get(book, "state") == 28 && steps < 200) step(1), ++steps;
    EXPECT_EQ(steps, static_cast<int>(last / 0.25));
    EXPECT_EQ(Get(book, "image_index"), 0);
    // Any other state rests.
    Set(book, "state", 11);
    step(1);
    EXPECT_EQ(Get(book, "image_speed"), 0);
    EXPECT_EQ(Get(book, "t"), 1);
}

TEST_F(SavePointTest, TheSaveBurstRecordsTheRestartPointAndRingsTheParticles) {
    QBObjectBase* book = Make(kBook, 300, 200);
    const struct {
        double particles;
        int count;
        double secondAngle;  // -1: no second particle
    } kCases[] = {{1, 36, 10}, {0.5, 18, 20}, {0, 1, -1}};
    for (const auto& c : kCases) {
        SetParticles(c.particles);
        Local out;
        qvl_Object_o_sp_book_Other_10(book, player_, &out.v, 0, nullptr);
        EXPECT_EQ(Count(kSaveParticle), c.count) << c.particles;
        Local second;
        if (c.secondAngle >= 0) {
            CallBuiltin("instance_find", second, kSaveParticle, 1.0);
            QBObjectBase* p = Instance_Of(second.v);
            EXPECT_EQ(Get(p, "dir"), c.secondAngle);
            EXPECT_EQ(Get(p, "depth"), -4);
            EXPECT_EQ(Get(p, "x"), 300);
        }
        CallBuiltin("instance_destroy", out, kSaveParticle);
        room_->RemoveMarkedInstances(false);
    }
    Local save;
    GetGlobal("SAVE", save);
    ASSERT_EQ(Value_Kind(&save.v), VALUE_ARRAY);
    EXPECT_EQ(Value_AsReal(&save.v.arr->elements[0]), 150);
    EXPECT_EQ(Value_AsReal(&save.v.arr->elements[1]), Get("y") - 1);
    EXPECT_EQ(Value_Kind(&save.v.arr->elements[2]), VALUE_STRING) << "the room's name, not its index";
    // The save sequence goes on 2.25 seconds later.
    ASSERT_EQ(Count(obj::o_setter_alarm), 3);
    Local setter;
    CallBuiltin("instance_find", setter, obj::o_setter_alarm, 0.0);
    EXPECT_EQ(Get(Instance_Of(setter.v), "ev_id"), 2);
    Local alarm;
    Object_GetVar(Instance_Of(setter.v), Variable_FindSlotId("alarm"), 0, &alarm.v);
    EXPECT_EQ(alarm.Real(), 135);
}

}  // namespace

}  // namespace save_point_test
