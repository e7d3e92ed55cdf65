// The save-point menu: its 30 opening steps that take no input, the book's rows (wrapping
// past the exit and save rows, refusing the three rows that do not open, closing silently from
// exit and with a sound on cancel), the save page's summary and YES/NO (NO goes back to the
// book), the skills grid's cursor and its preview layer, and what the menu leaves behind: the
// skill states untouched, the music lowered while it is open, and after a save the player
// locked and the HUD hidden.
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_audio_support.h"
#include "objects.h"
#include "objects/o_sp_menu.h"
#include "player_support.h"
#include "sound/sound_chunks.h"

namespace sp_menu_test {

namespace {

using gametest::PlayerTest;

constexpr double kMenu = game_asset::object_o_sp_menu;
constexpr double kBook = game_asset::object_o_sp_book;
constexpr double kFader = game_asset::object_o_setter_FMOD_audio;
constexpr int kUpKey = 38, kConfirmKey = 90, kCancelKey = 88;

// The tests call the menu's Step event directly instead of running a whole room step, so the book,
// the player and the music faders do not step with it. What those objects show is therefore what
// the menu itself did to them, and a destroyed instance stays in the room until a test calls
// RemoveMarkedInstances.
class SpMenuTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A fatal assertion in a called helper returns only from that helper, so SetUp has to
        // check for it before going on; the same holds after the audio start.
        if (HasFatalFailure()) return;
        gametest::StartManualAudio();
        if (HasFatalFailure()) return;
        Audio_Prepare();
        Local out;
        Call(qvl_Script_default_set_file, out);
        Call(qvl_Script_game_set_newgame, out, 0.0);
        AudioAsAtGameStart();
        MakePlayer(150, 200);
        book_ = Make(kBook, 300, 200);
    }
    void TearDown() override {
        gametest::StopManualAudio();
        PlayerTest::TearDown();
    }

    QBObjectBase* Open() {
        menu_ = Make(kMenu, 0, 0);
        return menu_;
    }
    // The menu's Step n times, the keys pressed only in the first.
    void StepMenu(int n = 1) {
        // IO_Clear after every pass ends a key press with the step that saw it; without it a press
        // would carry into the later steps.
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_sp_menu_Step_0(menu_, menu_, &out.v, 0, nullptr);
            IO_Clear();
        }
    }
    void OpenAndWait() {
        Open();
        StepMenu(30);
        ASSERT_EQ(Get(menu_, "MENU_STATE"), 3);
    }
    // Index 0 is the row in the book, index 1 the position inside the opened page (YES/NO or the
    // skill). The element is read directly, so i must be 0 or 1.
    double Cursor(int32_t i) const {
        Local cursor;
        Object_GetVar(menu_, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &cursor.v);
        return Value_AsReal(&cursor.v.arr->elements[i]);
    }
    // Replaces the whole pair, so a test that moves only the position in a page must pass the
    // page's own row again, as the skills tests do with row 1.
    void SetCursor(double row, double inPage) {
        Local cursor;
        MakeArray(cursor, {row, inPage});
        Object_SetVar(menu_, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &cursor.v);
    }
    // The pitches of the sounds started while press() and one Step ran (voices are numbered
    // in the order they start, so one probe sound before and one after bracket them).
    std::vector<double> SoundsOf(int key) {
        // If the probes get voices 400000 and 400002, the step started just 400001 and one pitch
        // comes back; neighbouring numbers give an empty list. The effects volume must be above 0,
        // since sfx_play returns undefined otherwise and there would be no numbers to compare. A
        // negative key presses nothing.
        Local before, after, probe(2.0);
        Call(qvl_Script_sfx_play, before, probe);
        if (key >= 0) Press(key);
        StepMenu();
        Call(qvl_Script_sfx_play, after, probe);
        std::vector<double> pitches;
        for (double v = before.Real() + 1; v < after.Real(); ++v) {
            Local pitch;
            CallBuiltin("audio_sound_get_pitch", pitch, Local(v));
            pitches.push_back(pitch.Real());
        }
        return pitches;
    }
    // Copies the table out, so a later comparison with the copy catches a changed state as well as
    // a changed length.
    static std::vector<double> Skills() {
        Local skills;
        GetGlobal("Skill", skills);
        std::vector<double> out;
        for (int32_t i = 0; i < skills.v.arr->length; ++i) out.push_back(Value_AsReal(&skills.v.arr->elements[i]));
        return out;
    }
    static void SetSkills(const std::vector<double>& states) {
        Local skills;
        MakeArray(skills, states);
        SetGlobal("Skill", skills.v);
    }
    // The target volume of the last music fade.
    static double LastFadeTarget() {
        // Takes the fader with the highest instance index, so at least one must exist. VOLUME
        // holds a pair, and its second element is where the fade ends.
        Local found, pair;
        CallBuiltin("instance_find", found, kFader, static_cast<double>(Count(kFader) - 1));
        Object_GetVar(Instance_Of(found.v), Variable_FindSlotId("VOLUME"), ARRAY_NO_INDEX, &pair.v);
        return Value_AsReal(&pair.v.arr->elements[1]);
    }
    static double MusicVolume() {
        Local v;
        return Value_AsReal(Path(v, "Settings", {"GAME", "music_vol"}));
    }
    // Returns -1 when the layer does not exist and 0 when it exists but is empty; the preview
    // tests rely on that difference.
    double PreviewElements() {
        Local id, elements;
        CallBuiltin("layer_get_id", id, "Sequences");
        if (id.Real() == -1) return -1;
        CallBuiltin("layer_get_all_elements", elements, id);
        return Value_Kind(&elements.v) == VALUE_ARRAY ? elements.v.arr->length : 0;
    }

    // Points to the menu opened last. Once the room has removed that menu, Open must set it again
    // before any helper uses it.
    QBObjectBase* menu_ = nullptr;
    QBObjectBase* book_ = nullptr;
};

