// Trails of the data file: the controller's copies (none for a still instance, on the
// interval's multiples, none for an interval that rounds below 1 or is infinite), the -1
// marks and their purge, the room end, the copies' lifetimes and the order in which their
// members are listed.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "code/struct.h"
#include "effects_support.h"

namespace trails_souls_test {

namespace {

constexpr double kController = game_asset::object_o_Controller_trail;
constexpr double kCopy = game_asset::object_o_vfx_trail;
constexpr double kMover = game_asset::object_o_vfx_silhouette;  // any object with a sprite will do

class TrailsTest : public gametest::EffectsTest {
protected:
    QBObjectBase* Mover(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, kMover);
        QBObjectBase* m = Instance_Of(made.v);
        Set(m, "sprite_index", kSquareSprite);
        return m;
    }
    QBObjectBase* Controller() {
        Local made;
        CallBuiltin("instance_find", made, kController, 0.0);
        return Instance_Of(made.v);
    }
    // One step in which the instance moves dx (its previous position as the runner keeps it).
    void MoveStep(QBObjectBase* m, double dx) {
        Set(m, "xprevious", Var(m, "x"));
        Set(m, "yprevious", Var(m, "y"));
        Set(m, "x", Var(m, "x") + dx);
        FullStep();
    }
    void SetParticles(double factor) { Set(GlobalStruct("Settings", {"VISUAL"}), "particles", factor); }
};

TEST_F(TrailsTest, AStillInstanceLeavesNoCopiesAndAMovingOneLeavesOneEachIntervalOfTheCounter) {
    QBObjectBase* m = Mover(100, 100);
    Local trail, again, undefined;
    AsCaller(qvl_Script_trail_add, trail, IdOf(m), undefined, undefined, undefined, 4.0, undefined);
    ASSERT_EQ(Value_Kind(&trail.v), VALUE_OBJECT);
    AsCaller(qvl_Script_trail_add, again, IdOf(m), undefined, undefined, undefined, 1.0, undefined);
    Local list;
    Get(Controller(), "trails_list", list);
    EXPECT_EQ(list.v.arr->length, 1) << "one trail per instance";
    for (int i = 0; i < 8; ++i) MoveStep(m, 0);
    EXPECT_EQ(Count(kCopy), 0) << "standing still";
    for (int i = 0; i < 8; ++i) MoveStep(m, 1);  // counter 9..16: copies at 12 and 16
    EXPECT_EQ(Count(kCopy), 2);
    Local copy;
    CallBuiltin("instance_find", copy, kCopy, 0.0);
    QBObjectBase* c = Instance_Of(copy.v);
    EXPECT_EQ(Var(c, "depth"), Var(m, "depth") + 1) << "just behind the instance";
    EXPECT_EQ(Var(c, "alpha_init"), 1);
    EXPECT_EQ(Var(c, "decay"), 0.95);
}

// A copy's own members, as scripts list them, lie in the order that its Create's writes
// one by one leave: a struct given the same writes in turn lists the same names, before the
// trail's spawn writes over them and after.
TEST_F(TrailsTest, ACopysMembersAreListedAsItsCreatesWritesOneByOneListThem) {
    const char* created[] = {"alpha_init", "alpha_end", "color_init", "color_end", "blend", "decay"};
    QBObjectBase* reference = Struct_CreateObject();
    Local one(1.0);
    for (const char* name : created)
        ASSERT_TRUE(Object_SetVar(reference, Variable_FindSlotId(name), ARRAY_NO_INDEX, &one.v)) << name;
    RValue held{};
    held.obj = reference;
    held.kind = VALUE_OBJECT;
    Local referenceValue, expected;
    referenceValue = held;
    CallBuiltin("variable_struct_get_names", expected, referenceValue);
    ASSERT_EQ(expected.v.arr->length, 6);
    auto names = [](const Local& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.v.arr->length; ++i) out.push_back(Text(list.v.arr->elements[i]));
        return out;
    };
    Local made, listed;
    CallBuiltin("instance_create_depth", made, 10.0, 10.0, 0.0, kCopy);
    CallBuiltin("variable_instance_get_names", listed, made);
    EXPECT_EQ(names(listed), names(expected)) << "a fresh copy";
    QBObjectBase* m = Mover(100, 100);
    Local trail, undefined;
    AsCaller(qvl_Script_trail_add, trail, IdOf(m), undefined, undefined, undefined, 1.0, undefined);
    MoveStep(m, 1);
    Local copy;
    CallBuiltin("instance_find", copy, kCopy, 1.0);
    ASSERT_NE(Instance_Of(copy.v), Instance_Of(made.v));
    CallBuiltin("variable_instance_get_names", listed, copy);
    EXPECT_EQ(names(listed), names(expected)) << "a copy the trail made";
}

