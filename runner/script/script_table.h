// The script table's storage, shared by the units of the script module (lookups, the
// SCPT reader, binding and running). Not for use outside runner/script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "script/script.h"

// The process-wide table: scripts by index, a copy of each script's name (null for an
// index without script or name), and the global-init code records Script_Prepare made.
struct ScriptTable {
    std::vector<std::unique_ptr<CScript>> scripts;
    std::vector<std::unique_ptr<std::string>> names;
    std::vector<std::unique_ptr<CCode>> globalInitCodes;
};

// The table.
ScriptTable& Script_Table();
