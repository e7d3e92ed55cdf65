// Reading a ROOM entry's layer list into a room's layers. Every offset, count and text goes
// through the ROOM reader's checked reader; a damaged record fails the load with a message.
#include <cstdlib>
#include <cstring>
#include <string>

#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"
#include "script/image_reader.h"

// The most layers one room may list (far above any real room; a bound on the loop).
constexpr uint32_t kMaxLayers = 1u << 16;

namespace {

// One layer record being read: its offset and the reader.
struct LayerRecord {
    // Held by reference, so the layer's record and the asset records reached from it share one
    // reader.
    ImageReader& reader;
    uint32_t offset;

    // Index counts 32-bit words from the record's start, not bytes; what names the field for the
    // reader. The typed reads below return false as soon as this one does and then leave *out
    // unwritten.
    bool Word(uint32_t index, uint32_t* out, const char* what) {
        return reader.RecordWord(offset, index, out, what);
    }
    bool Int(uint32_t index, int32_t* out, const char* what) {
        uint32_t w = 0;
        if (!Word(index, &w, what)) return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    bool Float(uint32_t index, float* out, const char* what) {
        uint32_t w = 0;
        if (!Word(index, &w, what)) return false;
        // The word holds the float's bits, so they are copied as they are: 0x3F800000 becomes 1.0,
        // where a cast would give 1065353216.
        std::memcpy(out, &w, sizeof w);
        return true;
    }
    bool Bool(uint32_t index, bool* out, const char* what) {
        uint32_t w = 0;
        if (!Word(index, &w, what)) return false;
        *out = w != 0;
        return true;
    }
    bool Text(uint32_t index, const char** out, const char* what) {
        return reader.RecordText(offset, index, out, what);
    }
};

}  // namespace

// Blend (low 24 bits) and alpha (top byte / 255) of a colour word.
static void SplitColour(uint32_t colour, uint32_t* blend, float* alpha) {
    *blend = colour & 0xFFFFFF;
    *alpha = static_cast<float>(colour >> 24) / 255.0f;
}

// Drops properties with no text and those whose text contains ".png" or ".jpg" anywhere, not just
// at the end. The match is case-sensitive, so "a.PNG" is kept.
static bool IsKeptProperty(const char* value) {
    return value != nullptr && value[0] != '\0' && std::strstr(value, ".png") == nullptr &&
           std::strstr(value, ".jpg") == nullptr;
}

// A number property's text: it must start with a digit, or "-" and a digit.
static bool ParseNumberText(const char* text, float* out) {
    // Looks past one minus sign for the digit check, while strtof below still gets the sign. "-5"
    // passes; "-", "+5" and ".5" do not, nor do words such as "inf" that strtof itself would
    // accept.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (digits[0] < '0' || digits[0] > '9') return false;
    *out = std::strtof(text, nullptr);
    // strtof stops at the first character that does not fit, so "12px" passes as 12.
    return true;
}

// A colour property "#AABBGGRR" as four channels from the low byte up; zeroes without "#".
static void AppendColour(const char* text, std::vector<float>* values) {
    uint32_t n = 0;
    if (text[0] == '#') n = static_cast<uint32_t>(std::strtoul(text + 1, nullptr, 16));
    // Always adds four numbers, so a colour keeps its place among a parameter's values.
    // "#80FF0040" gives 0x40, 0x00, 0xFF, 0x80 over 255, about 0.25, 0, 1 and 0.5.
    for (int shift = 0; shift < 32; shift += 8)
        values->push_back(static_cast<float>((n >> shift) & 0xFF) / 255.0f);
}

// Words 10 onwards: the effect description and its P properties.
static bool ReadEffect(LayerRecord& r, CLayer* layer, uint32_t propertyCount) {
    // Word 10 is read as a raw offset because zero means the layer has no effect. That is a
    // success: effectInfo stays null and the property words go unread, though ReadLayer still
    // steps over them to find the block.
    uint32_t typeOffset = 0;
    if (!r.Word(10, &typeOffset, "effect type")) return false;
    if (typeOffset == 0) return true;
    const char* typeName = nullptr;
    if (!r.reader.Text(typeOffset, &typeName, "effect type")) return false;
    // Built apart from the layer and attached at the end, so a failure part way leaves the layer
    // with no half-read effect.
    auto info = std::make_unique<LayerEffectInfo>();
    info->type = typeName != nullptr ? typeName : "";
    uint32_t previousName = 0;
    // Property p takes three words, kind, name offset and value text, from word 12 + 3p: p = 2
    // reads words 18, 19 and 20. The name is fetched as an offset first because the grouping below
    // compares offsets, not texts.
    for (uint32_t p = 0; p < propertyCount; ++p) {
        uint32_t kind = 0, nameOffset = 0;
        const char *name = nullptr, *value = nullptr;
        if (!r.Word(12 + 3 * p, &kind, "effect property kind") ||
            !r.Word(13 + 3 * p, &nameOffset, "effect property name") ||
            !r.reader.Text(nameOffset, &name, "effect property name") ||
            !r.Text(14 + 3 * p, &value, "effect property value"))
            return false;
        // Skipping here leaves previousName alone, so a dropped property between two kept ones of
        // the same name does not split their parameter.
        if (!IsKeptProperty(value)) continue;
        // Consecutive kept properties of one name make one parameter.
        if (info->params.empty() || nameOffset != previousName) {
            // The empty test covers the first kept property, whose name offset could equal
            // previousName's starting value of 0.
            info->params.emplace_back();
            info->params.back().name = name != nullptr ? name : "";
            // The first property of a run fixes the parameter's type; later ones add values
            // without changing it.
            info->params.back().type = kind == 2 ? 4 : 1;
        }
        previousName = nameOffset;
        LayerEffectParam& param = info->params.back();
        if (kind == 1) {
            AppendColour(value, &param.numbers);
        } else if (kind == 2) {
            param.samplers.emplace_back(value);
        } else {
            float number = 0;
            // A text that is no number fails the whole load through the reader, and the effect
            // built so far is freed with info.
            if (!ParseNumberText(value, &number)) {
                // Built by appending: GCC 12 misreads the concatenation as overlapping copies.
                std::string message = "\"";
                message.append(value).append("\" is not a number");
                return r.reader.Fail(message, "effect property value");
            }
            param.numbers.push_back(number);
        }
    }
    // Set for every effect read here; ReadLayer clears it again for a layer of type 6.
    info->flag = true;
    layer->effectInfo = std::move(info);
    return true;
}

// A new element of kind with the next element id (and for an instance element its
// instance id, the key of the room's instance map), inserted into the layer.
static CLayerElement* AddLoadedElement(CRoom* room, CLayer* layer, uint32_t kind, int32_t instanceId = -1) {
    // The result is used unchecked, so kind must be one the pool makes (1 to 8); for others it
    // returns null.
    CLayerElement* element = LayerPool_TakeElement(kind);
    element->id = Layer_TakeElementId();
    // Set before the insert because the instance map is keyed by it.
    element->instanceId = instanceId;
    Layer_InsertElement(room, layer, element, false);
    return element;
}

// The block is ten words from word index b. They are read into a local first, so a failed read
// adds no element to the layer.
static bool ReadBackgroundBlock(LayerRecord& r, CRoom* room, CLayer* layer, uint32_t b) {
    LayerBackgroundData d;
    uint32_t colour = 0;
    if (!r.Bool(b, &d.visible, "background visible") ||
        !r.Bool(b + 1, &d.foreground, "background foreground") ||
        !r.Int(b + 2, &d.spriteIndex, "background sprite") ||
        !r.Bool(b + 3, &d.htiled, "background tiling") || !r.Bool(b + 4, &d.vtiled, "background tiling") ||
        !r.Bool(b + 5, &d.stretch, "background stretch") || !r.Word(b + 6, &colour, "background colour") ||
        !r.Float(b + 7, &d.imageIndex, "background image index") ||
        !r.Float(b + 8, &d.imageSpeed, "background image speed") ||
        !r.Int(b + 9, &d.speedType, "background speed type"))
        return false;
    SplitColour(colour, &d.blend, &d.alpha);
    // The pool gives an element of this kind its background record, which the assignment below
    // fills.
    CLayerElement* element = AddLoadedElement(room, layer, LAYER_ELEMENT_BACKGROUND);
    *element->background = d;
    // The block has no name of its own, so the element borrows the layer's name pointer.
    element->name = layer->name;
    return true;
}

// Word b holds the count and words b + 1 to b + count the ids, so three ids end at word b + 3. A
// count of zero succeeds and adds nothing.
static bool ReadInstancesBlock(LayerRecord& r, CRoom* room, CLayer* layer, uint32_t b) {
    uint32_t count = 0;
    if (!r.Word(b, &count, "instance count")) return false;
    // The last id must lie inside the image before any element is made for the others.
    uint32_t last = 0;
    if (count > 0 &&
        (!r.reader.TakeEntries(count, "instance ids") || !r.Word(b + count, &last, "instance ids")))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        if (!r.Int(b + 1 + i, &id, "instance id")) return false;
        // Just the id is stored; the element is bound to its instance when the room is prepared.
        AddLoadedElement(room, layer, LAYER_ELEMENT_INSTANCE, id);
    }
    return true;
}

