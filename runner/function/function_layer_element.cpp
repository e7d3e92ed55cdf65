// The background, sprite and tile element built-ins (registered by Layer_Register after the
// layer rows): one creator, deleter, existence test and lookup per family, and a setter
// and a getter per property.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "code/array.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array_support.h"
#include "function/function_layer.h"
#include "function/function_layer_support.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "room/layer.h"
#include "room/layer_target.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"
#include "timeline/sequence.h"

namespace {

// ---- Creation, deletion, lookup ---------------------------------------------------------------

// Gives a new element its id on the layer (run-time data at once in the current room).
void AddCreated(RValue* result, CRoom* room, CLayer* layer, CLayerElement* element) {
    // The last step of each creator. In the current room the element is put to use at once, so its
    // fields must be filled in before this call, not after it. The id that comes back is what the
    // script uses to name the element later.
    Value_SetReal(result, Layer_AddElement(room, layer, element, room == g_CurrentRoom));
}

FUNCTION_HANDLER(F_BackgroundCreate) {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    // One call tests the count and finds both the room and the layer. The two pointers may be used
    // only when it returns true; otherwise the handler just leaves.
    if (!LayerArgs_CreatorLayer("layer_background_create", 2, result, argc, args,
                                "layer_background_create() - could not find specified layer in current room",
                                MissingLayerReport::Error, &room, &layer))
        return;
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
    // Background properties live in a separate block owned by the element, which has to exist
    // before they can be set. Sprites and tiles keep theirs in the element itself.
    e->background = std::make_unique<LayerBackgroundData>();
    e->background->spriteIndex = Builtin_Int32(argc, args, 1);
    // All 32 bits are set, so layer_background_get_blend reads 4294967295 until a script changes
    // the blend.
    e->background->blend = 0xFFFFFFFFu;
    e->background->imageSpeed = 1.0f;
    AddCreated(result, room, layer, e);
}

FUNCTION_HANDLER(F_SpriteCreate) {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    if (!LayerArgs_CreatorLayer("layer_sprite_create", 4, result, argc, args,
                                "layer_sprite_create() - could not find specified layer in current room\n",
                                MissingLayerReport::Error, &room, &layer))
        return;
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SPRITE);
    // The script passes layer, x, y and then the sprite, so the sprite is argument 3 although it
    // is stored first.
    e->spriteIndex = Builtin_Int32(argc, args, 3);
    e->x = Builtin_Float(argc, args, 1);
    e->y = Builtin_Float(argc, args, 2);
    AddCreated(result, room, layer, e);
}

FUNCTION_HANDLER(F_TileCreate) {
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    // A missing layer is only a warning for tiles, while the background and sprite creators report
    // it as an error.
    if (!LayerArgs_CreatorLayer("layer_tile_create", 8, result, argc, args,
                                "layer_tile_create() - could not find specified layer in current room\n",
                                MissingLayerReport::Warning, &room, &layer))
        return;
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_TILE);
    // After the layer come x, y, the sprite, and then the region as left, top, width and height.
    // Nothing here checks the region against the size of the sprite.
    e->x = Builtin_Float(argc, args, 1);
    e->y = Builtin_Float(argc, args, 2);
    e->spriteIndex = Builtin_Int32(argc, args, 3);
    e->left = Builtin_Int32(argc, args, 4);
    e->top = Builtin_Int32(argc, args, 5);
    e->width = Builtin_Int32(argc, args, 6);
    e->height = Builtin_Int32(argc, args, 7);
    // Tiles have a visibility flag of their own, which layer_tile_visible changes; a new tile
    // starts out shown.
    e->tileVisible = true;
    AddCreated(result, room, layer, e);
}

