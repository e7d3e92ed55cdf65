// The effect built-ins and the effects manager without a device: filter instances and their
// parameter members, the fx_* messages, layer_*_fx on a room's layers, script-built effects
// stepping once per step however many layers share them, layers set up from room data and
// from the "filter_" naming (with an "_info" global describing the definition), collections,
// and a second game start after the effects were freed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../collector_test_support.h"
#include "code/array.h"
#include "code/global_struct.h"
#include "code/member_read.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/value_convert.h"
#include "code/variable_names.h"
#include "function/function_effect.h"
#include "function/function_layer.h"
#include "function/function_variable_support.h"
#include "graphics/effect_instance.h"
#include "graphics/effect_manager.h"
#include "graphics/layer_effect_defs.h"
#include "graphics/layer_effect_pool.h"
#include "graphics_api/shader_test_support.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"

namespace effect_builtins_test {

namespace {

using inttest::Args;
using inttest::Local;

// Effect built-ins are called by name, and their outcome is read back from the effect's host
// object, from the room's effectLayers list or from g_log. SetUp builds the pieces in order:
// function entries, global names, shaders, the wave definition, the constructor script, and
// Effects_Init last, with room_ already the current room. A filter is backed by a shader named
// after it plus "_shader", while the script effect is a struct whose methods count into g_log.
// This table holds the names SetUp registers; layer_create is added by the one test that calls it.
const char* const kEffectBuiltins[] = {
    "fx_create",           "fx_get_name",         "fx_get_parameter_names", "fx_get_parameter",
    "fx_get_parameters",   "fx_get_single_layer", "fx_set_parameter",       "fx_set_parameters",
    "fx_set_single_layer", "layer_set_fx",        "layer_get_fx",           "layer_clear_fx",
    "layer_enable_fx",     "layer_fx_is_enabled",
};

// What the script effect's methods saw.
struct ScriptEffectLog {
    int steps = 0;
    int cleanups = 0;
    std::vector<int32_t> beginLayers;
};
// Global because the handlers are plain functions with no place for a context pointer. SetUp
// resets it, so counts never carry over between tests.
ScriptEffectLog g_log;

void CountStep(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    ++g_log.steps;
}
void CountCleanup(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    ++g_log.cleanups;
}
void LogLayerBegin(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The value -99 stands for a call with the wrong number of arguments, which then fails the
    // comparison with the layer's id.
    g_log.beginLayers.push_back(argc == 1 ? Value_GetInt32(&args[0]) : -99);
}

// Wraps a native handler in a method value and stores it as a member, so the effect's callbacks
// are found by name on the struct as a script's own methods would be.
void AddMethod(QBObjectBase* self, const char* name, BuiltinHandler handler) {
    Local method;
    Method_Create(&method.v, handler, nullptr);
    self->AddValue(name, &method.v, 7);
}

// constructor effect_count(): a struct with step, cleanup and layer_begin methods.
RValue* qvl_Script_effect_count(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    AddMethod(self, "step", CountStep);
    AddMethod(self, "cleanup", CountCleanup);
    AddMethod(self, "layer_begin", LogLayerBegin);
    return result;
}
// Has static lifetime because SetUp stores its address in the script.
const CompiledFunctionEntry kCountEntry{"qvl_Script_effect_count", qvl_Script_effect_count};

// Covers the shapes the tests need: a float pair with a "defaults" array, a single float and a
// single int, each with "default". The expected values 1 and 2, 0.5 and 4 in the tests come from
// here.
const char* kWave = R"({"name":"_filter_wave","type":"filter","parameters":[
    {"name":"g_Offset","type":"float","elements":2,"arraysize":0,"defaults":[1,2]},
    {"name":"g_Amount","type":"float","elements":1,"default":0.5},
    {"name":"g_Steps","type":"int","elements":1,"default":4}]})";

class EffectBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    // A failing ASSERT in here skips the test body, but TearDown still runs, so it has to cope
    // with a setup that stopped halfway.
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        // A settled collector, as at the start of a game.
        TestCollector_Configure();
        GC_Collect(0);
        GC_Reset();
        g_log = ScriptEffectLog{};
        for (const char* name : kEffectBuiltins) Function_Add(name, EffectFunctions_Handler(name), -1);
        VariableNames_Init(1, 0, 0);
        GlobalStruct_Create(1, 0);
        EffectDefinitions_Clear();
        // Both shaders carry an effect name plus "_shader". The wave effect also gets a definition
        // below; the glow effect has only its shader, and one test supplies its definition through
        // a global.
        shaders_ = shadertest::Image({{shadertest::InvertEntry("_filter_wave_shader"),
                                       shadertest::InvertEntry("_filter_glow_shader")}});
        std::string error;
        ASSERT_TRUE(shadertest::Load(shaders_, &error)) << error;
        auto wave = std::make_unique<EffectDefinition>();
        ASSERT_EQ(EffectDefinition_FromJSON(wave.get(), kWave), EffectJsonResult::Ok);
        EffectDefinitions_Insert("_filter_wave", std::move(wave));
        // The effect kind "effect_count" is served by this constructor, whose script name is the
        // kind with "qvl_Script_" in front.
        CScript* script = Script_Add(0, "qvl_Script_effect_count", SCRIPT_CODE_CONSTRUCTOR);
        script->compiled = &kCountEntry;
        LayerPool_ResetAll();
        // The room must be current before Effects_Init and before layers are looked up by name.
        g_CurrentRoom = &room_;
        Effects_Init();
    }
    // Effects go first, while the layers holding them and the global names still exist; the
    // collector is restored only after the rest is released.
    void TearDown() override {
        Effects_ResetForRelaunch();
        Layer_ClearRoom(&room_);
        // room_ is a member of the fixture and dies with it, so the global must not keep pointing
        // at it.
        g_CurrentRoom = nullptr;
        LayerPool_ResetAll();
        Shader_FreeAll();
        GlobalStruct_Clear();
        VariableNames_Init(0, 0, 0);
        TestCollector_Restore();
        inttest::InternalFunctionTest::TearDown();
    }

    void CallFx(const char* name, Args& args, RValue* result) {
        inttest::Call(name, result, nullptr, nullptr, args);
    }
    // A new effect instance value of that kind (fails the test when none is made).
    void Create(const char* kind, Local* out) {
        // As the ASSERT returns only from this helper, a test continues after a failed creation
        // with the failure recorded.
        Args args;
        args.Text(kind);
        CallFx("fx_create", args, &out->v);
        ASSERT_TRUE(Value_IsEffectInstance(&out->v)) << kind;
    }
    // Also used for calls made only for their side effect, where the returned number is ignored.
    double Real(const char* name, Args& args) {
        Local result;
        CallFx(name, args, &result.v);
        return Value_GetReal(&result.v);
    }
    // Runs the call expecting it to raise an error, and returns the message for comparison.
    std::string ErrorOf(const char* name, Args& args) {
        return inttest::ErrorOf([&] {
            Local result;
            CallFx(name, args, &result.v);
        });
    }
    // Parameters live on the host object, not on the instance value the script holds, so members
    // are read through EffectInstance_GetHost.
    static double Member(const RValue& fx, const char* name) {
        Local value;
        EXPECT_TRUE(Object_ReadMember(EffectInstance_GetHost(&fx), name, &value.v)) << name;
        return Value_GetReal(&value.v);
    }
    // A missing member, or one that is not an array, gives an empty vector, which fails the
    // caller's comparison without reading a value of the wrong kind.
    static std::vector<double> ArrayMember(const RValue& fx, const char* name) {
        Local value;
        std::vector<double> out;
        if (!Object_ReadMember(EffectInstance_GetHost(&fx), name, &value.v) ||
            Value_Kind(&value.v) != VALUE_ARRAY)
            return out;
        for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i)
            out.push_back(Value_GetReal(Array_GetElementPtr(value.v.arr, i)));
        return out;
    }

    // Whether the object table still holds object (compared by address only: a collection
    // may move objects to other slots, and a freed object must not be read).
    static bool Registered(const QBObjectBase* object) {
        for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i)
            if (GCObjectTable_Get(i) == object) return true;
        return false;
    }
    // A whole collection of every generation, the collector thread's work done.
    static void Collect() {
        GC_Collect(4);
        GC_WaitForThread();
    }

    ChunkImage shaders_;
    CRoom room_;
};

