// The layer begin and end scripts on the real GL device: in the ordinary draw event they send
// a layer's drawing into the save-point menu's (else the skill pop-up's) surf_seq and give
// the target back; elsewhere, or without a live surface, they leave the surface stack alone.
#include <memory>

#include "game_gl_support.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "room/room.h"

namespace layer_hooks_gl_test {

namespace {

class LayerHooksGlTest : public gametest::GameGlTest {
protected:
    void SetUp() override {
        gametest::GameGlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = CurrentEvent;
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        CurrentEvent.type = 8;
        CurrentEvent.subtype = 0;
    }
    void TearDown() override {
        CurrentEvent = saved_;
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameGlTest::TearDown();
    }
    // A menu instance of the object whose surf_seq is a new w x h surface (its id).
    double Menu(int32_t object, int32_t id) {
        auto* menu = new CInstance(0.0f, 0.0f, id, object, true);
        Instance_Register(menu);
        room_->AddInstance(menu);
        Local surface;
        CallBuiltin("surface_create", surface, 16.0, 16.0);
        Object_SetVar(menu, Variable_FindSlotId("surf_seq"), ARRAY_NO_INDEX, &surface.v);
        return surface.Real();
    }
    static double Target() {
        Local out;
        CallBuiltin("surface_get_target", out);
        return out.Real();
    }
    static void Hook(CompiledFunction fn) {
        Local out;
        Call(fn, out);
    }
    // The layer's drawing: a white 4 x 4 block at the corner of the current target.
    static void DrawLayer() {
        Local out;
        CallBuiltin("draw_set_colour", out, 16777215.0);
        CallBuiltin("draw_rectangle", out, 0.0, 0.0, 3.0, 3.0, false);
    }
    static uint32_t SurfacePixel(double surface, double x, double y) {
        Local out;
        CallBuiltin("surface_getpixel_ext", out, surface, x, y);
        return static_cast<uint32_t>(out.Real());
    }

    std::unique_ptr<CRoom> room_;
    CurrentEventValues saved_;
};

TEST_F(LayerHooksGlTest, TheSavePointMenusSurfaceTakesTheLayerAndTheTargetComesBack) {
    const double skill = Menu(136, 100002);
    const double save_point = Menu(62, 100001);
    const double before = Target();
    Hook(qvl_Script_layer_to_surface_start);
    EXPECT_EQ(Target(), save_point) << "the save-point menu wins over the skill pop-up";
    DrawLayer();
    Hook(qvl_Script_layer_to_surface_end);
    EXPECT_EQ(Target(), before);
    EXPECT_EQ(SurfacePixel(save_point, 1, 1) & 0xFFFFFFu, 0xFFFFFFu) << "the layer landed in surf_seq";
    EXPECT_EQ(SurfacePixel(skill, 1, 1), 0u);
    EXPECT_EQ(Drawn(Read()).Empty(), true) << "nothing reached the screen";
}

TEST_F(LayerHooksGlTest, OutsideTheDrawEventOrWithoutALiveSurfaceNothingChanges) {
    const double surface = Menu(62, 100001);
    const double before = Target();
    for (auto [type, number] : {std::pair{8, 64}, {8, 75}, {3, 0}}) {
        CurrentEvent.type = type;
        CurrentEvent.subtype = number;
        Hook(qvl_Script_layer_to_surface_start);
        EXPECT_EQ(Target(), before) << type << "/" << number;
    }
    CurrentEvent.type = 8;
    CurrentEvent.subtype = 0;
    Local out;
    CallBuiltin("surface_free", out, surface);
    Hook(qvl_Script_layer_to_surface_start);
    EXPECT_EQ(Target(), before) << "a freed surf_seq is not set";
    Hook(qvl_Script_layer_to_surface_end);
    EXPECT_EQ(Target(), before);
}

// A layer drawn while another surface is the target, its begin script having pushed nothing:
// the end script must not pop the other surface.
TEST_F(LayerHooksGlTest, TheEndScriptPopsOnlyWhatTheBeginScriptPushed) {
    const double menu_surface = Menu(62, 100001);
    Local other, out;
    CallBuiltin("surface_create", other, 16.0, 16.0);
    CallBuiltin("surface_free", out, menu_surface);
    CallBuiltin("surface_set_target", out, other);
    Hook(qvl_Script_layer_to_surface_start);
    Hook(qvl_Script_layer_to_surface_end);
    EXPECT_EQ(Target(), other.Real()) << "the caller's surface is still the target";
    CallBuiltin("surface_reset_target", out);
}

}  // namespace

}  // namespace layer_hooks_gl_test
