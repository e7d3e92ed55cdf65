// The layer built-ins through the built-in table: run-time layer ids and names, lookups by
// name and id, the lists that leave run-time depth layers out, moving layers and elements,
// the target room, the forced depth, and every failure's default, console line or error.
#include "layer_function_support.h"

#include <cmath>
#include <limits>

#include "code/gc_roots.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "room/layer_script.h"
#include "run/init_functions.h"
#include "run/pending_lists.h"
#include "script/script.h"

namespace layer_functions_test {

namespace {

using layerfn::Args;
using layerfn::Outcome;

// Calls the layer built-ins by name and checks three things about a call: its result, its console
// text and its error. Many tests then look at the C++ side as well, such as the order of layers in
// the room, an instance's depth or the layer script instance. The built-ins work on g_CurrentRoom,
// which the fixture points at room_ and which some tests set to null for the case without a room.
// DepthChangeList, CurrentEvent, the script table and g_scriptSeen are shared globals, so the
// tests that use them put them in a known state first. The registration test at the end stands
// apart and checks the full built-in table without the fixture.
class LayerFunctionsTest : public layerfn::LayerFunctionTest {};

TEST_F(LayerFunctionsTest, CreatedLayersTakeIdsAboveTheDataAndAreNamedInHex) {
    // Run-time ids continue after this value, so with 7 the next layer gets 8, whether C++ code or
    // a built-in creates it.
    Layer_SetMaxDataId(7);
    CLayer* data = Layer_Create(room_, 100, "data");  // takes 8
    EXPECT_EQ(Num("layer_create", {100}), 9);
    EXPECT_EQ(Num("layer_create", {100}), 10);
    EXPECT_STREQ(Layer_GetFromID(room_, 9)->name, "_layer_9");
    // A new layer goes after every layer of its depth.
    EXPECT_EQ(layertest::LayerIds(room_), (std::vector<int32_t>{data->id, 9, 10}));
    // Raising the limit past the last id given out (10) makes numbering jump to 26. That value
    // also tells hex from decimal: 26 is 16 + 10, so the name ends in 1a, while the 9 above looks
    // the same in both.
    Layer_SetMaxDataId(25);
    EXPECT_EQ(Num("layer_create", {-5}), 26);
    EXPECT_STREQ(Layer_GetFromID(room_, 26)->name, "_layer_1a");
    // The list runs from low depth to high, so depth -5 goes before the layers at 100.
    EXPECT_EQ(layertest::LayerIds(room_).front(), 26);
    Args named;
    // The first text replaces the generated name; the second must have no effect. This layer takes
    // id 27.
    named.Real(0).Text("Walls").Text("ignored");
    EXPECT_STREQ(Layer_GetFromID(room_, int32_t(Call("layer_create", named).number))->name, "Walls");
    // Without a room the layer is made but lives nowhere.
    g_CurrentRoom = nullptr;
    // 28 follows the 27 of "Walls": the counter moves on even when there is no room to put the
    // layer in.
    EXPECT_EQ(Num("layer_create", {1}), 28);
}

TEST_F(LayerFunctionsTest, LookupsByNameIdAndDepth) {
    CLayer* back = Layer_Create(room_, 10, "background");
    // Its name is the text of a number, so that a real argument of 3 can find it by name below.
    CLayer* three = Layer_Create(room_, 10, "3");
    CLayer* unnamed = Layer_Create(room_, 20, nullptr);
    // Stands alone at depth 30, so that the lists below show whether it is left out.
    Layer_CreateDepthLayer(room_, 30);
    Args byName;
    byName.Text("Background");
    EXPECT_EQ(Call("layer_get_id", byName).number, back->id);
    EXPECT_EQ(Num("layer_get_id", {3}), three->id);  // the number is read as a name
    // Both layers share depth 10 and are listed in the order they were created.
    EXPECT_EQ(CallN("layer_get_id_at_depth", {10}).array,
              (std::vector<double>{double(back->id), double(three->id)}));
    EXPECT_EQ(CallN("layer_get_id_at_depth", {30}).array,
              std::vector<double>{-1});  // run-time depth layer only
    EXPECT_EQ(CallN("layer_get_all", {}).array,
              (std::vector<double>{double(back->id), double(three->id), double(unnamed->id)}));
    // The kind has to be checked as well, because Outcome::text is also empty when the result is
    // not a string.
    const Outcome name = CallN("layer_get_name", {double(unnamed->id)});
    EXPECT_EQ(name.kind, uint32_t{VALUE_STRING});
    EXPECT_EQ(name.text, "");
    Args byText;
    byText.Text("BACKGROUND");
    // Gives the name as stored, in lower case, and not the spelling used for the lookup.
    EXPECT_EQ(Call("layer_get_name", byText).text, "background");
    EXPECT_EQ(Num("layer_get_depth", {double(unnamed->id)}), 20);
    EXPECT_EQ(Num("layer_exists", {double(back->id)}), 1);
}

TEST_F(LayerFunctionsTest, FieldsReadBackAndMissingLayersKeepTheDefaults) {
    CLayer* layer = Layer_Create(room_, 0, "L");
    const double id = layer->id;
    // Each setter here gets a different value, so a getter that read a neighbouring field would be
    // noticed.
    CallN("layer_x", {id, 1.5});
    CallN("layer_y", {id, -2});
    CallN("layer_hspeed", {id, 3});
    CallN("layer_vspeed", {id, 4});
    CallN("layer_shader", {id, 12});
    CallN("layer_set_visible", {id, 0});
    EXPECT_EQ(Num("layer_get_x", {id}), 1.5);
    EXPECT_EQ(Num("layer_get_y", {id}), -2);
    EXPECT_EQ(Num("layer_get_hspeed", {id}), 3);
    EXPECT_EQ(Num("layer_get_vspeed", {id}), 4);
    EXPECT_EQ(Num("layer_get_shader", {id}), 12);
    EXPECT_EQ(Num("layer_get_visible", {id}), 0);
    // A missing layer: getters give their defaults without a word.
    for (const char* getter : {"layer_get_x", "layer_get_y", "layer_get_hspeed", "layer_get_vspeed"}) {
        const Outcome out = CallN(getter, {999});
        EXPECT_EQ(out.number, 0) << getter;
        EXPECT_EQ(out.printed, "") << getter;
    }
    // The shader getter falls back to -1, where the position and speed getters above fall back to
    // 0.
    EXPECT_EQ(Num("layer_get_shader", {999}), -1);
    EXPECT_EQ(Num("layer_x", {999, 5}), -1);
}

// The result of a handler without a default stays undefined.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// One call and everything it must report. The expectations cover the result, the console and the
// error together, so a message that moves from one channel to the other fails the test.
struct FailureCase {
    const char* name;
    std::vector<double> args;
    // Whether there is a current room during the call. Several built-ins answer differently:
    // layer_depth for layer 99 prints a line when there is a room and stays silent when there is
    // none.
    bool room;
    // The expected number, or kUndefined when the result must be of the undefined kind.
    double result;
    const char* printed;
    const char* error;
};

TEST_F(LayerFunctionsTest, FailuresKeepTheDefaultAndReportAsSpecified) {
    const FailureCase cases[] = {
        {"layer_get_id", {}, true, -1, "", "layer_get_id() - wrong number of arguments"},
        {"layer_get_id", {1}, false, -1, "", ""},
        {"layer_get_depth", {99}, true, -1, "layer_get_depth() - layer not found in current room\n", ""},
        {"layer_get_depth", {99}, false, -1, "layer_get_depth() - layer not found in current room\n", ""},
        {"layer_create", {}, true, -1, "", "layer_create() - must have at least 1 argument"},
        {"layer_destroy", {99}, true, -1, "layer_destroy() - layer not found in current room\n", ""},
        {"layer_exists", {99}, true, 0, "", ""},
        {"layer_exists", {1}, false, 0, "", ""},
        {"layer_set_visible",
         {99, 1},
         true,
         -1,
         "layer_set_visible() - could not find specified layer in current room\n",
         ""},
        {"layer_get_visible",
         {99},
         true,
         0,
         "layer_get_visible() - could not find specified layer in current room\n",
         ""},
        {"layer_get_name", {}, true, -1, "", "layer_get_name() - takes a layer name or ID"},
        {"layer_get_name", {1}, false, -1, "", ""},
        {"layer_get_all", {1}, true, -1, "", "layer_get_all() - doesn't take any arguments"},
        {"layer_get_all", {}, false, -1, "", ""},
        {"layer_get_all_elements", {}, true, -1, "", "layer_get_all_elements() - takes one argument"},
        {"layer_get_all_elements",
         {99},
         true,
         -1,
         "layer_get_all_elements() - can't find specified layer\n",
         ""},
        {"layer_depth", {1}, true, -1, "", "layer_depth() - wrong number of parameters"},
        {"layer_depth", {99, 5}, true, -1, "layer_depth() - can't find specified layer\n", ""},
        {"layer_depth", {99, 5}, false, -1, "", ""},
        {"layer_get_element_layer", {}, true, -1, "", "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_layer", {1}, false, -1, "layer_get_element_layer() - room is invalid\n", ""},
        {"layer_get_element_layer",
         {99},
         true,
         -1,
         "layer_get_element_layer() - can't find specified element\n",
         ""},
        {"layer_get_element_type",
         {1, 2},
         true,
         -1,
         "",
         "layer_get_element_type() - takes a single parameter"},
        {"layer_get_element_type", {1}, false, -1, "layer_get_element_type() - room is invalid\n", ""},
        {"layer_get_element_type",
         {99},
         true,
         -1,
         "layer_get_element_type() - can't find specified element\n",
         ""},
        {"layer_element_move", {1}, true, -1, "", "layer_element_move() - takes two parameters"},
        {"layer_element_move", {1, 1}, false, -1, "layer_element_move() - room is invalid\n", ""},
        {"layer_element_move",
         {99, 1},
         true,
         -1,
         "layer_element_move() - can't find specified element\n",
         ""},
        {"layer_force_draw_depth",
         {1},
         true,
         kUndefined,
         "",
         "layer_force_draw_depth() - takes two parameters"},
        {"layer_x", {}, true, -1, "", "layer_x() - wrong number of arguments"},
        {"layer_script_begin", {1}, true, -1, "", "layer_script_begin() - wrong number of arguments"},
    };
    for (const FailureCase& c : cases) {
        // Set again for every row, since the row before may have left it null.
        g_CurrentRoom = c.room ? room_ : nullptr;
        Args args;
        for (double a : c.args) args.Real(a);
        const Outcome out = Call(c.name, args);
        // NaN equals nothing, itself included, so the marker needs isnan. The kind is compared
        // because Outcome::number stays 0 for an undefined result and would look like a real zero.
        if (std::isnan(c.result))
            EXPECT_EQ(out.kind, uint32_t{VALUE_UNDEFINED}) << c.name;
        else
            EXPECT_EQ(out.number, c.result) << c.name;
        EXPECT_EQ(out.printed, c.printed) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
    // No room: the depth list is [-1] without even the count test.
    g_CurrentRoom = nullptr;
    EXPECT_EQ(CallN("layer_get_id_at_depth", {}).array, std::vector<double>{-1});
    g_CurrentRoom = room_;
    // The same call as above, but with a room the argument count is tested and the error is
    // raised.
    const Outcome wrong = CallN("layer_get_id_at_depth", {});
    EXPECT_EQ(wrong.error, "layer_get_id_at_depth() - takes a single argument");
}

TEST_F(LayerFunctionsTest, ElementQueriesAndMovesCheckTheElementAndTheTargetLayer) {
    CLayer* a = Layer_Create(room_, 0, "a");
    CLayer* b = Layer_Create(room_, 5, "b");
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    // The id is kept as a double so that it can go straight into the argument lists.
    const double id = Layer_AddElement(room_, a, sprite, true);
    EXPECT_EQ(Num("layer_get_element_type", {id}), LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(Num("layer_get_element_layer", {id}), a->id);
    // Onto its own layer: nothing changes.
    EXPECT_EQ(CallN("layer_element_move", {id, double(a->id)}).printed, "");
    // The sprite must be there exactly once, neither removed nor added a second time.
    EXPECT_EQ(layertest::ElementIds(a), std::vector<int32_t>{int32_t(id)});
    const Outcome missing = CallN("layer_element_move", {id, 999});
    EXPECT_EQ(missing.printed, "layer_element_move() - can't find target layer\n");
    // Names are not accepted for the target layer.
    Args byName;
    byName.Real(id).Text("b");
    // The test asks just for some error, without fixing its wording.
    EXPECT_NE(Call("layer_element_move", byName).error, "");
    // Checked after both failed moves: the target must be settled before the element leaves its
    // old layer, or a bad target would leave it without one.
    EXPECT_EQ(sprite->layer, a);
    CallN("layer_element_move", {id, double(b->id)});
    EXPECT_EQ(sprite->layer, b);
    EXPECT_TRUE(layertest::ElementIds(a).empty());
    EXPECT_EQ(Num("layer_get_element_layer", {id}), b->id);

    // An instance element moves with its instance's layer id and goes to its run.
    CInstance* inst = NewInstance(500, 0);
    Layer_AddInstanceToLayer(room_, a, inst);
    // Adding an instance to a layer gives it an element of its own, found here by the instance's
    // id, 500. The element's id is a different number, and it is the one layer_element_move takes.
    const CLayerElement* e = room_->layers.instanceMap.Find(500);
    ASSERT_NE(e, nullptr);
    CallN("layer_element_move", {double(e->id), double(b->id)});
    EXPECT_EQ(inst->layerId, b->id);
    // The sprite was on this layer first, yet the instance's element goes in front of it.
    EXPECT_EQ(layertest::ElementIds(b).front(), e->id);  // active instances lead
    // layer_get_all_elements leaves out instances on their way out.
    inst->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    EXPECT_EQ(CallN("layer_get_all_elements", {double(b->id)}).array, std::vector<double>{id});
    inst->instanceFlags &= ~INSTANCE_FLAG_DESTROY_PENDING;
    EXPECT_EQ(CallN("layer_get_all_elements", {double(b->id)}).array,
              (std::vector<double>{double(e->id), id}));
}

TEST_F(LayerFunctionsTest, LayerDepthMovesTheLayerAndItsInstancesOnlyOnAChange) {
    CLayer* a = Layer_Create(room_, 0, "a");
    CLayer* b = Layer_Create(room_, 10, "b");
    CInstance* inst = NewInstance(600, 0);
    Layer_AddInstanceToLayer(room_, a, inst);
    // The list is global, so it is emptied first to make the counts below belong to this test.
    DepthChangeList.Clear();
    // Set apart from the layer's depth 0 on purpose. If layer_depth passed its value on without
    // checking for a change, this 7 would turn into 0.
    inst->depth = 7;  // the layer's own depth again changes nothing, not even this
    CallN("layer_depth", {double(a->id), 0});
    EXPECT_EQ(inst->depth, 7);
    EXPECT_EQ(DepthChangeList.Count(), 0);
    // A real change: the layer goes behind b, since 20 is above 10, its instance takes depth 20
    // and one entry is queued for that instance.
    CallN("layer_depth", {double(a->id), 20});
    EXPECT_EQ(a->depth, 20);
    EXPECT_EQ(layertest::LayerIds(room_), (std::vector<int32_t>{b->id, a->id}));
    EXPECT_EQ(inst->depth, 20);
    EXPECT_EQ(DepthChangeList.Count(), 1);
    // Leaves no queued entry behind for a later test.
    DepthChangeList.Clear();
}

TEST_F(LayerFunctionsTest, TargetRoomForcedDepthAndScripts) {
    CLayer* layer = Layer_Create(room_, 0, "L");
    // An index that names no room: the current room is used, the index is still reported.
    CallN("layer_set_target_room", {12345});
    EXPECT_EQ(Num("layer_get_target_room", {}), 12345);
    // The layer lives in the current room, so finding it shows that the lookup fell back to that
    // room although 12345 is still set as the target.
    EXPECT_EQ(Num("layer_exists", {double(layer->id)}), 1);
    CallN("layer_reset_target_room", {});
    EXPECT_EQ(Num("layer_get_target_room", {}), -1);

    // The first argument switches forcing on or off, the second is the depth. 20000 is cut to the
    // upper limit of 16000.
    CallN("layer_force_draw_depth", {1, 20000});
    EXPECT_EQ(Num("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(Num("layer_get_forced_depth", {}), 16000);
    // Switching off still stores the depth, cut to the lower limit of -16000.
    CallN("layer_force_draw_depth", {0, -20000.7});
    EXPECT_EQ(Num("layer_is_draw_depth_forced", {}), 0);
    EXPECT_EQ(Num("layer_get_forced_depth", {}), -16000);

    Args text;
    text.Real(layer->id).Text("scr");
    // A text that names no script is refused with an error and not stored as a number.
    EXPECT_EQ(Call("layer_script_begin", text).error, "layer_script_begin :: invalid script reference");
    CallN("layer_script_end", {double(layer->id), 4});
    EXPECT_EQ(Num("layer_get_script_end", {double(layer->id)}), 4);
    CallN("layer_script_begin", {double(layer->id), -1});
    EXPECT_EQ(Num("layer_get_script_begin", {double(layer->id)}), -1);
    // -1 can be stored and read back like an index, but it counts as having no script.
    EXPECT_FALSE(Layer_HasScriptBegin(layer));
}

// A layer script that notes its self, the layer that self stands on and the event it runs in.
struct ScriptSeen {
    QBObjectBase* self = nullptr;
    // Starts at -2 because -1 is what an instance off every layer holds, so a script that never
    // ran cannot be mistaken for one that ran off its layer.
    int32_t layerId = -2;
    bool onLayer = false;
    int32_t eventType = -1;
    int32_t eventNumber = -1;
};
// A global because the script is called through a plain function pointer, which cannot carry a
// place to write to.
ScriptSeen g_scriptSeen;
// Takes its notes while the script runs, because the layer id, the flag and the event are all put
// back before Layer_RunScript returns. It leaves result as it came and hands it back.
RValue* qvl_Script_test_layer(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    const auto* instance = static_cast<CInstance*>(self);
    // The values are listed in the order of the fields of ScriptSeen, so the two must be changed
    // together.
    g_scriptSeen = {self, instance->layerId, (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0,
                    CurrentEvent.type, CurrentEvent.subtype};
    return result;
}
// Script entries point at this object, so it has to outlive them; at namespace scope it does.
const CompiledFunctionEntry kLayerScript{"qvl_Script_test_layer", qvl_Script_test_layer, nullptr};

TEST_F(LayerFunctionsTest, ALayerScriptMakesTheLayerScriptInstanceAndRunsStandingOnItsLayer) {
    CLayer* layer = Layer_Create(room_, 0, "scripted");
    CallN("layer_script_begin", {double(layer->id), -1});
    EXPECT_EQ(LayerScript_GetInstance(), nullptr);  // no runnable script, no instance
    // Script index 0 is enough to make the instance as soon as it is set; nothing has been run
    // yet.
    CallN("layer_script_end", {double(layer->id), 0});
    CInstance* self = LayerScript_GetInstance();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->id, 0);
    EXPECT_EQ(self->objectIndex, Object_GetInternalIndex());
    // In no room list, it must be a root of the collector's, or a collection frees it under
    // the next layer script.
    EXPECT_TRUE(GCRoots_IsRegistered(self));

    // Empties the table so that index 0, the end script set above, means the test script and
    // nothing else.
    Script_Clear();
    Script_Add(0, "qvl_Script_test_layer", 0)->compiled = &kLayerScript;
    g_scriptSeen = {};
    // Type and subtype both differ from the DRAW and 0 passed below, so the script's view and the
    // later return to the caller's values can be told apart.
    CurrentEvent.type = EVENT_TYPE_STEP;  // outside the draw pass's events
    CurrentEvent.subtype = 2;
    Layer_RunScript(layer->id, &layer->endScript, EVENT_TYPE_DRAW, 0);
    EXPECT_EQ(g_scriptSeen.self, self);
    EXPECT_EQ(g_scriptSeen.layerId, layer->id);
    EXPECT_TRUE(g_scriptSeen.onLayer);
    EXPECT_EQ(g_scriptSeen.eventType, EVENT_TYPE_DRAW) << "event_type names the layer's draw event";
    EXPECT_EQ(g_scriptSeen.eventNumber, 0);
    EXPECT_EQ(CurrentEvent.type, EVENT_TYPE_STEP) << "and is the caller's again afterwards";
    EXPECT_EQ(CurrentEvent.subtype, 2);
    // The instance stands on the layer just for the length of the script, and both its layer id
    // and its flag are put back.
    EXPECT_EQ(self->layerId, -1);  // off the layer again
    EXPECT_EQ(self->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    Script_Clear();

    // Room end drops it; running a script makes it again on demand.
    Layer_EndRoom(room_);
    EXPECT_EQ(LayerScript_GetInstance(), nullptr);
    // From here on the test asks for the instance anew and no longer reads through self.
    EXPECT_FALSE(GCRoots_IsRegistered(self)) << "dropped, it is the collector's to free";
    // The table was emptied above, so the entry has to be added again before the layer's end
    // script can run.
    Script_Add(0, "qvl_Script_test_layer", 0)->compiled = &kLayerScript;
    Layer_RunScript(layer->id, &layer->endScript, EVENT_TYPE_DRAW, 0);
    // Compared with null and not with the old pointer, since a new instance may be given the same
    // address.
    EXPECT_NE(LayerScript_GetInstance(), nullptr);
    EXPECT_EQ(g_scriptSeen.self, LayerScript_GetInstance());
    Script_Clear();
    // Drops the instance that the last run made, so that it does not live on into another test.
    LayerScript_DropInstance();
}

TEST_F(LayerFunctionsTest, DestroyFreesTheLayerAndDestroysItsInstances) {
    CLayer* a = Layer_Create(room_, 0, "a");
    // Copied before the layer goes: a must not be read after layer_destroy.
    const int32_t id = a->id;
    CInstance* inst = NewInstance(700, 0);
    Layer_AddInstanceToLayer(room_, a, inst);
    Args byName;
    // The layer is called "a", so this also checks that deleting by name ignores case.
    byName.Text("A");
    EXPECT_EQ(Call("layer_destroy", byName).printed, "");
    EXPECT_EQ(Layer_GetFromID(room_, id), nullptr);
    EXPECT_EQ(layertest::DestroyedIds(), std::vector<int32_t>{700});
}

// The layer built-ins sit in the platform group after the platform rows and before the
// internal functions, in their fixed order: compiled code calls them by index.
TEST(LayerRegistration, LayerBuiltinsFollowThePlatformGroupInOrder) {
    // There is no fixture here to prepare the table, so the test clears it before and after.
    Function_Clear();
    InitQVLFunctions();
    int32_t platformLast = -1, first = -1, last = -1, tile = -1, tileGet = -1, lastTile = -1, internal = -1;
    // The lookups are asserted, so a missing name ends the test before its -1 can enter the sums
    // below.
    ASSERT_TRUE(Function_Find("uwp_device_touchscreen_available", &platformLast));
    ASSERT_TRUE(Function_Find("layer_get_id", &first));
    ASSERT_TRUE(Function_Find("layer_get_forced_depth", &last));
    ASSERT_TRUE(Function_Find("layer_tilemap_get_id", &tile));
    ASSERT_TRUE(Function_Find("tilemap_get", &tileGet));
    ASSERT_TRUE(Function_Find("draw_tilemap", &lastTile));
    ASSERT_TRUE(Function_Find("@@NewQVLObject@@", &internal));
    EXPECT_EQ(first, platformLast + 1);
    // A difference of 34 between first and last means 35 built-ins. Adding one to this group moves
    // every later index, and this number has to change with it.
    EXPECT_EQ(last - first, 34);
    int32_t background = -1, lastElement = -1;
    ASSERT_TRUE(Function_Find("layer_background_get_id", &background));
    ASSERT_TRUE(Function_Find("layer_tile_get_visible", &lastElement));
    EXPECT_EQ(background, last + 1);
    // 72 built-ins for backgrounds, sprites and tiles, starting right after the layer group.
    EXPECT_EQ(lastElement - background, 71);
    EXPECT_EQ(tile, lastElement + 1);
    EXPECT_EQ(tileGet, tile + 19);
    // tilemap_get is the 20th of its group and draw_tilemap the 40th and last.
    EXPECT_EQ(lastTile, tile + 39);
    int32_t firstSequence = -1, lastSequence = -1;
    ASSERT_TRUE(Function_Find("layer_sequence_get_instance", &firstSequence));
    ASSERT_TRUE(Function_Find("layer_instance_get_instance", &lastSequence));
    EXPECT_EQ(firstSequence, lastTile + 1);
    // 33 built-ins in this group.
    EXPECT_EQ(lastSequence - firstSequence, 32);
    int32_t firstTileset = -1, lastTileset = -1;
    ASSERT_TRUE(Function_Find("tileset_get_texture", &firstTileset));
    ASSERT_TRUE(Function_Find("tileset_get_info", &lastTileset));
    EXPECT_EQ(firstTileset, lastSequence + 1);
    EXPECT_EQ(lastTileset, firstTileset + 3);
    // Closes the chain: 35 + 72 + 40 + 33 + 4 = 184 built-ins lie between the last platform row
    // and this first internal function. As each group is tied to the end of the one before, a row
    // slipped in between two groups fails here or earlier.
    EXPECT_EQ(internal, lastTileset + 1);
    Function_Clear();
}

}  // namespace

}  // namespace layer_functions_test