TEST_F(EffectBuiltinsTest, AFilterInstanceCarriesItsDefaultsAndNames) {
    {
        Args args;
        args.Text("_filter_none");  // no shader of that name: no instance, no error
        EXPECT_EQ(Real("fx_create", args), -1.0);
    }
    Local fx;
    Create("_filter_wave", &fx);
    EXPECT_EQ(FilterHost_Of(EffectInstance_GetHost(&fx.v))->shader->name, std::string("_filter_wave_shader"));
    EXPECT_EQ(ArrayMember(fx.v, "g_Offset"), (std::vector<double>{1, 2}));
    EXPECT_EQ(Member(fx.v, "g_Amount"), 0.5);
    EXPECT_EQ(Member(fx.v, "g_Steps"), 4.0);
    // An instance made by fx_create starts with the single-layer flag at 0, while one built from
    // room data starts at 1, as the room layer test checks.
    EXPECT_EQ(Member(fx.v, kEffectSingleLayerMember), 0.0);

    Args one;
    one.Value(fx.v);
    Local name, names;
    CallFx("fx_get_name", one, &name.v);
    ASSERT_EQ(Value_Kind(&name.v), VALUE_STRING);
    EXPECT_STREQ(name.v.str->text, "_filter_wave");
    CallFx("fx_get_parameter_names", one, &names.v);
    ASSERT_EQ(Value_Kind(&names.v), VALUE_ARRAY);
    // Three names match the three parameters of kWave; the single-layer member is on the same host
    // but is not listed as a parameter.
    ASSERT_EQ(Array_GetLength(names.v.arr), 3);
    EXPECT_STREQ(Array_GetElementPtr(names.v.arr, 2)->str->text, "g_Steps");
    EXPECT_EQ(Real("fx_get_single_layer", one), 0.0);
}

TEST_F(EffectBuiltinsTest, ParametersAreReadAndWrittenOnlyUnderTheirNames) {
    Local fx;
    Create("_filter_wave", &fx);
    {
        Args args;
        // The parameter has two elements, so 7 and 8 arrive as separate arguments and are stored
        // together.
        args.Value(fx.v).Text("g_Offset").Real(7).Real(8);  // several values: one array
        Real("fx_set_parameter", args);
        EXPECT_EQ(ArrayMember(fx.v, "g_Offset"), (std::vector<double>{7, 8}));
    }
    {
        Args args;
        args.Value(fx.v).Text("g_Amount").Real(0.25);
        Real("fx_set_parameter", args);
        Args unknown;
        unknown.Value(fx.v).Text("g_Missing").Real(3);
        Real("fx_set_parameter", unknown);
        Args get;
        get.Value(fx.v).Text("g_Amount");
        // Still 0.25 after the write to an unknown name, which neither raised an error nor touched
        // another parameter.
        EXPECT_EQ(Real("fx_get_parameter", get), 0.25);
        Args getMissing;
        getMissing.Value(fx.v).Text("g_Missing");
        EXPECT_EQ(Real("fx_get_parameter", getMissing), -1.0);
    }
    // The parameter struct: a copy of every parameter member; setting from a struct takes
    // only the members that are parameters.
    Args one;
    one.Value(fx.v);
    Local params;
    CallFx("fx_get_parameters", one, &params.v);
    ASSERT_EQ(Value_Kind(&params.v), VALUE_OBJECT);
    // Only the prototype's class name has the double brackets; the struct itself carries the bare
    // name.
    EXPECT_STREQ(params.v.obj->className, "EffectParameterObject");
    ASSERT_NE(params.v.obj->prototype, nullptr);
    EXPECT_STREQ(params.v.obj->prototype->className, "[[EffectParameterObject]]");
    Local steps;
    ASSERT_TRUE(Object_ReadMember(params.v.obj, "g_Steps", &steps.v));
    EXPECT_EQ(Value_GetReal(&steps.v), 4.0);
    Local nine(9.0);
    // Changes only the struct. The effect sees 9 once fx_set_parameters copies it over, and
    // g_Other, which kWave does not declare, is left behind.
    params.v.obj->AddValue("g_Steps", &nine.v, 7);
    params.v.obj->AddValue("g_Other", &nine.v, 7);
    Args set;
    set.Value(fx.v).Value(params.v);
    Real("fx_set_parameters", set);
    EXPECT_EQ(Member(fx.v, "g_Steps"), 9.0);
    Local other;
    EXPECT_FALSE(Object_ReadMember(EffectInstance_GetHost(&fx.v), "g_Other", &other.v));

    Args single;
    single.Value(fx.v).Real(1);
    Real("fx_set_single_layer", single);
    EXPECT_EQ(Real("fx_get_single_layer", one), 1.0);
    // The getter and the host member must agree, since the flag is kept as a member like the
    // parameters are.
    EXPECT_EQ(Member(fx.v, kEffectSingleLayerMember), 1.0);
}

