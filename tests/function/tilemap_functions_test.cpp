// The tilemap and tile built-ins: creation with its cell cap, cell reads and writes by
// cell and by room pixel (through both tile masks and the tile-count test), resizing,
// clearing, tile data taken apart and put together, and every failure's default, console
// line or error.
#include <memory>

#include "background/background.h"
#include "layer_function_support.h"

namespace tilemap_functions_test {

namespace {

using layerfn::Args;
using layerfn::Outcome;

// Gives every test a room with one layer, shifted 8 to the right, and a tile set of ten 16 by 16
// tiles, so the valid tile indices are 0 to 9.
class TilemapFunctionsTest : public layerfn::LayerFunctionTest {
protected:
    void SetUp() override {
        // The base class goes first because Layer_Create needs its room_. TearDown runs the other
        // way round and clears the tile sets before the base cleans up.
        LayerFunctionTest::SetUp();
        Background_ResetTable();
        auto set = std::make_unique<CBackground>();
        set->tileWidth = set->tileHeight = 16;
        set->tileCount = 10;
        // The table takes ownership of the tile set; from here on the tests know it only by this
        // id.
        tileSet_ = Background_Add(std::move(set), "ts");
        layer_ = Layer_Create(room_, 0, "ground");
        // A nonzero layer offset makes a pixel lookup that forgets to add it miss by half a tile.
        layer_->x = 8;
    }
    void TearDown() override {
        Background_ResetTable();
        LayerFunctionTest::TearDown();
    }
    // A w x h tilemap at (x, y) on the test layer; its element id.
    double Make(double x, double y, double w, double h) {
        // Goes through the built-in rather than building the element directly, so a refused
        // creation comes back as -1 and tests check for an id of at least 0.
        return Num("layer_tilemap_create", {double(layer_->id), x, y, double(tileSet_), w, h});
    }

