// Game tests of the player's attacks, item use, specials and action keys: the player standing
// on a floor with the HUD its Create makes, item records of every kind written as the content
// import writes them and loaded into the main controller's item table, the quick slots and
// the player record set as each test says, and the player's scripts called as the player.
#pragma once

#include <string>

#include "items_support.h"
#include "player_support.h"

namespace gametest {

// The player standing on the ground at kGround, the HUD its Create made, and the cheats off.
class PlayerActionTest : public PlayerTest {
protected:
    static constexpr double kGround = 300;
    // Keys of the default arrow layout beyond those of PlayerTest.
    static constexpr int kUpKey = 38, kSpecialKey = 83, kSelectKey = 77, kSwitchLeftKey = 65, kSwitchRightKey = 68,
                         kUseKey = 67, kStartKey = 13;

    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        BeforePlayer();
        StandingPlayer(100, kGround);
        StepPlayer();  // the first upkeep
        hud_ = Instance_Of(Local(obj::o_GUI_HUD).v);
        ASSERT_NE(hud_, nullptr);
        Local flags, no;
        Value_SetBool(&no.v, false);
        CallBuiltin("array_create", flags, 4.0, no);
        Object_SetVar(hud_, Variable_FindSlotId("_slot_item_consumable"), ARRAY_NO_INDEX, &flags.v);
        for (int32_t slot = 0; slot < 4; ++slot) Put("HUD_items_id", slot, 0);
        Put("HUD_items_id", 0, 1);  // item 1 in hand
        SetGlobal("HUD_item_selected", Local(0.0).v);
        SetGlobal("HUD_slot_selected", Local(1.0).v);
        SetStat("BASE", "STA", 100);
        SetStat("TOTAL", "STR", 15);
        SetStat("OTHER", "STATUS", 0);
        SetSetting("DEBUG", "CHEATS", "inf_sta", Truth(false));
        SetSetting("DEBUG", "CHEATS", "inf_items", Truth(false));
        SetSetting("DEBUG", "CHEATS", "inf_souls", Truth(false));
    }
    // What a fixture puts in place before the player is made.
    virtual void BeforePlayer() {}

    // A truth value (nothing counted, so a plain value).
    static RValue Truth(bool b) {
        RValue v{};
        Value_SetBool(&v, b);
        return v;
    }
    static double Global(const char* name) {
        Local v;
        GetGlobal(name, v);
        return v.Real();
    }

    // fn called as the player: out := its result.
    template <typename... A>
    void AsPlayer(CompiledFunction fn, A&&... a) {
        Local out;
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(player_, player_, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    double PlayerId() const { return Get("id"); }
    void TryAttack(bool use = false) { AsPlayer(qvl_Script_player_try_do_attack, PlayerId(), use); }
    void DoAttack(double slot, double direction, double combo) {
        AsPlayer(qvl_Script_player_do_atk, slot, direction, combo);
    }
    void Special(double skill) { AsPlayer(qvl_Script_player_do_special, PlayerId(), skill); }

    double Alarm(int index) const {
        Local v;
        Object_GetVar(player_, Variable_FindSlotId("alarm"), index, &v.v);
        return v.Real();
    }
    // The n-th instance of the object, or null.
    static QBObjectBase* Nth(double object, double n = 0) {
        Local found;
        CallBuiltin("instance_find", found, object, n);
        return Value_AsReal(&found.v) < 0 && Value_Kind(&found.v) != VALUE_OBJECT ? nullptr : Instance_Of(found.v);
    }
    // Every instance of the object leaves the room.
    void Clear(double object) {
        Local out;
        CallBuiltin("instance_destroy", out, object);
        room_->RemoveMarkedInstances(false);
    }
    double Hud(const char* name) const { return Get(hud_, name); }

    static constexpr double kAttackDealer = 86;

    QBObjectBase* hud_ = nullptr;
};

// The same with item records of every kind in the main controller's item table.
class PlayerAttackTest : public PlayerActionTest {
protected:
    // Item ids of the records written, one or more of each kind.
    static constexpr double kSword = 1, kDagger = 2, kAxe = 3, kThrown = 5, kBow = 6, kFood = 7, kPotion = 8,
                            kBoostPotion = 9;
    static constexpr double kKeyItem = 10, kPlain = 11, kStrongSword = 12, kWeakSword = 13, kShield = 230;

    void BeforePlayer() override {
        WriteItems();
        Local list;
        Call(qvl_Script_item_set_list, list);
        Object_SetVar(main_, Variable_FindSlotId("items_list"), ARRAY_NO_INDEX, &list.v);
    }
    // Records for the ids 0 to 241 (0 the empty hand), each of the kind its role above gives;
    // their levelled stats are those of tier 1 at level 1 (STA 10, STR 0 but for the strong
    // and the weak sword). The potion cures status 3 and boosts nothing; the boost potion
    // cures nothing and boosts STR by 5 for 30 ticks; the thrown item is a fire element.
    void WriteItems() const {
        for (int id = 0; id < 242; ++id) {
            ItemFile item;
            item.tier = 1;
            item.str = 0;
            item.sta = 10;
            item.kind = KindOf(id);
            std::string text = item.Json();
            if (id == kPotion) {
                Replace(text, "\"STAT\": 0", "\"STAT\": 3");
                Replace(text, "\"STR\": 5\n", "\"STR\": 0\n");
            }
            if (id == kStrongSword) Replace(text, "\"STR\": 0", "\"STR\": 12");
            if (id == kWeakSword) Replace(text, "\"STR\": 0", "\"STR\": 5");
            WriteSaveFile("DATA/ITEMS/" + std::to_string(id) + ".owo", text);
        }
    }
    static std::string KindOf(int id) {
        switch (id) {
            case 0: return "NONE";
            case static_cast<int>(kDagger): return "DAGGER";
            case static_cast<int>(kAxe): return "AXE";
            case static_cast<int>(kThrown): return "PROJECTILE";
            case static_cast<int>(kBow): return "BOW";
            case static_cast<int>(kFood): return "CON-FOOD";
            case static_cast<int>(kPotion):
            case static_cast<int>(kBoostPotion): return "CON-POTION";
            case static_cast<int>(kKeyItem): return "KEY-ITEM";
            case static_cast<int>(kPlain): return "NONE";
            case static_cast<int>(kShield): return "SHIELD";
            default: return "SWORD";
        }
    }
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
};

}  // namespace gametest
