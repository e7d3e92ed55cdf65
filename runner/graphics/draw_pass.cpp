#include "graphics/draw_pass.h"

#include "code/script_error.h"
#include "debug/profiler.h"
#include "function/function_gui_size.h"
#include "graphics/app_surface.h"
#include "graphics/surface.h"
#include "graphics/draw_gui.h"
#include "graphics/draw_layer.h"
#include "graphics/effect_manager.h"
#include "graphics/draw_room.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "io/input_state.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "option/header.h"
#include "platform/installed_services.h"
#include "room/camera.h"
#include "room/layer_script.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"
#include "variable/global_variables.h"

namespace {

uint32_t WindowColour() {
    return Window_GetClearColour();
}

bool Live(const CInstance* instance) {
    const uint32_t f = instance->instanceFlags;
    return (f & INSTANCE_FLAG_VISIBLE) != 0 &&
           (f & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING)) == 0;
}

// An instance that may still perform: neither deleted nor waiting to be destroyed.
bool NotGone(const CInstance* instance) {
    return instance != nullptr &&
           (instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING)) == 0;
}

// An object counts while any of its own instances is not gone. (Looking at its first
// instance only would let one instance destroyed during the frame hide the others.)
bool ObjectHasPerformer(const CObjectKW* object) {
    const SLinkedList& list = object->instances;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (NotGone(list.At(i))) return true;
    return false;
}

enum class Shortcut { kDone, kWalk };

// The common case of one drawing instance: when exactly one object has the event and it
// has exactly one instance, that instance performs within its own layer without walking
// the others. Only while no layer has begin or end scripts (they must run for every
// visible layer). kDone also when no object has an instance left to perform.
template <class Before>
Shortcut PerformSingle(int32_t type, int32_t subtype, bool setDepth, Before&& before) {
    if (LayerScript_GetInstance() != nullptr) return Shortcut::kWalk;
    const int32_t objects = EventLists_Count(type, subtype);
    CInstance* single = nullptr;
    for (int32_t i = 0; i < objects; ++i) {
        const CObjectKW* object = Object_FindRecord(EventLists_At(type, subtype, i));
        if (object == nullptr || !ObjectHasPerformer(object)) continue;
        if (objects != 1 || object->instances.Count() != 1) return Shortcut::kWalk;
        single = object->instances.At(0);
    }
    if (single == nullptr) return Shortcut::kDone;
    CLayer* layer = (single->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0
                        ? Layer_GetFromID(g_CurrentRoom, single->layerId)
                        : nullptr;
    if (layer == nullptr || !layer->visible) return Shortcut::kDone;
    if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_begin", type, subtype);
    if (layer->shader != -1) Layer_SetShader(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, type, subtype);
    if (Live(single) && single->object != nullptr && single->object->HasEvent(type, subtype)) {
        if (setDepth)
            Draw_SetDepth(Layer_IsDrawDepthForced() ? Layer_GetForcedDrawDepth() : float(layer->depth));
        before();
        Instance_PerformEvent(single, single, type, subtype);
    }
    Layer_RunScript(layer->id, &layer->endScript, type, subtype);
    if (layer->shader != -1) Shader_SetCurrent(-1);
    if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_end", type, subtype);
    return Shortcut::kDone;
}

// Performs (type, subtype) layer by layer; before marks the first performer (a clear).
template <class Before>
void PerformOnLayers(int32_t type, int32_t subtype, bool setDepth, Before&& before) {
    if (EventLists_Count(type, subtype) == 0) return;  // no object has the event
    if (Header_IsNewerRuntime() && PerformSingle(type, subtype, setDepth, before) == Shortcut::kDone) return;
    if (!Header_IsNewerRuntime()) {
        // Instances are not on layers: the event list's order.
        before();
        EventLists_PerformPass(type, subtype);
        return;
    }
    CRoom* room = g_CurrentRoom;
    for (CLayer *layer = room->layers.list.last, *prev = nullptr, *next = nullptr; layer != nullptr;
         layer = Layer_NextLayerToWalk(room, layer, prev, next)) {
        prev = layer->prev;
        next = layer->next;
        if (!layer->visible) continue;
        if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_begin", type, subtype);
        if (layer->shader != -1) Layer_SetShader(layer->shader);
        Layer_RunScript(layer->id, &layer->beginScript, type, subtype);
        if (setDepth)
            Draw_SetDepth(Layer_IsDrawDepthForced() ? Layer_GetForcedDrawDepth() : float(layer->depth));
        // An event may take its own element or layer away: the walks go on as the draw's do.
        for (CLayerElement *e = layer->elements.first, *ePrev = nullptr, *eNext = nullptr;
             e != nullptr && e->kind == LAYER_ELEMENT_INSTANCE; e = Layer_NextAfterDraw(layer, e, ePrev, eNext)) {
            ePrev = e->prev;
            eNext = e->next;
            CInstance* instance = e->instance;
            if (instance == nullptr) continue;
            if ((instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) break;
            if (!Live(instance) || instance->object == nullptr || !instance->object->HasEvent(type, subtype))
                continue;
            before();
            Instance_PerformEvent(instance, instance, type, subtype);
        }
        Layer_RunScript(layer->id, &layer->endScript, type, subtype);
        if (layer->shader != -1) Shader_SetCurrent(-1);
        if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_end", type, subtype);
    }
}

// The GUI events over the window, then the cursor sprite at the mouse.
void DrawGui(int32_t w, int32_t h) {
    GuiSettings& gui = GUI_Settings();
    gui.drawing = true;
    GUI_ResetView(w, h);
    const ViewRect rect = GR_Get_View_Rect();
    for (int32_t subtype : {DRAW_EVENT_GUI_BEGIN, DRAW_EVENT_GUI, DRAW_EVENT_GUI_END})
        Draw_PerformEventAll(rect, EVENT_TYPE_DRAW, subtype);
    gui.drawing = false;
    const CSprite* cursor = Sprite_Get(g_CursorSprite);
    if (cursor == nullptr) return;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -float(w) / 2, -float(h) / 2, 16000, 1};
    GR_D3D_SetMatrices(nullptr, view, nullptr);
    Sprite_SetCullingOff(true);
    cursor->Draw(float(g_FrameCount), float(IO_State().mouseX), float(IO_State().mouseY), 1, 1, 0, 0xFFFFFF,
                 1);
    Sprite_SetCullingOff(false);
}

}  // namespace

