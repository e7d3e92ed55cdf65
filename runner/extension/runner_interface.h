// QBRunnerInterface: the table of runner services handed to every native extension
// library through its initialisation export, as (address of the table, 792). It is a
// binary interface: 99 pointer-sized entries whose order, count and C calling convention
// are fixed, because libraries index it by position. Entry 31 is null; entries 54 and 55
// are addresses of runner variables.
//
// Entries may be called from a library's own threads; only the ones whose services are
// thread-safe may be: the async posts, the buffer copies (entries 51 and 52, under the
// frame lock), the data-structure entries (under "DsMutex"), the mutexes and the clock.
#pragma once

#include <cstddef>
#include <cstdint>

// The table passes these types by pointer alone, so forward declarations are enough and the header
// pulls in no other runner header.
struct RValue;
struct QBObjectBase;
struct Mutex;

// HTTP response handler: (request, user data, out map index) -> async event kind.
using RunnerHttpResponse = int32_t (*)(void* request, void* userData, int32_t* mapIndex);
// HTTP clean-up handler: (request).
using RunnerHttpCleanup = void (*)(void* request);

// RunnerInterface_Fill assigns the entries in three runs: 0 to 32, 33 to 66 and 67 to 98. The
// members have no default values and RunnerInterface_AsyncCallbacks fills an uninitialised local
// table, so an entry left out of those runs would hold garbage.
struct QBRunnerInterface {
    // Formats into a 1024-byte array, so text past 1023 characters is cut off; a null format
    // prints an empty text. The finished text goes out through "%s", so a percent sign in it is
    // not read as a format again.
    void (*debugPrint)(const char* format, ...);                                                      // 0
    // Builds the text in a std::string, so the 1023-character cut of entry 0 does not apply here.
    void (*releasePrint)(const char* format, ...);                                                    // 1
    // Shows one OK button under the caption set with RunnerInterface_SetGameName; a null text is
    // shown as an empty one.
    int32_t (*messageBox)(const char* text);                                                          // 2
    // Formats like entry 0, with the same cut at 1023 characters and an empty text for a null
    // format, then raises the result as a runtime error.
    void (*runtimeError)(const char* format, ...);                                                    // 3
    void* (*codeAlloc)(size_t size);                                                                  // 4
    void* (*codeRealloc)(void* block, size_t size);                                                   // 5
    // Blocks from the runner, such as the copy made by entry 51, must come back here and not go to
    // the library's own free, because the two may use different heaps.
    void (*codeFree)(void* block);                                                                    // 6
    char* (*codeStrDup)(const char* text);                                                            // 7
    bool (*argBool)(const RValue* args, int index);                                                   // 8
    float (*argFloat)(const RValue* args, int index);                                                 // 9
    double (*argReal)(const RValue* args, int index);                                                 // 10
    int32_t (*argInt32)(const RValue* args, int index);                                               // 11
    uint32_t (*argUInt32)(const RValue* args, int index);                                             // 12
    int64_t (*argInt64)(const RValue* args, int index);                                               // 13
    void* (*argPointer)(const RValue* args, int index);                                               // 14
    int64_t (*argPtrOrNumber)(const RValue* args, int index);                                         // 15
    const char* (*argString)(const RValue* args, int index);                                          // 16
    bool (*valueBool)(const RValue* value);                                                           // 17
    double (*valueReal)(const RValue* value);                                                         // 18
    void* (*valuePointer)(const RValue* value);                                                       // 19
    int64_t (*valueInt64)(const RValue* value);                                                       // 20
    int32_t (*valueInt32)(const RValue* value);                                                       // 21
    uint32_t (*valueHash)(const RValue* value);                                                       // 22
    void (*arraySetElement)(RValue* array, const RValue* value, QBObjectBase* owner, int32_t index);  // 23
    bool (*arrayAccessElement)(RValue* result, RValue* array, QBObjectBase* owner, int32_t index, bool write,
                               bool grow);                                          // 24
    // Does nothing when either pointer is null.
    void (*valueCopy)(RValue* destination, const RValue* source);                   // 25
    uint32_t (*valueKind)(const RValue* value);                                     // 26
    void (*valueSetUndefined)(RValue* value);                                       // 27
    void (*valueSetString)(RValue* value, const char* text);                        // 28
    void (*valueMakeRealArray)(RValue* value, int32_t count, const double* reals);  // 29
    int32_t (*scriptFind)(const char* name);                                        // 30
    // Holds the position, so that functionFind stays at 32 and the later entries keep their
    // numbers.
    void* none;                                                                     // 31
    bool (*functionFind)(const char* name, int32_t* index);                         // 32
    void (*httpGet)(const char* url, int32_t unused, RunnerHttpResponse response, RunnerHttpCleanup cleanup,
                    void* userData);  // 33
    void (*httpPostString)(const char* url, const char* text, RunnerHttpResponse response,
                           RunnerHttpCleanup cleanup, void* userData);  // 34
    void (*httpRequest)(const char* url, const char* method, const char* headers, const char* body,
                        RunnerHttpResponse response, RunnerHttpCleanup cleanup, void* userData,
                        int32_t value);                                                                // 35
    // Has the shape of RunnerHttpResponse, as entry 37 has that of RunnerHttpCleanup, so the two
    // can be passed to entries 33 to 35 as handlers. The request is cast to the runner's own HTTP
    // request type without a check, so nothing else may be passed.
    int32_t (*spriteDownloadResponse)(void* request, void* userData, int32_t* mapIndex);               // 36
    void (*spriteDownloadCleanup)(void* request);                                                      // 37
    // The four numbers are, in order, the x origin, the y origin, the frame count and the flags.
    void* (*spriteReserveDownload)(int32_t* spriteIndex, int32_t a, int32_t b, int32_t c, int32_t d);  // 38
    int64_t (*timingClock)();                                                                          // 39
    void (*timingSleep)(int64_t micros, bool precise);                                                 // 40
    // The mutex is allocated by the runner and belongs to the library until it is handed to entry
    // 42.
    Mutex* (*mutexCreate)(const char* name);                                                           // 41
    // Closes the mutex first and then frees its memory, so the pointer is dead afterwards. Null is
    // ignored here and in entries 43 and 44.
    void (*mutexDestroy)(Mutex* mutex);                                                                // 42
    void (*mutexLock)(Mutex* mutex);                                                                   // 43
    void (*mutexUnlock)(Mutex* mutex);                                                                 // 44
    void (*asyncPost)(int32_t map, int32_t eventKind);                                                 // 45
    void (*asyncPostWithBuffer)(int32_t map, int32_t eventKind, int32_t buffer);                       // 46
    int32_t (*dsMapCreate)(int32_t count, ...);                                                        // 47
    void (*dsMapAddReal)(int32_t map, const char* key, double value);                                  // 48
    void (*dsMapAddString)(int32_t map, const char* key, const char* value);                           // 49
    // The result tells whether the number was added: a null key, a missing map or a key already
    // present gives false.
    bool (*dsMapAddInt64)(int32_t map, const char* key, int64_t value);                                // 50
    // The used count is clamped to the buffer's size, so a count of 300 in a 256-byte buffer
    // copies 256 bytes. The outputs are written only on success, so after false they still hold
    // what the caller put there.
    bool (*bufferCopyOut)(int32_t buffer, void** block, int32_t* size);                                // 51
    // wrap and grow are integers, and any value other than 0 means yes. The service takes them in
    // the opposite order, grow before wrap, so the wrapper swaps them.
    int32_t (*bufferCopyIn)(int32_t buffer, int32_t offset, const void* data, int32_t size, int32_t wrap,
                            int32_t grow);                                               // 52
    int32_t (*bufferCreate)(int32_t size, int32_t type, int32_t alignment);              // 53
    int32_t* userVariable;                                                               // 54
    int32_t* asyncRequestId;                                                             // 55
    int32_t (*dsListCreate)();                                                           // 56
    // Once added, the list is destroyed along with the map. If the key is taken or the map is
    // missing, nothing is added and no result says so; the list then still has no owner.
    void (*dsMapAddList)(int32_t map, const char* key, int32_t list);                    // 57
    void (*dsListAddMap)(int32_t list, int32_t map);                                     // 58
    void (*dsMapClear)(int32_t map);                                                     // 59
    void (*dsListClear)(int32_t list);                                                   // 60
    bool (*bundleFileExists)(const char* name);                                          // 61
    // Needs a non-null out and a size above 0, or it returns false before any name is resolved.
    bool (*bundlePath)(char* out, int32_t size, const char* name);                       // 62
    bool (*saveFileExists)(const char* name);                                            // 63
    bool (*savePath)(char* out, int32_t size, const char* name);                         // 64
    // The room check counts whole groups of four and keeps one spare group for the zero. Ten bytes
    // make (10 + 2) / 3 = 4 groups, so outSize must be at least 20: with 19, 19 / 4 - 1 is 3 and
    // the call is refused.
    bool (*base64Encode)(const void* data, int32_t length, char* out, int32_t outSize);  // 65
    void (*dsListAddInt64)(int32_t list, int64_t value);                                 // 66
    // A path that is already admitted returns true at once, so repeated calls do not make the list
    // longer.
    bool (*allowReadFolder)(const char* path);                                           // 67
    bool (*allowReadFile)(const char* path);                                             // 68
    bool (*allowWriteFolder)(const char* path);                                          // 69
    bool (*allowWriteFile)(const char* path);                                            // 70
    const char* (*valueKindName)(const RValue* value);                                   // 71
    void (*dsMapAddBool)(int32_t map, const char* key, bool value);                      // 72
    // Unlike entry 50 it returns nothing, so a refused key goes unnoticed.
    void (*dsMapAddValue)(int32_t map, const char* key, const RValue* value);            // 73
    void (*dsMapDestroy)(int32_t map);                                                   // 74
    void (*structCreate)(RValue* out);                                                   // 75
    // Entries 76 to 80, 89 and 90 do nothing when the target is null or does not hold a struct.
    void (*structAddBool)(RValue* target, const char* name, bool value);                 // 76
    void (*structAddReal)(RValue* target, const char* name, double value);               // 77
    void (*structAddInt)(RValue* target, const char* name, int32_t value);               // 78
    void (*structAddValue)(RValue* target, const char* name, const RValue* value);       // 79
    void (*structAddString)(RValue* target, const char* name, const char* value);        // 80
    bool (*readAllowed)(const char* path);                                               // 81
    bool (*writeAllowed)(const char* path);                                              // 82
    void (*allowReadPath)(const char* path, bool prefix);                                // 83
    bool (*directoryExists)(const char* path);                                           // 84
    // Takes no frame lock, unlike entries 51 and 52, which are the ones for a library's own
    // threads.
    void* (*bufferGet)(int32_t index);                                                   // 85
    // Gives 0 for a null buffer, which looks the same as a position at the start.
    int32_t (*bufferPosition)(void* buffer);                                             // 86
    void* (*bufferData)(void* buffer);                                                   // 87
    const char* (*saveDirectory)();                                                      // 88
    // The same function as entry 78, repeated because this position must be filled too.
    void (*structAddInt2)(RValue* target, const char* name, int32_t value);              // 89
    void (*structAddInt64)(RValue* target, const char* name, int64_t value);             // 90
    RValue* (*structMember)(RValue* target, const char* name);                           // 91
    // On entry *count is the room in names; on return it is the number stored. With 5 members and
    // room for 3, it stores 3 names, sets *count to 3 and returns 5. Passing null names stores
    // nothing and still returns the total, so a caller can size its array first.
    int32_t (*structMemberNames)(RValue* target, const char** names, int32_t* count);    // 92
    // The index counts from 0 but the error text counts from 1, so index 0 is reported as argument
    // 1. Null args or a negative index give null with no error. There is no upper check, so the
    // caller must know the argument is there.
    RValue* (*structArgument)(RValue* args, int32_t index);                              // 93
    void (*optionValue)(RValue* out, const char* extension, const char* option);         // 94
    const char* (*optionText)(const char* extension, const char* option);                // 95
    double (*optionReal)(const char* extension, const char* option);                     // 96
    int32_t (*headerFlag)();                                                             // 97
    int32_t (*arrayLength)(const RValue* value);                                         // 98
};
// 99 entries of 8 bytes make 792, so a build with 4-byte pointers stops here. The check catches an
// added or removed entry but not two that changed places.
static_assert(sizeof(QBRunnerInterface) == 792, "libraries index the table by position: 99 entries");

// Fills the table with the runner's services; makes the buffers' frame lock first, so it
// exists before any library thread can reach the buffer copies.
void RunnerInterface_Fill(QBRunnerInterface* table);
// The four addresses an export named "...RegisterCallbacks" receives: the async event
// post, the ds_map creation, and adding a real and a text to a ds_map (entries 45, 47,
// 48 and 49).
void RunnerInterface_AsyncCallbacks(void* out[4]);

// What the header reader tells the table: the header's option flag 0x10000 (entry 97).
void RunnerInterface_SetHeaderFlag(bool set);
// The request-id counter libraries read through entry 55 (the runner's own HTTP requests
// number themselves in the networking layer).
int32_t* RunnerInterface_AsyncRequestCounter();
// The caption of the message box of entry 2 (the game's name).
void RunnerInterface_SetGameName(const char* name);
