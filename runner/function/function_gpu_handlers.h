// The handlers GPU_Register adds, shared between the files that define them.
#pragma once

#include "function/function_math_args.h"


// Handler kinds whose rows the registrar takes from each file's own table.
void GpuSetters_AddRows();
void GpuGetters_AddRows();
void GpuLights_AddRows();

void F_GpuPushState(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GpuPopState(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GpuGetState(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_GpuSetState(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
