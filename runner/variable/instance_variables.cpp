/*
 * Registers the built-in instance variables and gives their setters the conversions that turn a
 * script value into a C++ one. Registration walks a fixed name list, finds each name's accessors
 * in the group tables and hands them to the builtin table, so a group table can be reordered
 * without moving an id. The conversions share the global error-raised flag: a raise during
 * conversion becomes a false result, on which a setter returns before it touches the instance.
 */
#include "variable/instance_variables.h"

#include <cstring>
#include <initializer_list>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "variable/instance_variables_internal.h"

// The group's names in registration order; the ids follow this order. Every name has a
// definition in one of the groups.
static constexpr const char* kOrder[] = {
    "x",
    "y",
    "xprevious",
    "yprevious",
    "xstart",
    "ystart",
    "hspeed",
    "vspeed",
    "direction",
    "speed",
    "friction",
    "gravity",
    "gravity_direction",
    "in_collision_tree",
    "object_index",
    "id",
    "alarm",
    "solid",
    "visible",
    "managed",
    "persistent",
    "depth",
    "bbox_left",
    "bbox_right",
    "bbox_top",
    "bbox_bottom",
    "sprite_index",
    "image_index",
    "image_single",
    "image_number",
    "sprite_width",
    "sprite_height",
    "sprite_xoffset",
    "sprite_yoffset",
    "image_xscale",
    "image_yscale",
    "image_angle",
    "image_alpha",
    "image_blend",
    "image_speed",
    "mask_index",
    "path_index",
    "path_position",
    "path_positionprevious",
    "path_speed",
    "path_scale",
    "path_orientation",
    "path_endaction",
    "timeline_index",
    "timeline_position",
    "timeline_speed",
    "timeline_running",
    "timeline_loop",
    "async_load",
    "event_data",
    "phy_rotation",
    "phy_position_x",
    "phy_position_y",
    "phy_angular_velocity",
    "phy_linear_velocity_x",
    "phy_linear_velocity_y",
    "phy_speed_x",
    "phy_speed_y",
    "phy_angular_damping",
    "phy_linear_damping",
    "phy_bullet",
    "phy_fixed_rotation",
    "phy_active",
    "phy_mass",
    "phy_inertia",
    "phy_com_x",
    "phy_com_y",
    "phy_speed",
    "phy_dynamic",
    "phy_kinematic",
    "phy_sleeping",
    "phy_position_xprevious",
    "phy_position_yprevious",
    "phy_collision_points",
    "phy_collision_x",
    "phy_collision_y",
    "phy_col_normal_x",
    "phy_col_normal_y",
    "display_aa",
    "delta_time",
    "webgl_enabled",
    "layer",
    "in_sequence",
    "sequence_instance",
    "drawn_by_sequence",
};

// The definition of name in any group, or null.
static const InstanceVariableDef* FindDef(const char* name) {
    // The list holds views only, so the returned pointer refers to a group's own table and
    // outlives this temporary. Groups are searched in the order written, and the first match wins.
    for (std::span<const InstanceVariableDef> group :
         {InstanceVariables_Motion(), InstanceVariables_Image(), InstanceVariables_Path(),
          InstanceVariables_Physics(), InstanceVariables_Game()}) {
        for (const InstanceVariableDef& def : group)
            if (std::strcmp(def.name, name) == 0) return &def;
    }
    return nullptr;
}

void Variable_RegisterInstanceVariables() {
    // image_xscale, image_yscale and image_angle must stay adjacent in kOrder, because
    // Variable_StandardImageXScaleId looks for three consecutive ids.
    for (const char* name : kOrder) {
        const InstanceVariableDef* def = FindDef(name);
        // A name without a definition is skipped and takes no id, so the names after it move down.
        if (def != nullptr) Variable_AddBuiltin(def->name, def->getter, def->setter);
    }
}

// ---- Conversions ---------------------------------------------------------------------

// Runs convert with the error-raised flag cleared, so a raise inside it is seen; the
// flag keeps any earlier raise. False when convert raised an error that returned.
template <typename T, typename Convert>
static bool Checked(T* out, Convert convert) {
    const bool earlier = Error_WasRaised();
    Error_SetRaised(false);
    *out = convert();
    // Read before the flag is merged below, so an older error does not count against this
    // conversion. With an earlier raise and a clean convert, the result is true and the flag ends
    // up set again.
    const bool failed = Error_WasRaised();
    Error_SetRaised(earlier || failed);
    return !failed;
}

bool InstVar_Number(const RValue* value, double* out) {
    // Reading a real cannot raise, so this path leaves the error flag alone.
    if (Value_Kind(value) == VALUE_NUMBER) {
        *out = value->real;
        return true;
    }
    return Checked(out, [value] { return Value_GetReal(value); });
}

bool InstVar_Float(const RValue* value, float* out) {
    // The local keeps *out unchanged on failure; InstVar_Number itself writes its output even when
    // it returns false.
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    *out = Variable_NarrowToFloat(d);
    return true;
}

bool InstVar_FloatRounded(const RValue* value, int32_t* out) {
    float f = 0.0f;
    // Narrowing comes before rounding, so precision is already lost for large values: 16777217
    // becomes 16777216.
    if (!InstVar_Float(value, &f)) return false;
    *out = Variable_RoundToInt32(static_cast<double>(f));
    return true;
}

bool InstVar_Int32(const RValue* value, int32_t* out) {
    // Reals get no shortcut here, so they follow Value_GetInt32's own rule and not the narrowing
    // and rounding of InstVar_FloatRounded.
    return Checked(out, [value] { return Value_GetInt32(value); });
}

bool InstVar_UInt32Arg(const RValue* value, uint32_t* out) {
    return Checked(out, [value] { return Arg_GetUInt32(value, 0); });
}

bool InstVar_BoolArg(const RValue* value, bool* out) {
    return Checked(out, [value] { return Arg_GetBool(value, 0); });
}
