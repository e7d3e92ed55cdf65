#include "graphics/draw_layer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "code/method_call.h"
#include "code/script_error.h"
#include "code/var_hash_map.h"
#include "graphics/draw_state.h"
#include "graphics/draw_tilemap.h"
#include "graphics/effect_manager.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "object/event_dispatch.h"
#include "object/event_map.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "platform/installed_services.h"
#include "platform/prefetch.h"
#include "room/camera.h"
#include "room/layer_script.h"
#include "room/room.h"
#include "room/room_state.h"
#include "script/script_execute.h"
#include "sprite/sprite.h"

namespace {

LayerElementDrawHook g_particleHook = nullptr;
LayerElementDrawHook g_sequenceHook = nullptr;
bool g_depthForced = false;
float g_forcedDepth = 0.0f;

// The whole render target in one colour (a background without a sprite).
void FillTarget(uint32_t colour) {
    ScopedIdentityMatrices identity;
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_cullmode, 0);
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_fogenable, 0);
    auto* v = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_STRIP, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 4));
    if (v != nullptr) {
        v[0] = {-1, 1, 0, colour};
        v[1] = {1, 1, 0, colour};
        v[2] = {-1, -1, 0, colour};
        v[3] = {1, -1, 0, colour};
    }
    VertexBuilder_Flush();
    RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
}

// What an instance without a Draw event shows: its sprite, drawn from its own fields.
void DrawInstanceByDefault(CInstance* instance) {
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (sprite == nullptr) return;
    if ((instance->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW) != 0)
        sprite->DrawInstanceSimple(instance);
    else
        sprite->DrawInstance(instance);
}

bool Drawable(const CInstance* instance) {
    const uint32_t f = instance->instanceFlags;
    if ((f & INSTANCE_FLAG_VISIBLE) == 0) return false;
    if ((f & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING)) != 0)
        return false;
    // Controlled and drawn by a sequence: the sequence draws it.
    constexpr uint32_t kSequenceDrawn = 0x800000 | 0x1000000;
    return (f & kSequenceDrawn) != kSequenceDrawn && instance->object != nullptr;
}

// The Draws of a walk's consecutive instances, each as Layer_DrawInstanceContent draws it.
// A layer holds thousands of instances of a few objects in a row, each asking the same
// questions of its object (has it a Draw event, which handler runs it): the answers are
// kept while the instance's object, its index and the handlers' generation stay the same.
// The handler runs through an event batch, which sets the current event once for the run
// of instances rather than once per instance and puts it back when the run ends (a handler
// it cannot call directly it runs as the dispatch does); anything else drawn between them
// (another element, an instance drawn by default) ends the run first, so it sees the
// current event as the walk found it.
class InstanceDraws {
public:
    void Draw(CInstance* instance) {
        if (instance->object != object_ || instance->objectIndex != objectIndex_ ||
            generation_ != g_EventHandlersGeneration)
            Ask(instance);
        if (!hasDraw_) {
            End();
            DrawInstanceByDefault(instance);
            return;
        }
        if (handler_ == nullptr) {
            End();
            Layer_DrawInstanceContent(instance);
            return;
        }
        if (!batch_.has_value()) {
            batch_.emplace(handler_, EVENT_TYPE_DRAW, 0);
        } else if (batch_->Handler() != handler_) {
            batch_->SetHandler(handler_);
        }
        batch_->Run(instance);
    }
    void End() { batch_.reset(); }

private:
    // The object's answers, as Layer_DrawInstanceContent and the dispatch find them: whether
    // the instance's object has a Draw event, and the handler of its object index.
    void Ask(const CInstance* instance) {
        object_ = instance->object;
        objectIndex_ = instance->objectIndex;
        generation_ = g_EventHandlersGeneration;
        hasDraw_ = object_->HasEvent(EVENT_TYPE_DRAW, 0);
        handler_ = hasDraw_ ? Event_FindHandler(objectIndex_, EVENT_TYPE_DRAW, 0) : nullptr;
    }

    const CObjectKW* object_ = nullptr;
    int32_t objectIndex_ = -1;
    uint64_t generation_ = 0;
    bool hasDraw_ = false;
    CEvent* handler_ = nullptr;
    std::optional<EventBatch> batch_;
};

