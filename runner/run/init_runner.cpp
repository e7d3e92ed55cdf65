// The early initialisation and the start-up sequence of one pass of the restart loop.
#include <cstdlib>
#include <ctime>

#include "background/background.h"
#include "code/console.h"
#include "code/crc32.h"
#include "code/error_report.h"
#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "code/value_serialise.h"
#include "code/vm_run.h"
#include "debug/debugger_link.h"
#include "function/function_camera.h"
#include "function/function_display.h"
#include "function/function_network.h"
#include "function/function_platform.h"
#include "graphics/draw_pass.h"
#include "graphics/draw_state.h"
#include "graphics/splash_image.h"
#include "graphics/view_ports.h"
#include "graphics/window_backend.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_prepare.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "host/gl_program_cache.h"
#include "host/gpu_frame_skip.h"
#include "host/gpu_gl.h"
#include "host/message_box.h"
#include "host/window.h"
#include "image/builtin_images.h"
#include "io/high_score.h"
#include "io/input_state.h"
#include "io/virtual_keys_draw.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "loader/runner_load_game.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/object_table.h"
#include "option/header.h"
#include "particle/particle_module.h"
#include "platform/installed_services.h"
#include "platform/job_worker.h"
#include "platform/memory_manager.h"
#include "platform/thread.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/room_commands.h"
#include "run/room_flow.h"
#include "run/runner_icon.h"
#include "run/startup.h"
#include "run/startup_internal.h"
#include "run/step_events.h"
#include "run/tick.h"
#include "run/window_proc.h"
#include "script/script_execute.h"
#include "skeleton/skeleton_load.h"
#include "sound/audio_main.h"
#include "sprite/sprite.h"
#include "sprite/texture_load_manager.h"
#include "support/file_support.h"
#include "timeline/sequence_element.h"
#include "timeline/timeline.h"
#include "timesource/time_source.h"
#include "variable/builtin_variable.h"
#include "video/video_builtins.h"

// Splash frames shown before the game starts.
static constexpr int32_t kSplashFrames = 5;

void Startup_Fail() {
    Startup_State().startupFailed = true;
    g_ExitCode = 1;
}

void Startup_ShowMessage(const char* text) {
    if (g_CommandLineOptions.headless) return;
    const MessageBoxButton ok{0, "OK"};
    MessageBox_Show(Header_Get().displayName.c_str(), text, &ok, 1);
}

// ---- Services of the frame loop and the error reports -------------------------------------

static void SetRoomChange(int32_t code) {
    RoomChangeCode = code;
}

static void SetExitCode(int32_t code) {
    g_ExitCode = code;
}

// The global initialisation code stops once the game's end was asked for.
static bool GameEndRequested() {
    return RoomChangeCode == -100;
}

// What an instance's image animation reads of the timing model: the header's runtime
// choice, the current room's speed and the game time source's rate.
static double CurrentRoomSpeed() {
    return g_CurrentRoom != nullptr ? static_cast<double>(g_CurrentRoom->speed) : 0.0;
}

static double GameFrameRate() {
    return TimeSource_GetFPS(&GameTimeSource);
}

static void InstallInstanceTiming() {
    InstanceEngineHooks hooks = Instance_GetEngineHooks();
    hooks.newerTimingModel = Header_IsNewerRuntime;
    hooks.roomSpeed = CurrentRoomSpeed;
    hooks.gameFrameRate = GameFrameRate;
    Instance_SetEngineHooks(hooks);
}

void Startup_InstallServices() {
    InstalledServices_Note(__func__);
    InstallInstanceTiming();
    // The audio engine's queued work runs wherever the pending lists are brought up to date.
    Run_SetAudioQueuedWorkHandler(Audio_PollStreams);
    Shader_InstallTableQuery();

    FrameServices frame;
    frame.addRootTime = TimeSource_AddRootTime;
    frame.tick = Run_Tick;
    frame.handleRoomChange = HandleRoomChange;
    frame.audioTick = Audio_Tick;
    frame.debugTick = Debug_Tick;
    // The graphics device's entries (frame start and end, display reset) are installed by
    // InitGraphics.
    frame.drawVirtualKeys = VirtualKeys_Draw;
    Frame_SetServices(frame);

    ErrorReportServices errors;
    errors.roomName = Room_GetName;
    errors.objectName = Object_GetName;
    errors.timelineName = TimeLine_Name;
    errors.setRoomChange = SetRoomChange;
    errors.postQuit = Window_PostQuit;
    errors.pumpMessages = Window_ProcessMessages;
    errors.setExitCode = SetExitCode;
    errors.clearKeyboard = IO_ClearKeys;
    ErrorReport_SetServices(errors);

    Timing_SetMessagePump(Window_ProcessMessages);
    VM_SetMessagePump(Window_ProcessMessages);
    Script_SetGameEndCheck(GameEndRequested);
}

// ---- Early initialisation -----------------------------------------------------------------

