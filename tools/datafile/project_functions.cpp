/*
 * Turns the text of an X-macro list into a vector of names in which a name's position is its code
 * index. The loader reads the whole file and hands its text to the parser, which takes each line
 * in turn: comment cut, blanks trimmed, entry split, macro and name checked, name stored. The
 * first bad line ends the parse, and the names stored before it stay in the output vector.
 */
#include "datafile/project_functions.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace datafile {

static constexpr std::string_view kFunctionMacro = "QVL_FUNCTION";

// A digit is refused only in first place: "up1" passes, "1up" does not. Empty text is refused too.
bool FunctionList_IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// '\r' counts as blank because the file is read in binary, where lines with Windows endings keep
// it.
static std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Drops a trailing `//` comment.
static std::string_view StripComment(std::string_view line) {
    const size_t comment = line.find("//");
    return comment == std::string_view::npos ? line : line.substr(0, comment);
}

// True for a macro name of the list's family: QVL_ followed by capitals, digits or '_'.
static bool IsListMacro(std::string_view macro) {
    if (macro.size() <= 4 || macro.substr(0, 4) != "QVL_") return false;
    for (char c : macro) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Splits `MACRO(name)` into its two parts; false when the line has another shape.
static bool SplitEntry(std::string_view line, std::string_view* macro, std::string_view* name) {
    const size_t open = line.find('(');
    // The '(' test comes first, so back() is not reached on an empty line. For "QVL_FUNCTION(a)"
    // open is 12 and the size 15, so the name is 15 - 12 - 2 = 1 character from position 13.
    if (open == std::string_view::npos || line.back() != ')') return false;
    *macro = Trim(line.substr(0, open));
    *name = Trim(line.substr(open + 1, line.size() - open - 2));
    return true;
}

bool FunctionList_Parse(std::string_view text, const std::string& fileName, std::vector<std::string>* names,
                        std::string* error) {
    names->clear();
    std::set<std::string, std::less<>> seen;
    size_t lineNumber = 0;
    size_t start = 0;
    // A last line without '\n' ends at text.size(); start then becomes size + 1, which stops the
    // loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        const std::string_view line = Trim(StripComment(text.substr(start, end - start)));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        std::string_view macro, name;
        if (!SplitEntry(line, &macro, &name) || !IsListMacro(macro)) {
            *error = where + "expected QVL_FUNCTION(trace_name), found \"" + std::string(line) + "\"";
            return false;
        }
        if (!FunctionList_IsIdentifier(name)) {
            *error = where + "\"" + std::string(name) + "\" is not an identifier";
            return false;
        }
        // Other macros are skipped only after their names were checked. They take no index and may
        // repeat a function's name.
        if (macro != kFunctionMacro) continue;
        if (!seen.insert(std::string(name)).second) {
            *error = where + "\"" + std::string(name) + "\" is listed twice";
            return false;
        }
        names->emplace_back(name);
    }
    return true;
}

bool FunctionList_Load(const std::string& path, std::vector<std::string>* names, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open the compiled-function list";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        *error = path + ": cannot read the compiled-function list";
        return false;
    }
    return FunctionList_Parse(text.str(), path, names, error);
}

}  // namespace datafile
