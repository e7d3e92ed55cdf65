// Saved games: a save-then-load round trip restores the world (compared as a digest of
// everything the state holds), the load waits for the tick and starts from an empty
// instance-id map, and a damaged, cut-short or foreign state is refused with the running
// world exactly as it was.
#include <random>

#include <unistd.h>
#include <filesystem>
#include "code/gc_roots.h"
#include "code/script_error.h"
#include "code/weak_ref.h"
#include "graphics/app_surface.h"
#include "graphics/surface.h"
#include "io/input_state.h"
#include "physics/physics_world.h"
#include "room/tile_id.h"
#include "run/tick.h"
#include "save_game_support.h"
#include "support/load_save.h"

namespace save_game_test {

namespace {

using savegametest::Bytes;
using savegametest::SaveGameTest;
using savegametest::StateSpec;
using savegametest::WorldDigest;
using savegametest::WriteState;

// A save area and game folder of its own for one test, removed afterwards.
class ScratchSaveArea {
public:
    explicit ScratchSaveArea(const char* name)
        : root_(std::filesystem::temp_directory_path() /
                (std::string(name) + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(root_ / "save");
        LoadSave_SetDataFilePath((root_ / "data.win").c_str());
        LoadSave_SetSaveDirectory((root_ / "save").c_str());
    }
    ~ScratchSaveArea() {
        LoadSave_Reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path SaveFile(const char* name) const { return root_ / "save" / name; }

private:
    std::filesystem::path root_;
};

// ---- Round trips -----------------------------------------------------------------------------

TEST_F(SaveGameTest, BufferRoundTripRestoresTheWorldAtTheNextTickAndLeavesTheBufferWithTheScript) {
    BuildWorld();
    Tile_SetNextId(10000123);  // old-style tiles handed out since the data file's last id
    const std::string saved = WorldDigest();
    const int32_t index = SaveToNewBuffer();
    const Bytes bytes = Written(index);
    ChangeWorld();
    Tile_SetNextId(10000001);
    const std::string changed = WorldDigest();
    ASSERT_NE(changed, saved);

    ASSERT_TRUE(LoadGame_FromBuffer(index));
    EXPECT_EQ(WorldDigest(), changed);  // queued, not applied
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(WorldDigest(), saved);
    EXPECT_EQ(Tile_LastId(), 10000123);  // the tile id counter comes back with the world
    EXPECT_FALSE(LoadGame_Apply());  // the queue is empty again

    // The buffer is still the script's, unchanged, read up to the end of the state.
    ASSERT_NE(Buffer_Get(index), nullptr);
    EXPECT_EQ(Written(index), bytes);
    EXPECT_EQ(Buffer_Get(index)->position, static_cast<int32_t>(bytes.size()));

    // The loaded world is a working one: saved again it gives the same bytes.
    const int32_t again = SaveToNewBuffer();
    EXPECT_EQ(Written(again), bytes);
}

// Every item of a state written into a buffer with an alignment is aligned, and the load
// reads it back with the same alignment; a wrap buffer is read without wrapping round.
TEST_F(SaveGameTest, AStateInAnAlignedOrWrapBufferReadsBackWhole) {
    BuildWorld();
    const std::string saved = WorldDigest();
    struct Case {
        uint32_t type;
        int32_t alignment;
    };
    for (const Case c : {Case{BUFFER_GROW, 4}, Case{BUFFER_GROW, 8}, Case{BUFFER_WRAP, 2}}) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " alignment " + std::to_string(c.alignment));
        const int32_t index = Buffer_Create(1 << 16, c.type, c.alignment);
        ASSERT_TRUE(SaveGame_ToBuffer(index));
        const int32_t end = Buffer_Get(index)->position;
        ChangeWorld();
        ASSERT_NE(WorldDigest(), saved);
        ASSERT_TRUE(LoadGame_FromBuffer(index));
        ASSERT_TRUE(LoadGame_Apply());
        EXPECT_EQ(WorldDigest(), saved);
        EXPECT_EQ(Buffer_Get(index)->position, end);
        Buffer_Free(index);
    }
}

TEST_F(SaveGameTest, LoadedRunningRoomIsWiredIntoTheEngine) {
    BuildWorld();
    const int32_t index = SaveToNewBuffer();
    ChangeWorld();
    AppSurface_SetSize(17, 19);
    ASSERT_TRUE(LoadGame_FromBuffer(index));
    ASSERT_TRUE(LoadGame_Apply());
    // The screen takes the loaded room's size: its one visible view's port, 320 x 480.
    int32_t screenWidth = 0, screenHeight = 0;
    AppSurface_GetSize(&screenWidth, &screenHeight);
    EXPECT_EQ(screenWidth, 320);
    EXPECT_EQ(screenHeight, 480);

    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoom, g_LiveRooms[1].get());
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next) {
        EXPECT_EQ(Instance_FindById(i->id), i);
        EXPECT_TRUE(i->object->instances.Contains(i));
        EXPECT_NE(i->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u) << i->id;
        EXPECT_EQ(i->instanceFlags & (INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST), 0u);
    }
    const CInstance* sleeper = g_CurrentRoom->deactivatedList.first;
    ASSERT_NE(sleeper, nullptr);
    EXPECT_NE(sleeper->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    EXPECT_FALSE(sleeper->object->instances.Contains(sleeper));
    // The kept room's instance is in no engine structure of the running room.
    const CInstance* kept = g_LiveRooms[0]->activeList.first;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Instance_FindById(kept->id), nullptr);
    // Instances made after the load take ids no loaded instance has.
    CInstance* fresh = g_CurrentRoom->CreateInstance(0, 0, 0);
    for (const auto& room : g_LiveRooms) {
        if (room == nullptr) continue;
        for (const InstanceList* list : {&room->activeList, &room->deactivatedList}) {
            for (const CInstance* i = list->first; i != nullptr; i = i->next) {
                if (i == fresh) continue;
                EXPECT_NE(i->id, fresh->id);
            }
        }
    }
    // The view's camera is the view slot's camera again.
    EXPECT_EQ(CameraManager().GetViewSlot(2), CameraManager().GetCamera(g_CurrentRoom->views[1].cameraId));
}

