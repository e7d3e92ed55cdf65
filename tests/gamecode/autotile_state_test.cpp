// The autotile state of the main controller (room_autotile and its layer table) and the
// scripts that configure it for a room: tile sets per slot (arrays with a caught error),
// decoration presets (with their grass generators), alternative rates, the layer and tilemap
// of a slot, and the platforms' tile-set offset.
#include <sstream>

#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"

namespace autotile_state_test {

namespace {

using gametest::GameRoomTest;

// Checks the controller's room_autotile struct by running the autotile scripts and reading the
// struct back. SetUp makes a fresh main controller for each test. State walks a member path from
// that controller, and Layers and Deco build on it to turn the layer table's arrays into vectors
// that can be compared. The table's arrays are parallel: one slot number, 0 to 4, selects the
// name, depth, layer, tilemap, tile set and rate that belong together. Tests that go through
// several cases put the tested entry back to a known value before each one.
class AutotileStateTest : public GameRoomTest {
protected:
    // The base fixture comes first, and its fatal failure has to be checked here because a failed
    // ASSERT only leaves the function it stands in. Settings and texts are in place before the
    // controller instance is created. The log is drained at the end, so a test that counts log
    // lines sees only those its own calls caused.
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out, made;
        Call(qvl_Script_default_set_settings, out);
        WriteCommonTexts();
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_Controller_main);
        controller_ = Instance_Of(made.v);
        ASSERT_NE(controller_, nullptr);
        (void)LogLines();
    }

    // out := o_Controller_main.room_autotile.<path...>.
    Local& State(std::initializer_list<const char*> path, Local& out) {
        Local state;
        // The struct is fetched from the controller on every call, so a result shows what the last
        // script wrote, not an earlier snapshot.
        Object_GetVar(controller_, Variable_FindSlotId("room_autotile"), ARRAY_NO_INDEX, &state.v);
        return gametest::RecordMember(state, path, out);
    }
    // The numbers of an array value (NaN for an element that is not a number).
    static std::vector<double> Numbers(const RValue& array) {
        std::vector<double> numbers;
        // A value that is not an array gives an empty vector, so a missing or mistyped member
        // fails the caller's comparison instead of being read as an array.
        if (Value_Kind(&array) != VALUE_ARRAY) return numbers;
        for (int32_t i = 0; i < array.arr->length; ++i) {
            const RValue& e = array.arr->elements[i];
            // NaN equals nothing, not even itself, so a vector holding a non-number cannot pass an
            // EXPECT_EQ.
            numbers.push_back(Value_Kind(&e) == VALUE_NUMBER ? e.real : std::nan(""));
        }
        return numbers;
    }
    // The numbers of room_autotile.layers.<member>.
    std::vector<double> Layers(const char* member) {
        Local v;
        return Numbers(State({"layers", member}, v).v);
    }
    // Decoration entry i as its two lists.
    std::pair<std::vector<double>, std::vector<double>> Deco(int32_t i) {
        Local list;
        State({"layers", "deco_list"}, list);
        // A missing list, an index past its end or an entry without exactly two parts gives two
        // empty vectors, which differ from even the initial pair {0}, {0}. The index is not
        // checked for being negative.
        if (Value_Kind(&list.v) != VALUE_ARRAY || i >= list.v.arr->length) return {};
        const RValue& entry = list.v.arr->elements[i];
        if (Value_Kind(&entry) != VALUE_ARRAY || entry.arr->length != 2) return {};
        return {Numbers(entry.arr->elements[0]), Numbers(entry.arr->elements[1])};
    }
    // Both ends are included: Ascending(1, 7) gives the seven numbers 1 to 7. A first above last
    // gives an empty vector.
    static std::vector<double> Ascending(double first, double last) {
        std::vector<double> v;
        for (double x = first; x <= last; ++x) v.push_back(x);
        return v;
    }
    static double Builtin1(const char* name, const RValue& a) {
        Local out;
        CallBuiltin(name, out, a);
        return out.Real();
    }

    QBObjectBase* controller_ = nullptr;
};

