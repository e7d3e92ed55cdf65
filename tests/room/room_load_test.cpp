// Reading rooms from the ROOM chunk: every field of an entry, the physics block by format
// version, stretched backgrounds, empty slots, and damaged entries refused with a message.
#include <cmath>

#include "physics/physics_checks.h"
#include "physics/physics_world.h"
#include "room_test_support.h"

namespace room_load_test {

namespace {

using datafile::RoomBackground;
using datafile::RoomEntry;
using datafile::RoomTile;
using datafile::RoomView;
using roomtest::BuildRooms;
using roomtest::Header;
using roomtest::Placed;
using roomtest::RoomTest;

// Gives neighbouring fields different values, such as ports 1 and 2, borders 5 and 6 and speeds 7
// and 8, so a reader that swaps two of them fails the comparison. The damage tests start from the
// same room because it has view, instance and tile lists to break.
RoomEntry FullRoom() {
    RoomEntry r = roomtest::Room("rm_full");
    r.width = 1024;
    r.height = 768;
    r.speed = 45;
    r.persistent = true;
    r.colour = 0x123456;
    r.showColour = false;
    r.creationCodeId = 7;
    r.flags = 0x1 | 0x4;  // views enabled, do not clear the display buffer
    RoomBackground b;
    b.visible = true;
    b.foreground = true;
    b.backgroundIndex = 3;
    b.x = -5;
    b.y = 9;
    b.tileX = false;
    b.speedX = 2;
    b.speedY = -3;
    // The second background is in the list but holds defaults, which differs from slot 2 and up,
    // for which the entry has no record.
    r.backgrounds = {b, RoomBackground{}};
    RoomView v;
    v.enabled = true;
    v.viewX = 10, v.viewY = 20, v.viewWidth = 320, v.viewHeight = 240;
    v.portX = 1, v.portY = 2, v.portWidth = 640, v.portHeight = 480;
    v.borderX = 5, v.borderY = 6, v.speedX = 7, v.speedY = 8, v.followObject = 4;
    r.views = {v};
    datafile::RoomInstance i = Placed(2, 100, 200, 100005);
    i.creationCodeId = 11;
    i.preCreateCodeId = -1;
    i.scaleX = 2.0f;
    i.scaleY = -1.0f;
    i.imageSpeed = 0.5f;
    i.imageIndex = 3;
    i.colour = 0x80FF0000;
    i.angle = 45.0f;
    // A record with object -1 is still stored, so the table has two entries; such records are
    // skipped when a room is started.
    r.instances = {i, Placed(-1, 0, 0, 100006)};
    RoomTile t;
    t.x = 16, t.y = 32, t.backgroundIndex = 1, t.sourceX = 4, t.sourceY = 8, t.width = 16, t.height = 16;
    t.depth = 1000000, t.tileId = 10000001, t.colour = 0x40FFFFFF;
    r.tiles = {t};
    return r;
}

TEST_F(RoomTest, AnEntryIsReadFieldByField) {
    // The compiled game is installed before the load because the creation code text checked below
    // depends on the game having code.
    InstallCompiledGame();
    auto image = BuildRooms({FullRoom()});
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    CRoom* room = Room_Find(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->name, "rm_full");
    EXPECT_STREQ(Room_GetName(0), "rm_full");
    EXPECT_EQ(room->caption, "caption of rm_full");
    EXPECT_EQ(room->width, 1024);
    EXPECT_EQ(room->height, 768);
    EXPECT_EQ(room->speed, 45);
    EXPECT_TRUE(room->persistent);
    EXPECT_EQ(room->colour, 0x123456u);
    EXPECT_FALSE(room->showColour);
    EXPECT_TRUE(room->viewsEnabled);
    EXPECT_FALSE(room->secondViewFlag);
    EXPECT_FALSE(room->clearDisplayBuffer) << "bit 2 is stored inverted";
    EXPECT_EQ(room->definition->formatLevel, 2);

    // The using declarations above make the plain name mean the data file's type, so the leading
    // :: is needed to reach the run-time one. The same holds for RoomView below.
    const ::RoomBackground& b = room->backgrounds[0];
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.foreground);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.x, -5.0f);
    EXPECT_EQ(b.y, 9.0f);
    EXPECT_FALSE(b.tileHorizontally);
    EXPECT_TRUE(b.tileVertically);
    EXPECT_EQ(b.hspeed, 2.0f);
    EXPECT_EQ(b.vspeed, -3.0f);
    EXPECT_EQ(b.xscale, 1.0f);
    EXPECT_EQ(b.blend, 0xFFFFFFu);
    EXPECT_FALSE(room->backgrounds[1].visible);
    EXPECT_EQ(room->backgrounds[2].index, -1) << "slots past the list keep their defaults";