void Draw_PerformEventAll(const ViewRect& view, int32_t type, int32_t subtype) {
    (void)view;  // the view rectangle was set by the caller's view set-up
    if (g_CurrentRoom == nullptr) return;
    PerformOnLayers(type, subtype, true, [] {});
}

bool Draw_PreDrawEvent(const ViewRect& view, int32_t type, int32_t subtype, bool clearFirst) {
    (void)view;
    if (g_CurrentRoom == nullptr) return false;
    bool cleared = false;
    PerformOnLayers(type, subtype, false, [&] {
        if (!clearFirst || cleared) return;
        GR_Draw_Clear(WindowColour());
        cleared = true;
    });
    return cleared;
}

void Draw_InstallHooks() {
    InstalledServices_Note(__func__);
    static const SurfaceGuiHooks stackHooks{
        [] { return GUI_Settings().drawing; },
        [] { GUI_ResetView(Window_GetGameWidth(), Window_GetGameHeight()); },
    };
    SurfaceStack_SetGuiHooks(&stackHooks);
    GuiSizeHooks sizeHooks;
    sizeHooks.drawingGui = [] { return GUI_Settings().drawing; };
    sizeHooks.setupGuiView = [] { GUI_ResetView(Window_GetGameWidth(), Window_GetGameHeight()); };
    sizeHooks.appSurfaceSize = [](int32_t* w, int32_t* h) {
        if (!AppSurface_IsOn()) return false;
        AppSurface_GetSize(w, h);
        return true;
    };
    GuiSize_SetHooks(sizeHooks);
}

void Draw_CreateDefaultCamera() {
    CameraManager().SetDefaultCameraId(CameraManager().CreateCamera()->GetID());
    Draw_InstallHooks();
}

void Run_Draw() {
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    ProfilerScope profile(PROFILER_KIND_REGION, PROFILE_DrawRoom);
    Draw_InstallHooks();
    const int32_t w = Window_GetGameWidth(), h = Window_GetGameHeight();
    const bool throughSurface = AppSurface_Prepare(w, h);
    const ViewRect window{0, 0, float(w), float(h)};
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View_Area(0, 0, float(w), float(h), 0);
    Draw_SetPortScale(1, 1);
    const bool cleared = Draw_PreDrawEvent(window, EVENT_TYPE_DRAW, DRAW_EVENT_PRE, room->clearDisplayBuffer);
    const bool clearLater = room->clearDisplayBuffer && !cleared;
    if (clearLater && !throughSurface) GR_Draw_Clear(WindowColour());
    // The views draw into the application surface.
    if (throughSurface) GR_Surface_Set_Target(0, AppSurface_GetId());
    Draw_Room(room);
    VertexBuilder_Flush();
    float portX = 1, portY = 1;
    Draw_GetPortScale(&portX, &portY);
    if (throughSurface) GR_Surface_Reset_Target();
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View_Area(0, 0, float(w), float(h), 0);
    Draw_SetPortScale(1, 1);
    if (clearLater && throughSurface) GR_Draw_Clear(WindowColour());
    Draw_PerformEventAll(window, EVENT_TYPE_DRAW, DRAW_EVENT_POST);
    g_CurrentView = 0;
    if (SurfaceStack_Depth() > 0) {
        // Neither the picture nor the GUI are drawn over a target left set.
        Runtime_ErrorText("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        return;
    }
    Draw_SetPortScale(portX, portY);
    if (Header_IsNewerRuntime()) Draw_SetDepth(0);
    if (throughSurface && AppSurface_GetSwitches().drawnAutomatically)
        AppSurface_DrawToWindow(AppSurface_GetId(), 0, 0, w, h,
                                (Header_Get().windowFlags & kWindowFlagKeepAspect) != 0, true);
    DrawGui(w, h);
    VertexBuilder_Flush();
    // Drawn over everything else of the frame (window-space extras go after this line).
}
