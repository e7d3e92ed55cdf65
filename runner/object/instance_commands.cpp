// What the instance command back-ends share with the rest of the runner: standard-output
// printing and the hook that makes the layers destroy instances with their events.
#include "object/instance_commands.h"

#include <cstdarg>
#include <cstdio>

#include "platform/installed_services.h"
#include "room/layer.h"

void Stdout_Printf(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

// A destroyed layer (or instance element) destroys its instance as instance_destroy does.
static void DestroyLayerInstance(CInstance* instance) {
    Instance_DestroyWithEvents(instance, true);
}

void InstanceCommands_Install() {
    InstalledServices_Note(__func__);
    Layer_SetInstanceDestroyer(DestroyLayerInstance);
}