TEST_F(SaveGameTest, TheLoadEmptiesTheInstanceIdMapAndReleasesInstancesNoRoomHolds) {
    BuildWorld();
    const int32_t index = SaveToNewBuffer();
    // An instance in the map but in no room's list, and one the kept room holds that is in
    // the map as well: the first is released by the load, the second goes with its room.
    auto* orphan = new CInstance(5, 5, 777777, 0, false);
    GCContainer_Add(orphan);
    Instance_Register(orphan);
    CWeakRef* watch = WeakRef_Create(orphan);
    GCRoots_Register(watch);
    CInstance* kept = g_LiveRooms[0]->activeList.first;
    ASSERT_NE(kept, nullptr);
    Instance_Register(kept);
    ASSERT_EQ(Instance_FindById(777777), orphan);

    ASSERT_TRUE(LoadGame_FromBuffer(index));
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(Instance_FindById(777777), nullptr);
    int32_t running = 0;
    for (const InstanceList* list : {&g_CurrentRoom->activeList, &g_CurrentRoom->deactivatedList}) {
        for (const CInstance* i = list->first; i != nullptr; i = i->next) {
            EXPECT_EQ(Instance_FindById(i->id), i);
            ++running;
        }
    }
    EXPECT_EQ(Instance_GetMapCount(), running) << "the running room's instances and nothing else";
    GC_Collect(4);
    GC_WaitForThread();
    EXPECT_EQ(watch->GetTarget(), nullptr) << "nothing holds the released instance";
    GCRoots_Unregister(watch);
}

TEST_F(SaveGameTest, FileRoundTripGoesThroughTheSaveAreaAndFreesItsBuffer) {
    const ScratchSaveArea area("runner_save_game");
    BuildWorld();
    const std::string saved = WorldDigest();
    ASSERT_TRUE(SaveGame_ToFile("slot1.sav"));
    ASSERT_TRUE(std::filesystem::exists(area.SaveFile("slot1.sav")));
    ChangeWorld();
    int32_t before = Buffer_CountLive(nullptr, nullptr);

    LoadGame_FromFile("slot1.sav");
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), before + 1);  // the file's bytes wait in a buffer
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(WorldDigest(), saved);
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), before);

    LoadGame_FromFile("missing.sav");
    EXPECT_NE(Console_EndCapture().find("WARNING: Game load failed, "), std::string::npos);
    Console_BeginCapture();
    EXPECT_FALSE(LoadGame_IsQueued());
}

// ---- The queue -------------------------------------------------------------------------------

