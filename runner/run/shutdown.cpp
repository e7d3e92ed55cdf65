// The end of a pass of the restart loop: the steps right after the main loop, and the
// shutdown that frees everything the run made, in an order where nothing freed is still
// used by what is freed after it.
#include "background/background.h"
#include "buffer/buffer_async.h"
#include "buffer/buffer_table.h"
#include "code/code.h"
#include "code/exception_unhandled.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "extension/dll_function.h"
#include "function/function_ini.h"
#include "function/function_registry.h"
#include "graphics/text.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_format.h"
#include "graphics_api/gr_frame.h"
#include "io/file_handle.h"
#include "io/gesture.h"
#include "io/gif_writer.h"
#include "io/high_score.h"
#include "io/input_state.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "networking/socket_table.h"
#include "object/collision_tree.h"
#include "object/event_lists.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "path/mp_grid.h"
#include "path/path_table.h"
#include "platform/job_worker.h"
#include "room/room_table.h"
#include "run/room_flow.h"
#include "run/startup.h"
#include "run/step_events.h"
#include "run/window_proc.h"
#include "script/script.h"
#include "sound/audio_main.h"
#include "sprite/embedded_images.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/ds_registry.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "timeline/sequence_playback.h"
#include "timeline/timeline.h"
#include "particle/particle_module.h"
#include "timesource/time_source.h"
#include "variable/builtin_variable.h"
#include "video/video_player.h"

static void EndLoopSteps() {
    // Input shut down: the keyboard and mouse state, then the HTTP part: every transfer is
    // stopped and its thread joined, then the requests not dispatched (dialogs included)
    // are forgotten.
    IO_Shutdown();
    Video_Shutdown();  // the decoder's threads joined before the request list goes
    Http_Shutdown();
    HttpRequest_ForgetAll();
    Profiler::End();
}

void Runner_EndLoop() {
    try {
        EndLoopSteps();
    } catch (QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// Steps 1 to 13: built-ins, rooms, instances and objects.
static void FreeGameWorld() {
    // The end loop's input shutdown let the recognisers go already; forgetting them again
    // costs nothing and still frees their event maps when that loop stopped on an error.
    Gesture_Reset();
    Network_FreeAll();
    Score_Save();  // only when the table changed
    Function_Clear();
    MPGrid_FreeAll();
    Room_FreeAll();
    Instance_DeleteAll();
    Run_FreePersistentInstances();
    EventLists_Free();
    Collision_FreeAll();
    Object_FreeTable();
    Particle_Shutdown();
    // The time sources sit beside the particles; their trees go now, so
    // the callbacks they hold are unreachable before the collector stops.
    TimeSource_FreeRoots();
    StepEvents_Shutdown();
}

// Steps 14 to 26: assets, scripts, names, files and the loaded code.
static void FreeAssets() {
    Sprite_FreeAll();
    // Vertex buffers go with the graphics device (GR_D3D_Shutdown).
    Background_FreeAll();
    VertexFormats_FreeAll();
    Shader_FreeAll();
    // Fonts and the text state go before the textures they own.
    GR_Text_Shutdown();
    TextureLoadManager::Get().Shutdown();
    Texture_FreeAll();
    TextureGroups_Clear();
    EmbeddedImages_Clear();
    GR_D3D_Shutdown();
    Script_Free();
    // The extension libraries go with the scripts' extension records.
    DLL_Reset();
    Variable_FreeBuiltins();
    IniFunctions_Close();
    File_CloseAll();
    // Sequences and animation curves leave their tables; the collector frees them.
    SequenceManager::ResetInstances();
    Sequence_ResetTable();
    AnimCurve_ResetTable();
    // The compiled code's data: paths and time lines first.
    Path_FreeAll();
    TimeLine_FreeTables();
    Code_Shutdown();
    Profiler::Free();
}

static void ShutdownSteps() {
    // The debugger's server and service thread go before anything they could read.
    Debug_ResetLink();
    // The job workers may be decoding or reading for the assets freed below: they stop first.
    g_JobWorkerPool.Shutdown();
    FreeGameWorld();
    // The audio device's thread mixes sound data that lies in the loaded data file: it
    // stops before the assets and the file's image go.
    Audio_Shutdown();
    FreeAssets();
    Window_Destroy();
    // An open GIF may still point at a script's buffer.
    GifWriter_Reset();
    Buffer_FreeAll();
    BufferAsync_Reset();
    GC_Shutdown();
    DataStructures_FreeAll();
    GC_FullCollect();
    GC_Reset();
}

void Runner_Shutdown() {
    try {
        ShutdownSteps();
    } catch (QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}
