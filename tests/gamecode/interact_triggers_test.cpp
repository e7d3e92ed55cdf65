// The text trigger and the save-point trigger. The text trigger turns the player to it (or
// to its preset facing), locks it, opens its dialogue box at its screen position and leaves a
// copy with the default presets in its place (or nothing). The save-point trigger opens every
// book, locks the player, hides the HUD and opens the save-point menu only while the first
// book rests; in a room without a book it does nothing but log.
#include <algorithm>
#include <string>

#include "game_assets.h"
#include "player_support.h"

namespace interact_triggers_test {

namespace {

using gametest::PlayerTest;

constexpr double kText = game_asset::object_o_tgr_text;
constexpr double kSavePoint = game_asset::object_o_tgr_savepoint;
constexpr double kBook = game_asset::object_o_sp_book;
constexpr double kMenu = game_asset::object_o_sp_menu;
constexpr double kTextbox = game_asset::object_o_textbox;

class InteractTriggersTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        AudioAsAtGameStart();
        MakePlayer(100, 100);
        hud_ = Instance_Of(Local(obj::o_GUI_HUD).v);
        (void)LogLines();
    }
    static void Use(QBObjectBase* trigger, QBObjectBase* player) {
        Local out;
        qvl_Object_o_tgr_text_Other_10(trigger, player, &out.v, 0, nullptr);
    }
    static void UseSavePoint(QBObjectBase* trigger, QBObjectBase* player) {
        Local out;
        qvl_Object_o_tgr_savepoint_Other_10(trigger, player, &out.v, 0, nullptr);
    }
    static std::string Member(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Value_Kind(&v.v) == VALUE_STRING ? v.v.str->text : "(not a text)";
    }
    static void SetText(QBObjectBase* o, const char* name, const char* text) {
        Local v;
        Value_SetString(&v.v, text);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static QBObjectBase* Only(double object) {
        if (Count(object) != 1) return nullptr;
        return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(object));
    }
    // A text trigger as a room places one: presets from Pre-Create, the room's changes, then
    // Create.
    static QBObjectBase* PlacedText(double x, const char* textId, const char* screenPos) {
        QBObjectBase* t = Make(kText, x, 100);
        SetText(t, "text_id", textId);
        SetText(t, "SCREEN_POS", screenPos);
        Local out;
        qvl_Object_o_tgr_text_Create_0(t, t, &out.v, 0, nullptr);
        return t;
    }
    void CloseEverything() {
        Local out;
        CallBuiltin("instance_destroy", out, kTextbox);
        CallBuiltin("instance_destroy", out, kText);
        room_->RemoveMarkedInstances(false);
    }

    QBObjectBase* hud_ = nullptr;
};

TEST_F(InteractTriggersTest, PresetsAndTheScreenPositionOneForTopMinusOneForAnythingElse) {
    QBObjectBase* plain = Make(kText, 0, 0);
    EXPECT_EQ(Get(plain, "SCREEN_POS"), 1);
    EXPECT_EQ(Get(plain, "icon_index"), 2);
    EXPECT_EQ(Get(plain, "tgr_reappear"), 1);
    EXPECT_EQ(Get(plain, "HAVE_INTRO"), 0);
    EXPECT_EQ(Get(plain, "DRAW_SELF"), 0);
    EXPECT_EQ(Get(plain, "can_interact"), 1);
    EXPECT_EQ(Get(plain, "depth"), -1000);
    for (const char* preset : {"BOTTOM", "", "top", "TOP "}) {
        EXPECT_EQ(Get(PlacedText(0, "X", preset), "SCREEN_POS"), -1) << '"' << preset << '"';
    }
    QBObjectBase* numeric = Make(kText, 0, 0);
    Set(numeric, "SCREEN_POS", 1);  // a number is not the word "TOP"
    Local out;
    qvl_Object_o_tgr_text_Create_0(numeric, numeric, &out.v, 0, nullptr);
    EXPECT_EQ(Get(numeric, "SCREEN_POS"), -1);
}

