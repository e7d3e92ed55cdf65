/*
 * Owns the single loader state of the run, through which the passes and chunk readers share what
 * they have found. An image enters either as a byte vector or as the file reader's block, and
 * adopting one wipes all that was recorded about the previous image except the path. The readers
 * then fill the tables, and the accessors here expose them to the rest of the program. Pointers
 * into the image end when another image is adopted or the loader shuts down.
 */
#include "loader/loader_state.h"

#include "code/console.h"
#include "code/vm_run.h"
#include "loader/code_chunk.h"
#include "loader/debug_side_file.h"
#include "loader/loader_internal.h"

LoaderState& Loader_State() {
    // Constructed on the first call, so it is ready even if another unit's static initialisation
    // asks for it.
    static LoaderState state;
    return state;
}

OccurrenceArea Loader_BytecodeArea(uint8_t* image) {
    const LoaderState& s = Loader_State();
    // Built from the code payload bounds and entry offsets in the state, so those have to be
    // recorded before the area is asked for.
    return CODE_BytecodeArea(image, s.codePayloadOffset, s.codePayloadSize, s.newLayout, s.codeOffsets);
}

void Loader_ForgetTables() {
    // The interpreter's string constants point into the tables.
    VM_SetStrings({});
    LoaderState& s = Loader_State();
    // What must survive is moved out, the whole state is replaced, and the saved parts are put
    // back. A field added to LoaderState is therefore reset by default; one that belongs to the
    // image must be saved here as well.
    std::vector<uint8_t> storage = std::move(s.storage);
    LoadSaveBlock block = std::move(s.block);
    uint8_t* image = s.image;
    const size_t size = s.size;
    std::string path = std::move(s.path);
    s = LoaderState{};
    s.storage = std::move(storage);
    s.block = std::move(block);
    // Moving a vector hands over its buffer without copying, so the plain pointer saved above
    // still points at the image.
    s.image = image;
    s.size = size;
    s.path = std::move(path);
}

bool Loader_Refuse(const std::string& message) {
    LoaderState& s = Loader_State();
    // The first message wins and later ones are only logged. If the full pass met an unknown chunk
    // and then a damaged one, Loader_GetError still reports the unknown chunk.
    if (s.error.empty()) s.error = message;
    DebugConsole_Printf("%s\n", message.c_str());
    return false;
}

bool Loader_RefuseDamaged(const std::string& detail) {
    return Loader_Refuse("damaged data file: " + detail);
}

uint8_t* Loader_AdoptImage(std::vector<uint8_t> bytes) {
    LoaderState& s = Loader_State();
    // The path is carried over the reset, so it may be set before or after the image is adopted.
    std::string path = std::move(s.path);
    s = LoaderState{};
    s.path = std::move(path);
    // Taken before the NUL is added, so size counts the file's bytes alone.
    s.size = bytes.size();
    s.storage = std::move(bytes);
    s.storage.push_back(0);
    // Must follow push_back, which may move the bytes to a new buffer.
    s.image = s.storage.data();
    return s.image;
}

uint8_t* Loader_AdoptBlock(LoadSaveBlock block, size_t size) {
    LoaderState& s = Loader_State();
    std::string path = std::move(s.path);
    s = LoaderState{};
    s.path = std::move(path);
    s.block = std::move(block);
    s.image = reinterpret_cast<uint8_t*>(s.block.get());
    // A null block gets size 0 whatever the caller passed, so no span claims bytes behind a null
    // pointer.
    s.size = s.image != nullptr ? size : 0;
    return s.image;
}

void Loader_SetPath(std::string path) {
    Loader_State().path = std::move(path);
}

const uint8_t* Loader_GetImageStart() {
    return Loader_State().image;
}

uint8_t* Loader_GetWritableImage() {
    return Loader_State().image;
}

const uint8_t* Loader_GetImageEnd() {
    const LoaderState& s = Loader_State();
    // One past the last file byte; the NUL added by Loader_AdoptImage is not counted.
    return s.image != nullptr ? s.image + s.size : nullptr;
}

