// The game folder's '@' files: at process start every plain file whose name contains '@'
// is moved to the path its name spells, each '@' read as a folder separator, so
// "data@levels@one" becomes "data/levels/one" with the folders made on the way. The folder
// is the data file's, never the one the runner was started from.
//
// The move never leaves the folder it runs in: a name with an empty, "." or ".." part is
// refused, an existing file is never overwritten, and a symbolic link is never followed
// out of the folder (links themselves are not plain files and are not moved).
#pragma once

#include <string>
#include <vector>

// What became of one '@' file.
struct FileMoveResult {
    std::string name;    // the file's name as found
    std::string target;  // the path it was moved to, '/' separated ("" when refused)
    bool moved = false;
    std::string reason;  // why it stayed ("" when moved)
};

// The target path that name spells ('@' read as '/'), or "" when a part of it is empty,
// "." or "..", or when name holds no '@' or a separator of its own.
std::string FileMove_TargetPath(const std::string& name);

// Moves every plain '@' file directly inside folder (the game's folder at start-up).
// Returns what became of each, in listing order.
std::vector<FileMoveResult> FileMove_MoveAtFiles(const std::string& folder);