// Every deleter deletes an element of any kind.
void DeleteElement(const char* name, RValue* result, int argc, RValue* args) {
    if (!LayerArgs_Begin(name, 1, result, argc)) return;
    // Argument 0 is read as an element id and passed on without a look at the kind. Without a
    // target room the call does nothing.
    if (CRoom* room = Layer_GetTargetRoom())
        Layer_DeleteElement(room, Builtin_Int32(argc, args, 0), true, false);
}
// The three deleters differ only in the name they give to the count test.
FUNCTION_HANDLER(F_BackgroundDestroy) {
    DeleteElement("layer_background_destroy", result, argc, args);
}
FUNCTION_HANDLER(F_SpriteDestroy) {
    DeleteElement("layer_sprite_destroy", result, argc, args);
}
FUNCTION_HANDLER(F_TileDestroy) {
    DeleteElement("layer_tile_destroy", result, argc, args);
}

// 1 when the first element of the layer of argument 0 with the id of argument 1 has kind.
void ExistsOnLayer(uint32_t kind, RValue* result, int argc, RValue* args) {
    // Callers must have tested the count already, since two arguments are read here. A layer that
    // is not found goes on as null to the helper that writes the result.
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    LayerResult_FirstElementIsKind(result, layer, Builtin_Int32(argc, args, 1), kind);
}
FUNCTION_HANDLER(F_BackgroundExists) {
    if (LayerArgs_Begin("layer_background_exists", 2, result, argc))
        ExistsOnLayer(LAYER_ELEMENT_BACKGROUND, result, argc, args);
}
FUNCTION_HANDLER(F_SpriteExists) {
    if (LayerArgs_Begin("layer_sprite_exists", 2, result, argc))
        ExistsOnLayer(LAYER_ELEMENT_SPRITE, result, argc, args);
}
FUNCTION_HANDLER(F_TileExists) {
    // Set first, so that a wrong count or an element that is not found reads as "does not exist".
    Value_SetReal(result, 0.0);
    // With two arguments the test is for a tile on the given layer, the same as for backgrounds
    // and sprites.
    if (argc == 2) return ExistsOnLayer(LAYER_ELEMENT_TILE, result, argc, args);
    if (argc != 1) return Runtime_Error("layer_tile_exists() - takes one or two parameters");
    // The form with one argument has no layer to search, so it looks for the id in the whole
    // target room, and an element of any kind answers 1.
    if (LayerArg_AnyElement(Layer_GetTargetRoom(), argc, args, 0) != nullptr) Value_SetReal(result, 1.0);
}

// The id of the first element of layer named name when it has kind.
void FirstNamed(const CLayer* layer, const char* name, uint32_t kind, RValue* result) {
    // With nothing to compare, the result keeps what the caller's count test left in it.
    if (layer == nullptr || name == nullptr) return;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
        // Elements without a name are passed over first, because strcasecmp must not be given a
        // null pointer. Case is ignored, so "Sky" finds "sky".
        if (e->name == nullptr || strcasecmp(e->name, name) != 0) continue;
        // The first element with the name decides, whatever its kind. If a sprite and a background
        // share a name and the sprite comes first, asking for the background finds nothing,
        // because the walk ends at the sprite.
        if (e->kind == kind) Value_SetReal(result, e->id);
        return;
    }
}
FUNCTION_HANDLER(F_BackgroundGetId) {
    if (!LayerArgs_Begin("layer_background_get_id", 1, result, argc)) return;
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // No element name is passed by the script: a background is found when its element has the same
    // name as its layer.
    if (layer != nullptr) FirstNamed(layer, layer->name, LAYER_ELEMENT_BACKGROUND, result);
}
FUNCTION_HANDLER(F_SpriteGetId) {
    if (!LayerArgs_Begin("layer_sprite_get_id", 2, result, argc)) return;
    const CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), argc, args, 0);
    // A layer can hold many sprites, so here the script gives the element's name as argument 1.
    if (layer != nullptr) FirstNamed(layer, Builtin_String(argc, args, 1), LAYER_ELEMENT_SPRITE, result);
}

// ---- Setters and getters -------------------------------------------------------------------------

// The wrong-count text of a tile setter or getter: its name in double quotes.
std::string QuotedCountText(const char* name) {
    // For layer_tile_x this gives "layer_tile_x"() - wrong number of arguments, quotes included.
    // Callers pass the c_str() of the returned temporary, which lives only until the end of that
    // call, so the pointer must not be kept.
    return std::string("\"") + name + "\"() - wrong number of arguments";
}

