// Layers built from a ROOM entry's layer list (written with the data-file writer), copied
// into a started room and prepared there.
#include <random>

#include "../chunk_image_support.h"
#include "datafile/chunk_room_layers.h"
#include "layer_test_support.h"
#include "script/image_reader.h"

namespace layer_load_test {

namespace {

using datafile::LayerEffectPropertyDef;
using datafile::RoomLayerDef;
using layertest::LayerTest;

// An image holding a layer list written by the writer, and where the list lies.
struct LayerImage : ChunkImage {
    // Offset of the list's count word from the start of the image. Load hands it to the layer
    // loader, which takes 0 as an empty list.
    uint32_t list = 0;
};

// Builds a one-chunk image from the layer definitions. The label is created first, passed to the
// list writer, and turned into an offset only after the image is built.
LayerImage Write(const std::vector<RoomLayerDef>& layers) {
    datafile::ImageBuilder builder;
    datafile::ChunkWriter& c = builder.AddChunk("ROOM");
    const datafile::Label at = builder.NewLabel();
    c.U32(0);  // a word before the list, so its offset is never the payload's
    datafile::RoomLayers_Write(builder, c, at, layers);
    // Only the base part is filled here; list stays 0 until the label is looked up on the next
    // line.
    LayerImage image{ChunkImage_Build(builder, "ROOM")};
    image.list = builder.Layout().labels.at(at.id);
    return image;
}

// Loads the image's list into room; the reader's message when refused. The image is kept
// for the rest of the run, as the runner keeps its data file: names point into it.
bool Load(CRoom* room, const LayerImage& loaded, std::string* error = nullptr) {
    // Held through pointers, so growing the vector moves the pointers and not the images that
    // earlier rooms' names point into.
    static std::vector<std::unique_ptr<LayerImage>> kept;
    kept.push_back(std::make_unique<LayerImage>(loaded));
    // The reader must use the kept copy: callers often pass the temporary returned by Write, which
    // is gone after the call.
    const LayerImage& image = *kept.back();
    ImageReader reader(image.Span(), image.payload, image.payloadSize, "ROOM");
    const bool ok = Layer_LoadRoomLayers(room, reader, image.list);
    // Copied on success as well, so whatever the caller's string held before is replaced.
    if (error != nullptr) *error = reader.Error();
    return ok;
}

// Sets the fields the layer types share and leaves the rest at their defaults. In these tests type
// 1 makes a background, 2 instances, 3 assets, 4 a tilemap, and 6 is an effect layer without
// elements.
RoomLayerDef Layer(int32_t id, int32_t type, int32_t depth, const char* name) {
    RoomLayerDef l;
    l.id = id;
    l.type = type;
    l.depth = depth;
    l.name = name;
    return l;
}

// The value is text whatever the kind. The tests use kind 0 for numbers, 1 for colours and 2 for
// sampler names.
LayerEffectPropertyDef Property(int32_t kind, const char* name, const char* value) {
    return LayerEffectPropertyDef{kind, std::string(name), std::string(value)};
}

// The background block follows the effect properties, so its fields come out right only if the
// reader steps over both of them, even though no effect type is set and effectInfo stays null.
TEST_F(LayerTest, FieldsAndTheBackgroundBlockAfterTwoEffectPropertiesAreRead) {
    RoomLayerDef bg = Layer(57, 1, -300, "Sky");
    bg.x = 1.5f, bg.y = -2, bg.speedX = 0.25f, bg.speedY = 3;
    bg.visible = false;
    bg.effectEnabled = true;
    bg.effectProperties = {Property(0, "a", "1"), Property(0, "b", "2")};  // no effect name: skipped
    bg.background.spriteIndex = 12;
    bg.background.tileX = true;
    bg.background.stretch = true;
    // The top byte becomes the alpha and the low 24 bits the blend: 0x80112233 gives 128 / 255 and
    // 0x112233.
    bg.background.colour = 0x80112233;
    bg.background.imageIndex = 2.5f;
    bg.background.imageSpeed = 0.5f;
    bg.background.speedType = 1;
    const LayerImage image = Write({bg});
    CRoom* room = NewRoom();
    ASSERT_TRUE(Load(room, image));

    CLayer* layer = Layer_GetFromID(room, 57);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "Sky");
    EXPECT_EQ(layer->depth, -300);
    EXPECT_EQ(layer->x, 1.5f);
    EXPECT_EQ(layer->vspeed, 3.0f);
    EXPECT_FALSE(layer->visible);
    // The one stored flag sets both run-time fields.
    EXPECT_TRUE(layer->effectEnabled && layer->effectEnabled2);
    EXPECT_EQ(layer->effectInfo, nullptr);
    EXPECT_FALSE(layer->dynamic);
    // Asserted rather than expected, because the checks below dereference the first element.
    ASSERT_EQ(layer->elements.count, 1);
    const CLayerElement* e = layer->elements.first;
    EXPECT_EQ(e->kind, LAYER_ELEMENT_BACKGROUND);
    EXPECT_STREQ(e->name, "Sky");
    EXPECT_EQ(e->background->spriteIndex, 12);
    EXPECT_TRUE(e->background->htiled);
    EXPECT_FALSE(e->background->vtiled);
    EXPECT_TRUE(e->background->stretch);
    EXPECT_EQ(e->background->blend, 0x112233u);
    EXPECT_FLOAT_EQ(e->background->alpha, 128.0f / 255.0f);
    EXPECT_EQ(e->background->imageIndex, 2.5f);
    EXPECT_EQ(e->background->speedType, 1);
    // The layer's data id raises the run-time ids.
    EXPECT_EQ(Layer_Create(room, 0, "new")->id, 58);
}

// Seven properties become four parameters, in order of first appearance: A, B, S and D. The two A
// values join one parameter, while the image file name and the empty value of C produce nothing.
TEST_F(LayerTest, EffectPropertiesGroupByNameAndSkipImagesAndEmptyValues) {
    RoomLayerDef fx = Layer(3, 6, 0, "Fx");
    fx.effectType = "blur";
    fx.effectProperties = {Property(0, "A", "1.5"),       Property(2, "Tex", "stone.png"),
                           Property(0, "A", "-2"),        Property(1, "B", "#80402010"),
                           Property(2, "S", "spr_noise"), Property(0, "C", ""),
                           Property(1, "D", "red")};
    const LayerImage image = Write({fx});
    CRoom* room = NewRoom();
    ASSERT_TRUE(Load(room, image));
    const CLayer* layer = Layer_GetFromID(room, 3);
    ASSERT_NE(layer->effectInfo, nullptr);
    const LayerEffectInfo& info = *layer->effectInfo;
    EXPECT_EQ(info.type, "blur");
    EXPECT_FALSE(info.flag);  // cleared for an effect layer
    ASSERT_EQ(info.params.size(), 4u);
    EXPECT_EQ(info.params[0].name, "A");
    // The second A is added to the first one's numbers although another property lies between them
    // in the data.
    EXPECT_EQ(info.params[0].numbers, (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(info.params[1].name, "B");
    EXPECT_EQ(info.params[1].type, 1);
    // The pairs of digits come out last first: "#80402010" gives 0x10, 0x20, 0x40 and 0x80, each
    // divided by 255.
    EXPECT_EQ(info.params[1].numbers,
              (std::vector<float>{0x10 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f}));
    // A sampler is kind 2 in the data but type 4 at run time, and its value goes to samplers
    // instead of numbers.
    EXPECT_EQ(info.params[2].type, 4);
    EXPECT_EQ(info.params[2].samplers, (std::vector<std::string>{"spr_noise"}));
    EXPECT_EQ(info.params[3].numbers, (std::vector<float>{0, 0, 0, 0}));  // a colour without "#"
    EXPECT_EQ(layer->elements.count, 0);
}

// Bad number text refuses the whole load, unlike a colour without "#", which loads as four zeros.
TEST_F(LayerTest, ANumberPropertyThatIsNoNumberRefusesTheFile) {
    RoomLayerDef fx = Layer(3, 6, 0, "Fx");
    fx.effectType = "blur";
    fx.effectProperties = {Property(0, "A", "fast")};
    std::string error;
    EXPECT_FALSE(Load(NewRoom(), Write({fx}), &error));
    // Searched for anywhere in the message, since other text may stand around it.
    EXPECT_NE(error.find("\"fast\" is not a number"), std::string::npos) << error;
}

TEST_F(LayerTest, InstanceAndTileLayersMakeTheirElements) {
    RoomLayerDef instances = Layer(1, 2, 0, "Instances");
    instances.instanceIds = {100001, 100002, 100003};
    RoomLayerDef noTiles = Layer(2, 4, 10, "NoTiles");
    // A tile set of -1 means no tilemap is made: the layer loads but stays empty, even though it
    // has two cells.
    noTiles.tiles.tileSet = -1;
    noTiles.tiles.widthCells = 2;
    noTiles.tiles.heightCells = 1;
    noTiles.tiles.cells = {7, 8};
    RoomLayerDef tiles = Layer(4, 4, 20, "Tiles");
    tiles.tiles.tileSet = 3;
    tiles.tiles.widthCells = 3;
    tiles.tiles.heightCells = 2;
    // Two of the cells have high bits set, so they match below only if the full 32-bit value is
    // copied.
    tiles.tiles.cells = {1, 2, 3, 0x10000004, 5, 0x40000006};
    CRoom* room = NewRoom();
    ASSERT_TRUE(Load(room, Write({instances, noTiles, tiles})));
    // The ids come out in the reverse of their data order.
    EXPECT_EQ(layertest::InstanceIdsOn(Layer_GetFromID(room, 1)),
              (std::vector<int32_t>{100003, 100002, 100001}));
    // The id is found although no CInstance has been made: loading alone enters the placed
    // elements in the room's instance map.
    EXPECT_EQ(Layer_GetInstanceLayerID(room, 100002), 1);
    EXPECT_EQ(Layer_GetFromID(room, 2)->elements.count, 0);
    const CLayerElement* map = Layer_GetFromID(room, 4)->elements.first;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->kind, LAYER_ELEMENT_TILEMAP);
    EXPECT_STREQ(map->name, "Tiles");
    EXPECT_EQ(map->tileSet, 3);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(std::vector<TileData>(map->cells, map->cells + 6),
              (std::vector<TileData>{1, 2, 3, 0x10000004, 5, 0x40000006}));
}

// An asset layer's stored definition holds each run in reverse; the copy made when the room
// starts holds legacy tiles, sprites, sequences and particle systems, each in data order.
TEST_F(LayerTest, AssetLayersComeOutInDataOrderInAStartedRoom) {
    RoomLayerDef assets = Layer(9, 3, 0, "Assets");
    assets.assets.legacyTiles.resize(2);
    assets.assets.legacyTiles[0].x = 10;
    // The top byte is the tile's alpha, 0x40 = 64, checked below as 64 / 255.
    assets.assets.legacyTiles[0].colour = 0x40FFFFFF;
    assets.assets.legacyTiles[1].x = 20;
    assets.assets.sprites.resize(2);
    assets.assets.sprites[0].name = "s0";
    assets.assets.sprites[0].imageIndex = 3.0f;
    assets.assets.sprites[1].name = "s1";
    assets.assets.sequences.resize(1);
    assets.assets.sequences[0].name = "q0";
    assets.assets.sequences[0].playback = 0xABCD;
    assets.assets.particleSystems.resize(1);
    assets.assets.particleSystems[0].name = "p0";
    assets.assets.particleSystems[0].particleSystemIndex = 6;
    // Two rooms are needed because the order under test appears only in the copy, not in the
    // definition just loaded.
    CRoom* definition = NewRoom();
    ASSERT_TRUE(Load(definition, Write({assets})));
    CRoom* started = NewRoom();
    Layer_CopyRoomLayers(started, definition);

    // Legacy tiles are identified by their x, the others by name. The "?" keeps a null name from
    // being turned into a std::string, which is undefined.
    std::vector<std::string> order;
    for (const CLayerElement* e = Layer_GetFromID(started, 9)->elements.first; e != nullptr; e = e->next) {
        if (e->kind == LAYER_ELEMENT_TILE)
            order.push_back("t" + std::to_string(static_cast<int>(e->x)));
        else
            order.push_back(e->name != nullptr ? e->name : "?");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"t10", "t20", "s0", "s1", "q0", "p0"}));
    const CLayerElement* tile = Layer_GetFromID(started, 9)->elements.first;
    EXPECT_TRUE(tile->tileVisible);
    EXPECT_FLOAT_EQ(tile->alpha, 64.0f / 255.0f);
    // Steps over the two tiles. The fixed hops here and below rely on the order just checked.
    const CLayerElement* s0 = tile->next->next;
    EXPECT_EQ(s0->imageIndex, 3.0f);
    // The stored image index sets the sequence head as well, so both read 3.
    EXPECT_EQ(s0->sequenceHeadPosition, 3.0f);
    EXPECT_EQ(s0->next->next->playback, 0xABCDu);
    const CLayerElement* p0 = Layer_GetFromID(started, 9)->elements.last;
    EXPECT_EQ(p0->particleAsset, 6);
    // Copying carries over the asset index but creates no particle system, so the handle is still
    // -1.
    EXPECT_EQ(p0->particleSystem, -1);
}

