// Process entry of the runner with the game as the compiled game. Without -game it opens
// the game's own data file, where the build writes it beside the executable
// (generated/game/game.win).
#include "code/code.h"
#include "game.h"
#include "run/startup.h"

int main(int argc, char** argv) {
    CompiledCode_SetGame(Game_CompiledCodeInit);
    Runner_SetDefaultGameFile("generated/game/game.win");
    return RunnerMain(argc, argv);
}