// The element of argument 0 of kind after the count test; quoted: the tile text.
CLayerElement* Target(const char* name, uint32_t kind, int32_t expected, bool quoted, RValue* result,
                      int argc, RValue* args) {
    // Just one of the two count tests runs. They differ in the message a wrong count produces.
    const bool counted = quoted ? LayerArgs_BeginText(QuotedCountText(name).c_str(), expected, result, argc)
                                : LayerArgs_Begin(name, expected, result, argc);
    if (!counted) return nullptr;
    // The kind is part of the search, so the id of a sprite given to a tile built-in counts as not
    // found.
    CLayerElement* e = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, kind);
    // A background element without its data block is treated as missing. The background setters
    // rely on this, as they use e->background without a test of their own.
    if (e != nullptr && kind == LAYER_ELEMENT_BACKGROUND && e->background == nullptr) return nullptr;
    return e;
}

// A getter: the count test, then the default, then the field when the element is found.
#define ELEMENT_GETTER(handler, name, kind, quoted, fallback, expr)                                 \
    FUNCTION_HANDLER(handler) {                                                                     \
        if (!(quoted ? LayerArgs_BeginText(QuotedCountText(name).c_str(), 1, result, argc)          \
                     : LayerArgs_Begin(name, 1, result, argc)))                                     \
            return;                                                                                 \
        Value_SetReal(result, fallback);                                                            \
        CLayerElement* e = LayerArg_Element(Layer_GetTargetRoom(), argc, args, 0, kind);            \
        if (e == nullptr || (kind == LAYER_ELEMENT_BACKGROUND && e->background == nullptr)) return; \
        Value_SetReal(result, (expr));                                                              \
    }
// A setter of one value (argument 1).
#define ELEMENT_SETTER(handler, name, kind, quoted, statement)                      \
    FUNCTION_HANDLER(handler) {                                                     \
        if (CLayerElement* e = Target(name, kind, 2, quoted, result, argc, args)) { \
            statement;                                                              \
        }                                                                           \
    }

// Short names for the kinds, to keep each line of the tables below readable.
constexpr uint32_t BG = LAYER_ELEMENT_BACKGROUND;
constexpr uint32_t SP = LAYER_ELEMENT_SPRITE;
constexpr uint32_t TL = LAYER_ELEMENT_TILE;
// These stand for argument 1 and work only inside a handler, where argc and args are in scope.
// They are undefined again after the tables.
#define F_ARG Builtin_Float(argc, args, 1)
#define I_ARG Builtin_Int32(argc, args, 1)
#define B_ARG Builtin_Bool(argc, args, 1)
// Going through an unsigned 32-bit number keeps a blend with the top bit set positive: 0xFFFFFFFF
// reads as 4294967295 and not -1. A double holds all such numbers exactly.
#define COLOUR(c) static_cast<double>(static_cast<uint32_t>(c))

// Backgrounds.
ELEMENT_SETTER(F_BgVisible, "layer_background_visible", BG, false, e->background->visible = B_ARG)
ELEMENT_SETTER(F_BgSprite, "layer_background_sprite", BG, false, e->background->spriteIndex = I_ARG)
ELEMENT_SETTER(F_BgChange, "layer_background_change", BG, false, e->background->spriteIndex = I_ARG)
ELEMENT_SETTER(F_BgHTiled, "layer_background_htiled", BG, false, e->background->htiled = B_ARG)
ELEMENT_SETTER(F_BgVTiled, "layer_background_vtiled", BG, false, e->background->vtiled = B_ARG)
ELEMENT_SETTER(F_BgStretch, "layer_background_stretch", BG, false, e->background->stretch = B_ARG)
ELEMENT_SETTER(F_BgXScale, "layer_background_xscale", BG, false, e->background->xscale = F_ARG)
ELEMENT_SETTER(F_BgYScale, "layer_background_yscale", BG, false, e->background->yscale = F_ARG)
ELEMENT_SETTER(F_BgBlend, "layer_background_blend", BG, false,
               e->background->blend = static_cast<uint32_t>(I_ARG))