static bool EarlyInitSteps() {
    MemoryManager::SetErrorHandler(MemoryManager_ErrorCallback);
    // Small blocks come from the pools from here on; everything made before is a tracked
    // system block, which the allocator still recognises and frees.
    MemoryManager::Enable();
    EmbeddedImages_Init(kBuiltinImageTable, kBuiltinImageTableSize);

    // The clock runs for the whole process: a relaunch keeps it, so no reading taken
    // earlier ever lies in the future.
    if (Startup_State().passes <= 1) Timing_Init();
    CRC32_InitTable();
    Window_ResetState();      // pointer slots cleared with the rest of the window's state
    Display_ResetRequests();  // a relaunched game starts windowed unless it asks otherwise
    TempDir_Init();
    GR_InitCircleTable();
    // The display hook this platform offers is empty: nothing to call. The particle tables
    // start empty and "Part Create Textures" empties them again for each run; types and
    // systems take their defaults when made.
    View_ResetAll();
    Caption_Init();
    Variable_BuiltIn_Init();
    Score_Clear();
    // Paths compute their points into their own arrays: there is no shared point buffer
    // to empty.
    Run_ClearPendingLists();
    // A new run (a relaunch included): no room change left pending by the last game's end,
    // and the game-end scripts may run once again.
    RoomChangeCode = -1;
    Game_ResetEndScripts();
    Camera_Register();
    Error_SetVariableNamesLoaded(false);
    TimeSource_InitRoots();
    StepEvents_Init();
    InstanceCommands_Install();
    Skeleton_Init();
    Startup_InstallServices();
    Window_ProcessMessages();
    return true;
}

