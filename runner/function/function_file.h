// The file group of the built-in registry: the file handles, whole files and folders, the
// file search, file names, the command line and the environment, INI files, HTTP requests,
// JSON, zip archives and comma-separated tables. Main thread only.
#pragma once

#include <optional>
#include <string>

// Registers the group's 64 built-ins in their fixed order (the order is the table index
// compiled code calls): the file handles first (their tables emptied), then file_exists ...
// environment_get_variable, the INI block, the HTTP block, the JSON block, zip_unzip and
// load_csv.
void File_Register();
// The number of command-line tokens kept at start-up.
int File_ParameterCount();
// A copy of command-line token index (from 0), or nothing outside the range.
std::optional<std::string> File_ParameterString(int index);
// Ends the file search and frees its list (file_find_close; also tests and a new run).
void File_FindReset();
