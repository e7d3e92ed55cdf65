// Process entry of the runner, with the bundled demo as the compiled game.
#include "code/code.h"
#include "demo_game.h"
#include "run/startup.h"

int main(int argc, char** argv) {
    CompiledCode_SetGame(Demo_CompiledCodeInit);
    return RunnerMain(argc, argv);
}
