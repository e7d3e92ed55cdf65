// o_vfx_chains: one link of a broken hanging lamp's chain. The lamp gives each link its
// speeds; the link then rises, falls and bounces as every falling piece does (keeping three
// quarters of its horizontal and a quarter of its vertical speed at a bounce), with a high
// clink that is not placed in the room, and fades out at rest.
#include "falling_piece.h"
#include "qvl.h"

namespace {

constexpr double kClink = 41;

bool AlwaysSounds(QBObjectBase*) {
    return true;
}

void Clink(CompiledFrame& f) {
    Local wobble;
    Script(f, qvl_Script_rand, &wobble.v, -0.1, 0.1);
    Script(f, qvl_Script_sfx_play, nullptr, kClink, 0.45, 1.5 + wobble.Real());
}

constexpr falling_piece::Kind kLink{0.75, -0.25, AlwaysSounds, Clink};

}  // namespace

RValue* qvl_Object_o_vfx_chains_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_chains_Create_0", self, other, result, argc, args, 0);
    falling_piece::Create(f, -5);
    return result;
}

RValue* qvl_Object_o_vfx_chains_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_chains_Step_0", self, other, result, argc, args, 0);
    falling_piece::Step(f, kLink);
    return result;
}