size_t Loader_GetImageSize() {
    return Loader_State().size;
}

ImageSpan Loader_GetImage() {
    return ImageSpan{Loader_State().image, Loader_State().size};
}

bool Loader_IsInImage(const void* pointer) {
    const auto* p = static_cast<const uint8_t*>(pointer);
    const LoaderState& s = Loader_State();
    // Compared as addresses: pointers into different objects have no ordering in C++.
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto start = reinterpret_cast<uintptr_t>(s.image);
    // address >= start is tested first so the subtraction cannot wrap, and no end address is
    // computed that might overflow. With start 1000 and size 100, 1099 is inside and 1100 is not.
    return s.image != nullptr && address >= start && address - start < s.size;
}

const std::string& Loader_GetPath() {
    return Loader_State().path;
}

int32_t Loader_GetFormatVersion() {
    return Loader_State().formatVersion;
}

bool Loader_IsNewLayout() {
    return Loader_State().newLayout;
}

bool Loader_HasCodeChunk() {
    return Loader_State().hasCodeChunk;
}

uint32_t Loader_GetStringCount() {
    return static_cast<uint32_t>(Loader_State().stringOffsets.size());
}

// A record is a length word followed by the text, so a record at offset 500 has its text at 504.
// The pointer goes straight into the image; nothing is copied.
const char* Loader_GetString(uint32_t index) {
    const LoaderState& s = Loader_State();
    if (index >= s.stringOffsets.size()) return nullptr;
    // Every record was checked by the STRG reader: length word, bytes and the NUL.
    return reinterpret_cast<const char*>(s.image + s.stringOffsets[index] + 4);
}

uint32_t Loader_GetCodeEntryCount() {
    return static_cast<uint32_t>(Loader_State().codeOffsets.size());
}

uint32_t Loader_GetCodeEntryOffset(uint32_t index) {
    const LoaderState& s = Loader_State();
    return index < s.codeOffsets.size() ? s.codeOffsets[index] : 0;
}

bool Loader_GetCodeEntry(uint32_t index, CodeEntryView* out) {
    // *out is left untouched when the answer is false, so callers must test the result before
    // using it.
    const LoaderState& s = Loader_State();
    // Only bytecode that passed the load check is handed out to run.
    if (!s.bytecodeChecked || index >= s.codeOffsets.size() || index >= s.codeLengths.size()) return false;
    *out = CODE_ReadEntry(ImageSpan{s.image, s.size}, s.codeOffsets[index], s.codeLengths[index], s.newLayout);
    // The view was built with the length the first pass checked, kept in codeLengths under the
    // same index as the offset.
    return true;
}

const std::vector<int32_t>& Loader_GetGlobalScripts() {
    // This refers to the live list, which LoadGameData empties at its start and fills again; a
    // caller that needs the old contents across a pass must copy them.
    return Loader_State().globalScripts;
}

const std::vector<int32_t>& Loader_GetGameEndScripts() {
    return Loader_State().gameEndScripts;
}

const std::vector<const char*>& Loader_GetFeatureNames() {
    return Loader_State().featureNames;
}

size_t Loader_GetTexturePagePayload() {
    return Loader_State().texturePagePayload;
}

const std::vector<uint32_t>& Loader_GetTexturePageEntries() {
    return Loader_State().texturePageEntries;
}

const std::vector<int32_t>& Loader_GetTextureIds() {
    return Loader_State().textureIds;
}

const std::string& Loader_GetError() {
    // Empty when nothing was recorded; LoadGameData clears it before it starts its checks.
    return Loader_State().error;
}

void Loader_Shutdown() {
    // The interpreter lets go of its string constants before the tables they point into are freed.
    // Unlike Loader_ForgetTables, the next step drops the image and the path too.
    VM_SetStrings({});
    Loader_State() = LoaderState{};
    DebugSideFile_Free();
}