TEST_F(EffectBuiltinsTest, WrongArgumentsRaiseTheirMessages) {
    Local fx;
    Create("_filter_wave", &fx);
    struct Case {
        const char* name;
        std::vector<double> numbers;  // arguments (a number where an FX object belongs)
        const char* message;
    };
    // The argument count is checked before the types. fx_set_parameter with {1, 2} also has a
    // number where the FX object belongs, yet reports the count; with {1, 2, 3} the count is
    // accepted and the type message appears.
    const Case cases[] = {
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"fx_get_name", {1}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {1}, "fx_get_parameter_names() - parameter should be an FX object"},
        {"fx_get_parameters", {1, 2}, "fx_get_parameters() - wrong number of arguments"},
        {"fx_get_single_layer", {1}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_get_parameter", {1, 2}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_set_parameter", {1, 2}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameter", {1, 2, 3}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameters", {1, 2}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_set_single_layer", {1, 2}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {1, 2}, "layer_set_fx() - second parameter should be an FX object"},
        {"layer_get_fx", {}, "layer_get_fx() - wrong number of arguments"},
        {"layer_clear_fx", {1, 2}, "layer_clear_fx() - wrong number of arguments"},
        {"layer_enable_fx", {1}, "layer_enable_fx() - wrong number of arguments"},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        Args args;
        for (double d : c.numbers) args.Real(d);
        EXPECT_EQ(ErrorOf(c.name, args), c.message) << c.name;
    }
    // Kept out of the table because the first argument has to be a real effect before the second
    // one is examined.
    Args notStruct;
    notStruct.Value(fx.v).Real(3);
    EXPECT_EQ(ErrorOf("fx_set_parameters", notStruct),
              "fx_set_parameters() - second parameter should be a parameter struct");
}

TEST_F(EffectBuiltinsTest, LayerEffectsAreSetReplacedClearedAndEnabled) {
    CLayer* layer = Layer_Create(&room_, 0, "Back");
    Args byName;
    byName.Text("back");  // names compare without case
    EXPECT_EQ(Real("layer_get_fx", byName), -1.0);
    Local first, second;
    Create("_filter_wave", &first);
    Create("_filter_wave", &second);
    // Setting the second effect replaces the first without a clear in between.
    for (const Local* fx : {&first, &second}) {
        Args set;
        set.Real(layer->id).Value(fx->v);
        Real("layer_set_fx", set);
    }
    // The layer was given an effect twice, but its id is listed once.
    EXPECT_EQ(room_.effectLayers, (std::vector<int32_t>{layer->id}));
    Local got;
    CallFx("layer_get_fx", byName, &got.v);
    ASSERT_EQ(Value_Kind(&got.v), VALUE_OBJECT);
    // Compares object addresses: the layer hands back the very instance it was given, not a copy.
    EXPECT_EQ(got.v.obj, second.v.obj);

    Real("layer_clear_fx", byName);
    EXPECT_EQ(Real("layer_get_fx", byName), -1.0);
    // The list names only layers that have an effect, so clearing removes the id too.
    EXPECT_TRUE(room_.effectLayers.empty());

    Args disable;
    disable.Text("Back").Real(0);
    Real("layer_enable_fx", disable);
    // The answer is 0 without any Effects_Step in between, although the layer's effectEnabled
    // field follows only at the next step, as the shared effect test shows.
    EXPECT_EQ(Real("layer_fx_is_enabled", byName), 0.0);
    Args missing;
    missing.Text("nowhere");
    // A layer that does not exist counts as enabled; no error is raised.
    EXPECT_EQ(Real("layer_fx_is_enabled", missing), 1.0);
}