ELEMENT_SETTER(F_BgAlpha, "layer_background_alpha", BG, false, e->background->alpha = F_ARG)
ELEMENT_SETTER(F_BgSpeed, "layer_background_speed", BG, false, e->background->imageSpeed = F_ARG)
// The index wraps into the sprite's frames; without a sprite it is kept as given.
ELEMENT_SETTER(F_BgIndex, "layer_background_index", BG, false,
               e->background->imageIndex = fwrapf(F_ARG,
                                                  float(Sprite_GetFrameCount(e->background->spriteIndex))))
ELEMENT_GETTER(F_BgGetVisible, "layer_background_get_visible", BG, false, 1, e->background->visible ? 1 : 0)
ELEMENT_GETTER(F_BgGetSprite, "layer_background_get_sprite", BG, false, -1, e->background->spriteIndex)
ELEMENT_GETTER(F_BgGetHTiled, "layer_background_get_htiled", BG, false, 0, e->background->htiled ? 1 : 0)
ELEMENT_GETTER(F_BgGetVTiled, "layer_background_get_vtiled", BG, false, 0, e->background->vtiled ? 1 : 0)
ELEMENT_GETTER(F_BgGetStretch, "layer_background_get_stretch", BG, false, 0, e->background->stretch ? 1 : 0)
ELEMENT_GETTER(F_BgGetIndex, "layer_background_get_index", BG, false, -1, e->background->imageIndex)
ELEMENT_GETTER(F_BgGetSpeed, "layer_background_get_speed", BG, false, 0, e->background->imageSpeed)
ELEMENT_GETTER(F_BgGetXScale, "layer_background_get_xscale", BG, false, 1, e->background->xscale)
ELEMENT_GETTER(F_BgGetYScale, "layer_background_get_yscale", BG, false, 1, e->background->yscale)
ELEMENT_GETTER(F_BgGetBlend, "layer_background_get_blend", BG, false, 0, COLOUR(e->background->blend))
ELEMENT_GETTER(F_BgGetAlpha, "layer_background_get_alpha", BG, false, 0, e->background->alpha)

// Sprites.
ELEMENT_SETTER(F_SpChange, "layer_sprite_change", SP, false, e->spriteIndex = I_ARG)
ELEMENT_SETTER(F_SpSpeed, "layer_sprite_speed", SP, false, e->imageSpeed = F_ARG)
ELEMENT_SETTER(F_SpXScale, "layer_sprite_xscale", SP, false, e->xscale = F_ARG)
ELEMENT_SETTER(F_SpYScale, "layer_sprite_yscale", SP, false, e->yscale = F_ARG)
ELEMENT_SETTER(F_SpAngle, "layer_sprite_angle", SP, false, e->angle = F_ARG)
ELEMENT_SETTER(F_SpBlend, "layer_sprite_blend", SP, false, e->blend = static_cast<uint32_t>(I_ARG))
ELEMENT_SETTER(F_SpAlpha, "layer_sprite_alpha", SP, false, e->alpha = F_ARG)
ELEMENT_SETTER(F_SpX, "layer_sprite_x", SP, false, e->x = F_ARG)
ELEMENT_SETTER(F_SpY, "layer_sprite_y", SP, false, e->y = F_ARG)
// A sprite made from a sequence shows the frames of its sprite-frames track: the index wraps
// into that track's keys and places the element's head inside the key it names.
float SequenceSpriteIndex(CLayerElement* e, float index) {
    // Only the last track of the sprite's sequence is looked at. If there is no sprite, no
    // sequence, no track or a track of another type, the index goes back unchanged and the head is
    // not touched.
    const CSprite* sprite = Sprite_Get(e->spriteIndex);
    const CSequence* shown = sprite != nullptr ? sprite->sequence : nullptr;
    if (shown == nullptr || shown->lastTrack == nullptr || shown->lastTrack->type != TRACK_SPRITE_FRAMES)
        return index;
    const IKeyframeStore* frames = shown->lastTrack->KeyframeStore();
    const int32_t count = frames != nullptr ? frames->GetKeyCount() : 0;
    // With no keys there is nothing to wrap into, and the clamp below would get an upper bound of
    // -1, which std::clamp does not allow.
    if (count == 0) return index;
    // The wrapped value is also what is returned, so layer_sprite_get_index reads it and not the
    // number the script gave: with 4 keys, 5.5 becomes 1.5.
    index = fwrapf(index, static_cast<float>(count));
    const float whole = std::floor(index);
    // The clamp keeps the key lookup between 0 and count - 1 even if rounding makes the wrapped
    // index equal to count.
    const int32_t k = std::clamp(static_cast<int32_t>(whole), 0, count - 1);
    const CKeyframeBase* key = frames->Key(k);
    // The whole part picks the key and the fraction says how far into it the head stands. For
    // index 2.5, with key 2 starting at frame 10 and 4 frames long, the head goes to 10 + 0.5 * 4
    // = 12.
    e->sequenceHeadPosition = key->frame + (index - whole) * key->length;
    return index;
}

