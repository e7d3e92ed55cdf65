// Script asset lib_instances_and_events, its creating half and the events it fires:
// instance_create on a layer name, at a depth or at the caller's depth with variables;
// unique instances; the room test of instance_in_room; user events in other instances.
#include "game_files_support.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_event.h"
#include "object/object_table.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"

namespace instance_create_test {

namespace {

constexpr int32_t kObjChest = 0;
constexpr int32_t kObjDoor = 1;

class InstanceCreateTest : public gametest::GameFilesTest {
protected:
    void SetUp() override {
        gametest::GameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        chest_ = insttest::MakeObject(kObjChest);
        insttest::MakeObject(kObjDoor);
        room_ = std::make_unique<CRoom>();
        room_->width = 384;
        room_->height = 216;
        g_CurrentRoom = room_.get();
        Layer_Create(room_.get(), 300, "Instances");
        caller_ = Make(kObjDoor);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameFilesTest::TearDown();
    }
    CInstance* Make(int32_t object) {
        static int32_t nextId = 200001;
        auto* instance = new CInstance(0.0f, 0.0f, nextId++, object, true);
        Instance_Register(instance);
        room_->AddInstance(instance);
        return instance;
    }
    // Calls the script as the caller instance would.
    template <typename... A>
    RValue* AsCaller(CompiledFunction fn, Local& out, A&&... a) {
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        return fn(caller_, caller_, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    static CInstance* InstanceOf(const Local& v) {
        return static_cast<CInstance*>(Instance_GetFirst(nullptr, nullptr, Value_AsInt32(&v.v)));
    }
    static double Var(CInstance* instance, const char* name) {
        Local v;
        Object_GetVar(instance, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Value_AsReal(&v.v);
    }
    // The code index of a compiled function of the game.
    static int32_t CodeIndexOf(const char* name) {
        int32_t count = 0;
        const CompiledFunctionEntry* table = Game_GetFunctionTable(&count);
        for (int32_t i = 0; i < count; ++i)
            if (std::string(table[i].name) == name) return i;
        return -1;
    }

    CObjectKW* chest_ = nullptr;
    std::unique_ptr<CRoom> room_;
    CInstance* caller_ = nullptr;
};

TEST_F(InstanceCreateTest, OnALayerAtADepthOrAtTheCallersDepth) {
    Local made, layer("Instances"), vars, source("{\"hp\": 5}");
    AsCaller(qvl_Script_instance_create, made, 10.0, 20.0, static_cast<double>(kObjChest), layer);
    CInstance* onLayer = InstanceOf(made);
    ASSERT_NE(onLayer, nullptr);
    EXPECT_EQ(Var(onLayer, "depth"), 300);
    EXPECT_EQ(Var(onLayer, "x"), 10);
    AsCaller(qvl_Script_instance_create, made, 0.0, 0.0, static_cast<double>(kObjChest), 100.0);
    EXPECT_EQ(Var(InstanceOf(made), "depth"), 100);
    Local depth(-40.0);
    Object_SetVar(caller_, Variable_FindSlotId("depth"), ARRAY_NO_INDEX, &depth.v);
    CallBuiltin("json_parse", vars, source);
    Local undefined;
    Value_SetUndefined(&undefined.v);
    AsCaller(qvl_Script_instance_create, made, 0.0, 0.0, static_cast<double>(kObjChest), undefined, vars);
    EXPECT_EQ(Var(InstanceOf(made), "depth"), -40);
    EXPECT_EQ(Var(InstanceOf(made), "hp"), 5);
    // A layer that does not exist is the built-in's error.
    Local missing("Nowhere");
    EXPECT_THROW(
        AsCaller(qvl_Script_instance_create, made, 0.0, 0.0, static_cast<double>(kObjChest), missing),
        QBQVLException);
}

TEST_F(InstanceCreateTest, UniqueInstanceIsMadeOnce) {
    Local first, second, number;
    AsCaller(qvl_Script_instance_create_unique, first, 1.0, 2.0, static_cast<double>(kObjChest), 0.0);
    AsCaller(qvl_Script_instance_create_unique, second, 50.0, 60.0, static_cast<double>(kObjChest), 0.0);
    EXPECT_EQ(Value_AsInt32(&first.v), Value_AsInt32(&second.v));
    CallBuiltin("instance_number", number, static_cast<double>(kObjChest));
    EXPECT_EQ(number.Real(), 1);
    EXPECT_EQ(Var(InstanceOf(first), "x"), 1);  // not moved
}

TEST_F(InstanceCreateTest, InRoomIncludesTheEdges) {
    // An instance without a sprite has a one-pixel box at its position.
    CInstance* box = Make(kObjChest);
    Local in, x;
    const struct {
        double x, y;
        bool in;
    } kCases[] = {{0, 0, true},     {384, 100, true},  {385, 100, false},
                  {100, 216, true}, {100, 217, false}, {-2, 5, false}};
    for (const auto& c : kCases) {
        x = c.x;
        Object_SetVar(box, Variable_FindSlotId("x"), ARRAY_NO_INDEX, &x.v);
        x = c.y;
        Object_SetVar(box, Variable_FindSlotId("y"), ARRAY_NO_INDEX, &x.v);
        Local id(static_cast<double>(box->id));
        Call(qvl_Script_instance_in_room, in, id);
        EXPECT_EQ(in.Truthy(), c.in) << c.x << "," << c.y << " box " << Var(box, "bbox_left") << ".."
                                     << Var(box, "bbox_right");
    }
}

TEST_F(InstanceCreateTest, UserEventRunsInEveryInstanceOfTheObject) {
    // User event 2 of the chest writes one log line (the game's log_write as its code).
    auto handler = std::make_unique<CEvent>(kObjChest);
    handler->Load(CodeIndexOf("qvl_Script_log_write"));
    chest_->AddOwnEvent(EVENT_TYPE_OTHER, 10 + 2, std::move(handler));
    Object_ResolveInheritance();
    Object_BuildEventLists();
    for (int i = 0; i < 3; ++i) Make(kObjChest);
    (void)LogLines();
    Local out;
    AsCaller(qvl_Script_event_user_exec, out, static_cast<double>(kObjChest), 2.7);  // the fraction is cut
    EXPECT_EQ(LogLines().size(), 3u);
    AsCaller(qvl_Script_event_user_exec, out, static_cast<double>(kObjDoor), 2.0);  // the door has none
    EXPECT_EQ(LogLines().size(), 0u);
    Local list;  // an array names nothing a with-block takes
    MakeArray(list, {1});
    EXPECT_THROW(AsCaller(qvl_Script_event_user_exec, out, list, 2.0), QBQVLException);
}

TEST_F(InstanceCreateTest, VariablesAreSetBeforeCreateRuns) {
    // The chest's Create is the delayed-event setter's alarm, which starts the event its
    // ev_id and tgr_data name and destroys the instance: it can only do so when both were
    // set before Create ran (an unset ev_id is a script error).
    auto handler = std::make_unique<CEvent>(kObjChest);
    handler->Load(CodeIndexOf("qvl_Object_o_setter_alarm_Alarm_0"));
    chest_->AddOwnEvent(EVENT_TYPE_CREATE, 0, std::move(handler));
    Object_ResolveInheritance();
    Object_BuildEventLists();
    Local made, vars, source("{\"ev_id\": 34, \"tgr_data\": -4}");
    CallBuiltin("json_parse", vars, source);
    (void)LogLines();
    AsCaller(qvl_Script_instance_create, made, 0.0, 0.0, static_cast<double>(kObjChest), 10.0, vars);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Event 34 not found"), std::string::npos) << lines[0];
}

}  // namespace

}  // namespace instance_create_test
