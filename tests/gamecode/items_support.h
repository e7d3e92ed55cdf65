// Game tests of the item scripts: a room holding the main controller created as the
// start-up object creates it, after item record files written into the save area as the
// content import writes them (members in name order, one a line, tab-indented).
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "game_room_support.h"
#include "objects.h"

namespace gametest {

// An item record file's members: plain ones by name (their JSON text), the five groups
// filled from the stats given.
struct ItemFile {
    std::string kind = "SWORD";
    std::string type = "FIRE";
    std::string sfx = "snd_jump";
    double tier = 2;
    double str = 10, def = 4, con = 3, lck = 2, sta = 12, spd = 6;
    std::string name = "Blade";

    std::string Json() const {
        auto num = [](double d) {
            std::string s = std::to_string(d);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return s;
        };
        std::map<std::string, std::string> m = {
            {"BOOST_STAT", "{\n\t\t\"CON\": 0,\n\t\t\"DEF\": 0,\n\t\t\"LCK\": 0,\n\t\t\"STR\": 5\n\t}"},
            {"BOOST_TIME", "{\n\t\t\"CON\": 0,\n\t\t\"DEF\": 0,\n\t\t\"LCK\": 0,\n\t\t\"STR\": 30\n\t}"},
            {"CON", num(con)},
            {"DEF", num(def)},
            {"DESC", "{\n\t\t\"ENG\": \"" + name + " desc\",\n\t\t\"ESP\": \"" + name + " desc es\"\n\t}"},
            {"HEAL", "{\n\t\t\"HP\": 25,\n\t\t\"STA\": 1,\n\t\t\"STAT\": 0\n\t}"},
            {"KIND", "\"" + kind + "\""},
            {"LCK", num(lck)},
            {"NAME", "{\n\t\t\"ENG\": \"" + name + "\",\n\t\t\"ESP\": \"" + name + " es\"\n\t}"},
            {"PRICE_BUY", "120"},
            {"PRICE_SELL", "60"},
            {"SFX", "\"" + sfx + "\""},
            {"SPD", num(spd)},
            {"SPECIAL", "\"NONE\""},
            {"SPRITE", "\"spr_blank\""},
            {"STA", num(sta)},
            {"STR", num(str)},
            {"THROWABLE", "1"},
            {"TIER", num(tier)},
            {"TYPE", "\"" + type + "\""},
        };
        std::string text = "{";
        for (const auto& [key, value] : m) text += (text.size() > 1 ? ",\n\t\"" : "\n\t\"") + key + "\": " + value;
        return text + "\n}";
    }
};

class ItemsTest : public GameRoomTest {
protected:
    void WriteItem(int id, const std::string& text) const {
        WriteSaveFile("DATA/ITEMS/" + std::to_string(id) + ".owo", text);
    }
    // Record files for ids 0 to 241 (item 0 the empty hand, kind NONE) but the ids skipped.
    void WriteAllItems(std::initializer_list<int> skipped = {}) const {
        for (int id = 0; id < 242; ++id) {
            if (std::find(skipped.begin(), skipped.end(), id) != skipped.end()) continue;
            ItemFile item;
            if (id == 0) {
                item.kind = "NONE";
                item.name = "Empty";
            }
            WriteItem(id, item.Json());
        }
    }
    // The settings, as Game Start builds them before the controller, then the controller.
    QBObjectBase* CreateController() {
        QBObjectBase* controller = MakeMainController();
        (void)LogLines();
        return controller;
    }
    static Local& Var(QBObjectBase* instance, const char* name, Local& out) {
        Value_SetUndefined(&out.v);
        Object_GetVar(instance, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
        return out;
    }
    static void SetVar(QBObjectBase* instance, const char* name, const RValue& value) {
        Object_SetVar(instance, Variable_FindSlotId(name), ARRAY_NO_INDEX, &value);
    }
    // item_get_stat(id, key) for a text key.
    static Local& Stat(double id, const char* key, Local& out) {
        Local k;
        Value_SetString(&k.v, key);
        Call(qvl_Script_item_get_stat, out, id, k);
        return out;
    }
    // The log lines holding the text.
    static int Lines(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // An instance of the object at (x, y).
    QBObjectBase* Make(double object, double x = 0, double y = 0) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
};

}  // namespace gametest
