// Script asset lib_shortcuts: short forms of common operations (destroying an instance, the
// length of any value, debug output, message boxes).
#include <vector>

#include "qvl.h"

RValue* qvl_GlobalScript_lib_shortcuts(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_shortcuts", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::del, qvl_Script_del);
    BindMethod(gv::size, qvl_Script_size);
    BindMethod(gv::trace, qvl_Script_trace);
    BindMethod(gv::alert, qvl_Script_alert);
    BindMethod(gv::alert_async, qvl_Script_alert_async);
    return result;
}

// size(value): the length of the value by its type name; -1 for kinds without one.
RValue* qvl_Script_size(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_size", self, other, result, argc, args, 1);
    Local type, keys, text;
    f.line(1);
    Builtin(f, bi::typeof, &type.v, f.arg(0));
    const std::string_view name = Value_Kind(&type.v) == VALUE_STRING ? type.v.str->text : "";
    f.line(2);
    if (name == "array") return Builtin(f, bi::array_length, result, f.arg(0));
    if (name == "struct") {
        Script(f, qvl_Script_struct_keys, &keys.v, f.arg(0));
        return Builtin(f, bi::array_length, result, keys);
    }
    if (name == "string") return Builtin(f, bi::string_length, result, f.arg(0));
    if (name == "number" || name == "int32" || name == "int64") {
        Builtin(f, bi::string, &text.v, f.arg(0));
        return Builtin(f, bi::string_length, result, text);
    }
    Value_SetReal(result, name == "bool" ? 1 : -1);
    return result;
}

// trace(values...): the texts of all arguments joined without separator, as one debug line.
RValue* qvl_Script_trace(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_trace", self, other, result, argc, args, 0);
    Local line(""), text;
    f.line(1);
    for (int i = 0; i < f.argCount(); ++i) {
        Builtin(f, bi::string, &text.v, f.arg(i));
        Add(line, line, text);
    }
    f.line(2);
    Builtin(f, bi::show_debug_message, nullptr, line);
    return result;
}

// del(target = self.id, perform_event = true): destroys what target names, running the
// Destroy event first when perform_event is true.
RValue* qvl_Script_del(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_del", self, other, result, argc, args, 2);
    f.line(1);
    if (IsUndefined(f.arg(0))) Member_Get(f.self, mv::id, f.argRef(0));
    Default(f, 1, true);
    f.line(2);
    Builtin(f, bi::instance_destroy, nullptr, f.arg(0), f.arg(1));
    return result;
}

namespace {

// script_execute_ext(builtin, [arguments...]): the message built-in called with the frame's
// own arguments gathered into a new array, all of them, in order; its result is dropped.
void CallWithArguments(CompiledFrame& f, const SlotRef& builtin) {
    std::vector<RValue*> pointers;
    for (int i = 0; i < f.argCount(); ++i) pointers.push_back(&f.argRef(i));
    Local list, function(static_cast<double>(builtin.id)), dropped;
    Builtin_CallByIndex(f.self, f.other, &list.v, static_cast<int>(pointers.size()), g_NewQVLArrayRef.id,
                        pointers.data());
    Builtin(f, bi::script_execute_ext, &dropped.v, function, list);
}

}  // namespace

// alert(values...): show_message with the same arguments (a modal box).
RValue* qvl_Script_alert(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_alert", self, other, result, argc, args, 0);
    f.line(1);
    CallWithArguments(f, bi::show_message);
    return result;
}

// alert_async(values...): show_message_async with the same arguments; its dialog id is
// dropped.
RValue* qvl_Script_alert_async(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_alert_async", self, other, result, argc, args, 0);
    f.line(1);
    CallWithArguments(f, bi::show_message_async);
    return result;
}
