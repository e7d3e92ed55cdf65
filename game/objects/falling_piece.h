// The behaviour chain links and debris share: a piece rises against gravity without meeting
// anything, falls spinning with its horizontal speed, bounces on blocks and platforms (losing
// speed by its own factors) until it comes to rest, then fades out over 40 steps. A bounce
// that is fast enough, and comes half a second or more after the last one that was, makes the
// piece's sound (unless water lies just under it) and lets the piece splash again.
#pragma once

#include "qvl.h"

namespace falling_piece {

// The shared state codes of falling pieces; any other value is rising.
constexpr int64_t kFalling = 5;
constexpr int64_t kResting = 22;
constexpr int64_t kRising = 23;

struct Kind {
    double bounceX;  // factor on xspd at a bounce
    double bounceY;  // factor on yspd at a bounce (negative: the piece goes up again)
    bool (*maySound)(QBObjectBase* piece);
    void (*sound)(CompiledFrame& f);
};

// The Create values both pieces share (the piece's own depth among them).
void Create(CompiledFrame& f, double depth);
// One Step of the piece.
void Step(CompiledFrame& f, const Kind& kind);

}  // namespace falling_piece
