// The handlers of the file group's own built-ins (registered by File_Register in
// function_file.cpp in their fixed order). Main thread only.
#pragma once

#include "code/object.h"

#define FILE_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// Whole files and folders (function_file_ops.cpp).
FILE_HANDLER(F_FileExists);
FILE_HANDLER(F_FileDelete);
FILE_HANDLER(F_FileRename);
FILE_HANDLER(F_FileCopy);
FILE_HANDLER(F_DirectoryExists);
FILE_HANDLER(F_DirectoryCreate);
FILE_HANDLER(F_DirectoryDestroy);
FILE_HANDLER(F_FileAttributes);

// The file search (function_file_find.cpp).
FILE_HANDLER(F_FileFindFirst);
FILE_HANDLER(F_FileFindNext);
FILE_HANDLER(F_FileFindClose);

// File names, the command line and the environment (function_file_names.cpp).
FILE_HANDLER(F_FilenameName);
FILE_HANDLER(F_FilenamePath);
FILE_HANDLER(F_FilenameDir);
FILE_HANDLER(F_FilenameDrive);
FILE_HANDLER(F_FilenameExt);
FILE_HANDLER(F_FilenameChangeExt);
FILE_HANDLER(F_ParameterCount);
FILE_HANDLER(F_ParameterString);
FILE_HANDLER(F_EnvironmentGetVariable);

// Archives and tables (function_file_archive.cpp).
FILE_HANDLER(F_ZipUnzip);
FILE_HANDLER(F_LoadCsv);

#undef FILE_HANDLER