    int32_t tileSet_ = -1;
    CLayer* layer_ = nullptr;
};

// The map covers x from 32 + 8 = 40 up to but not including 40 + 4 * 16 = 104, and y from 0 up to
// but not including 3 * 16 = 48. For x 103.9 the cell is 63.9 / 16, cut down to 3.
TEST_F(TilemapFunctionsTest, PixelsMapToCellsThroughTheLayerOffset) {
    const double t = Make(32, 0, 4, 3);
    ASSERT_GE(t, 0);
    EXPECT_EQ(Num("tilemap_get_width", {t}), 4);
    EXPECT_EQ(Num("tilemap_get_height", {t}), 3);
    // The tile value comes before the cell: this writes 5 at column 0, row 0.
    EXPECT_TRUE(CallN("tilemap_set", {t, 5, 0, 0}).number);
    EXPECT_TRUE(CallN("tilemap_set", {t, 6, 3, 2}).number);
    struct Case {
        const char* name;
        double x, y, result;
    } cases[] = {
        {"tilemap_get_at_pixel", 40, 0, 5},        // the left edge is 32 + 8
        {"tilemap_get_at_pixel", 39.5, 0, -1},     // just outside
        {"tilemap_get_at_pixel", 103.9, 47.9, 6},  // the last cell
        {"tilemap_get_cell_x_at_pixel", 103.9, 47.9, 3},
        {"tilemap_get_cell_y_at_pixel", 103.9, 47.9, 2},
        {"tilemap_get_cell_x_at_pixel", 104, 10, -1},   // past the right edge
        {"tilemap_get_cell_y_at_pixel", 50, 48, -1},    // past the bottom edge
        {"tilemap_get_cell_x_at_pixel", 50, -0.5, -1},  // both coordinates are tested
    };
    for (const Case& c : cases) {
        // Missing the map by pixel is an ordinary answer of -1 and prints nothing. At 39.5 the
        // offset is -0.5 pixels, which would land in column 0 if it were simply truncated after
        // dividing.
        const Outcome out = CallN(c.name, {t, c.x, c.y});
        EXPECT_EQ(out.number, c.result) << c.name << " " << c.x << "," << c.y;
        EXPECT_EQ(out.printed, "") << c.name;
    }
    // Pixel (57, 17) is 17 right of the left edge and 17 down, so both coordinates divide to cell
    // 1.
    const Outcome set = CallN("tilemap_set_at_pixel", {t, 7, 57, 17});
    EXPECT_EQ(set.kind, uint32_t{VALUE_BOOL});
    EXPECT_TRUE(set.number);
    EXPECT_EQ(Num("tilemap_get", {t, 1, 1}), 7);
    EXPECT_FALSE(CallN("tilemap_set_at_pixel", {t, 7, 0, 0}).number);
    // The pixel is inside the map, but 12 is not below the ten tiles of the set, so this time a
    // line is printed. Its wording ends in count, while tilemap_set says size.
    EXPECT_EQ(CallN("tilemap_set_at_pixel", {t, 12, 40, 0}).printed,
              "tilemap_set_at_pixel() - tile index outside tile set count\n");
}

TEST_F(TilemapFunctionsTest, CellWritesAreBoundedAndTestedThroughBothMasks) {
    const double t = Make(0, 0, 4, 3);
    // Outside the map: the default, silently, and nothing written anywhere.
    for (auto [x, y] : {std::pair{4.0, 0.0}, {-1.0, 0.0}, {0.0, 3.0}, {0.0, -1.0}, {1e10, 0.0}}) {
        // The value 1e10 does not fit a 32-bit cell number; it must count as outside and not wrap
        // round to some valid cell.
        const Outcome get = CallN("tilemap_get", {t, x, y});
        EXPECT_EQ(get.number, -1);
        const Outcome set = CallN("tilemap_set", {t, 1, x, y});
        EXPECT_FALSE(set.number);
        EXPECT_EQ(get.printed + set.printed, "");
    }
    // Ten tiles make 9 the last valid index, so 10 is the first one refused.
    const Outcome tooBig = CallN("tilemap_set", {t, 10, 0, 0});
    EXPECT_FALSE(tooBig.number);
    EXPECT_EQ(tooBig.printed, "tilemap_set() - tile index outside tile set size\n");
    // The high bit is not part of the index, so the test sees 9 and passes; the stored value is
    // 268435456 + 9.
    EXPECT_TRUE(CallN("tilemap_set", {t, 9 | 0x10000000, 0, 0}).number);
    EXPECT_EQ(Num("tilemap_get", {t, 0, 0}), 268435465);
    // The tilemap's mask takes part in the test; the whole value is stored.
    CallN("tilemap_set_mask", {t, 7});
    EXPECT_EQ(Num("tilemap_get_mask", {t}), 7);
    // With mask 7 the test sees 10 & 7 = 2, which is below ten, yet the cell receives the full 10.
    EXPECT_TRUE(CallN("tilemap_set", {t, 10, 1, 0}).number);
    EXPECT_EQ(Num("tilemap_get", {t, 1, 0}), 10);
    // So does the global mask, and it reads back unsigned.
    CallN("tilemap_set_mask", {t, 0x7FFFFFFF});
    CallN("tilemap_set_global_mask", {3});
    // Here 12 & 3 = 0 passes. The map's own mask was widened just before, so the global mask alone
    // makes the difference.
    EXPECT_TRUE(CallN("tilemap_set", {t, 12, 2, 0}).number);
    // Sets all 32 bits again, which reads back as 4294967295 and not as -1. The global mask is not
    // tied to one tilemap, so it should not stay narrowed.
    CallN("tilemap_set_global_mask", {-1});
    EXPECT_EQ(Num("tilemap_get_global_mask", {}), 4294967295.0);
    // A missing tile set does not stop the write.
    CallN("tilemap_tileset", {t, 77});
    // Without a tile set there is no tile count to compare with, so even 500 is stored.
    EXPECT_TRUE(CallN("tilemap_set", {t, 500, 3, 2}).number);
    EXPECT_EQ(Num("tilemap_get", {t, 3, 2}), 500);
    // Clearing fills every cell without any test.
    CallN("tilemap_clear", {t, 3});
    // All twelve cells are checked, including the one that held 500, and the tile set is still
    // missing at this point.
    for (double y = 0; y < 3; ++y)
        for (double x = 0; x < 4; ++x) EXPECT_EQ(Num("tilemap_get", {t, x, y}), 3);
}

TEST_F(TilemapFunctionsTest, ResizingKeepsTheOverlapAndSizesAreCapped) {
    const double t = Make(0, 0, 3, 2);
    // The marked cells show whether rows are moved correctly. Narrowing from 3 columns to 1 moves
    // the start of row 1 from cell 3 to cell 1 in row order; changing the width alone would make
    // (0, 1) read an old cell of row 0 instead of 2.
    CallN("tilemap_set", {t, 1, 0, 0});
    CallN("tilemap_set", {t, 2, 0, 1});
    CallN("tilemap_set", {t, 3, 2, 1});
    CallN("tilemap_set_width", {t, 0});  // becomes 1, the first column kept
    EXPECT_EQ(Num("tilemap_get_width", {t}), 1);
    EXPECT_EQ(Num("tilemap_get", {t, 0, 0}), 1);
    EXPECT_EQ(Num("tilemap_get", {t, 0, 1}), 2);
    CallN("tilemap_set_height", {t, 4});
    EXPECT_EQ(Num("tilemap_get_height", {t}), 4);
    // Rows gained by growing are filled with 0.
    EXPECT_EQ(Num("tilemap_get", {t, 0, 3}), 0);
    // A size beyond the cap is refused, the map keeps its cells.
    CallN("tilemap_set_width", {t, 1e9});
    // The refused width leaves the map at 1 column, as set before.
    EXPECT_EQ(Num("tilemap_get_width", {t}), 1);
    // The product is 10000000000 cells, more than 32 bits can hold, so the size must be checked
    // without wrapping. Creation then returns -1 and raises an error; the test leaves its wording
    // open.
    const Outcome huge = CallN("layer_tilemap_create", {double(layer_->id), 0, 0, 0, 100000, 100000});
    EXPECT_EQ(huge.number, -1);
    EXPECT_NE(huge.error, "");
    // A negative size makes a map without cells.
    const double empty = Make(0, 0, -5, 3);
    // Creation succeeds with a width of 0, whereas tilemap_set_width turns 0 into 1. Later calls
    // therefore have to cope with maps that have no cells.
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Num("tilemap_get_width", {empty}), 0);
}

TEST_F(TilemapFunctionsTest, LookupsPropertiesAndDestruction) {
    const double t = Make(1.5, 2, 2, 2);
    EXPECT_EQ(Num("layer_tilemap_exists", {double(layer_->id), t}), 1);
    EXPECT_EQ(Num("tilemap_get_tileset", {t}), tileSet_);
    EXPECT_EQ(Num("tilemap_get_x", {t}), 1.5);
    CallN("tilemap_y", {t, -3});
    EXPECT_EQ(Num("tilemap_get_y", {t}), -3);
    EXPECT_EQ(Num("tilemap_get_tile_width", {t}), 16);
    EXPECT_EQ(Num("tilemap_get_tile_height", {t}), 16);
    EXPECT_EQ(Num("tilemap_get_frame", {t}), 0);
    // The tilemap named after its layer.
    CLayerElement* e = Layer_GetElementFromID(room_, int32_t(t));
    // The name points into nameStorage, so the string has to be set before its pointer is taken
    // and left alone afterwards. The capitals show that matching the element's name with the
    // layer's ignores case.
    e->nameStorage = "GROUND";
    e->name = e->nameStorage.c_str();
    Args byName;
    byName.Text("ground");
    EXPECT_EQ(Call("layer_tilemap_get_id", byName).number, t);
    // Another kind under the id is treated as missing.
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    // Sprites and tilemaps get their ids from the same source, so a lookup by id has to check the
    // kind of element as well.
    const double s = Layer_AddElement(room_, layer_, sprite, true);
    EXPECT_EQ(Num("tilemap_get_width", {s}), -1);
    EXPECT_EQ(Num("layer_tilemap_exists", {double(layer_->id), s}), 0);
    CallN("layer_tilemap_destroy", {t});
    EXPECT_EQ(Layer_GetElementFromID(room_, int32_t(t)), nullptr);
    // A stale id names nothing, even once a new element exists.
    Make(0, 0, 1, 1);
    // The new tilemap must not be given the destroyed one's id, or an old id kept by a script
    // would reach the wrong map.
    EXPECT_EQ(Num("tilemap_get_width", {t}), -1);
}

// One failing call with everything it should leave behind: the value returned, the text printed to
// the console and the error raised. An empty string means that nothing may be printed or raised.
struct FailureCase {
    const char* name;
    std::vector<double> args;  // -2 stands for the tilemap without cells, -3 for the good one
    double result;
    const char* printed;
    const char* error;
};

TEST_F(TilemapFunctionsTest, FailuresReportAsSpecified) {
    const double good = Make(0, 0, 2, 2);
    const double empty = Make(0, 0, 0, 0);
    // The texts are compared exactly, including which ones end in a newline and the tilemap_
    // prefix in the messages of tile_get_index and tile_get_flip. A map without cells makes
    // tilemap_set print a line, while the other calls tried on it raise an error.
    const FailureCase cases[] = {
        {"tilemap_get", {99, 0, 0}, -1, "tilemap_get() - couldn't find specified tilemap\n", ""},
        {"tilemap_get", {-2, 0, 0}, -1, "", "tilemap_get() - tilemap element corrupted"},
        {"tilemap_set", {99, 1, 0, 0}, 0, "tilemap_set() - couldn't find specified tilemap\n", ""},
        {"tilemap_set", {-2, 1, 0, 0}, 0, "tilemap_set() - tilemap is 0 by 0, not setting anything\n", ""},
        {"tilemap_set", {-3, 1, 0}, 0, "", "tilemap_set() - wrong number of arguments\n"},
        {"tilemap_get_at_pixel",
         {99, 0, 0},
         -1,
         "tilemap_get_at_pixel() - couldn't find specified tilemap\n",
         ""},
        {"tilemap_get_at_pixel", {-2, 0, 0}, -1, "", "tilemap_get_at_pixel() - tilemap element corrupted"},
        {"tilemap_set_at_pixel",
         {-2, 1, 0, 0},
         0,
         "",
         "tilemap_set_at_pixel() - tilemap element corrupted\n"},
        {"tilemap_get_cell_y_at_pixel",
         {99, 0, 0},
         -1,
         "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n",
         ""},
        {"tilemap_clear", {99, 1}, -1, "", ""},
        {"tilemap_clear", {-2, 1}, -1, "", "tilemap_clear() - tilemap element corrupted"},
        {"tilemap_get_frame", {99}, -1, "tilemap_get_frame() - couldn't find specified tilemap\n", ""},
        {"tilemap_set_mask", {99, 1}, -1, "tilemap_set_mask() - couldn't find specified tilemap\n", ""},
        {"tilemap_get_mask", {99}, -1, "tilemap_get_mask() - couldn't find specified tilemap\n", ""},
        {"layer_tilemap_create",
         {99, 0, 0, 0, 1, 1},
         -1,
         "",
         "layer_tilemap_create() - could not find specified layer in current room\n"},
        {"layer_tilemap_exists", {99, 1}, 0, "layer_tilemap_exists() - specified tilemap not found\n", ""},
        {"layer_tilemap_get_id", {99}, -1, "layer_tilemap_get_id() - specified tilemap not found\n", ""},
        {"tilemap_get_width", {}, -1, "", "tilemap_get_width() - wrong number of arguments"},
        {"tile_get_index", {}, -1, "", "tilemap_tile_get_index() - wrong number of arguments"},
        {"tile_get_flip", {}, -1, "", "tilemap_tile_get_flip() - wrong number of arguments"},
        {"tile_set_flip", {1}, -1, "", "tile_set_flip() - wrong number of arguments"},
        {"draw_tilemap", {99, 0, 0}, -1, "draw_tilemap() - couldn't find specified tilemap\n", ""},
        {"draw_tilemap", {-2, 0, 0}, -1, "", "draw_tilemap() - tilemap element corrupted"},
        {"draw_tile", {99, 1, 0, 0, 0}, -1, "draw_tile() - couldn't find specified tilemap\n", ""},
        {"draw_tile", {0, 10, 0, 0, 0}, -1, "draw_tile() - tile index outside tile set count\n", ""},
    };
    for (const FailureCase& c : cases) {
        Args args;
        // The ids are known only at run time, so -2 and -3 are swapped for them here; a case
        // cannot pass either number as a real argument.
        for (double a : c.args) args.Real(a == -2 ? empty : (a == -3 ? good : a));
        const Outcome out = Call(c.name, args);
        // The returned default is checked even when the call also raised an error.
        EXPECT_EQ(out.number, c.result) << c.name;
        EXPECT_EQ(out.printed, c.printed) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
    // A tile set that went missing.
    CallN("tilemap_tileset", {good, 55});
    // The tile size comes from the tile set, so calls that need it raise an error, unlike
    // tilemap_set, which can write a cell without one.
    EXPECT_EQ(CallN("tilemap_get_tile_width", {good}).error,
              "tilemap_get_tile_width() - could not find tileset for this map");
    EXPECT_EQ(CallN("tilemap_get_cell_x_at_pixel", {good, 0, 0}).error,
              "tilemap_get_cell_x_at_pixel() - could not find tileset for this map");
    EXPECT_EQ(CallN("tilemap_set_at_pixel", {good, 1, 0, 0}).error,
              "tilemap_set_at_pixel() - could not find tileset for this map\n");
    // No room: every lookup fails.
    g_CurrentRoom = nullptr;
    // The id is still the good one, but lookups go through g_CurrentRoom, so with no room the map
    // counts as not found.
    EXPECT_EQ(CallN("tilemap_get", {good, 0, 0}).printed,
              "tilemap_get() - couldn't find specified tilemap\n");
}

TEST_F(TilemapFunctionsTest, TileDataIsTakenApartAndPutTogether) {
    // The index takes the low 19 bits, and mirror, flip and rotate are the bits 0x10000000,
    // 0x20000000 and 0x40000000. Setting index 7 in 0x30000005 keeps the flags and gives
    // 0x30000007, which is 805306375. A flag is set only by a value above 0.5, so 0.5 clears it
    // and 0.6 sets it. Emptying -1 clears the low 19 bits and leaves 0xFFF80000, which is -524288
    // when signed.
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } cases[] = {
        {"tile_set_index", {0x30000005, 7}, 805306375},
        {"tile_set_index", {0, 0x80000}, 0x80000},  // the index is not masked
        {"tile_get_index", {805306375}, 7},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_get_mirror", {0x20000000}, 0},
        {"tile_get_rotate", {0x40000000}, 1},
        {"tile_set_rotate", {0, 1}, 1073741824},
        {"tile_set_rotate", {0, 0.5}, 0},
        {"tile_set_mirror", {0x10000003, 0}, 3},
        {"tile_set_flip", {3, 0.6}, 0x20000003},
        {"tile_get_empty", {0x10000000}, 1},
        {"tile_get_empty", {0x10000001}, 0},
        {"tile_set_empty", {0x10000009}, 0x10000000},
        {"tile_set_empty", {-1}, -524288},  // bit 31 set: the signed value comes back
    };
    for (const auto& c : cases) {
        // Argument lists differ in length from case to case, so each one is built afresh.
        Args args;
        for (double a : c.args) args.Real(a);
        EXPECT_EQ(Call(c.name, args).number, c.result) << c.name << " " << c.args[0];
    }
}

}  // namespace

}  // namespace tilemap_functions_test