// A tile: culled by its own rectangle (without the layer offset), drawn with it.
void DrawTile(const ViewRect& view, const CLayer& layer, const LegacyTile& t) {
    const CSprite* sprite = Sprite_Get(t.spriteIndex);
    if (!t.visible || sprite == nullptr) return;
    const float x2 = t.x + float(t.width) * t.xscale, y2 = t.y + float(t.height) * t.yscale;
    if (std::min(t.x, x2) > view.right || std::min(t.y, y2) > view.bottom || std::max(t.x, x2) < view.left ||
        std::max(t.y, y2) < view.top)
        return;
    sprite->DrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height), t.x + layer.x,
                     t.y + layer.y, t.xscale, t.yscale, t.blend, t.alpha);
}

LegacyTile TileOf(const CLayerElement& e) {
    LegacyTile t;
    t.x = e.x;
    t.y = e.y;
    t.spriteIndex = e.spriteIndex;
    t.left = e.left;
    t.top = e.top;
    t.width = e.width;
    t.height = e.height;
    t.xscale = e.xscale;
    t.yscale = e.yscale;
    t.blend = e.blend;
    t.alpha = e.alpha;
    t.visible = e.tileVisible;
    return t;
}

// Read-ahead for the walk over a layer's elements. The list is linked, and each instance
// keeps its members in a map, an entry block and cells of their own, spread over the heap:
// a layer of thousands of instances, more than the cache holds, would pay a memory round
// trip for each of these in turn. So, before an element is drawn, each record is asked for
// a few elements before it is read, in the order the reads depend on one another: the node
// five elements on, its instance four on, the member map (with the cells it lends) three
// on, its entries two on and the cells they name one on (a map whose members all lie in
// cells it lent itself needs neither), so that each record is in the cache by the step
// that reads it to go one further.
//
// A Draw may move, unlink or return to the pool any element after the one it draws (the
// layer built-ins act at once), and instances so taken off may be deleted with their maps,
// so nothing is remembered from one element to the next:
// each step follows the list afresh from the element about to be drawn, reading only
// records that are live at that moment (between two Draws the list, its instances and
// their maps are consistent), and only the last address of each chain is prefetched. A
// prefetch that goes stale before it lands is harmless.
constexpr int kReadAheadElements = 5;
// The lines of an instance that its draw reads: its record's second line (kind, member
// map, slot count) and the two lines of hot fields after it (flags, position and image
// fields, object, skeleton); the record's first line is not read.
constexpr size_t kInstanceDrawnFrom = kPrefetchLineBytes;
constexpr size_t kInstanceDrawnBytes = 3 * kPrefetchLineBytes;

// Starts loading the lines of an element that the walk reads: its kind, layer and links
// and its instance (the first 40 bytes of the record, up to the instance pointer). The
// records lie in the pools' arrays at any offset from a line's start, so these fields
// span one or two lines; asking for the first line alone would leave the rest of them,
// most of the time, to a full memory round trip when the walk reads them.
void PrefetchWalkedFields(const CLayerElement* e) {
    const char* from = reinterpret_cast<const char*>(e);
    const char* to = reinterpret_cast<const char*>(&e->instance + 1);
    for (const char* at = from; at < to; at += kPrefetchLineBytes) Prefetch_Line(at);
    Prefetch_Line(to - 1);
}

const VarHashMap* MembersOf(const CLayerElement* e) {
    if (e == nullptr || e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr) return nullptr;
    return e->instance->members;
}

void ReadAhead(const CLayerElement* e) {
    const CLayerElement* ahead[kReadAheadElements];
    for (const CLayerElement*& a : ahead) a = e = e != nullptr ? e->next : nullptr;
    if (ahead[4] != nullptr) PrefetchWalkedFields(ahead[4]);
    if (ahead[3] != nullptr && ahead[3]->kind == LAYER_ELEMENT_INSTANCE && ahead[3]->instance != nullptr)
        Prefetch_Record<kInstanceDrawnBytes>(reinterpret_cast<const char*>(ahead[3]->instance) + kInstanceDrawnFrom);
    if (const VarHashMap* m = MembersOf(ahead[2])) m->Prefetch();
    if (const VarHashMap* m = MembersOf(ahead[1])) m->PrefetchEntries();
    if (const VarHashMap* m = MembersOf(ahead[0])) m->PrefetchCells();
}

// True while layer is one of room's layers.
bool IsRoomLayer(CRoom* room, const CLayer* layer) {
    return layer != nullptr && Layer_GetFromID(room, layer->id) == layer;
}