// An asset list at the record's word index (0 = empty): calls read(record offset) per entry.
template <class Read>
static bool ReadAssetList(LayerRecord& r, uint32_t index, const char* what, Read read) {
    // The word holds the offset of a separate list, whose count comes first and whose entries are
    // offsets of the asset records. The limit is 65536 x 64 = 4194304 entries.
    uint32_t listOffset = 0, count = 0;
    if (!r.Word(index, &listOffset, what) || !r.reader.List(listOffset, kMaxLayers * 64, &count, what))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        // Entry i lies 4 + 4i bytes into the list, so entry 2 is at listOffset + 12. The sum is
        // made in 64 bits so that a large offset cannot wrap round to a small one.
        if (!r.reader.Word(uint64_t{listOffset} + 4 + uint64_t{i} * 4, &entry, what)) return false;
        // A fresh record, so the word indexes in read count from the asset's own start and not
        // from the layer's.
        LayerRecord record{r.reader, entry};
        // The first failure ends the list; elements added by earlier entries stay in the layer.
        if (!read(record)) return false;
    }
    return true;
}

// The local element is just a place to read into. The pooled one is taken once every word has been
// read, so a damaged tile leaves nothing in the layer. Words 7 and 8 are not used.
static bool ReadLegacyTile(LayerRecord& t, CRoom* room, CLayer* layer) {
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
    CLayerElement e;
    if (!t.Int(0, &x, "tile x") || !t.Int(1, &y, "tile y") || !t.Int(2, &e.spriteIndex, "tile sprite") ||
        !t.Int(3, &e.left, "tile left") || !t.Int(4, &e.top, "tile top") ||
        !t.Int(5, &e.width, "tile width") || !t.Int(6, &e.height, "tile height") ||
        !t.Float(9, &e.xscale, "tile x scale") || !t.Float(10, &e.yscale, "tile y scale") ||
        !t.Word(11, &colour, "tile colour"))
        return false;
    CLayerElement* tile = AddLoadedElement(room, layer, LAYER_ELEMENT_TILE);
    tile->tileVisible = true;
    // Positions are stored as integers and converted by value, unlike the scales, whose bits are
    // already floats.
    tile->x = static_cast<float>(x);
    tile->y = static_cast<float>(y);
    tile->spriteIndex = e.spriteIndex;
    tile->left = e.left;
    tile->top = e.top;
    tile->width = e.width;
    tile->height = e.height;
    tile->xscale = e.xscale;
    tile->yscale = e.yscale;
    SplitColour(colour, &tile->blend, &tile->alpha);
    return true;
}