TEST_F(SpMenuTest, OpeningIgnoresInputForThirtyStepsLowersTheMusicAndLeavesTheSkills) {
    const std::vector<double> skills = {1, 0, -1, 0, -1, 0, -1, -1, -1, -1, -1, -1};
    SetSkills(skills);
    Open();
    EXPECT_EQ(Skills(), skills) << "opening changes no skill state and does not grow the table";
    EXPECT_EQ(Get(menu_, "depth"), -1000);
    // The target is a share of the player's setting, not a fixed level: a music volume of 0.5
    // gives 0.165.
    EXPECT_NEAR(LastFadeTarget(), 0.33 * MusicVolume(), 1e-9);
    // Both keys would show if they were taken: Down would move the cursor off row 0 and Cancel
    // would change the state to 28. The state stays 27 for these 29 steps, and the thirtieth,
    // without keys, turns it to 3.
    for (int i = 0; i < 29; ++i) {
        Press(kDownKey);
        Press(kCancelKey);
        StepMenu();
        ASSERT_EQ(Get(menu_, "MENU_STATE"), 27) << i;
    }
    EXPECT_EQ(Cursor(0), 0);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 3) << "open on the thirtieth step";
    Press(kDownKey);
    StepMenu();
    EXPECT_EQ(Cursor(0), 1) << "the first open step takes input";
}

TEST_F(SpMenuTest, TheBookWrapsPastExitAndSaveAndRefusesTheClosedRows) {
    OpenAndWait();
    // Row 0 is save and row 5 is exit. Wrapping skips the row at the far end: Down from 5 lands on
    // 1, not 0, and Up from 0 lands on 4, not 5. Inside the list a move is one row, and exit can
    // still be reached from 4.
    const struct {
        double from;
        int key;
        double to;
    } kMoves[] = {{5, kDownKey, 1}, {0, kUpKey, 4}, {3, kDownKey, 4}, {3, kUpKey, 2}, {4, kDownKey, 5}};
    for (const auto& m : kMoves) {
        SetCursor(m.from, 0);
        Press(m.key);
        StepMenu();
        EXPECT_EQ(Cursor(0), m.to) << m.from << " " << m.key;
    }
    // A refusal is a single sound at pitch 0.9, with the menu still open on the book.
    for (double row : {2.0, 3.0, 4.0}) {
        SetCursor(row, 0);
        const std::vector<double> pitches = SoundsOf(kConfirmKey);
        ASSERT_EQ(pitches.size(), 1u) << row;
        EXPECT_NEAR(pitches[0], 0.9, 1e-6) << "refused";
        EXPECT_EQ(Get(menu_, "MENU_LABEL"), 0);
        EXPECT_EQ(Get(menu_, "MENU_STATE"), 3);
    }
}

