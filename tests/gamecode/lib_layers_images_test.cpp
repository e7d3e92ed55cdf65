// Script assets lib_layers and lib_images, run in a room: the first element of a kind on a
// layer named by id or name, and the next animation frame read from the calling instance.
#include "game_room_support.h"

namespace lib_layers_images_test {

namespace {

using gametest::GameRoomTest;

TEST_F(GameRoomTest, LayerElementOfAKindIsTheFirstInTheLayersOrder) {
    Local layer, sprite, firstMap, secondMap, empty, out;
    CallBuiltin("layer_create", layer, 100.0, Local("TILES_MAIN"));
    CallBuiltin("layer_sprite_create", sprite, layer, 0.0, 0.0, 0.0);
    CallBuiltin("layer_tilemap_create", firstMap, layer, 0.0, 0.0, 0.0, 4.0, 4.0);
    CallBuiltin("layer_tilemap_create", secondMap, layer, 0.0, 0.0, 0.0, 4.0, 4.0);
    CallBuiltin("layer_create", empty, 200.0, Local("EMPTY"));
    ASSERT_GE(sprite.Real(), 0);
    ASSERT_GE(firstMap.Real(), 0);
    ASSERT_GE(secondMap.Real(), 0);

    // The expected first tilemap is the one layer_get_all_elements lists first.
    Local all, type;
    CallBuiltin("layer_get_all_elements", all, layer);
    ASSERT_EQ(all.v.arr->length, 3);
    double firstListed = -1;
    for (int32_t i = 0; i < all.v.arr->length && firstListed < 0; ++i) {
        CallBuiltin("layer_get_element_type", type, all.v.arr->elements[i]);
        if (type.Real() == 5) firstListed = Value_AsReal(&all.v.arr->elements[i]);
    }

    ASSERT_GE(firstListed, 0);
    Call(qvl_Script_layer_get_element_ids_fixed, out, layer);  // kind 5 when left out
    EXPECT_EQ(out.Real(), firstListed);
    Call(qvl_Script_layer_get_element_ids_fixed, out, Local("TILES_MAIN"), 5.0);
    EXPECT_EQ(out.Real(), firstListed);
    Call(qvl_Script_layer_get_element_ids_fixed, out, layer, 4.0);
    EXPECT_EQ(out.Real(), sprite.Real());
    Call(qvl_Script_layer_get_element_ids_fixed, out, layer, 6.0);
    EXPECT_EQ(out.Real(), -1);
    Call(qvl_Script_layer_get_element_ids_fixed, out, empty);
    EXPECT_EQ(out.Real(), -1);
}

TEST_F(GameRoomTest, ImageLoopIndexStepsUntilTheEndFrameThenStartsOver) {
    const struct {
        double from, first, end, step, next;
    } kCases[] = {
        {2.5, 0, 4, 1, 3.5}, {3, 0, 4, 1, 0}, {9.75, 5, 10, 0.125, 9.875}, {9.875, 5, 10, 0.125, 5}};
    QBObjectBase* caller = Caller();
    ASSERT_NE(caller, nullptr);
    for (const auto& c : kCases) {
        Local from(c.from), out, after;
        Member_Set(caller, mv::image_index, from);
        AsCaller(qvl_Script_image_loop_index, out, c.first, c.end, c.step);
        EXPECT_DOUBLE_EQ(out.Real(), c.next) << c.from;
        Member_Get(caller, mv::image_index, after);
        EXPECT_DOUBLE_EQ(after.Real(), c.from) << "the script only reads image_index";
    }
}

}  // namespace

}  // namespace lib_layers_images_test
