// The player's animations as poses of the figure (figure.h), one strip per player sprite: what
// each state shows and how many frames the animation rules of the player step through.
#pragma once

#include <string>
#include <vector>

#include "worldart/figure.h"

namespace worldart {

struct PlayerAnimation {
    std::string file;  // the strip's file name
    std::vector<FigurePose> poses;
};

// Every player animation, in a fixed order.
std::vector<PlayerAnimation> PlayerPoses_All();

}  // namespace worldart
