/*
 * Turns the names in a parsed script into indexes, slot ids and function pointers, stored in the
 * same actions and dump items. ProbeScript_Bind walks the actions in order with one Binder, whose
 * Action chooses the lookups by kind. A lookup stores what it found and returns true, or writes a
 * message through Fail and returns false, which ends the walk. The game's tables of rooms,
 * objects, names and functions must be filled before this runs.
 */
#include "probe_bind.h"

#include <json-c/json.h>

#include <cstring>

#include "code/code.h"
#include "code/member_names.h"
#include "code/variable_names.h"
#include "function/function_registry.h"
#include "object/object_table.h"
#include "room/room_table.h"
#include "support/json_convert.h"

namespace {

class Binder {
public:
    // The Binder only borrows error, which must be non-null and outlive it.
    explicit Binder(std::string* error) : error_(error) {}

    // Returns false in every case, so a lookup can end with "found || Fail(...)" and give both the
    // message and the result in one expression.
    bool Fail(const ProbeAction& a, const std::string& message) {
        *error_ = "line " + std::to_string(a.line) + ": " + message;
        return false;
    }
    bool Unknown(const ProbeAction& a, const char* what, const std::string& name) {
        return Fail(a, std::string("unknown ") + what + " \"" + name + "\"");
    }

    // Writes index even when the lookup fails, so a caller may use it only after a true result.
    bool Object(const ProbeAction& a, const std::string& name, int32_t* index) {
        *index = Object_FindByName(name.c_str());
        return *index >= 0 || Unknown(a, "object", name);
    }
    bool Member(const ProbeAction& a, const std::string& name, int32_t* id) {
        *id = Variable_FindSlotId(name.c_str());
        return *id >= 0 || Unknown(a, "member", name);
    }
    bool Global(const ProbeAction& a, const std::string& name, int32_t* id) {
        *id = Probe_FindGlobal(name);
        return *id >= 0 || Unknown(a, "global", name);
    }

    bool Room(ProbeAction& a) {
        // An empty name means the script gave the room by number: number 3 becomes target 3 if
        // Room_Exists accepts it, and otherwise the message shows "3" as the unknown name.
        if (a.name.empty()) {
            a.target = a.number;
            return Room_Exists(a.target) || Unknown(a, "room", std::to_string(a.number));
        }
        a.target = Room_FindIndexByName(a.name.c_str());
        return a.target >= 0 || Unknown(a, "room", a.name);
    }

    // The vars object's member names must all be members the game knows.
    bool Vars(const ProbeAction& a) {
        for (const std::string& text : a.json) {
            json_object* vars = nullptr;
            if (!Json_ParseWhole(text.c_str(), text.size(), &vars)) return Fail(a, "vars are not JSON");
            bool known = true;
            std::string unknown;
            // The walk does not return from inside, so the put below runs on every path. unknown
            // is a copy because key belongs to the tree being released, and only the first unknown
            // key is kept for the message.
            json_object_object_foreach(vars, key, value) {
                (void)value;
                if (known && Variable_FindSlotId(key) < 0) {
                    known = false;
                    unknown = key;
                }
            }
            json_object_put(vars);
            if (!known) return Unknown(a, "member", unknown);
        }
        return true;
    }

    bool Function(ProbeAction& a) {
        const CompiledCodeInfo* info = CompiledCode_GetInfo();
        // With no compiled code information the count is 0, the loop is skipped and the name is
        // looked for among the builtins alone.
        const int32_t count = info != nullptr && info->functions != nullptr ? info->codeCount : 0;
        for (int32_t i = 0; i < count; ++i) {
            const CompiledFunctionEntry& entry = info->functions[i];
            // Compiled names are tried before builtins, and a match settles the matter: a compiled
            // function that is no script fails here instead of falling through to a builtin. rfind
            // with position 0 can match only at the start, so it works as a prefix test.
            if (entry.name == nullptr || a.name != entry.name) continue;
            // Only the script form takes arguments and gives a result; an event body expects
            // an instance of its object as self.
            if (a.name.rfind("qvl_Script_", 0) != 0 && a.name.rfind("qvl_GlobalScript_", 0) != 0)
                return Fail(a, "\"" + a.name + "\" is not a script function");
            a.function = entry.function;
            return a.function != nullptr || Fail(a, "\"" + a.name + "\" has no compiled body");
        }
        int32_t id = -1;
        const BuiltinFunction* entry = nullptr;
        // a.function is not touched on this path; while it is null, running the action takes the
        // builtin branch.
        if (Function_Find(a.name.c_str(), &id)) Function_GetInfo(id, &entry, &a.builtin, nullptr);
        if (entry != nullptr && a.builtin != nullptr) return true;
        return Unknown(a, "trace name", a.name);
    }

    bool Dump(ProbeAction& a) {
        for (ProbeDumpItem& item : a.dumps) {
            switch (item.kind) {
                case ProbeDumpKind::Global:
                    if (!Global(a, item.name, &item.id)) return false;
                    break;
                case ProbeDumpKind::Member:
                    // The object is looked up first, so if both names are wrong the message names
                    // the object.
                    if (!Object(a, item.object, &item.objectIndex) || !Member(a, item.name, &item.id))
                        return false;
                    break;
                case ProbeDumpKind::Count:
                    if (!Object(a, item.object, &item.objectIndex)) return false;
                    break;
                case ProbeDumpKind::Record:
                    // For a record item, object holds the name of a group inside the player
                    // record, not of a game object, so it is bound as a member slot id.
                    if (!Member(a, item.object, &item.groupId) || !Member(a, item.name, &item.id)) return false;
                    break;
                case ProbeDumpKind::Room:
                case ProbeDumpKind::Clock:
                case ProbeDumpKind::Tilemap:  // layers belong to the room the frame runs in
                    break;
            }
        }
        return true;
    }

    // What target means depends on the kind: a room index for Room, an object index for Create, a
    // global's slot id for Set. The JSON of Set and Call is not parsed here, so a bad text there
    // shows up only when the action runs.
    bool Action(ProbeAction& a) {
        switch (a.kind) {
            case ProbeActionKind::Room:
                return Room(a);
            case ProbeActionKind::Create:
                return Object(a, a.name, &a.target) && Vars(a);
            case ProbeActionKind::Call:
                return Function(a);
            case ProbeActionKind::Set:
                return Global(a, a.name, &a.target);
            case ProbeActionKind::Dump:
                return Dump(a);
            case ProbeActionKind::Key:
            case ProbeActionKind::Pad:
            case ProbeActionKind::Shot:
            case ProbeActionKind::Type:
            case ProbeActionKind::End:
                return true;
        }
        return true;
    }

private:
    std::string* error_;
};

}  // namespace

int32_t Probe_FindGlobal(const std::string& name) {
    // The global-name list says which names are globals; a global is read and written by the
    // slot id its name was bound to.
    const int32_t count = VariableNames_GetGlobalCount();
    // A name that is only an instance member may well have a slot id, but it is not in this list
    // and so gives -1.
    for (int32_t i = 0; i < count; ++i) {
        const char* global = VariableNames_GetGlobalName(i);
        if (global != nullptr && name == global) return Variable_FindSlotId(global);
    }
    return -1;
}

bool ProbeScript_Bind(ProbeScript* script, std::string* error) {
    Binder binder(error);
    // Taken by reference, so the bound fields land in the caller's script. After a failure the
    // earlier actions stay bound.
    for (ProbeAction& action : script->actions)
        if (!binder.Action(action)) return false;
    return true;
}
