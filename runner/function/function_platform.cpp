/*
 * Answers script questions about the machine the game runs on, and hashes and encodes text and
 * files. Most handlers turn one host or support call into a result value; services that are absent
 * here share fixed answers or only check their arguments. The file hashes and the cloud file save
 * go through one reader that looks in the save area before the bundle. The pause event is a small
 * state machine in g_pause: the window procedure sets a request, and a wrapper around the tick's
 * input update turns it into the active flag scripts read. PauseEvent_Install must run to connect
 * both ends.
 */
#include "function/function_platform.h"

#include <cstdio>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_device_mouse.h"
#include "function/function_gui_size.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_url.h"
#include "graphics_api/gr_device.h"
#include "host/display_dpi.h"
#include "host/gpu.h"
#include "host/machine_id.h"
#include "host/os_info.h"
#include "networking/async_event.h"
#include "option/header.h"
#include "platform/installed_services.h"
#include "platform/timing.h"
#include "run/tick.h"
#include "run/window_proc.h"
#include "support/base64.h"
#include "support/digest.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/load_save.h"

namespace {

constexpr float kDefaultDpi = 96.0f;
// Files are hashed in pieces of this size, so memory use does not grow with the file.
constexpr size_t kFileChunk = 2048;
constexpr size_t kMachineIdLimit = 2047;
// The most bytes base64_decode gives: a text that decodes to more is refused.
constexpr size_t kBase64DecodeMostBytes = size_t{16} << 20;

struct PauseFlags {
    // Set by the window hook and used up by the next update. active then lasts until the update
    // after that, unless a new request has come in.
    bool requested = false;
    bool active = false;
    void (*inputUpdate)() = nullptr;  // the input update the pause event follows
};
PauseFlags g_pause;

void InputUpdateThenPause() {
    // The earlier input update runs first, so a request it causes is picked up in the same tick.
    // The pointer is null when nothing was installed before.
    if (g_pause.inputUpdate != nullptr) g_pause.inputUpdate();
    Run_UpdatePauseEvent();
}

// ---- Hashing ---------------------------------------------------------------------------

// Feeds a file of the game, in pieces, to update: the save area's copy first, else the
// bundle's. False when the name is in neither place or cannot be read.
template <typename Update>
bool ReadGameFile(const char* name, Update update) {
    char path[1024] = {};
    bool resolved = false;
    // The two places are alternatives, not a chain: once the save area has the name, a failure to
    // build its path does not fall back to the bundle.
    if (LoadSave_SaveFileExists(name)) {
        resolved = LoadSave_SavePath(path, sizeof(path), name) == 0;
    } else if (LoadSave_FileExists(name)) {
        resolved = LoadSave_BundlePath(path, sizeof(path), name) == 0;
    }
    // The buffer starts zeroed, so an empty path also counts as not found.
    if (!resolved || path[0] == '\0') return false;
    FILE* file = LoadSave_OpenFile(path, "rb");
    if (file == nullptr) return false;
    // An empty file still returns true, with update never called. md5_file therefore gives the
    // digest of no bytes for it, and an empty string only when the file was not opened.
    std::vector<unsigned char> chunk(kFileChunk);
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) update(chunk.data(), got);
    std::fclose(file);
    return true;
}

FUNCTION_HANDLER(F_Md5StringUtf8) {
    // The digest text is a temporary that lives until the end of this statement, which keeps the
    // pointer valid for the whole call.
    Value_SetString(result, Digest_MD5StringUTF8(Builtin_String(argc, args, 0)).c_str());
}
FUNCTION_HANDLER(F_Md5StringUnicode) {
    Value_SetString(result, Digest_MD5StringUnicode(Builtin_String(argc, args, 0)).c_str());
}
FUNCTION_HANDLER(F_Sha1StringUtf8) {
    Value_SetString(result, Digest_SHA1StringUTF8(Builtin_String(argc, args, 0)).c_str());
}
FUNCTION_HANDLER(F_Sha1StringUnicode) {
    Value_SetString(result, Digest_SHA1StringUnicode(Builtin_String(argc, args, 0)).c_str());
}

FUNCTION_HANDLER(F_Md5File) {
    MD5Context ctx;
    MD5_Init(&ctx);
    // The lambda holds ctx by reference, so the pieces add up in one context; they must arrive in
    // file order for the digest to be right.
    const bool read = ReadGameFile(Builtin_String(argc, args, 0),
                                   [&](const unsigned char* data, size_t n) { MD5_Update(&ctx, data, n); });
    if (!read) {
        Value_SetString(result, "");
        return;
    }
    MD5_Final(&ctx);
    Value_SetString(result, MD5_ToText(&ctx).c_str());
}

