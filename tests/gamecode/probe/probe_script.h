// The probe's script: frame-numbered actions that drive the game and record what it holds.
//
// One action a line, `FRAME ACTION ARGUMENTS`; blank lines and lines starting with '#' are
// skipped. FRAME is a whole number from 1: the actions of frame F run in script order right
// after the F-th tick (its step and draw), so frames never go backwards. The actions:
//   room R                      go to room R (an index or a room name)
//   key CODE down|up            a key (the virtual-key code the keyboard code uses, 1-255)
//   pad SLOT AXES BUTTONS [HATS] a scripted Xbox-style pad in fixed slot 0-3 (JSON arrays in
//                               the pad's raw layout; see probe_pads.h)
//   create OBJECT X Y DEPTH [VARS]  a new instance; VARS a JSON object of member values set
//                               before its Create event
//   call TRACE_NAME [ARG...]    a compiled script function, each ARG a JSON value; the result
//                               is recorded. A name that is no script names a built-in (such
//                               as random_set_seed, so that a run's rolls are the same each time)
//   set GLOBAL VALUE            a global variable := a JSON value
//   dump ITEM...                records each item: `room`, a global's name, `Object.member`
//                               (one value per instance), `count:Object`, `tilemap:LAYER`,
//                               `clock` (microseconds since the process started),
//                               `record:GROUP.STAT` (a stat of the active player record, such
//                               as record:BASE.HP)
//   shot FILE                   the frame as shown, as a PNG in the run's folder
//   type TEXT                   the text typed, character by character, as the window reports
//                               typed characters (the rest of the line)
//   end CODE                    ends the game with that exit code; the last action
// Names are checked against the loaded game by ProbeScript_Bind (probe_bind.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code/script_ref.h"

enum class ProbeActionKind { Room, Key, Pad, Create, Call, Set, Dump, Shot, Type, End };
// Clock: microseconds since the probe process started its code (start-up timings).
// Record: a member of a member of the active player record (players_list[Player_id]).
enum class ProbeDumpKind { Room, Global, Member, Count, Tilemap, Clock, Record };

// One item of a dump action.
struct ProbeDumpItem {
    ProbeDumpKind kind = ProbeDumpKind::Room;
    std::string text;    // as written; the record's key
    std::string object;  // Member and Count: the object's name; Record: the group (BASE...)
    std::string name;    // Global: its name; Member and Record: the member; Tilemap: the layer
    // Bound by ProbeScript_Bind.
    int32_t objectIndex = -1;
    int32_t id = -1;  // the global's id or the member's slot id
    int32_t groupId = -1;  // Record: the group's slot id
};

struct ProbeAction {
    int32_t line = 0;  // in the script, for messages
    int64_t frame = 0;
    ProbeActionKind kind = ProbeActionKind::End;
    // room: the name (empty when given by index); create: the object; call: the trace
    // name; set: the global; shot: the file; type: the text.
    std::string name;
    int32_t number = 0;   // room: its index when given by one; key: the code; pad: the slot; end: the code
    bool down = false;    // key
    double x = 0, y = 0;  // create
    int32_t depth = 0;    // create
    // JSON texts, each checked to be one JSON value: create's vars (none or one object),
    // call's arguments, set's value.
    std::vector<std::string> json;
    std::vector<float> axes, buttons;  // pad
    std::vector<uint32_t> hats;        // pad
    std::vector<ProbeDumpItem> dumps;  // dump
    // Bound by ProbeScript_Bind: the room index, the object index or the global id.
    int32_t target = -1;
    CompiledFunction function = nullptr;  // call of a script
    BuiltinHandler builtin = nullptr;     // call of a built-in
};

struct ProbeScript {
    std::vector<ProbeAction> actions;
};

// Parses the script text into *script. False with *error ("line N: ...") at the first
// line that is not a valid action, when frames go backwards, or when the script does not
// finish with exactly one `end`.
bool ProbeScript_Parse(const std::string& text, ProbeScript* script, std::string* error);

// The name of an action kind as scripts spell it.
const char* ProbeAction_Name(ProbeActionKind kind);
