// A room change asked for inside a simulated rollback frame, through the real tick and the
// real room flow: the frame is marked as a sync frame ("Success sync_on_frame"), the frame
// number advances, the runner moves to the next room, the player objects are made again
// there and the start event fires with first_start false; a sync test across the change
// reports no mismatch and goes on verifying frames in the new room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../collector_test_support.h"
#include "code/code.h"
#include "code/console.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_room.h"
#include "datafile/image_builder.h"
#include "function/function_registry.h"
#include "loader/loader_internal.h"
#include "multiplayer/rollback_builtins.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_protection.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/room_commands.h"
#include "run/room_flow.h"
#include "run/runner_globals.h"
#include "run/tick.h"
#include "sprite/sprite.h"
#include "../run/room_flow_reset.h"

namespace rollback_room_change_test {

namespace {

constexpr int32_t kStepper = 0;  // managed, placed in room 0; asks for room 1 at its 3rd frame
constexpr int32_t kPlayer = 1;   // managed player object
// The same number goes into the header as lastInstanceId, so ids handed out at run time start
// above it. A lookup of this id after the room change can therefore find only the stepper itself,
// not a player object that happened to get its number.
constexpr int32_t kStepperId = 100001;
// Frames count from 0, so the third step runs as frame 2. That is why the console line names frame
// 2 while the context's frame number already reads 3 when the tick is over.
constexpr int32_t kChangeAtCount = 3;

// Event bodies append "r<room> player <id>" or "r<room> start <object> first <true or false>". The
// test compares these texts literally, so a change of format has to be made in both places.
// Simulating a frame again can append its lines again.
std::vector<std::string> g_Log;

// The counter is kept as a variable of the instance, not as a C++ static, so it belongs to the
// saved state and goes back with it when a frame is simulated again. A static would count both
// simulations and ask for the room too early. With no "count" yet the first step stores 1, then
// come 2 and 3.
RValue* StepBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    const RValue* count = self->FindVarRefByName("count");
    const double next = count != nullptr && Value_Kind(count) == VALUE_NUMBER ? count->real + 1 : 1;
    self->AddReal("count", next, 0);
    if (next == kChangeAtCount) Room_Goto(1);
    return result;
}
// player_id has to be set before Create runs for the log to show it; an instance without one logs
// -1. The test matches only the "r1 player " prefix of these lines and checks the ids themselves
// through PlayerIds.
RValue* PlayerCreateBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    const RValue* id = self->FindVarRefByName("player_id");
    g_Log.push_back("r" + std::to_string(g_CurrentRoomIndex) + " player " +
                    std::to_string(id != nullptr ? static_cast<int>(Value_AsReal(id)) : -1));
    return result;
}
// first_start is read from the event parameter in the rollback context, not from the instance. A
// parameter that is no object, or has no such field, logs "false" too, so the "first true" line
// expected from room 0 is what shows that the parameter really arrives.
RValue* StartBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    const RValue& param = Rollback_Context().eventParam;
    const RValue* first =
        Value_Kind(&param) == VALUE_OBJECT ? param.obj->FindVarRefByName("first_start") : nullptr;
    g_Log.push_back("r" + std::to_string(g_CurrentRoomIndex) + " start " +
                    std::to_string(static_cast<CInstance*>(self)->objectIndex) + " first " +
                    (first != nullptr && Value_AsBool(first) ? "true" : "false"));
    return result;
}

// These values index g_Functions and are also the code numbers given to On, so the enumerators and
// the table rows must stay in the same order. kCodeCount must stay last, because it sizes the
// table.
enum Code : int32_t { kStepCode = 0, kCreateCode, kStartCode, kCodeCount };
CompiledFunctionEntry g_Functions[kCodeCount] = {
    {"qvl_Object_rbroom_step", StepBody, nullptr},
    {"qvl_Object_rbroom_create", PlayerCreateBody, nullptr},
    {"qvl_Object_rbroom_start", StartBody, nullptr},
};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = kCodeCount;
    info->functions = g_Functions;
}

// The event is moved into the object, which owns it from then on. The code argument is one of the
// Code values above.
void On(CObjectKW* object, int32_t type, int32_t subtype, int32_t code) {
    auto event = std::make_unique<CEvent>(object->index);
    event->Load(code);
    object->AddOwnEvent(type, subtype, std::move(event));
}

// Each placed id is written twice, once in the layer's id list and once as a room instance record
// of the stepper object. An empty list gives a room that still has its layer but no instances, as
// room 1 needs to show that whatever turns up there was made at run time.
datafile::RoomEntry RoomWithInstancesLayer(const char* name, int32_t layerId, std::vector<int32_t> placed) {
    datafile::RoomEntry r;
    r.name = name;
    datafile::RoomLayer layer;
    layer.name = "Instances";
    layer.id = layerId;
    layer.type = 2;
    layer.instanceIds = placed;
    for (int32_t id : placed) {
        datafile::RoomInstance i;
        i.objectIndex = kStepper;
        i.instanceId = id;
        r.instances.push_back(i);
    }
    r.layers = {layer};
    return r;
}