bool Runner_EarlyInit() {
    try {
        return EarlyInitSteps();
    } catch (QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// ---- Graphics -----------------------------------------------------------------------------

static void StartFrameService() {
    Start_Frame();
}

static void EndFrameService(bool present) {
    End_Frame(present);
}

// The display reset at the end of a resize countdown: the window goes full screen or back
// as requested, and the device takes the window's size.
static void ResetDisplayService() {
    Window_ApplyFullscreen(Display_GetRequests().fullscreen);
    int32_t w = 0, h = 0;
    HostWindow_ClientSize(&w, &h);
    GR_D3D_HandleResize(w, h);
}

// The window procedure's view of the display: whether full screen is on or wanted, and
// Alt+Enter's request to switch it.
static void InstallWindowDisplayHooks() {
    WindowProcHooks hooks = WindowProc_GetHooks();
    hooks.isFullscreen = [] { return HostWindow_Exists() && HostWindow_IsFullscreen(); };
    hooks.fullscreenWanted = [] { return Display_GetRequests().fullscreen; };
    hooks.setFullscreen = Display_RequestFullscreen;
    WindowProc_SetHooks(hooks);
}

bool InitGraphics() {
    Console_Verbose().Output("GR_D3D_Init()\n");
    const GameHeader& header = Header_Get();
    std::string where, error;
    // A still picture is not drawn again each frame.
    std::unique_ptr<GpuDevice> device =
        GpuFrameSkip_Wrap(GpuDevice_CreateGL(true, header.windowWidth, header.windowHeight, &where, &error,
                                             GLProgramCache_UserFolder()));
    if (device != nullptr) {
        DebugConsole_Printf("Graphics device: %s\n", device->Describe().c_str());
    } else {
        DebugConsole_Printf("Graphics device unavailable (%s): no frames are drawn\n", error.c_str());
    }
    GR_D3D_Init(std::move(device), header.windowWidth, header.windowHeight, header.windowFlags);
    // GL has no vertical-blank wait apart from the present itself: frames pace by sleeping.
    g_VSyncTimingFailed = true;
    FrameServices frame = Frame_GetServices();
    frame.startFrame = StartFrameService;
    frame.endFrame = EndFrameService;
    frame.resetDisplay = ResetDisplayService;
    frame.applyPendingWindowSize = Window_ApplyPendingSize;
    frame.useWait = [](int64_t budget) { GR_D3D_PrepareInWait(budget); };
    Frame_SetServices(frame);
    InstallWindowDisplayHooks();
    Splash_InstallImage();
    // The draw pass, the texture loads and the render-state commit (an entry installed
    // before, such as a test's marks of the tick, stays).
    TickServices tick = Run_GetTickServices();
    if (tick.drawRoom == nullptr) tick.drawRoom = Run_Draw;
    if (tick.textureLoadUpdate == nullptr)
        tick.textureLoadUpdate = [] { TextureLoadManager::Get().Update(); };
    if (tick.commitRenderState == nullptr)
        tick.commitRenderState = [] { RenderStateCache::Commit(RenderState_Cache()); };
    Run_SetTickServices(tick);
    Console_Verbose().Output("Background_InitTextures()\n");
    Background_InitTextures();
    Console_Verbose().Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

// ---- The start-up sequence ----------------------------------------------------------------

static void PrintBanner() {
    const char* stars = "***************************************";
    Console_Verbose().Output("%s\n     Quib Games Runner v%d.%d(%d)[r%d]\n%s\n", stars, 2023, 2, 1, 90,
                             stars);
}

// Shows the splash beside the game for its frames, then releases it.
static void ShowSplash() {
    if (g_CommandLineOptions.headless) return;
    bool shown = false;
    for (int32_t frame = 0; frame < kSplashFrames; ++frame) {
        Start_Frame();
        if (!Splash_Draw(frame)) break;
        End_Frame(true);
        shown = true;
        Window_ProcessMessages();
    }
    if (shown) Splash_Draw(-1);
}

// Reads and checks the data file, makes the window and the graphics; false when the
// start-up must stop.
static bool LoadAndOpen() {
    if (!RunnerLoadGame()) {
        // The loader has logged "Unable to find game!!: ..." on the debug console.
        Startup_ShowMessage(Loader_GetError().c_str());
        return false;
    }
    Startup_State().startTime = static_cast<int64_t>(std::time(nullptr));
    Console_Verbose().Output("Get Resolution\n");
    if (!Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) {
        Startup_ShowMessage(Loader_GetError().c_str());
        return false;
    }
    Error_SetVariableNamesLoaded(true);
    Console_Verbose().Output("Create Window\n");
    Window_SetIconHooks(WindowIconHooks{RunnerIcon_Load});
    if (!Window_Create(Header_Get().windowWidth, Header_Get().windowHeight)) return false;
    // Started full screen: the request stands from the start, so window_get_fullscreen says
    // so and Alt+Enter or window_set_fullscreen (false) leaves it the one way.
    if (HostWindow_IsFullscreen()) Display_RequestFullscreen(true);
    Console_Verbose().Output("Init Graphics\n");
    return InitGraphics();
}

// The remote debugger's server, only when the command line asks for it.
static void StartDebugger() {
    const CommandLineOptions& o = g_CommandLineOptions;
    if (o.debuggerPort < 0) return;
    if (!Debug_StartServer(o.debuggerAddress ? o.debuggerAddress->c_str() : nullptr, o.debuggerPort)) return;
    if (o.debuggerPingAddress) Debug_EnablePing(o.debuggerPingAddress->c_str(), o.debuggerPingPort);
}

// Steps 10 to 17: input, messages, splash, the first frame, particles, the interpreter.
static void OpenFrame() {
    Console_Verbose().Output("IO Init\n");
    Input_InstallServices();  // IO_Init and the input hooks of the window, tick and step
    PauseEvent_Install();     // after the input update, once a tick
    Video_InstallTick();
    Network_InstallServices(g_CommandLineOptions.networkDebug);
    SequencePlayback_InstallServices();  // the step's sequence phases
    Console_Verbose().Output("Process Messages\n");
    Window_ProcessMessages();
    Console_Verbose().Output("Splash!\n");
    ShowSplash();
    Console_Verbose().Output("Start Frame\n");
    Start_Frame();
    Console_Verbose().Output("Part Create Textures\n");
    Particle_InstallServices();
    Console_Verbose().Output("Debug Init Remote Interface\n");
    StartDebugger();
    Console_Verbose().Output("VM Init\n");
    VM_Init();
    Console_Verbose().Output("Create Load Form\n");
}

// "Do The Work": the full pass, the globals, the preparation and the game's start.
static void DoTheWork() {
    Console_Verbose().Output("Do The Work\n");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    CRC32_InitTable();
    if (!LoadGameData()) {
        DebugConsole_Printf("Failed to load the game\n");
        Startup_Fail();
        return;
    }
    OutputConsole_Printf("Variable_Global_Init()\n");
    Variable_Global_Init();
    OutputConsole_Printf("PrepareGame()\n");
    if (!PrepareGame()) {
        Startup_Fail();
        return;
    }
    OutputConsole_Printf("Run_Start\n");
    Startup_State().gameStarted = true;
    Run_Start();
}

static void StartupSteps() {
    StartupState& state = Startup_State();
    if (state.tlsSlot < 0) state.tlsSlot = Thread_AllocTLS();
    Thread_SetTLS(state.tlsSlot, 1);
    Console_Verbose().Output("Create Error Form\n");
    g_JobWorkerPool.Init();
    g_JobWorkerPool.Start();
    // Set again once the workers run: it also makes the allocator's lock when missing.
    MemoryManager::Enable();
    TextureLoadManager::Get().InitMutex();
    PrintBanner();
    if (!LoadAndOpen()) {
        Startup_Fail();
        return;
    }
    OpenFrame();
    DoTheWork();
    // Skeleton texts refused while loading were each logged; together they stop the game.
    if (Skeleton_LoadErrorCount() > 0)
        Runtime_Error(
            "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further "
            "errors",
            Skeleton_LoadErrorCount(), Skeleton_LastLoadError().c_str());
}

void InitRunner() {
    StartupState& state = Startup_State();
    state.startupFailed = false;
    state.gameStarted = false;
    try {
        StartupSteps();
    } catch (QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}
