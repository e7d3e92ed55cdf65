// The probe's script parser: every action with its arguments, JSON arguments split where
// their values end, and bad lines refused with their line number.
#include "gamecode/probe/probe_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace probe_script_test {

namespace {

// A parse error is recorded without ending the test, so callers that index into the actions may
// first assert how many there are.
ProbeScript Parse(const std::string& text) {
    ProbeScript script;
    std::string error;
    EXPECT_TRUE(ProbeScript_Parse(text, &script, &error)) << error;
    return script;
}

TEST(ProbeScriptParse, EveryActionWithItsArguments) {
    // Thirteen lines give a[0] to a[12], so a[i] comes from line i + 1. Frames may repeat, as 3,
    // 4, 5 and 9 do, but do not go back.
    const ProbeScript script = Parse(
        "1 room r_Rodezere_C_00\n"
        "2 room 30\n"
        "3 key 37 down\n"
        "3 key 37 up\n"
        "4 pad 1 [0.5,-1,0,0,0,1] [1,0] [8]\n"
        "4 pad 0 [] []\n"
        "5 create o_Block -16.5 32 -100 {\"hp\":3}\n"
        "5 create o_Block 0 0 7\n"
        "6 call qvl_Script_size\n"
        "7 set GAME_MODE {\"a\":[1,2]}\n"
        "8 dump room count:o_Block tilemap:TILES_BG o_Player.hp GAME_MODE clock\n"
        "9 shot shots/room_30.png\n"
        "9 end 3\n");
    const std::vector<ProbeAction>& a = script.actions;
    // A fatal check, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(a.size(), 13u);

    EXPECT_EQ(a[0].kind, ProbeActionKind::Room);
    EXPECT_EQ(a[0].name, "r_Rodezere_C_00");
    // A room given by number leaves name empty and fills number, which is how the two forms are
    // told apart later.
    EXPECT_EQ(a[1].name, "");
    EXPECT_EQ(a[1].number, 30);
    EXPECT_EQ(a[1].frame, 2);
    EXPECT_EQ(a[1].line, 2);

    EXPECT_EQ(a[2].kind, ProbeActionKind::Key);
    EXPECT_EQ(a[2].number, 37);
    EXPECT_TRUE(a[2].down);
    EXPECT_FALSE(a[3].down);

    EXPECT_EQ(a[4].kind, ProbeActionKind::Pad);
    EXPECT_EQ(a[4].number, 1);
    // Exact comparison of floats holds here because 0.5, -1, 0 and 1 have exact binary forms.
    EXPECT_EQ(a[4].axes, (std::vector<float>{0.5f, -1, 0, 0, 0, 1}));
    EXPECT_EQ(a[4].buttons, (std::vector<float>{1, 0}));
    EXPECT_EQ(a[4].hats, (std::vector<uint32_t>{8}));
    EXPECT_TRUE(a[5].axes.empty());
    // The hats array may be left out: a[5] has just two arrays in its line, and its hats come out
    // empty as if [] had been written.
    EXPECT_TRUE(a[5].hats.empty());

    EXPECT_EQ(a[6].kind, ProbeActionKind::Create);
    EXPECT_EQ(a[6].name, "o_Block");
    EXPECT_EQ(a[6].x, -16.5);
    EXPECT_EQ(a[6].y, 32);
    EXPECT_EQ(a[6].depth, -100);
    // Vars stay as the JSON text of the line and are not decoded by the parser. When they are left
    // out, as for a[7], the vector is empty rather than holding "{}".
    EXPECT_EQ(a[6].json, (std::vector<std::string>{"{\"hp\":3}"}));
    EXPECT_TRUE(a[7].json.empty());

    EXPECT_EQ(a[8].kind, ProbeActionKind::Call);
    EXPECT_EQ(a[8].name, "qvl_Script_size");
    EXPECT_TRUE(a[8].json.empty());

    EXPECT_EQ(a[9].kind, ProbeActionKind::Set);
    EXPECT_EQ(a[9].name, "GAME_MODE");
    EXPECT_EQ(a[9].json, (std::vector<std::string>{"{\"a\":[1,2]}"}));

    // The form of an item decides its kind: room and clock are words of their own, count: and
    // tilemap: are prefixes, a dot makes a member, and another bare name is a global.
    ASSERT_EQ(a[10].dumps.size(), 6u);
    const std::vector<ProbeDumpItem>& d = a[10].dumps;
    EXPECT_EQ(d[0].kind, ProbeDumpKind::Room);
    EXPECT_EQ(d[1].kind, ProbeDumpKind::Count);
    EXPECT_EQ(d[1].object, "o_Block");
    // The text field keeps the item as written, prefix included, while object holds just the part
    // after the colon.
    EXPECT_EQ(d[1].text, "count:o_Block");
    EXPECT_EQ(d[2].kind, ProbeDumpKind::Tilemap);
    EXPECT_EQ(d[2].name, "TILES_BG");
    EXPECT_EQ(d[3].kind, ProbeDumpKind::Member);
    EXPECT_EQ(d[3].object, "o_Player");
    EXPECT_EQ(d[3].name, "hp");
    EXPECT_EQ(d[4].kind, ProbeDumpKind::Global);
    EXPECT_EQ(d[4].name, "GAME_MODE");
    EXPECT_EQ(d[5].kind, ProbeDumpKind::Clock);

    EXPECT_EQ(a[11].kind, ProbeActionKind::Shot);
    EXPECT_EQ(a[11].name, "shots/room_30.png");
    EXPECT_EQ(a[12].kind, ProbeActionKind::End);
    EXPECT_EQ(a[12].number, 3);
}

// The record: prefix is recognised before the dot is considered, otherwise "record:BASE.HP" would
// pass for a member item. The group goes into object and the stat into name.
TEST(ProbeScriptParse, ARecordItemNamesTheGroupAndTheStat) {
    const ProbeScript script = Parse("1 dump record:BASE.HP record:OTHER.SCORE_NEXT\n1 end 0\n");
    const std::vector<ProbeDumpItem>& d = script.actions[0].dumps;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, ProbeDumpKind::Record);
    EXPECT_EQ(d[0].object, "BASE");
    EXPECT_EQ(d[0].name, "HP");
    EXPECT_EQ(d[0].text, "record:BASE.HP");
    EXPECT_EQ(d[1].object, "OTHER");
    EXPECT_EQ(d[1].name, "SCORE_NEXT");
}

