/*
 * Defines the process-wide script arguments, constant-initialised to empty.
 */
#include "code/script_arguments.h"

constinit ScriptArguments g_ScriptArguments{};
