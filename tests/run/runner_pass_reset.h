// What a test that ran the runner's entry in its own process gives back: the process-wide
// state a pass of the restart loop leaves (services, options, the crash handler, the
// collector's mode, the header and the save area), as a fresh process has it.
#pragma once

#include "code/console.h"
#include "code/error_report.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "option/header.h"
#include "option/options.h"
#include "option/options_ini.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "run/crash_report.h"
#include "run/frame_loop.h"
#include "run/startup.h"
#include "script/script_execute.h"
#include "support/load_save.h"

inline void RunnerPass_ResetProcessState() {
    Runner_SetPassHookForTest(nullptr);
    g_CommandLineOptions = CommandLineOptions{};
    Frame_SetServices({});
    ErrorReport_SetServices({});
    Timing_SetMessagePump(nullptr);
    Script_SetGameEndCheck(nullptr);
    CrashReport_Remove();  // "-headless" installed the crash handler in this process
    Error_SetVariableNamesLoaded(true);
    GC_SetHeadless(false);
    GC_SetAutomatic(true);
    LoadSave_Reset();
    IniOptions_Reset();
    Header_Reset();
    Options_ResetProcess();
    Console_SetNewerRuntime(true);
    RoomChangeCode = -1;
}
