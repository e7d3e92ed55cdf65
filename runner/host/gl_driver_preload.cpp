#include "host/gl_driver_preload.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <system_error>
#include <thread>

namespace {

// Never destroyed: a thread object still joinable at its destruction would end the process.
std::thread* g_helper = nullptr;

// The folder of the library behind handle, or empty.
std::string FolderOf(void* handle) {
    char origin[PATH_MAX] = {};
    if (handle == nullptr || dlinfo(handle, RTLD_DI_ORIGIN, origin) != 0) return "";
    return origin;
}

// The folder Mesa's loader takes its drivers from: the first of LIBGL_DRIVERS_PATH, else
// "dri" beside Mesa's GLX vendor library.
std::string DriverFolder(void* vendor) {
    if (const char* named = getenv("LIBGL_DRIVERS_PATH"); named != nullptr && named[0] != '\0') {
        const std::string list = named;
        return list.substr(0, list.find(':'));
    }
    const std::string folder = FolderOf(vendor);
    return folder.empty() ? "" : folder + "/dri";
}

void Preload() {
    // As SDL opens the GL library for a window on X, which opens Mesa's GLX vendor library.
    (void)dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    void* vendor = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    // Mesa's drivers are one file under the names of its drivers, so the software driver
    // (the one a machine without a GPU uses) is the file whichever of them the context picks.
    const std::string folder = DriverFolder(vendor);
    if (!folder.empty()) (void)dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void HostGL_StartDriverPreload() {
    static bool started = false;
    if (started) return;
    started = true;
    try {
        g_helper = new std::thread(Preload);
    } catch (const std::system_error&) {
        // No thread: the window loads the libraries itself, as it always could.
        return;
    }
    // An exit before the end of the run (a failed start) does not tear the process down
    // under a library still being loaded.
    atexit(HostGL_FinishDriverPreload);
}

void HostGL_FinishDriverPreload() {
    if (g_helper != nullptr && g_helper->joinable()) g_helper->join();
}