TEST_F(SaveGameTest, ASecondLoadBeforeTheTickIsIgnoredWithAWarningAndTheFirstIsApplied) {
    StateSpec first;
    first.score = 11;
    StateSpec second;
    second.score = 22;
    const Bytes a = WriteState(first);
    const Bytes b = WriteState(second);
    // Two file loads: the second is refused.
    const ScratchSaveArea area("runner_save_queue");
    ASSERT_TRUE(LoadSave_WriteSaveFile("a.sav", a.data(), static_cast<int64_t>(a.size())));
    ASSERT_TRUE(LoadSave_WriteSaveFile("b.sav", b.data(), static_cast<int64_t>(b.size())));
    LoadGame_FromFile("a.sav");
    (void)Console_EndCapture();
    Console_BeginCapture();
    LoadGame_FromFile("b.sav");
    EXPECT_NE(Console_EndCapture().find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    Console_BeginCapture();
    // A buffer load is refused too while the file load waits.
    const int32_t index = BufferOf(b);
    EXPECT_FALSE(LoadGame_FromBuffer(index));
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(g_Caption.score, 11);

    // A queued buffer load is replaced by a later load.
    const int32_t other = BufferOf(a);
    ASSERT_TRUE(LoadGame_FromBuffer(other));
    ASSERT_TRUE(LoadGame_FromBuffer(index));
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(g_Caption.score, 22);
}

TEST_F(SaveGameTest, QueueRefusalsAndAFreedBufferLeaveTheWorldAlone) {
    BuildWorld();
    const std::string digest = WorldDigest();
    EXPECT_FALSE(LoadGame_FromBuffer(57));
    LoadGame_FromFile(nullptr);
    const std::string log = Console_EndCapture();
    Console_BeginCapture();
    EXPECT_NE(log.find("WARNING: No buffer available for 57\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_FALSE(LoadGame_Apply());

    // The script frees its buffer before the tick: nothing is read from freed memory.
    const int32_t index = SaveToNewBuffer();
    ASSERT_TRUE(LoadGame_FromBuffer(index));
    Buffer_Free(index);
    EXPECT_FALSE(LoadGame_Apply());
    EXPECT_EQ(WorldDigest(), digest);
}

TEST_F(SaveGameTest, TheTickAppliesTheLoadBeforeAnythingElse) {
    StateSpec spec;
    spec.score = 31;
    const int32_t index = BufferOf(WriteState(spec));
    ASSERT_TRUE(LoadGame_FromBuffer(index));
    Run_Tick();
    EXPECT_EQ(g_Caption.score, 31);
    EXPECT_FALSE(LoadGame_IsQueued());
}

TEST_F(SaveGameTest, TheLoadRoomChangeClearsTheKeyboardAndQueuesTheNamedFile) {
    const ScratchSaveArea area("runner_save_change");
    StateSpec spec;
    spec.score = 45;
    const Bytes bytes = WriteState(spec);
    ASSERT_TRUE(LoadSave_WriteSaveFile("change.sav", bytes.data(), static_cast<int64_t>(bytes.size())));
    IO_Init();
    IO_Update();  // the first update takes the frame's state back into the window's
    IO_OnKeyDown(65, 0, false);
    IO_Update();
    ASSERT_TRUE(IO_Key_Down(65));
    LoadGame_SetRoomChangeFile("change.sav");
    RoomChangeCode = -300;
    EXPECT_FALSE(HandleRoomChange());
    EXPECT_EQ(RoomChangeCode, -1);
    EXPECT_FALSE(IO_Key_Down(65));
    ASSERT_TRUE(LoadGame_IsQueued());
    ASSERT_TRUE(LoadGame_Apply());
    EXPECT_EQ(g_Caption.score, 45);
    IO_Init();
}

// ---- Refusals ----------------------------------------------------------------------------------

TEST_F(SaveGameTest, AStateWithAnotherGlobalCountRaisesFormatChangedAndChangesNothing) {
    BuildWorld();
    const std::string digest = WorldDigest();
    StateSpec spec;
    spec.globalCount = 5;
    const int32_t index = BufferOf(WriteState(spec));
    ASSERT_TRUE(LoadGame_FromBuffer(index));
    try {
        LoadGame_Apply();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_NE(std::string(e.what()).find("Save game format has changed"), std::string::npos);
    }
    EXPECT_EQ(WorldDigest(), digest);
}

TEST_F(SaveGameTest, SavingWithAPhysicsRoomRaisesTheErrorAndWritesNothing) {
    BuildWorld();
    g_LiveRooms[0]->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 60.0f);
    const int32_t index = Buffer_Create(16, BUFFER_GROW, 1);
    try {
        SaveGame_ToBuffer(index);
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_NE(std::string(e.what()).find("ERROR: game_save unavailable for rooms using physics"),
                  std::string::npos);
    }
    EXPECT_EQ(Buffer_Get(index)->used, 0);
    EXPECT_EQ(Buffer_Get(index)->position, 0);
    g_LiveRooms[0]->physicsWorld.reset();
}

// Hand-written states, each damaged in one place the check must see; the world stays as it
// was. The sound one is accepted (the table's knobs are the only difference).
TEST_F(SaveGameTest, DamagedStatesAreRefusedWhole) {
    StateSpec sound;
    sound.globalArray = true;
    sound.arrayLength = 3;
    sound.tilemap = true;
    sound.tilemapWidth = 2;
    sound.tilemapHeight = 3;
    sound.cameraSlots = 1;
    sound.inputSlots = 1;
    ASSERT_TRUE(SaveGameTest::LoadBytes(WriteState(sound)));
    EXPECT_EQ(g_Caption.score, 77);
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoom->activeList.count, 2);
    EXPECT_EQ(global_->slots[0].arr->length, 3);
    ResetWorldState();
    BuildWorld();
    const std::string digest = WorldDigest();

    struct Case {
        const char* what;
        StateSpec spec;
    };
    std::vector<Case> cases;
    const auto add = [&cases](const char* what, auto change) {
        StateSpec s;
        change(s);
        cases.push_back({what, s});
    };
    add("wrong tag", [](StateSpec& s) { s.tag = 851; });
    add("wrong input tag", [](StateSpec& s) { s.inputTag = 0; });
    add("current room not present", [](StateSpec& s) { s.currentRoom = 3; });
    add("negative room count", [](StateSpec& s) { s.roomCount = -1; });
    add("room count past the bytes", [](StateSpec& s) { s.roomCount = 0x7FFFFFFF; });
    add("instance count past the bytes", [](StateSpec& s) { s.instances = 1 << 30; });
    add("negative instance count", [](StateSpec& s) { s.instances = -3; });
    add("negative member slot id", [](StateSpec& s) { s.memberSlot = -2; });
    add("negative instance id", [](StateSpec& s) { s.firstInstanceId = -7; });
    add("member count past the bytes", [](StateSpec& s) { s.memberCount = 1 << 29; });
    add("unknown value kind", [](StateSpec& s) { s.globalKind = 99; });
    add("array length past the bytes", [](StateSpec& s) { s.globalArray = true, s.arrayLength = 1 << 28; });
    add("negative array length", [](StateSpec& s) { s.globalArray = true, s.arrayLength = -6; });
    add("camera id outside the table", [](StateSpec& s) { s.cameraSlots = 1, s.cameraId = 1 << 20; });
    add("camera count past the bytes", [](StateSpec& s) { s.cameraSlots = 1 << 16; });
    add("two layers of one id", [](StateSpec& s) { s.layerCount = 2, s.secondLayerId = 10; });
    add("tilemap past the cap",
        [](StateSpec& s) { s.tilemap = true, s.tilemapWidth = 1 << 14, s.tilemapHeight = 1 << 14; });
    add("tilemap of negative size",
        [](StateSpec& s) { s.tilemap = true, s.tilemapWidth = -4, s.tilemapHeight = 2; });
    add("virtual key count past the bytes", [](StateSpec& s) { s.inputSlots = 1 << 20; });
    add("caption without terminator", [](StateSpec& s) { s.terminateCaption = false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SaveGameTest::LoadBytes(WriteState(c.spec)));
        EXPECT_EQ(WorldDigest(), digest);
    }
    EXPECT_NE(
        Console_EndCapture().find("WARNING: Game load failed, the saved game is damaged or incomplete\n"),
        std::string::npos);
    Console_BeginCapture();
}

TEST_F(SaveGameTest, FlagsThatBelongToTheEngineAreNotTakenFromTheState) {
    StateSpec spec;
    spec.instanceFlags = INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED |
                         INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_IN_COLLISION_TREE |
                         INSTANCE_FLAG_OBJECT_CHANGE | INSTANCE_FLAG_DESTROY_PENDING | INSTANCE_FLAGS_OWNED;
    spec.deactivated = 1;
    ASSERT_TRUE(SaveGameTest::LoadBytes(WriteState(spec)));
    ASSERT_EQ(g_CurrentRoom->activeList.count, 2);
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next) {
        SCOPED_TRACE(i->id);
        EXPECT_EQ(i->instanceFlags &
                      (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST |
                       INSTANCE_FLAG_OBJECT_CHANGE | INSTANCE_FLAG_DESTROY_PENDING | INSTANCE_FLAGS_OWNED),
                  0u);
        EXPECT_NE(i->instanceFlags & INSTANCE_FLAG_VISIBLE, 0u);
        EXPECT_TRUE(i->object->instances.Contains(i));
        EXPECT_EQ(Instance_FindById(i->id), i);
        EXPECT_EQ(i->members->Find(savegametest::kSlotHealth)->real, i->id + 0.5);
    }
    EXPECT_EQ(InstanceIdCounter, 100100);
    // A record of the deactivated list is deactivated whatever its saved flags say.
    const CInstance* sleeper = g_CurrentRoom->deactivatedList.first;
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(sleeper->instanceFlags & (INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST),
              INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST);
    EXPECT_FALSE(sleeper->object->instances.Contains(sleeper));
    // A saved id counter below a loaded id is raised to it, so no later instance repeats one.
    StateSpec low;
    low.idCounter = 5;
    low.deactivated = 1;
    ASSERT_TRUE(SaveGameTest::LoadBytes(WriteState(low)));
    EXPECT_EQ(InstanceIdCounter, 100050);
    // The virtual keys come back from the input record.
    StateSpec keys;
    keys.inputSlots = 2;
    ASSERT_TRUE(SaveGameTest::LoadBytes(WriteState(keys)));
    EXPECT_EQ(IO_VirtualKeys()[0].flags, 3);
    EXPECT_EQ(IO_VirtualKeys()[0].key, 65);
    EXPECT_EQ(IO_VirtualKeys()[1].right, 30);
}

