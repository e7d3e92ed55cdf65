/*
 * Builds each animation as a list of poses, one pose per frame, so the length of a list is the
 * frame count of its strip. Each helper starts from a default FigurePose and sets just the fields
 * that differ, mostly by formulas on the frame number. PlayerPoses_All pairs the lists with file
 * names, and the art tool turns each list into one picture with Figure_Strip.
 */
#include "worldart/player_poses.h"

namespace worldart {

namespace {

FigurePose Stand(int32_t bob = 0) {
    FigurePose p;
    p.bob = bob;
    return p;
}

std::vector<FigurePose> Idle() {  // a slow breath and a look around
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 8; ++f) {
        FigurePose p = Stand(f >= 3 && f <= 5 ? 1 : 0);
        p.armUp = f == 4 ? 2 : 0;
        p.cape = f % 4 == 2 ? 1 : 0;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Still() {
    return {Stand(0), Stand(0), Stand(1), Stand(1)};
}

std::vector<FigurePose> Walk() {  // footfalls on frames 1 and 5
    // The second half is the first with its sign reversed, so the legs swap and the cycle closes.
    // The arm takes minus half the stride and swings against it: stride 4 gives arm -2.
    static const int32_t kStride[8] = {2, 4, 2, 0, -2, -4, -2, 0};
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 8; ++f) {
        FigurePose p;
        p.stride = kStride[f];
        p.bob = f % 4 == 1 ? 0 : 1;
        p.arm = -kStride[f] / 2;
        p.cape = 1 + f % 2;
        p.lean = 1;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Duck() {
    std::vector<FigurePose> out;
    for (int32_t c : {0, 3, 6, 8}) {
        FigurePose p;
        p.crouch = c;
        // Integer division gives arms 0, 1, 2, 2 for the four crouch depths.
        p.arm = c / 3;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Jump(bool rising) {  // take-off (or the turn of the fall), then airborne
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 10; ++f) {
        FigurePose p;
        // Rising spends two frames on the ground, with crouch 4 and then 2, and is airborne for
        // the other eight; falling is airborne in all ten.
        if (rising && f < 2) {
            p.crouch = 4 - 2 * f;
        } else {
            p.air = true;
            p.stride = rising ? 2 : (f % 2 ? 3 : 1);
            p.armUp = rising ? 4 + f % 2 : 2 + f % 3;
            p.arm = rising ? 1 : -1;
            p.cape = rising ? 0 : 2 + f % 2;
        }
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Land() {  // landing crouch, then a step back for the backdash
    std::vector<FigurePose> out;
    for (int32_t c : {6, 4, 2, 0, 0, 0}) {
        FigurePose p;
        p.crouch = c;
        out.push_back(p);
    }
    // These indices rely on the list above having six entries; frames 4 and 5 are its last two
    // upright poses.
    out[4].lean = -2, out[4].stride = -2, out[5].lean = -3, out[5].stride = -3, out[5].cape = 2;
    return out;
}

std::vector<FigurePose> Hurt() {
    FigurePose p;
    p.lean = -2;
    p.arm = -2;
    p.armUp = 3;
    p.cape = 2;
    return {p};
}

std::vector<FigurePose> Reach(int32_t frames) {  // arms forward and back (states 14 and 19)
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < frames; ++f) {
        FigurePose p;
        // Counts up and back down: for six frames the phase is 0, 1, 2, 2, 1, 0, so the arm goes
        // 0, 2, 4, 4, 2, 0.
        const int32_t phase = f < frames / 2 ? f : frames - 1 - f;
        p.arm = 2 * phase;
        p.armUp = phase;
        p.lean = phase / 2;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Slide() {
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 5; ++f) {
        FigurePose p;
        p.crouch = f == 0 ? 5 : 9;
        p.lean = f == 0 ? 1 : 3;
        p.stride = 4;
        p.arm = -2;
        p.cape = 3;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Kneel() {
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 4; ++f) {
        FigurePose p;
        p.crouch = 5;
        p.arm = 2;
        p.armUp = 2 + f % 2;
        out.push_back(p);
    }
    return out;
}

std::vector<FigurePose> Turn() {  // ends facing the other way
    std::vector<FigurePose> out;
    for (int32_t f = 0; f < 4; ++f) {
        FigurePose p;
        // The lean runs 0, -1, -1, 0, and the flip falls between the two leaning frames.
        p.lean = f < 2 ? -f : f - 3;
        p.mirrored = f >= 2;
        p.cape = 2;
        out.push_back(p);
    }
    return out;
}

}  // namespace

std::vector<PlayerAnimation> PlayerPoses_All() {
    return {{"player_idle.png", Idle()},   {"player_still.png", Still()},   {"player_walk.png", Walk()},
            {"player_duck.png", Duck()},   {"player_rise.png", Jump(true)}, {"player_fall.png", Jump(false)},
            {"player_hurt.png", Hurt()},   {"player_land.png", Land()},     {"player_reach.png", Reach(6)},
            {"player_slide.png", Slide()}, {"player_kneel.png", Kneel()},   {"player_turn.png", Turn()},
            {"player_glow.png", Reach(6)}};
}

}  // namespace worldart
