// The compiled-function list of a game: one X-macro file naming every compiled function by its
// trace name, in code-index order. The same file is #included by the game's C++ to make its
// compiled-function table and read here to make the data file's code entries, so the two
// cannot drift apart.
//
// Form of the file: one entry per line, `QVL_FUNCTION(trace_name)`; other `QVL_<KIND>(name)`
// lines (name records the game's C++ makes from the same file) are skipped; blank lines, `//`
// comments and preprocessor lines are allowed. Anything else is refused with its line number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datafile {

// Reads the trace names of text (the file's contents; fileName only names it in messages)
// into *names in list order. False with *error ("FILE:LINE: ...") on a malformed line, a
// name that is no identifier, or a name listed twice.
bool FunctionList_Parse(std::string_view text, const std::string& fileName, std::vector<std::string>* names,
                        std::string* error);

// Reads and parses the file at path.
bool FunctionList_Load(const std::string& path, std::vector<std::string>* names, std::string* error);

// True when text is a C identifier ([A-Za-z_][A-Za-z0-9_]*).
bool FunctionList_IsIdentifier(std::string_view text);

}  // namespace datafile
