// Player records, the new game by game mode, and the save kinds of a save slot: the files
// each kind writes and the order of their log lines, the documents' keys, the world map by
// the map's own width, the quick save, and damaged documents refused whole.
#include "game_world_support.h"

namespace save_files_test {

namespace {

// Drives the game's own save and load scripts and checks what lands on disk, in the globals and in
// the log. The save kind picks the document: 0 Game, 1 World, 2 Inventory, 3 Players, 4 Settings,
// 5 PFlags, 6 the quick save and 7 the autosave. Unless a slot is passed, the global SAVE_FILE
// names the Slot_ folder, so tests that read slot files set it before saving. A test usually runs
// NewGame, empties the log, saves, then compares files or reloads over changed globals.
class SaveFilesTest : public gametest::GameWorldTest {
protected:
    // The record at index of players_list, or unset.
    void RecordAt(int32_t index, Local& out) const {
        Local list;
        Object_GetVar(controller_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
        CallBuiltin("ds_list_find_value", out, list, static_cast<double>(index));
    }
    int32_t RecordCount() const {
        Local list, size;
        Object_GetVar(controller_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
        CallBuiltin("ds_list_size", size, list);
        return static_cast<int32_t>(size.Real());
    }
    // Fills out on each call, so a Local reused for several members holds just the last one; read
    // it before the next call.
    static Local& Member(const Local& record, std::initializer_list<const char*> path, Local& out) {
        return gametest::RecordMember(record, path, out);
    }
    static void Save(double kind, const RValue& slot, const char* folder) {
        Local out, sub;
        Value_SetString(&sub.v, folder);
        Call(qvl_Script_game_save_file, out, kind, slot, sub);
    }
    // Without slot and folder the script falls back on SAVE_FILE: with 2 there, kind 6 writes
    // beneath Slot_2.
    static void Save(double kind) {
        Local out;
        Call(qvl_Script_game_save_file, out, kind);
    }
    static void Load(double kind) {
        Local out;
        Call(qvl_Script_game_load_file, out, kind);
    }
    // Takes the waiting log lines and drops each prefix up to '>' and the space after it, so tests
    // can compare whole texts. Expects a '>' in every line.
    static std::vector<std::string> Messages() {
        std::vector<std::string> lines;
        for (const std::string& line : LogLines()) lines.push_back(line.substr(line.find('>') + 2));
        return lines;
    }
    // Checks neither kind nor length: the global must already hold an array longer than index.
    static double Number(const char* global, int32_t index) {
        Local array;
        GetGlobal(global, array);
        return Value_AsReal(&array.v.arr->elements[index]);
    }
    // SAVE := [x, y, room].
    static void SetSave(double x, double y, const Local& room) {
        Local save, v;
        MakeArray(save, {x, y});
        // MakeArray gets the two numbers; the room is text in these tests, so it is added
        // afterwards as a third element.
        Element_Set(save, 2, room);
        SetGlobal("SAVE", save.v);
    }
    // The path on disk, for checks that go round the game's file layer. The name may carry a
    // sub-folder, as in "QUICKSAVE/Game.zoz".
    std::filesystem::path SlotFile(int slot, const std::string& name) const {
        return dir_ / "save" / ("Slot_" + std::to_string(slot)) / name;
    }
};

// The modes run in one game on purpose, each building on the records the last one left: 0 makes
// record 0, 1 appends, -1 replaces. Reordering them changes the expected counts and indices.
TEST_F(SaveFilesTest, NewGameByMode) {
    NewGame(0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Setting up GAME_MODE to 0."}));
    Local record, v;
    RecordAt(0, record);
    EXPECT_EQ(Text(Member(record, {"OTHER", "NAME"}, v).v), "Vaviv");
    EXPECT_EQ(Member(record, {"BASE", "SPD"}, v).Real(), 100);
    EXPECT_EQ(Member(record, {"OTHER", "XP_NEXT"}, v).Real(), 50);
    EXPECT_EQ(Member(record, {"OTHER", "O2"}, v).Real(), 100);
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_AREA", v)), 1);
    EXPECT_EQ(Value_Kind(GetGlobal("Player_id", v)), VALUE_INT64);
    EXPECT_EQ(Number("HUD_equip_id", 1), 159);
    // TOTAL starts equal to BASE but is a struct of its own.
    Local base, total, changed(1.0);
    Member(record, {"BASE"}, base);
    Member(record, {"TOTAL"}, total);
    EXPECT_NE(base.v.obj, total.v.obj);
    // Writing 1 to HP in TOTAL must leave BASE at 75; a shared struct would show 1 in both.
    Object_SetVar(total.v.obj, Variable_FindSlotId("HP"), ARRAY_NO_INDEX, &changed.v);
    EXPECT_EQ(Member(record, {"BASE", "HP"}, v).Real(), 75);

    // Mode 1 appends Devariv at 1 and keeps Player_id.
    Local five;
    Value_SetInt64(&five.v, 5);
    // 5 is a marker: had mode 1 set Player_id afresh, the check below would not find it.
    SetGlobal("Player_id", five.v);
    NewGame(1);
    ASSERT_EQ(RecordCount(), 2);
    RecordAt(1, record);
    EXPECT_EQ(Text(Member(record, {"OTHER", "NAME"}, v).v), "Devariv");
    EXPECT_EQ(Value_AsReal(GetGlobal("Player_id", v)), 5);
    EXPECT_EQ(Value_AsReal(GetGlobal("item_in_hand", v)), 1);
    EXPECT_EQ(Number("WPN_LV", 76), 5);

    // Mode -1 replaces record 0; mode 100 logs twice and ends on zone 0, area 0, act 1.
    Local old;
    // The old record is held across the call, so the two structs can be compared by address: mode
    // -1 puts a new struct at index 0 and does not edit the old one.
    RecordAt(0, old);
    NewGame(-1);
    RecordAt(0, record);
    EXPECT_NE(record.v.obj, old.v.obj);
    EXPECT_EQ(Text(Member(record, {"OTHER", "NAME"}, v).v), "ERROR");
    (void)LogLines();
    NewGame(100);
    const std::vector<std::string> lines = Messages();
    // Other lines may follow, so only the first two are fixed. They show that mode 100 goes
    // through mode 0's set-up.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Setting up GAME_MODE to 100.");
    EXPECT_EQ(lines[1], "Setting up GAME_MODE to 0.");
    EXPECT_EQ(Value_AsReal(GetGlobal("SAVE_FILE", v)), 99);
    // Mode 0 alone leaves ROOM_AREA at 1, so the 0 here shows that mode 100's own value outlasts
    // the mode 0 pass inside it.
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_AREA", v)), 0);
    EXPECT_EQ(Value_AsReal(GetGlobal("ACT", v)), 1);
    EXPECT_EQ(Value_AsReal(GetGlobal("item_in_hand", v)), 10);
    // A record asked for far past the end is appended.
    Local preset, name("X");
    CallBuiltin("json_parse", preset, Local("{\"HP\": 3}"));
    Call(qvl_Script_game_set_player, v, 9.0, name, preset);
    // Two records stood before, so the one asked for at 9 lands at index 2, with no fillers
    // between.
    EXPECT_EQ(RecordCount(), 3);
}

TEST_F(SaveFilesTest, NewGameRefreshesTheHudOnlyWhenItExists) {
    // The refresh fills the controller's HUD slots from the item table (no record files
    // here: every entry -4); without the player character it logs two item slots.
    const struct {
        const char* member;
        double size;
    } kSlots[] = {{"items_in_hud", 4}, {"equips_in_hud", 3}};
    Local table, slots, none(-4.0);
    Call(qvl_Script_item_set_list, table);
    Object_SetVar(controller_, Variable_FindSlotId("items_list"), ARRAY_NO_INDEX, &table.v);
    for (const auto& s : kSlots) {
        Call(qvl_Script_ds_list_fill, slots, s.size, none);
        Object_SetVar(controller_, Variable_FindSlotId(s.member), ARRAY_NO_INDEX, &slots.v);
    }
    // Counts refreshes by their log lines, two per refresh: 4 lines give 2. The division rounds
    // down, so a lone line would count as none.
    auto refreshes = [](double mode) {
        (void)LogLines();
        NewGame(mode);
        int count = 0;
        for (const std::string& line : LogLines())
            count += line.find("ITEM ID TO UPDATE IN HUD") != std::string::npos ? 1 : 0;
        return count / 2;
    };
    // The item table and slot lists are already in place, so it is the absent HUD that keeps the
    // count at 0.
    EXPECT_EQ(refreshes(0), 0);
    EXPECT_EQ(refreshes(100), 0);
    insttest::MakeObject(37);  // o_GUI_HUD
    // From here on an instance of object 37 is in the room, and the same calls must now refresh.
    auto* hud = new CInstance(0.0f, 0.0f, 100002, 37, true);
    Instance_Register(hud);
    room_->AddInstance(hud);
    EXPECT_EQ(refreshes(0), 1);
    EXPECT_EQ(refreshes(1), 1);
    EXPECT_EQ(refreshes(100), 2) << "mode 100 runs mode 0's set-up with its own refresh";
}

TEST_F(SaveFilesTest, QuickSaveWritesFourFilesInOrder) {
    NewGame(0);
    Local two(2.0), undefined;
    // Set after NewGame, because a mode may choose SAVE_FILE itself, as mode 100 does with 99.
    SetGlobal("SAVE_FILE", two.v);
    (void)LogLines();
    Save(6);
    const std::vector<std::string> lines = Messages();
    const std::vector<std::string> names = {"Game", "World", "Inventory", "Players"};
    // One opening line plus two for each of the four files: 1 + 4 * 2 = 9. File i has its lines at
    // 1 + 2i and 2 + 2i, so Players (i = 3) is at 7 and 8.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("Saving file Quicksave at ", 0), 0u) << lines[0];
    for (size_t i = 0; i < names.size(); ++i) {
        // rfind from position 0 tests the start of the line only; the path after it depends on the
        // test's directory.
        EXPECT_EQ(lines[1 + 2 * i].rfind("Saving file " + names[i] + " at ", 0), 0u) << lines[1 + 2 * i];
        EXPECT_NE(lines[1 + 2 * i].find("/Slot_2/QUICKSAVE/"), std::string::npos) << lines[1 + 2 * i];
        EXPECT_EQ(lines[2 + 2 * i], "File " + names[i] + " saved!");
        EXPECT_TRUE(std::filesystem::exists(SlotFile(2, "QUICKSAVE/" + names[i] + ".zoz"))) << names[i];
    }
    // Quicksave appears in the opening log line but is no document of its own.
    EXPECT_FALSE(std::filesystem::exists(SlotFile(2, "QUICKSAVE/Quicksave.zoz")));
    // The autosave: the four slot files in the slot itself and the persistent flags.
    Save(7);
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(SlotFile(2, name + ".zoz"))) << name;
    EXPECT_TRUE(SaveFile("PFlags.zoz").has_value());
    // With slot 3 and a sub-folder the shared kinds still land in the working directory, and
    // the log line names the folder each file went to: the save area, which is where the file
    // layer writes what the game names under its working directory.
    const std::string area = (dir_ / "save").string() + "/";
    const struct {
        double kind;
        const char* file;
        // Compared as plain text, so slashes count: area already ends in one, and kind 0 is
        // expected with two, as in "save//Slot_3/X/".
        std::string folder;
    } kWrites[] = {
        {4, "Settings.zoz", area},
        {5, "PFlags.zoz", area},
        {0, "Slot_3/X/Game.zoz", area + "/Slot_3/X/"},
    };
    for (const auto& w : kWrites) {
        // The autosave above has already written PFlags.zoz; without the removal its existence
        // would prove nothing. Removing a file that does not exist is no error.
        std::filesystem::remove(dir_ / "save" / w.file);
        (void)LogLines();
        Save(w.kind, Local(3.0), "X/");
        EXPECT_TRUE(SaveFile(w.file).has_value()) << w.file;
        const std::vector<std::string> written = Messages();
        ASSERT_FALSE(written.empty());
        const std::string name = std::filesystem::path(w.file).stem().string();
        EXPECT_EQ(written[0], "Saving file " + name + " at " + w.folder) << w.file;
    }
}

TEST_F(SaveFilesTest, DocumentsHoldTheirKeys) {
    NewGame(0);
    NewGame(1);
    Local zero(0.0);
    SetGlobal("SAVE_FILE", zero.v);
    Save(3);
    Save(2);
    Local players, inventory, entry, names, text;
    Value_SetString(&text.v, SaveFile("Slot_0/Players.zoz").value_or("").c_str());
    CallBuiltin("json_parse", players, text);
    CallBuiltin("variable_struct_get_names", names, players);
    EXPECT_EQ(names.v.arr->length, 2);
    CallBuiltin("variable_struct_get", entry, players, Local("player_1"));
    CallBuiltin("variable_struct_get_names", names, entry);
    // The entry is flat: BASE.HP of the record is stored as BASE_HP, and NAME from OTHER without a
    // prefix.
    EXPECT_EQ(names.v.arr->length, 7 + 7 + 10);
    Local v;
    CallBuiltin("variable_struct_get", v, entry, Local("BASE_HP"));
    // 550 also tells the records apart, since the first one's BASE HP is 75. Keys count from 0, so
    // player_1 is the record at index 1.
    EXPECT_EQ(v.Real(), 550);
    CallBuiltin("variable_struct_get", v, entry, Local("NAME"));
    EXPECT_EQ(Text(v.v), "Devariv");
    // The inventory: exactly 100 entries of the first 100 items, readable back.
    Value_SetString(&text.v, SaveFile("Slot_0/Inventory.zoz").value_or("").c_str());
    CallBuiltin("json_parse", inventory, text);
    CallBuiltin("variable_struct_get", v, inventory, Local("inventory"));
    ASSERT_EQ(Value_Kind(&v.v), VALUE_ARRAY);
    ASSERT_EQ(v.v.arr->length, 100);
    Local lvl;
    CallBuiltin("variable_struct_get", lvl, v.v.arr->elements[76], Local("lvl"));
    // The level that mode 1 put in WPN_LV[76], now found in the saved entry of the same index.
    EXPECT_EQ(lvl.Real(), 5);
}

TEST_F(SaveFilesTest, MapIsStoredByItsOwnWidth) {
    // At 4 units a cell these give 16 x 12, 8 x 4 and 4 x 8 cells. The last two both hold 32, so a
    // mix-up of width and height there shows in the order of the values, not in the length.
    const struct { int32_t width, height; } kMaps[] = {{64, 48}, {32, 16}, {16, 32}};
    Local zero(0.0);
    SetGlobal("SAVE_FILE", zero.v);
    for (const auto& m : kMaps) {
        WorldMap(m.width, m.height);
        Local out;
        // Must come after WorldMap, which sets the size; it gives the cleared Map that is filled
        // below.
        Call(qvl_Script_default_set_file, out);
        const int32_t rows = m.height / 4, columns = m.width / 4;
        // Every cell Map[c][r] its own number: r * 1000 + c.
        Local map, row, cell;
        GetGlobal("Map", map);
        for (int32_t c = 0; c < columns; ++c) {
            Element_Get(map, c, row);
            for (int32_t r = 0; r < rows; ++r) {
                // Unique while there are fewer than 1000 columns: row 2, column 3 gives 2003.
                cell = static_cast<double>(r * 1000 + c);
                Element_Set(row, r, cell);
            }
            // Rows go back into the map, and the map into the global, so the filling arrives
            // whether or not the Locals share its arrays.
            Element_Set(map, c, row);
        }
        SetGlobal("Map", map.v);
        Save(1);
        Local doc, text, list;
        Value_SetString(&text.v, SaveFile("Slot_0/World.zoz").value_or("").c_str());
        CallBuiltin("json_parse", doc, text);
        CallBuiltin("variable_struct_get", list, doc, Local("map_discovered"));
        ASSERT_EQ(Value_Kind(&list.v), VALUE_ARRAY);
        ASSERT_EQ(list.v.arr->length, rows * columns) << m.width << "x" << m.height;
        // Map is indexed column first, the stored list row by row: with 16 columns, row 2, column
        // 3 is element 2 * 16 + 3 = 35 and holds 2003.
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                ASSERT_EQ(Value_AsReal(&list.v.arr->elements[r * columns + c]), r * 1000 + c)
                    << r << "," << c;
        // Read back into a cleared map.
        Call(qvl_Script_default_set_file, out);
        Load(1);
        GetGlobal("Map", map);
        Element_Get(map, columns - 1, row);
        // The far corner, 11015 on the 16 x 12 map. With column 1 of the same row (11001) it shows
        // that loading splits the list by the right width.
        EXPECT_EQ(Value_AsReal(Element_Get(row, rows - 1, cell)), (rows - 1) * 1000 + columns - 1);
        Element_Get(map, 1, row);
        EXPECT_EQ(Value_AsReal(Element_Get(row, rows - 1, cell)), (rows - 1) * 1000 + 1);
    }
}

TEST_F(SaveFilesTest, QuickSaveLoadKeepsTheSlotsPositionAndRemovesTheFolder) {
    NewGame(0);
    Local one(1.0), save, room("r_slot");
    SetGlobal("SAVE_FILE", one.v);
    SetSave(10, 20, room);
    Save(0);  // the slot's own Game file
    Local quickRoom("r_quick"), played(500.0);
    // Position and play time now differ from the slot's Game file, so each value read after
    // loading tells which file it came from.
    SetSave(1, 2, quickRoom);
    SetGlobal("TIME_PLAYED", played.v);
    Save(6);
    // Asserted here so that the folder's absence at the end means loading removed it.
    ASSERT_TRUE(std::filesystem::exists(SlotFile(1, "QUICKSAVE")));
    Local zero(0.0), v;
    // Cleared so that the 500 can only come from a file.
    SetGlobal("TIME_PLAYED", zero.v);
    Load(6);
    EXPECT_EQ(Value_AsReal(GetGlobal("TIME_PLAYED", v)), 500);  // from the quick save
    GetGlobal("SAVE", save);
    EXPECT_EQ(Text(save.v.arr->elements[2]), "r_slot");  // the slot's own position
    EXPECT_EQ(Value_AsReal(&save.v.arr->elements[0]), 10);
    EXPECT_FALSE(std::filesystem::exists(SlotFile(1, "QUICKSAVE")));
}

TEST_F(SaveFilesTest, DamagedDocumentsAreRefusedWhole) {
    NewGame(0);
    Local zero(0.0), v;
    SetGlobal("SAVE_FILE", zero.v);
    Save(2);
    // Every damaged text is made from this one, so each case differs from a loadable document in
    // one respect.
    const std::string good = *SaveFile("Slot_0/Inventory.zoz");
    const struct {
        const char* what;
        std::string text;
    } kCases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"not a record", "[1, 2]"},
        {"a key missing",
         [&] {
             std::string t = good;
             const size_t at = t.find("\"HUD_item_selected\"");
             // 19 is the key's length with its quotes. The new name is as long and the JSON stays
             // well formed, so the refusal must come from the missing key. Were the key not found,
             // replace would throw and the case could not pass unnoticed.
             t.replace(at, 19, "\"HUD_item_selectex\"");
             return t;
         }()},
        {"a wrong kind",
         [&] {
             std::string t = good;
             const size_t at = t.find("\"HUD_slot_selected\": 1");
             // 22 characters cover the quoted key, colon, space and the 1, so this relies on the
             // writer's spacing and on the slot being 1.
             t.replace(at, 22, "\"HUD_slot_selected\": \"one\"");
             return t;
         }()},
    };
    for (const auto& c : kCases) {
        Local marker(77.0);
        // 77 is not the document's value (1), so finding it afterwards shows that the refused load
        // left this global alone. Set anew for each case.
        SetGlobal("HUD_slot_selected", marker.v);
        WriteSaveFile("Slot_0/Inventory.zoz", c.text);
        (void)LogLines();
        Load(2);
        EXPECT_EQ(Value_AsReal(GetGlobal("HUD_slot_selected", v)), 77) << c.what;
        int errors = 0;
        for (const std::string& line : LogLines()) errors += IsError(line) ? 1 : 0;
        EXPECT_EQ(errors, 1) << c.what;
    }
    // The good file loads.
    WriteSaveFile("Slot_0/Inventory.zoz", good);
    Load(2);
    // The marker gives way to 1 here, which shows that a successful load does write this global
    // and gives the refusals above their meaning.
    EXPECT_EQ(Value_AsReal(GetGlobal("HUD_slot_selected", v)), 1);
}

}  // namespace

}  // namespace save_files_test
