// The developer console: command files and skins read from its data folder (broken ones
// reported and left out), the line interpreter, suggestions, the log and its messages, the
// base commands and the line editing of its Step.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ezconsole.h"
#include "ezconsole_test_skin.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace ezconsole_test {

namespace {

using gametest::GameRoomTest;

// Drives the console's compiled scripts against real files in a scratch game folder and checks
// what they leave behind in globals, instance members and the log. Most tests go through Start,
// which writes the files, runs the console's start-up so that it reads them, and then makes the
// console instance if asked. Command tests submit a line through Run and judge the messages it
// added to the log. Tests without a console read the global command and skin tables directly. The
// order is fixed: files first, then start-up, then the instance, since each step uses what the one
// before it left.
const std::string kSkin = ezconsole_test::Skin(800, 400);

// Builds one command record as JSON text. args and descs are pasted in as raw JSON, so they must
// already be valid arrays, and the other texts are not escaped. The description is the name plus "
// it", so "fps" gives "fps it", and args_req stays empty.
std::string Command(const std::string& name, const std::string& shortName, const std::string& callback,
                    const std::string& args = "[]", const std::string& descs = "[]") {
    return R"({"name": ")" + name + R"(", "short": ")" + shortName + R"(", "desc": ")" + name +
           R"( it", "args": )" + args + R"(, "args_req": [], "args_desc": )" + descs + R"(, "callback": ")" +
           callback + R"("})";
}

// The order counts: the interpreter test takes the first record of console_get_commands to be
// "help". Each command has as many descriptions as arguments, because a record where the two
// differ is left out at load.
std::string BaseCommands() {
    return "[" + Command("help", "h", "console_command_help", R"(["command"])", R"(["a command"])") + "," +
           Command("fps", "-", "console_command_fps", R"(["state"])", R"(["0 or 1"])") + "," +
           Command("clear", "cls", "console_command_clear") + "," +
           Command("set", "-", "console_command_instance_set", R"(["i", "v", "x"])", R"(["a", "b", "c"])") +
           "," + Command("delete", "del", "console_command_instance_delete", R"(["i", "e"])", R"(["a", "b"])") +
           "," + Command("create", "-", "console_command_create", R"(["o"])", R"(["a"])") + "," +
           Command("instances", "ls", "console_command_instances", R"(["o"])", R"(["a"])") + "]";
}

// The words the recording callback last received.
std::vector<std::string> g_received;
// Stands in for a command's callback. The interpreter passes the words after the command name as
// one array in the first argument. The old words are cleared first, so a call without an array
// leaves an empty list rather than the words of the call before.
RValue* Recorder(QVL_PARAMS) {
    g_received.clear();
    const RValue* words = argc > 0 ? args[0] : nullptr;
    if (words != nullptr && Value_Kind(words) == VALUE_ARRAY)
        for (int32_t i = 0; i < words->arr->length; ++i) g_received.push_back(ezconsole::Text(words->arr->elements[i]));
    (void)self;
    (void)other;
    // The result slot is handed back untouched, so the callback adds nothing of its own to what
    // the interpreter sees.
    return result;
}

