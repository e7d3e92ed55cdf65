// The file_bin_* built-ins.
#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/file_handle_table.h"
#include "support/load_save.h"

// The open record of a handle, or null (the caller raises its own message).
static BinaryFileRecord* OpenRecord(int handle) {
    // The handle comes straight from a script, so its range is checked before it indexes the
    // table: 0 and 32 both give null.
    if (handle < 1 || handle >= FILE_HANDLE_SLOTS) return nullptr;
    BinaryFileRecord& record = FileHandle_BinaryTable()[handle];
    return record.inUse && record.file != nullptr ? &record : nullptr;
}

// The open record of the first argument, or null after "File is not opened.".
static BinaryFileRecord* RecordOrError(int argc, RValue* args) {
    BinaryFileRecord* record = OpenRecord(FileHandle_Arg(argc, args, 0));
    if (record == nullptr) Runtime_Error("File is not opened.");
    return record;
}

// The lowest free handle, or 0 after "Cannot open another file (maximum exceeded).".
static int FreeHandle() {
    // The slot is only found here, not claimed. F_FileBinOpen sets inUse once the file is open, so
    // a failed open leaves the slot free.
    for (int handle = 1; handle < FILE_HANDLE_SLOTS; ++handle)
        if (!FileHandle_BinaryTable()[handle].inUse) return handle;
    Runtime_Error("Cannot open another file (maximum exceeded).");
    return 0;
}

static void F_FileBinOpen(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Set to -1 up front, so every early return below reports failure; the handle replaces it only
    // at the very end.
    Value_SetReal(result, -1);
    if (argc < 2) return;
    const char* name = Arg_GetString(args, 0);
    const int32_t requested = Arg_GetInt32(args, 1);
    // Looked up before any file is touched, so a full table neither opens a file nor creates a
    // folder.
    const int handle = FreeHandle();
    if (handle == 0) return;
    // 0 reads and 1 writes; any other number, such as 7 or -1, becomes 2, reading and writing.
    const int mode = requested == 0 ? 0 : requested == 1 ? 1 : 2;
    std::string path = FileHandle_ExistingPath(name);
    // A name found in neither area gets its save area path, which lets the writing modes create a
    // new file there.
    if (path.empty()) path = FileHandle_SavePath(name);
    std::unique_ptr<LoadSaveFile> file;
    // A refused name fails the open: it never becomes an empty path that seems to work.
    if (!path.empty()) {
        // Folders are made only for the writing modes, so a failed read leaves no empty folders
        // behind.
        if (mode != 0) (void)File_CreateFolderFor(path.c_str());
        file = LoadSave_FOpen(path.c_str(), mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    }
    if (file == nullptr) {
        OutputConsole_Printf("Error opening binary file %s\n", name);
        return;
    }
    BinaryFileRecord& record = FileHandle_BinaryTable()[handle];
    // The path is stored with the file because F_FileBinRewrite opens the file again by it.
    record = BinaryFileRecord{std::move(path), mode, std::move(file), true};
    Value_SetReal(result, handle);
}

static void F_FileBinRewrite(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    BinaryFileRecord* record = OpenRecord(FileHandle_Arg(argc, args, 0));
    if (record == nullptr) {
        Runtime_Error("Trying to rewrite unopened file.");
        return;
    }
    (void)LoadSave_FClose(std::move(record->file));
    record->file = LoadSave_FOpen(record->path.c_str(), "wb+");
    // The handle is write-only from here on, whatever mode it was opened with: F_FileBinReadByte
    // refuses mode 1, and F_FileBinWriteByte now accepts a handle that was opened for reading.
    record->mode = 1;
    // When the file cannot be opened again the slot is emptied, so the handle stops being valid
    // and FreeHandle may give it out anew.
    if (record->file == nullptr) *record = BinaryFileRecord{};
}

static void F_FileBinClose(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int handle = FileHandle_Arg(argc, args, 0);
    // Closing resets the record, so a second close of the same handle finds nothing open and
    // raises the error below, unless the slot has been reused.
    BinaryFileRecord* record = OpenRecord(handle);
    if (record == nullptr) {
        Runtime_Error("Trying to close unopened file.");
        return;
    }
    (void)LoadSave_FClose(std::move(record->file));
    *record = BinaryFileRecord{};
}

static void F_FileBinPosition(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (BinaryFileRecord* record = RecordOrError(argc, args))
        Value_SetReal(result, static_cast<double>(LoadSave_FTell(*record->file)));
}

static void F_FileBinSize(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    BinaryFileRecord* record = RecordOrError(argc, args);
    if (record == nullptr) return;
    const int64_t previous = LoadSave_FTell(*record->file);
    // The position reached by seeking to the end (origin 2) is the size. The old position is then
    // restored, so asking for the size of a 100-byte file at position 10 leaves the script at 10.
    const int64_t size = LoadSave_FSeek(*record->file, 0, 2);
    (void)LoadSave_FSeek(*record->file, previous, 0);
    Value_SetReal(result, static_cast<double>(size));
}

static void F_FileBinSeek(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    BinaryFileRecord* record = RecordOrError(argc, args);
    // Without a second argument the position stays where it was; otherwise it counts from the
    // start of the file.
    if (record == nullptr || argc < 2) return;
    (void)LoadSave_FSeek(*record->file, Arg_GetNumber(args, 1), 0);
}

static void F_FileBinReadByte(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    BinaryFileRecord* record = RecordOrError(argc, args);
    if (record == nullptr) return;
    // Modes 0 and 2 go on to the end-of-file test, which has to come before the read.
    if (record->mode == 1 || LoadSave_FEOF(*record->file)) {
        Runtime_Error("Error reading byte.");
        return;
    }
    Value_SetReal(result, LoadSave_FGetC(*record->file));
}

static void F_FileBinWriteByte(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    BinaryFileRecord* record = RecordOrError(argc, args);
    // Unlike a read in mode 1, a write to a handle opened for reading is ignored without an error.
    if (record == nullptr || argc < 2 || record->mode == 0) return;
    // Only the low eight bits are written: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
    const unsigned char byte = static_cast<unsigned char>(Arg_GetNumber(args, 1) & 0xFF);
    (void)LoadSave_FWrite(*record->file, &byte, 1, 1);
}

void FileHandle_RegisterBinary() {
    // The last value of each call matches the number of arguments its handler uses. Keep the order
    // of the calls, as the built-ins are registered in their table order.
    Function_Add("file_bin_open", F_FileBinOpen, 2);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1);
    Function_Add("file_bin_close", F_FileBinClose, 1);
    Function_Add("file_bin_position", F_FileBinPosition, 1);
    Function_Add("file_bin_size", F_FileBinSize, 1);
    Function_Add("file_bin_seek", F_FileBinSeek, 2);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2);
}