TEST_F(EffectBuiltinsTest, ALayersEffectKeepsItsInstanceAndHostAliveThroughCollections) {
    CLayer* layer = Layer_Create(&room_, 0, "a");
    // Bare pointers that keep nothing alive. After the last collections they are only compared
    // with table entries, never followed.
    QBObjectBase* instance = nullptr;
    QBObjectBase* host = nullptr;
    {
        // This scope ends before the first collection, so the local value is gone and the layer's
        // effect is what must keep the instance alive, and through it the host.
        Local fx;
        Create("_filter_wave", &fx);
        Args set;
        set.Real(layer->id).Value(fx.v);
        Real("layer_set_fx", set);
        instance = fx.v.obj;
        host = EffectInstance_GetHost(&fx.v);
    }
    Collect();
    EXPECT_TRUE(Registered(instance));
    EXPECT_TRUE(Registered(host));
    EXPECT_EQ(Member(layer->effect, "g_Amount"), 0.5);

    Args clear;
    clear.Real(layer->id);
    Real("layer_clear_fx", clear);
    Collect();  // the instance goes, and with it the last reference to its host
    Collect();
    EXPECT_FALSE(Registered(instance));
    EXPECT_FALSE(Registered(host));
    TestCollector_Restore();
}

TEST_F(EffectBuiltinsTest, AScriptEffectSharedByTwoLayersStepsOncePerStepWhileEnabled) {
    Local fx;
    Create("effect_count", &fx);
    CLayer* a = Layer_Create(&room_, 0, "a");
    CLayer* b = Layer_Create(&room_, 10, "b");
    for (CLayer* layer : {a, b}) {
        Args set;
        set.Real(layer->id).Value(fx.v);
        Real("layer_set_fx", set);
    }
    Effects_Step(nullptr);
    Effects_Step(nullptr);
    // Two steps over two layers give 2, not 4, because the shared instance runs once in each step.
    EXPECT_EQ(g_log.steps, 2);

    // Disabled on both layers: it takes effect at the next step, which then calls nothing.
    for (const char* name : {"a", "b"}) {
        Args disable;
        disable.Text(name).Real(0);
        Real("layer_enable_fx", disable);
    }
    // The request is stored but not applied yet; the flag changes at the start of the next
    // Effects_Step, before any method is called, so the count stays at 2.
    EXPECT_TRUE(a->effectEnabled);
    Effects_Step(nullptr);
    EXPECT_FALSE(a->effectEnabled);
    EXPECT_EQ(g_log.steps, 2);

    // The draw pass's callback passes the layer id; the dispose method calls "cleanup".
    Layer_CallEffectCallback(b, "layer_begin", 8, 0);
    // Only b was drawn, so its id is the single entry although the effect is shared with a.
    EXPECT_EQ(g_log.beginLayers, (std::vector<int32_t>{b->id}));
    EXPECT_TRUE(FilterHost_CallCallback(EffectInstance_GetHost(&fx.v), "@@Dispose@@", 0, nullptr));
    EXPECT_EQ(g_log.cleanups, 1);
}

