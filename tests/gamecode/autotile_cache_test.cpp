// The room tile cache of _AUTOTILE: a 400 x 216 room's five autotile layers saved as 25 x 14
// grids of tile indices and loaded back (mirror bits and the tilemaps' extra column and row
// not kept, empty cells never written), missing layers on either side, props saved and
// created again (only objects derived from the prop object, with number values), and caches
// that do not fit refused whole so that the room is painted: damaged files, grids of another
// size, files outside the save area.
#include <filesystem>
#include <fstream>

#include "autotile_cache.h"
#include "game_room_support.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "objects.h"
#include "room/room_state.h"

namespace autotile_cache_test {

namespace {

using gametest::GameRoomTest;

constexpr double kSandbox = 4;  // the room whose name the cache file takes: rm_sandbox
const char* const kLayers[] = {"TILES_MAIN", "TILES_FG_DECORATION", "TILES_BG_DECORATION", "TILES_BG",
                               "TILES_BG_BACK"};
constexpr uint32_t kMirror = 1u << 28;

class AutotileCacheTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(MakeMainController(), nullptr);
        room_->width = 400;
        room_->height = 216;
        savedRoomIndex_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = static_cast<int32_t>(kSandbox);
        MakeLayers();
        (void)LogLines();
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoomIndex_;
        GameRoomTest::TearDown();
    }

    // The five autotile layers with empty tilemaps, as the room-start tile work makes them.
    void MakeLayers() {
        Local names, out;
        Names(names);
        for (int32_t slot = 0; slot < 5; ++slot) {
            Local name, depth(static_cast<double>(-50 + 25 * slot)), tileset(7.0);
            Value_SetString(&name.v, kLayers[slot]);
            Call(qvl_Script_autotile_set_layer, out, static_cast<double>(slot), name, depth, tileset);
        }
    }
    static void Names(Local& out) {
        Local a("TILES_MAIN"), b("TILES_FG_DECORATION"), c("TILES_BG_DECORATION"), d("TILES_BG"),
            e("TILES_BG_BACK");
        RValue* values[] = {&a.v, &b.v, &c.v, &d.v, &e.v};
        Builtin_CallByIndex(nullptr, nullptr, &out.v, 5, g_NewQVLArrayRef.id, values);
    }
    // The first tilemap of the named layer, or -1.
    static double Tilemap(const char* layerName) {
        Local name, layer, tilemap;
        Value_SetString(&name.v, layerName);
        CallBuiltin("layer_get_id", layer, name);
        Call(qvl_Script_layer_tilemap_get_id_fixed, tilemap, layer);
        return tilemap.Real();
    }
    static void SetCell(double tilemap, int32_t x, int32_t y, uint32_t data) {
        Local out;
        CallBuiltin("tilemap_set", out, tilemap, static_cast<double>(data), static_cast<double>(x),
                    static_cast<double>(y));
    }
    static uint32_t Cell(double tilemap, int32_t x, int32_t y) {
        Local out;
        CallBuiltin("tilemap_get", out, tilemap, static_cast<double>(x), static_cast<double>(y));
        return static_cast<uint32_t>(out.Real());
    }
    // The tilemap's cells that are not empty, as (x, y, data).
    static std::vector<std::tuple<int32_t, int32_t, uint32_t>> Filled(double tilemap) {
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> filled;
        for (int32_t x = 0; x < 26; ++x)
            for (int32_t y = 0; y < 15; ++y)
                if (uint32_t data = Cell(tilemap, x, y); data != 0) filled.emplace_back(x, y, data);
        return filled;
    }
    static void ClearTilemaps() {
        for (const char* name : kLayers) {
            Local out;
            CallBuiltin("tilemap_clear", out, Tilemap(name), 0.0);
        }
    }
    static void Save() {
        Local out, names;
        Names(names);
        Call(qvl_Script_autotile_save_room, out, kSandbox, names);
    }
    // The loader's answer: true when the cache was used.
    static bool Load() {
        Local out, names;
        Names(names);
        Call(qvl_Script_autotile_load_room, out, names, kSandbox);
        return out.Truthy();
    }
    std::filesystem::path CacheFile() const { return dir_ / "save" / "DATA" / "ROOMS" / "rm_sandbox.rm"; }
    std::string CacheText() const { return SaveFile("DATA/ROOMS/rm_sandbox.rm").value_or(""); }
    // out := the member of the cache file's object.
    void CacheMember(const char* member, Local& out) const {
        Local text, json, key;
        Value_SetString(&text.v, CacheText().c_str());
        CallBuiltin("json_parse", json, text);
        Value_SetString(&key.v, member);
        CallBuiltin("variable_struct_get", out, json, key);
    }
    // The grid text's width and height (-1 when it is no grid text).
    static std::pair<double, double> GridSize(const RValue& text) {
        Local grid, out, w, h;
        CallBuiltin("ds_grid_create", grid, 1.0, 1.0);
        CallBuiltin("ds_grid_set", out, grid, 0.0, 0.0, -7.0);
        CallBuiltin("ds_grid_read", out, grid, text);
        CallBuiltin("ds_grid_width", w, grid);
        CallBuiltin("ds_grid_height", h, grid);
        CallBuiltin("ds_grid_destroy", out, grid);
        return {w.Real(), h.Real()};
    }
    bool HasWarning(const std::vector<std::string>& lines, const std::string& text) const {
        for (const std::string& line : lines)
            if (IsWarning(line) && line.find(text) != std::string::npos) return true;
        return false;
    }
    // Opens and closes more files than the runner's table holds: a handle left open by an
    // earlier call would make an open fail.
    static bool AllFilesClosed() {
        for (int i = 0; i < 32; ++i) {
            Local file, out, name("probe.txt");
            CallBuiltin("file_text_open_write", file, name);
            if (file.Real() < 1) return false;
            CallBuiltin("file_text_close", out, file);
        }
        return true;
    }

