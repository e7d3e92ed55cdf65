// The JSON project layer: names resolve to indices (objects, rooms, code by trace name), ids
// are assigned without collisions, and every fault is refused with the JSON path at fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_json.h"

namespace project_json_test {

namespace {

using datafile::Project;
using datafile::ProjectLayerType;

// The position in this list is the code index the tests expect: "qvl_Script_Vector" resolves to 6.
// Inserting or reordering entries shifts those numbers, so add new names at the end.
const std::vector<std::string> kFunctions = {
    "qvl_Object_o_player_Create_0",    // 0
    "qvl_Object_o_player_Step_2",      // 1
    "qvl_Object_o_enemy_Collision_0",  // 2
    "qvl_Script_heal",                 // 3
    "qvl_GlobalScript_init",           // 4
    "qvl_RoomCC_rm_a_0_Create",        // 5
    "qvl_Script_Vector",               // 6
    "qvl_RoomCC_rm_b",                 // 7
};

// Hands the function list over directly, so no file has to exist. The label "game.json" is what
// the refusal test expects at the start of each message.
bool Parse(const std::string& json, Project* project, std::string* error) {
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error);
}

// The numbers expected by the first test are worked out from this text, so a change here has to be
// followed there. It mixes the accepted forms on purpose: objects by name and by index, numbers as
// digits and as hexadecimal strings, scripts as strings and as objects. The closing brace must
// stay the last character: with a newline after it, the text cut by one character would still be a
// complete project and the truncation test would fail.
const char kGame[] = R"({
  "header": {"format_version": 17, "game_name": "g", "display_name": "G", "game_id": 7,
             "window": {"width": 320, "height": 200, "flags": "0x4022"}, "game_speed": 30},
  "options": {"flags": {"audio_enabled": true, "show_cursor": false}, "window_colour": 255,
              "constants": {"VersionMajor": "2", "@@DrawColour": "0xFF", "Alpha": "a"}},
  "objects": [
    {"name": "o_player", "parent": "o_base", "depth": -10, "solid": true,
     "events": [{"type": "Create", "code": "qvl_Object_o_player_Create_0"},
                {"type": "Step", "subtype": "end", "code": "qvl_Object_o_player_Step_2"}]},
    {"name": "o_enemy", "visible": false,
     "events": [{"type": 4, "subtype": "o_player", "code": "qvl_Object_o_enemy_Collision_0"},
                {"type": "Alarm", "subtype": 11, "code": "qvl_Object_o_enemy_Collision_0"}]},
    {"name": "o_base"}
  ],
  "rooms": [
    {"name": "rm_a", "caption": "A", "width": 800, "speed": 60, "creation_code": "qvl_RoomCC_rm_b",
     "views_enabled": true, "views": [{"enabled": true, "view_width": 400, "follow": "o_player"}],
     "layers": [
       {"name": "Instances", "instances": [
          {"object": "o_player", "x": 16, "y": 24, "creation_code": "qvl_RoomCC_rm_a_0_Create"},
          {"object": 1, "id": 100001, "scale_x": 2.5, "colour": "0x80FFFFFF"},
          {"object": "o_enemy", "angle": 90}]},
       {"name": "Back", "id": 1, "type": "background", "depth": 100,
        "background": {"colour": 4278190335, "stretch": true}}]},
    {"name": "rm_b", "layers": [{"name": "Instances", "instances": [{"object": "o_base"}]}]}
  ],
  "room_order": ["rm_b", "rm_a"],
  "scripts": ["qvl_Script_heal", {"name": "Vector", "code": "qvl_Script_Vector", "constructor": true}],
  "global_scripts": ["qvl_GlobalScript_init"],
  "game_end_scripts": ["qvl_Script_heal", "qvl_Script_heal"]
})";