FUNCTION_HANDLER(F_SpIndex) {
    // Written out by hand because, unlike the setters made by the macro, it also gives a result,
    // and it may move the element's sequence head before the index is stored.
    CLayerElement* e = Target("layer_sprite_index", SP, 2, false, result, argc, args);
    // Depends on the count alone, so the script gets 0 even when the element is not found.
    if (argc == 2) Value_SetReal(result, 0.0);
    // A plain sprite's index is kept as given (drawing wraps it).
    if (e != nullptr) e->imageIndex = SequenceSpriteIndex(e, F_ARG);
}
// The default is what a script sees for a missing element or one of another kind: -1 for the
// sprite and the index, 1 for the scales and 0 for the rest. After a wrong count not even the
// default is written.
ELEMENT_GETTER(F_SpGetSprite, "layer_sprite_get_sprite", SP, false, -1, e->spriteIndex)
ELEMENT_GETTER(F_SpGetIndex, "layer_sprite_get_index", SP, false, -1, e->imageIndex)
ELEMENT_GETTER(F_SpGetSpeed, "layer_sprite_get_speed", SP, false, 0, e->imageSpeed)
ELEMENT_GETTER(F_SpGetXScale, "layer_sprite_get_xscale", SP, false, 1, e->xscale)
ELEMENT_GETTER(F_SpGetYScale, "layer_sprite_get_yscale", SP, false, 1, e->yscale)
ELEMENT_GETTER(F_SpGetAngle, "layer_sprite_get_angle", SP, false, 0, e->angle)
ELEMENT_GETTER(F_SpGetBlend, "layer_sprite_get_blend", SP, false, 0, COLOUR(e->blend))
ELEMENT_GETTER(F_SpGetAlpha, "layer_sprite_get_alpha", SP, false, 0, e->alpha)
ELEMENT_GETTER(F_SpGetX, "layer_sprite_get_x", SP, false, 0, e->x)
ELEMENT_GETTER(F_SpGetY, "layer_sprite_get_y", SP, false, 0, e->y)