    const ::RoomView& v = room->views[0];
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.viewX, 10.0f);
    EXPECT_EQ(v.viewHeight, 240.0f);
    EXPECT_EQ(v.portX, 1);
    EXPECT_EQ(v.portHeight, 480);
    EXPECT_EQ(v.borderX, 5);
    EXPECT_EQ(v.borderY, 6);
    EXPECT_EQ(v.hspeed, 7);
    EXPECT_EQ(v.vspeed, 8);
    EXPECT_EQ(v.objectToFollow, 4);
    ASSERT_GE(v.cameraId, 0) << "the newer runtime makes a camera per view";
    CCamera* camera = CameraManager().GetCamera(v.cameraId);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetViewWidth(), 320.0f);
    // FullRoom defines one view, so slot 1 gets no camera and keeps -1.
    EXPECT_EQ(room->views[1].cameraId, -1);

    ASSERT_NE(room->storedInstances, nullptr);
    ASSERT_EQ(room->storedInstances->size(), 2u);
    const RoomInstanceRecord& i = (*room->storedInstances)[0];
    EXPECT_EQ(i.x, 100);
    EXPECT_EQ(i.y, 200);
    EXPECT_EQ(i.objectIndex, 2);
    EXPECT_EQ(i.id, 100005);
    EXPECT_EQ(i.xscale, 2.0f);
    EXPECT_EQ(i.yscale, -1.0f);
    EXPECT_EQ(i.imageSpeed, 0.5f);
    EXPECT_EQ(i.imageIndex, 3);
    EXPECT_EQ(i.colour, 0x80FF0000u);
    EXPECT_EQ(i.angle, 45.0f);
    // The code fields became positions in the run-time code table.
    ASSERT_NE(Code_GetByIndex(i.creationCode), nullptr);
    EXPECT_EQ(Code_GetByIndex(i.creationCode)->index, 11);
    EXPECT_EQ(Code_GetByIndex(i.preCreateCode), nullptr) << "code id -1 registers an empty slot";
    ASSERT_NE(room->creationCode, nullptr);
    EXPECT_EQ(room->creationCode->index, 7);
    ASSERT_TRUE(room->creationCodeText.has_value()) << "a game with code has an empty creation code text";
    EXPECT_TRUE(room->creationCodeText->empty());

    ASSERT_NE(room->storedTiles, nullptr);
    ASSERT_EQ(room->storedTiles->size(), 1u);
    EXPECT_EQ(room->tileCount, 1);
    EXPECT_EQ((*room->storedTiles)[0].depth, 1000000);
    EXPECT_EQ((*room->storedTiles)[0].colour, 0x40FFFFFFu);
}

TEST_F(RoomTest, PhysicsSettingsAreReadFromFormatSixWithGravityTruncatedTowardZero) {
    // Gravity is cut toward zero: -9.8 gives -9, where rounding down would give -10, and 0.99
    // gives 0. NAN becomes 0, and 1e30 is held at the largest int32_t, 2147483647.
    const struct {
        uint8_t version;
        bool newer;
        float gx, gy;
        bool readsPhysics;
        int32_t wantGx, wantGy, wantRate;
    } cases[] = {
        {15, false, 9.8f, -9.8f, true, 9, -9, 45},  // older runtime: the room speed
        {15, true, 0.99f, 10.5f, true, 0, 10, 59},  // newer runtime: the game speed truncated
        {5, false, 9.8f, 9.8f, false, 0, 0, 0},     // before format 6 nothing is read
        {15, false, NAN, 1e30f, true, 0, 2147483647, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << int(c.version) << " gravity " << c.gx << ", " << c.gy);
        // The previous case's room is dropped, so Room_Find(0) below can only give the room of
        // this case.
        ResetRoomState();
        RoomEntry r = roomtest::Room("rm_physics");
        r.speed = 45;
        r.physicsEnabled = true;
        r.gravityX = c.gx;
        r.gravityY = c.gy;
        r.pixelsToMetres = 0.05f;
        datafile::Gen8Chunk h = Header(c.version, c.newer);
        // The game speed is set in each case, but only the newer runtime uses it, cut from 59.9 to
        // 59; the older one takes the room's 45.
        h.gameSpeed = 59.9f;
        auto image = BuildRooms({r}, h);
        std::string error;
        ASSERT_TRUE(image.Load(&error)) << error;
        CRoom* room = Room_Find(0);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->physicsEnabled, c.readsPhysics);
        EXPECT_EQ(room->gravityX, c.wantGx);
        EXPECT_EQ(room->gravityY, c.wantGy);
        // Before format 6 no world is made even though the entry asks for physics, so the checks
        // that read the world have to be skipped.
        if (!c.readsPhysics) {
            EXPECT_EQ(room->physicsWorld, nullptr);
            continue;
        }
        EXPECT_EQ(room->pixelsToMetres, 0.05f);
        ASSERT_NE(room->physicsWorld, nullptr);
        // A gravity beyond what the simulation can hold is refused: the world keeps (0, 10).
        const bool usable = std::abs(static_cast<float>(c.wantGy)) <= kPhysicsValueLimit;
        // A refusal covers both components, so x is expected to be 0 and y to be 10. The usable
        // test looks at y alone because no row has an extreme x; a new row with one would need x
        // tested as well.
        EXPECT_EQ(room->physicsWorld->Gravity().x, usable ? static_cast<float>(c.wantGx) : 0.0f);
        EXPECT_EQ(room->physicsWorld->Gravity().y, usable ? static_cast<float>(c.wantGy) : 10.0f);
        EXPECT_EQ(room->physicsWorld->updateSpeed, c.wantRate);
        EXPECT_EQ(room->physicsWorld->scale, 0.05f);
    }
}

