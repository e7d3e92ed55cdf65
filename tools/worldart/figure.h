// The player figure: a small cloaked character in 32 x 32 frames, its feet on the bottom row and
// its middle on column 16, facing right. The cloak is drawn in exactly the three cloak colours
// that the player's recolouring pass looks for, so a chosen cloak colour replaces them.
#pragma once

#include <cstdint>
#include <vector>

#include "worldart/canvas.h"

namespace worldart {

// The three cloak colours as the sprites carry them (light, middle, dark).
inline constexpr uint32_t kCloakColours[3] = {Rgba(133, 139, 249), Rgba(78, 94, 206), Rgba(39, 39, 89)};

inline constexpr int32_t kFigureSide = 32;

// One frame's posture.
struct FigurePose {
    int32_t crouch = 0;     // pixels the upper body sinks (0 standing, 10 lying low)
    int32_t stride = 0;     // the front foot's step forward (the back foot steps as far back)
    int32_t bob = 0;        // a pixel or two of body sway down
    bool air = false;       // legs tucked, off the ground
    int32_t arm = 0;        // the front hand's reach forward (negative: back)
    int32_t armUp = 0;      // the front hand's rise
    int32_t lean = 0;       // the upper body's shift forward
    int32_t cape = 0;       // the cape's sway back
    bool mirrored = false;  // facing left (the turn's later frames)
};

// Draws the figure in the pose into a 32 x 32 frame.
Canvas Figure_Draw(const FigurePose& pose);
// A strip of frames, one per pose, left to right.
Canvas Figure_Strip(const std::vector<FigurePose>& poses);

}  // namespace worldart
