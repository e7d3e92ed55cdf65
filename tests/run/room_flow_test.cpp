// The game's life through its rooms: the first room with its creation pass, room moves,
// persistent rooms and instances, restart and game end, and the room-change back ends.
// The rooms come from a ROOM chunk written with the data-file writer and read with the real
// reader; the objects' handlers and the codes are compiled functions that log what ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../collector_test_support.h"
#include "code/code.h"
#include "code/console.h"
#include "code/error_report.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_room.h"
#include "datafile/image_builder.h"
#include "graphics/draw_state.h"
#include "graphics_api/render_state.h"
#include "host/clock.h"
#include "loader/loader_internal.h"
#include "io/input_save.h"
#include "io/input_state.h"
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
#include "option/options.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "platform/time_source.h"
#include "room/camera.h"
#include "room/layer.h"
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
#include "variable/global_variables.h"
#include "room_flow_reset.h"
#include "../sound/audio_engine_fixture.h"
#include "run/window_proc.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace room_flow_test {

namespace {

// ---- The compiled game: every body logs what it ran ----------------------------------------

std::vector<std::string> g_Log;
// Called by the event body after logging (a test's extra behaviour), or empty.
std::function<void(CInstance*, int32_t type, int32_t subtype)> g_Action;

// Turns the running event into the word the expected logs use. Pre-create, create and clean-up are
// told by type alone, while for EVENT_TYPE_OTHER the subtype decides: 2 gives "gamestart", 5 gives
// "roomend". Any other pair becomes "other", so an event a test did not expect still shows up in
// its log comparison.
const char* EventName(int32_t type, int32_t subtype) {
    if (type == EVENT_TYPE_PRE_CREATE) return "precreate";
    if (type == EVENT_TYPE_CREATE) return "create";
    if (type == EVENT_TYPE_CLEAN_UP) return "cleanup";
    if (type == EVENT_TYPE_OTHER && subtype == 2) return "gamestart";
    if (type == EVENT_TYPE_OTHER && subtype == 3) return "gameend";
    if (type == EVENT_TYPE_OTHER && subtype == 4) return "roomstart";
    if (type == EVENT_TYPE_OTHER && subtype == 5) return "roomend";
    return "other";
}

// The room number is read when the body runs, so it names the room that is current at that moment
// and not the one that placed the instance: 100003 is placed in room 0 but logs "r1 100003
// roomstart" after a move. The cast needs self to be an instance, which is why RoomCodeBody, run
// on a plain struct, builds its line itself.
std::string Entry(const QBObjectBase* self, const char* what) {
    const auto* i = static_cast<const CInstance*>(self);
    return "r" + std::to_string(g_CurrentRoomIndex) + " " + std::to_string(i->id) + " " + what;
}

// One body serves every event of both objects and tells them apart by CurrentEvent. It logs before
// calling g_Action, so whatever the action sets off appears after the event that caused it.
RValue* EventBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Log.push_back(Entry(self, EventName(CurrentEvent.type, CurrentEvent.subtype)));
    if (g_Action) g_Action(static_cast<CInstance*>(self), CurrentEvent.type, CurrentEvent.subtype);
    return result;
}
RValue* PreCreateCodeBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Log.push_back(Entry(self, "precreate-code"));
    return result;
}
RValue* CreationCodeBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Log.push_back(Entry(self, "creation-code"));
    return result;
}
// Logs the event values the room code sees and what it runs on. The tests expect "-1,-2,-1
// self=other struct": no object, no ordinary event, and the same plain struct passed as self and
// other.
RValue* RoomCodeBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int, RValue**) {
    g_Log.push_back("r" + std::to_string(g_CurrentRoomIndex) + " room-code event " +
                    std::to_string(CurrentEvent.objectIndex) + "," + std::to_string(CurrentEvent.type) + "," +
                    std::to_string(CurrentEvent.subtype) + (self == other ? " self=other" : "") +
                    (self->objectKind == OBJECT_KIND_PLAIN ? " struct" : ""));
    return result;
}
// Records whether the game counts as ending and whether self is the global struct, then asks for
// the end again from inside the script. If that inner request were obeyed, the scripts would run
// again and the log would hold more than one line per listed script.
RValue* GameEndScriptBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Log.push_back(std::string("end-script") + (Game_IsEnding() ? " ending" : "") +
                    (self != nullptr && self == GlobalStruct_Get() ? " global" : ""));
    Game_End();  // ignored while the game-end scripts run
    return result;
}

// These values are the code ids that events, placed instances, rooms and the game-end script list
// carry, and also the positions in g_Functions. Both must stay in the same order, and a new entry
// goes before kCodeCount, which sizes the table and is reported as the code count.
enum Code : int32_t { kEvent = 0, kPreCreateCode, kCreationCode, kRoomCode, kEndScript, kCodeCount };

CompiledFunctionEntry g_Functions[kCodeCount] = {
    {"qvl_Object_flow_event", EventBody, nullptr},
    {"qvl_RoomCC_flow_precreate", PreCreateCodeBody, nullptr},
    {"qvl_RoomCC_flow_creation", CreationCodeBody, nullptr},
    {"qvl_RoomCC_flow_room", RoomCodeBody, nullptr},
    {"qvl_GlobalScript_flow_end", GameEndScriptBody, nullptr},
};
// Hands the function table to the code loader. SetUp registers it with CompiledCode_SetGame before
// it calls CompiledCode_Load.
void FlowGameInit(CompiledCodeInfo* info) {
    info->codeCount = kCodeCount;
    info->functions = g_Functions;
}

// ---- Objects and rooms ---------------------------------------------------------------------

constexpr int32_t kPlain = 0;       // an ordinary object
constexpr int32_t kPersistent = 1;  // a persistent object