    int32_t savedRoomIndex_ = -1;
};

TEST_F(AutotileCacheTest, GameStartBindsTheCacheScripts) {
    gametest::ExpectBound({{"autotile_save_room", qvl_Script_autotile_save_room},
                           {"autotile_load_room", qvl_Script_autotile_load_room},
                           {"autotile_save_props", qvl_Script_autotile_save_props},
                           {"autotile_load_props", qvl_Script_autotile_load_props}});
}

// A 400 x 216 room: every layer is stored as a 25 x 14 grid; the reloaded tilemaps have the
// room's tiles back, mirror bits dropped, and their extra 26th column and 15th row empty.
TEST_F(AutotileCacheTest, TilesComeBackWithoutTheExtraCellsAndMirrorBits) {
    const double main = Tilemap("TILES_MAIN"), back = Tilemap("TILES_BG_BACK");
    SetCell(main, 0, 0, 2);
    SetCell(main, 24, 13, 44);         // the last cached cell
    SetCell(main, 25, 3, 9);           // the tilemap's extra column
    SetCell(main, 4, 14, 9);           // and extra row
    SetCell(main, 3, 4, 5 | kMirror);  // painted mirrored
    SetCell(back, 10, 7, 30);
    Save();
    ASSERT_TRUE(std::filesystem::exists(CacheFile()));
    const std::string text = CacheText();
    EXPECT_EQ(text.find_first_of(" \n\r"), std::string::npos) << "written compactly";
    for (const char* name : kLayers) {
        Local member;
        CacheMember(name, member);
        EXPECT_EQ(GridSize(member.v), (std::pair<double, double>{25, 14})) << name;
    }

    ClearTilemaps();
    SetCell(main, 1, 1, 12);  // a tile placed before the load where the cache is empty stays
    (void)LogLines();
    EXPECT_TRUE(Load());
    using Tiles = std::vector<std::tuple<int32_t, int32_t, uint32_t>>;
    EXPECT_EQ(Filled(main), (Tiles{{0, 0, 2}, {1, 1, 12}, {3, 4, 5}, {24, 13, 44}}));
    EXPECT_EQ(Filled(back), (Tiles{{10, 7, 30}}));
    EXPECT_TRUE(Filled(Tilemap("TILES_BG")).empty());
    std::vector<std::string> loaded;
    for (const std::string& line : LogLines())
        if (line.find("loaded from file!") != std::string::npos) loaded.push_back(line);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_NE(loaded[0].find("> Layer TILES_MAIN loaded from file!"), std::string::npos) << loaded[0];
}

