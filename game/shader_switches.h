// The shader switches of the settings, Settings.VISUAL.SHADERS: bloom, recolor, chroma, fov.
#pragma once

#include "qvl.h"

// The switch's value as a truth value; false when the settings lack it.
bool Settings_ShaderSwitch(const SlotRef& name);
