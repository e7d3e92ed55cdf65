/*
 * Builds the file group's part of the built-in registry by adding constant row tables and calling
 * the registrars of the handle, INI and JSON groups between them. A built-in's index follows from
 * everything registered before it, so both the rows within a table and the sequence of calls in
 * File_Register are fixed.
 */
#include "function/function_file.h"

#include "code/argument_check.h"
#include "code/script_error.h"
#include "function/function_file_handlers.h"
#include "function/function_http.h"
#include "function/function_ini.h"
#include "function/function_json.h"
#include "function/function_registry.h"
#include "io/file_handle.h"

namespace {

// The registration order is the table index compiled code calls: never reorder.
constexpr BuiltinRow kFileBuiltins[] = {
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
};

// The HTTP request built-ins.
constexpr BuiltinRow kHttpBuiltins[] = {
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1},
};

// Kept apart from the HTTP rows because the JSON block is registered between the two.
constexpr BuiltinRow kArchiveBuiltins[] = {
    {"zip_unzip", F_ZipUnzip, 2},
    {"load_csv", F_LoadCsv, 1},
};

}  // namespace

// Meant to run once per registry build, as each call adds its rows again.
void File_Register() {
    // Must stay first: one more row here or in kFileBuiltins would move every later INI, HTTP,
    // JSON and archive index up by one.
    FileHandle_Register();
    Function_AddRows(kFileBuiltins);
    IniFunctions_Register();              // ini_open_from_string ... ini_section_delete
    Function_AddRows(kHttpBuiltins);      // http_post_string ... http_set_request_crossorigin
    JsonFunctions_Register();             // json_encode ... json_parse
    Function_AddRows(kArchiveBuiltins);
}
