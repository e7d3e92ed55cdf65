// The floor of the start-up benchmark: what any game on this stack pays before its first
// frame, an SDL window of the given size with a GL 3.3 core context, one clear and one swap.
// Prints "first frame" once the swap returned, then waits for its input to close, so the
// driver reads its peak memory at the same point it reads the runner's.
//   bench_startup_floor <width> <height>
#include <SDL_opengl.h>

#include "floor_window.h"

int main(int argc, char** argv) {
    int w = 0, h = 0;
    startup_floor::FloorWindow floor;
    if (!startup_floor::OpenFloorWindow(argc, argv, "bench_startup_floor", &w, &h, &floor)) return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return startup_floor::PresentAndClose(floor);
}
