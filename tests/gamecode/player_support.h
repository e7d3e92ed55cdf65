// Game tests of the player object: a room with the main controller (which makes the camera
// controller) and the default key layouts, a player of the data file's o_Player_Rora with the
// player's mask, solid floors made of blocks, and the player's Step run on its own with the
// keyboard held as a test says.
#pragma once

#include "game_room_support.h"
#include "io/input_state.h"

namespace gametest {

class PlayerTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        room_->width = 2000;
        room_->height = 800;
        main_ = MakeMainController();
        Local out;
        Call(qvl_Script_default_set_controls, out);
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }

    // Keys of the default arrow layout.
    static constexpr int kLeftKey = 37, kRightKey = 39, kDownKey = 40, kJumpKey = 90, kAttackKey = 88;
    static constexpr double kPlayerMask = 93;  // spr_player_mask
    static constexpr double kBlockSprite = 279;  // s_Block, 16 by 16

    static QBObjectBase* Make(double object, double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
    // The player at (x, y), with the player's collision mask.
    QBObjectBase* MakePlayer(double x, double y) {
        player_ = Make(obj::o_Player_Rora, x, y);
        Set(player_, "mask_index", kPlayerMask);
        return player_;
    }
    // An instance of object covering 16 x w by 16 x h pixels from (x, y) (its sprite made
    // the block's square where the data file gives the object none).
    static QBObjectBase* Solid(double object, double x, double y, double w = 1, double h = 1) {
        QBObjectBase* o = Make(object, x, y);
        Set(o, "sprite_index", kBlockSprite);
        Set(o, "image_xscale", w);
        Set(o, "image_yscale", h);
        return o;
    }
    // The ground: a row of blocks whose top is at y.
    static QBObjectBase* Ground(double y) { return Solid(obj::o_Block, 0, y, 120, 2); }
    // The player standing on ground at y: its box's bottom edge on the ground's top.
    QBObjectBase* StandingPlayer(double x, double groundY) {
        Ground(groundY);
        MakePlayer(x, groundY);
        Set(player_, "y", groundY - (Get(player_, "bbox_bottom") - Get(player_, "y")));
        return player_;
    }

    void StepPlayer(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_parent_Player_Step_0(player_, player_, &out.v, 0, nullptr);
            IO_State().keys.pressed.fill(0);
        }
    }
    // The key held (or let go); the player's next step polls the held directions.
    void Hold(int key, bool down = true) {
        IO_State().keys.held[key] = down ? 1 : 0;
        if (player_ != nullptr) Set("keycheck_t", 2);
    }
    static void Press(int key) {
        IO_State().keys.pressed[key] = 1;
        IO_State().keys.held[key] = 1;
    }

    using GameRoomTest::Get;
    using GameRoomTest::Set;
    double Get(const char* name) const { return Get(player_, name); }
    void Set(const char* name, double value) { Set(player_, name, value); }

    // A struct member of the active player record (record.group.stat).
    static QBObjectBase* RecordPart(const char* group) {
        Local list, id, record, part;
        Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
        Global_Get(gv::Player_id, id);
        CallBuiltin("ds_list_find_value", record, list, id);
        Object_GetVar(record.v.obj, Variable_FindSlotId(group), ARRAY_NO_INDEX, &part.v);
        return part.v.obj;
    }
    static void SetStat(const char* group, const char* stat, double value) { Set(RecordPart(group), stat, value); }
    static double Stat(const char* group, const char* stat) { return Get(RecordPart(group), stat); }
    // Settings.<section>.<group>.<key> := value.
    static void SetSetting(const char* section, const char* group, const char* key, const RValue& value) {
        Local settings, a, b;
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId(section), ARRAY_NO_INDEX, &a.v);
        Object_GetVar(a.v.obj, Variable_FindSlotId(group), ARRAY_NO_INDEX, &b.v);
        Object_SetVar(b.v.obj, Variable_FindSlotId(key), ARRAY_NO_INDEX, &value);
    }
    static void SetSetting(const char* section, const char* group, const char* key, double value) {
        SetSetting(section, group, key, Local(value).v);
    }

    QBObjectBase* main_ = nullptr;
    QBObjectBase* player_ = nullptr;
};

}  // namespace gametest
