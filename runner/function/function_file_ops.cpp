#include <cstdio>
#include <memory>
#include <vector>

#include "code/argument_check.h"
#include "code/console.h"
#include "function/function_file_handlers.h"
#include "function/function_file_support.h"
#include "host/filesystem.h"
#include "support/load_save.h"

// file_copy moves the bytes in pieces of this size.
constexpr size_t COPY_PIECE_BYTES = 4096;

// The attribute bits a script may see (the volume bit 8 never).
constexpr int VISIBLE_ATTRIBUTES = HOST_ATTRIBUTE_READONLY | HOST_ATTRIBUTE_HIDDEN | HOST_ATTRIBUTE_SYSTEM |
                                   HOST_ATTRIBUTE_DIRECTORY | HOST_ATTRIBUTE_ARCHIVE;

namespace {
// Closes a C stream when it goes out of scope.
struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;
}  // namespace

void F_FileExists(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = FileArg_Text(argc, args, 0);
    const bool found = name != nullptr && (LoadSave_FileExists(name) || LoadSave_SaveFileExists(name));
    FileResult_SetReal(result, found ? 1 : 0);
}

void F_FileDelete(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = FileArg_Text(argc, args, 0);
    // Only the save area is ever changed: bundle files stay.
    const bool deleted = name != nullptr && LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name);
    FileResult_SetReal(result, deleted ? 1 : 0);
}

void F_FileRename(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* oldName = FileArg_Text(argc, args, 0);
    const char* newName = FileArg_Text(argc, args, 1);
    // Without the old file in the save area there is no result (undefined stays).
    if (oldName == nullptr || newName == nullptr || !LoadSave_SaveFileExists(oldName)) return;
    const FileRootedPath from = FilePath_Rooted(FilePath_Save(oldName));
    const std::string newPath = FilePath_Save(newName);
    const FileRootedPath to = FilePath_Rooted(newPath);
    // Both ends must lie beneath the same root, so the rename is made beneath it.
    const bool renamed =
        !newPath.empty() && from.root == to.root && !from.relative.empty() && !to.relative.empty() &&
        Host_RenameBeneath(from.root.c_str(), from.relative.c_str(), to.relative.c_str()) == 0;
    FileResult_SetReal(result, renamed ? 1 : 0);
}

// Copies the open source into the destination in pieces; false on a read or write error.
static bool CopyStream(FILE* source, FILE* destination) {
    std::vector<char> piece(COPY_PIECE_BYTES);
    while (true) {
        const size_t read = std::fread(piece.data(), 1, piece.size(), source);
        if (read > 0 && std::fwrite(piece.data(), 1, read, destination) != read) return false;
        if (read < piece.size()) return std::ferror(source) == 0;
    }
}

// file_copy's work: 0 on success, -1 on failure (with its console line).
static int CopyFile(const char* sourceName, const char* destinationName) {
    const std::string sourcePath = FilePath_Existing(sourceName);
    const std::string destinationPath = FilePath_Save(destinationName);
    // A file copied onto itself is already there; opening it for writing would empty it.
    if (!sourcePath.empty() && sourcePath == destinationPath) return 0;
    Stream source(sourcePath.empty() ? nullptr : LoadSave_OpenFile(sourcePath.c_str(), "rb"));
    LoadSaveBlock whole;
    int32_t wholeSize = 0;
    if (source == nullptr) {
        whole = LoadSave_ReadBundleFile(sourceName, &wholeSize);
        if (whole == nullptr) {
            OutputConsole_Printf("Unable to open source file %s\n", sourceName);
            return -1;
        }
    }
    Stream destination(destinationPath.empty() ? nullptr : LoadSave_OpenFile(destinationPath.c_str(), "wb"));
    if (destination == nullptr) {
        OutputConsole_Printf("Unable to open destination file %s\n", destinationName);
        return -1;
    }
    const bool copied = source != nullptr ? CopyStream(source.get(), destination.get())
                                          : std::fwrite(whole.get(), 1, static_cast<size_t>(wholeSize),
                                                        destination.get()) == static_cast<size_t>(wholeSize);
    // A failed close can lose buffered bytes: it counts as a failed copy.
    const bool closed = std::fclose(destination.release()) == 0;
    return copied && closed ? 0 : -1;
}

void F_FileCopy(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* sourceName = FileArg_Text(argc, args, 0);
    const char* destinationName = FileArg_Text(argc, args, 1);
    if (sourceName == nullptr || destinationName == nullptr) {
        FileResult_SetReal(result, -1);
        return;
    }
    FileResult_SetReal(result, CopyFile(sourceName, destinationName));
}

// True when the resolved path is a directory (worked on beneath its root).
static bool IsDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    const FileRootedPath rooted = FilePath_Rooted(path);
    return Host_IsDirectoryBeneath(rooted.root.c_str(), rooted.relative.c_str());
}

void F_DirectoryExists(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = FileArg_Text(argc, args, 0);
    const bool found =
        name != nullptr && (IsDirectoryPath(FilePath_Save(name)) || IsDirectoryPath(FilePath_Bundle(name)));
    FileResult_SetReal(result, found ? 1 : 0);
}

void F_DirectoryCreate(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string path = FilePath_Save(FileArg_Text(argc, args, 0));
    bool made = false;
    if (!path.empty()) {
        const FileRootedPath rooted = FilePath_Rooted(path);
        made = Host_MakeDirectoriesBeneath(rooted.root.c_str(), rooted.relative.c_str());
    }
    FileResult_SetReal(result, made ? 1 : 0);
}

void F_DirectoryDestroy(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string path = FilePath_Save(FileArg_Text(argc, args, 0));
    if (path.empty()) return;
    const FileRootedPath rooted = FilePath_Rooted(path);
    // Only folders strictly inside the save area: never the save area itself, and never a
    // folder an allow list or the switched-off sandbox lets a name reach elsewhere.
    if (!rooted.inSaveArea || rooted.relative.empty()) return;
    (void)Host_DeleteTreeBeneath(rooted.root.c_str(), rooted.relative.c_str());
}

// The visible attribute bits of a resolved path, or -1 when nothing is there.
static int AttributesOf(const std::string& path) {
    if (path.empty()) return -1;
    const FileRootedPath rooted = FilePath_Rooted(path);
    if (rooted.relative.empty()) return -1;
    const int attributes = Host_AttributesBeneath(rooted.root.c_str(), rooted.relative.c_str());
    return attributes < 0 ? -1 : attributes & VISIBLE_ATTRIBUTES;
}

void F_FileAttributes(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = FileArg_Text(argc, args, 0);
    const int asked = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    int attributes = name != nullptr ? AttributesOf(FilePath_Save(name)) : -1;
    if (attributes < 0 && name != nullptr) attributes = AttributesOf(FilePath_Bundle(name));
    FileResult_SetReal(result, attributes > 0 && (attributes & asked) != 0 ? 1 : 0);
}