// Fixture for tests that need the game's data folder and a room. Its helpers reach the console by
// member name, as scripts do, so a renamed member shows up here at run time and not when
// compiling.
class EzConsoleTest : public GameRoomTest {
protected:
    // The console's files beside the data file (an empty text leaves a file out), the
    // console's start-up run again, and, when asked, the console made.
    QBObjectBase* Start(const std::string& skin, const std::string& commands, bool make = true) {
        // An empty text only skips the writing; it does not delete a file an earlier call or the
        // test itself put there. The two-skins test relies on this to keep its own skin files.
        if (!skin.empty()) WriteGameFile("KW-EzConsole/default-dark.skin", skin);
        if (!commands.empty()) WriteGameFile("KW-EzConsole/default_commands.json", commands);
        Local out;
        // Runs after the files are written, because this is the step that reads them into the
        // global command and skin tables.
        Call(qvl_GlobalScript_ezConsole_init, out);
        if (!make) return nullptr;
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -1000.0, ezconsole::kObject);
        // The instance is looked up again instead of being taken from the creation's result, so a
        // console that did not survive its own creation comes back as null.
        return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(ezconsole::kObject));
    }
    template <typename... A>
    static void CallOn(QBObjectBase* self, CompiledFunction fn, Local& out, A&&... a) {
        // The pack holds the argument values and the pointers to them, so it has to live until the
        // call on the next line returns. The instance is passed as both self and other.
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(self, self, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    // The returned pointer points into out. It is good only while that Local lives, and the next
    // Get into the same Local replaces the value behind it.
    static RValue* Get(QBObjectBase* o, const char* member, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &out.v);
        return &out.v;
    }
    static void Put(QBObjectBase* o, const char* member, const RValue& v) {
        Object_SetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v);
    }
    static void PutText(QBObjectBase* o, const char* member, const std::string& text) {
        Local v;
        Put(o, member, ezconsole::SetText(v, text).v);
    }
    // The log's messages, oldest first.
    static std::vector<std::string> Log(QBObjectBase* console) {
        // The member holds a list handle, not the entries, so the list is read through the list
        // functions. Each entry is a struct whose text is in "message".
        Local list, size, entry, message;
        Get(console, "console_text_log", list);
        CallBuiltin("ds_list_size", size, list);
        std::vector<std::string> out;
        for (int32_t i = 0; i < Value_AsInt32(&size.v); ++i) {
            CallBuiltin("ds_list_find_value", entry, list, static_cast<double>(i));
            out.push_back(ezconsole::Text(*Get(entry.v.obj, "message", message)));
        }
        return out;
    }
    // The line typed and submitted as the Step's Enter does.
    static std::vector<std::string> Run(QBObjectBase* console, const std::string& line) {
        // The size before the call marks where this line's own messages begin. The first of them
        // is normally the echo of the typed line, so tests look at back() for the command's
        // answer.
        const size_t before = Log(console).size();
        PutText(console, "console_text_actual", line);
        Local text, out;
        CallOn(console, qvl_Script_console_check_command, out, ezconsole::SetText(text, line));
        std::vector<std::string> all = Log(console);
        // The log can be shorter afterwards: "clear" may take it from 5 entries to 1, and an
        // unclamped start would lie past the end. With the clamp the result is then empty, so
        // back() must not be used on it.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
    }
    static std::string Text(const Local& v) { return ezconsole::Text(v.v); }
    static std::string Text(const RValue* v) { return ezconsole::Text(*v); }
    // Reads the global table, so it works without a console instance. Entry 0 is the "COMMAND"
    // placeholder, and the loaded commands follow it in file order.
    std::vector<std::string> Names() {
        Local table, record, name;
        GetGlobal("__ezConsole_commands", table);
        std::vector<std::string> names;
        for (int32_t i = 0; i < table.v.arr->length; ++i)
            names.push_back(ezconsole::Text(*Get(table.v.arr->elements[i].obj, "name", name)));
        return names;
    }
};

// Start runs twice with no console made: first with no files at all, then with files whose text
// breaks off or is not JSON.
TEST_F(EzConsoleTest, MissingOrBrokenFilesLeaveTheConsoleOutWithoutStoppingTheStart) {
    Start("", "", false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"COMMAND"})) << "no command file: the placeholder alone";
    Local skins, names;
    GetGlobal("__ezConsole_skins", skins);
    CallBuiltin("variable_struct_get_names", names, skins);
    EXPECT_EQ(names.v.arr->length, 0);
    // A command file and a skin that are not JSON: reported, nothing taken, no error raised.
    Start("{ not a skin", "[{\"name\": ", false);
    // One placeholder after a second start-up also shows that the table is built anew and not
    // added to.
    EXPECT_EQ(Names(), (std::vector<std::string>{"COMMAND"}));
    GetGlobal("__ezConsole_skins", skins);
    CallBuiltin("variable_struct_get_names", names, skins);
    EXPECT_EQ(names.v.arr->length, 0);
}