FUNCTION_HANDLER(F_Sha1File) {
    SHA1Context ctx;
    SHA1_Init(&ctx);
    const bool read = ReadGameFile(Builtin_String(argc, args, 0),
                                   [&](const unsigned char* data, size_t n) { SHA1_Update(&ctx, data, n); });
    // The test stops at a failed read, so a context that got no file is not finalised. Unlike the
    // MD5 step, finalising can fail here, and then gives the empty string too.
    if (!read || !SHA1_Final(&ctx)) {
        Value_SetString(result, "");
        return;
    }
    Value_SetString(result, SHA1_ToText(&ctx).c_str());
}

// ---- Base64 ----------------------------------------------------------------------------

FUNCTION_HANDLER(F_Base64Encode) {
    const std::string text = Builtin_String(argc, args, 0);
    const int length = static_cast<int>(text.size());
    // Rounding down is made good by the extra bytes: 10 characters give 40 / 3 + 5 = 18, while the
    // encoded text needs 16 and a terminator. The zero fill keeps the text terminated.
    std::vector<char> out(static_cast<size_t>(4 * length / 3 + 4 + 1), '\0');
    base64_encode(text.data(), length, out.data(), static_cast<int>(out.size()));
    Value_SetString(result, out.data());
}

FUNCTION_HANDLER(F_Base64Decode) {
    const std::string text = Builtin_String(argc, args, 0);
    // Decoded on the heap, so a long text never meets the stack's limit; past the cap the text
    // is refused, and the empty result makes the caller's next step fail with its own error.
    const size_t decoded = 3 * (text.size() / 4) + 3 * (text.size() % 4) / 4;
    // Whole groups of four and the rest are counted apart, which keeps the product from
    // overflowing: 10 characters give 3 * 2 + 3 * 2 / 4 = 7 bytes. Exactly 16777216 bytes still
    // passes, so the longest accepted text has 22369622 characters.
    if (decoded > kBase64DecodeMostBytes) {
        OutputConsole_Printf("base64_decode: refused a text of %zu characters, above %zu bytes decoded\n",
                             text.size(), kBase64DecodeMostBytes);
        Value_SetString(result, "");
        return;
    }
    // The cap above keeps this within int. For 10 characters the capacity is 7 + 4 = 11, and the
    // spare bytes stay zero, which ends the text read from out.
    const int capacity = static_cast<int>(3 * text.size() / 4 + 4);
    std::vector<unsigned char> out(static_cast<size_t>(capacity), 0);
    base64_decode(text.c_str(), capacity, out.data(), true);
    // The result ends at the first zero byte of what was decoded.
    Value_SetString(result, reinterpret_cast<const char*>(out.data()));
}

// ---- Operating system and display ------------------------------------------------------