TEST_F(EffectBuiltinsTest, RoomLayersGetTheirEffectsFromDataAndFromTheirNames) {
    // Effects_Init sets up layers of rooms in the room table, so this test needs a room added
    // there; the fixture's room_ is not part of it.
    const int32_t index = Room_Add();
    CRoom* room = Room_Find(index);
    ASSERT_NE(room, nullptr);
    // The layer's name gains a leading underscore to become the effect's name, and the shader
    // lookup then adds "_shader" to that.
    CLayer* named = Layer_Create(room, 0, "filter_glow");   // "_filter_glow" + "_shader" exists
    CLayer* unnamed = Layer_Create(room, 5, "filter_dim");  // no shader for it
    CLayer* plain = Layer_Create(room, 6, "plain");
    CLayer* data = Layer_Create(room, 10, "fromdata");
    data->effectInfo = std::make_unique<LayerEffectInfo>();
    data->effectInfo->type = "_filter_wave";
    LayerEffectParam amount;
    amount.name = "g_Amount";
    // 0.75 is exact in single precision, so it can be compared with EXPECT_EQ after widening to
    // double.
    amount.numbers = {0.75f};
    LayerEffectParam offset;
    offset.name = "g_Offset";
    offset.numbers = {3, 4};
    data->effectInfo->params = {amount, offset};

    Effects_ResetForRelaunch();  // the fixture's start saw no room table yet
    auto wave = std::make_unique<EffectDefinition>();
    ASSERT_EQ(EffectDefinition_FromJSON(wave.get(), kWave), EffectJsonResult::Ok);
    // Inserted again after the reset and before Effects_Init, which builds the data layer's effect
    // from it.
    EffectDefinitions_Insert("_filter_wave", std::move(wave));
    // The named layer's definition comes from its "_info" global.
    Local info(R"({"name":"_filter_glow","type":"filter","parameters":[
        {"name":"g_K","type":"int","elements":1,"default":3}]})");
    // The definition is given as JSON text in a global named after the effect plus "_info". Its
    // default of 3 for g_K shows below that it was used.
    GlobalByName_Set("_filter_glow_info", &info.v);
    Effects_Init();
    ASSERT_TRUE(Value_IsEffectInstance(&named->effect));
    EXPECT_EQ(Member(named->effect, "g_K"), 3.0);
    EXPECT_EQ(Value_Kind(&unnamed->effect), VALUE_UNDEFINED);
    EXPECT_EQ(Value_Kind(&plain->effect), VALUE_UNDEFINED);
    ASSERT_TRUE(Value_IsEffectInstance(&data->effect));
    // Values from room data override the definition's defaults, 0.5 here and 1 and 2 for the
    // offset.
    EXPECT_EQ(Member(data->effect, "g_Amount"), 0.75);
    EXPECT_EQ(ArrayMember(data->effect, "g_Offset"), (std::vector<double>{3, 4}));
    // Room data builds layers with the single-layer flag set.
    EXPECT_EQ(Member(data->effect, kEffectSingleLayerMember), 1.0);
    // Counts the named layer and the data layer; the other two received no effect and are not
    // listed.
    EXPECT_EQ(room->effectLayers.size(), 2u);

    // A game start after the effects were freed (restart, relaunch) sets them up again.
    Effects_FreeAll();
    EXPECT_EQ(Value_Kind(&named->effect), VALUE_UNDEFINED);
    EXPECT_TRUE(room->effectLayers.empty());
    EXPECT_FALSE(Effects_IsInitialised());
    Effects_Init();
    EXPECT_TRUE(Value_IsEffectInstance(&named->effect));
    // The effects are freed before the table holding their layers is reset; TearDown clears only
    // the layers of room_.
    Effects_FreeAll();
    Room_ResetTable();
}

// A layer named after a filter, made by a script while the game runs, gets its effect as
// one present at the start would; other names and unnamed layers get none.
TEST_F(EffectBuiltinsTest, ALayerMadeWhileRunningTakesTheEffectItsNameNames) {
    LayerFunctions_Register();
    // Passing nullopt leaves the name argument out entirely, so the built-in receives one argument
    // instead of an empty name. The returned id is turned back into the layer in the fixture's
    // room.
    const auto create = [&](std::optional<const char*> name) {
        Args args;
        args.Real(10);
        if (name) args.Text(*name);
        return Layer_GetFromID(&room_, static_cast<int32_t>(Real("layer_create", args)));
    };
    CLayer* filtered = create("filter_wave");
    CLayer* plain = create("scenery");
    CLayer* unnamed = create(std::nullopt);
    ASSERT_NE(filtered, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(unnamed, nullptr);
    ASSERT_TRUE(Value_IsEffectInstance(&filtered->effect));
    // "filter_wave" led to the definition "_filter_wave" that SetUp inserted, with no call to
    // layer_set_fx.
    EXPECT_EQ(Value_EffectInstance(&filtered->effect)->definition->name, "_filter_wave");
    EXPECT_EQ(Value_Kind(&plain->effect), VALUE_UNDEFINED);
    EXPECT_EQ(Value_Kind(&unnamed->effect), VALUE_UNDEFINED);
    EXPECT_EQ(room_.effectLayers, (std::vector<int32_t>{filtered->id}));

    // A copy of the room (a room start, room_duplicate) lists its layer with the effect too.
    CRoom copy;
    Layer_CopyRoomLayers(&copy, &room_);
    // The copied layer keeps its id, so the copy's list holds the same number as the source's.
    EXPECT_EQ(copy.effectLayers, (std::vector<int32_t>{filtered->id}));
    // The copy is local to this test and TearDown does not know of it, so its layers are released
    // here.
    Layer_ClearRoom(&copy);
}

}  // namespace

}  // namespace effect_builtins_test
