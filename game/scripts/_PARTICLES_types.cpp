// Script asset _PARTICLES (the type table): particles_setup, the game's one source of
// particle looks. Each defined id describes an engine particle type; every call makes a new,
// independent type, so a caller that needs a fresh grass colour simply asks again.
#include <array>

#include "qvl.h"

namespace {

// One particle look. A setting with `has...` false (or a count of 0) is left at the
// engine's default for a new type.
struct ParticleLook {
    int32_t id;
    int32_t shape;   // a built-in shape, or -1 when `sprite` draws the type
    int32_t sprite;  // a sprite asset, or -1
    bool animate, stretch, random;
    std::array<double, 4> size;  // min, max, increase, wiggle
    bool hasScale;
    std::array<double, 2> scale;
    int32_t colours;  // 1 to 3; 0 for the grass pair read at the call
    std::array<double, 3> colour;
    int32_t alphas;  // 2 or 3
    std::array<double, 3> alpha;
    std::array<double, 4> speed;  // min, max, increase, wiggle
    bool hasDirection;
    std::array<double, 4> direction;
    bool hasGravity;
    std::array<double, 2> gravity;  // amount, direction
    bool hasOrientation;
    std::array<double, 4> orientation;  // min, max, increase, wiggle
    bool relative;
    bool additive;
    std::array<double, 2> life;
};

constexpr int32_t kGrassColours = 0;

// clang-format off
constexpr ParticleLook kLooks[] = {
    // Hit particles of the attack elements HOLY, DARK, FIRE, ICE and AQUA.
    {1, 9, -1, false, false, false, {0.05, 0.25, 0, 0}, true, {1, 1}, 2, {0xFFFF00, 0x80FFFF, 0}, 2, {1, 0, 0},
     {0.25, 0.75, 0, 0.1}, true, {85, 95, 0, 12}, false, {}, false, {}, false, true, {25, 45}},
    {2, 7, -1, false, false, false, {0.05, 0.25, 0, 0}, true, {1, 1}, 2, {0x800040, 0x0000FF, 0}, 2, {1, 0.15, 0},
     {0.25, 0.75, 0, 0.1}, true, {85, 95, 0, 12}, false, {}, false, {}, false, true, {25, 45}},
    {3, -1, 233, true, true, true, {0.25, 0.5, 0, 0.1}, false, {}, 3, {0x00FFFF, 0x0080FF, 0x0000FF}, 3, {1, 0.65, 0.25},
     {0.1, 0.55, 0, 0.1}, true, {70, 110, 0, 5}, false, {}, false, {}, false, true, {30, 75}},
    {4, 13, -1, false, false, false, {0.05, 0.25, 0, 0}, false, {}, 3, {0xFFFF00, 0xFFFF80, 0xFFFFFF}, 2, {1, 0, 0},
     {0.25, 0.75, 0, 0.1}, true, {85, 95, 0, 4}, false, {}, true, {0, 359, 1, 0}, true, true, {15, 45}},
    {5, 1, -1, false, false, false, {0.05, 0.1, 0, 0}, false, {}, 2, {0xFF0000, 0xFFFF00, 0}, 2, {1, 0.05, 0},
     {0.65, 1, 0, 0.1}, true, {80, 100, 0, 4}, true, {0.04, 270}, false, {}, false, true, {25, 55}},
    // Environment: water, grass, dripping water, the healing flower.
    {10, -1, 250, true, true, false, {1, 1, 0, 0}, true, {1, 1}, 2, {0xFF8000, 0xFFFF80, 0}, 2, {1, 0, 0},
     {0, 0, 0, 0}, true, {90, 90, 0, 0}, false, {}, false, {}, false, true, {15, 40}},
    {11, 2, -1, false, false, false, {0.025, 0.05, 0, 0}, false, {}, 2, {0xFF8000, 0xFFFF80, 0}, 2, {0.75, 0, 0},
     {1, 1.25, -0.002, 0}, true, {25, 155, 0, 2}, true, {0.025, 270}, true, {0, 359, 2, 0}, true, true, {25, 55}},
    {12, -1, 227, true, true, true, {1, 1, 0, 0}, true, {1, 1}, 2, {0xFF8000, 0xFFFF80, 0}, 3, {0.25, 1, 0},
     {0.075, 0.35, -0.001, 0}, true, {85, 95, 0, 0}, false, {}, false, {}, false, true, {45, 90}},
    {13, -1, 236, false, false, true, {0.5, 1, 0, 0.025}, true, {1, 1}, kGrassColours, {}, 3, {1, 0.66, 0},
     {0.13, 0.5, 0, 0.05}, true, {0, 180, 0, 2}, false, {}, true, {0, 359, 1, 3}, true, false, {15, 75}},
    {14, 3, -1, false, false, false, {0.4, 0.4, -0.005, 0}, true, {0.25, 0.25}, 3, {0xFF8000, 0x400000, 0x804000}, 3, {0.33, 1, 0},
     {0.66, 1, 0.03, 0}, true, {270, 270, 0, 0}, false, {}, true, {270, 270, 0, 0}, false, true, {15, 75}},
    {15, -1, 244, false, false, true, {0.66, 1, -0.01, 0}, true, {1, 1}, 3, {0xFFFF80, 0x80FF80, 0xFFFFFF}, 3, {0, 0.66, 0},
     {0.25, 0.5, -0.01, 0}, true, {45, 125, 0, 5}, false, {}, true, {0, 359, 2, 3}, true, true, {45, 90}},
    // The player, enemies, save points and the artifact pickup.
    {20, -1, 241, true, true, true, {1, 1, 0, 0}, true, {1, 1}, 1, {0xFFFFFF, 0, 0}, 2, {1, 0.25, 0},
     {0.45, 1, -0.01, 0}, true, {0, 359, 0.25, 12}, false, {}, false, {}, false, false, {45, 100}},
    {21, -1, 26, true, true, false, {1, 1, -0.005, 0}, true, {1, 1}, 2, {0xFFFF00, 0x008000, 0}, 2, {0.75, 0.16, 0},
     {0, 0, 0, 0}, false, {}, false, {}, true, {0, 359, 0, 0}, false, true, {40, 60}},
    {22, -1, 242, false, false, false, {1, 1, 0, 0}, true, {0.85, 0.85}, 1, {0xFFFFFF, 0, 0}, 2, {0.75, 0, 0},
     {0, 0, 0, 0}, true, {0, 0, 0, 0}, false, {}, true, {0, 0, 0, 0}, true, true, {30, 35}},
    {23, -1, 244, false, false, true, {1, 1, -0.01, 0}, true, {1, 1}, 2, {0xD873DE, 0x603BFF, 0}, 2, {0.66, 0, 0},
     {0.1, 0.5, 0, 0}, true, {0, 270, 0, 5}, true, {0.01, 90}, true, {0, 359, 2, 2}, true, true, {45, 90}},
    {24, -1, 244, false, false, true, {0.75, 1, -0.01, 0}, true, {1, 1}, 3, {0x000000, 0xFFFFFF, 0x000000}, 3, {0, 0.66, 0},
     {0.08, 0.16, 0, 0}, true, {60, 210, 0, 5}, true, {0.01, 90}, true, {0, 359, 2, 2}, true, true, {60, 90}},
    // The room particle source's ambient ember.
    {30, 7, -1, false, false, false, {0.1, 0.25, -0.001, 0.005}, true, {1, 1}, 3, {0x8080FF, 0x00FFFF, 0x0000FF}, 3, {0, 0.85, 0},
     {0.16, 0.66, -0.0025, 0}, true, {0, 180, 0, 8}, false, {}, true, {0, 359, 0, 0}, true, true, {35, 145}},
};
// clang-format on

const ParticleLook* FindLook(const RValue& id) {
    if (IsUndefined(id)) return nullptr;
    for (const ParticleLook& look : kLooks)
        if (Value_EqualsInt(&id, look.id)) return &look;
    return nullptr;
}

// The colours over the type's life; the grass look takes [main, main, dark] of grass_color
// as it stands now. Before the start-up object has set the pair, the grass is black, as the
// pair it sets first ([0, 0]) makes it.
void SetColours(CompiledFrame& f, const Local& type, const ParticleLook& look) {
    const auto& c = look.colour;
    switch (look.colours) {
        case kGrassColours: {
            Local grass, main(0.0), dark(0.0);
            Global_Get(gv::grass_color, grass.v);
            if (Value_Kind(&grass.v) == VALUE_ARRAY && grass.v.arr->length >= 2) {
                Element_Get(grass.v, 0, main.v);
                Element_Get(grass.v, 1, dark.v);
            }
            Builtin(f, bi::part_type_color3, nullptr, type, main, main, dark);
            break;
        }
        case 1:
            Builtin(f, bi::part_type_color1, nullptr, type, c[0]);
            break;
        case 2:
            Builtin(f, bi::part_type_color2, nullptr, type, c[0], c[1]);
            break;
        default:
            Builtin(f, bi::part_type_color3, nullptr, type, c[0], c[1], c[2]);
            break;
    }
}

void Configure(CompiledFrame& f, const Local& type, const ParticleLook& look) {
    Local yes, no;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    const auto flag = [&](bool b) -> const Local& { return b ? yes : no; };
    if (look.sprite >= 0)
        Builtin(f, bi::part_type_sprite, nullptr, type, look.sprite, flag(look.animate), flag(look.stretch),
                flag(look.random));
    else
        Builtin(f, bi::part_type_shape, nullptr, type, look.shape);
    const auto& s = look.size;
    Builtin(f, bi::part_type_size, nullptr, type, s[0], s[1], s[2], s[3]);
    if (look.hasScale) Builtin(f, bi::part_type_scale, nullptr, type, look.scale[0], look.scale[1]);
    SetColours(f, type, look);
    const auto& a = look.alpha;
    if (look.alphas == 2)
        Builtin(f, bi::part_type_alpha2, nullptr, type, a[0], a[1]);
    else
        Builtin(f, bi::part_type_alpha3, nullptr, type, a[0], a[1], a[2]);
    const auto& v = look.speed;
    Builtin(f, bi::part_type_speed, nullptr, type, v[0], v[1], v[2], v[3]);
    const auto& d = look.direction;
    if (look.hasDirection) Builtin(f, bi::part_type_direction, nullptr, type, d[0], d[1], d[2], d[3]);
    if (look.hasGravity) Builtin(f, bi::part_type_gravity, nullptr, type, look.gravity[0], look.gravity[1]);
    const auto& o = look.orientation;
    if (look.hasOrientation)
        Builtin(f, bi::part_type_orientation, nullptr, type, o[0], o[1], o[2], o[3], flag(look.relative));
    Builtin(f, bi::part_type_blend, nullptr, type, flag(look.additive));
    Builtin(f, bi::part_type_life, nullptr, type, look.life[0], look.life[1]);
}

}  // namespace

// particles_setup(id): a new particle type with the look of the id, or -4 when the id has
// none (6 to 9, 16 to 19, 25 to 29, anything else, a missing id). An id without a look
// makes no type at all, so asking for one leaves nothing behind in the engine.
RValue* qvl_Script_particles_setup(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_setup", self, other, result, argc, args, 1);
    f.line(2);
    const ParticleLook* look = FindLook(f.arg(0));
    if (look == nullptr) return Return(f, Local(-4.0));
    Local type;
    f.line(1);
    Builtin(f, bi::part_type_create, &type.v);
    f.line(3);
    Configure(f, type, *look);
    f.line(5);
    return Return(f, type);
}
