// Shared pieces of the time-source built-ins: the fixed console messages and the lookups
// by id that print them.
#pragma once

#include <cstdint>

#include "code/object.h"

class CTimeSource;

// The messages, each printed on the output console.
void TimeSourceMessage_Missing(int32_t id);
void TimeSourceMessage_CreateFailed();
void TimeSourceMessage_DestroyBuiltIn();
void TimeSourceMessage_DestroyParent(int32_t id);
void TimeSourceMessage_Stateless();
void TimeSourceMessage_StopBuiltIn();
void TimeSourceMessage_ResetBuiltIn();

// The source with this id under roots 0 and 1; the missing message and null when none.
CTimeSource* TimeSource_FindOrReport(int32_t id);

// The handlers of the state changes and queries (function_time_source_query.cpp).
void F_TimeSourceStart(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceStop(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourcePause(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceResume(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceReset(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceGetPeriod(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceGetRepsCompleted(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args);
void F_TimeSourceGetRepsRemaining(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args);
void F_TimeSourceGetUnits(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceGetTimeRemaining(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc,
                                  RValue* args);
void F_TimeSourceGetState(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceGetParent(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceGetChildren(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeSourceExists(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_TimeBpmSeconds(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