// The placement words shared by sprite, sequence and particle records: name, asset, x, y,
// x scale, y scale, colour.
static bool ReadPlacement(LayerRecord& r, CLayerElement* e, int32_t* asset, uint32_t* colour) {
    // The caller passes the field that receives the asset index, since each kind keeps it in a
    // different one. The shared part fills words 0 to 6, so a kind's own words start at 7.
    int32_t x = 0, y = 0;
    if (!r.Text(0, &e->name, "asset name") || !r.Int(1, asset, "asset index") || !r.Int(2, &x, "asset x") ||
        !r.Int(3, &y, "asset y") || !r.Float(4, &e->xscale, "asset x scale") ||
        !r.Float(5, &e->yscale, "asset y scale") || !r.Word(6, colour, "asset colour"))
        return false;
    e->x = static_cast<float>(x);
    e->y = static_cast<float>(y);
    return true;
}

// Reads into a local element and copies to a pooled one after the last read has succeeded, as the
// other asset readers do.
static bool ReadSprite(LayerRecord& r, CRoom* room, CLayer* layer) {
    CLayerElement e;
    uint32_t colour = 0;
    if (!ReadPlacement(r, &e, &e.spriteIndex, &colour) || !r.Float(7, &e.imageSpeed, "sprite image speed") ||
        !r.Int(8, &e.speedType, "sprite speed type") || !r.Float(9, &e.imageIndex, "sprite image index") ||
        !r.Float(10, &e.angle, "sprite angle"))
        return false;
    CLayerElement* s = AddLoadedElement(room, layer, LAYER_ELEMENT_SPRITE);
    // Copies the pointer and not the text, so it does not depend on the local element.
    s->name = e.name;
    s->spriteIndex = e.spriteIndex;
    s->x = e.x, s->y = e.y, s->xscale = e.xscale, s->yscale = e.yscale;
    SplitColour(colour, &s->blend, &s->alpha);
    s->imageSpeed = e.imageSpeed;
    s->speedType = e.speedType;
    s->imageIndex = e.imageIndex;
    // The head position starts at the image index, the same rule CopyElementData follows when a
    // sprite is copied.
    s->sequenceHeadPosition = e.imageIndex;
    s->angle = e.angle;
    return true;
}

