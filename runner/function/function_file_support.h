// What the file built-ins share: reading their arguments, resolving script names into the
// save area and the bundle, and splitting a resolved path into the root folder it lies in
// and the part below it, so that every change is made beneath that root (a symbolic link
// in the save area can never lead a delete, rename or new folder outside it).
// Main thread only.
#pragma once

#include <string>

struct RValue;

// The text of argument i, or null when the argument is missing (a call with fewer
// arguments than registered). Other kinds read as their text.
const char* FileArg_Text(int argc, const RValue* args, int i);

// The save-area path of name (full form), or empty when refused or name is null/empty.
std::string FilePath_Save(const char* name);
// The bundle path of name (full form), or empty when refused or name is null.
std::string FilePath_Bundle(const char* name);
// The save-area path when the save area has the file, else the bundle path when the
// bundle has it, else empty.
std::string FilePath_Existing(const char* name);

// A resolved path split into the folder it is worked on beneath and the rest.
struct FileRootedPath {
    std::string root;      // the save directory, the game directory or "/"
    std::string relative;  // below root, '/'-separated; empty for root itself
    bool inSaveArea = false;
};

// Splits a full path: beneath the save directory when it lies in it, else beneath the
// game directory when it lies in that, else beneath "/" (a path an allow list or the
// sandbox switch admitted). The more specific of the two folders wins when both hold it.
FileRootedPath FilePath_Rooted(const std::string& fullPath);

// result := the number.
void FileResult_SetReal(RValue* result, double value);
// result := a new string holding text.
void FileResult_SetText(RValue* result, const std::string& text);