// Of the five records, "nokey" has no callback key and "shortdesc" has two arguments but one
// description, so both are dropped. The records around them are kept in their order.
TEST_F(EzConsoleTest, CommandRecordsThatAreNotWholeAreLeftOutAndANonScriptCallbackIsMinusOne) {
    const std::string file =
        "[" + Command("good", "g", "console_command_fps") + "," +
        R"({"name": "nokey", "short": "-", "desc": "", "args": [], "args_req": [], "args_desc": []})" + "," +
        Command("shortdesc", "-", "console_command_help", R"(["a", "b"])", R"(["only one"])") + "," +
        Command("sprite", "-", "s_player_idle") + "," + Command("nothing", "-", "no_such_script") + "]";
    Start(kSkin, file, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"COMMAND", "good", "sprite", "nothing"}));
    // With the placeholder at index 0, "good" is at 1, "sprite" at 2 and "nothing" at 3.
    Local table, callback;
    GetGlobal("__ezConsole_commands", table);
    EXPECT_GE(Value_AsReal(Get(table.v.arr->elements[1].obj, "callback", callback)), 100000)
        << "a script's name becomes its function index";
    EXPECT_EQ(Value_AsReal(Get(table.v.arr->elements[2].obj, "callback", callback)), -1) << "an asset, not a script";
    EXPECT_EQ(Value_AsReal(Get(table.v.arr->elements[3].obj, "callback", callback)), -1);
}

TEST_F(EzConsoleTest, OfTwoSkinsWithOneNameTheOneFoundLaterWinsAndMissingKeysTakeTheBuiltInValues) {
    WriteGameFile("KW-EzConsole/a.skin", R"({"name": "default-dark", "width": 700, "height": 300})");
    WriteGameFile("KW-EzConsole/b.skin", R"({"name": "default-dark", "width": 600, "height": 300})");
    Local first, second, pattern;
    // The order in which files are found depends on the file system, so the test runs the same
    // kind of search and derives the expected width from it: 600 if b.skin comes second, otherwise
    // 700.
    CallBuiltin("file_find_first", first, "KW-EzConsole/*.skin", 0.0);
    CallBuiltin("file_find_next", second);
    // The search is closed before the start-up looks for files itself.
    CallBuiltin("file_find_close", pattern);
    const double later = Text(second) == "b.skin" ? 600 : 700;
    QBObjectBase* console = Start("", BaseCommands());
    ASSERT_NE(console, nullptr);
    Local v, expected, hex;
    EXPECT_EQ(Value_AsReal(Get(console, "console_width", v)), later);
    // Keys the skins lack: the built-in default-dark values.
    Call(qvl_Script___ezConsole_dep_hex_to_dec, expected, "#262E38");
    EXPECT_EQ(Value_AsReal(Get(console, "console_bar_color", v)), expected.Real());
    EXPECT_EQ(Value_AsReal(Get(console, "console_bar_height", v)), 28);
    EXPECT_EQ(Text(Get(console, "console_text_start_char", v)), "> ");
}

TEST_F(EzConsoleTest, ASkinThatLeavesNoRoomForTheLogMakesNoConsole) {
    std::string skin = kSkin;
    // The 14 characters replaced are exactly the text searched for. Half of the 800 pixel width is
    // now padding. If the skin's text ever changes, find returns npos and replace throws, so the
    // test cannot pass unnoticed with an unchanged skin.
    skin.replace(skin.find("\"bar_xpad\": 10"), 14, "\"bar_xpad\": 400");
    EXPECT_EQ(Start(skin, BaseCommands()), nullptr);
    Local count;
    // Counting instances as well shows that no console is left in the room, not merely that none
    // was returned.
    CallBuiltin("instance_number", count, ezconsole::kObject);
    EXPECT_EQ(count.Real(), 0);
}

// A size up to and including 1 is a share of the display, so 0.5 of 1280 is 640 and 1 is the full
// width. A larger size is taken as pixels and stays as it is.
TEST(EzConsolePlacement, SizesAndAnchors) {
    EXPECT_EQ(ezconsole::Skin_Size(0.5, 1280), 640);
    EXPECT_EQ(ezconsole::Skin_Size(1, 1280), 1280);
    EXPECT_EQ(ezconsole::Skin_Size(800, 1280), 800);
}

