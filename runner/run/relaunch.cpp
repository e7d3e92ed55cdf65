// The relaunch: a game started with "-exit" and a data file hands over to that file when it
// ends, in the same process.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/script_error.h"
#include "graphics/effect_manager.h"
#include "option/header.h"
#include "run/command_line.h"
#include "run/startup.h"
#include "run/startup_internal.h"
#include "support/load_save.h"

void Runner_PrepareRelaunch() {
    std::optional<std::string>& exitFile = g_CommandLineOptions.exitFile;
    if (!exitFile.has_value()) return;
    // The error state of the game that ended must not colour the next one.
    Error_SetRaised(false);
    Error_SetOccurred(false);
    Error_SetLastText("");
    // The new arguments are kept as a list, so a file name with blanks reaches the next
    // pass whole. The program path stays first, as scripts expect of parameter 0.
    StartupState& state = Startup_State();
    std::string program = state.args.empty() ? std::string() : state.args.front();
    state.args = {std::move(program), "-game", *exitFile};
    LoadSave_SetSaveDirectory(nullptr);
    state.relaunch = true;
    exitFile.reset();
    Header_ClearGameName();
    // The next game's effect definitions come from its own data file.
    Effects_ResetForRelaunch();
}
