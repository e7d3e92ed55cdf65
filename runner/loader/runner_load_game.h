// Finding and reading the data file: the game path (from "-game" or the default "data.win"
// beside the executable) is looked up in the game bundle, else in the save area; the file
// is read whole and becomes the loader's image. Its companions beside it are read too:
// "options.ini" (applied to the options) and the debug side file (".qbdebug").
//
// Main thread only.
#pragma once

// Locates and reads the data file and its companions. False when no data file is known
// (none given, or "-headless" with none) or it cannot be read: Loader_GetError() then
// holds "Unable to find game!!: <path>" and start-up shows it and ends with exit code 1.
bool RunnerLoadGame();
