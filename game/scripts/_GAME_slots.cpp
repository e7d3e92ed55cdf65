// Script asset _GAME, the documents of a save slot: Game (the slot's header), World (flags,
// zones, quests, time attack, skills, the discovered map), Inventory (artifacts, HUD slots,
// the first 100 items) and Players (every player record). The world map is stored row after
// row by the map's own width, so maps that are not square keep every cell.
#include <cmath>
#include <string>

#include "objects.h"
#include "save_documents.h"

namespace {

// Length of the "inventory" list when it is built, checked and applied. CheckInventory wants
// exactly this many entries, so a document stored under another count is refused; its message
// spells the 100 out and has to change along with it.
constexpr int32_t kInventoryEntries = 100;
// Entries 0 to 15 of TA_time and TA_position each get keys of their own, from "TA_time_0" to
// "TA_time_15".
constexpr int32_t kTimeAttackEntries = 16;

// doc[key] := value.
void Put(CompiledFrame& f, Local& doc, const std::string& key, const RValue& value) {
    Local k;
    Value_SetString(&k.v, key.c_str());
    Builtin(f, bi::variable_struct_set, nullptr, doc, k, value);
}
// out := json[key] (undefined when missing).
RValue* Take(CompiledFrame& f, const RValue& json, const std::string& key, Local& out) {
    Local k;
    Value_SetString(&k.v, key.c_str());
    // The result is used directly as an argument by the callers, so one Local can serve key after
    // key; each Take into it replaces the value before.
    return Builtin(f, bi::variable_struct_get, &out.v, json, k);
}
// out := global[i].
RValue* ElementOf(const SlotRef& global, int32_t i, Local& out) {
    Local array;
    Global_Get(global, array);
    return Element_Get(array, i, out);
}
// global[i] := value.
void SetElementOf(const SlotRef& global, int32_t i, const RValue& value) {
    Local array;
    Global_Get(global, array);
    Element_Set(array, i, value);
    // The array goes back into the global after the write, so the change arrives there even if
    // Element_Set gave the local an array of its own.
    Global_Set(global, array);
}

bool IsNumber(const RValue& v) {
    const int kind = Value_Kind(&v);
    // The kind is tested first, so only numeric kinds reach Value_AsReal. Booleans count as
    // numbers; NaN and the infinities do not.
    return (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) &&
           std::isfinite(Value_AsReal(&v));
}
bool IsArray(const RValue& v) {
    return Value_Kind(&v) == VALUE_ARRAY;
}
bool IsText(const RValue& v) {
    return Value_Kind(&v) == VALUE_STRING;
}
bool IsRecord(CompiledFrame& f, const RValue& v) {
    Local yes;
    Builtin(f, bi::is_struct, &yes.v, v);
    return yes.Truthy();
}

// The world map's rows and columns: the world-map sprite's height and width over 4.
void MapSize(CompiledFrame& f, Local& rows, Local& columns) {
    // The division can leave a fraction: a sprite 150 high gives 37.5 rows. Callers pass the
    // result through Visited before they use it as a count or a stride.
    Local four(4.0);
    Builtin(f, bi::sprite_get_height, &rows.v, 146.0);
    Div(rows, rows, four);
    Builtin(f, bi::sprite_get_width, &columns.v, 146.0);
    Div(columns, columns, four);
}
// Whole rows and columns the loops visit (every r with r < rows).
int32_t Visited(const Local& bound) {
    const double d = Value_AsReal(&bound.v);
    // Rounding up matches a loop that runs while r < rows: with 37.5 rows, r = 37 still counts,
    // which makes 38. Zero, negative and NaN bounds all fail d > 0 and give 0.
    return d > 0 ? static_cast<int32_t>(std::ceil(d)) : 0;
}

// out := the record at Player_id's... at index i of players_list.
RValue* Record(CompiledFrame& f, const RValue& index, Local& out) {
    // The index is a script value, so Player_id can be passed as the global holds it, without
    // conversion.
    Local list;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    return Builtin(f, bi::ds_list_find_value, &out.v, list, index);
}
int32_t RecordCount(CompiledFrame& f) {
    Local list, size;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    return Value_AsInt32(&size.v);
}

// ---- Building --------------------------------------------------------------------------

void BuildGame(CompiledFrame& f, Local& doc) {
    // Name and level come from the record Player_id points at, which need not be record 0. The
    // keys are plain strings repeated in CheckGame and ApplyGame, so a key renamed here must be
    // renamed in both.
    Local id, record, other, v, colour, save;
    Global_Get(gv::Player_id, id);
    Record(f, id, record);
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Put(f, doc, "slot_name", *Member_Get(Struct_Of(other), mv::NAME, v));
    Put(f, doc, "slot_lvl", *Member_Get(Struct_Of(other), mv::LVL, v));
    Put(f, doc, "slot_time", *Global_Get(gv::TIME_PLAYED, v));
    Put(f, doc, "slot_zone", *Global_Get(gv::ROOM_ZONE, v));
    Put(f, doc, "slot_area", *Global_Get(gv::ROOM_AREA, v));
    Put(f, doc, "slot_diff", *Global_Get(gv::DIFFICULTY, v));
    Put(f, doc, "slot_done", *Global_Get(gv::GAME_DONE, v));
    Local r, g, b;
    ElementOf(gv::PLAYER_COLOR, 0, r);
    ElementOf(gv::PLAYER_COLOR, 1, g);
    ElementOf(gv::PLAYER_COLOR, 2, b);
    // A new array of exactly three elements, the length CheckGame demands for "slot_color".
    NewArray(f, &colour.v, r, g, b);
    Put(f, doc, "slot_color", colour);
    // SAVE is split into three keys here; ApplyGame joins them again in the same order, x, y,
    // room.
    Put(f, doc, "save_x", *ElementOf(gv::SAVE, 0, v));
    Put(f, doc, "save_y", *ElementOf(gv::SAVE, 1, v));
    Put(f, doc, "save_room", *ElementOf(gv::SAVE, 2, v));
}

void BuildWorld(CompiledFrame& f, Local& doc) {
    Local v, list, map, row, rows, columns;
    Put(f, doc, "flags", *Global_Get(gv::flags_events, v));
    Put(f, doc, "flags_zone", *Global_Get(gv::flags_room_zone, v));
    Put(f, doc, "flags_quest", *Global_Get(gv::flags_quests, v));
    for (int32_t i = 0; i < kTimeAttackEntries; ++i) {
        Put(f, doc, "TA_time_" + std::to_string(i), *ElementOf(gv::TA_time, i, v));
        Put(f, doc, "TA_position_" + std::to_string(i), *ElementOf(gv::TA_position, i, v));
    }
    Put(f, doc, "skills", *Global_Get(gv::Skill, v));
    // The map row after row: cell (r, c), held as Map[c][r], at r x columns + c.
    NewArray(f, &list.v);
    Global_Get(gv::Map, map);
    MapSize(f, rows, columns);
    // The stride of the flat list. It has to be the whole number from Visited, since a fractional
    // width would put cells at fractional positions. With a width of 5, the cell at r = 2, c = 3
    // lands at 2 x 5 + 3 = 13.
    const int32_t width = Visited(columns);
    for (int32_t c = 0; c < width; ++c) {
        // The outer index of Map is the column, so row holds one column of the map here.
        Element_Get(map, c, row);
        // The list is not filled in order: with a width of 3, column 0 writes 0, 3, 6 and so on,
        // and columns 1 and 2 fill the gaps. After the last column each position has been written
        // once.
        for (int32_t r = 0; r < Visited(rows); ++r) Element_Set(list, r * width + c, *Element_Get(row, r, v));
    }
    Put(f, doc, "map_discovered", list);
}

void BuildInventory(CompiledFrame& f, Local& doc) {
    Local v, entries, entry, id, lvl, xp;
    Put(f, doc, "artifacts", *Global_Get(gv::Artifact, v));
    Put(f, doc, "HUD_item_selected", *Global_Get(gv::HUD_item_selected, v));
    Put(f, doc, "HUD_slot_selected", *Global_Get(gv::HUD_slot_selected, v));
    Put(f, doc, "HUD_items", *Global_Get(gv::HUD_items_id, v));
    Put(f, doc, "HUD_equip", *Global_Get(gv::HUD_equip_id, v));
    Builtin(f, bi::array_create, &entries.v, static_cast<double>(kInventoryEntries));
    for (int32_t i = 0; i < kInventoryEntries; ++i) {
        ElementOf(gv::Inventory_item, i, id);
        ElementOf(gv::WPN_LV, i, lvl);
        ElementOf(gv::WPN_XP, i, xp);
        // Three parallel global arrays are folded into one struct per index. A new struct is made
        // on each turn, so the entries do not share one.
        NewStruct(f, &entry.v, sr::qvl_Script_InventoryEntry, id, lvl, xp);
        Element_Set(entries, i, entry);
    }
    Put(f, doc, "inventory", entries);
}

// entry[prefix + name] := getter(i, name) for each member name of the record's part.
void PutPart(CompiledFrame& f, Local& entry, const RValue& index, const RValue& part, const char* prefix,
             CompiledFunction getter) {
    Local names, name, v;
    // The names are read from the record itself, so a stat added to the PlayerStats or PlayerOther
    // constructor enters the document without a change here.
    Script(f, qvl_Script_struct_keys, &names.v, part);
    // A result that is not an array counts as length 0, and the part then adds nothing to the
    // entry.
    for (int32_t k = 0; k < (IsArray(names.v) ? names.v.arr->length : 0); ++k) {
        Element_Get(names, k, name);
        Script(f, getter, &v.v, index, name);
        // One flat entry holds all three parts, and BASE and TOTAL have the same member names. The
        // prefix keeps them apart: HP becomes "BASE_HP" and "TOTAL_HP", while LVL from OTHER stays
        // "LVL".
        Put(f, entry, prefix + std::string(name.v.str->text), v);
    }
}

void BuildPlayers(CompiledFrame& f, Local& doc) {
    const int32_t n = RecordCount(f);
    Local record, part, entry, index;
    for (int32_t i = 0; i < n; ++i) {
        // The getters and the list look-up take script values, so the loop counter is wrapped as a
        // real.
        index = static_cast<double>(i);
        Record(f, index, record);
        NewStruct(f, &entry.v, sr::qvl_Script_PlayerSaveEntry);
        PutPart(f, entry, index, *Member_Get(Struct_Of(record), mv::BASE, part), "BASE_",
                qvl_Script_game_get_player_base_stat);
        PutPart(f, entry, index, *Member_Get(Struct_Of(record), mv::TOTAL, part), "TOTAL_",
                qvl_Script_game_get_player_total_stat);
        PutPart(f, entry, index, *Member_Get(Struct_Of(record), mv::OTHER, part), "",
                qvl_Script_game_get_player_other_stat);
        // Keys run from "player_0" without a gap, one member per player. CheckPlayers and
        // ApplyPlayers rely on this when they take the document's size as the number of players.
        Put(f, doc, "player_" + std::to_string(i), entry);
    }
}

// ---- Checking --------------------------------------------------------------------------

struct Checker {
    // The frame and the document are held by reference and must outlive the checker.
    CompiledFrame& f;
    const RValue& json;
    // Written only on a failure, and without a null test, so the caller has to supply a string.
    std::string* why;
    // Once false it stays false, and later calls of Need return at once; why therefore keeps the
    // message of the first failure.
    bool ok = true;

