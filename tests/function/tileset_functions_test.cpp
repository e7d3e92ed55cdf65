// The tile-set queries of the layer registrar: texture and UVs of a tile set (and the error
// for a missing one), its name, and the info struct with the frames of its animated tiles.
#include <cstring>

#include "background/background.h"
#include "graphics/texture_ref.h"
#include "layer_function_support.h"

namespace tileset_functions_test {

namespace {

using layerfn::Args;

// Fixture that gives each test one registered tile set with known numbers. The set points at the
// fixture's own arrays for its texture entry and tile ids, so those arrays must stay in place for
// as long as the set is in the table; TearDown empties the table while they still exist.
class TilesetFunctionsTest : public layerfn::LayerFunctionTest {
protected:
    void SetUp() override {
        LayerFunctionTest::SetUp();
        Background_ResetTable();
        auto set = std::make_unique<CBackground>();
        set->width = 40;
        set->height = 20;
        set->pageEntry = reinterpret_cast<const uint8_t*>(entry_);
        set->tileWidth = set->tileHeight = 8;
        set->borderX = 1;
        set->borderY = 2;
        set->tileColumns = 4;
        set->tileCount = 6;
        set->framesPerTile = 3;
        // Frame time is stored in units a thousand times smaller than those reported: 250000 here
        // comes back as a frame_length_ms of 250.
        set->frameTime = 250000;
        // One flat array holds tileCount * framesPerTile ids, 6 * 3 = 18, so frame f of tile t
        // sits at index t * 3 + f. Changing either count means resizing ids_ too.
        set->tileIds = reinterpret_cast<const uint8_t*>(ids_);
        set_ = Background_Add(std::move(set), "ts_water");
    }
    void TearDown() override {
        Background_ResetTable();
        LayerFunctionTest::TearDown();
    }
    // The real member name of the struct in value, or -1 when missing.
    static double Member(const RValue& value, const char* name) {
        // Since -1 stands for missing or not a number, the expected values compared through this
        // helper must not be -1 themselves.
        if (Value_Kind(&value) != VALUE_OBJECT) return -1;
        RValue* m = value.obj->FindVarRefByName(name);
        return m != nullptr && Value_Kind(m) == VALUE_NUMBER ? Value_AsReal(m) : -1;
    }

    // The last element, 7, is the number that tileset_get_info reports as its texture member.
    int16_t entry_[11] = {0, 0, 40, 20, 0, 0, 40, 20, 40, 20, 7};
    // Tile rows of three frames: 0 empty, 1 still, 2 [2, 3], 3 [3, 3] (still), 4 [0, ...]
    // skipped, 5 [5, 6, 7].
    int32_t ids_[18] = {0, 0, 0, 1, 0, 0, 2, 3, 0, 3, 3, 0, 0, 4, 4, 5, 6, 7};
    int32_t set_ = -1;
};

TEST_F(TilesetFunctionsTest, TextureUVsAndNameOfATileSet) {
    Args args;
    args.Real(set_);
    inttest::Local texture;
    inttest::Call("tileset_get_texture", &texture.v, nullptr, nullptr, args);
    ASSERT_EQ(Value_Kind(&texture.v), static_cast<uint32_t>(VALUE_PTR));
    // The pointer value carries a texture reference number, so it is compared as an integer and is
    // not followed.
    EXPECT_EQ(reinterpret_cast<intptr_t>(texture.v.ptr), TextureRef_FromEntry(entry_));
    EXPECT_EQ(CallN("tileset_get_uvs", {double(set_)}).array.size(), 8u);
    EXPECT_EQ(CallN("tileset_get_texture", {99}).error,
              "Trying to get texture from non-existing background.");
    EXPECT_EQ(CallN("tileset_get_uvs", {-1}).error, "Trying to get texture from non-existing background.");
    EXPECT_EQ(CallN("tileset_get_name", {double(set_)}).text, "ts_water");
    EXPECT_EQ(CallN("tileset_get_name", {99}).text, "<undefined>");
}

TEST_F(TilesetFunctionsTest, InfoDescribesTheTilesAndOnlyTheAnimatedOnesFrames) {
    Args args;
    args.Real(set_);
    inttest::Local info;
    inttest::Call("tileset_get_info", &info.v, nullptr, nullptr, args);
    ASSERT_EQ(Value_Kind(&info.v), VALUE_OBJECT);
    const struct {
        const char* name;
        double value;
    } members[] = {{"width", 40},
                   {"height", 20},
                   {"texture", 7},
                   {"tile_width", 8},
                   {"tile_height", 8},
                   {"tile_horizontal_separator", 1},
                   {"tile_vertical_separator", 2},
                   {"tile_columns", 4},
                   {"tile_count", 6},
                   {"frame_count", 3},
                   {"frame_length_ms", 250}};
    for (const auto& m : members) EXPECT_EQ(Member(info.v, m.name), m.value) << m.name;
    RValue* frames = info.v.obj->FindVarRefByName("frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(Value_Kind(frames), VALUE_OBJECT);
    // Tiles are keyed by their number written as text. A missing member and one that is not an
    // array both give an empty list, which is what the still tiles are checked for.
    const auto row = [&](const char* tile) {
        std::vector<double> out;
        RValue* m = frames->obj->FindVarRefByName(tile);
        if (m == nullptr || Value_Kind(m) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < m->arr->length; ++i) out.push_back(Value_AsReal(&m->arr->elements[i]));
        return out;
    };
    // Tile 2 is stored as 2, 3, 0: the closing zero ends the animation early and is not reported
    // as a frame.
    EXPECT_EQ(row("2"), (std::vector<double>{2, 3}));
    EXPECT_EQ(row("5"), (std::vector<double>{5, 6, 7}));
    // Tile 4 is stored as 0, 4, 4: a zero in the first frame rules the row out, whatever follows
    // it.
    for (const char* still : {"0", "1", "3", "4"}) EXPECT_TRUE(row(still).empty()) << still;

    // A missing tile set leaves the result as the call set it up: undefined.
    Args missing;
    missing.Real(42);
    inttest::Local none;
    inttest::Call("tileset_get_info", &none.v, nullptr, nullptr, missing);
    EXPECT_EQ(Value_Kind(&none.v), static_cast<uint32_t>(VALUE_UNDEFINED));
}

}  // namespace

}  // namespace tileset_functions_test