TEST_F(EzConsoleTest, AnchorsPlaceThePanelAndAnyOtherAnchorIsTopLeft) {
    CompiledFrame f("anchor_test", nullptr, nullptr);
    Local anchor, pair;
    MakeArray(pair, {10, 20});
    // A 640 by 360 panel on a 1280 by 720 display. Anchor 3 puts it bottom right at 1280 - 640 =
    // 640 and 720 - 360 = 360, 1 at the top right, 2 at the bottom left. An array is used as the
    // position itself, and then the number is ignored.
    const struct {
        const RValue* anchor;
        double number;
        double x, y;
    } kCases[] = {{nullptr, 3, 640, 360}, {nullptr, 1, 640, 0}, {nullptr, 2, 0, 360},
                  {nullptr, 7, 0, 0},     {&pair.v, 0, 10, 20}};
    for (const auto& c : kCases) {
        anchor = c.number;
        // Starting from -1 makes a call that writes nothing fail, even for the case whose right
        // answer is 0, 0.
        double x = -1, y = -1;
        ezconsole::Anchor_Place(f, c.anchor != nullptr ? *c.anchor : anchor.v, 640, 360, 1280, 720, &x, &y);
        EXPECT_EQ(x, c.x) << c.number;
        EXPECT_EQ(y, c.y) << c.number;
    }
}

TEST_F(EzConsoleTest, MessagesAndTimeStamps) {
    Local out, time;
    // Hour, minute and second are all below ten here, so the stamp has to pad each of them with a
    // zero.
    CallBuiltin("date_create_datetime", time, 2024.0, 3.0, 1.0, 9.0, 5.0, 7.0);
    Call(qvl_Script_console_get_timestamp, out, time);
    EXPECT_EQ(Text(out), "<09:05:07> ");
    Local late;
    CallBuiltin("date_create_datetime", late, 2024.0, 3.0, 1.0, 23.0, 59.0, 59.0);
    Call(qvl_Script_console_get_timestamp, out, late);
    EXPECT_EQ(Text(out), "<23:59:59> ");
    Call(qvl_Script_console_get_timestamp, out, time);
    EXPECT_EQ(Text(out), "<09:05:07> ") << "the earlier time again";
    // After the message number and the name comes the count given, then the count wanted: 1 given
    // and 2 wanted appear in the text in the opposite order.
    Call(qvl_Script_console_get_message, out, 1.0, "alpha", 1.0, 2.0, 3.0);
    EXPECT_EQ(Text(out), "\"alpha\" must to recieve at least 2 argument(s).\n(1 were given)");
    // With only the given count passed, the wanted count in the text is 1.
    Call(qvl_Script_console_get_message, out, 2.0, "beta", 4.0);
    EXPECT_EQ(Text(out), "\"beta\" must to recieve 1 argument(s).\n(4 were given)");
    // A message number that has no text yields undefined, not an empty string.
    Call(qvl_Script_console_get_message, out, 8.0, "x");
    EXPECT_TRUE(IsUndefined(out.v));
}

