// Script asset _FLAGS: the event flags by act and index and the persistent flags. The
// readers answer -1 (and log one error line) where a flag cannot be read; the setters grow
// the tables.
#include "qvl.h"

RValue* qvl_GlobalScript__FLAGS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__FLAGS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::flag_set, qvl_Script_flag_set);
    BindMethod(gv::flag_get, qvl_Script_flag_get);
    BindMethod(gv::flag_destroy_instance, qvl_Script_flag_destroy_instance);
    BindMethod(gv::flag_persistent_set, qvl_Script_flag_persistent_set);
    BindMethod(gv::flag_persistent_get, qvl_Script_flag_persistent_get);
    return result;
}

namespace {

// The act argument's default: ACT as it is at the call.
void DefaultAct(CompiledFrame& f) {
    if (IsUndefined(f.arg(0))) Global_Get(gv::ACT, f.argRef(0));
}

// Logs the caught error's long message as an error line; the reader's result is -1.
RValue* ReadFailed(CompiledFrame& f, QBQVLException& e) {
    Local message;
    Object_GetVar(e.value().obj, mv::longMessage.id, ARRAY_NO_INDEX, &message.v);
    Script(f, qvl_Script_log_error, nullptr, message);
    Value_SetReal(f.result, -1);
    return f.result;
}

}  // namespace

// flag_set(act = ACT, index = 0, value = false): flags_events[act][index] := value.
RValue* qvl_Script_flag_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_flag_set", self, other, result, argc, args, 3);
    Local zero(0.0), flags;
    f.line(1);
    DefaultAct(f);
    Default(f, 1, zero);
    Default(f, 2, false);
    f.line(2);
    const int32_t act = Value_AsInt32(&f.arg(0));
    const int32_t index = Value_AsInt32(&f.arg(1));
    Global_Get(gv::flags_events, flags);
    {
        RValue* row = Value_ArrayWritableRef(&flags.v, act);
        struct Pop {
            ~Pop() { GCRoot_Pop(1); }
        } pop;
        Element_Set(*row, index, f.arg(2));
    }
    Global_Set(gv::flags_events, flags);
    return result;
}

// flag_get(act = ACT, index = 0): flags_events[act][index]; -1 (one error line) when it
// cannot be read.
RValue* qvl_Script_flag_get(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_flag_get", self, other, result, argc, args, 2);
    Local zero(0.0), flags, row;
    f.line(1);
    DefaultAct(f);
    Default(f, 1, zero);
    f.line(2);
    try {
        ScriptTryScope scope;
        const int32_t act = Value_AsInt32(&f.arg(0));
        const int32_t index = Value_AsInt32(&f.arg(1));
        Global_Get(gv::flags_events, flags);
        Element_Get(flags, act, row);
        return Element_Get(row, index, *result);
    } catch (QBQVLException& e) {
        f.line(3);
        return ReadFailed(f, e);
    }
}

// flag_destroy_instance(act, index, value): destroys the caller (Destroy event run) and
// answers true when flags_events[act][index] equals value; false otherwise. The read is not
// protected: a flag outside the table is the caller's error.
RValue* qvl_Script_flag_destroy_instance(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_flag_destroy_instance", self, other, result, argc, args, 3);
    Local flags, row, flag;
    f.line(1);
    const int32_t act = Value_AsInt32(&f.arg(0));
    const int32_t index = Value_AsInt32(&f.arg(1));
    Global_Get(gv::flags_events, flags);
    Element_Get(flags, act, row);
    Element_Get(row, index, flag);
    f.line(2);
    if (Value_Equals(&flag.v, &f.arg(2))) {
        f.line(3);
        Script(f, qvl_Script_del, nullptr);
        Value_SetBool(result, true);
        return result;
    }
    f.line(4);
    Value_SetBool(result, false);
    return result;
}

// flag_persistent_set(index = 0, value = false): flags_persistent[index] := value.
RValue* qvl_Script_flag_persistent_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_flag_persistent_set", self, other, result, argc, args, 2);
    Local zero(0.0), flags;
    f.line(1);
    Default(f, 0, zero);
    Default(f, 1, false);
    f.line(2);
    Global_Get(gv::flags_persistent, flags);
    Element_Set(flags, Value_AsInt32(&f.arg(0)), f.arg(1));
    Global_Set(gv::flags_persistent, flags);
    return result;
}

// flag_persistent_get(index = 0): flags_persistent[index]; -1 (one error line) when it
// cannot be read.
RValue* qvl_Script_flag_persistent_get(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_flag_persistent_get", self, other, result, argc, args, 1);
    Local zero(0.0), flags;
    f.line(1);
    Default(f, 0, zero);
    f.line(2);
    try {
        ScriptTryScope scope;
        const int32_t index = Value_AsInt32(&f.arg(0));
        Global_Get(gv::flags_persistent, flags);
        return Element_Get(flags, index, *result);
    } catch (QBQVLException& e) {
        f.line(3);
        return ReadFailed(f, e);
    }
}
