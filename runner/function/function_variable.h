// The variable and struct built-ins of the "Misc.." group: global variables, the
// variables of an instance or struct, and a struct's static struct, reached by name at
// run time. A name becomes its built-in variable id, else its member slot id; readers never
// make a slot id for a new name, setters do. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

// Entry point for compiled code: variable_instance_set(target, name, value).
void Variable_InstanceSet(QBObjectBase* self, QBObjectBase* other, const RValue* target, const RValue* name,
                          const RValue* value);
// variable_struct_remove(target, name): the member leaves the target's own member map.
void Variable_StructRemove(QBObjectBase* self, QBObjectBase* other, const RValue* target, const RValue* name);
// True when object has the variable called name: for an instance a read that is not unset;
// for any other object a member of it or of an object on its prototype chain.
bool Object_HasVariable(QBObjectBase* object, const char* name);

// ---- Built-in handlers (the misc registrar adds them in its order) ------------------------
// The instance and struct forms of each pair share one handler.
void F_VariableGlobalExists(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableInstanceExists(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                              RValue* args);
void F_VariableInstanceGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableInstanceSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableInstanceGetNames(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                RValue* args);
void F_VariableInstanceNamesCount(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args);
void F_VariableStructSetPre(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableStructSetPost(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_VariableStructRemove(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_StaticGet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_StaticSet(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