// Saving skips a layer the room lacks and stores a layer without a tilemap as empty cells;
// loading creates a missing layer empty, at its slot's depth, with a warning.
TEST_F(AutotileCacheTest, MissingLayersAndTilemaps) {
    Local out, fg("TILES_FG_DECORATION"), bg("TILES_BG"), layer;
    CallBuiltin("layer_get_id", layer, fg);
    CallBuiltin("layer_destroy", out, layer);
    CallBuiltin("layer_get_id", layer, bg);
    CallBuiltin("layer_destroy", out, layer);
    CallBuiltin("layer_create", layer, 50.0, bg);  // a layer without a tilemap
    SetCell(Tilemap("TILES_MAIN"), 2, 2, 3);
    Save();
    Local member;
    CacheMember("TILES_FG_DECORATION", member);
    EXPECT_TRUE(IsUndefined(member.v)) << Text(member.v);
    CacheMember("TILES_BG", member);
    EXPECT_EQ(GridSize(member.v), (std::pair<double, double>{25, 14}));
    Local grid, sum;
    CallBuiltin("ds_grid_create", grid, 1.0, 1.0);
    CallBuiltin("ds_grid_read", out, grid, member);
    CallBuiltin("ds_grid_get_sum", sum, grid, 0.0, 0.0, 24.0, 13.0);
    EXPECT_EQ(sum.Real(), 0);
    CallBuiltin("ds_grid_destroy", out, grid);

    ClearTilemaps();
    (void)LogLines();
    EXPECT_TRUE(Load());
    EXPECT_EQ(Cell(Tilemap("TILES_MAIN"), 2, 2), 3u);
    const std::vector<std::string> lines = LogLines();
    // (The warning's line feed starts a second console line, "Creating a new one.".)
    EXPECT_TRUE(HasWarning(lines, "Cannot find TILES_FG_DECORATION layer previously created."));
    CallBuiltin("layer_get_id", layer, fg);
    ASSERT_NE(layer.Real(), -1);
    Local depth;
    CallBuiltin("layer_get_depth", depth, layer);
    EXPECT_EQ(depth.Real(), -100);  // the table's depth of slot 1
    EXPECT_TRUE(Filled(Tilemap("TILES_FG_DECORATION")).empty());
}

// A cache that does not fit is refused whole, with a warning and no tile written, and the
// loader answers false so that the room is painted: a grid of another size (the room grew
// narrower), a file that does not parse, one that holds no object. No file is left open.
TEST_F(AutotileCacheTest, CachesThatDoNotFitAreRefusedWhole) {
    SetCell(Tilemap("TILES_MAIN"), 0, 0, 2);
    Save();
    ClearTilemaps();
    room_->width = 384;  // 24 columns now
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Filled(Tilemap("TILES_MAIN")).empty());
    EXPECT_TRUE(HasWarning(LogLines(), "refused: layer TILES_MAIN holds 25 x 14 cells, the room 24 x 14"));
    room_->width = 400;

    for (const char* damaged : {"{\"TILES_MAIN\": \"0000", "[1, 2]", ""}) {
        WriteSaveFile("DATA/ROOMS/rm_sandbox.rm", damaged);
        EXPECT_FALSE(Load()) << damaged;
        EXPECT_TRUE(HasWarning(LogLines(), "refused:")) << damaged;
        Local out;
        Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
        Call(qvl_Script_autotile_save_props, out, kSandbox, obj::parent_Prop);
        EXPECT_EQ(CacheText(), damaged) << "left as it was";
    }
    EXPECT_TRUE(AllFilesClosed());
}

// The cache is written, tested and read in the save area only: a file of the same name in
// the game's own folder is no cache.
TEST_F(AutotileCacheTest, OnlyTheSaveAreaHoldsCaches) {
    SetCell(Tilemap("TILES_MAIN"), 0, 0, 2);
    Save();
    std::filesystem::create_directories(dir_ / "DATA" / "ROOMS");
    std::filesystem::copy_file(CacheFile(), dir_ / "DATA" / "ROOMS" / "rm_sandbox.rm");
    std::filesystem::remove(CacheFile());
    CompiledFrame f("autotile_cache_test", nullptr, nullptr, nullptr, 0, nullptr, 0);
    const Local room(kSandbox);
    EXPECT_FALSE(AutotileCache_Exists(f, room.v));
    ClearTilemaps();
    EXPECT_FALSE(Load());
    EXPECT_TRUE(Filled(Tilemap("TILES_MAIN")).empty());
    Save();
    EXPECT_TRUE(AutotileCache_Exists(f, room.v));
    EXPECT_TRUE(Load());
    EXPECT_EQ(Cell(Tilemap("TILES_MAIN"), 0, 0), 0u) << "the new cache was saved from empty tilemaps";
}

