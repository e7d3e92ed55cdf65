// Process entry of the runner with the game as the compiled game (the runner executable
// keeps the bundled demo until the game's world can start). Give the game's data file with
// -game, or put it beside the executable as data.win.
#include "code/code.h"
#include "game.h"
#include "run/startup.h"

int main(int argc, char** argv) {
    CompiledCode_SetGame(Game_CompiledCodeInit);
    return RunnerMain(argc, argv);
}