// Background assets as a stand-in source gives them: 0 is 64 x 32, 1 is 0 x 0.
bool TestBackgroundSize(int32_t index, int32_t* w, int32_t* h) {
    // The comma expression writes both sizes and then yields true. For an index other than 0 or 1
    // the function returns false and leaves the outputs untouched.
    if (index == 0) return (*w = 64, *h = 32, true);
    if (index == 1) return (*w = 0, *h = 0, true);
    return false;
}

TEST_F(RoomTest, AStretchedBackgroundScalesToTheRoomWhenItsAssetHasASize) {
    // The size source has to be in place before the load, since the scales are checked on the
    // stored room without starting it.
    Room_SetBackgroundSizeSource(TestBackgroundSize);
    RoomEntry r = roomtest::Room("rm_stretch");
    RoomBackground stretched;
    stretched.backgroundIndex = 0;
    stretched.stretch = true;
    RoomBackground plain = stretched;
    plain.stretch = false;
    RoomBackground empty = stretched;
    empty.backgroundIndex = 1;
    RoomBackground missing = stretched;
    missing.backgroundIndex = 9;
    r.backgrounds = {stretched, plain, empty, missing};
    auto image = BuildRooms({r});
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    const CRoom* room = Room_Find(0);
    // The factors are room size over asset size for a room of 640 by 480: 640 / 64 = 10 and 480 /
    // 32 = 15.
    EXPECT_EQ(room->backgrounds[0].xscale, 10.0f);
    EXPECT_EQ(room->backgrounds[0].yscale, 15.0f);
    // Slot 1 does not ask for stretching, slot 2 has a 0 by 0 asset that would mean dividing by
    // zero, and slot 3 has no asset. The scale stays 1 in these cases.
    for (int slot : {1, 2, 3}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(room->backgrounds[static_cast<size_t>(slot)].xscale, 1.0f);
        EXPECT_EQ(room->backgrounds[static_cast<size_t>(slot)].yscale, 1.0f);
    }
}

TEST_F(RoomTest, TheTableKeepsEmptySlotsAndAnEmptyInstanceListGivesNoStoredInstances) {
    auto image = BuildRooms(
        {roomtest::Room("rm_a"), std::nullopt, std::nullopt, std::nullopt, roomtest::Room("rm_e")});
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    // The count covers the table with its three empty slots, so it is an upper bound for indexes
    // and not the number of rooms.
    EXPECT_EQ(Room_GetCount(), 5);
    EXPECT_EQ(Room_CountPresent(), 2);
    EXPECT_EQ(Room_Find(3), nullptr);
    EXPECT_FALSE(Room_Exists(3));
    // The same placeholder name is given for an empty slot (3), an index just past the end (5) and
    // a negative one.
    EXPECT_STREQ(Room_GetName(3), "<undefined>");
    EXPECT_STREQ(Room_GetName(5), "<undefined>");
    EXPECT_STREQ(Room_GetName(-1), "<undefined>");
    EXPECT_EQ(Room_FindIndexByName("rm_e"), 4);
    EXPECT_EQ(Room_FindIndexByName("RM_E"), -1) << "names compare with case";

    const CRoom* room = Room_Find(0);
    // With no instances in the entry the pointer is null, unlike a room made by Room_Add, which
    // has an empty table. Code that reads storedInstances has to allow for both; Start does, as
    // shown below.
    EXPECT_EQ(room->storedInstances, nullptr);
    EXPECT_FALSE(room->definition->hasInstanceList);
    CRoom* started = Start(0);
    EXPECT_EQ(started->activeList.count, 0);
    EXPECT_TRUE(started->createdIds.empty());
}

