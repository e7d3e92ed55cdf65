// Reaching into the global Settings record from the settings scripts.
#pragma once

#include "qvl.h"

// out := Settings.section, or Settings.section.group when group is given.
inline void SettingsSection(const SlotRef& section, const SlotRef* group, Local& out) {
    Local settings;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), section, out);
    if (group == nullptr) return;
    Local outer;
    outer = out;
    Member_Get(Struct_Of(outer), *group, out);
}