// Each argument ends where its JSON value ends: spaces and brackets inside strings, and
// nested arrays and objects, stay inside it.
TEST(ProbeScriptParse, CallArgumentsSplitWhereEachJsonValueEnds) {
    const ProbeScript script =
        Parse("1 call f \"a b\" [1, [2, 3]]  {\"k\": \"] }\"}\t-2.5e3 true null \"q\\\"uote\"\n1 end 0\n");
    // The pieces are kept character for character, inner spaces included. Two spaces or a tab
    // separate arguments just as one space does, the "] }" inside the string does not close the
    // object, and the escaped quote does not end the last string.
    EXPECT_EQ(script.actions[0].json, (std::vector<std::string>{"\"a b\"", "[1, [2, 3]]", "{\"k\": \"] }\"}",
                                                                "-2.5e3", "true", "null", "\"q\\\"uote\""}));
}

TEST(ProbeScriptParse, CommentsBlankLinesAndCarriageReturnsAreSkipped) {
    const ProbeScript script =
        Parse("# a comment\r\n\r\n   \n  # indented comment\n\t7 dump room \r\n9 end 0");
    ASSERT_EQ(script.actions.size(), 2u);
    EXPECT_EQ(script.actions[0].line, 5);
    EXPECT_EQ(script.actions[0].frame, 7);
    EXPECT_EQ(script.actions[1].line, 6);
}