// Copying keeps the source's element ids; copying again gives the same ids in the same order.
TEST_F(LayerTest, CopyingARoomTwiceGivesTheSameIdsAndOrder) {
    RoomLayerDef a = Layer(1, 2, 0, "Instances");
    a.instanceIds = {100001, 100002};
    RoomLayerDef b = Layer(2, 4, -5, "Tiles");
    b.tiles.tileSet = 0;
    b.tiles.widthCells = b.tiles.heightCells = 1;
    b.tiles.cells = {9};
    CRoom* definition = NewRoom();
    ASSERT_TRUE(Load(definition, Write({a, b})));
    // Pairs each layer's id with its element ids, both in list order, so one comparison covers
    // membership and order.
    auto snapshot = [](CRoom* room) {
        std::vector<std::pair<int32_t, std::vector<int32_t>>> s;
        for (const CLayer* l = room->layers.list.first; l != nullptr; l = l->next)
            s.emplace_back(l->id, layertest::ElementIds(l));
        return s;
    };
    CRoom* copy = NewRoom();
    Layer_CopyRoomLayers(copy, definition);
    const auto first = snapshot(copy);
    // The room already holds layers here. They must be replaced, as adding to them would double
    // the snapshot.
    Layer_CopyRoomLayers(copy, definition);
    EXPECT_EQ(snapshot(copy), first);
    CRoom* copyOfCopy = NewRoom();
    // Copying turns a run round, as the asset layer test shows, so the definition's order is
    // expected back after two copies.
    Layer_CopyRoomLayers(copyOfCopy, copy);
    EXPECT_EQ(snapshot(copyOfCopy), snapshot(definition));
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].first, 2);  // depth -5 first
    // The copy's cells are its own.
    EXPECT_NE(Layer_GetFromID(copy, 2)->elements.first->cells,
              Layer_GetFromID(definition, 2)->elements.first->cells);
    // Ids are shared between definition and copy, so this checks that a lookup in the copy reaches
    // the copy's own element and layer.
    EXPECT_EQ(Layer_GetElementFromID(copy, first[1].second[0])->layer, Layer_GetFromID(copy, 1));
}