// At particle setting 0 a soul's interval is 2 / 0 and a mote's rounds to 0: neither makes a
// copy nor fails; the same instance's trail works again at an interval of 1.
TEST_F(TrailsTest, AnIntervalThatIsInfiniteOrRoundsBelowOneMakesNoCopies) {
    for (double interval : {std::numeric_limits<double>::infinity(), 0.0, 0.4, -3.0}) {
        QBObjectBase* m = Mover(100, 100);
        Local trail;
        Local undefined;
        AsCaller(qvl_Script_trail_add, trail, IdOf(m), undefined, undefined, undefined, interval, undefined);
        for (int i = 0; i < 5; ++i) MoveStep(m, 1);
        EXPECT_EQ(Count(kCopy), 0) << interval;
        Set(trail.v.obj, "interval", 1.0);
        MoveStep(m, 1);
        EXPECT_EQ(Count(kCopy), 1) << interval;
        Local out;
        CallBuiltin("instance_destroy", out, IdOf(m));
        CallBuiltin("instance_destroy", out, kCopy);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(TrailsTest, AGoneInstanceIsMarkedThenPurgedAtTheNextMultipleOf600InOrder) {
    QBObjectBase* a = Mover(0, 0);
    QBObjectBase* b = Mover(0, 0);
    QBObjectBase* c = Mover(0, 0);
    Local out, undefined;
    for (QBObjectBase* m : {a, b, c})
        AsCaller(qvl_Script_trail_add, out, IdOf(m), undefined, undefined, undefined, undefined, undefined);
    const double idA = IdOf(a), idC = IdOf(c);
    CallBuiltin("instance_destroy", out, IdOf(b));
    room_->RemoveMarkedInstances(false);
    FullStep();
    Local list;
    Get(Controller(), "trails_list", list);
    ASSERT_EQ(list.v.arr->length, 3);
    EXPECT_EQ(Value_AsReal(&list.v.arr->elements[1]), -1);
    Set(Controller(), "trails_t", 598.0);
    FullStep();  // 599
    Get(Controller(), "trails_list", list);
    EXPECT_EQ(list.v.arr->length, 3);
    FullStep();  // 600
    Get(Controller(), "trails_list", list);
    ASSERT_EQ(list.v.arr->length, 2);
    EXPECT_EQ(Var(list.v.arr->elements[0].obj, "inst_index"), idA);
    EXPECT_EQ(Var(list.v.arr->elements[1].obj, "inst_index"), idC);
}

TEST_F(TrailsTest, RoomEndEmptiesTheList) {
    QBObjectBase* m = Mover(0, 0);
    Local out, undefined, list;
    AsCaller(qvl_Script_trail_add, out, IdOf(m), undefined, undefined, undefined, undefined, undefined);
    FullStep();
    QBObjectBase* controller = Controller();
    qvl_Object_o_Controller_trail_Other_5(controller, controller, &out.v, 0, nullptr);
    Get(controller, "trails_list", list);
    EXPECT_EQ(list.v.arr->length, 0);
    EXPECT_EQ(Var(controller, "trails_t"), 0);
}

// A copy from alpha a with decay d is drawn until within 0.01 of 0: 20 draws at 0.75 and
// 0.8, 90 at 1 and 0.95; with an end alpha above 0 it stops there.
TEST_F(TrailsTest, ACopyLivesUntilItsAlphaIsWithinAHundredthOfTheEnd) {
    struct Case {
        double alpha, decay, end;
        int draws;
    } cases[] = {{0.75, 0.8, 0, 20}, {1, 0.95, 0, 90}, {1, 0.5, 0.2, 3}};
    for (const Case& k : cases) {
        Local made, out;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kCopy);
        QBObjectBase* c = Instance_Of(made.v);
        Set(c, "alpha_init", k.alpha);
        Set(c, "image_alpha", k.alpha);
        Set(c, "alpha_end", k.end);
        Set(c, "decay", k.decay);
        Set(c, "color_init", 16777215.0);
        Set(c, "color_end", 0.0);
        Set(c, "sprite_index", kSquareSprite);
        int draws = 0;
        while (Count(kCopy) > 0 && draws < 500) {
            qvl_Object_o_vfx_trail_Draw_0(c, c, &out.v, 0, nullptr);
            room_->RemoveMarkedInstances(false);
            ++draws;
        }
        EXPECT_EQ(draws, k.draws) << k.alpha << " " << k.decay;
    }
}

}  // namespace

}  // namespace trails_souls_test