// Word 7 is the speed scale, 8 the playback word taken without conversion, 9 the head position and
// 10 the angle.
static bool ReadSequence(LayerRecord& r, CRoom* room, CLayer* layer) {
    CLayerElement e;
    uint32_t colour = 0;
    if (!ReadPlacement(r, &e, &e.sequenceIndex, &colour) || !r.Float(7, &e.speedScale, "sequence speed") ||
        !r.Word(8, &e.playback, "sequence playback") || !r.Float(9, &e.headPosition, "sequence head") ||
        !r.Float(10, &e.angle, "sequence angle"))
        return false;
    CLayerElement* s = AddLoadedElement(room, layer, LAYER_ELEMENT_SEQUENCE);
    s->name = e.name;
    s->sequenceIndex = e.sequenceIndex;
    s->x = e.x, s->y = e.y, s->xscale = e.xscale, s->yscale = e.yscale;
    SplitColour(colour, &s->blend, &s->alpha);
    s->speedScale = e.speedScale;
    s->playback = e.playback;
    s->headPosition = e.headPosition;
    s->angle = e.angle;
    return true;
}

// The angle is at word 7 here, where sprites and sequences have it at word 10.
static bool ReadParticleSystem(LayerRecord& r, CRoom* room, CLayer* layer) {
    CLayerElement e;
    uint32_t colour = 0;
    if (!ReadPlacement(r, &e, &e.particleAsset, &colour) || !r.Float(7, &e.angle, "particle system angle"))
        return false;
    CLayerElement* p = AddLoadedElement(room, layer, LAYER_ELEMENT_PARTICLE_SYSTEM);
    p->name = e.name;
    p->particleAsset = e.particleAsset;
    p->x = e.x, p->y = e.y, p->xscale = e.xscale, p->yscale = e.yscale;
    SplitColour(colour, &p->blend, &p->alpha);
    p->angle = e.angle;
    return true;
}

// Words b to b + 3 each lead to one list. The order matters: element ids are handed out as records
// are read, so a layer's legacy tiles get lower ids than its sprites, and so on. A failed list
// stops the ones after it.
static bool ReadAssetsBlock(LayerRecord& r, CRoom* room, CLayer* layer, uint32_t b) {
    return ReadAssetList(r, b, "legacy tiles",
                         [&](LayerRecord& t) { return ReadLegacyTile(t, room, layer); }) &&
           ReadAssetList(r, b + 1, "sprites", [&](LayerRecord& s) { return ReadSprite(s, room, layer); }) &&
           ReadAssetList(r, b + 2, "sequences",
                         [&](LayerRecord& s) { return ReadSequence(s, room, layer); }) &&
           ReadAssetList(r, b + 3, "particle systems",
                         [&](LayerRecord& p) { return ReadParticleSystem(p, room, layer); });
}

static bool ReadTilesBlock(LayerRecord& r, CRoom* room, CLayer* layer, uint32_t b) {
    int32_t tileSet = 0;
    if (!r.Int(b, &tileSet, "tile set")) return false;
    // A negative tile set means no tilemap: the layer loads without an element and its size and
    // cells are not read.
    if (tileSet < 0) return true;
    uint32_t width = 0, height = 0;
    if (!r.Word(b + 1, &width, "tilemap width") || !r.Word(b + 2, &height, "tilemap height")) return false;
    // Multiplied in 64 bits, as 65536 x 65536 would be 0 in 32 bits and pass the limit.
    const uint64_t cells = uint64_t{width} * height;
    // The sides are tested as well as the product: a huge width with height 0 has no cells, yet
    // would not fit the int32_t field it is stored in.
    if (width > INT32_MAX || height > INT32_MAX || cells > static_cast<uint64_t>(TILEMAP_MAX_CELLS))
        return r.reader.Fail(
            "of " + std::to_string(width) + " x " + std::to_string(height) + " cells is too large",
            "tilemap");
    uint32_t word = 0;
    // Cells start at word b + 3, so the last is at b + 2 + cells: 4 x 3 makes 12 cells, ending at
    // word b + 14. Reading that one first rejects a damaged size before storage is allocated for
    // it.
    if (cells > 0 && (!r.reader.TakeEntries(cells, "tilemap cells") ||
                      !r.Word(b + 2 + static_cast<uint32_t>(cells), &word, "tilemap cells")))
        return false;
    std::vector<TileData> storage(static_cast<size_t>(cells));
    for (uint64_t i = 0; i < cells; ++i)
        if (!r.Word(b + 3 + static_cast<uint32_t>(i), &storage[i], "tilemap cell")) return false;
    CLayerElement* tilemap = AddLoadedElement(room, layer, LAYER_ELEMENT_TILEMAP);
    tilemap->name = layer->name;
    tilemap->tileSet = tileSet;
    tilemap->width = static_cast<int32_t>(width);
    tilemap->height = static_cast<int32_t>(height);
    tilemap->cellStorage = std::move(storage);
    // Taken after the move, so it points into the vector the element now owns. Anything that
    // reallocates cellStorage must set cells again.
    tilemap->cells = tilemap->cellStorage.data();
    return true;
}

