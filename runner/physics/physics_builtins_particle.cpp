// Liquid-particle built-ins. The rigid-body library used here has no particle system, so
// these are registered (compiled code calls built-ins by table index) and report that
// liquid particles are not available; without a world each first reports its own
// missing-world message.
#include <cstring>
#include <string>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_world.h"

namespace {

struct ParticleEntry {
    const char* name;
    int32_t argumentCount;
    const char* messageName;  // the name its missing-world message starts with
    bool hasResult;           // a result preset to -1
};

constexpr ParticleEntry kEntries[] = {
    {"physics_particle_create", 8, "physics_particle_create", true},
    {"physics_particle_delete", 1, "physics_particle_delete", false},
    {"physics_particle_delete_region_circle", 3, "physics_particle_delete_region_circle", false},
    {"physics_particle_delete_region_box", 4, "physics_particle_delete_region_box", false},
    {"physics_particle_delete_region_poly", 1, "physics_particle_delete_region_poly", false},
    {"physics_particle_set_flags", 2, "physics_particle_set_flags", false},
    {"physics_particle_set_category_flags", 2, "physics_particle_set_category_flags", false},
    {"physics_particle_draw", 4, "physics_particle_draw", false},
    {"physics_particle_draw_ext", 9, "physics_particle_draw_ext", false},
    {"physics_particle_count", 0, "physics_particle_count", true},
    {"physics_particle_get_data", 2, "physics_particle_data", false},
    {"physics_particle_get_data_particle", 3, "physics_particle_get_data_particle", false},
    {"physics_particle_group_begin", 12, "physics_particle_group_begin", false},
    {"physics_particle_group_circle", 2, "physics_particle_group_circle", false},
    {"physics_particle_group_box", 3, "physics_particle_group_box", false},
    {"physics_particle_group_polygon", 1, "physics_particle_group_polygon", false},
    {"physics_particle_group_add_point", 3, "physics_particle_group_add_point", false},
    {"physics_particle_group_end", 0, "physics_particle_group_end", true},
    {"physics_particle_group_join", 2, "physics_particle_group_join", false},
    {"physics_particle_group_delete", 1, "physics_particle_group_delete", false},
    {"physics_particle_group_count", 1, "physics_particle_group_count", true},
    {"physics_particle_group_get_data", 3, "physics_particle_group_get_data", false},
    {"physics_particle_group_get_mass", 1, "physics_particle_group_get_mass", true},
    {"physics_particle_group_get_inertia", 1, "physics_particle_group_get_inertia", true},
    {"physics_particle_group_get_centre_x", 1, "physics_particle_group_get_centre_x", true},
    {"physics_particle_group_get_centre_y", 1, "physics_particle_group_get_centre_y", true},
    {"physics_particle_group_get_vel_x", 1, "physics_particle_group_get_vel_x", true},
    {"physics_particle_group_get_vel_y", 1, "physics_particle_group_get_vel_y", true},
    {"physics_particle_group_get_ang_vel", 1, "physics_particle_group_get_ang_vel", true},
    {"physics_particle_group_get_x", 1, "physics_particle_group_get_x", true},
    {"physics_particle_group_get_y", 1, "physics_particle_group_get_y", true},
    {"physics_particle_group_get_angle", 1, "physics_particle_group_get_angle", true},
    {"physics_particle_set_group_flags", 2, "physics_particle_set_group_flags", false},
    {"physics_particle_get_group_flags", 1, "physics_particle_get_group_flags", true},
    {"physics_particle_get_max_count", 0, "physics_particle_max_count", true},
    {"physics_particle_get_radius", 0, "physics_particle_radius", true},
    {"physics_particle_get_density", 0, "physics_particle_density", true},
    {"physics_particle_get_damping", 0, "physics_particle_damping", true},
    {"physics_particle_get_gravity_scale", 0, "physics_particle_gravity_scale", true},
    {"physics_particle_set_max_count", 1, "physics_particle_set_max_count", false},
    {"physics_particle_set_radius", 1, "physics_particle_set_radius", false},
    {"physics_particle_set_density", 1, "physics_particle_set_density", false},
    {"physics_particle_set_damping", 1, "physics_particle_set_damping", false},
    {"physics_particle_set_gravity_scale", 1, "physics_particle_set_gravity_scale", false},
};
constexpr size_t kCount = sizeof kEntries / sizeof kEntries[0];

const ParticleEntry* EntryOf(const char* name) {
    for (const ParticleEntry& e : kEntries)
        if (name != nullptr && std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

void NotAvailable(PHYSICS_ARGS) {
    const ParticleEntry* entry = EntryOf(CurrentBuiltinName);
    if (entry == nullptr) return;
    if (entry->hasResult) Value_SetReal(result, -1.0);
    const std::string prefix = std::string(entry->messageName) + "() ";
    if (PhysicsWorld_Current() == nullptr) {
        Runtime_ErrorText((prefix + "The current room does not have a physics world representation").c_str());
        return;
    }
    Runtime_ErrorText((prefix + "Liquid particles are not available in this runner").c_str());
}

struct Rows {
    BuiltinRow rows[kCount];
    constexpr Rows() : rows{} {
        for (size_t i = 0; i < kCount; ++i)
            rows[i] = BuiltinRow{kEntries[i].name, NotAvailable, kEntries[i].argumentCount};
    }
};
constexpr Rows kRows;

}  // namespace

std::span<const BuiltinRow> PhysicsParticle_Rows() {
    return kRows.rows;
}