// Writes a header and two rooms into an image in memory and reads them back through the real
// loaders, the header passes before the room table. It returns void because the ASSERT macros need
// that.
void LoadTwoRooms() {
    datafile::Gen8Chunk header;
    header.formatVersion = 15;
    header.runtimeGeneration = 2;
    header.roomOrder = {0, 1};
    header.lastInstanceId = kStepperId;  // instances made at run time take later ids
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    datafile::Room_Encode(builder, {RoomWithInstancesLayer("r0", 10, {kStepperId}),
                                    RoomWithInstancesLayer("r1", 20, {})});
    static std::vector<uint8_t> bytes;  // rooms keep pointers into the image while they live
    bytes = builder.Build();
    const ImageSpan image{bytes.data(), bytes.size()};
    const auto* gen8 = builder.Layout().Find("GEN8");
    const auto* room = builder.Layout().Find("ROOM");
    std::string error;
    ASSERT_TRUE(Header_LoadFirstPass(image, gen8->payloadOffset, gen8->payloadSize, "GEN8", &error)) << error;
    ASSERT_TRUE(GEN8_Load(image, gen8->payloadOffset, gen8->payloadSize, &error)) << error;
    ASSERT_TRUE(RoomTable_Load(image, room->payloadOffset, room->payloadSize, &error)) << error;
}

// The test body also calls TearDown and SetUp itself between its cases, so the pair must work
// several times within one test and leave nothing behind for the next round.
class RollbackRoomChangeTest : public ::testing::Test {
protected:
    // The order matters: the game's functions are set before the code is loaded, and the objects
    // with their events exist before the rooms that place them. Run_Init comes last, and the test
    // expects room 0 to be current right after it.
    void SetUp() override {
        TestCollector_Reset();
        Object_ResetTable();
        Sprite_ResetTable();
        ResetState();
        ResetRollback();
        CompiledCode_SetGame(GameInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        GlobalStruct_Create(0, 0);
        // The function registry is not reset in TearDown, so the built-ins may still be there from
        // an earlier round. Finding one of them stands for the whole set and avoids registering
        // them twice.
        if (int32_t id = -1; !Function_Find("rollback_create_game", &id)) Rollback_RegisterFunctions();
        for (int32_t index : {kStepper, kPlayer}) {
            auto record = std::make_unique<CObjectKW>(index);
            record->flags |= OBJECT_DEF_MANAGED;
            Object_SetAnyManaged();
            CObjectKW* object = Object_InsertRecord(std::move(record));
            // Both objects listen for the start event: the stepper's line proves first_start true
            // in room 0, the players' lines prove it false in room 1, where the stepper is gone.
            On(object, EVENT_TYPE_OTHER, ROLLBACK_EVENT_START, kStartCode);
            if (index == kStepper) On(object, EVENT_TYPE_STEP, 0, kStepCode);
            if (index == kPlayer) On(object, EVENT_TYPE_CREATE, 0, kCreateCode);
        }
        Object_ResolveInheritance();
        g_Log.clear();
        LoadTwoRooms();
        g_Running = true;
        Run_Init();
        // A capture stays open from here to TearDown. The test closes it to read the text and
        // opens a new one at once, so TearDown finds one to end.
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        // Rollback state goes first, then rooms, then instances, and only after them the object
        // table that instances name by index. The collector, set up first, is restored last.
        ResetRollback();
        g_LiveRooms.clear();
        g_CurrentRoom = nullptr;
        Run_FreePersistentInstances();
        ResetState();
        GlobalStruct_Clear();
        Game_ResetEndScripts();
        Code_Shutdown();
        Instance_DeleteAll();
        EventLists_Free();
        Object_FreeTable();
        Sprite_ResetTable();
        CompiledCode_SetGame(nullptr);
        TestCollector_Restore();
    }
    static void ResetState() { RoomFlow_ResetState(); }
    // Used on both sides of a test. Taking the tick hook off matters as much as clearing the
    // context, since ticks would otherwise still call into rollback code after its state is gone.
    static void ResetRollback() {
        Rollback_ResetContextForTest();
        Rollback_ResetInputForTest();
        Rollback_ResetProtection();
        Run_SetTickHook(nullptr);
        Rollback_SetActive(0);
        Rollback_SetFrame(0);
        Collision_RollbackActive = false;
    }
    // Calls a rollback built-in by name with real arguments; the raised error's text or "".
    static std::string Call(const char* name, std::vector<double> numbers) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        // The handler is told it has 16 arguments however few the caller gave; the rest are
        // undefined. {1, 0} arrives as 1, 0 and fourteen undefined values.
        std::vector<RValue> args(16, RValue{0, 0, VALUE_UNDEFINED});
        for (size_t i = 0; i < numbers.size(); ++i) {
            args[i].real = numbers[i];
            args[i].kind = VALUE_NUMBER;
        }
        RValue result{};
        Value_InitUndefined(&result);
        std::string error;
        try {
            handler(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        } catch (const QBQVLException& e) {
            error = e.message();
        }
        // Reached after a caught script error as well, so the result is released on both ways out.
        Value_Destroy(&result);
        return error;
    }
    // Ids come in the order of the active list, and the test compares them with {0, 1} in that
    // order. Instances already flagged as deleted can still be linked in the list and are skipped.
    // Every player object must have its player_id by now.
    static std::vector<int32_t> PlayerIds() {
        std::vector<int32_t> ids;
        for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr; in = in->next)
            if (in->objectIndex == kPlayer && (in->instanceFlags & INSTANCE_FLAG_DELETED) == 0)
                ids.push_back(static_cast<int32_t>(Value_AsReal(in->FindVarRefByName("player_id"))));
        return ids;
    }
};

