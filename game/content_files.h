// The content's files under "DATA/": the paths the import writes and the readers read, and
// the two checks every write of the import makes first.
#pragma once

#include "qvl.h"

// out := working_directory + relative (a path such as "DATA/ITEMS/3.owo"); the runtime maps
// it into the save area for writing and reads the save area first.
RValue* ContentFile_WorkingPath(Local& out, const RValue& relative);
// out := "DATA/" + folder + name + extension, each a text ("" for none).
RValue* ContentFile_DataPath(Local& out, const char* folder, const RValue& name, const char* extension);
// True when the save area holds the file at relative. The game's own folder is not asked: a
// stray file there must not stand in for the content the import is about to write.
bool ContentFile_SaveAreaHas(CompiledFrame& f, const RValue& relative);
// True when name, which becomes a file name, is a non-empty text of letters, digits and "_"
// only; otherwise a warning line names it and the caller skips it, so that nothing is ever
// written outside "DATA/".
bool ContentFile_IsPlainName(CompiledFrame& f, const RValue& name);

// True when id is a whole number from 0 to count - 1: a record id of a table of count.
bool ContentFile_IsRecordId(const RValue& id, int32_t count);
// out := the parsed JSON of the record file "DATA/" + folder + the id as text + ".owo" under
// the working directory; false, out untouched, when no file stands there. A record that does
// not parse ends in the parser's script error, with the file closed.
bool ContentFile_ReadRecord(CompiledFrame& f, const char* folder, const RValue& id, Local& out);
// out := the member key (or name) of value, undefined when value is no struct: a record file
// without a section or group reads as one without its texts.
RValue* ContentFile_Member(CompiledFrame& f, const RValue& value, const RValue& key, Local& out);
RValue* ContentFile_Member(CompiledFrame& f, const RValue& value, const char* name, Local& out);

// Calls each(name) for every member name of the struct table, in struct_keys' order, whose
// name is plain (the others are skipped with their warning).
template <typename Each>
void ContentFile_ForEachPlainMember(CompiledFrame& f, const RValue& table, Each each) {
    Local count, names, name;
    Script(f, qvl_Script_size, &count.v, table);
    Script(f, qvl_Script_struct_keys, &names.v, table);
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
        Element_Get(names, i, name);
        if (ContentFile_IsPlainName(f, name)) each(static_cast<const Local&>(name));
    }
}
