/*
 * Carries out one bound probe action by driving the runtime through its own entry points.
 * ProbeAction_Run picks a helper by kind. Values from the script travel as JSON text through
 * FromJson into a Local, and results travel back through ProbeJson_Value into Record, which writes
 * one line. Targets and function pointers are used as they stand, so ProbeScript_Bind must have
 * filled them first.
 */
#include "probe_actions.h"

#include <json-c/json.h>

#include <vector>

#include "code/compiled_support.h"
#include "code/global_struct.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "probe_dump.h"
#include "probe_pads.h"
#include "probe_shot.h"
#include "run/room_commands.h"
#include "run/window_proc.h"
#include "support/json_convert.h"

namespace {

// Only what is escaped here. kind goes out as it is, and tail must be ready JSON text that starts
// with a comma: frame 5, kind dump, what room and tail ,"value":3 give
// {"frame":5,"dump":"room","value":3}.
void Record(std::ostream& out, int64_t frame, const char* kind, const std::string& what,
            const std::string& tail) {
    out << "{\"frame\":" << frame << ",\"" << kind << "\":" << ProbeJson_String(what) << tail << "}\n";
    out.flush();
}

// value := the JSON text as the runtime's json_parse makes it (objects become structs).
bool FromJson(const std::string& text, RValue* value, std::string* error) {
    json_object* json = nullptr;
    if (!Json_ParseWhole(text.c_str(), text.size(), &json)) {
        *error = "not JSON: " + text;
        return false;
    }
    // The conversion reads the parsed tree, so it has to come before the put that releases it.
    Json_ToValue(json, value);
    json_object_put(json);
    return true;
}

// The held state is read before the sink is told of the key, so it describes the moment before
// this press. a.number is the index into keyDown and must lie within it.
bool Key(const ProbeAction& a) {
    // A key held down again is the keyboard's auto-repeat, as the window reports it.
    const bool wasDown = Window_State().keyDown[static_cast<size_t>(a.number)];
    if (a.down) {
        WindowProc_Sink().onKeyDown(a.number, false, wasDown, false);
    } else {
        WindowProc_Sink().onKeyUp(a.number, false, false);
    }
    return true;
}

// Each character of the text as the window reports a typed character (ASCII text: one
// byte, one character).
bool Type(const ProbeAction& a) {
    // Where char is signed, a byte such as 0xE9 would widen to -23; going through unsigned char it
    // arrives as 233.
    for (const char c : a.name) WindowProc_Sink().onChar(static_cast<unsigned char>(c));
    return true;
}

bool Create(const ProbeAction& a, std::string* error) {
    Local vars;
    if (!a.json.empty() && !FromJson(a.json.front(), &vars, error)) return false;
    // JSON that is not an object leaves values null, and the instance is then created without
    // preset variables. values points into vars, so vars must live until the creation call has
    // returned.
    QBObjectBase* values = Value_Kind(&vars.v) == VALUE_OBJECT ? vars.v.obj : nullptr;
    if (Instance_CreateDepth(a.target, static_cast<float>(a.x), static_cast<float>(a.y), a.depth, nullptr,
                             values) == nullptr) {
        *error = "no instance of \"" + a.name + "\" was created (no room runs)";
        return false;
    }
    return true;
}

bool Call(const ProbeAction& a, std::ostream& out, std::string* error) {
    // Sized once up front: pointers keeps addresses of these elements, and growing the vector
    // later could move them.
    std::vector<Local> arguments(a.json.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < a.json.size(); ++i) {
        if (!FromJson(a.json[i], &arguments[i], error)) return false;
        pointers.push_back(&arguments[i]);
    }
    // Scripts called from outside any instance run with the global struct as self, as the
    // game-end scripts do.
    QBObjectBase* global = GlobalStruct_Get();
    Local result;
    // Binding sets either function or builtin. Compiled functions take an array of pointers to
    // values, builtins one contiguous array of values, hence the two ways of passing the same
    // arguments.
    if (a.function != nullptr) {
        a.function(global, global, &result.v, static_cast<int>(pointers.size()), pointers.data());
    } else {
        std::vector<RValue> values;
        for (Local& argument : arguments) values.push_back(argument.v);
        a.builtin(&result.v, global, global, static_cast<int>(values.size()), values.data());
    }
    Record(out, a.frame, "call", a.name, ",\"value\":" + ProbeJson_Value(&result.v));
    return true;
}

bool Set(const ProbeAction& a, std::string* error) {
    Local value;
    // A Set action must carry at least one JSON text, since front() is taken without a test.
    if (!FromJson(a.json.front(), &value, error)) return false;
    Variable_SetGlobalValue(a.target, &value.v);
    return true;
}

bool Dump(const ProbeAction& a, std::ostream& out, std::string* error) {
    for (const ProbeDumpItem& item : a.dumps) {
        std::string value;
        if (!ProbeDump_Value(item, &value, error)) return false;
        // Each record is written as soon as its item is read, so if the third item fails, the
        // first two lines are already out.
        Record(out, a.frame, "dump", item.text, ",\"value\":" + value);
    }
    return true;
}

bool Shot(const ProbeAction& a, std::ostream& out, std::string* error) {
    int32_t width = 0, height = 0;
    if (!ProbeShot_Write(a.name, &width, &height, error)) return false;
    // The size is known only once ProbeShot_Write has succeeded, so a failed shot leaves no
    // record.
    Record(out, a.frame, "shot", a.name,
           ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height));
    return true;
}

// The game ends as game_end(code) ends it.
bool End(const ProbeAction& a, std::string* error) {
    int32_t id = -1;
    if (!Function_Find("game_end", &id)) {
        *error = "the runner has no game_end";
        return false;
    }
    Local code(a.number);
    RValue* argument = &code.v;
    QBObjectBase* global = GlobalStruct_Get();
    // The null is the result slot, as nothing here uses what game_end returns; the 1 is the
    // argument count.
    Builtin_CallByIndex(global, global, nullptr, 1, id, &argument);
    return true;
}

}  // namespace

bool ProbeAction_Run(const ProbeAction& a, std::ostream& out, std::string* error) {
    switch (a.kind) {
        case ProbeActionKind::Room:
            Room_Goto(a.target);
            return true;
        case ProbeActionKind::Key:
            return Key(a);
        case ProbeActionKind::Pad:
            return ProbePads_Set(a.number, a.axes, a.buttons, a.hats, error);
        case ProbeActionKind::Create:
            return Create(a, error);
        case ProbeActionKind::Call:
            return Call(a, out, error);
        case ProbeActionKind::Set:
            return Set(a, error);
        case ProbeActionKind::Dump:
            return Dump(a, out, error);
        case ProbeActionKind::Shot:
            return Shot(a, out, error);
        case ProbeActionKind::Type:
            return Type(a);
        case ProbeActionKind::End:
            return End(a, error);
    }
    return true;
}