// Damages the built image with patch, then loads it; the message the load gives.
template <typename Patch>
std::string LoadDamaged(const RoomEntry& r, Patch patch) {
    auto image = BuildRooms({r});
    patch(image);
    std::string error;
    EXPECT_FALSE(image.Load(&error));
    // This holds because no room was loaded beforehand. A refused chunk keeps an earlier table, as
    // the last test shows, so LoadDamaged must not be called after a successful load in the same
    // test.
    EXPECT_EQ(Room_GetCount(), 0) << "a refused chunk leaves the table empty";
    return error;
}

TEST_F(RoomTest, DamagedEntriesAreRefusedWithAMessage) {
    RoomEntry nine = roomtest::Room("rm_nine");
    // Nine is one above the limit. The list is written out in full, so the count itself is the
    // reason for the refusal and no patch is needed.
    nine.backgrounds.resize(9);
    std::string e = LoadDamaged(nine, [](roomtest::RoomImage&) {});
    EXPECT_NE(e.find("damaged data file: ROOM: room 0: background list count 9 is above the limit of 8"),
              std::string::npos)
        << e;

    RoomEntry views = roomtest::Room("rm_views");
    views.views.resize(9);
    e = LoadDamaged(views, [](roomtest::RoomImage&) {});
    EXPECT_NE(e.find("view list count 9 is above the limit of 8"), std::string::npos) << e;

    const RoomEntry plain = FullRoom();
    // Several of the offsets lie close to the top of the 32-bit range, where adding a size wraps:
    // 0xFFFFFFF0 + 16 is 0. A bounds check that added in 32 bits could take such an offset for one
    // inside the file.
    const struct {
        const char* what;
        uint32_t word;  // word of the entry patched
        uint32_t value;
        const char* expected;
    } cases[] = {
        {"name outside the file", 0, 0x7FFFFFF0u, "name text offset"},
        {"instance list outside", 12, 0xFFFFFFF0u, "instance list at offset"},
        {"tile list outside", 13, 0xFFFFFF00u, "tile list"},
        {"view list outside", 11, 0x7FFFFFFFu, "view list"},
        {"layer list outside", 22, 0xFFFFFFFCu, "ROOM: room 0:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Words are 4 bytes, so word 12 is byte 48 of the entry, the instance list offset that is
        // also read further down.
        e = LoadDamaged(plain, [&](roomtest::RoomImage& im) { im.Patch(im.Entry(0) + 4 * c.word, c.value); });
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the chunk and the room.
        EXPECT_EQ(e.rfind("damaged data file: ROOM: room 0: ", 0), 0u) << e;
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }

    // An instance record that runs past the end of the file.
    e = LoadDamaged(plain, [](roomtest::RoomImage& im) {
        // The word after the list's first one is the offset of its first record. It is pointed 8
        // bytes before the end of the file, so the record starts inside the file but does not fit.
        const uint32_t list = im.Word(im.Entry(0) + 48);
        im.Patch(list + 4, static_cast<uint32_t>(im.bytes.size()) - 8);
    });
    EXPECT_NE(e.find("instance"), std::string::npos) << e;

    // A room count larger than the chunk.
    e = LoadDamaged(plain, [](roomtest::RoomImage& im) { im.Patch(im.payload, 1000); });
    EXPECT_NE(e.find("room count is 1000"), std::string::npos) << e;
}

TEST_F(RoomTest, ARefusedChunkKeepsTheTableThatWasLoadedBefore) {
    auto good = BuildRooms({roomtest::Room("rm_kept")});
    std::string error;
    ASSERT_TRUE(good.Load(&error)) << error;
    RoomEntry bad = roomtest::Room("rm_bad");
    bad.views.resize(12);
    auto image = BuildRooms({bad});
    // The table loader is called directly on the bad image while the good room is still loaded.
    // Twelve views are above the limit of 8, so the load fails, and the old room must still be
    // there with its name.
    EXPECT_FALSE(RoomTable_Load(image.Span(), image.payload, image.payloadSize, &error));
    ASSERT_EQ(Room_GetCount(), 1);
    EXPECT_EQ(Room_Find(0)->name, "rm_kept");
}

}  // namespace

}  // namespace room_load_test