// One layer record at offset: the layer joins the room first, so whatever a failure leaves
// is freed with the room's layers.
static bool ReadLayer(CRoom* room, RoomLayers* layers, ImageReader& reader, uint32_t offset) {
    LayerRecord r{reader, offset};
    CLayer* layer = LayerPool_TakeLayer();
    uint32_t type = 0, propertyCount = 0;
    // Reads words 0 to 9 and 11; word 10, the effect type, is left to ReadEffect.
    if (!r.Text(0, &layer->name, "layer name") || !r.Int(1, &layer->id, "layer id") ||
        !r.Word(2, &type, "layer type") || !r.Int(3, &layer->depth, "layer depth") ||
        !r.Float(4, &layer->x, "layer x") || !r.Float(5, &layer->y, "layer y") ||
        !r.Float(6, &layer->hspeed, "layer hspeed") || !r.Float(7, &layer->vspeed, "layer vspeed") ||
        !r.Bool(8, &layer->visible, "layer visible") ||
        !r.Bool(9, &layer->effectEnabled, "layer effect enabled") ||
        !r.Word(11, &propertyCount, "effect property count")) {
        layer->name = nullptr;
        // The layer is not in the room's list yet, so clearing the room would not find it; it has
        // to go back to the pool here.
        LayerPool_ReturnLayer(layer);
        return false;
    }
    layer->effectEnabled2 = layer->effectEnabled;
    Layer_InsertByDepth(layers, layer);
    // Keeps ids made at run time above those from the data: after a layer with id 7, the next
    // run-time id is at least 8.
    Layer_NoteDataLayerId(layer->id);
    // Every property's three words must lie inside the image before any is read.
    uint32_t lastWord = 0;
    // The last property word has index 11 + 3n: with two properties that is 17, which ReadEffect
    // reads as 14 + 3 x 1.
    if (propertyCount > 0 && (!reader.TakeEntries(propertyCount, "effect properties") ||
                              !reader.Word(uint64_t{offset} + (11 + uint64_t{propertyCount} * 3) * 4,
                                           &lastWord, "effect properties")))
        return false;
    if (!ReadEffect(r, layer, propertyCount)) return false;
    // The type's own block follows the properties: word 12 with none, word 18 with two.
    const uint32_t b = 12 + 3 * propertyCount;
    switch (type) {
        case 1:
            return ReadBackgroundBlock(r, room, layer, b);
        case 2:
            return ReadInstancesBlock(r, room, layer, b);
        case 3:
            return ReadAssetsBlock(r, room, layer, b);
        case 4:
            return ReadTilesBlock(r, room, layer, b);
        // Has no block to read; it just clears the flag that ReadEffect set.
        case 6:
            if (layer->effectInfo != nullptr) layer->effectInfo->flag = false;
            return true;
        // Other types are accepted, leaving a layer with its common fields, any effect and no
        // elements.
        default:
            return true;
    }
}

bool Layer_LoadRoomLayers(CRoom* room, ImageReader& reader, uint32_t listOffset) {
    RoomLayers* layers = Room_GetLayers(room);
    // With nothing to load, the answer still reports a failure the reader met earlier.
    if (layers == nullptr || listOffset == 0) return !reader.Failed();
    uint32_t count = 0;
    if (!reader.List(listOffset, kMaxLayers, &count, "layer list")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!reader.Word(uint64_t{listOffset} + 4 + uint64_t{i} * 4, &offset, "layer offset")) return false;
        // Layers read before a failure stay in the room, to be freed with it. List order need not
        // be depth order, since each layer is inserted by depth.
        if (!ReadLayer(room, layers, reader, offset)) return false;
    }
    return true;
}
