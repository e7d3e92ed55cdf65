// The sequence-element and layer-instance built-ins: sequences placed on layers with their
// instances, the placement setters and their change flags, head position and direction,
// play after the end, and the instances of a layer moved, tested, (de)activated and
// destroyed.
#include <cmath>
#include <limits>

#include "layer_function_support.h"
#include "object/instance.h"
#include "run/pending_lists.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"

namespace layer_sequence_functions_test {

namespace {

using layerfn::Args;
using layerfn::Outcome;

// Each test starts with one sequence of length 60 in the table and one layer without elements in
// the inherited room_. The tests create the elements and instances they need themselves.
class LayerSequenceFunctionsTest : public layerfn::LayerFunctionTest {
protected:
    void SetUp() override {
        LayerFunctionTest::SetUp();
        Sequence_ResetTable();
        SequenceManager::ResetInstances();
        // The fixture does not delete the sequence itself: it is handed to the table below, and
        // TearDown resets that table.
        sequence_ = new CSequence();
        // The head tests depend on this length: a head of 75 is clamped to 60, and a backwards
        // restart lands on 59.
        sequence_->length = 60;
        sequence_->name = "seq_door";
        Sequence_AddToTable(sequence_);
        layer_ = Layer_Create(room_, 0, "fx");
    }
    void TearDown() override {
        // The list is cleared first, since it can still hold an instance that a test queued. The
        // base class is torn down last because Layer_ClearRoom still needs room_.
        ActivationChangeList.Clear();
        Layer_ClearRoom(room_);
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        LayerFunctionTest::TearDown();
    }
    double L() const { return layer_->id; }
    // Two lookups are chained: the element id gives the layer element, whose sequenceInstanceId
    // gives the playback instance. An id without an element in the room gives null, so callers
    // check the result before using it.
    CSequenceInstance* InstanceOf(double element) {
        const CLayerElement* e = Layer_GetElementFromID(room_, int32_t(element));
        return e != nullptr ? SequenceManager::GetInstance(e->sequenceInstanceId) : nullptr;
    }

    CSequence* sequence_ = nullptr;
    CLayer* layer_ = nullptr;
};

TEST_F(LayerSequenceFunctionsTest, CreatedElementsPlayTheirSequenceAndTakeScriptChanges) {
    Args byName;
    // The sequence is named by text here, so the arguments are built one by one; CallN is used
    // where all arguments are numbers.
    byName.Real(L()).Real(10.5).Real(20).Text("seq_door");
    const double e = Call("layer_sequence_create", byName).number;
    // The test stops here if creation failed, because the calls below take this id.
    ASSERT_GE(e, 0);
    CSequenceInstance* instance = InstanceOf(e);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->sequence, sequence_->id);
    EXPECT_EQ(Num("layer_sequence_exists", {L(), e}), 1);
    // This built-in is asked about the id of the sequence, not about the element or its playback
    // instance.
    EXPECT_TRUE(CallN("sequence_instance_exists", {double(sequence_->id)}).number);
    EXPECT_FALSE(CallN("sequence_instance_exists", {99}).number);
    EXPECT_EQ(Num("layer_sequence_get_x", {e}), 10.5);
    EXPECT_EQ(Num("layer_sequence_get_length", {e}), 60);