TEST_F(SaveGameTest, EveryCutOfASaveIsRefusedWithTheWorldIntact) {
    BuildWorld();
    const int32_t index = SaveToNewBuffer();
    const Bytes bytes = Written(index);
    Buffer_Free(index);
    ChangeWorld();
    const std::string digest = WorldDigest();
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_FALSE(SaveGameTest::LoadBytes(
            Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))));
        if (length % 97 == 0 || length + 1 == bytes.size()) {
            ASSERT_EQ(WorldDigest(), digest);
        }
    }
    ASSERT_TRUE(SaveGameTest::LoadBytes(bytes));
    EXPECT_NE(WorldDigest(), digest);
}

// Random bytes overwritten: many changes cannot be seen (a coordinate is a coordinate), but
// none may crash, and each state is either refused with the world intact or loaded as a
// world the engine can save and load again.
TEST_F(SaveGameTest, RandomlyCorruptedSavesAreRefusedOrLoadAsASoundWorld) {
    BuildWorld();
    const int32_t index = SaveToNewBuffer();
    const Bytes bytes = Written(index);
    Buffer_Free(index);
    std::mt19937 random(1234);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = bytes;
        const int hits = 1 + static_cast<int>(random() % 4);
        for (int h = 0; h < hits; ++h) {
            const size_t at = random() % damaged.size();
            damaged[at] = static_cast<uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
        const std::string before = WorldDigest();
        bool loaded = false;
        try {
            loaded = SaveGameTest::LoadBytes(damaged);
        } catch (const QBQVLException&) {
            loaded = false;  // "Save game format has changed"
        }
        if (!loaded) {
            ++refused;
            ASSERT_EQ(WorldDigest(), before) << "round " << round;
            continue;
        }
        ASSERT_NE(g_CurrentRoom, nullptr);
        for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
            ASSERT_EQ(i->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_IN_DEACTIVATED_LIST), 0u);
        const int32_t again = SaveToNewBuffer();
        const Bytes resaved = Written(again);
        Buffer_Free(again);
        ASSERT_TRUE(SaveGameTest::LoadBytes(resaved)) << "round " << round;
    }
    // The seed's rounds take both roads (most bytes are coordinates and key rectangles).
    EXPECT_GE(refused, 10);
    EXPECT_GE(300 - refused, 10);
    (void)Console_EndCapture();
    Console_BeginCapture();
}

}  // namespace

}  // namespace save_game_test
