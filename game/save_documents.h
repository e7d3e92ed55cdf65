// The documents of the save kinds kept in a save slot (0 Game, 1 World, 2 Inventory,
// 3 Players): building each from the globals, checking a loaded one, and assigning it.
// Loaded documents are untrusted: a document is checked whole before anything of it is
// assigned, and one that does not have the shape the writer gives is refused.
#pragma once

#include "qvl.h"

// doc := the document of slot kind 0 to 3 built from the globals.
void SaveDocument_Build(CompiledFrame& f, int32_t kind, Local& doc);
// True when json has the shape of kind's document (else why holds the first thing wrong).
bool SaveDocument_Check(CompiledFrame& f, int32_t kind, const RValue& json, std::string* why);
// Assigns a checked document of kind to the globals.
void SaveDocument_Apply(CompiledFrame& f, int32_t kind, const RValue& json);
