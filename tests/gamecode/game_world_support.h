// Game tests that need a play-through's state: the world-map sprite, a room holding the main
// controller with its player list, and the defaults of settings and a new game built.
#pragma once

#include <memory>

#include "game_files_support.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"

namespace gametest {

constexpr int32_t kControllerMain = 34;

class GameWorldTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        WorldMap(64, 48);
        insttest::MakeObject(kControllerMain);
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        controller_ = new CInstance(0.0f, 0.0f, 100001, kControllerMain, true);
        Instance_Register(controller_);
        room_->AddInstance(controller_);
        Local list;
        CallBuiltin("ds_list_create", list);
        Object_SetVar(controller_, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
        Local out;
        Call(qvl_Script_default_set_settings, out);
        Call(qvl_Script_default_set_file, out);
        (void)LogLines();
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();
        Sprite_ResetTable();
        GameFilesTest::TearDown();
    }
    // The world-map sprite, width x height pixels.
    static void WorldMap(int32_t width, int32_t height) {
        while (Sprite_GetCount() <= 146) Sprite_AddEmpty();
        Sprite_Get(146)->width = width;
        Sprite_Get(146)->height = height;
    }
    static void NewGame(double mode) {
        Local out;
        Call(qvl_Script_game_set_newgame, out, mode);
    }

    std::unique_ptr<CRoom> room_;
    CInstance* controller_ = nullptr;
};

}  // namespace gametest