    // The key must hold a value that test accepts.
    template <typename Test>
    void Need(const std::string& key, Test test, const char* what) {
        if (!ok) return;
        Local v;
        // A missing key arrives as undefined, which is neither number, text, array nor record, so
        // absence and a wrong kind are reported alike.
        Take(f, json, key, v);
        if (!test(v.v)) {
            ok = false;
            *why = "\"" + key + "\" is not " + what;
        }
    }
    // An array of exactly n elements each passing test (n < 0: any length).
    template <typename Test>
    void NeedArrayOf(const std::string& key, int32_t n, Test test, const char* what) {
        // Going through Need gives arrays the same stop after the first failure and the same
        // message form.
        Need(
            key,
            [&](const RValue& v) {
                // The kind is tested before arr is read, since only an array value has one. An
                // empty array passes when n is negative.
                if (!IsArray(v) || (n >= 0 && v.arr->length != n)) return false;
                for (int32_t i = 0; i < v.arr->length; ++i)
                    if (!test(v.arr->elements[i])) return false;
                return true;
            },
            what);
    }
};

// With this test NeedArrayOf asks only that the value is an array.
const auto kAny = [](const RValue&) { return true; };

bool CheckGame(Checker& c) {
    c.Need("slot_name", IsText, "a text");
    for (const char* key :
         {"slot_lvl", "slot_time", "slot_zone", "slot_area", "slot_diff", "slot_done", "save_x", "save_y"})
        c.Need(key, IsNumber, "a number");
    c.NeedArrayOf("slot_color", 3, IsNumber, "three numbers");
    c.Need("save_room", IsText, "a text");
    return c.ok;
}

bool CheckWorld(Checker& c) {
    // The flags are nested: each element of the outer list has to be a list too.
    c.NeedArrayOf("flags", -1, IsArray, "a list of lists");
    c.NeedArrayOf("flags_zone", -1, kAny, "a list");
    c.NeedArrayOf("flags_quest", -1, kAny, "a list");
    for (int32_t i = 0; i < kTimeAttackEntries; ++i) {
        c.Need("TA_time_" + std::to_string(i), IsNumber, "a number");
        c.Need("TA_position_" + std::to_string(i), IsNumber, "a number");
    }
    c.NeedArrayOf("skills", -1, kAny, "a list");
    Local rows, columns;
    // The expected cell count comes from the sprite at the time of the check. With 30 rows and 40
    // columns, "map_discovered" must have 1200 elements, the same range ApplyWorld reads.
    MapSize(c.f, rows, columns);
    c.NeedArrayOf("map_discovered", Visited(rows) * Visited(columns), IsNumber, "the map's cells");
    return c.ok;
}

bool CheckInventory(Checker& c) {
    c.NeedArrayOf("artifacts", -1, kAny, "a list");
    c.Need("HUD_item_selected", IsNumber, "a number");
    c.Need("HUD_slot_selected", IsNumber, "a number");
    c.NeedArrayOf("HUD_items", -1, kAny, "a list");
    c.NeedArrayOf("HUD_equip", -1, kAny, "a list");
    CompiledFrame& f = c.f;
    // The exact length matters because ApplyInventory reads entries 0 to 99 without asking for the
    // length.
    c.NeedArrayOf(
        "inventory", kInventoryEntries,
        [&f](const RValue& e) {
            // The record test comes first because Take looks up members, which needs a struct.
            if (!IsRecord(f, e)) return false;
            for (const char* key : {"id", "lvl", "xp"}) {
                Local v;
                if (!IsNumber(*Take(f, e, key, v))) return false;
            }
            return true;
        },
        "100 entries of id, lvl and xp");
    return c.ok;
}

bool CheckPlayers(Checker& c) {
    if (!IsRecord(c.f, c.json)) {
        *c.why = "the document is no record";
        return false;
    }
    Local count;
    Script(c.f, qvl_Script_size, &count.v, c.json);
    const int32_t n = Value_AsInt32(&count.v);
    // Fewer players than records is accepted. More is refused, because ApplyPlayers fills existing
    // records and never adds one to players_list.
    if (n > RecordCount(c.f)) {
        *c.why = "it holds more players than the game has records";
        return false;
    }
    // Asking for each number below n also rules out gaps: a document with only "player_0" and
    // "player_2" has size 2 and fails at "player_1".
    for (int32_t i = 0; i < n; ++i)
        c.Need(
            "player_" + std::to_string(i), [&](const RValue& v) { return IsRecord(c.f, v); }, "a record");
    return c.ok;
}

// ---- Applying --------------------------------------------------------------------------

void ApplyGame(CompiledFrame& f, const RValue& json) {
    // Player_id is not part of the document, so it must already name the right record. NAME and
    // LVL are stored in the Players document as well; for this record, the document applied last
    // decides them.
    Local id, record, other, v, x, y, room, save;
    Global_Get(gv::Player_id, id);
    Record(f, id, record);
    Member_Get(Struct_Of(record), mv::OTHER, other);
    Member_Set(Struct_Of(other), mv::NAME, *Take(f, json, "slot_name", v));
    Member_Set(Struct_Of(other), mv::LVL, *Take(f, json, "slot_lvl", v));
    Global_Set(gv::TIME_PLAYED, *Take(f, json, "slot_time", v));
    Global_Set(gv::ROOM_ZONE, *Take(f, json, "slot_zone", v));
    Global_Set(gv::ROOM_AREA, *Take(f, json, "slot_area", v));
    Global_Set(gv::DIFFICULTY, *Take(f, json, "slot_diff", v));
    Global_Set(gv::GAME_DONE, *Take(f, json, "slot_done", v));
    Global_Set(gv::PLAYER_COLOR, *Take(f, json, "slot_color", v));
    // These three need Locals of their own, as NewArray takes them together; v is enough for
    // values that are stored one at a time.
    Take(f, json, "save_x", x);
    Take(f, json, "save_y", y);
    Take(f, json, "save_room", room);
    NewArray(f, &save.v, x, y, room);
    Global_Set(gv::SAVE, save);
}

void ApplyWorld(CompiledFrame& f, const RValue& json) {
    Local v, list, map, row, rows, columns;
    Global_Set(gv::flags_events, *Take(f, json, "flags", v));
    Global_Set(gv::flags_room_zone, *Take(f, json, "flags_zone", v));
    Global_Set(gv::flags_quests, *Take(f, json, "flags_quest", v));
    for (int32_t i = 0; i < kTimeAttackEntries; ++i) {
        SetElementOf(gv::TA_time, i, *Take(f, json, "TA_time_" + std::to_string(i), v));
        SetElementOf(gv::TA_position, i, *Take(f, json, "TA_position_" + std::to_string(i), v));
    }
    Global_Set(gv::Skill, *Take(f, json, "skills", v));
    // Map[c][r] := list[r x columns + c], columns written whole.
    Take(f, json, "map_discovered", list);
    MapSize(f, rows, columns);
    // The stride must be computed as in BuildWorld, or the cells would be read back into other
    // places.
    const int32_t width = Visited(columns), height = Visited(rows);
    Global_Get(gv::Map, map);
    for (int32_t c = 0; c < width; ++c) {
        // A new array for each column, so no two columns of the map share one.
        Builtin(f, bi::array_create, &row.v, static_cast<double>(height));
        for (int32_t r = 0; r < height; ++r) Element_Set(row, r, *Element_Get(list, r * width + c, v));
        Element_Set(map, c, row);
    }
    // The map was read from the global and only columns below width were replaced, so columns
    // beyond it keep their contents.
    Global_Set(gv::Map, map);
}

void ApplyInventory(CompiledFrame& f, const RValue& json) {
    Local v, entries, entry;
    Global_Set(gv::Artifact, *Take(f, json, "artifacts", v));
    Global_Set(gv::HUD_item_selected, *Take(f, json, "HUD_item_selected", v));
    Global_Set(gv::HUD_slot_selected, *Take(f, json, "HUD_slot_selected", v));
    Global_Set(gv::HUD_items_id, *Take(f, json, "HUD_items", v));
    Global_Set(gv::HUD_equip_id, *Take(f, json, "HUD_equip", v));
    Take(f, json, "inventory", entries);
    for (int32_t i = 0; i < kInventoryEntries; ++i) {
        // Relies on CheckInventory having established the length and the three numbers in each
        // entry.
        Element_Get(entries, i, entry);
        SetElementOf(gv::Inventory_item, i, *Take(f, entry, "id", v));
        SetElementOf(gv::WPN_LV, i, *Take(f, entry, "lvl", v));
        SetElementOf(gv::WPN_XP, i, *Take(f, entry, "xp", v));
    }
}

// record i's part[name] := entry[prefix + name] for each member name of record 0's part; a
// value missing from the entry keeps the record's own.
void ApplyPart(CompiledFrame& f, const RValue& entry, const RValue& target, const RValue& model,
               const char* prefix) {
    Local names, name, v;
    // The names come from the model, not from the entry, so keys in the entry that match no member
    // are ignored. With the prefix "TOTAL_", the name HP reads "TOTAL_HP" and writes HP.
    Script(f, qvl_Script_struct_keys, &names.v, model);
    for (int32_t k = 0; k < (IsArray(names.v) ? names.v.arr->length : 0); ++k) {
        Element_Get(names, k, name);
        Take(f, entry, prefix + std::string(name.v.str->text), v);
        if (IsUndefined(v.v)) continue;
        Builtin(f, bi::variable_struct_set, nullptr, target, name, v);
    }
}

void ApplyPlayers(CompiledFrame& f, const RValue& json) {
    Local count, zero(0.0), first, record, entry, model, target, index;
    Script(f, qvl_Script_size, &count.v, json);
    Record(f, zero, first);
    // Player i goes into record i. Records past the document's count are left as they are, and an
    // empty document changes nothing.
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        index = static_cast<double>(i);
        Record(f, index, record);
        Take(f, json, "player_" + std::to_string(i), entry);
        // Parts and prefixes are paired by position, and the pairs must equal those in
        // BuildPlayers, or the look-ups would miss and the records would keep their old values.
        const SlotRef* parts[3] = {&mv::BASE, &mv::TOTAL, &mv::OTHER};
        const char* prefixes[3] = {"BASE_", "TOTAL_", ""};
        for (int p = 0; p < 3; ++p) {
            Member_Get(Struct_Of(first), *parts[p], model);
            Member_Get(Struct_Of(record), *parts[p], target);
            ApplyPart(f, entry, target, model, prefixes[p]);
        }
    }
}

}  // namespace