TEST_F(RollbackRoomChangeTest, ChangeInsideAFrameMovesOnAndMakesThePlayersAgain) {
    struct Case {
        const char* what;
        std::vector<double> createArgs;  // rollback_create_game's arguments
        std::vector<int32_t> players;
    };
    const Case cases[] = {{"single player", {1, 0}, {0}}, {"sync test of two players", {2, 1}, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has already run SetUp for the first case. Each later one needs a fresh
        // runner, because the case before it left the game in room 1 with a session running.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        ASSERT_EQ(g_CurrentRoomIndex, 0);
        ASSERT_EQ(Call("rollback_define_player", {kPlayer}), "");
        ASSERT_EQ(Call("rollback_create_game", c.createArgs), "");
        // A sync test reports a checksum mismatch on stderr, so an empty capture means that every
        // check made in these ticks passed.
        testing::internal::CaptureStderr();
        for (int tick = 0; tick < kChangeAtCount; ++tick) Run_Tick();
        const std::string afterChange = testing::internal::GetCapturedStderr();
        EXPECT_EQ(afterChange, "") << "no mismatch across the change";
        const std::string console = Console_EndCapture();
        Console_BeginCapture();
        EXPECT_NE(console.find("Success sync_on_frame: 2, change room to 1.\n"), std::string::npos) << console;
        EXPECT_EQ(g_CurrentRoomIndex, 1);
        EXPECT_EQ(Rollback_Context().frame, kChangeAtCount);
        EXPECT_EQ(Instance_FindById(kStepperId), nullptr) << "room 0's instance stayed behind";
        EXPECT_EQ(PlayerIds(), c.players) << "made again in the new room";
        // The context's map has to name live instances after the change. Ids kept from instances
        // that went away with room 0 would give null here.
        for (const auto& [player, instanceId] : Rollback_Context().playerInstances) {
            CInstance* made = Instance_FindById(instanceId);
            ASSERT_NE(made, nullptr) << player;
            EXPECT_EQ(Value_AsReal(made->FindVarRefByName("player_id")), player);
        }
        // The players' Create ran in both rooms; the start event came in room 1 with first_start false.
        int32_t createdInRoom1 = 0, startsInRoom1 = 0;
        bool firstStartInRoom0 = false;
        for (const std::string& line : g_Log) {
            createdInRoom1 += line.rfind("r1 player ", 0) == 0;
            startsInRoom1 += line == "r1 start 1 first false";
            firstStartInRoom0 = firstStartInRoom0 || line == "r0 start 0 first true";
        }
        EXPECT_TRUE(firstStartInRoom0);
        // At least, not exactly: a frame simulated again may log its events again, so two players
        // can leave more than two lines.
        EXPECT_GE(createdInRoom1, static_cast<int32_t>(c.players.size()));
        EXPECT_GE(startsInRoom1, static_cast<int32_t>(c.players.size()));
        for (const std::string& line : g_Log) EXPECT_NE(line, "r1 start 1 first true");

        // The game runs on in the new room, still without a mismatch.
        testing::internal::CaptureStderr();
        // The stepper did not come along, so nothing asks for another change, and ten ticks take
        // the frame number from 3 to 13.
        for (int tick = 0; tick < 10; ++tick) Run_Tick();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Rollback_Context().frame, kChangeAtCount + 10);
        EXPECT_EQ(g_CurrentRoomIndex, 1);
        EXPECT_EQ(PlayerIds(), c.players);
    }
}

}  // namespace

}  // namespace rollback_room_change_test