// The same date-time stamped again after the time zone setting changed shows the other zone.
TEST_F(EzConsoleTest, TimeStampsFollowTheTimeZoneSetting) {
    const char* before = std::getenv("TZ");
    // The text is copied because setenv may change what getenv's pointer refers to. Afterwards the
    // pointer is used only to tell whether the variable was set at all.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TZ", "<+05>-5", 1);
    Local out, time, zone;
    // The zone text set above is five hours east of UTC, as POSIX counts offsets westward. Made in
    // that local zone, 09:05:07 is the moment 04:05:07 in UTC, which the second stamp shows.
    CallBuiltin("date_create_datetime", time, 2024.0, 3.0, 1.0, 9.0, 5.0, 7.0);
    Call(qvl_Script_console_get_timestamp, out, time);
    EXPECT_EQ(Text(out), "<09:05:07> ");
    CallBuiltin("date_set_timezone", zone, 1.0);
    Call(qvl_Script_console_get_timestamp, out, time);
    EXPECT_EQ(Text(out), "<04:05:07> ") << "in UTC";
    CallBuiltin("date_set_timezone", zone, 0.0);
    Call(qvl_Script_console_get_timestamp, out, time);
    EXPECT_EQ(Text(out), "<09:05:07> ");
    // The variable belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT and not ASSERT, so a failing one still lets the test reach this point.
    if (before != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}

TEST_F(EzConsoleTest, TheInterpreterSplitsAtSingleBlanksAndMatchesExactNames) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    Local record, method, table, text, words;
    Call(qvl_Script_console_get_commands, table);
    record = table.v.arr->elements[0];  // help
    // The record is the live one from the table, so replacing its callback here changes what
    // "help" runs, by its full or its short name.
    MakeMethod(&method.v, Recorder, nullptr);
    Put(record.v.obj, "callback", method.v);
    // A single blank splits into two empty words. The first is the command name, hence the empty
    // quotes in the message after the echo.
    EXPECT_EQ(Run(console, " "), (std::vector<std::string>{" ", "\"\" is not a command."}));
    Run(console, "help  x");
    // Every blank is a separator: "help  x" splits into "help", "" and "x", and the callback gets
    // the last two. In the same way a blank at the end adds an empty last word.
    EXPECT_EQ(g_received, (std::vector<std::string>{"", "x"}));
    Run(console, "h x ");
    EXPECT_EQ(g_received, (std::vector<std::string>{"x", ""})) << "a short name runs the command";
    // The placeholder is in the table but cannot be run.
    EXPECT_EQ(Run(console, "COMMAND").back(), "\"COMMAND\" is not a command.");
    EXPECT_EQ(Run(console, "-").back(), "\"-\" is not a command.") << "\"-\" is no short name";
    EXPECT_EQ(Run(console, "HELP").back(), "\"HELP\" is not a command.");
    // -1 is the value the loader stores for a callback that is no script, so this is the state of
    // such a command when it is called.
    Local minusOne(-1.0);
    Put(record.v.obj, "callback", minusOne.v);
    EXPECT_EQ(Run(console, "help").back(), "Callback for this command is not defined!");
}

TEST_F(EzConsoleTest, SuggestionsAndTypeAhead) {
    Start(kSkin,
          "[" + Command("alpha", "-", "console_command_fps", R"(["first", "second"])", R"(["a", "b"])") + "," +
              Command("alphabet", "ab", "console_command_fps") + "]",
          false);
    // For "al" both names are offered, and the suggestion completes the line to "alphabet". A name
    // typed in full is no longer offered itself, so "alpha" leaves "bet". After the name the
    // remaining arguments are shown, with a leading blank only when the line does not end in one.
    // Case counts, so "AL" finds nothing.
    const struct {
        const char* typed;
        const char* suggestion;
        std::vector<std::string> typeahead;
    } kCases[] = {
        {"al", "phabet", {"alpha", "alphabet"}}, {"alpha", "bet", {"alphabet"}}, {"alpha ", "first second", {}},
        {"alpha x", " second", {}},              {"alpha x ", "second", {}},     {"alpha x y", "", {}},
        {"ab ", "", {}},                         {"AL", "", {}},
    };
    for (const auto& c : kCases) {
        Local typed, out;
        ezconsole::SetText(typed, c.typed);
        Call(qvl_Script_console_get_suggestion, out, typed);
        EXPECT_EQ(Text(out), c.suggestion) << c.typed;
        Call(qvl_Script_console_get_typeahead, out, typed);
        std::vector<std::string> names;
        for (int32_t i = 0; i < out.v.arr->length; ++i) names.push_back(ezconsole::Text(out.v.arr->elements[i]));
        EXPECT_EQ(names, c.typeahead) << c.typed;
    }
}