// Preparing a started room binds placed instances to their elements, puts the others on
// depth layers and moves deactivated instances' elements to the tail.
TEST_F(LayerTest, PreparingARoomBindsAndPlacesItsInstances) {
    RoomLayerDef placed = Layer(1, 2, 0, "Instances");
    // 100009 gets no instance in this test, which leaves one element without anything to bind to.
    placed.instanceIds = {100001, 100002, 100009};
    CRoom* definition = NewRoom();
    ASSERT_TRUE(Load(definition, Write({placed})));
    CRoom* room = NewRoom();
    Layer_CopyRoomLayers(room, definition);
    CInstance* first = NewInstance(100001);
    CInstance* asleep = NewInstance(100002);
    asleep->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* loose = NewInstance(100003, 12.0f);
    // Layer_PrepareRoom takes its instances from the room's two lists, so they are filled by hand
    // before the call.
    room->activeList.Append(first);
    room->activeList.Append(loose);
    room->deactivatedList.Append(asleep);

    Layer_PrepareRoom(room);

    const CLayer* layer = Layer_GetFromID(room, 1);
    EXPECT_EQ(first->layerId, 1);
    EXPECT_EQ(asleep->layerId, 1);
    EXPECT_EQ(layer->elements.last->instance, asleep);
    EXPECT_EQ(layer->elements.count, 3);  // 100009 waits unbound for its instance
    const CLayer* depthLayer = Layer_GetFromID(room, loose->layerId);
    ASSERT_NE(depthLayer, nullptr);
    EXPECT_EQ(depthLayer->depth, 12);
    // Ending the room unbinds the instances but leaves the elements on their layers, hence a count
    // of 3 both before and after.
    Layer_EndRoom(room);
    EXPECT_EQ(first->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(layer->elements.count, 3);
    room->activeList.Reset();
    room->deactivatedList.Reset();
}

// Damaged layer lists are refused with a message naming the chunk, never read past the image.
TEST_F(LayerTest, DamagedLayerListsAreRefused) {
    RoomLayerDef tiles = Layer(4, 4, 20, "Tiles");
    tiles.tiles.tileSet = 3;
    tiles.tiles.widthCells = 2;
    tiles.tiles.heightCells = 2;
    tiles.tiles.cells = {1, 2, 3, 4};
    RoomLayerDef instances = Layer(1, 2, 0, "Instances");
    instances.instanceIds = {100001};
    RoomLayerDef fx = Layer(3, 6, 0, "Fx");
    fx.effectType = "blur";
    fx.effectProperties = {Property(0, "A", "1")};
    struct Case {
        const char* name;
        int layer;      // which record to damage (0 tiles, 1 instances, 2 fx)
        uint32_t word;  // word of that record, or ~0u for the list's count
        uint32_t value;
    };
    // Besides ~0u for the list's count, ~1u selects the record's entry in the offset table. Words
    // 12 and up are counted from a property count at word 11, so a layer's own block starts at 12
    // only while it has no properties. The list count of 0x40000000 would need 2^32 bytes of
    // offsets, a size that wraps to 0 in 32 bits, so a check computed that way would let it
    // through.
    const Case cases[] = {
        {"list count", 0, ~0u, 0x40000000},
        {"layer offset", 0, ~1u, 0xFFFFFFF0},
        {"name offset", 0, 0, 0xFFFFFF00},
        {"tilemap width", 0, 13, 0x7FFFFFFF},
        {"tilemap cells past the end", 0, 14, 0x00100000},
        {"instance count", 1, 12, 0x3FFFFFFF},
        {"property count", 2, 11, 0x20000000},
        {"property value", 2, 14, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerImage image = Write({tiles, instances, fx});
        if (c.word == ~0u) {
            image.Patch(image.list, c.value);
        } else if (c.word == ~1u) {
            // The count takes the first 4 bytes of the list and the offsets follow, one word per
            // record: record 2 is at list + 12.
            image.Patch(image.list + 4 + 4 * c.layer, c.value);
        } else {
            // Goes through the table: the inner read fetches the record's offset, then the word
            // index is added in bytes. For the instance count that is record 1's offset plus 48.
            image.Patch(image.Word(image.list + 4 + 4 * c.layer) + 4 * c.word, c.value);
        }
        CRoom* room = NewRoom();
        std::string error;
        EXPECT_FALSE(Load(room, image, &error));
        // rfind with a start of 0 can match only at the beginning, so this tests for a prefix.
        EXPECT_EQ(error.rfind("ROOM: ", 0), 0u) << error;
        // A refused load may already have built layers from the records before the damaged one, so
        // the room must still clear properly.
        Layer_ClearRoom(room);
        EXPECT_EQ(room->layers.list.count, 0);
    }
    // The undamaged image loads, and a list offset of 0 is an empty list.
    EXPECT_TRUE(Load(NewRoom(), Write({tiles, instances, fx})));
    LayerImage image = Write({tiles});
    image.list = 0;
    CRoom* room = NewRoom();
    EXPECT_TRUE(Load(room, image));
    EXPECT_EQ(room->layers.list.count, 0);
}

}  // namespace

namespace {

// Words of a valid layer list damaged at random: every load ends in success or a refusal,
// never a read outside the image, and freeing the room gives every record back.
TEST_F(LayerTest, RandomlyDamagedLayerListsNeverReadOutsideTheImageOrLoseRecords) {
    // The list holds one layer of each type used in these tests, so the random damage can reach
    // each kind of record.
    RoomLayerDef bg = Layer(1, 1, 10, "Bg");
    RoomLayerDef inst = Layer(2, 2, 0, "Inst");
    inst.instanceIds = {100001, 100002};
    RoomLayerDef assets = Layer(3, 3, -10, "Assets");
    assets.assets.legacyTiles.resize(1);
    assets.assets.sprites.resize(1);
    assets.assets.sequences.resize(1);
    assets.assets.particleSystems.resize(1);
    RoomLayerDef tiles = Layer(4, 4, 5, "Tiles");
    tiles.tiles.tileSet = 1;
    tiles.tiles.widthCells = tiles.tiles.heightCells = 2;
    tiles.tiles.cells = {1, 2, 3, 4};
    RoomLayerDef fx = Layer(5, 6, 0, "Fx");
    fx.effectType = "glow";
    fx.effectProperties = {Property(1, "c", "#FF00FF00"), Property(2, "t", "tex")};
    const LayerImage original = Write({bg, inst, assets, tiles, fx});
    const uint32_t words = original.payloadSize / 4;
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    // Besides small counts and the limits of signed and unsigned numbers, the list has the image's
    // size, an offset just past the end, and that size less 2, where a 4-byte read would cross the
    // end.
    const uint32_t interesting[] = {0,
                                    1,
                                    2,
                                    3,
                                    0xFFFFFFFF,
                                    0x7FFFFFFF,
                                    0x80000000,
                                    static_cast<uint32_t>(original.bytes.size()),
                                    static_cast<uint32_t>(original.bytes.size() - 2)};
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        // Each round starts from the undamaged image, so damage doesn't build up from round to
        // round.
        LayerImage image = original;
        const int damages = 1 + static_cast<int>(random() % 3);
        for (int d = 0; d < damages; ++d) {
            // The index is below the payload's word count, so the patch falls on a word of the
            // payload and not in the rest of the image.
            const uint32_t at = image.payload + 4 * static_cast<uint32_t>(random() % words);
            // Half the values come from the table. The others shift the present word by -32 to 31,
            // wrapping as unsigned, which keeps offsets and counts plausible enough to get past
            // coarse checks.
            const uint32_t value = random() % 2 == 0
                                       ? interesting[random() % std::size(interesting)]
                                       : image.Word(at) + static_cast<uint32_t>(random() % 64) - 32;
            image.Patch(at, value);
        }
        CRoom* room = NewRoom();
        std::string error;
        // Either result is accepted, as some damage still leaves a readable list, but a refusal
        // must come with a message.
        if (!Load(room, image, &error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
        // Cleared after success and refusal alike, since either can leave records on the room's
        // layers, and the counts at the end need them back in their pools.
        Layer_ClearRoom(room);
        // Drops the round's room from the fixture's list, so 1500 of them don't pile up. It comes
        // after the clearing, which still needs the room.
        rooms_.pop_back();
    }
    // Guards against a run in which the damage hardly ever matters and the loop proves little.
    EXPECT_GT(refused, 100);
    // With no records made, the comparison for this kind would hold as 0 == 0 and show nothing.
    EXPECT_GT(LayerPool_MadeCount(0), 0);
    for (uint32_t kind = 0; kind < LAYER_ELEMENT_KIND_COUNT; ++kind)
        EXPECT_EQ(LayerPool_FreeCount(kind), LayerPool_MadeCount(kind)) << "kind " << kind;
}

}  // namespace

}  // namespace layer_load_test