class AutotileCachePropsTest : public AutotileCacheTest {
protected:
    void SetUp() override {
        AutotileCacheTest::SetUp();
        if (HasFatalFailure()) return;
        // An object derived from the prop object, as the world's decorations would be.
        const int32_t index = Object_Add();
        CObjectKW* child = Object_FindRecord(index);
        CObjectKW* parent = Object_FindRecord(static_cast<int32_t>(obj::parent_Prop));
        child->SetName("o_test_prop");
        child->parentIndex = parent->index;
        child->parent = parent;
        parent->children.Insert(index, child);
        derived_ = index;
    }
    // A prop of the object with its eight variables set from base up by one.
    static void MakeProp(double object, double base) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, object);
        int32_t j = 0;
        for (const char* name : {"depth", "x", "y", "image_index", "image_xscale", "image_yscale",
                                 "image_alpha", "image_angle"}) {
            Local out, variable, value(base + j++);
            Value_SetString(&variable.v, name);
            CallBuiltin("variable_instance_set", out, made, variable, value);
        }
    }
    // Each prop of the prop object as its object and eight variables, in instance_find order.
    static std::vector<std::vector<double>> Props() {
        std::vector<std::vector<double>> props;
        for (int32_t i = 0; i < Count(obj::parent_Prop); ++i) {
            Local inst, value;
            CallBuiltin("instance_find", inst, obj::parent_Prop, static_cast<double>(i));
            std::vector<double> prop;
            for (const char* name : {"object_index", "depth", "x", "y", "image_index", "image_xscale",
                                     "image_yscale", "image_alpha", "image_angle"}) {
                Local variable;
                Value_SetString(&variable.v, name);
                CallBuiltin("variable_instance_get", value, inst, variable);
                prop.push_back(value.Real());
            }
            props.push_back(prop);
        }
        return props;
    }
    void DestroyProps() {
        Local out;
        CallBuiltin("instance_destroy", out, obj::parent_Prop);
        room_->RemoveMarkedInstances(false);
    }
    // A cache file holding only a prop grid of the given names (each with the values 1..8).
    void WritePropGrid(const std::vector<const char*>& names) {
        Local grid, out, text;
        CallBuiltin("ds_grid_create", grid, static_cast<double>(names.size()), 9.0);
        for (size_t i = 0; i < names.size(); ++i) {
            Local name;
            Value_SetString(&name.v, names[i]);
            CallBuiltin("ds_grid_set", out, grid, static_cast<double>(i), 0.0, name);
            for (int32_t j = 1; j <= 8; ++j)
                CallBuiltin("ds_grid_set", out, grid, static_cast<double>(i), static_cast<double>(j),
                            static_cast<double>(j));
        }
        CallBuiltin("ds_grid_write", text, grid);
        CallBuiltin("ds_grid_destroy", out, grid);
        WriteSaveFile("DATA/ROOMS/rm_sandbox.rm", "{\"PROPS_ENV\":\"" + Text(text.v) + "\"}");
    }

    int32_t derived_ = -1;
};

// 200 props (more than the loader's first 128 columns), of the prop object and of an object
// derived from it, come back in order with their object and eight variables.
TEST_F(AutotileCachePropsTest, TwoHundredPropsComeBack) {
    for (int32_t i = 0; i < 200; ++i) MakeProp(i % 3 == 0 ? derived_ : obj::parent_Prop, i * 10.0);
    const std::vector<std::vector<double>> before = Props();
    ASSERT_EQ(before.size(), 200u);
    Local out;
    Call(qvl_Script_autotile_save_props, out, kSandbox, obj::parent_Prop);
    EXPECT_FALSE(SaveFile("DATA/ROOMS/rm_sandbox.rm").has_value()) << "props are only added to a cache";
    Save();
    Call(qvl_Script_autotile_save_props, out, kSandbox, obj::parent_Prop);
    Local member;
    CacheMember("PROPS_ENV", member);
    EXPECT_EQ(GridSize(member.v), (std::pair<double, double>{200, 9}));
    CacheMember("TILES_MAIN", member);
    EXPECT_EQ(GridSize(member.v), (std::pair<double, double>{25, 14})) << "the tile members stay";

    DestroyProps();
    ASSERT_EQ(Count(obj::parent_Prop), 0);
    Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    EXPECT_EQ(Props(), before);
}