    CLayerElement* element = Layer_GetElementFromID(room_, int32_t(e));
    // Each row ties a setter to its getter and to the exact change flag it must leave. The two
    // positions share 0x4000 and the two scales share 0x8000, while the angle has 0x100 to itself.
    const struct {
        const char* setter;
        const char* getter;
        uint32_t flag;
    } placements[] = {
        {"layer_sequence_x", "layer_sequence_get_x", 0x4000},
        {"layer_sequence_y", "layer_sequence_get_y", 0x4000},
        {"layer_sequence_xscale", "layer_sequence_get_xscale", 0x8000},
        {"layer_sequence_yscale", "layer_sequence_get_yscale", 0x8000},
        {"layer_sequence_angle", "layer_sequence_get_angle", 0x100},
    };
    for (const auto& p : placements) {
        // Clearing the flags before each setter lets the equality below prove that this setter
        // raised its own flag and no other; a flag left from the row before would hide a mistake.
        element->changeFlags = 0;
        CallN(p.setter, {e, 3.5});
        // 3.5 has an exact binary form, so the exact comparison holds in single as well as double
        // precision.
        EXPECT_EQ(Num(p.getter, {e}), 3.5) << p.setter;
        EXPECT_EQ(element->changeFlags, p.flag) << p.setter;
        // Another element kind: the warning without a line feed.
        const Outcome wrong = CallN(p.setter, {999, 1});
        EXPECT_EQ(wrong.printed, std::string(p.setter) + "() - invalid sequence element specified");
    }

