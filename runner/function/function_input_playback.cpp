/*
 * Forwards three input-recording built-ins to the InputPlayback functions, passing on the first
 * argument and doing nothing when the call gave none; a table pairs each built-in's name with its
 * handler and argument count for registration.
 */
#include "function/function_input_playback.h"

#include "code/argument_check.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/input_playback.h"

namespace {

#define PLAYBACK_ARGS RValue *result, QBObjectBase *, QBObjectBase *, int argc, RValue *args

void Record(PLAYBACK_ARGS) {
    (void)result;
    if (argc >= 1) InputPlayback_StartRecording(Arg_GetInt32(args, 0));
}
void Save(PLAYBACK_ARGS) {
    (void)result;
    const char* name = argc >= 1 ? Arg_GetString(args, 0) : nullptr;
    if (name != nullptr) InputPlayback_Save(name);
}
void Play(PLAYBACK_ARGS) {
    (void)result;
    const char* name = argc >= 1 ? Arg_GetString(args, 0) : nullptr;
    if (name == nullptr) return;
    // Start takes no name, so Load has to run before it.
    InputPlayback_Load(name);
    InputPlayback_Start();
}

const BuiltinRow kRows[] = {
    {"zvd_record_input_playback", Record, 1},
    {"zvd_save_input_playback", Save, 1},
    {"zvd_input_playback", Play, 1},
};

}  // namespace

void InputPlayback_Register() {
    Function_AddRows(kRows);
}
