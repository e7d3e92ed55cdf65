// The file_text_* built-ins.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/file_handle_table.h"
#include "support/load_save.h"

// Implements the script's text file built-ins on top of the shared text handle table. Each open
// call looks for a free record, opens a file from memory, the save area or the bundle, and only
// then installs it, so a failed open uses up no handle and returns -1. Reads and writes look the
// handle up through RecordIn, which demands the matching state and otherwise raises a script
// error. Closing resets the record, and that alone makes the handle free again.
constexpr int TEXT_CLOSED = 0;
constexpr int TEXT_READING = 1;
constexpr int TEXT_WRITING = 2;

// The record of the first argument when it is in state, or null after message.
static TextFileRecord* RecordIn(int argc, RValue* args, int state, const char* message) {
    // A call without arguments yields handle 0, which fails the range test below and so ends in
    // the same error as a wrong or closed handle. Callers must stop on null, leaving their result
    // untouched.
    const int handle = FileHandle_Arg(argc, args, 0);
    if (handle >= 1 && handle < FILE_HANDLE_SLOTS) {
        TextFileRecord& record = FileHandle_TextTable()[handle];
        if (record.state == state && record.file != nullptr) return &record;
    }
    Runtime_ErrorText(message);
    return nullptr;
}

static TextFileRecord* Reading(int argc, RValue* args) {
    return RecordIn(argc, args, TEXT_READING, "File is not opened for reading.");
}

static TextFileRecord* Writing(int argc, RValue* args) {
    return RecordIn(argc, args, TEXT_WRITING, "File not opened for writing.");
}

// The lowest free handle, or 0 after "Cannot open another file (maximum exceeded).".
static int FreeHandle() {
    // Starts at 1 because record 0 is unused, which lets 0 mean failure. The search reserves
    // nothing: the record stays closed until Install fills it.
    for (int handle = 1; handle < FILE_HANDLE_SLOTS; ++handle)
        if (FileHandle_TextTable()[handle].state == TEXT_CLOSED) return handle;
    Runtime_Error("Cannot open another file (maximum exceeded).");
    return 0;
}

// Takes the handle for an opened file: its number as the result.
static void Install(RValue* result, int handle, std::string path, std::unique_ptr<LoadSaveFile> file,
                    int state) {
    TextFileRecord& record = FileHandle_TextTable()[handle];
    // The braces fill path, file and state in the order TextFileRecord declares them. The record
    // owns the open file from here on.
    record = TextFileRecord{std::move(path), std::move(file), state};
    Value_SetReal(result, handle);
}

