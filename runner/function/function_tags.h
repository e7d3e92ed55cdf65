// The asset tag built-ins: asset_add_tags, asset_remove_tags, asset_has_tags,
// asset_has_any_tag, asset_clear_tags, asset_get_tags, tag_get_assets and
// tag_get_asset_ids, over the tag manager. Main thread only.
#pragma once

#include "function/function_registry.h"

// The handler of one of these built-ins by name, or null for any other name.
BuiltinHandler TagFunctions_Handler(const char* name);