// Makes an object that answers seven events, all bound to kEvent, so that each of them leaves a
// line in the log. An event missing from this list would run nothing and be absent from the logs
// without any error.
void MakeObject(int32_t index, uint32_t extraFlags) {
    auto record = std::make_unique<CObjectKW>(index);
    record->flags |= extraFlags;
    // The table takes ownership of the record here, so from now on it is reached through the
    // returned pointer, as the moved-from unique_ptr is empty.
    CObjectKW* object = Object_InsertRecord(std::move(record));
    const std::pair<int32_t, int32_t> events[] = {
        {EVENT_TYPE_PRE_CREATE, 0}, {EVENT_TYPE_CREATE, 0}, {EVENT_TYPE_CLEAN_UP, 0}, {EVENT_TYPE_OTHER, 2},
        {EVENT_TYPE_OTHER, 3},      {EVENT_TYPE_OTHER, 4},  {EVENT_TYPE_OTHER, 5}};
    for (const auto& [type, subtype] : events) {
        auto event = std::make_unique<CEvent>(index);
        event->Load(kEvent);
        object->AddOwnEvent(type, subtype, std::move(event));
    }
}

// A code id of -1 means the instance has no such code. The position is left at its default, which
// the restart tests rely on when they expect x to be 0 on an instance made anew.
datafile::RoomInstance Placed(int32_t object, int32_t id, int32_t creationCode = -1,
                              int32_t preCreateCode = -1) {
    datafile::RoomInstance i;
    i.objectIndex = object;
    i.instanceId = id;
    i.creationCodeId = creationCode;
    i.preCreateCodeId = preCreateCode;
    return i;
}

// Builds a room definition. With the default creation code of -1 the room logs no "room-code"
// line, as with room 2 of the standard fixture.
datafile::RoomEntry Room(const char* name, std::vector<datafile::RoomInstance> instances,
                         bool persistent = false, int32_t creationCode = -1) {
    datafile::RoomEntry r;
    r.name = name;
    r.instances = std::move(instances);
    r.persistent = persistent;
    r.creationCodeId = creationCode;
    return r;
}

// Lists its members by instance id, so the ids must match those given to Placed in the same room.
// An instance that no layer lists is put on a dynamic layer when the room starts.
datafile::RoomLayer InstanceLayer(const char* name, int32_t id, int32_t depth,
                                  std::vector<int32_t> instances) {
    datafile::RoomLayer l;
    l.name = name;
    l.id = id;
    l.type = 2;
    l.depth = depth;
    l.instanceIds = std::move(instances);
    return l;
}

// Writes a header (room order 0, 1, 2) and the rooms, and reads both with the real readers.
void LoadRooms(const std::vector<std::optional<datafile::RoomEntry>>& rooms, bool newerRuntime = true) {
    datafile::Gen8Chunk header;
    header.formatVersion = 15;
    header.runtimeGeneration = newerRuntime ? 2 : 1;
    // The order is the same for every test, even those that supply only two rooms. Its first entry
    // is where the game starts, and the next and previous moves follow it.
    header.roomOrder = {0, 1, 2};
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    datafile::Room_Encode(builder, rooms);
    static std::vector<uint8_t> bytes;  // rooms keep pointers into the image while they live
    // Loading again replaces the earlier image, so rooms made from it must be gone by then. A test
    // that loads in a loop after starting a game has to clear g_LiveRooms first.
    bytes = builder.Build();
    const ImageSpan image{bytes.data(), bytes.size()};
    // The layout gives the place of each chunk's payload in the built image, so the readers are
    // called on the payloads directly and no whole-file loader is needed.
    const auto* gen8 = builder.Layout().Find("GEN8");
    const auto* room = builder.Layout().Find("ROOM");
    std::string error;
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
    // The reader's own error text is streamed into the failure message.
    ASSERT_TRUE(Header_LoadFirstPass(image, gen8->payloadOffset, gen8->payloadSize, "GEN8", &error)) << error;
    ASSERT_TRUE(GEN8_Load(image, gen8->payloadOffset, gen8->payloadSize, &error)) << error;
    ASSERT_TRUE(RoomTable_Load(image, room->payloadOffset, room->payloadSize, &error)) << error;
}

// Placed instance ids of the fixture.
constexpr int32_t kA = 100001;  // plain, in room 0, with both codes
constexpr int32_t kB = 100002;  // plain, in room 0
constexpr int32_t kP = 100003;  // persistent, in room 0
constexpr int32_t kC = 100004;  // plain, in room 1
constexpr int32_t kD = 100005;  // plain, in room 2

