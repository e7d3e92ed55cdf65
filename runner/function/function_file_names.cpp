/*
 * Answers scripts that split a file name into parts, read the runner's parameters or read an
 * environment variable. Each handler takes its text through FileArg_Text, which gives null for a
 * missing argument, and writes its answer through the FileResult helpers. The name handlers work
 * on the text alone, except that the two directory ones look the name up with FilePath_Existing
 * when the text holds no directory part.
 */
#include <cmath>
#include <string>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "function/function_file.h"
#include "function/function_file_handlers.h"
#include "function/function_file_support.h"
#include "platform/environment.h"
#include "run/command_line.h"
#include "support/file_support.h"

void F_FilenameName(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    FileResult_SetText(result, path != nullptr ? Path_GetFileName(path) : std::string());
}

// The directory part of a bare name: that of its save-area path when the save area has
// it, else of its bundle path when the bundle has it, else empty.
static std::string ResolvedDirectory(const char* name, bool withSeparator) {
    const std::string resolved = FilePath_Existing(name);
    return resolved.empty() ? std::string() : Path_GetDirectoryPart(resolved.c_str(), withSeparator);
}

void F_FilenamePath(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    if (path == nullptr) {
        Runtime_Error("null string passed to filename_path");
        return;
    }
    std::string directory;
    if (path[0] != '\0') {
        directory = Path_GetDirectoryPart(path, true);
        // Reached only when the text itself gave no directory, so a path that names its folder is
        // answered without asking whether the file exists.
        if (directory.empty()) directory = ResolvedDirectory(path, true);
    }
    // Either separator counts as an ending, so "saves/" stays as it is while "saves" becomes
    // "saves\". An empty directory stays empty and does not turn into a lone separator.
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
    FileResult_SetText(result, directory);
}

void F_FilenameDir(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    if (path == nullptr) {
        Runtime_Error("null string passed to filename_dir");
        return;
    }
    std::string directory = Path_GetDirectoryPart(path, false);
    if (directory.empty() && path[0] != '\0') directory = ResolvedDirectory(path, false);
    // The size test keeps a lone root: "/" stays "/", while "saves/" becomes "saves".
    if (directory.size() > 1 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    FileResult_SetText(result, directory);
}

void F_FilenameDrive(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    FileResult_SetText(result, path != nullptr ? Path_GetDrive(path) : std::string());
}

void F_FilenameExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    const std::string text = path != nullptr ? path : "";
    // From the last '.' of the whole path, even when a separator follows it.
    const size_t dot = text.rfind('.');
    // The dot is part of the result: "a.tar.gz" gives ".gz", and "name." gives ".".
    FileResult_SetText(result, dot == std::string::npos ? std::string() : text.substr(dot));
}

void F_FilenameChangeExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* path = FileArg_Text(argc, args, 0);
    const char* extensionText = FileArg_Text(argc, args, 1);
    if (path == nullptr) {
        FileResult_SetText(result, std::string());
        return;
    }
    const std::string text = path;
    // A missing extension counts as empty, which strips the old one: "a.txt" becomes "a".
    const std::string extension = extensionText != nullptr ? extensionText : "";
    const size_t dot = text.rfind('.');
    std::string changed;
    if (dot != std::string::npos) {
        // The old dot is cut along with the old extension, so the new one has to bring its own:
        // "a.txt" with ".png" gives "a.png".
        changed = text.substr(0, dot) + extension;
    } else if (!extension.empty() && extension[0] != '.') {
        // With no dot in the text, one is supplied: "a" with "png" gives "a.png".
        changed = text + "." + extension;
    } else {
        changed = text + extension;
    }
    FileResult_SetText(result, changed);
}

int File_ParameterCount() {
    return CommandLine_GetParamCount();
}

std::optional<std::string> File_ParameterString(int index) {
    const char* token = CommandLine_GetParam(index);
    if (token == nullptr) return std::nullopt;
    return std::string(token);
}

void F_ParameterCount(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    FileResult_SetReal(result, File_ParameterCount());
}

void F_ParameterString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Read as a real so that a huge or fractional number cannot wrap into the range.
    const double n = argc > 0 ? std::floor(Arg_GetReal(args, 0)) : -1;
    std::optional<std::string> token;
    // NaN fails both comparisons, so the cast to int only sees values in range.
    if (n >= 0 && n < File_ParameterCount()) token = File_ParameterString(static_cast<int>(n));
    FileResult_SetText(result, token.value_or(std::string()));
}

void F_EnvironmentGetVariable(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = FileArg_Text(argc, args, 0);
    std::optional<std::string> value;
    // An empty name is not looked up. An unset variable and an empty one both reach the script as
    // empty text.
    if (name != nullptr && name[0] != '\0') value = GetEnvUTF8(name);
    FileResult_SetText(result, value.value_or(std::string()));
}
