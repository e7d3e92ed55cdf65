#include <string>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_file_handlers.h"
#include "function/function_file_support.h"
#include "host/filesystem.h"
#include "io/csv_load.h"
#include "io/zip_unzip.h"
#include "support/load_save.h"

// The archive's path: the save-area path when the save area has it, else the bundle path
// when the bundle has it, else the save-area path (which then fails to open).
static std::string ArchivePath(const char* name) {
    const std::string existing = FilePath_Existing(name);
    return existing.empty() ? FilePath_Save(name) : existing;
}

// The target folder resolved into the save area and made there (beneath its root, so a
// link cannot take it outside); empty when refused or it cannot be made.
static std::string TargetFolder(const char* name) {
    const std::string path = FilePath_Save(name);
    if (path.empty()) return {};
    const FileRootedPath rooted = FilePath_Rooted(path);
    if (!Host_MakeDirectoriesBeneath(rooted.root.c_str(), rooted.relative.c_str())) return {};
    return path;
}

void F_ZipUnzip(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* archiveName = FileArg_Text(argc, args, 0);
    const char* folderName = FileArg_Text(argc, args, 1);
    const std::string archive = archiveName != nullptr ? ArchivePath(archiveName) : std::string();
    if (archive.empty()) {
        // Refused by the sandbox: reported as an archive that cannot be opened.
        OutputConsole_Printf("Unable to open %s for decompression\n",
                             archiveName != nullptr ? archiveName : "");
        FileResult_SetReal(result, 0);
        return;
    }
    const std::string folder = TargetFolder(folderName);
    const int32_t count = ZipFile_Unzip(archive.c_str(), folder.empty() ? nullptr : folder.c_str());
    FileResult_SetReal(result, count);
}

void F_LoadCsv(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (argc < 1 || Value_Kind(&args[0]) != VALUE_STRING) {
        Runtime_Error("load_csv - parameter should be a filename");
        return;
    }
    const char* name = args[0].str != nullptr && args[0].str->text != nullptr ? args[0].str->text : "";
    FileResult_SetReal(result, Csv_LoadFile(name));
}