TEST(ProbeScriptParse, BadScriptsAreRefusedNamingTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Numbers are tried just past their limits, such as key codes 0 and 256, hat 16 and exit code
    // 256. "3x" starts with a digit and is judged as a room index, while "r-1" is judged as a
    // name. "a.b.c" splits at its first dot, leaving the member "b.c". In "a/../../x.png" the
    // first ".." cancels "a" and the second climbs out of the folder. A script without an end
    // action is at fault as a whole, so the expected text names no line.
    const Case cases[] = {
        {"0 dump room\n", "line 1: frame must be a whole number from 1"},
        {"x dump room\n", "line 1: frame must be a whole number"},
        {"1000000001 end 0\n", "line 1: frame must be a whole number"},
        {"# c\n5 jump 3\n", "line 2: unknown action \"jump\""},
        {"5\n", "line 1: unknown action \"\""},
        {"5 room\n", "line 1: missing room"},
        {"5 room 3x\n", "line 1: room index must be a whole number"},
        {"5 room r-1\n", "line 1: room \"r-1\" is not a name"},
        {"5 room 3 4\n", "line 1: unexpected \"4\""},
        {"5 key 0 down\n", "line 1: key code must be a whole number from 1 to 255"},
        {"5 key 256 down\n", "line 1: key code must be"},
        {"5 key 37 sideways\n", "line 1: key state must be down or up"},
        {"5 key 37\n", "line 1: key state must be down or up"},
        {"5 pad 4 [] []\n", "line 1: pad slot must be a whole number from 0 to 3"},
        {"5 pad 0 [1.5] []\n", "line 1: pad axes must be a JSON array of numbers from -1 to 1"},
        {"5 pad 0 {} []\n", "line 1: pad axes must be a JSON array"},
        {"5 pad 0 [0] [0,\"a\"]\n", "line 1: pad buttons must be a JSON array of numbers from 0 to 1"},
        {"5 pad 0 [0] [1] [16]\n", "line 1: pad hats must be a JSON array of whole numbers from 0 to 15"},
        {"5 pad 0 [0] [1] [1.5]\n", "line 1: pad hats must be"},
        {"5 pad 0 [0]\n", "line 1: missing pad buttons"},
        {"5 pad 0 [0 [1]\n", "line 1: pad axes is not closed"},
        {"5 create o_Block 1 2\n", "line 1: depth must be a number"},
        {"5 create o_Block 1 nan 0\n", "line 1: y must be a number"},
        {"5 create o_Block 1 2 3.5\n", "line 1: depth must be a whole number"},
        {"5 create o_Block 1 2 3 [1]\n", "line 1: vars must be a JSON object"},
        {"5 create o_Block 1 2 3 {} {}\n", "line 1: unexpected \"{}\""},
        {"5 create o.Block 1 2 3\n", "line 1: object \"o.Block\" is not a name"},
        {"5 call\n", "line 1: missing trace name"},
        {"5 call f [1,2\n", "line 1: argument is not closed"},
        {"5 call f {bad}\n", "line 1: argument is not JSON: {bad}"},
        {"5 call f \"open\n", "line 1: argument is not closed"},
        {"5 set G\n", "line 1: missing value"},
        {"5 set G 1 2\n", "line 1: unexpected \"2\""},
        {"5 dump\n", "line 1: dump needs at least one item"},
        {"5 dump a.b.c\n", "line 1: member \"b.c\" is not a name"},
        {"5 dump count:\n", "line 1: missing object"},
        {"5 dump tilemap:\n", "line 1: missing layer name"},
        {"5 dump .x\n", "line 1: missing object"},
        {"5 dump record:HP\n", "line 1: \"record:HP\" is not record:GROUP.STAT"},
        {"5 dump record:.HP\n", "line 1: missing group"},
        {"5 shot\n", "line 1: missing shot file"},
        {"5 shot ../x.png\n", "line 1: shot file \"../x.png\" leaves the run's folder"},
        {"5 shot a/../../x.png\n", "leaves the run's folder"},
        {"5 shot /tmp/x.png\n", "leaves the run's folder"},
        {"5 end 256\n", "line 1: exit code must be a whole number from 0 to 255"},
        {"5 end\n", "line 1: exit code must be"},
        {"5 end 0\n6 dump room\n", "line 2: no action may follow end"},
        {"10 dump room\n5 end 0\n", "line 2: frame 5 comes after frame 10"},
        {"5 dump room\n", "the script must finish with an end action"},
        {"# only comments\n", "the script must finish with an end action"},
    };
    for (const Case& c : cases) {
        // The script's text is added to any failure message, which tells the cases apart since
        // they all fail at the same two checks.
        SCOPED_TRACE(c.script);
        // Script and error are new for each case, so no message or action left by an earlier one
        // can satisfy the checks.
        ProbeScript script;
        std::string error;
        EXPECT_FALSE(ProbeScript_Parse(c.script, &script, &error));
        // A substring match lets an entry give just the start or the middle of a long message.
        // Where it includes "line N:", the line number is checked too.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace probe_script_test