// A column is created only when its name is the prop object or one derived from it and its
// eight values are numbers; the others are skipped with a warning while the rest load.
TEST_F(AutotileCachePropsTest, OnlyPropObjectsWithNumbersAreCreated) {
    WritePropGrid({"o_test_prop", "o_Block", "no_such_object", "parent_Prop", "spr_banner_backdrop",
                   "o_Controller_main"});
    Local out, grid, text, name("o_test_prop"), word("left");
    (void)LogLines();
    Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    const std::vector<std::vector<double>> props = Props();
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0], (std::vector<double>{static_cast<double>(derived_), 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(props[1][0], obj::parent_Prop);
    EXPECT_EQ(Count(obj::o_Controller_main), 1) << "only the controller of the fixture";
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
    const std::vector<std::string> lines = LogLines();
    // A sprite's name is no object's, though its index (0) is an object's too.
    for (const char* skipped : {"prop 1 skipped: o_Block", "prop 2 skipped: no_such_object",
                                "prop 4 skipped: spr_banner_backdrop", "prop 5 skipped: o_Controller_main"})
        EXPECT_TRUE(HasWarning(lines, skipped)) << skipped;

    // A value that is not a number.
    DestroyProps();
    CallBuiltin("ds_grid_create", grid, 1.0, 9.0);
    CallBuiltin("ds_grid_set", out, grid, 0.0, 0.0, name);
    CallBuiltin("ds_grid_set", out, grid, 0.0, 2.0, word);
    CallBuiltin("ds_grid_write", text, grid);
    CallBuiltin("ds_grid_destroy", out, grid);
    WriteSaveFile("DATA/ROOMS/rm_sandbox.rm", "{\"PROPS_ENV\":\"" + Text(text.v) + "\"}");
    Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    EXPECT_EQ(Count(obj::parent_Prop), 0);
}

// The prop load right after the tile load (a cached room start) restores the props of the
// file as it is then: the same file's props, and a file changed between the two loads gives
// its new props, never the ones the tile load saw.
TEST_F(AutotileCachePropsTest, ThePropLoadAfterATileLoadReadsTheFileAsItIsThen) {
    for (int32_t i = 0; i < 3; ++i) MakeProp(obj::parent_Prop, i * 10.0);
    const std::vector<std::vector<double>> before = Props();
    Local out;
    Save();
    Call(qvl_Script_autotile_save_props, out, kSandbox, obj::parent_Prop);
    DestroyProps();
    ASSERT_TRUE(Load());
    Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    EXPECT_EQ(Props(), before);

    DestroyProps();
    ASSERT_TRUE(Load());
    WritePropGrid({"o_test_prop"});
    Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    ASSERT_EQ(Props().size(), 1u);
    EXPECT_EQ(Props()[0], (std::vector<double>{static_cast<double>(derived_), 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(AllFilesClosed());
}

// A room without props keeps a file without "PROPS_ENV"; loading its props, however often,
// creates nothing and leaves no file open.
TEST_F(AutotileCachePropsTest, ARoomWithoutPropsCreatesNone) {
    Save();
    Local out;
    Call(qvl_Script_autotile_save_props, out, kSandbox, obj::parent_Prop);
    EXPECT_EQ(CacheText().find("PROPS_ENV"), std::string::npos);
    for (int i = 0; i < 40; ++i) Call(qvl_Script_autotile_load_props, out, kSandbox, obj::parent_Prop);
    EXPECT_EQ(Count(obj::parent_Prop), 0);
    EXPECT_TRUE(AllFilesClosed());
}

}  // namespace

}  // namespace autotile_cache_test