// Tiles: on for any value but exactly 0 (a NaN too).
ELEMENT_SETTER(F_TlVisible, "layer_tile_visible", TL, true, e->tileVisible = !(F_ARG == 0.0f))
ELEMENT_SETTER(F_TlChange, "layer_tile_change", TL, true, e->spriteIndex = I_ARG)
ELEMENT_SETTER(F_TlXScale, "layer_tile_xscale", TL, true, e->xscale = F_ARG)
ELEMENT_SETTER(F_TlYScale, "layer_tile_yscale", TL, true, e->yscale = F_ARG)
ELEMENT_SETTER(F_TlBlend, "layer_tile_blend", TL, true, e->blend = static_cast<uint32_t>(I_ARG))
ELEMENT_SETTER(F_TlAlpha, "layer_tile_alpha", TL, true, e->alpha = F_ARG)
ELEMENT_SETTER(F_TlX, "layer_tile_x", TL, true, e->x = F_ARG)
ELEMENT_SETTER(F_TlY, "layer_tile_y", TL, true, e->y = F_ARG)
FUNCTION_HANDLER(F_TlRegion) {
    // The region takes four values, so the macro for setters with one value does not fit. The
    // count is five with the element, and a wrong count gets the plain message without quotes.
    if (CLayerElement* e = Target("layer_tile_region", TL, 5, false, result, argc, args)) {
        e->left = Builtin_Int32(argc, args, 1);
        e->top = Builtin_Int32(argc, args, 2);
        e->width = Builtin_Int32(argc, args, 3);
        e->height = Builtin_Int32(argc, args, 4);
    }
}
FUNCTION_HANDLER(F_TlGetRegion) {
    // Target serves for reading too, with a count of 1. When it finds no tile the script gets no
    // array, so there is no default region.
    const CLayerElement* e = Target("layer_tile_get_region", TL, 1, false, result, argc, args);
    if (e == nullptr) return;
    RefDynamicArrayOfRValue* array = Result_NewArray(result, 4);
    // The order is the same as the arguments of layer_tile_region, so a script can read a region,
    // change one entry and pass the values back.
    const int32_t values[4] = {e->left, e->top, e->width, e->height};
    // The null test sits in the loop condition, so an array that could not be made just ends the
    // loop before the first write.
    for (int32_t i = 0; array != nullptr && i < 4 && i < array->length; ++i)
        Value_SetReal(&array->elements[i], values[i]);
}
// A missing tile reads as 0, the same as a hidden one; layer_tile_exists tells them apart. These
// getters use the count message with the name in quotes.
ELEMENT_GETTER(F_TlGetVisible, "layer_tile_get_visible", TL, true, 0, e->tileVisible ? 1 : 0)
ELEMENT_GETTER(F_TlGetSprite, "layer_tile_get_sprite", TL, true, -1, e->spriteIndex)
ELEMENT_GETTER(F_TlGetXScale, "layer_tile_get_xscale", TL, true, 1, e->xscale)
ELEMENT_GETTER(F_TlGetYScale, "layer_tile_get_yscale", TL, true, 1, e->yscale)
ELEMENT_GETTER(F_TlGetBlend, "layer_tile_get_blend", TL, true, 0, COLOUR(e->blend))
ELEMENT_GETTER(F_TlGetAlpha, "layer_tile_get_alpha", TL, true, 0, e->alpha)
ELEMENT_GETTER(F_TlGetX, "layer_tile_get_x", TL, true, 0, e->x)
ELEMENT_GETTER(F_TlGetY, "layer_tile_get_y", TL, true, 0, e->y)

#undef ELEMENT_GETTER
#undef ELEMENT_SETTER
#undef F_ARG
#undef I_ARG
#undef B_ARG
#undef COLOUR