// Each test loads its rooms, starts the game, empties the log with TakeLog, requests a change and
// lets HandleRoomChange carry it out, then compares the whole log. Comparing the full list checks
// order and absence at once: an extra, missing or misplaced event fails the test. The state behind
// this is process-wide, so SetUp and TearDown both reset it.
class RoomFlowTest : public ::testing::Test {
protected:
    // Starts from empty tables in case an earlier test left something behind, then builds code,
    // global struct and objects in that order, since the objects' events refer to the loaded code
    // by id. The log is cleared at the end so that a test sees only its own entries.
    void SetUp() override {
        TestCollector_Reset();
        Object_ResetTable();
        Sprite_ResetTable();
        ResetState();
        CompiledCode_SetGame(FlowGameInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        // The global struct brings the object container that keeps instances alive, as in a
        // loaded game.
        GlobalStruct_Create(0, 0);
        MakeObject(kPlain, 0);
        MakeObject(kPersistent, OBJECT_DEF_PERSISTENT);
        // Runs after both records are in the table, because it works on the table as a whole.
        Object_ResolveInheritance();
        g_Log.clear();
        g_Action = nullptr;
        // The capture stays open for the whole test. Console() closes and reopens it to read the
        // text, and TearDown closes it for good.
        Console_BeginCapture();
    }
    // Takes things down from the users to what they use: rooms and carried instances go first, the
    // code after them, and the object table only once Instance_DeleteAll has run, because
    // instances point to their object records.
    void TearDown() override {
        console_ += Console_EndCapture();
        g_Action = nullptr;
        // g_LiveRooms owns the rooms and g_CurrentRoom merely points at one of them, so the
        // pointer is cleared together with the list.
        g_LiveRooms.clear();
        g_CurrentRoom = nullptr;
        // Instances waiting to be carried belong to no room, so clearing the rooms does not free
        // them and they need this call of their own.
        Run_FreePersistentInstances();
        ResetState();
        Loader_State().gameEndScripts.clear();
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

    // The standard fixture: room 0 (A with both codes, B, persistent P; creation code),
    // room 1 (C), room 2 (D).
    void LoadStandardRooms(bool room1Persistent = false, bool newerRuntime = true) {
        // Rooms 0 and 1 have creation code and room 2 has none, so a move to room 2 logs no
        // "room-code" line. Only A carries instance codes, which lets the logs show where these
        // fall between the events of one instance.
        LoadRooms(
            {Room("r0",
                  {Placed(kPlain, kA, kCreationCode, kPreCreateCode), Placed(kPlain, kB),
                   Placed(kPersistent, kP)},
                  false, kRoomCode),
             Room("r1", {Placed(kPlain, kC)}, room1Persistent, kRoomCode), Room("r2", {Placed(kPlain, kD)})},
            newerRuntime);
    }

    // Starts the game as the start-up does (the running flag set, then Run_Init).
    void StartGame() {
        g_Running = true;
        Run_Init();
    }

    // What the consoles wrote so far.
    std::string Console() {
        // Gathers the text over the whole test: each call adds what was written since the last one
        // and returns everything so far. Unlike TakeLog it drops nothing, so a message found once
        // is found by later calls too.
        console_ += Console_EndCapture();
        Console_BeginCapture();
        return console_;
    }

    // Swapping with an empty vector returns the entries and leaves g_Log empty, so the next call
    // holds only what ran in between. Calling it for its effect alone discards the entries of a
    // setup step.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log;
        log.swap(g_Log);
        return log;
    }

    std::string console_;
};

using Log = std::vector<std::string>;

// ---- Game start and the first room ----------------------------------------------------------

TEST_F(RoomFlowTest, FirstRoomRunsTheCreationPassThenGameStartRoomCodeAndRoomStart) {
    LoadStandardRooms();
    const EventContext before = Event_Context();
    IO_Init();
    IO_OnKeyDown(65, 0, false);  // held while the game starts: the first room forgets it
    StartGame();
    IO_Update();
    EXPECT_FALSE(IO_Key_Down(65));
    // Each instance completes its own creation, in the order pre-create event, pre-create code,
    // create event, creation code, before the next one begins. Game Start then goes to every
    // instance, so its handlers can count on all of them being created. The room code comes
    // between Game Start and Room Start.
    EXPECT_EQ(TakeLog(),
              (Log{"r0 100001 precreate", "r0 100001 precreate-code", "r0 100001 create",
                   "r0 100001 creation-code", "r0 100002 precreate", "r0 100002 create",
                   "r0 100003 precreate", "r0 100003 create", "r0 100001 gamestart", "r0 100002 gamestart",
                   "r0 100003 gamestart", "r0 room-code event -1,-2,-1 self=other struct",
                   "r0 100001 roomstart", "r0 100002 roomstart", "r0 100003 roomstart"}));
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    // There is one slot per room in the table, indexed by room number. A room that has not been
    // entered, or has been freed, leaves a null slot.
    EXPECT_EQ(g_LiveRooms.size(), 3u);
    EXPECT_EQ(g_LiveRooms[0].get(), g_CurrentRoom);
    EXPECT_EQ(RoomChangeCode, -1);
    for (int32_t id : {kA, kB, kP}) {
        const CInstance* i = Instance_FindById(id);
        ASSERT_NE(i, nullptr) << id;
        EXPECT_NE(i->instanceFlags & INSTANCE_FLAG_CREATED, 0u) << id;
    }
    // The room code's event values are put back.
    EXPECT_EQ(CurrentEvent.type, 0);
    EXPECT_EQ(CurrentEvent.objectIndex, 0);
    EXPECT_EQ(Event_Context().type, before.type);
    EXPECT_EQ(Event_Context().subtype, before.subtype);
    EXPECT_EQ(Event_Context().objectIndex, before.objectIndex);
    EXPECT_TRUE(g_CurrentRoom->createdIds.empty()) << "the creation-order list is freed after the pass";
}

TEST_F(RoomFlowTest, GamePreparationTakesTheHeadersSpeedAndResetsTheCursorCounter) {
    LoadStandardRooms();  // a version 15 header of the newer runtime: game speed 60
    auto* gameTime = Runner_GetFrameTimeSource();
    // The frame rate, elapsed time, cursor counter and draw colour are set to odd values first,
    // and the filtering to the opposite of the option. Game_Prepare must then really write each of
    // them for the checks below to pass.
    TimeSource_SetRate(gameTime, 5.0);
    gameTime->elapsed = 1234;
    g_CursorImageCounter = 7;
    GR_Draw_Set_Colour(0x123456);
    const bool interpolate = Options_Has(kOptionFlag3);
    GR_Set_Texture_Interpolation(!interpolate);
    EXPECT_TRUE(Game_Prepare());
    EXPECT_EQ(TimeSource_GetFPS(gameTime), 60.0);
    EXPECT_EQ(gameTime->elapsed, 0);
    EXPECT_EQ(g_CursorImageCounter, 0);
    // The draw colour and texture filtering follow the game's options.
    EXPECT_EQ(GR_Draw_Get_Colour() & 0xFFFFFFu, Options_Get().drawColour & 0xFFFFFFu);
    EXPECT_EQ(GR_Get_Texture_Interpolation(), interpolate);
    // The draw colour is shared by the whole process, so it is put back for the tests that follow.
    GR_ResetDrawColourState();
}

TEST_F(RoomFlowTest, GameEndedBeforeTheFirstRoomStartsNoRoom) {
    // The two codes stand for the two ways a game can be over already: -100 is what Game_End
    // records, and -400 is what a failed room move leaves. Both must stop the start before any
    // creation event runs.
    for (int32_t code : {-100, -400}) {
        LoadStandardRooms();
        RoomChangeCode = code;
        StartGame();
        EXPECT_NE(Console().find("Game ended before loading first room\n"), std::string::npos) << code;
        EXPECT_FALSE(g_Running) << code;
        EXPECT_EQ(g_CurrentRoom, nullptr) << code;
        EXPECT_TRUE(TakeLog().empty()) << code;
        ResetState();
    }
}

TEST_F(RoomFlowTest, AFirstRoomThatDoesNotExistIsRefusedAndTheGameEnds) {
    // An empty entry keeps its place in the table, so room 0 is named by the order but has no
    // definition. The start then records -400 instead of entering a room, and HandleRoomChange
    // turns that into the end of the game by returning true and clearing g_Running.
    LoadRooms({std::nullopt, Room("r1", {Placed(kPlain, kC)})});  // the order starts with room 0
    StartGame();
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(RoomChangeCode, -400);
    EXPECT_NE(Console().find("Unable to start room 0"), std::string::npos);
    EXPECT_TRUE(HandleRoomChange()) << "the game ends after the frame";
    EXPECT_FALSE(g_Running);
}

TEST_F(RoomFlowTest, RoomGotoInTheFirstRoomsCreateSwitchesAtOnceAfterItsStart) {
    LoadStandardRooms();
    // The request comes from inside the creation pass, and the test never calls HandleRoomChange
    // itself, so the whole switch has to happen within StartGame. The action tests id, type and
    // room so that it asks for the move just once.
    g_Action = [](CInstance* self, int32_t type, int32_t) {
        if (self->id == kA && type == EVENT_TYPE_CREATE && g_CurrentRoomIndex == 0) Room_Goto(2);
    };
    StartGame();
    // While the move is pending the dispatch holds back the events of non-persistent
    // instances (B's creation events) and whole-room events (Game Start, Room Start); codes
    // still run. The end events then run with the move set aside, and room 2 starts at once.
    EXPECT_EQ(TakeLog(),
              (Log{"r0 100001 precreate", "r0 100001 precreate-code", "r0 100001 create",
                   "r0 100001 creation-code", "r0 100003 precreate", "r0 100003 create",
                   "r0 room-code event -1,-2,-1 self=other struct", "r0 100001 roomend", "r0 100002 roomend",
                   "r0 100003 roomend", "r0 100001 cleanup", "r0 100002 cleanup", "r2 100005 precreate",
                   "r2 100005 create", "r2 100005 roomstart", "r2 100003 roomstart"}));
    EXPECT_EQ(g_CurrentRoomIndex, 2);
    EXPECT_EQ(RoomChangeCode, -1);
    EXPECT_EQ(g_LiveRooms[0], nullptr) << "the room that ended is freed";
    EXPECT_EQ(Instance_FindById(kA), nullptr);
    EXPECT_NE(Instance_FindById(kP), nullptr) << "the persistent instance came along";
}

TEST_F(RoomFlowTest, RunStartStartsTheGameOnceAndAnnouncesTheMainLoop) {
    LoadStandardRooms();
    // The preparation's saved base state comes back at the start, and is saved once again.
    RenderStateManager& stack = RenderState_Manager();
    // The stack starts empty so that its depth can be checked. Culling 0 is pushed and then
    // overwritten with 2. Run_Start has to pop the saved state, which brings back 0, and push it
    // again, which leaves a count of 1.
    stack.count = 0;
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_cullmode, 0);
    RenderStateManager::PushState(stack, RenderState_Cache());
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_cullmode, 2);
    // Run_Start sets the running flag itself, unlike StartGame, which sets it by hand before
    // Run_Init. That flag is also what makes the second call below do nothing.
    Run_Start();
    EXPECT_EQ(RenderStateCache::GetRenderState(RenderState_Cache(), RS_cullmode), 0);
    EXPECT_EQ(stack.count, 1);
    stack.count = 0;
    EXPECT_TRUE(g_Running);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    const size_t events = TakeLog().size();
    EXPECT_GT(events, 0u);
    Run_Start();  // running already: no second game
    EXPECT_TRUE(TakeLog().empty());
    const std::string text = Console();
    const std::string banner =
        "**********************************.\nEntering main loop.\n"
        "**********************************.\n";
    EXPECT_NE(text.find(banner), std::string::npos);
    // Comparing positions proves the order and the presence of the messages together: find gives
    // npos, the largest value, for a missing text, and npos is never less than another position.
    EXPECT_LT(text.find("Done ObjectLists\n"), text.find("About to startroom\n"));
    EXPECT_LT(text.find("About to startroom\n"), text.find(banner));
}