TEST_F(EzConsoleTest, TheLogKeepsItsNewestEntriesAndGameLinesKeepTheTypedLine) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    PutText(console, "console_text_actual", "half typed");
    Local text, type, out, v;
    // The Info type matters: an entry written without a type is a Common one and would wipe the
    // half-typed line that is checked below.
    Value_SetInt64(&type.v, ezconsole::kInfo);
    for (int i = 0; i < ezconsole::kLogMaxEntries + 5; ++i)
        Call(qvl_Script_console_write_log, out, ezconsole::SetText(text, "line " + std::to_string(i)), type);
    const std::vector<std::string> log = Log(console);
    ASSERT_EQ(log.size(), static_cast<size_t>(ezconsole::kLogMaxEntries));
    EXPECT_EQ(log.front(), "line 5");
    EXPECT_EQ(log.back(), "line 1004");
    EXPECT_EQ(Text(Get(console, "console_text_actual", v)), "half typed");
    // The scroll position stops at the number of entries kept; it does not go on to the 1,005
    // written.
    EXPECT_EQ(Value_AsReal(Get(console, "console_nav_scroll", v)), ezconsole::kLogMaxEntries);
    Call(qvl_Script_console_write_log, out, ezconsole::SetText(text, "typed line"));
    EXPECT_EQ(Text(Get(console, "console_text_actual", v)), "") << "a Common entry (an echo) wipes it";
}

// Each entry takes its type's colour from the selected skin as it is when written: a colour
// text changed between two writes colours the next entry, and the other types keep theirs.
TEST_F(EzConsoleTest, EntriesTakeTheirTypesSkinColourAsItIsWhenWritten) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    Local skins, name, skin, text, type, out, list, size, entry, colour;
    GetGlobal("__ezConsole_skins", skins);
    // This is the struct the console itself reads, not a copy, so changing its member below
    // affects the next write.
    CallBuiltin("variable_struct_get", skin, skins, ezconsole::SetText(name, ezconsole::kSelectedSkin));
    ASSERT_EQ(Value_Kind(&skin.v), VALUE_OBJECT);
    // The colour of the entry written last.
    auto write = [&](int64_t logType) {
        Value_SetInt64(&type.v, logType);
        Call(qvl_Script_console_write_log, out, ezconsole::SetText(text, "line"), type);
        Get(console, "console_text_log", list);
        CallBuiltin("ds_list_size", size, list);
        // New entries are added at the end, so the last index holds the one just written.
        CallBuiltin("ds_list_find_value", entry, list, size.Real() - 1);
        return Value_AsReal(Get(entry.v.obj, "color", colour));
    };
    const double info = write(ezconsole::kInfo), error = write(ezconsole::kError);
    PutText(skin.v.obj, "text_color_info", "#102030");
    // "#102030" has red 0x10, green 0x20 and blue 0x30. With red in the low byte and blue in the
    // high one the number is 0x302010.
    EXPECT_EQ(write(ezconsole::kInfo), 0x302010) << "red is the low byte";
    EXPECT_EQ(write(ezconsole::kError), error);
    // A second change to the same text catches a converted colour that is kept from the first
    // change.
    PutText(skin.v.obj, "text_color_info", "#A0B0C0");
    EXPECT_EQ(write(ezconsole::kInfo), 0xC0B0A0);
    EXPECT_NE(info, 0xC0B0A0) << "the skin's own colour differs from both";
}

