// Process entry of the runner.
#include <cstdio>

#include "platform/thread.h"
#include "platform/timing.h"

static void PrintBanner() {
    const char* stars = "***************************************";
    std::printf("%s\n     Quib Games Runner v%d.%d(%d)[r%d]\n%s\n", stars, 2023, 2, 1, 90, stars);
}

int main(int /*argc*/, char** /*argv*/) {
    Thread_SetTLS(Thread_AllocTLS(), 1);
    Timing_Init();
    PrintBanner();
    std::printf("Loading a data file is not built yet.\n");
    return 0;
}