// ---- Room changes -----------------------------------------------------------------------------

// Moving on from room 0 under both runtimes: the end events, the carried persistent instance
// (the same record, its state kept) and the next room's start without Game Start.
TEST_F(RoomFlowTest, SwitchingRoomsEndsTheRoomAndCarriesThePersistentInstance) {
    // Both passes must end in the same state; the logs differ only in the Clean Up events that the
    // newer runtime sends to the instances left behind.
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer runtime" : "older runtime");
        LoadStandardRooms(false, newer);
        StartGame();
        TakeLog();
        CInstance* p = Instance_FindById(kP);
        ASSERT_NE(p, nullptr);
        // A marker value: a record made again from the definition would have x at 0, so 42 after
        // the move shows that the state was kept.
        p->x = 42.0f;
        IO_Init();
        IO_OnKeyDown(65, 0, false);  // a later room keeps the keyboard
        IO_VirtualKeys()[3].flags = 1;  // a virtual key in use: the room's end frees it
        Room_Goto(1);
        EXPECT_EQ(RoomChangeCode, 1);
        // A code of zero or more is the number of the room to enter. A false result means the game
        // goes on, and true would mean that it has ended.
        EXPECT_FALSE(HandleRoomChange());
        IO_Update();
        EXPECT_TRUE(IO_Key_Down(65));
        EXPECT_EQ(IO_VirtualKeys()[3].flags, 0);
        IO_Clear();
        Log expected{"r0 100001 roomend", "r0 100002 roomend", "r0 100003 roomend"};
        // P gets Room End but no Clean Up, since it is carried on and not destroyed.
        if (newer) expected.insert(expected.end(), {"r0 100001 cleanup", "r0 100002 cleanup"});
        expected.insert(expected.end(), {"r1 100004 precreate", "r1 100004 create",
                                         "r1 room-code event -1,-2,-1 self=other struct",
                                         "r1 100004 roomstart", "r1 100003 roomstart"});
        EXPECT_EQ(TakeLog(), expected);
        EXPECT_EQ(g_CurrentRoomIndex, 1);
        EXPECT_EQ(g_LiveRooms[0], nullptr);
        EXPECT_EQ(Instance_FindById(kP), p) << "the carried record itself joins the room";
        EXPECT_EQ(p->x, 42.0f);
        ASSERT_NE(p->object, nullptr);
        EXPECT_TRUE(p->object->instances.Contains(p)) << "in its object's list again";
        EXPECT_EQ(g_CurrentRoom->activeList.last, p) << "carried instances follow the placed ones";
        EXPECT_NE(p->instanceFlags & INSTANCE_FLAG_REPLACED, 0u);
        // The carry holds instances only between the end of one room and the start of the next, so
        // it must be empty again once the new room has taken them.
        EXPECT_EQ(g_PersistentCount, 0);
        EXPECT_TRUE(g_PersistentInstances.empty());
        EXPECT_EQ(Instance_FindById(kA), nullptr);
        // The next pass loads a new image over the one these rooms point into, so rooms, flow
        // state and instances are all removed before the loop comes round.
        g_LiveRooms.clear();
        ResetState();
        Instance_DeleteAll();
    }
}