TEST_F(AutotileStateTest, ControllerStartsWithTheInitialState) {
    Local v;
    EXPECT_TRUE(State({"active"}, v).Truthy());
    EXPECT_EQ(State({"timer"}, v).Real(), -1);
    Local grid;
    State({"tilemap_alt_grid"}, grid);
    EXPECT_EQ(Builtin1("ds_grid_width", grid), 24);
    EXPECT_EQ(Builtin1("ds_grid_height", grid), 13);

    Local names;
    State({"layers", "name"}, names);
    ASSERT_EQ(Value_Kind(&names.v), VALUE_ARRAY);
    const char* kNames[] = {"TILES_MAIN", "TILES_FG_DECORATION", "TILES_BG_DECORATION", "TILES_BG",
                            "TILES_BG_BACK"};
    // The length must hold before the loop, which reads five elements directly and would run past
    // a shorter array.
    ASSERT_EQ(names.v.arr->length, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Text(names.v.arr->elements[i]), kNames[i]);
    EXPECT_EQ(Layers("depth"), (std::vector<double>{-50, -100, 0, 50, 75}));
    // -1 stands for no layer yet; autotile_set_layer puts the real ids here and in
    // tilemap_layer_id.
    EXPECT_EQ(Layers("layer_id"), (std::vector<double>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(Layers("tilemap_layer_id"), (std::vector<double>{-1, -1, -1, -1, -1}));
    // Only the main slot starts with a tile set, 7, and only it has a rate above 0.
    EXPECT_EQ(Layers("tilemap"), (std::vector<double>{7, -1, -1, -1, -1}));
    EXPECT_EQ(Layers("tilemap_alt_rate"), (std::vector<double>{0.2, 0, 0, 0, 0}));
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Deco(i).first, std::vector<double>{0}) << i;
        EXPECT_EQ(Deco(i).second, std::vector<double>{0}) << i;
    }
}

TEST_F(AutotileStateTest, SettersWriteTheSharedArraysInPlace) {
    Local out, off, rate(0.5);
    Value_SetBool(&off.v, false);
    Call(qvl_Script_autotile_set_active, out, off);
    // The slot comes first, then the rate: slot 3 goes from 0 to 0.5 in layers.tilemap_alt_rate,
    // and slot 0 must keep its 0.2.
    Call(qvl_Script_autotile_set_tilemap_alt_grid_rate, out, 3.0, rate);
    Local first, second;
    MakeArray(first, {4, 5});
    MakeArray(second, {6});
    Call(qvl_Script_autotile_set_deco_list, out, 1.0, first, second);
    Local v;
    EXPECT_FALSE(State({"active"}, v).Truthy());
    EXPECT_EQ(Layers("tilemap_alt_rate"), (std::vector<double>{0.2, 0, 0, 0.5, 0}));
    EXPECT_EQ(Deco(1).first, (std::vector<double>{4, 5}));
    EXPECT_EQ(Deco(1).second, (std::vector<double>{6}));
    // Entry 0 must still hold its initial list, which shows that writing entry 1 replaced that
    // entry alone.
    EXPECT_EQ(Deco(0).first, std::vector<double>{0});
}