TEST_F(SpMenuTest, ExitClosesSilentlyCancelWithASoundAndBothCloseTheBook) {
    for (bool viaExit : {true, false}) {
        // The first pass leaves the book at 28, so its state is put back; otherwise the second
        // pass could not show that Cancel closes it too.
        Set(book_, "state", 25);
        OpenAndWait();
        if (viaExit) SetCursor(5, 0);
        const std::vector<double> pitches = SoundsOf(viaExit ? kConfirmKey : kCancelKey);
        EXPECT_EQ(pitches.size(), viaExit ? 0u : 1u) << viaExit;
        EXPECT_EQ(Get(menu_, "MENU_STATE"), 28);
        EXPECT_EQ(Get(book_, "state"), 28);
        // The fade out: 15 steps from 0.75, then the music comes back and the menu goes.
        StepMenu(14);
        // Destroying only marks an instance, so the removal runs before each count. After 14 steps
        // the menu must survive it, which proves that the fifteenth step is the one that ends the
        // fade.
        room_->RemoveMarkedInstances(false);
        EXPECT_EQ(Count(kMenu), 1);
        StepMenu();
        room_->RemoveMarkedInstances(false);
        EXPECT_EQ(Count(kMenu), 0) << viaExit;
        EXPECT_NEAR(LastFadeTarget(), MusicVolume(), 1e-9);
        EXPECT_NE(Get(player_, "main_state"), 2) << "closed from the book, the player moves again";
    }
}

TEST_F(SpMenuTest, TheSavePageSummarisesTheGameAndNoGoesBackToTheBook) {
    // The figures are set before the menu opens because the summary is checked right after
    // opening. The discovered share is a fraction: 0.125 is shown as 12.50%, padded on the left.
    SetStat("OTHER", "SCORE_NEXT", 1234);
    SetStat("OTHER", "KILLS", 56);
    SetGlobal("Map_discover", Local(0.125).v);
    OpenAndWait();
    Local values, v;
    Object_GetVar(menu_, Variable_FindSlotId("MENU_SAVE_VALUES"), ARRAY_NO_INDEX, &values.v);
    ASSERT_EQ(values.v.arr->length, 7);
    EXPECT_EQ(Text(*Element_Get(values, 2, v)), "Rodezere: Blue Cavern");
    EXPECT_EQ(Value_AsReal(Element_Get(values, 3, v)), 1234) << "souls from the player record";
    EXPECT_EQ(Value_AsReal(Element_Get(values, 4, v)), 56) << "kills from the player record";
    EXPECT_EQ(Text(*Element_Get(values, 5, v)), " 12.50%");

    Press(kConfirmKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_LABEL"), 1);
    // The content shows faintly for five steps (the confirm's own the first), the sixth takes
    // the page's keys.
    StepMenu(4);
    Press(kRightKey);
    StepMenu();
    EXPECT_EQ(Cursor(1), 1) << "NO";
    // The bar now travels to its place and the content waits for it: no input meanwhile.
    Press(kConfirmKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_LABEL"), 1) << "ignored while the bar travels";
    // Enough steps for the bar to arrive, so that the next confirm is taken.
    StepMenu(45);
    Press(kConfirmKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_LABEL"), 0) << "confirming NO goes back to the book";
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 3);
    EXPECT_EQ(Get(book_, "state"), 3) << "the book stays open";
    EXPECT_EQ(Cursor(1), 1) << "the choice is kept";
}

TEST_F(SpMenuTest, SavingClosesTheMenuAndLeavesThePlayerLockedAndTheHudHidden) {
    const std::vector<double> skills = Skills();
    Set(book_, "state", 25);
    Local no;
    // The player is locked before the menu opens, so a main_state of 2 at the end shows that
    // saving did not unlock it, unlike closing from the book.
    Call(qvl_Script_player_set_can_move, no, false);
    OpenAndWait();
    Press(kConfirmKey);
    StepMenu();
    StepMenu(4);
    // The cursor in the page is still 0, which is YES, and this is the sixth step of the page, the
    // first to take its keys.
    Press(kConfirmKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 28);
    Local save;
    GetGlobal("SAVE", save);
    EXPECT_EQ(Value_Kind(&save.v), VALUE_ARRAY) << "the book recorded the restart point";
    EXPECT_EQ(Get(book_, "state"), 25) << "the save sequence closes the book, not the menu";
    // Runs past the 15 steps of the fade. The pointer can still be stepped, as the menu is not
    // removed until the next line.
    StepMenu(20);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kMenu), 0);
    EXPECT_EQ(Get(player_, "main_state"), 2);
    QBObjectBase* hud = Instance_Of(Local(obj::o_GUI_HUD).v);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Get(hud, "visible"), 0);
    EXPECT_EQ(Skills(), skills);
}