TEST_F(RoomFlowTest, RoomRestartRebuildsTheRoomAndCarriesThePersistentInstance) {
    LoadStandardRooms();
    StartGame();
    TakeLog();
    CInstance* a = Instance_FindById(kA);
    CInstance* p = Instance_FindById(kP);
    a->x = 5.0f;
    p->x = 9.0f;
    // A restart is a move to the room that is already current, so it runs the full end and start.
    // Room 0 also places an instance with P's id, but the carried P stands in for it, so the log
    // shows no creation events for 100003.
    Room_Goto(g_CurrentRoomIndex);  // room_restart
    EXPECT_FALSE(HandleRoomChange());
    EXPECT_EQ(TakeLog(),
              (Log{"r0 100001 roomend", "r0 100002 roomend", "r0 100003 roomend", "r0 100001 cleanup",
                   "r0 100002 cleanup", "r0 100001 precreate", "r0 100001 precreate-code", "r0 100001 create",
                   "r0 100001 creation-code", "r0 100002 precreate", "r0 100002 create",
                   "r0 room-code event -1,-2,-1 self=other struct", "r0 100001 roomstart",
                   "r0 100002 roomstart", "r0 100003 roomstart"}));
    // A is looked up by id again because the pointer taken before the restart belongs to the room
    // that was ended. P's pointer stays good, as the carried record is the same one.
    EXPECT_EQ(Instance_FindById(kA)->x, 0.0f) << "the placed instance is made again from the definition";
    EXPECT_EQ(Instance_FindById(kP), p);
    EXPECT_EQ(p->x, 9.0f);
}

TEST_F(RoomFlowTest, APersistentRoomIsKeptAndTakenBackWithoutItsCreationPass) {
    LoadStandardRooms(/*room1Persistent=*/true);
    StartGame();
    Room_Goto(1);
    HandleRoomChange();
    CInstance* c = Instance_FindById(kC);
    ASSERT_NE(c, nullptr);
    // The value is set on the instance inside the room that is about to be left, to show later
    // that the room came back with its state and was not rebuilt from its definition.
    c->x = 77.0f;
    CRoom* room1 = g_CurrentRoom;
    TakeLog();

    Room_Goto(2);
    HandleRoomChange();
    EXPECT_EQ(TakeLog(), (Log{"r1 100004 roomend", "r1 100003 roomend", "r2 100005 precreate",
                              "r2 100005 create", "r2 100005 roomstart", "r2 100003 roomstart"}))
        << "a kept room's instances get no Clean Up";
    EXPECT_EQ(g_LiveRooms[1].get(), room1) << "the persistent room stays live";
    EXPECT_EQ(Instance_FindById(kC), nullptr) << "its instances leave the id map while it is not current";
    // Reading c is valid here although no id lookup finds it, because the kept room still owns it.
    // Leaving takes it out of the lookups, and coming back must enter it again in both the id map
    // and its object's list, as checked after the return.
    EXPECT_FALSE(c->object != nullptr && c->object->instances.Contains(c)) << "and their object's list";

    Room_Goto(1);
    HandleRoomChange();
    EXPECT_EQ(TakeLog(), (Log{"r2 100005 roomend", "r2 100003 roomend", "r2 100005 cleanup",
                              "r1 100004 roomstart", "r1 100003 roomstart"}))
        << "no creation events and no room creation code on a return";
    EXPECT_EQ(g_CurrentRoom, room1);
    EXPECT_EQ(Instance_FindById(kC), c);
    EXPECT_EQ(c->x, 77.0f);
    ASSERT_NE(c->object, nullptr);
    EXPECT_TRUE(c->object->instances.Contains(c));
}

