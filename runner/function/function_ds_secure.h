// The four secure-map built-ins of the data-structure group (support/ds_map_secure.h says
// what the saved form is and what it is not).
#pragma once

#include "code/object.h"

// ds_map_secure_save(map, file): real 0 in every case.
void F_DsMapSecureSave(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// ds_map_secure_load(file): the index of a new map, or -1.
void F_DsMapSecureLoad(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// ds_map_secure_load_buffer(buffer): the index of a new map, or -1.
void F_DsMapSecureLoadBuffer(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// ds_map_secure_save_buffer(map, buffer): the buffer write's result (0 when written).
void F_DsMapSecureSaveBuffer(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
