// A family's table of built-in names and handlers, looked up by name when the asset
// registrar places the family's built-ins in its own order.
#pragma once

#include <cstring>
#include <span>

#include "function/function_registry.h"

struct NamedHandler {
    const char* name;
    BuiltinHandler handler;
};

// The handler listed under name, or null.
inline BuiltinHandler NamedHandler_Find(std::span<const NamedHandler> table, const char* name) {
    for (const NamedHandler& row : table)
        if (std::strcmp(row.name, name) == 0) return row.handler;
    return nullptr;
}