// Past 1,000 entries each write drops the oldest: after 2,500 writes of every type the log
// holds the newest 1,000 in the order written, and the log file written at game end holds
// exactly those, one "stamp  message" line each (a text file: every line feed is CR LF).
TEST_F(EzConsoleTest, ALongLogKeepsItsNewestThousandInOrderAndSavesThem) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    Local text, type, out;
    std::vector<std::string> written;
    for (int i = 0; i < 2500; ++i) {
        // Every seventh message contains a line feed, so the saved file is also checked for line
        // ends inside a message.
        written.push_back("entry " + std::to_string(i) + (i % 7 == 0 ? "\nsecond line" : ""));
        Value_SetInt64(&type.v, i % 4);
        Call(qvl_Script_console_write_log, out, ezconsole::SetText(text, written.back()), type);
    }
    // Of entries 0 to 2499 these are 1500 to 2499.
    const std::vector<std::string> newest(written.end() - ezconsole::kLogMaxEntries, written.end());
    ASSERT_EQ(Log(console), newest);

    std::string expected;
    Local list, entry, stamp;
    Get(console, "console_text_log", list);
    for (int32_t i = 0; i < ezconsole::kLogMaxEntries; ++i) {
        CallBuiltin("ds_list_find_value", entry, list, static_cast<double>(i));
        // The stamp already ends in a blank, so the one added here makes the two blanks between
        // stamp and message.
        std::string line = Text(Get(entry.v.obj, "timestamp", stamp)) + " " + newest[static_cast<size_t>(i)] + "\n";
        for (const char c : line) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    CallOn(console, qvl_Script_console_save_log_to_file, out);
    std::vector<std::filesystem::path> files;
    // The file is found by the start of its name, anywhere below the test's folder, because the
    // rest of the name is not fixed here. Exactly one must exist.
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir_))
        if (item.path().filename().string().rfind("ezConsole_logs_", 0) == 0) files.push_back(item.path());
    ASSERT_EQ(files.size(), 1u);
    // Binary mode keeps the CR LF pairs as they are on disk, whatever the platform does with text
    // files.
    std::ifstream in(files[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

TEST_F(EzConsoleTest, BaseCommands) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    // Without an argument the command toggles, so the same line twice gives both messages.
    EXPECT_EQ(Run(console, "fps").back(), "FPS are now visible!");
    EXPECT_EQ(Run(console, "fps").back(), "FPS are now invisible!");
    EXPECT_EQ(Run(console, "fps TRUE").back(), "Command \"fps\" has no param \"TRUE\".");
    EXPECT_EQ(Run(console, "clear x").back(), "\"clear\" must to recieve 0 argument(s).\n(1 were given)");
    std::vector<std::string> byName = Run(console, "help clear"), byShort = Run(console, "help cls");
    // The first entry is the echo, which differs between "help clear" and "help cls". Without it
    // the two answers must be equal.
    byName.erase(byName.begin());
    byShort.erase(byShort.begin());
    EXPECT_EQ(byName, byShort);
    EXPECT_EQ(byName.front(), "clear       ");
    EXPECT_EQ(Run(console, "help nope").back(), "Command \"nope\" does not exists.");
    Run(console, "clear");
    // The log is read directly, because Run returns nothing after "clear". The echo of "clear" is
    // gone too, and only the greeting remains.
    EXPECT_EQ(Log(console), (std::vector<std::string>{"=== KW Ez Console v1.2 ===\nType \"help\" to start."}));
}

TEST_F(EzConsoleTest, InstanceCommandsRefuseWhatWouldBreakTheGame) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    Local v;
    Local speed(4.0);
    // The command goes by the kind of value the variable holds at the time, so a number is stored
    // first. That makes "3" acceptable and "abc" refused.
    Put(console, "console_nav_scroll_speed", speed.v);
    EXPECT_EQ(Run(console, "set __EzConsole__ console_nav_scroll_speed 3").back(),
              "Variable console_nav_scroll_speed set as 3 on instance __EzConsole__.");
    EXPECT_EQ(Value_AsReal(Get(console, "console_nav_scroll_speed", v)), 3);
    EXPECT_EQ(Run(console, "set __EzConsole__ console_nav_scroll_speed abc").back(),
              "Value abc is not a number; variable console_nav_scroll_speed keeps its value.");
    EXPECT_EQ(Value_AsReal(Get(console, "console_nav_scroll_speed", v)), 3);
    // A bool takes 0, 1, true or false only.
    EXPECT_EQ(Run(console, "set __EzConsole__ console_fps_show yes").back(),
              "Value yes is not 0, 1, true or false; variable console_fps_show keeps its value.");
    Run(console, "set __EzConsole__ console_fps_show 1");
    // The text "1" is stored as a bool, so the variable keeps its kind and does not turn into a
    // number.
    EXPECT_EQ(Value_Kind(Get(console, "console_fps_show", v)), VALUE_BOOL);
    EXPECT_TRUE(v.Truthy());
    // The two blanks after "set" make the target an empty word, as the interpreter splits at each
    // blank.
    EXPECT_EQ(Run(console, "set  x 1").back(), "Instance  doesn't exists") << "an empty target names nothing";
    EXPECT_EQ(Run(console, "delete __EzConsole__").back(),
              "Instance \"__EzConsole__\" cannot be destroyed: the game needs it.");
    // The name exists in the game but belongs to a script, and only an object's name will do.
    EXPECT_EQ(Run(console, "create console_command_fps").back(), "There's no object named \"console_command_fps\"!");
    EXPECT_EQ(Run(console, "create nothing abc").back(), "unable to convert string \"abc\" to number")
        << "the number is reported first";
}