static void F_FileTextOpenFromString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The result is -1 from the start, so each early return below already reports failure to the
    // script.
    Value_SetReal(result, -1);
    if (argc < 1 || Value_Kind(&args[0]) != VALUE_STRING) {
        OutputConsole_Printf("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int handle = FreeHandle();
    if (handle == 0) return;
    const CountedString* text = args[0].str;
    const size_t length = String_Length(text);
    // An empty string is opened as a null block of length 0, without reading its text pointer.
    std::unique_ptr<LoadSaveFile> file = LoadSave_FOpenMemory(length > 0 ? text->text : nullptr, length);
    if (file != nullptr) Install(result, handle, "FileFromString", std::move(file), TEXT_READING);
}

static void F_FileTextOpenRead(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    if (argc < 1) return;
    const char* name = Arg_GetString(args, 0);
    const int handle = FreeHandle();
    if (handle == 0) return;
    std::string path = FileHandle_ExistingPath(name);
    // An empty path means neither area has the file, so no open is tried and the message below
    // covers both failures.
    std::unique_ptr<LoadSaveFile> file = path.empty() ? nullptr : LoadSave_FOpen(path.c_str(), "rt");
    if (file == nullptr) {
        OutputConsole_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    Install(result, handle, std::move(path), std::move(file), TEXT_READING);
}

// Opens name in the save area for writing ("w" empties it, "a+" keeps it).
static void OpenForWriting(RValue* result, int argc, RValue* args, bool append) {
    Value_SetReal(result, -1);
    if (argc < 1) return;
    const char* name = Arg_GetString(args, 0);
    // The handle is looked for before the disk is touched, so a full table neither empties an
    // existing file nor creates a folder.
    const int handle = FreeHandle();
    if (handle == 0) return;
    std::string path = FileHandle_SavePath(name);
    if (path.empty()) return;  // refused: the resolver has said why
    // Both tests matter: a file already in the save area must not be overwritten by the bundle's
    // copy, and without the copy "a+" would start from an empty file. This has to happen before
    // the open below.
    if (append && !LoadSave_SaveFileExists(name) && LoadSave_FileExists(name)) {
        // Appending to a bundle file starts from a copy of it in the save area.
        int32_t size = 0;
        LoadSaveBlock original = LoadSave_ReadBundleFile(name, &size);
        if (original != nullptr) (void)LoadSave_WriteSaveFile(name, original.get(), size);
    }
    (void)File_CreateFolderFor(path.c_str());
    // The folder for the path is requested first, since opening for writing creates a file but not
    // its directories. When the open fails the result stays -1 and the handle stays free.
    std::unique_ptr<LoadSaveFile> file = LoadSave_FOpen(path.c_str(), append ? "a+" : "w");
    if (file != nullptr) Install(result, handle, std::move(path), std::move(file), TEXT_WRITING);
}

static void F_FileTextOpenWrite(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    OpenForWriting(result, argc, args, false);
}

static void F_FileTextOpenAppend(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    OpenForWriting(result, argc, args, true);
}

static void F_FileTextClose(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int handle = FileHandle_Arg(argc, args, 0);
    // A number outside the table is a script error, whereas closing a valid handle that is already
    // closed does nothing.
    if (handle < 1 || handle >= FILE_HANDLE_SLOTS) {
        Runtime_Error("Trying to close text file that has not been opened.");
        return;
    }
    TextFileRecord& record = FileHandle_TextTable()[handle];
    if (record.state == TEXT_CLOSED) return;
    (void)LoadSave_FClose(std::move(record.file));
    // The file has been moved out above; assigning a fresh record clears the path and sets the
    // state to 0, so FreeHandle can give the number out again.
    record = TextFileRecord{};
}

static void F_FileTextReadString(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TextFileRecord* record = Reading(argc, args);
    if (record == nullptr) return;
    std::string text;
    // With "ab", a line end and "cd", the first call gives "ab" and further calls give an empty
    // string until file_text_readln moves past the line end.
    while (true) {
        const int c = LoadSave_FGetC(*record->file);
        if (c < 0) break;
        if (c == '\r' || c == '\n') {
            (void)LoadSave_FSeek(*record->file, -1, 1);  // the line end stays unread
            break;
        }
        text += static_cast<char>(c);
    }
    Value_SetString(result, text.c_str());
}

static void F_FileTextReadReal(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TextFileRecord* record = Reading(argc, args);
    if (record == nullptr) return;
    // Starts at 0 so that the script gets 0 if the reader stores no number.
    double value = 0.0;
    (void)LoadSave_ReadReal(*record->file, &value);
    Value_SetReal(result, value);
}

static void F_FileTextReadln(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TextFileRecord* record = Reading(argc, args);
    if (record == nullptr) return;
    std::string_view line = LoadSave_FGetLine(*record->file);
    line = line.substr(0, line.find('\0'));  // a NUL ends a script string's text
    // Copied once, straight into the string's own block: a cache file is one long line.
    if (char* text = String_AllocText(line.size())) {
        // An empty view may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (!line.empty()) std::memcpy(text, line.data(), line.size());
        Value_SetStringTakeText(result, text, static_cast<int32_t>(line.size()));
        return;
    }
    // Reached when no block could be had for the text; the temporary string supplies the
    // terminator that a view lacks.
    Value_SetString(result, std::string(line).c_str());
}

static void F_FileTextEof(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // For a handle not open for reading, the error has been raised and the result is left unset.
    if (TextFileRecord* record = Reading(argc, args))
        Value_SetReal(result, LoadSave_FEOF(*record->file) ? 1 : 0);
}

static void F_FileTextEoln(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (TextFileRecord* record = Reading(argc, args))
        Value_SetReal(result, LoadSave_IsEOLN(*record->file) ? 1 : 0);
}

static void F_FileTextWriteString(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TextFileRecord* record = Writing(argc, args);
    // The handle is checked before the argument count, so a bad handle is reported even when the
    // text is missing.
    if (record == nullptr || argc < 2) return;
    (void)LoadSave_FPuts(*record->file, Arg_GetString(args, 1));
}

static void F_FileTextWriteReal(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    TextFileRecord* record = Writing(argc, args);
    if (record == nullptr || argc < 2) return;
    char text[64];  // "%g" gives at most 13 characters for any double
    // Keeps six significant digits and adds a space to part neighbouring numbers: 1234567 is
    // written as "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
    (void)LoadSave_FPuts(*record->file, text);
}

static void F_FileTextWriteln(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (TextFileRecord* record = Writing(argc, args)) (void)LoadSave_FPuts(*record->file, "\r\n");
}

void FileHandle_RegisterText() {
    // The last number matches the arguments a built-in reads: a name, text or handle, plus the
    // value for the two writers that take one.
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1);
    Function_Add("file_text_close", F_FileTextClose, 1);
    Function_Add("file_text_read_string", F_FileTextReadString, 1);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1);
    Function_Add("file_text_readln", F_FileTextReadln, 1);
    Function_Add("file_text_eof", F_FileTextEof, 1);
    Function_Add("file_text_eoln", F_FileTextEoln, 1);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2);
    Function_Add("file_text_writeln", F_FileTextWriteln, 1);
}