// InventoryEntry(id, lvl, xp) constructor.
RValue* qvl_Script_InventoryEntry(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_InventoryEntry", self, other, result, argc, args, 3,
                    sr::qvl_Script_InventoryEntry.id);
    f.line(1);
    // CheckInventory and ApplyInventory look these members up by the strings "id", "lvl" and "xp".
    Member_Set(f.self, mv::id, f.arg(0));
    Member_Set(f.self, mv::lvl, f.arg(1));
    Member_Set(f.self, mv::xp, f.arg(2));
    return result;
}

// PlayerSaveEntry() constructor: an empty record the Players document fills.
RValue* qvl_Script_PlayerSaveEntry(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_PlayerSaveEntry", self, other, result, argc, args, 0,
                    sr::qvl_Script_PlayerSaveEntry.id);
    // No members are set here; PutPart adds them by name.
    return result;
}

// Fills doc with the document of the kind: 1 is World, 2 Inventory, 3 Players, and any other value
// Game. SaveDocument_Check and SaveDocument_Apply use the same numbers, so a new kind needs a case
// in all three. The builders set members in doc but do not create it, so it must already hold a
// struct.
void SaveDocument_Build(CompiledFrame& f, int32_t kind, Local& doc) {
    switch (kind) {
        case 1:
            return BuildWorld(f, doc);
        case 2:
            return BuildInventory(f, doc);
        case 3:
            return BuildPlayers(f, doc);
        default:
            return BuildGame(f, doc);
    }
}

// Tells whether json has the shape the matching Apply function reads, changing no game state. On
// false, why holds the first reason; on true it is left untouched.
bool SaveDocument_Check(CompiledFrame& f, int32_t kind, const RValue& json, std::string* why) {
    if (!IsRecord(f, json)) {
        *why = "the document is no record";
        return false;
    }
    Checker c{f, json, why};
    switch (kind) {
        case 1:
            return CheckWorld(c);
        case 2:
            return CheckInventory(c);
        case 3:
            return CheckPlayers(c);
        default:
            return CheckGame(c);
    }
}

// Call this only after SaveDocument_Check has accepted the same json for the same kind. The values
// go straight into the globals and player records one after another, with no undo, so a document
// of the wrong shape could leave the game half changed.
void SaveDocument_Apply(CompiledFrame& f, int32_t kind, const RValue& json) {
    switch (kind) {
        case 1:
            return ApplyWorld(f, json);
        case 2:
            return ApplyInventory(f, json);
        case 3:
            return ApplyPlayers(f, json);
        default:
            return ApplyGame(f, json);
    }
}
