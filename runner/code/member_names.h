// Member names and their slot ids (least form): every name used as a member gets one
// slot id from 100000 upward, the same id every time; lookups compare the text.
#pragma once

#include <cstdint>

// First slot id of a member name.
constexpr int32_t VARIABLE_SLOT_BASE = 100000;

// The slot id of name, made for a new name; -1 for null.
int32_t Variable_GetSlotId(const char* name);
// The slot id of name, or -1 when the name never got one (nothing made).
int32_t Variable_FindSlotId(const char* name);
// Number of names that have a slot id; it only grows, so a failed lookup need not be
// repeated until it changes.
int32_t Variable_NameCount();
// The name of a slot id, or "<unknown variable>".
const char* Variable_GetNameById(int32_t id);