TEST_F(EzConsoleTest, InstanceListingShowsPositionsWithTwoDecimalsForFractions) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    // One coordinate has a fraction and the other does not, so the row must show 12.50 beside a
    // plain 40.
    const std::vector<std::string> made = Run(console, "create o_Platform 12.5 40");
    ASSERT_EQ(made.back().rfind("Instance created with id ref ", 0), 0u) << made.back();
    const std::vector<std::string> rows = Run(console, "instances o_Platform");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[2].find("(12.50, 40)"), std::string::npos) << rows[2];
    EXPECT_EQ(rows[2].rfind("o_Platform", 0), 0u);
    // What follows the fixed words is the id and one closing character, which the comparison below
    // drops. The listing has the id in a 16 character column starting at character 32.
    const std::string id = made.back().substr(std::string("Instance created with id ref ").size());
    EXPECT_EQ(rows[2].substr(32, 16).rfind(id.substr(0, id.size() - 1), 0), 0u) << rows[2];
    EXPECT_EQ(Run(console, "delete o_Platform 0").back(), "Instance \"o_Platform\" destroyed.");
    Local count;
    CallBuiltin("instance_number", count, 46.0);
    EXPECT_EQ(count.Real(), 0);
}

// The Step's editing with the cursor inside the line, as a key press in a frame makes it.
TEST_F(EzConsoleTest, EditingAtTheCursorAndDeletingTheLastWord) {
    QBObjectBase* console = Start(kSkin, BaseCommands());
    ASSERT_NE(console, nullptr);
    Local yes, v, out;
    Put(console, "visible", SetBool(yes, true).v);
    IO_ResetKeyMap();  // keys as the runner's start-up maps them: each to itself
    // Plays one key press through a whole frame on a given line. hor is the cursor's distance from
    // the end of the line, so 0 is the end and -2 is before the last two characters.
    auto press = [&](int32_t key, bool ctrl, const std::string& line, double hor) {
        PutText(console, "console_text_actual", line);
        // The runner's typed text and the console's line start out equal, so only the key pressed
        // can make a difference.
        IO_KeyboardString_Set(line.c_str());
        Local h(hor);
        Put(console, "console_nav_hor", h.v);
        if (ctrl) IO_OnKeyDown(17, 0, false);
        IO_OnKeyDown(key, 0, false);
        // Backspace also arrives as a character, while Delete is a key only.
        if (key == 8) IO_OnChar(8);
        // The update turns the key event into this frame's pressed state, so it must come before
        // the Step. The update after the release lets the next call count as a new press.
        IO_Update();
        CallOn(console, qvl_Object___EzConsole___Step_0, out);
        IO_OnKeyUp(key, 0);
        if (ctrl) IO_OnKeyUp(17, 0);
        IO_Update();
        return Text(Get(console, "console_text_actual", v));
    };
    // The cursor stands before "me", so Backspace removes the blank to its left. Nothing to its
    // right changes, and the distance from the end stays -2.
    EXPECT_EQ(press(8, false, "help me", -2), "helpme");
    EXPECT_EQ(Value_AsReal(Get(console, "console_nav_hor", v)), -2);
    // Delete removes the "m" to the right of the cursor. One character fewer follows it, so the
    // distance goes from -2 to -1.
    EXPECT_EQ(press(46, false, "help me", -2), "help e");
    EXPECT_EQ(Value_AsReal(Get(console, "console_nav_hor", v)), -1);
    // Ctrl with Backspace takes the last word and the blank before it. A line of one word becomes
    // empty.
    EXPECT_EQ(press(8, true, "set x 10", 0), "set x");
    EXPECT_EQ(press(8, true, "abc", 0), "");
}

}  // namespace

}  // namespace ezconsole_test