constexpr BuiltinRow kRows[] = {
    {"layer_background_get_id", F_BackgroundGetId, 1},
    {"layer_background_exists", F_BackgroundExists, 2},
    {"layer_background_create", F_BackgroundCreate, 2},
    {"layer_background_destroy", F_BackgroundDestroy, 1},
    {"layer_background_visible", F_BgVisible, 2},
    {"layer_background_change", F_BgChange, 2},
    {"layer_background_sprite", F_BgSprite, 2},
    {"layer_background_htiled", F_BgHTiled, 2},
    {"layer_background_vtiled", F_BgVTiled, 2},
    {"layer_background_stretch", F_BgStretch, 2},
    {"layer_background_xscale", F_BgXScale, 2},
    {"layer_background_yscale", F_BgYScale, 2},
    {"layer_background_blend", F_BgBlend, 2},
    {"layer_background_alpha", F_BgAlpha, 2},
    {"layer_background_index", F_BgIndex, 2},
    {"layer_background_speed", F_BgSpeed, 2},
    {"layer_background_get_visible", F_BgGetVisible, 1},
    {"layer_background_get_sprite", F_BgGetSprite, 1},
    {"layer_background_get_htiled", F_BgGetHTiled, 1},
    {"layer_background_get_vtiled", F_BgGetVTiled, 1},
    {"layer_background_get_stretch", F_BgGetStretch, 1},
    {"layer_background_get_xscale", F_BgGetXScale, 1},
    {"layer_background_get_yscale", F_BgGetYScale, 1},
    {"layer_background_get_blend", F_BgGetBlend, 1},
    {"layer_background_get_alpha", F_BgGetAlpha, 1},
    {"layer_background_get_index", F_BgGetIndex, 1},
    {"layer_background_get_speed", F_BgGetSpeed, 1},
    {"layer_sprite_get_id", F_SpriteGetId, 2},
    {"layer_sprite_exists", F_SpriteExists, 2},
    {"layer_sprite_create", F_SpriteCreate, 4},
    {"layer_sprite_destroy", F_SpriteDestroy, 1},
    {"layer_sprite_change", F_SpChange, 2},
    {"layer_sprite_index", F_SpIndex, 2},
    {"layer_sprite_speed", F_SpSpeed, 2},
    {"layer_sprite_xscale", F_SpXScale, 2},
    {"layer_sprite_yscale", F_SpYScale, 2},
    {"layer_sprite_angle", F_SpAngle, 2},
    {"layer_sprite_blend", F_SpBlend, 2},
    {"layer_sprite_alpha", F_SpAlpha, 2},
    {"layer_sprite_x", F_SpX, 2},
    {"layer_sprite_y", F_SpY, 2},
    {"layer_sprite_get_sprite", F_SpGetSprite, 1},
    {"layer_sprite_get_index", F_SpGetIndex, 1},
    {"layer_sprite_get_speed", F_SpGetSpeed, 1},
    {"layer_sprite_get_xscale", F_SpGetXScale, 1},
    {"layer_sprite_get_yscale", F_SpGetYScale, 1},
    {"layer_sprite_get_angle", F_SpGetAngle, 1},
    {"layer_sprite_get_blend", F_SpGetBlend, 1},
    {"layer_sprite_get_alpha", F_SpGetAlpha, 1},
    {"layer_sprite_get_x", F_SpGetX, 1},
    {"layer_sprite_get_y", F_SpGetY, 1},
    {"layer_tile_exists", F_TileExists, 2},
    {"layer_tile_create", F_TileCreate, 8},
    {"layer_tile_destroy", F_TileDestroy, 1},
    {"layer_tile_visible", F_TlVisible, 2},
    {"layer_tile_change", F_TlChange, 2},
    {"layer_tile_xscale", F_TlXScale, 2},
    {"layer_tile_yscale", F_TlYScale, 2},
    {"layer_tile_blend", F_TlBlend, 2},
    {"layer_tile_alpha", F_TlAlpha, 2},
    {"layer_tile_x", F_TlX, 2},
    {"layer_tile_y", F_TlY, 2},
    {"layer_tile_region", F_TlRegion, 5},
    {"layer_tile_get_sprite", F_TlGetSprite, 1},
    {"layer_tile_get_xscale", F_TlGetXScale, 1},
    {"layer_tile_get_yscale", F_TlGetYScale, 1},
    {"layer_tile_get_blend", F_TlGetBlend, 1},
    {"layer_tile_get_alpha", F_TlGetAlpha, 1},
    {"layer_tile_get_x", F_TlGetX, 1},
    {"layer_tile_get_y", F_TlGetY, 1},
    {"layer_tile_get_region", F_TlGetRegion, 1},
    {"layer_tile_get_visible", F_TlGetVisible, 1},
};

}  // namespace

void LayerElementFunctions_Register() {
    // The rows are entered in table order, as the second family of the layer group, right after
    // the plain layer rows.
    Function_AddRows(kRows);
}