    // The head is clamped into the sequence and a change flagged only when it moves.
    const struct {
        double in, head;
    } heads[] = {{-5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {75, 60}, {12.5, 12.5}};
    // The rows run in order on the same element, and the last one leaves the head at 12.5, which
    // the unchanged-head check below relies on.
    for (const auto& h : heads) {
        CallN("layer_sequence_headpos", {e, h.in});
        EXPECT_EQ(Num("layer_sequence_get_headpos", {e}), h.head) << h.in;
    }
    element->changeFlags = 0;
    CallN("layer_sequence_headpos", {e, 12.5});
    EXPECT_EQ(element->changeFlags, 0u);

    // Only the sign of the direction is kept, so -3 reads back as -1. Zero has no sign and leaves
    // the direction as it was, still -1.
    CallN("layer_sequence_headdir", {e, -3});
    EXPECT_EQ(Num("layer_sequence_get_headdir", {e}), -1);
    CallN("layer_sequence_headdir", {e, 0});
    EXPECT_EQ(Num("layer_sequence_get_headdir", {e}), -1);
    CallN("layer_sequence_speedscale", {e, 2});
    EXPECT_EQ(Num("layer_sequence_get_speedscale", {e}), 2);
    CallN("layer_sequence_pause", {e});
    EXPECT_EQ(Num("layer_sequence_is_paused", {e}), 1);
    // Playing a finished backwards sequence starts again one frame before its end.
    instance->finished = true;
    // At this point the element is paused, marked finished, running backwards and at head 12.5.
    // Play must clear both states and move the head to 60 - 1 = 59; the speed scale of 2 set above
    // does not change that one-frame step.
    CallN("layer_sequence_play", {e});
    EXPECT_EQ(Num("layer_sequence_is_paused", {e}), 0);
    EXPECT_EQ(Num("layer_sequence_is_finished", {e}), 0);
    EXPECT_EQ(Num("layer_sequence_get_headpos", {e}), 59);
    // Both getters return objects rather than numeric ids, so the test looks at the kind of the
    // value.
    EXPECT_EQ(CallN("layer_sequence_get_instance", {e}).kind, uint32_t{VALUE_OBJECT});
    EXPECT_EQ(CallN("layer_sequence_get_sequence", {e}).kind, uint32_t{VALUE_OBJECT});

    CallN("layer_sequence_destroy", {e});
    // From here on the test goes through the id only, because the element and instance pointers
    // taken earlier belong to what was just destroyed.
    EXPECT_EQ(Layer_GetElementFromID(room_, int32_t(e)), nullptr);
    // A head of -1 cannot be confused with a real position, since those are clamped to 0 through
    // 60.
    EXPECT_EQ(Num("layer_sequence_get_headpos", {e}), -1);
    EXPECT_EQ(Num("layer_sequence_get_headdir", {e}), 1);  // this getter's default
}

TEST_F(LayerSequenceFunctionsTest, CreationFailures) {
    // The messages are compared whole: the one for the layer ends without a line feed, the one for
    // the sequence with it.
    EXPECT_EQ(CallN("layer_sequence_create", {999, 0, 0, 0}).error,
              "layer_sequence_create() - could not find specified layer in current room");
    EXPECT_EQ(CallN("layer_sequence_create", {L(), 0, 0, 42}).error,
              "layer_sequence_create() - couldn't find specified sequence\n");
    Args unknown;
    unknown.Real(L()).Real(0).Real(0).Text("SEQ_DOOR");  // names match exactly
    EXPECT_NE(Call("layer_sequence_create", unknown).error, "");
    // The last two calls named a layer that exists, so a failed creation must not leave a
    // half-made element on it.
    EXPECT_EQ(layer_->elements.count, 0);
}

TEST_F(LayerSequenceFunctionsTest, LayerInstancesMoveTestAndChangeTogether) {
    CLayer* other = Layer_Create(room_, 10, "other");
    CInstance* a = NewInstance(100001);
    CInstance* b = NewInstance(100002);
    // Both instances start on the other layer, so that layer_add_instance has to move one instead
    // of placing it for the first time.
    Layer_AddInstanceToLayer(room_, other, a);
    Layer_AddInstanceToLayer(room_, other, b);
    CallN("layer_add_instance", {L(), 100001});
    EXPECT_EQ(a->layerId, layer_->id);
    // The move must also take the instance off its old layer, where only 100002 remains.
    EXPECT_EQ(layertest::InstanceIdsOn(other), std::vector<int32_t>{100002});
    EXPECT_TRUE(CallN("layer_has_instance", {L(), 100001}).number);
    EXPECT_FALSE(CallN("layer_has_instance", {L(), 100002}).number);
    // An unknown instance is reported in two ways: the test function prints a warning, while the
    // adding function below raises an error.
    EXPECT_EQ(CallN("layer_has_instance", {L(), 100009}).printed,
              "layer_has_instance() - could not find specified instance\n");
    EXPECT_EQ(CallN("layer_add_instance", {L(), 100009}).error,
              "layer_add_instance() - could not find specified instance");
    EXPECT_EQ(a->layerId, layer_->id);  // left where it was

    // The element of an instance gives a reference to it; other kinds give -4.
    const CLayerElement* ea = room_->layers.instanceMap.Find(100001);
    // The built-in takes an element id, not an instance id, so the instance map is used to find
    // the element that carries instance 100001.
    const Outcome ref = CallN("layer_instance_get_instance", {double(ea->id)});
    EXPECT_EQ(ref.kind, uint32_t{VALUE_REF});
    EXPECT_EQ(CallN("layer_instance_get_instance", {999}).number, -4);

    // Deactivating and activating by layer queue the instances.
    ActivationChangeList.Clear();
    // Only b is still on this layer, so b alone gets the flag and a, on the fixture's layer, stays
    // active.
    CallN("instance_deactivate_layer", {double(other->id)});
    EXPECT_NE(b->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_EQ(a->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_TRUE(ActivationChangeList.Contains(b));
    // Activation must still find b through the layer although b is deactivated at this moment.
    CallN("instance_activate_layer", {double(other->id)});
    EXPECT_EQ(b->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);

    // Destroying a layer's instances leaves its other elements.
    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    Layer_AddElement(room_, layer_, sprite, true);
    // The layer holds instance a and the sprite. Only 100001 may be destroyed: b sits on the other
    // layer, and the sprite is not an instance.
    CallN("layer_destroy_instances", {L()});
    EXPECT_EQ(layertest::DestroyedIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(layertest::ElementIds(layer_), std::vector<int32_t>{sprite->id});
    // An unknown layer only prints a warning, but a call without arguments raises an error.
    EXPECT_EQ(CallN("layer_destroy_instances", {999}).printed,
              "layer_destroy_instances() - can't find specified layer\n");
    EXPECT_EQ(CallN("layer_destroy_instances", {}).error, "layer_destroy_instances() - takes one argument");
}

}  // namespace

}  // namespace layer_sequence_functions_test