TEST_F(SpMenuTest, TheSkillsGridMovesByColumnsAndRowsWithinTheTwelveSkills) {
    SetSkills({0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    OpenAndWait();
    SetCursor(1, 0);
    Press(kConfirmKey);
    StepMenu();
    ASSERT_EQ(Get(menu_, "MENU_LABEL"), 2);
    // The moves fit rows of five. Down adds 5 and stops at the last skill: 7 gives 12, so 11. Up
    // takes 5 away but stays put when there is no row above: 5 goes to 0, while 3 would be -2 and
    // remains 3. Left at 0 and Right at 11 do not wrap.
    const struct {
        double from;
        int key;
        double to;
    } kMoves[] = {{7, kDownKey, 11}, {5, kUpKey, 0}, {3, kUpKey, 3}, {0, kLeftKey, 0}, {11, kRightKey, 11},
                  {4, kRightKey, 5}, {9, kDownKey, 11}};
    for (const auto& m : kMoves) {
        SetCursor(1, m.from);
        Press(m.key);
        StepMenu();
        EXPECT_EQ(Cursor(1), m.to) << m.from << " " << m.key;
    }
    // Cancel: back to the book with the skill cursor at 0 and the preview layer gone.
    SetCursor(1, 0);
    Local out;
    // User event 11 builds the preview for the skill under the cursor. It is called directly so
    // that there is a layer for Cancel to remove.
    qvl_Object_o_sp_menu_Other_11(menu_, menu_, &out.v, 0, nullptr);
    ASSERT_GE(PreviewElements(), 0);
    // Moves off 0 first, so that the 0 expected after Cancel is a real reset.
    SetCursor(1, 4);
    Press(kCancelKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_LABEL"), 0);
    EXPECT_EQ(Cursor(1), 0);
    EXPECT_EQ(PreviewElements(), -1);
}

TEST_F(SpMenuTest, ThePreviewLayerFollowsTheSkillAndItsSequence) {
    SetSkills({0, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    OpenAndWait();
    // Puts the menu on the skills page without going through the book.
    MemberReal_Set(menu_, mv::MENU_LABEL, 2);
    Local out;
    // Skill 0 is owned and has a sequence, skill 1 is undiscovered (-1) and so has no layer, and
    // skill 2 is owned but gets an empty layer. Going back to 0 must give one element again, not a
    // second one on top, and leaves a layer for the depth check below.
    const struct {
        double skill;
        double elements;  // -1: no layer
    } kCases[] = {{0, 1}, {1, -1}, {2, 0}, {0, 1}};
    for (const auto& c : kCases) {
        SetCursor(1, c.skill);
        qvl_Object_o_sp_menu_Other_11(menu_, menu_, &out.v, 0, nullptr);
        EXPECT_EQ(PreviewElements(), c.elements) << c.skill;
    }
    Local id, depth;
    CallBuiltin("layer_get_id", id, "Sequences");
    CallBuiltin("layer_get_depth", depth, id);
    // Ten less than the menu's own -1000, so the preview is drawn in front of it.
    EXPECT_EQ(depth.Real(), -1010);
}

TEST_F(SpMenuTest, TheSkillDetailsReadTheRecordOrTheUndiscoveredTexts) {
    // Only skill 2 gets a record, and it is written before skills_set_list builds the list that
    // the controller then holds.
    WriteSaveFile("DATA/SKILLS/2.owo",
                  "{\"NAME\": {\"ENG\": \"Frost\"}, \"DESC\": {\"ENG\": \"Cold.\"}, \"COST\": 12}");
    Local list;
    Call(qvl_Script_skills_set_list, list);
    Object_SetVar(main_, Variable_FindSlotId("skills_list"), ARRAY_NO_INDEX, &list.v);
    SetSkills({0, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    Open();
    // A title and a cost need both an owned state and a record: skill 1 has neither, and skill 0
    // is owned but falls back to the same texts and a cost of 0.
    const struct {
        double skill;
        const char* title;
        const char* desc;
        double cost;
    } kCases[] = {{2, "* Frost *", "Cold.", 12}, {1, "* - Undiscovered - *", "", 0},
                  {0, "* - Undiscovered - *", "", 0} /* owned but without a record */};
    for (const auto& c : kCases) {
        Local result;
        // Each case gets its own frame. Locals are destroyed in reverse order, so the three
        // results go before the frame they were declared after.
        CompiledFrame f("sp_menu_test", menu_, menu_, &result.v, 0, nullptr, 0);
        Local title, desc, cost;  // after the frame, as compiled code holds its locals
        spmenu::SkillDetails(f, c.skill, title, desc, cost);
        EXPECT_EQ(Text(title.v), c.title) << c.skill;
        EXPECT_EQ(Text(desc.v), c.desc) << c.skill;
        EXPECT_EQ(cost.Real(), c.cost) << c.skill;
    }
}

}  // namespace

}  // namespace sp_menu_test