TEST(ProjectJson, ResolvesNamesAndAssignsIds) {
    Project p;
    std::string error;
    ASSERT_TRUE(Parse(kGame, &p, &error)) << error;
    EXPECT_EQ(p.functions, kFunctions);

    EXPECT_EQ(p.header.formatVersion, 17);
    EXPECT_EQ(p.header.windowWidth, 320u);
    // JSON has no hexadecimal literals, so the project writes the value as a string and the parser
    // turns it into the number.
    EXPECT_EQ(p.header.windowFlags, 0x4022u);
    EXPECT_EQ(p.header.displayName, "G");
    // Default option bits, audio switched on and the cursor off.
    EXPECT_EQ(p.options.flags, (datafile::kProjectDefaultOptionFlags | 0x4u) & ~0x10u);
    ASSERT_EQ(p.options.constants.size(), 3u);
    // Constants keep the order of the text: sorted by name, "Alpha" would be at index 1 instead.
    // The value stays the string "0xFF" and is not turned into a number, unlike the window flags.
    EXPECT_EQ(p.options.constants[1], (std::pair<std::string, std::string>{"@@DrawColour", "0xFF"}));
    EXPECT_EQ(p.options.windowColour, 255u) << "the project's own colour";

    ASSERT_EQ(p.objects.size(), 3u);
    // The index of o_base is not known yet when o_player is read, so parents can be resolved only
    // after all object names are collected.
    EXPECT_EQ(p.objects[0].parentIndex, 2);  // a parent declared later
    EXPECT_EQ(p.objects[0].depth, -10);
    ASSERT_EQ(p.objects[0].events.size(), 2u);
    // "Step" becomes type 3, and on the next line its subtype "end" becomes 2. The refusal test
    // relies on the same mapping when it gives one event as "Step" and again as 3.
    EXPECT_EQ(p.objects[0].events[1].type, 3);
    EXPECT_EQ(p.objects[0].events[1].subtype, 2);
    EXPECT_EQ(p.objects[0].events[1].codeIndex, 1);
    // A type given as a number is treated like its name: the subtype of this type 4 event may
    // still be an object name.
    EXPECT_EQ(p.objects[1].events[0].type, 4);
    EXPECT_EQ(p.objects[1].events[0].subtype, 0);  // collision with o_player
    // For an alarm the subtype stays a plain number. 11 is the highest one accepted; the refusal
    // test covers 12.
    EXPECT_EQ(p.objects[1].events[1].subtype, 11);
    EXPECT_FALSE(p.objects[1].visible);

    const auto& a = p.rooms[0];
    // Room rm_a uses the code named after rm_b. The lookup goes by the given text alone, so the
    // name does not have to fit the room.
    EXPECT_EQ(a.creationCodeIndex, 7);
    ASSERT_EQ(a.views.size(), 1u);
    // The view names o_player, which is stored as its object index 0.
    EXPECT_EQ(a.views[0].followObject, 0);
    EXPECT_EQ(a.views[0].viewWidth, 400);
    ASSERT_EQ(a.layers.size(), 2u);
    const auto& placed = a.layers[0].instances;
    ASSERT_EQ(placed.size(), 3u);
    // Ids not given take the free ids from 100000 in placement order, skipping given ones.
    EXPECT_EQ(placed[0].id, 100000);
    // This id is given in the text. The first instance takes 100000, and the third has to step
    // over 100001 to reach 100002.
    EXPECT_EQ(placed[1].id, 100001);
    EXPECT_EQ(placed[2].id, 100002);
    // The count runs on through the rooms in declaration order. rm_b comes first in "room_order",
    // yet its instance is numbered after the three in rm_a.
    EXPECT_EQ(p.rooms[1].layers[0].instances[0].id, 100003);
    // With no value in the header, this is one above the highest placed id: 100003 + 1.
    EXPECT_EQ(p.header.lastInstanceId, 100004u);
    EXPECT_EQ(placed[0].creationCodeIndex, 5);
    // The top bit is set, so the value does not fit a signed 32-bit number and has to be kept and
    // compared as unsigned.
    EXPECT_EQ(placed[1].colour, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(placed[1].scaleX, 2.5f);
    // Layer ids: the given 1 stays; the others take free ids.
    EXPECT_EQ(a.layers[1].id, 1);
    EXPECT_EQ(a.layers[1].type, ProjectLayerType::Background);
    EXPECT_TRUE(a.layers[1].background.stretch);
    // This layer is declared before the one that claims id 1, and still gets 2. Given ids
    // therefore have to be gathered before free ones are handed out; numbering while reading would
    // give 1 twice.
    EXPECT_EQ(a.layers[0].id, 2);
    // Layer ids are unique over the whole project, so the count does not start again in the second
    // room.
    EXPECT_EQ(p.rooms[1].layers[0].id, 3);

    // Holds room indices in play order: rm_b is declared second, hence 1 before 0.
    EXPECT_EQ(p.roomOrder, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(p.scripts.size(), 2u);
    // A script given as a bare string uses that string both as its name and to find its code. The
    // object form below gives the two separately, so "Vector" can differ from "qvl_Script_Vector".
    EXPECT_EQ(p.scripts[0].name, "qvl_Script_heal");
    EXPECT_EQ(p.scripts[0].codeIndex, 3);
    EXPECT_EQ(p.scripts[1].name, "Vector");
    EXPECT_EQ(p.scripts[1].codeIndex, 6);
    EXPECT_TRUE(p.scripts[1].constructor);
    EXPECT_EQ(p.globalScripts, (std::vector<int32_t>{4}));
    // The same script listed twice is kept twice; repeats are not merged here.
    EXPECT_EQ(p.gameEndScripts, (std::vector<int32_t>{3, 3}));
}

TEST(ProjectJson, DefaultsForASmallGame) {
    Project p;
    std::string error;
    ASSERT_TRUE(Parse(R"({"rooms": [{"name": "r0"}, {"name": "r1"}]})", &p, &error)) << error;
    EXPECT_EQ(p.roomOrder, (std::vector<int32_t>{0, 1}));  // every room in declaration order
    // The same value as the first id handed out, so in both tests this field is the next free id:
    // 100000 here, 100004 after ids up to 100003.
    EXPECT_EQ(p.header.lastInstanceId, 100000u);           // no placed instance
    EXPECT_EQ(p.options.flags, datafile::kProjectDefaultOptionFlags);
    EXPECT_EQ(p.options.windowColour, 0x000000u) << "black bars around a letterboxed picture";
    EXPECT_EQ(p.rooms[0].caption, "");
}

TEST(ProjectJson, RefusesFaultsNamingTheJsonPath) {
    // The message is a fragment that must occur somewhere in the error, so a case can check the
    // path, the reason or both.
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        // Syntax, with the line of the fault.
        {"{\n\"rooms\": [\n{\"name\": \"r\"}\n,]}", "game.json:4: bad JSON"},
        {"{\"rooms\": [", "game.json:1: bad JSON: unexpected end of text"},
        {R"({"rooms": [{"name": "r"}]} trailing)", "bad JSON"},
        {"[]", "game.json: top level: expected an object"},
        // Structure.
        {R"({})", "\"rooms\" is required"},
        {R"({"rooms": []})", "rooms: a game needs at least one room"},
        {R"({"rooms": [{"name": "r"}], "objcts": []})", "unknown key \"objcts\""},
        {R"({"rooms": [{"name": "r", "widht": 3}]})", "rooms[0]: unknown key \"widht\""},
        {R"({"rooms": [{"name": "r", "width": "wide"}]})", "rooms[0].width: expected a whole number"},
        {R"({"rooms": [{"name": "r", "width": 2147483648}]})", "rooms[0].width: number 2147483648 outside"},
        {R"({"rooms": [{"name": "r", "colour": "0xZZ"}]})", "rooms[0].colour: bad hexadecimal number"},
        {R"({"rooms": [{"name": "r", "colour": -1}]})", "rooms[0].colour: number -1 outside"},
        {R"({"rooms": [{"name": "r", "persistent": 1}]})", "rooms[0].persistent: expected true or false"},
        {R"({"rooms": [{"name": "r m"}]})", "rooms[0].name: \"r m\" is not an identifier"},
        {R"({"rooms": [{"name": "r"}, {"name": "r"}]})", "rooms[1].name: a second room named \"r\""},
        {R"({"rooms": [{"name": "r", "caption": "A\u0000B"}]})",
         "rooms[0].caption: text contains a NUL character"},
        // Code by trace name.
        {R"({"rooms": [{"name": "r", "creation_code": "qvl_RoomCC_gone"}]})",
         "rooms[0].creation_code: \"qvl_RoomCC_gone\" is not in the compiled-function list"},
        {R"({"objects": [{"name": "o", "events": [{"type": "Step", "code": "qvl_nope"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[0].code: \"qvl_nope\" is not in the compiled-function list"},
        {R"({"rooms": [{"name": "r"}], "scripts": ["qvl_Script_missing"]})",
         "scripts[0]: \"qvl_Script_missing\""},
        {R"({"rooms": [{"name": "r"}], "global_scripts": [3]})", "global_scripts[0]: expected a string"},
        // Objects and events.
        {R"({"objects": [{"name": "o"}, {"name": "o"}], "rooms": [{"name": "r"}]})",
         "objects[1].name: a second object"},
        {R"({"objects": [{"name": "o", "parent": "p"}], "rooms": [{"name": "r"}]})",
         "objects[0].parent: no object named \"p\""},
        {R"({"objects": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}], "rooms": [{"name": "r"}]})",
         "objects[0].parent: the parent chain of \"a\" is a cycle"},
        {R"({"objects": [{"name": "a", "parent": 0}], "rooms": [{"name": "r"}]})",
         "the parent chain of \"a\" is a cycle"},
        {R"({"objects": [{"name": "o", "events": [{"type": "Jump", "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[0].type: unknown event type \"Jump\""},
        {R"({"objects": [{"name": "o", "events": [{"type": 15, "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[0].type: number 15 outside 0..14"},
        {R"({"objects": [{"name": "o", "events": [{"type": "Alarm", "subtype": 12, "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[0].subtype: number 12 outside 0..11"},
        {R"({"objects": [{"name": "o", "events": [{"type": "Step", "subtype": "middle", "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "unknown step subtype \"middle\""},
        {R"({"objects": [{"name": "o", "events": [{"type": "Collision", "subtype": 1, "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[0].subtype: no object with index 1"},
        {R"({"objects": [{"name": "o", "events": [{"type": "Step", "code": "qvl_Script_heal"}, {"type": 3, "subtype": 0, "code": "qvl_Script_heal"}]}], "rooms": [{"name": "r"}]})",
         "objects[0].events[1]: a second handler for this event"},
        // Rooms, layers, instances.
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "ghost"}]}]}]})",
         "rooms[0].layers[0].instances[0].object: no object named \"ghost\""},
        {R"({"objects": [{"name": "o"}], "rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "o", "id": 99999}]}]}]})",
         "rooms[0].layers[0].instances[0].id: number 99999 outside"},
        {R"({"objects": [{"name": "o"}], "rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "o", "id": 100005}, {"object": "o", "id": 100005}]}]}]})",
         "rooms[0].layers[0].instances[1].id: instance id 100005 is used twice"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L"}, {"name": "L"}]}]})",
         "rooms[0].layers[1].name: a second layer"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "id": 4}]}, {"name": "s", "layers": [{"name": "L", "id": 4}]}]})",
         "rooms[1].layers[0].id: layer id 4 is used twice"},
        {R"({"rooms": [{"name": "r", "layers": [{"name": "L", "type": "sky"}]}]})",
         "unknown layer type \"sky\""},
        {R"({"objects": [{"name": "o"}], "rooms": [{"name": "r", "layers": [{"name": "L", "type": "background", "instances": [{"object": "o"}]}]}]})",
         "rooms[0].layers[0].instances: only an instances layer places instances"},
        {R"({"rooms": [{"name": "r", "views": [{}, {}, {}, {}, {}, {}, {}, {}, {}]}]})",
         "rooms[0].views: a room has at most 8 views"},
        {R"({"rooms": [{"name": "r"}], "room_order": []})",
         "room_order: the room order needs at least one room"},
        {R"({"rooms": [{"name": "r"}], "room_order": ["s"]})", "room_order[0]: no room named \"s\""},
        // Header.
        {R"({"header": {"format_version": 9, "display_name": "x"}, "rooms": [{"name": "r"}]})",
         "header.display_name: format version 9 has no such field (needs 10 or later)"},
        {R"({"header": {"format_version": 7, "window": {}}, "rooms": [{"name": "r"}]})",
         "header.window: format version 7"},
        {R"({"header": {"format_version": 0}, "rooms": [{"name": "r"}]})",
         "header.format_version: number 0 outside 1..255"},
        {R"({"header": {"game_speed": 0}, "rooms": [{"name": "r"}]})",
         "header.game_speed: the game speed must be above 0"},
        {R"({"header": {"window": {"flags": {"wobbly": true}}}, "rooms": [{"name": "r"}]})",
         "header.window.flags: unknown flag \"wobbly\""},
        {R"({"header": {"last_instance_id": 100000}, "objects": [{"name": "o"}], "rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "o"}]}]}]})",
         "header.last_instance_id: 100000 is not above the highest placed instance id 100000"},
        {R"({"options": {"flags": {"audio": true}}, "rooms": [{"name": "r"}]})",
         "options.flags: unknown flag \"audio\""},
        {R"({"options": {"constants": {"A": 1}}, "rooms": [{"name": "r"}]})",
         "options.constants.A: expected a string"},
    };
    // Each case starts with an empty project and error, so the checks see only what this parse
    // wrote.
    for (const Case& c : cases) {
        Project p;
        std::string error;
        EXPECT_FALSE(Parse(c.json, &p, &error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n gave: " << error;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the error begins with the label passed by Parse.
        EXPECT_EQ(error.rfind("game.json", 0), 0u) << error;
    }
}

TEST(ProjectJson, FunctionListComesFromTheProjectOrTheCommandLine) {
    // Unlike the other tests, this one needs real files, because it calls the entry point that
    // reads the function list from disk.
    const std::string dir = testing::TempDir() + "project_json_list_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        // Each stream is a temporary that closes at the end of its line, so both lists are
        // complete before the first parse. Opening a file this way also empties one left from an
        // earlier run.
        std::ofstream(dir + "/a.def") << "QVL_FUNCTION(qvl_from_key)\n";
        std::ofstream(dir + "/b.def") << "QVL_FUNCTION(qvl_from_option)\n";
    }
    const std::string json = R"({"functions": "a.def", "rooms": [{"name": "r"}]})";
    Project p;
    std::string error;
    // Without a path from the caller, the "functions" key decides; "a.def" is looked up in dir.
    ASSERT_TRUE(datafile::Project_ParseJson(json, "p.json", dir, std::nullopt, &p, &error)) << error;
    EXPECT_EQ(p.functions, (std::vector<std::string>{"qvl_from_key"}));
    // The path given by the caller wins over the key, which is still in the JSON, and it is passed
    // with its folder. p is reused on purpose or not, but the list must be replaced: appending
    // would leave qvl_from_key in front.
    ASSERT_TRUE(datafile::Project_ParseJson(json, "p.json", dir, dir + "/b.def", &p, &error)) << error;
    EXPECT_EQ(p.functions, (std::vector<std::string>{"qvl_from_option"}));

    // Neither the key nor a path is given. The project is refused even though its one room refers
    // to no code.
    EXPECT_FALSE(datafile::Project_ParseJson(R"({"rooms": [{"name": "r"}]})", "p.json", dir, std::nullopt, &p,
                                             &error));
    EXPECT_NE(error.find("no compiled-function list"), std::string::npos) << error;
    // c.def was not written in this test, so the key names a file that cannot be opened. The error
    // must name that file.
    EXPECT_FALSE(datafile::Project_ParseJson(R"({"functions": "c.def", "rooms": [{"name": "r"}]})", "p.json",
                                             dir, std::nullopt, &p, &error));
    EXPECT_NE(error.find("c.def: cannot open"), std::string::npos) << error;
}

// Every cut of a whole project is refused cleanly (no crash, no read past the text): only the
// complete text parses.
TEST(ProjectJson, EveryTruncationIsRefused) {
    // The array converts up to its terminating NUL, which is not part of the string, so
    // whole.size() counts the JSON text alone.
    const std::string whole = kGame;
    // Runs from the empty text up to the text that lacks only its last brace. The full length is
    // left out, since that one has to parse.
    for (size_t size = 0; size < whole.size(); ++size) {
        // A separate string of exactly size characters, not a view into kGame, so a parser that
        // ran past the end would not find the rest of the project there.
        const std::string cut = whole.substr(0, size);
        Project p;
        std::string error;
        EXPECT_FALSE(Parse(cut, &p, &error)) << size;
        // A refusal without a message would leave the user with no hint, so returning false is not
        // enough.
        EXPECT_FALSE(error.empty()) << size;
    }
    // The control for the loop: the full text parses, so the refusals above come from the cuts and
    // not from a fault in kGame itself.
    Project p;
    std::string error;
    EXPECT_TRUE(Parse(whole, &p, &error)) << error;
}

}  // namespace

}  // namespace project_json_test