TEST_F(RoomFlowTest, ACarriedInstanceTakesThePlaceOfThePlacedInstanceWithItsId) {
    // Both rooms place an instance with the id kP. Room 1 lists it before C, yet it receives Room
    // Start after C, because the carried instance joins at the end of the active list and the
    // placed one is never made.
    LoadRooms(
        {Room("r0", {Placed(kPersistent, kP)}), Room("r1", {Placed(kPersistent, kP), Placed(kPlain, kC)})});
    StartGame();
    CInstance* p = Instance_FindById(kP);
    p->x = 13.0f;
    TakeLog();
    Room_Goto(1);
    HandleRoomChange();
    EXPECT_EQ(TakeLog(), (Log{"r0 100003 roomend", "r1 100004 precreate", "r1 100004 create",
                              "r1 100004 roomstart", "r1 100003 roomstart"}))
        << "no creation events for the placed instance the carried one stands in for";
    EXPECT_EQ(Instance_FindById(kP), p);
    EXPECT_EQ(p->x, 13.0f);
    // Adds one for each match, so the total would be 2 if the placed instance had been created
    // next to the carried one. The id lookup alone could not show that.
    int32_t withId = 0;
    for (const CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        withId += i->id == kP;
    EXPECT_EQ(withId, 1);
}

// The layer a carried instance lands on: its layer's name found in the next room without
// regard to case, made at its depth when missing; an instance on a layer made for a depth
// is put on a layer by depth again.
TEST_F(RoomFlowTest, ACarriedInstanceFindsOrMakesItsLayerByName) {
    constexpr int32_t kQ = 100006;  // persistent, placed without a layer element
    datafile::RoomEntry r0 =
        Room("r0", {Placed(kPersistent, kP), Placed(kPersistent, kQ), Placed(kPlain, kA)});
    // P sits on "Persist" at depth 100, which room 1 lacks and room 2 has as "PERSIST" at depth 5.
    // Q is on no listed layer, so it covers the case of an instance placed by depth alone.
    r0.layers = {InstanceLayer("Persist", 10, 100, {kP}), InstanceLayer("Main", 11, 0, {kA})};
    datafile::RoomEntry r1 = Room("r1", {Placed(kPlain, kC)});
    r1.layers = {InstanceLayer("Main", 20, 0, {kC})};
    datafile::RoomEntry r2 = Room("r2", {});
    r2.layers = {InstanceLayer("PERSIST", 30, 5, {})};
    LoadRooms({r0, r1, r2});
    StartGame();
    CInstance* p = Instance_FindById(kP);
    CInstance* q = Instance_FindById(kQ);
    ASSERT_EQ(Layer_GetFromID(g_CurrentRoom, q->layerId)->dynamic, true);

    Room_Goto(1);
    HandleRoomChange();
    // The layer is made from the name and depth of the one P left, so P stays at depth 100. It
    // counts as a named layer afterwards, which is how the move to room 2 can look for its name
    // again.
    CLayer* made = Layer_GetFromName(g_CurrentRoom, "Persist");
    ASSERT_NE(made, nullptr) << "the next room lacked the layer: one is made";
    EXPECT_EQ(made->depth, 100);
    EXPECT_EQ(p->layerId, made->id);
    EXPECT_EQ(p->depth, 100.0f);
    EXPECT_NE(p->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    const CLayer* byDepth = Layer_GetFromID(g_CurrentRoom, q->layerId);
    ASSERT_NE(byDepth, nullptr);
    EXPECT_TRUE(byDepth->dynamic);

    Room_Goto(2);
    HandleRoomChange();
    const CLayer* found = Layer_GetFromName(g_CurrentRoom, "persist");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, 30) << "the room's own layer of that name, whatever its case";
    EXPECT_EQ(p->layerId, 30);
    // When the next room already has the layer, its depth wins: P goes from 100 to 5 and does not
    // change the layer.
    EXPECT_EQ(p->depth, 5.0f);
    EXPECT_EQ(g_CurrentRoom->layers.list.count, 2) << "its layer and the depth layer of Q, nothing more";
}

// A body stays when the instance returns to the world that holds it and leaves a world it
// no longer is in; a room end frees the bodies of its instances.
TEST_F(RoomFlowTest, PhysicsBodiesFollowTheRoomTheInstanceIsIn) {
    datafile::RoomEntry r0 = Room("r0", {Placed(kPersistent, kP)});
    r0.physicsEnabled = true;
    LoadRooms({r0, Room("r1", {})});
    StartGame();
    CInstance* p = Instance_FindById(kP);
    CPhysicsWorld* world = g_CurrentRoom->physicsWorld.get();
    ASSERT_NE(world, nullptr);
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    ASSERT_TRUE(fixture->SetBox(1.0f, 1.0f));
    ASSERT_EQ(world->CreateBodyForInstance(fixture, p, 0.0f, 0.0f, false), 0);
    CPhysicsObject* body = p->physicsBody;
    ASSERT_NE(body, nullptr);

    // Called with the room whose world already holds the body, this must leave the body alone.
    // Making a new one would lose its motion and leave earlier pointers to it invalid.
    p->AttachPhysics(g_CurrentRoom);
    EXPECT_EQ(p->physicsBody, body) << "already in this room's world";
    // A room that is never made current, with a world of its own, is enough to make the present
    // body belong to the wrong world. The body must then go from both the engine's count and the
    // wrapper's.
    CRoom elsewhere;
    elsewhere.physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 30);
    p->AttachPhysics(&elsewhere);
    EXPECT_EQ(world->ObjectCount(), 0) << "the body left the world it no longer is in";
    EXPECT_EQ(world->World()->GetBodyCount(), 0);
    EXPECT_EQ(p->physicsBody, nullptr) << "the object asks for no physics: none is made";

    // The previous step removed the body, so another is made to give the room's end something to
    // free.
    world->CreateBodyForInstance(fixture, p, 0.0f, 0.0f, false);
    Room_Goto(1);
    HandleRoomChange();
    EXPECT_EQ(p->physicsBody, nullptr) << "the room end freed it";
    EXPECT_EQ(Instance_FindById(kP), p);
    // The fixture served for both bodies and is not freed with them, so the test deletes it by its
    // id.
    PhysicsFixture_Delete(fixture->id);
}