// The layer's elements front to back, up to the first deactivated instance.
void DrawElements(const ViewRect& view, CLayer* layer) {
    InstanceDraws draws;
    for (CLayerElement *e = layer->elements.first, *prev = nullptr, *next = nullptr; e != nullptr;
         e = Layer_NextAfterDraw(layer, e, prev, next)) {
        prev = e->prev;
        next = e->next;
        ReadAhead(e);
        if (e->kind != LAYER_ELEMENT_INSTANCE) draws.End();
        switch (e->kind) {
            case LAYER_ELEMENT_BACKGROUND:
                if (e->background != nullptr) Layer_DrawBackground(view, *layer, *e->background);
                break;
            case LAYER_ELEMENT_INSTANCE:
                if (e->instance == nullptr) break;
                // Deactivated instances lie at the tail: nothing after them is drawn.
                if ((e->instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) return;
                if (Drawable(e->instance)) draws.Draw(e->instance);
                break;
            case LAYER_ELEMENT_SPRITE:
                if (const CSprite* s = Sprite_Get(e->spriteIndex))
                    s->Draw(e->imageIndex, e->x + layer->x, e->y + layer->y, e->xscale, e->yscale, e->angle,
                            e->blend, e->alpha);
                break;
            case LAYER_ELEMENT_TILEMAP:
                Layer_DrawTilemap(view, layer, *e, 0, 0, 0);
                break;
            case LAYER_ELEMENT_PARTICLE_SYSTEM:
                if (g_particleHook != nullptr) g_particleHook(view, layer, e);
                break;
            case LAYER_ELEMENT_TILE:
                DrawTile(view, *layer, TileOf(*e));
                break;
            case LAYER_ELEMENT_OLD_TILEMAP:
                if (e->oldTilemap != nullptr)
                    for (const LegacyTile& t : e->oldTilemap->tiles) DrawTile(view, *layer, t);
                break;
            case LAYER_ELEMENT_SEQUENCE:
                if (g_sequenceHook != nullptr) g_sequenceHook(view, layer, e);
                break;
            default:
                break;
        }
    }
}

}  // namespace

CLayerElement* Layer_NextAfterDraw(const CLayer* layer, const CLayerElement* e, CLayerElement* prev,
                                   CLayerElement* next) {
    const CLayerElement* before = prev != nullptr ? prev->next : layer->elements.first;
    if (e->layer == layer && e->prev == prev && before == e) return e->next;
    if (next != nullptr && next->layer == layer) return next;
    if (prev != nullptr && prev->layer == layer) return prev->next;
    return nullptr;
}

CLayer* Layer_NextLayerToWalk(CRoom* room, const CLayer* layer, CLayer* prev, CLayer* next) {
    const RoomLayers* layers = Room_GetLayers(room);
    if (layers == nullptr) return nullptr;
    const CLayer* after = next != nullptr ? next->prev : layers->list.last;
    if (layer->next == next && after == layer) return layer->prev;
    if (IsRoomLayer(room, prev)) return prev;
    if (IsRoomLayer(room, next)) return next->prev;
    return nullptr;
}

LayerDrawContext& Layer_DrawContext() {
    static LayerDrawContext context;
    return context;
}

void Layer_SetForceDrawDepth(bool on, float depth) {
    g_depthForced = on;
    g_forcedDepth = depth;
}

bool Layer_IsDrawDepthForced() {
    return g_depthForced;
}

float Layer_GetForcedDrawDepth() {
    return g_forcedDepth;
}

void Draw_SetDepth(float depth) {
    Draw_State().depth = std::clamp(depth, -16000.0f, 16000.0f);
}

void Layer_DrawInstanceContent(CInstance* instance) {
    if (instance == nullptr || instance->object == nullptr) return;
    if (instance->object->HasEvent(EVENT_TYPE_DRAW, 0)) {
        Instance_PerformEvent(instance, instance, EVENT_TYPE_DRAW, 0);
        return;
    }
    DrawInstanceByDefault(instance);
}

void Layer_SetParticleSystemDrawHook(LayerElementDrawHook hook) {
    InstalledServices_Note(__func__);
    g_particleHook = hook;
}

void Layer_SetSequenceDrawHook(LayerElementDrawHook hook) {
    InstalledServices_Note(__func__);
    g_sequenceHook = hook;
}

