// The drawing state: the packed colour that vertices carry.
#include <gtest/gtest.h>

#include "graphics/draw_state.h"

namespace {

TEST(DrawStateTest, ThePackedColourCarriesTheAlphaTruncatedAndClamped) {
    const struct {
        float alpha;
        uint32_t top;
    } cases[] = {{1.0f, 0xFF}, {0.5f, 0x7F}, {0.0f, 0}, {2.0f, 0xFF}, {-1.0f, 0}, {0.999f, 0xFE}};
    Draw_State().colour = 0xFF123456;  // the top byte of the colour is not kept
    for (const auto& c : cases) {
        Draw_State().alpha = c.alpha;
        EXPECT_EQ(Draw_PackedColour(), (c.top << 24) | 0x123456u) << c.alpha;
    }
    Draw_State() = DrawState{};
}

}  // namespace