TEST_F(AutotileStateTest, TileSetsBySlotOrByArrays) {
    const struct {
        std::vector<double> slots, sets;  // one number each: plain arguments, else arrays
        std::vector<double> tilemap;
        size_t errors;
    } kCases[] = {
        {{0}, {-1}, {7, -1, -1, -1, -1}, 0},    // -1 changes nothing
        {{1}, {-4}, {7, -4, -1, -1, -1}, 0},    // -4 is stored like any tile set
        {{4}, {9}, {7, -1, -1, -1, 9}, 0},      //
        {{0, 1}, {5}, {5, -1, -1, -1, -1}, 1},  // the short list stops at slot 1, logged
        {{0, 2}, {8, 10}, {8, -1, 10, -1, -1}, 0},
    };
    for (const auto& c : kCases) {
        Local out, reset;
        MakeArray(reset, {7, -1, -1, -1, -1});
        Local layers;
        State({"layers"}, layers);
        // The table is reset by writing the member directly, not through the script under test, so
        // that each case starts from {7, -1, -1, -1, -1} whatever the previous one did.
        Object_SetVar(layers.v.obj, Variable_FindSlotId("tilemap"), ARRAY_NO_INDEX, &reset.v);
        Local slots, sets;
        // One slot is passed as two plain numbers, several as two arrays, so both forms of the
        // call are covered. With slots {0, 1} and sets {5}, slot 0 becomes 5 before slot 1 finds
        // no second element; the error is caught and the first write stays.
        if (c.slots.size() == 1) {
            Call(qvl_Script_autotile_set_tilemap, out, c.slots[0], c.sets[0]);
        } else {
            MakeArray(slots, c.slots);
            MakeArray(sets, c.sets);
            Call(qvl_Script_autotile_set_tilemap, out, slots, sets);
        }
        EXPECT_EQ(Layers("tilemap"), c.tilemap) << c.slots.size() << " slots, first " << c.slots[0];
        // One error line, which carries the error's long message (several lines).
        const std::string text = Console_EndCapture();
        // Capturing starts again at once, so the next case's text holds only its own output.
        Console_BeginCapture();
        size_t errors = 0;
        std::istringstream in(text);
        // Only lines that IsError recognises are counted, so the further lines of one long message
        // do not raise the number.
        for (std::string line; std::getline(in, line);) errors += IsError(line) ? 1 : 0;
        EXPECT_EQ(errors, c.errors) << text;
        // The comparison works both ways: the message must appear when an error is expected and
        // must be absent otherwise.
        EXPECT_EQ(text.find("index out of bounds") != std::string::npos, c.errors > 0) << text;
    }
}

TEST_F(AutotileStateTest, DecorationPresetsFillTheEntryAndMakeAGrassGenerator) {
    const double grass = game_asset::object_o_rm_generator_grass;
    const struct {
        double preset;
        std::vector<double> first, second;
        bool known;
    } kCases[] = {
        {0, Ascending(1, 31), Ascending(1, 31), true},
        {1, {0}, Ascending(1, 7), true},
        {2, {0}, {0}, true},
        {3, {}, {}, false},
        {4, {}, {}, false},
        {-1, {}, {}, false},
    };
    for (const auto& c : kCases) {
        // Entry 1 starts from a marked state, so an unknown preset shows it left it alone.
        Local out, marked;
        MakeArray(marked, {99});
        Call(qvl_Script_autotile_set_deco_list, out, 1.0, marked, marked);
        // Generators from earlier cases stay in the room, so each case compares with the count
        // just before its call.
        const int32_t before = Count(grass);
        // The script runs on behalf of an instance because the generator it makes takes over that
        // instance's depth.
        AsCaller(qvl_Script_autotile_set_deco_list_from_preset, out, 1.0, c.preset);
        const std::vector<std::string> lines = LogLines();
        if (c.known) {
            EXPECT_EQ(Deco(1).first, c.first) << c.preset;
            EXPECT_EQ(Deco(1).second, c.second) << c.preset;
            ASSERT_EQ(Count(grass), before + 1) << c.preset;
            Local generator, depth, depthName("depth");
            // Instances are numbered from 0, so the old count is the index of the newest one: with
            // 2 generators before the call, the new one is found at index 2.
            CallBuiltin("instance_find", generator, grass, static_cast<double>(before));
            CallBuiltin("variable_instance_get", depth, generator, depthName);
            EXPECT_EQ(depth.Real(), 7) << c.preset;  // the caller's depth
            EXPECT_TRUE(lines.empty()) << c.preset;
        } else {
            EXPECT_EQ(Deco(1).first, std::vector<double>{99}) << c.preset;
            EXPECT_EQ(Count(grass), before) << c.preset;
            // Exactly one line must be there before lines[0] is read.
            ASSERT_EQ(lines.size(), 1u) << c.preset;
            EXPECT_TRUE(IsError(lines[0])) << lines[0];
            EXPECT_NE(lines[0].find("Cannot find preset named " + Text(Local(c.preset).v)), std::string::npos)
                << lines[0];
        }
    }
    // Both known presets of a room make one generator each.
    const int32_t before = Count(grass);
    Local out;
    AsCaller(qvl_Script_autotile_set_deco_list_from_preset, out, 0.0, 0.0);
    AsCaller(qvl_Script_autotile_set_deco_list_from_preset, out, 1.0, 1.0);
    EXPECT_EQ(Count(grass), before + 2);
}