LayerElementDrawHook Layer_GetParticleSystemDrawHook() {
    return g_particleHook;
}

LayerElementDrawHook Layer_GetSequenceDrawHook() {
    return g_sequenceHook;
}

void Layer_SetShader(int32_t shader) {
    if (shader != -1) Shader_SetCurrent(shader);
}

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype) {
    LayerDrawContext& context = Layer_DrawContext();
    struct Restore {
        LayerDrawContext& context;
        LayerDrawContext saved;
        CurrentEventValues savedEvent;
        ~Restore() {
            context = saved;
            CurrentEvent = savedEvent;
        }
    } restore{context, context, CurrentEvent};
    context = {layerId, type, subtype};
    // The script runs within its layer's part of the draw event: event_type and event_number
    // name that event, as they do for the instances drawn on the layer.
    CurrentEvent.type = type;
    CurrentEvent.subtype = subtype;
    if (Value_Kind(script) == VALUE_OBJECT) {
        Callback_InvokeSelfForEffect(CameraManager().GetScriptInstance(), script);
        return;
    }
    const int32_t index = Value_GetInt32(script);
    if (index == -1) return;
    // The script runs as the layer-script instance standing on the layer, so the layer
    // built-ins it calls see that layer as the current one.
    CInstance* self = LayerScript_EnsureInstance();
    self->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    self->layerId = layerId;
    struct Leave {
        CInstance* self;
        ~Leave() {
            self->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
            self->layerId = -1;
        }
    } leave{self};
    RValue result{};
    Value_InitUnset(&result);
    Script_Execute(index, self, self, 0, &result, nullptr);
    Value_Destroy(&result);
}

void Layer_DrawBackground(const ViewRect& view, const CLayer& layer, const LayerBackgroundData& b) {
    if (!b.visible) return;
    CSprite* sprite = Sprite_Get(b.spriteIndex);
    if (sprite == nullptr) {
        const auto alpha = static_cast<uint32_t>(std::clamp(b.alpha * 255.0f, 0.0f, 255.0f));
        FillTarget((b.blend & 0xFFFFFFu) | alpha << 24);
        return;
    }
    if (sprite->HasEnabledNineSlice()) {
        Runtime_Error("Background can't draw sprites that have nine-slice drawing enabled\n");
        return;
    }
    float xscale = b.xscale, yscale = b.yscale;
    if (b.stretch && g_CurrentRoom != nullptr && sprite->width > 0 && sprite->height > 0) {
        xscale = float(g_CurrentRoom->width) / float(sprite->width);
        yscale = float(g_CurrentRoom->height) / float(sprite->height);
    }
    (void)view;  // the tiler covers the current view rectangle itself
    const int32_t xo = sprite->xOrigin, yo = sprite->yOrigin;
    sprite->xOrigin = sprite->yOrigin = 0;
    sprite->DrawTiled(static_cast<int32_t>(b.imageIndex), layer.x, layer.y, xscale, yscale, b.htiled,
                      b.vtiled, b.blend, b.alpha);
    sprite->xOrigin = xo;
    sprite->yOrigin = yo;
}

void Layer_DrawAll(const ViewRect& view) {
    if (g_CurrentRoom == nullptr) return;
    CRoom* room = g_CurrentRoom;
    for (CLayer *layer = room->layers.list.last, *prev = nullptr, *next = nullptr; layer != nullptr;
         layer = Layer_NextLayerToWalk(room, layer, prev, next)) {
        prev = layer->prev;
        next = layer->next;
        Layer_Draw(view, layer);
    }
    VertexBuilder_Flush();
}

void Layer_Draw(const ViewRect& view, CLayer* layer) {
    if (layer == nullptr || !layer->visible) return;
    Draw_SetDepth(g_depthForced ? g_forcedDepth : float(layer->depth));
    if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_begin", EVENT_TYPE_DRAW, 0);
    if (layer->shader != -1) Layer_SetShader(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, EVENT_TYPE_DRAW, 0);
    DrawElements(view, layer);
    Layer_RunScript(layer->id, &layer->endScript, EVENT_TYPE_DRAW, 0);
    if (layer->shader != -1) Shader_SetCurrent(-1);
    if (layer->effectEnabled) Layer_CallEffectCallback(layer, "layer_end", EVENT_TYPE_DRAW, 0);
}