FUNCTION_HANDLER(F_GetTimer) {
    Value_SetReal(result, static_cast<double>(Timing_Time()));
}
FUNCTION_HANDLER(F_MinusOne) {
    Value_SetReal(result, -1.0);
}
FUNCTION_HANDLER(F_Zero) {
    // This one handler serves every row whose answer is a fixed 0, such as the tilt and keypad
    // names. It reads no arguments, so it fits rows with any count.
    Value_SetReal(result, 0.0);
}
FUNCTION_HANDLER(F_One) {
    Value_SetReal(result, 1.0);
}
FUNCTION_HANDLER(F_OsGetConfig) {
    const std::string& name = Header_Get().configName;
    // A build without a configuration name reports "Default", so scripts do not get an empty
    // string.
    Value_SetString(result, name.empty() ? "Default" : name.c_str());
}
FUNCTION_HANDLER(F_OsGetRegion) {
    Value_SetString(result, HostOs_Region().c_str());
}
FUNCTION_HANDLER(F_DisplayGetDpiX) {
    Value_SetReal(result, Display_GetDpiX());
}
FUNCTION_HANDLER(F_DisplayGetDpiY) {
    Value_SetReal(result, Display_GetDpiY());
}
FUNCTION_HANDLER(F_OsIsPaused) {
    Value_SetReal(result, g_pause.active ? 1.0 : 0.0);
}
FUNCTION_HANDLER(F_WindowHasFocus) {
    Value_SetReal(result, Window_State().focus ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_OsGetInfo) {
    const int32_t map = OS_CreateInfoMap();
    // OS_CreateInfoMap returns its index even when the map cannot be found, so the lookup is
    // repeated before anything is added. The index goes to the script, and nothing here destroys
    // the map.
    if (DsMap_Get(map) != nullptr) {
        std::string id = Host_ReadMachineId().value_or("NOT SUPPORTED");
        if (id.size() > kMachineIdLimit) id.resize(kMachineIdLimit);
        DsMap_AddStringChecked(map, "udid", id.c_str());
        DsMap_AddRealChecked(map, "is64bit", 1.0);
    }
    Value_SetReal(result, map);
}

FUNCTION_HANDLER(F_OsIsNetworkConnected) {
    // A call without arguments counts as 1. The values 0 to 3 are all accepted and give the same
    // check; the argument does not change the answer.
    const int32_t attempt = argc > 0 ? Builtin_Int32(argc, args, 0) : 1;
    if (attempt < 0 || attempt > 3) {
        // Written before the error is raised, so the result is set even if Runtime_Error does not
        // return here.
        Value_SetBool(result, 0);
        Runtime_Error("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n",
                      attempt);
        return;
    }
    Value_SetBool(result, HostNet_IsConnected() ? 1 : 0);
}

// ---- Services this platform does not have ----------------------------------------------

bool IsString(int argc, const RValue* args, int i) {
    return i < argc && Value_Kind(&args[i]) == VALUE_STRING;
}
bool IsNumber(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    // Booleans count as numbers, so a true or false is a valid value in an analytics pair.
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The argument readers raise their own type messages; the values are not used.
FUNCTION_HANDLER(F_OsPowersaveEnable) {
    Builtin_Bool(argc, args, 0);
}
FUNCTION_HANDLER(F_OsSetOrientationLock) {
    Builtin_Bool(argc, args, 0);
    Builtin_Bool(argc, args, 1);
    Value_SetReal(result, 0.0);
}
FUNCTION_HANDLER(F_AnalyticsEvent) {
    Builtin_String(argc, args, 0);
}
// Every key and value pair is looked at before the error is raised; an odd last argument
// is ignored.
FUNCTION_HANDLER(F_AnalyticsEventExt) {
    Builtin_String(argc, args, 0);
    bool malformed = false;
    // Argument 0 is the event name, so pairs start at 1. With argc 4 the loop checks arguments 1
    // and 2 and stops, because argument 3 has no partner.
    for (int i = 1; i + 1 < argc; i += 2)
        if (!IsString(argc, args, i) || !IsNumber(&args[i + 1])) malformed = true;
    if (malformed) Runtime_Error("malformed analytics parameter must be string, number pair");
}

// The checks both cloud saves make; false (result 0) when the arguments are refused.
bool CloudArguments(RValue* result, int argc, const RValue* args) {
    // Set first, so each refusal here and a file that fails to open in F_CloudFileSave leave 0 as
    // the answer.
    Value_SetReal(result, 0.0);
    if (argc != 2) {
        Runtime_Error("Illegal argument count");
        return false;
    }
    if (!IsString(argc, args, 0) && !IsString(argc, args, 1)) {
        Runtime_Error("Illegal argument type");
        return false;
    }
    return true;
}
FUNCTION_HANDLER(F_CloudFileSave) {
    if (!CloudArguments(result, argc, args)) return;
    const char* name = Builtin_String(argc, args, 0);
    // The callback throws the data away; the read only shows that the file can be found and
    // opened.
    if (!ReadGameFile(name, [](const unsigned char*, size_t) {})) {
        DebugConsole_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // The script gets the id the next request would have, but this handler starts no request
    // itself.
    Value_SetReal(result, HttpRequest_PeekNextId());
}
FUNCTION_HANDLER(F_CloudStringSave) {
    if (CloudArguments(result, argc, args)) Value_SetReal(result, HttpRequest_PeekNextId());
}
FUNCTION_HANDLER(F_CloudSynchronise) {
    Value_SetReal(result, HttpRequest_PeekNextId());
}
FUNCTION_HANDLER(F_ExtensionStubString) {
    Value_SetString(result, "");
}

// Several names share a handler, mostly a "Quib_" name and its plain twin. Row order decides the
// built-in ids. The registry keeps only the name pointers, which suits string literals because
// they live as long as the program.
constexpr BuiltinRow kPlatformRows[] = {
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"Quib_OpenURL", F_UrlOpen, 1},
    {"url_open", F_UrlOpen, 1},
    {"Quib_OpenURL_ext", F_UrlOpenExt, 2},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"Quib_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"Quib_GetTimer", F_GetTimer, 0},
    {"get_timer", F_GetTimer, 0},
    {"Quib_GetDevice", F_MinusOne, 0},
    {"Quib_GetCPUDetails", F_Zero, 0},
    {"Quib_GetConfig", F_OsGetConfig, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_One, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"Quib_GetTiltX", F_Zero, 0},
    {"device_get_tilt_x", F_Zero, 0},
    {"Quib_GetTiltY", F_Zero, 0},
    {"device_get_tilt_y", F_Zero, 0},
    {"Quib_GetTiltZ", F_Zero, 0},
    {"device_get_tilt_z", F_Zero, 0},
    {"Quib_IsKeypadOpen", F_Zero, 0},
    {"device_is_keypad_open", F_Zero, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_lock_orientation", F_Zero, 1},
    {"os_set_orientation_lock", F_OsSetOrientationLock, 2},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"extension_stubfunc_string", F_ExtensionStubString, 0},
};

}  // namespace

void Platform_Register() {
    Function_AddRows(kPlatformRows);
    DeviceMouse_Register();
    GuiSize_Register();
}

void PauseEvent_Request() {
    // Only a flag is set, so several requests before the next update merge into one pause.
    g_pause.requested = true;
}

void Run_UpdatePauseEvent() {
    // A request made before update 1 sets active there; update 2 finds no request and clears it. A
    // new request between the two takes this branch again, and active stays true without a gap.
    if (g_pause.requested) {
        DebugConsole_Printf("Pause event has been registered for this frame\n");
        g_pause.active = true;
        g_pause.requested = false;
    } else if (g_pause.active) {
        DebugConsole_Printf("Pause event has been unregistered\n");
        g_pause.active = false;
    }
}

bool PauseEvent_IsActive() {
    return g_pause.active;
}

void PauseEvent_Install() {
    InstalledServices_Note(__func__);
    g_pause = {};
    // The current hooks are read, changed in one field and written back, so hooks set by others
    // survive.
    WindowProcHooks hooks = WindowProc_GetHooks();
    hooks.pauseRequest = PauseEvent_Request;
    WindowProc_SetHooks(hooks);
    TickServices tick = Run_GetTickServices();
    // Saving InputUpdateThenPause as its own predecessor would make it call itself without end, so
    // it is left out.
    if (tick.inputUpdate != InputUpdateThenPause) g_pause.inputUpdate = tick.inputUpdate;
    tick.inputUpdate = InputUpdateThenPause;
    Run_SetTickServices(tick);
}

float Display_GetDpiX() {
    float x = kDefaultDpi;
    float y = kDefaultDpi;
    // The host call fills both axes at once, so a second variable is needed even though one is
    // returned. On failure the default is returned, whatever x holds by then.
    return HostDisplay_Dpi(&x, &y) ? x : kDefaultDpi;
}

float Display_GetDpiY() {
    float x = kDefaultDpi;
    float y = kDefaultDpi;
    return HostDisplay_Dpi(&x, &y) ? y : kDefaultDpi;
}

int32_t OS_CreateInfoMap() {
    // The GL device describes its renderer; ids and memory sizes are not reported by GL (0).
    GpuDevice* device = GR_D3D_Device();
    // The device is asked before the guard is taken, so the lock covers only the work on the map.
    const std::string description = device != nullptr ? device->Describe() : "";
    const int32_t index = CreateDsMap(0);
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return index;
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"})
        map->AddValue(key, 0.0, nullptr);
    map->AddValue("video_adapter_description", 0.0, description.c_str());
    for (const char* key : {"video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain"}) {
        RValue name{};
        Value_InitString(&name, key);
        RValue pointer{};
        pointer.kind = VALUE_PTR;
        // Comparing the two char pointers would test addresses, not text, hence the std::string.
        // Only the device entry gets a real pointer; the context and swap chain entries exist but
        // hold null.
        pointer.ptr =
            std::string(key) == "video_d3d11_device" ? static_cast<void*>(GR_D3D_Device()) : nullptr;
        map->Add(&name, &pointer);
        // The key value is made anew in each round and must be released here, after Add has used
        // it.
        Value_Destroy(&name);
    }
    return index;
}