// ---- Restart and game end -------------------------------------------------------------------

TEST_F(RoomFlowTest, GameRestartEndsTheGameAndStartsItAgainWithGameStart) {
    LoadStandardRooms();
    StartGame();
    CInstance* oldP = Instance_FindById(kP);
    oldP->x = 3.0f;
    TakeLog();
    // Like a room move, this only records a code, here -200, and HandleRoomChange does the work.
    // It returns false because a new game is running by the time it is done.
    Game_Restart();
    EXPECT_EQ(RoomChangeCode, -200);
    EXPECT_FALSE(HandleRoomChange());
    EXPECT_TRUE(g_Running);
    // All instances get Room End, then all get Game End, and only then does Clean Up begin. P has
    // Clean Up too, ahead of A and B, because a restart does not carry it over. The new game then
    // runs P's creation events and Game Start, which a plain room change leaves out.
    EXPECT_EQ(TakeLog(), (Log{"r0 100001 roomend",
                              "r0 100002 roomend",
                              "r0 100003 roomend",
                              "r0 100001 gameend",
                              "r0 100002 gameend",
                              "r0 100003 gameend",
                              "r0 100003 cleanup",
                              "r0 100001 cleanup",
                              "r0 100002 cleanup",
                              "r0 100001 precreate",
                              "r0 100001 precreate-code",
                              "r0 100001 create",
                              "r0 100001 creation-code",
                              "r0 100002 precreate",
                              "r0 100002 create",
                              "r0 100003 precreate",
                              "r0 100003 create",
                              "r0 100001 gamestart",
                              "r0 100002 gamestart",
                              "r0 100003 gamestart",
                              "r0 room-code event -1,-2,-1 self=other struct",
                              "r0 100001 roomstart",
                              "r0 100002 roomstart",
                              "r0 100003 roomstart"}));
    CInstance* newP = Instance_FindById(kP);
    ASSERT_NE(newP, nullptr);
    EXPECT_EQ(newP->x, 0.0f) << "the persistent instance of the ended game is not carried into the new one";
    EXPECT_EQ(g_PersistentCount, 0);
}

TEST_F(RoomFlowTest, GameRestartStopsEveryVoiceAndStartsDrawingAndTheCursorAfresh) {
    // The manual output is chosen before the engine starts, and the last line of the test switches
    // it off again.
    SoundTest_UseManualOutput();
    Audio_Start();
    ASSERT_TRUE(Audio_IsRunning());
    // A looping sound of constant samples, playing when the game restarts.
    std::vector<float> samples(4800, 0.5f);
    auto sound = std::make_unique<cAudio_Sound>();
    sound->name = "loop";
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is given in bytes: 4800 samples of 4 bytes make 19200. At 48000 samples a second
    // that is a tenth of a second of sound, so the voice has to loop to be still playing at the
    // restart.
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), static_cast<int32_t>(samples.size() * 4), 48000);
    sound->alBuffer = static_cast<int32_t>(buffer);
    Audio_AssetSounds().push_back(std::move(sound));
    // The sound was added at the end of the asset list, so its id is the last index.
    const auto soundId = static_cast<int32_t>(Audio_AssetSounds().size()) - 1;

    LoadStandardRooms();
    StartGame();
    const int32_t voice = Audio_PlaySound(AudioPlayParams::Plain(soundId, 1.0f, true));
    ASSERT_NE(Audio_FindVoice(voice), nullptr);
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Set_Alpha(0.25f);
    Window_SetCursor(3);
    RenderStateCache& cache = RenderState_Cache();
    RenderStateCache::SetRenderState(cache, RS_cullmode, 3);

    Game_Restart();
    EXPECT_FALSE(HandleRoomChange());
    const CNoise* after = Audio_FindVoice(voice);
    // The voice may have been freed or just stopped; both count as silent, so either passes.
    EXPECT_TRUE(after == nullptr || !after->active) << "the voice of the ended game plays on";
    EXPECT_EQ(Draw_State().colour, DrawState{}.colour);
    EXPECT_EQ(Draw_State().alpha, DrawState{}.alpha);
    EXPECT_EQ(Window_GetCursor(), 0);
    // A newly reset cache supplies the expected value, so the test does not repeat the default
    // cull mode as a number.
    RenderStateCache fresh;
    RenderStateCache::Reset(fresh);
    EXPECT_EQ(RenderStateCache::GetRenderState(cache, RS_cullmode), RenderStateCache::GetRenderState(fresh, RS_cullmode));

    Audio_Shutdown();  // frees the sound too
    HostAudio_UseManualOutput(false, HostAudioFormat{});
}

TEST_F(RoomFlowTest, GameEndStopsTheFrameAndRunEndFreesEveryRoom) {
    LoadStandardRooms(/*room1Persistent=*/true);
    StartGame();
    // Going to the persistent room 1 and back leaves it live but not current, so Run_End has a
    // room to free besides the current one.
    Room_Goto(1);
    HandleRoomChange();
    Room_Goto(0);
    HandleRoomChange();
    ASSERT_NE(g_LiveRooms[1], nullptr);
    Game_End();
    EXPECT_EQ(RoomChangeCode, -100);
    EXPECT_TRUE(HandleRoomChange());
    EXPECT_FALSE(g_Running);
    // Drops everything logged up to the end of the frame, so the Game End counted below must come
    // from Run_End itself.
    TakeLog();
    Run_End();
    const Log log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "r0 100001 gameend"), 1);
    EXPECT_TRUE(g_LiveRooms.empty());
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_PersistentCount, 1) << "the persistent instance waits in the carry for shutdown";
    // Counted after Run_End, when the carried instance is the one thing still to be freed, so the
    // call below must lower the count by exactly one.
    const int32_t live = GCObjectTable_LiveCount();
    Run_FreePersistentInstances();
    EXPECT_EQ(GCObjectTable_LiveCount(), live - 1);
    EXPECT_EQ(g_PersistentCount, 0);
    EXPECT_TRUE(g_PersistentInstances.empty());
}

