// The extension and external-library built-ins of the "Misc.." group: the options of the
// data file's extension packages (extension_*) and native library functions defined,
// called and released at run time by scripts (external_*; registered only while native
// calls are allowed). Loading and calling belong to runner/extension. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
void F_ExternalDefine(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ExternalCall(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ExternalFree(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ExtensionExists(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ExtensionGetOptions(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_ExtensionGetOptionCount(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                               RValue* args);
void F_ExtensionGetOptionNames(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                               RValue* args);
void F_ExtensionGetOptionValue(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                               RValue* args);