TEST_F(InteractTriggersTest, UsedItTurnsTheLockedPlayerToItAndOpensItsBoxThere) {
    const struct {
        double playerX, direction, facing;
    } kCases[] = {
        {130, 0, -1},  // the player right of the trigger looks left
        {70, 0, 1},    //
        {100, 0, 1},   // on the trigger's x: never a facing of 0
        {70, -1, -1},  // a preset facing wins over the positions
        {130, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.playerX);
        QBObjectBase* t = PlacedText(100, "SIGN_0", "BOTTOM");
        Set(t, "player_direction", c.direction);
        Set("x", c.playerX);
        Set("xspd", 2);
        Set("main_state", 0);
        Use(t, player_);
        EXPECT_EQ(Get("image_xscale"), c.facing);
        EXPECT_EQ(Get("main_state"), 2);
        EXPECT_EQ(Get("state"), 11);
        EXPECT_EQ(Get("xspd"), 0);
        EXPECT_EQ(Get(t, "is_interact"), 1);
        EXPECT_EQ(Get(t, "can_interact"), 0);
        QBObjectBase* box = Only(kTextbox);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Member(box, "text_id"), "SIGN_0");
        EXPECT_EQ(Get(box, "box_screen_position"), -1);
        CloseEverything();
    }
}

TEST_F(InteractTriggersTest, TheCopyKeepsTextBoxAndLookButNotTheOtherPresets) {
    QBObjectBase* t = PlacedText(100, "SIGN_0", "BOTTOM");
    Set(t, "icon_index", 5);
    SetFlag(t, "DRAW_SELF", true);
    Set(t, "player_direction", -1);
    Set(t, "image_blend", 255);
    Set(t, "image_xscale", 3);
    Set(t, "image_yscale", 2);
    Use(t, player_);
    room_->RemoveMarkedInstances(false);
    QBObjectBase* copy = Only(kText);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, t);
    EXPECT_EQ(Member(copy, "text_id"), "SIGN_0");
    EXPECT_EQ(Get(copy, "SCREEN_POS"), -1) << "the converted number, not converted again";
    EXPECT_EQ(Get(copy, "image_blend"), 255);
    EXPECT_EQ(Get(copy, "image_xscale"), 3);
    EXPECT_EQ(Get(copy, "image_yscale"), 2);
    EXPECT_EQ(Get(copy, "icon_index"), 2);
    EXPECT_EQ(Get(copy, "DRAW_SELF"), 0);
    EXPECT_EQ(Get(copy, "player_direction"), 0);
    EXPECT_EQ(Get(copy, "is_interact"), 0);
    EXPECT_EQ(Get(copy, "x"), 100);
    EXPECT_EQ(Get(copy, "y"), 100);

    // Without reappearing it is gone after one use.
    SetFlag(copy, "tgr_reappear", false);
    Local out;
    CallBuiltin("instance_destroy", out, kTextbox);
    room_->RemoveMarkedInstances(false);
    Use(copy, player_);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kText), 0);
    EXPECT_EQ(Count(kTextbox), 1);
}

TEST_F(InteractTriggersTest, TheSavePointOpensBooksAndMenuOnlyWhileTheFirstBookRests) {
    QBObjectBase* book = Make(kBook, 300, 100);
    QBObjectBase* second = Make(kBook, 340, 100);
    QBObjectBase* sp = Make(kSavePoint, 300, 100);
    ASSERT_NE(hud_, nullptr);
    Set(second, "state", 25);  // only the first book decides, and every book opens
    UseSavePoint(sp, player_);
    EXPECT_EQ(Get(book, "state"), 27);
    EXPECT_EQ(Get(second, "state"), 27);
    EXPECT_EQ(Get("main_state"), 2);
    EXPECT_EQ(Get(hud_, "visible"), 0);
    ASSERT_EQ(Count(kMenu), 1);
    EXPECT_EQ(Get(Only(kMenu), "depth"), -1000);

    // While the book opens, stands open or closes, nothing more happens.
    for (double state : {27.0, 25.0, 28.0}) {
        Set(book, "state", state);
        UseSavePoint(sp, player_);
        EXPECT_EQ(Get(book, "state"), state);
        EXPECT_EQ(Count(kMenu), 1);
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(InteractTriggersTest, ASavePointWithoutABookLogsOnceAndLeavesThePlayerFree) {
    QBObjectBase* sp = Make(kSavePoint, 300, 100);
    Set("main_state", 0);
    UseSavePoint(sp, player_);
    Local out;
    qvl_Object_o_tgr_savepoint_Draw_0(sp, sp, &out.v, 0, nullptr);
    EXPECT_EQ(Get("main_state"), 0);
    EXPECT_EQ(Count(kMenu), 0);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return IsError(l); }), 1);
}

}  // namespace

}  // namespace interact_triggers_test
