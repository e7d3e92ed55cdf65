// A sprite that still holds a nine-slice struct when the process exits (no shutdown ran to
// free the sprites first) ends cleanly: the sprite table is taken apart by the exit, and the
// struct's keep-alive record must still find what it leaves.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sprite/sprite.h"

namespace nineslice_exit_test {

namespace {

TEST(NineSliceExit, ExitWithASpriteHoldingANineSliceEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ASSERT_TRUE(Sprite_SetTableLength(2));
            auto* sprite = new CSprite();
            sprite->width = sprite->height = 16;
            Sprite_Put(0, sprite, "spr_framed");
            // As sprite_get_nineslice attaches one on first asking.
            sprite->SetNineSlice(new CNineSliceData());
            auto* shared = new CSprite();
            Sprite_Put(1, shared, "spr_framed_too");
            shared->SetNineSlice(sprite->nineSlice);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace nineslice_exit_test
