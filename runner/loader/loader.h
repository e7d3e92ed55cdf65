// Loading the game's data file. The image is read whole (loader/runner_load_game.h) and
// processed in two passes. The first pass (Code_Load) runs before the window exists: it
// checks the container, takes the string table, the code table, the variable references,
// the extension packages and the header, and registers the built-in functions at the
// header. The full pass (LoadGameData) resets the asset tables, makes the global struct,
// hands every chunk in file order to its reader and binds the compiled code's names.
//
// A file that is damaged (an offset, count or size outside the file, chunks out of the
// order the readers rely on) or that does not match the compiled game is refused: the
// pass returns false and Loader_GetError() gives the message ("damaged data file: <chunk>:
// ..."); start-up shows it and ends with exit code 1.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The first pass over the image (size bytes at image, writable: the variable references
// are patched into the bytecode). The image becomes the loader's image of the run unless
// it already is. False when the size word is not size - 8, a chunk lies outside the file,
// the first chunk is not the header, a second header follows, TXTR comes without an
// earlier TPAG, or a chunk the pass reads is damaged.
bool Code_Load(uint8_t* image, size_t size);
// The full pass over the image the first pass took. True when every chunk had a reader
// and nothing was refused; an unknown chunk is logged ("unknown Chunk %s:%d") and the
// other chunks are still read, a damaged one stops the pass.
bool LoadGameData();