TEST_F(AutotileStateTest, LayerOfASlotIsMadeOnceTheRoomSizeAndThenReused) {
    // The two sizes test different parts of the formula. 400 / 16 is exactly 25, so the width of
    // 26 shows the extra column alone; 216 / 16 is 13.5, so the height of 15 also needs the
    // rounding up to 14.
    room_->width = 400;
    room_->height = 216;
    Local out, name("TILES_BG"), layer, tilemap;
    // The arguments are the slot, the layer's name, its depth and the tile set.
    Call(qvl_Script_autotile_set_layer, out, 3.0, name, 50.0, 9.0);
    CallBuiltin("layer_get_id", layer, name);
    ASSERT_NE(layer.Real(), -1);
    Call(qvl_Script_layer_tilemap_get_id_fixed, tilemap, layer);
    ASSERT_NE(tilemap.Real(), -1);
    EXPECT_EQ(Builtin1("layer_get_depth", layer), 50);
    EXPECT_EQ(Builtin1("tilemap_get_width", tilemap), 26);   // ceil(400 / 16) + 1
    EXPECT_EQ(Builtin1("tilemap_get_height", tilemap), 15);  // ceil(216 / 16) + 1
    EXPECT_EQ(Builtin1("tilemap_get_tileset", tilemap), 9);
    // The ids found through the room must match those recorded in the slot, since the table is how
    // a slot's tilemap is looked up later.
    EXPECT_EQ(Layers("layer_id")[3], layer.Real());
    EXPECT_EQ(Layers("tilemap_layer_id")[3], tilemap.Real());
    EXPECT_EQ(Layers("tilemap")[3], 9);

    // The existing layer keeps its tilemap and that tilemap's tile set, moves to the new
    // depth, and the slot records the tile set it was given.
    Call(qvl_Script_autotile_set_layer, out, 3.0, name, 60.0, 7.0);
    // Unchanged ids show that the second call found the layer by its name and made no new one.
    EXPECT_EQ(Layers("layer_id")[3], layer.Real());
    EXPECT_EQ(Layers("tilemap_layer_id")[3], tilemap.Real());
    EXPECT_EQ(Layers("tilemap")[3], 7);
    EXPECT_EQ(Builtin1("layer_get_depth", layer), 60);
    EXPECT_EQ(Builtin1("tilemap_get_tileset", tilemap), 9);

    // Three arguments: the slot's recorded tile set (7 for the main slot).
    Local main("TILES_MAIN"), mainLayer, mainTilemap;
    // The slot has had no tile set written in this test, so the 7 comes from the controller's
    // initial table.
    Call(qvl_Script_autotile_set_layer, out, 0.0, main, -50.0);
    CallBuiltin("layer_get_id", mainLayer, main);
    Call(qvl_Script_layer_tilemap_get_id_fixed, mainTilemap, mainLayer);
    EXPECT_EQ(Builtin1("tilemap_get_tileset", mainTilemap), 7);
    EXPECT_EQ(Layers("tilemap")[0], 7);
}

TEST_F(AutotileStateTest, PlatformOffsetIsARandomVariantAndTheTileSetsRow) {
    for (double tileset : {10.0, 7.0}) {
        bool seen[2] = {false, false};
        for (int i = 0; i < 64; ++i) {
            Local sprite;
            Call(qvl_Script_autotile_layer_get_tilemap_sprite, sprite, tileset);
            const std::vector<double> v = Numbers(sprite.v);
            // The size must be right before the two elements are read.
            ASSERT_EQ(v.size(), 2u);
            ASSERT_TRUE(v[0] == 0 || v[0] == 4) << v[0];
            // The comparison serves as the index: 0 marks seen[0] and 4 marks seen[1].
            seen[v[0] == 4] = true;
            // The second number depends on the tile set alone: 1 for tile set 10 and 0 for tile
            // set 7, on every draw.
            EXPECT_EQ(v[1], tileset == 10 ? 1 : 0);
        }
        // 64 draws miss either variant with a chance below 1e-14.
        EXPECT_TRUE(seen[0] && seen[1]) << tileset;
    }
}

}  // namespace

}  // namespace autotile_state_test