TEST_F(RoomFlowTest, GameEndRunsTheGameEndScriptsOncePerRun) {
    LoadStandardRooms();
    // The same script is listed twice, so two log lines are right. Four or more would mean that
    // the Game_End call inside the script had started the list again.
    Loader_State().gameEndScripts = {kEndScript, kEndScript};
    Game_End();
    EXPECT_EQ(TakeLog(), (Log{"end-script ending global", "end-script ending global"}))
        << "game_end inside a game-end script is ignored";
    EXPECT_EQ(RoomChangeCode, -100);
    EXPECT_FALSE(Game_IsEnding());
    // Clearing the code shows that a second Game_End still records -100 even though the scripts,
    // having run once, stay silent.
    RoomChangeCode = -1;
    Game_End();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(RoomChangeCode, -100);
    Game_ResetEndScripts();  // a new run of the game
    Game_End();
    EXPECT_EQ(TakeLog().size(), 2u);
}

// ---- Room-change back ends --------------------------------------------------------------------

TEST_F(RoomFlowTest, RoomMovesRecordTheChangeOrRefuseIt) {
    LoadStandardRooms();
    // pending is put in RoomChangeCode and current in g_CurrentRoomIndex before the request runs,
    // and expected is the code it must leave. The request is a plain function pointer, so the
    // lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        int32_t pending;
        int32_t current;
        void (*request)();
        int32_t expected;
        const char* message;  // on the consoles, or null
    };
    // A later goto may replace a pending restart (-200 becomes 1), but -100 and -400 are final and
    // stay. Next and previous go by the room order 0, 1, 2, so from 1 they lead to 2 and 0, and
    // from either end they fail with -400.
    const Case cases[] = {
        {"goto", -1, 0, [] { Room_Goto(2); }, 2, nullptr},
        {"goto over a restart", -200, 0, [] { Room_Goto(1); }, 1, nullptr},
        {"goto while ending", -100, 0, [] { Room_Goto(1); }, -100,
         "Unable to change room when exiting the game\n"},
        {"goto after an error", -400, 0, [] { Room_Goto(1); }, -400,
         "Unable to change room when exiting the game\n"},
        {"goto a missing room", -1, 0, [] { Room_Goto(7); }, -400, "Unexisting room number: 7"},
        {"goto a negative room", -1, 0, [] { Room_Goto(-1); }, -400, "Unexisting room number: -1"},
        {"next", -1, 1, Room_GotoNext, 2, nullptr},
        {"next after the last", -1, 2, Room_GotoNext, -400, "Moving to next room after the last room."},
        {"previous", -1, 1, Room_GotoPrevious, 0, nullptr},
        {"previous before the first", -1, 0, Room_GotoPrevious, -400,
         "Moving to previous room before the first room."},
        {"restart", -1, 0, Game_Restart, -200, nullptr},
    };
    Error_SetTrapped(true);  // raised errors return, as when a report returns
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomChangeCode = c.pending;
        g_CurrentRoomIndex = c.current;
        // Any value but 0 would do: it lets the check below tell that a move which goes ahead has
        // reset it.
        g_TransitionKind = 3;
        Error_SetRaised(false);
        c.request();
        EXPECT_EQ(RoomChangeCode, c.expected);
        // A move that goes ahead starts without a transition.
        if (c.expected >= 0) {
            EXPECT_EQ(g_TransitionKind, 0);
        }
        // A refusal may show as a raised error or as console text, and either one is accepted. A
        // request with no message must raise no error at all.
        if (c.message != nullptr) {
            const bool raised = Error_WasRaised();
            const bool logged = Console().find(c.message) != std::string::npos;
            EXPECT_TRUE(raised || logged);
        } else {
            EXPECT_FALSE(Error_WasRaised());
        }
    }
    // Trapping, the pending code and the transition are process-wide, so they are put back before
    // the next test.
    Error_SetTrapped(false);
    RoomChangeCode = -1;
    g_TransitionKind = 0;
}

TEST_F(RoomFlowTest, AMissingRoomIsNeverRecordedWhenTheErrorIsCaught) {
    LoadStandardRooms();
    RoomChangeCode = -1;
    // Without trapping the error is thrown, and it leaves Room_Goto before any code is recorded.
    // The table above covers the other path: when the error returns, the same kind of request ends
    // at -400.
    EXPECT_THROW(Room_Goto(9), QBQVLException);
    EXPECT_EQ(RoomChangeCode, -1) << "a script that catches the error leaves no move to a missing room";
}

TEST_F(RoomFlowTest, FreeingTheRoomTableFreesTheLiveRoomsAndResetsTheGuiSettings) {
    LoadStandardRooms();
    StartGame();
    // Both settings are moved off their defaults, so that finding 1 and -1 afterwards proves the
    // reset. The room count of 0 shows that the definitions go as well as the live rooms.
    g_GuiDisplay.scaleX = 3.0f;
    g_GuiDisplay.width = 200;
    Room_FreeAll();
    EXPECT_TRUE(g_LiveRooms.empty());
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_EQ(Room_GetCount(), 0);
    EXPECT_EQ(g_GuiDisplay.scaleX, 1.0f);
    EXPECT_EQ(g_GuiDisplay.width, -1);
}

}  // namespace

}  // namespace room_flow_test
