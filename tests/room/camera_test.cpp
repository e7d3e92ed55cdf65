// Cameras: matrices and view area, following, scripts, the manager's slot table, room
// start and end, and the saved camera table.
#include <cmath>

#include "buffer/buffer.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "layer_test_support.h"
#include "object/event_dispatch.h"
#include "room/camera.h"

namespace camera_test {

namespace {

using layertest::LayerTest;

// Gives each case an empty camera table on top of LayerTest's set-up. The manager is shared by the
// whole program, so cameras, reserved slots and the table's size would otherwise carry over, and
// cases that expect ids from 0 or a certain capacity would depend on what ran before them.
class CameraTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The cameras go first, so the assignment below replaces a table that holds none.
        CameraManager().DestroyAll();
        CameraManager() = CCameraManager();  // a fresh table of one slot
    }
    void TearDown() override {
        // Cameras are destroyed while LayerTest's state still stands, the reverse of the order in
        // SetUp.
        CameraManager().DestroyAll();
        LayerTest::TearDown();
    }
    // A camera showing (x, y, w, h) with the given border and speed.
    static CCamera* View(float x, float y, float w, float h, float border = 0, float speed = -1) {
        // The definition holds whole numbers, so a fraction passed in is cut off. One border and
        // one speed serve both axes. The default speed of -1 sets no limit, whereas 0 holds the
        // view still.
        CameraViewDefinition d;
        d.viewX = static_cast<int32_t>(x), d.viewY = static_cast<int32_t>(y);
        d.viewWidth = static_cast<int32_t>(w), d.viewHeight = static_cast<int32_t>(h);
        d.borderX = d.borderY = static_cast<int32_t>(border);
        d.speedX = d.speedY = static_cast<int32_t>(speed);
        return CameraManager().CreateFromRoomView(d);
    }
    // Following clamps to the current room and a perspective camera reports its size as the view
    // area, so cases that need either call this before Update or Begin.
    CRoom* CurrentRoom(int32_t width, int32_t height) {
        CRoom* room = NewRoom();
        room->width = width;
        room->height = height;
        g_CurrentRoom = room;
        return room;
    }
};

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

TEST_F(CameraTest, AViewCameraMapsItsRectangleOntoClipSpaceWithTheTopAtMinusOne) {
    // The rectangle ends at (10 + 100, 20 + 50) = (110, 70), the second corner tested below.
    CCamera* c = View(10, 20, 100, 50);
    EXPECT_TRUE(c->Is2D());
    EXPECT_FALSE(c->IsDirty());
    const Vec3f topLeft = Matrix_TransformPoint(c->GetViewProjMat(), {10, 20, 0});
    const Vec3f bottomRight = Matrix_TransformPoint(c->GetViewProjMat(), {110, 70, 0});
    EXPECT_NEAR(topLeft.x, -1, 1e-5);
    EXPECT_NEAR(topLeft.y, -1, 1e-5);
    EXPECT_NEAR(bottomRight.x, 1, 1e-5);
    EXPECT_NEAR(bottomRight.y, 1, 1e-5);
    EXPECT_NEAR(topLeft.z, 0.5, 1e-5);
    // The inverse takes clip space back to the room.
    const Vec3f back = Matrix_TransformPoint(c->GetInvViewProjMat(), {1, 1, 0.5f});
    EXPECT_NEAR(back.x, 110, 1e-3);
    EXPECT_NEAR(back.y, 70, 1e-3);
}

TEST_F(CameraTest, BeginReportsTheViewAreaAndHandsOverAFlippedProjection) {
    CurrentRoom(640, 480);
    struct Case {
        float angle;
        bool perspective;
        CameraViewArea expect;
    };
    // Unturned, the cull box is the view widened by 0.999 on each side. A quarter turn about the
    // centre (60, 45) makes the 100 x 50 view 50 wide and 100 high, so the box runs from 35 to 85
    // and from -5 to 95, and the angle comes back as 360 - 90 = 270. In perspective the area is
    // the whole 640 x 480 room, not the view.
    const Case cases[] = {
        {0, false, {10, 20, 100, 50, 0, 10 - 0.999f, 20 - 0.999f, 110.999f, 70.999f}},
        {90, false, {10, 20, 100, 50, 270, 35, -5, 85, 95}},  // the box of the turned view
        {0, true, {0, 0, 640, 480, 0, -0.999f, -0.999f, 640.999f, 480.999f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.perspective ? " perspective" : ""));
        CCamera* camera = View(10, 20, 100, 50);
        camera->SetViewAngle(c.angle);
        // The flat camera is marked dirty after its angle changes, and Begin must leave the flag
        // clear in both branches.
        if (c.perspective)
            camera->Build3DView(60, 45);
        else
            camera->SetDirty(true);
        CameraViewArea area;
        Matrix4 device;
        camera->Begin(&area, &device);
        EXPECT_FALSE(camera->IsDirty());
        EXPECT_NEAR(area.x, c.expect.x, 1e-3);
        EXPECT_NEAR(area.y, c.expect.y, 1e-3);
        EXPECT_NEAR(area.width, c.expect.width, 1e-3);
        EXPECT_NEAR(area.height, c.expect.height, 1e-3);
        EXPECT_NEAR(area.angle, c.expect.angle, 1e-2);
        EXPECT_NEAR(area.cullLeft, c.expect.cullLeft, 1e-3);
        EXPECT_NEAR(area.cullTop, c.expect.cullTop, 1e-3);
        EXPECT_NEAR(area.cullRight, c.expect.cullRight, 1e-3);
        EXPECT_NEAR(area.cullBottom, c.expect.cullBottom, 1e-3);
        // The projection times diag(1, -1, 1, 1): its y column negated.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(device[i], i % 4 == 1 ? -camera->GetProjMat()[i] : camera->GetProjMat()[i]);
        EXPECT_EQ(camera->Is2D(), !c.perspective);
    }
}

// One update of a camera following instance 100001 at (500, 500) in a 1000 x 1000 room.
TEST_F(CameraTest, FollowingKeepsTheBordersClampsToTheRoomAndLimitsTheSpeed) {
    struct Case {
        const char* name;
        float border, speed;
        int32_t roomSize;
        float instanceAt;
        float expectX;
    };
    // The view is 100 wide and starts at 0. With a border of 20 the target at 500 pulls it to 500
    // + 20 - 100 = 420; with a border of 50 it is centred, 500 - 50 = 450. A target at 50 lies
    // between 20 and 80, so nothing moves. In a 500 room 420 is cut to 500 - 100 = 400. In an 80
    // room the far edge wins over the near one: 80 - 100 = -20.
    const Case cases[] = {
        {"pushed by the border", 20, -1, 1000, 500, 420},
        {"not wider than two borders: centred", 50, -1, 1000, 500, 450},
        {"inside the borders: stays", 20, -1, 1000, 50, 0},
        {"speed 0 freezes", 20, 0, 1000, 500, 0},
        {"speed 5 creeps", 20, 5, 1000, 500, 5},
        {"clamped at the room's far edge", 20, -1, 500, 500, 400},
        {"a view wider than the room goes negative", 20, -1, 80, 40, -20},
        {"never left of the room", 20, -1, 1000, -300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentRoom(c.roomSize, c.roomSize);
        CInstance* target = NewInstance(100001);
        target->x = c.instanceAt + 0.75f;  // followed at the whole pixel below
        target->y = c.instanceAt + 0.75f;
        CCamera* camera = View(0, 0, 100, 100, c.border, c.speed);
        camera->SetTarget(100001);
        camera->Update();
        EXPECT_FLOAT_EQ(camera->GetViewX(), c.expectX);
        EXPECT_FLOAT_EQ(camera->GetViewY(), c.expectX);
        // The matrices follow the new rectangle.
        const Vec3f topLeft = Matrix_TransformPoint(camera->GetViewProjMat(), {c.expectX, c.expectX, 0});
        EXPECT_NEAR(topLeft.x, -1, 1e-4);
        // The next pass makes its target under the same id, so this one has to go first.
        Instance_Destroy(target);
    }
}

TEST_F(CameraTest, TargetsNameObjectsBelow100000AndInstancesFromThere) {
    CurrentRoom(1000, 1000);
    RoomTest_MakeObject(3);
    auto* asleep = new CInstance(900, 900, 100007, 3, true);
    // Object 3's sole instance made here starts deactivated, so following the object finds nothing
    // until the flag is cleared near the end.
    asleep->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Instance_Register(asleep);
    CInstance* lookalike = NewInstance(99999);  // an instance whose id reads as an object index
    lookalike->x = lookalike->y = 900;
    CInstance* byId = NewInstance(100000);
    byId->x = byId->y = 300;

    CCamera* camera = View(0, 0, 100, 100, 10);
    camera->SetTarget(3);  // only a deactivated instance: the view stays, a dirty camera is rebuilt
    // 7 is a position that no target here would produce, so a view still at 7 proves that nothing
    // was followed.
    camera->SetViewX(7);
    camera->SetDirty(true);
    camera->Update();
    EXPECT_EQ(camera->GetViewX(), 7.0f);
    EXPECT_FALSE(camera->IsDirty());
    // 99999 is read as an object index, so the instance with that id must not be found.
    camera->SetTarget(99999);
    camera->Update();
    EXPECT_EQ(camera->GetViewX(), 7.0f);
    camera->SetTarget(100000);
    camera->Update();
    // 300 + 10 - 100 = 210: the target sits one border inside the right edge.
    EXPECT_EQ(camera->GetViewX(), 210.0f);

    asleep->instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    camera->SetTarget(3);
    camera->Update();
    // Active again, the instance at 900 is found through its object: 900 + 10 - 100 = 810.
    EXPECT_EQ(camera->GetViewX(), 810.0f);
}

TEST_F(CameraTest, ACameraWithAnUpdateScriptNeverFollows) {
    CurrentRoom(1000, 1000);
    CInstance* target = NewInstance(100001);
    target->x = target->y = 500;
    CCamera* camera = View(0, 0, 100, 100, 10);
    camera->SetTarget(100001);
    const RValue script = Number(0);
    // Any script set here switches following off; without it the view would move to 500 + 10 - 100
    // = 410.
    camera->SetUpdateScript(&script);
    // A recognisable value, to show that running the script leaves the surrounding event's state
    // as it was.
    CurrentEvent.objectIndex = 77;
    camera->Update();
    EXPECT_EQ(camera->GetViewX(), 0.0f);
    EXPECT_EQ(CurrentEvent.objectIndex, 77);  // restored after the script
    // The event state is global, so the 77 must not reach later cases.
    EventDispatch_ResetForTest();
}

TEST_F(CameraTest, ScriptValuesMustBeNumbersOrCallables) {
    CCamera* camera = View(0, 0, 100, 100);
    RValue text{};
    Value_InitString(&text, "scr_move");
    // The inner try checks the message and then throws again, so that EXPECT_THROW still sees the
    // exception.
    EXPECT_THROW(
        {
            try {
                camera->SetBeginScript(&text);
            } catch (const QBQVLException& e) {
                EXPECT_NE(std::string(e.what()).find("camera_set_begin_script :: invalid script reference"),
                          std::string::npos)
                    << e.what();
                throw;
            }
        },
        QBQVLException);
    Value_Destroy(&text);
    EXPECT_EQ(Value_GetInt32(&camera->GetBeginScript()), -1);  // the old value stays

    RValue method{};
    Value_InitUnset(&method);
    CScriptRef_Make(&method);
    camera->SetEndScript(&method);
    // Storing a method gives the camera a proxy object, while the stored value still refers to the
    // same method object.
    EXPECT_NE(camera->GetProxy(), nullptr);
    EXPECT_EQ(camera->GetEndScript().obj, method.obj);
    Value_Destroy(&method);
    const RValue index = Number(4);
    camera->SetUpdateScript(&index);
    EXPECT_EQ(Value_GetInt32(&camera->GetUpdateScript()), 4);

    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    RValue bad{};
    Value_InitString(&bad, "x");
    // The layer's setter keeps the same rule as the camera's: a string is refused and no script is
    // stored.
    EXPECT_THROW(Layer_SetScriptBegin(layer, &bad), QBQVLException);
    Value_Destroy(&bad);
    EXPECT_FALSE(Layer_HasScriptBegin(layer));
}

TEST_F(CameraTest, SlotsFillFromTheReservedStartAndTheTableDoubles) {
    CCameraManager& m = CameraManager();
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(m.CreateCamera()->GetID());
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // From one slot the table doubles to 2, 4 and 8 to hold five cameras.
    EXPECT_EQ(m.GetCapacity(), 8);
    m.ReserveLoadedSlots();  // the cameras read with the rooms keep their slots
    m.DestroyCamera(1);
    EXPECT_EQ(m.GetCamera(1), nullptr);
    // Slot 1 is free but lies below the reserved start of 5, so the new camera takes 5.
    EXPECT_EQ(m.CreateCamera()->GetID(), 5);
    EXPECT_EQ(m.IndexOf(3), 3);
    EXPECT_EQ(m.IndexOf(-1), -1);
    EXPECT_EQ(m.GetCamera(-1), nullptr);

    m.SetActiveCamera(3);
    EXPECT_EQ(m.GetActiveCamera(), m.GetCamera(3));
    m.DestroyCamera(3);
    // Destroying the active camera must also clear the active reference, or the getter would
    // return a dead camera.
    EXPECT_EQ(m.GetActiveCamera(), nullptr);
    EXPECT_EQ(m.SetActiveCamera(42), nullptr);
}

TEST_F(CameraTest, RoomsCloneTheirViewCamerasAndDropThemAtTheEnd) {
    CCameraManager& m = CameraManager();
    CCamera* definition = View(5, 6, 320, 240, 32, 4);
    definition->SetTarget(12);
    const RValue script = Number(9);
    definition->SetBeginScript(&script);
    CCamera* kept = View(0, 0, 10, 10);
    // The definition and the kept camera now lie in the reserved part, so the clones get slots
    // after them.
    m.ReserveLoadedSlots();

    CRoom* room = CurrentRoom(640, 480);
    CCamera* clone = m.CloneCamera(definition->GetID());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetID(), definition->GetID());
    EXPECT_TRUE(clone->IsRoomInstance());
    EXPECT_EQ(clone->GetViewWidth(), 320.0f);
    EXPECT_EQ(clone->GetBorderX(), 32.0f);
    EXPECT_EQ(clone->GetSpeedY(), 4.0f);
    EXPECT_EQ(clone->GetTarget(), 12);
    EXPECT_EQ(Value_GetInt32(&clone->GetBeginScript()), 9);
    // The clone has usable matrices at once, without an Update or Begin.
    EXPECT_EQ(clone->GetViewProjMat().m, definition->GetViewProjMat().m);
    EXPECT_EQ(m.CloneCamera(999), nullptr);
    CCamera* persistent = m.CloneCamera(definition->GetID());
    // This mark, not the slot or the view, is what lets a clone outlive EndRoom.
    persistent->SetPersistentRoom(true);

    room->views[0].cameraId = clone->GetID();
    room->views[3].cameraId = persistent->GetID();
    m.SetDefaultCameraId(kept->GetID());
    m.StartRoom();
    EXPECT_NE(m.GetScriptInstance(), nullptr);
    // Slot 0 is the default camera and slot n + 1 belongs to the room's view n, so views 0 and 3
    // appear in slots 1 and 4.
    EXPECT_EQ(m.GetViewSlot(0), kept);
    EXPECT_EQ(m.GetViewSlot(1), clone);
    EXPECT_EQ(m.GetViewSlot(4), persistent);
    EXPECT_EQ(m.GetViewSlot(2), nullptr);

    // Taken now, because EndRoom destroys the clone and the pointer dangles afterwards.
    const int32_t cloneId = clone->GetID();
    m.EndRoom();
    EXPECT_EQ(m.GetScriptInstance(), nullptr);
    EXPECT_EQ(m.GetCamera(cloneId), nullptr);
    EXPECT_NE(m.GetCamera(persistent->GetID()), nullptr);
    EXPECT_NE(m.GetCamera(definition->GetID()), nullptr);
    // The camera for view 3 survives, yet the view slots are emptied all the same.
    EXPECT_EQ(m.GetViewSlot(4), nullptr);
}

TEST_F(CameraTest, TheSavedCameraTableComesBackSlotForSlot) {
    CCameraManager& m = CameraManager();
    CCamera* a = View(1, 2, 300, 200, 8, 3);
    a->SetTarget(100004);
    a->SetViewAngle(30);
    // The flag is part of the saved state: it must come back set, beside the matrix as it stood
    // when saved.
    a->SetDirty(true);
    RValue method{};
    Value_InitUnset(&method);
    CScriptRef_Make(&method);
    a->SetUpdateScript(&method);
    Value_Destroy(&method);
    const RValue script = Number(6);
    a->SetEndScript(&script);
    m.CreateCamera();
    CCamera* c = View(50, 60, 70, 80);
    m.DestroyCamera(1);  // a hole in the table
    // Three cameras have grown the table to 4. The load must bring back the hole and this
    // capacity, not a packed table of two.
    const int32_t capacity = m.GetCapacity();
    // A copy, since DestroyAll below destroys the camera it comes from.
    const Matrix4 view = a->GetViewMat();

    std::unique_ptr<IBuffer> buffer = Buffer_Make(16, BUFFER_GROW, 1);
    ASSERT_TRUE(m.Serialise(buffer.get()));
    // Read before DestroyAll, after which c no longer points to a camera.
    const int32_t cId = c->GetID();
    m.DestroyAll();
    // It occupies slot 0, where the first saved camera belongs, so the load has to replace it and
    // not add to it.
    m.CreateCamera();  // replaced by the load
    buffer->Seek(0, 0);
    ASSERT_TRUE(m.Deserialise(buffer.get()));

    EXPECT_EQ(m.GetCapacity(), capacity);
    EXPECT_EQ(m.GetCamera(1), nullptr);
    const CCamera* back = m.GetCamera(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetViewWidth(), 300.0f);
    EXPECT_EQ(back->GetBorderY(), 8.0f);
    EXPECT_EQ(back->GetViewAngle(), 30.0f);
    EXPECT_EQ(back->GetTarget(), 100004);
    EXPECT_TRUE(back->IsDirty());
    EXPECT_EQ(back->GetViewMat().m, view.m);
    EXPECT_EQ(Value_GetInt32(&back->GetUpdateScript()), -1);  // a method comes back as none
    EXPECT_EQ(Value_GetInt32(&back->GetEndScript()), 6);
    ASSERT_NE(m.GetCamera(cId), nullptr);
    EXPECT_EQ(m.GetCamera(cId)->GetViewX(), 50.0f);

    // A damaged table is refused and leaves no camera behind.
    for (int32_t cut : {0, 4, 20, 100}) {
        SCOPED_TRACE(cut);
        std::unique_ptr<IBuffer> part = Buffer_Make(cut, BUFFER_FIXED, 1);
        part->WriteBytes(buffer->data, 1, cut);
        part->Seek(0, 0);
        EXPECT_FALSE(m.Deserialise(part.get()));
        EXPECT_EQ(m.GetCamera(0), nullptr);
        EXPECT_EQ(m.GetCamera(cId), nullptr);
    }
    std::unique_ptr<IBuffer> huge = Buffer_Make(16, BUFFER_GROW, 1);
    // A count of 1,073,741,824 with no cameras behind it must be refused, not used to size the
    // table.
    RValue count = Number(1 << 30);
    huge->Write(BUFFER_S32, &count);
    huge->Seek(0, 0);
    EXPECT_FALSE(m.Deserialise(huge.get()));
}

TEST_F(CameraTest, ACameraAtTheHighestSavedIdSavesAgainAfterLoading) {
    // Loading grows the table past the highest id; saving again must still give a count that
    // loading accepts, however often the round trip is made.
    CCameraManager& m = CameraManager();
    auto camera = std::make_unique<CCamera>();
    camera->Reset();
    // The id is set by hand to match the slot, since InsertCamera is given the slot separately and
    // takes over ownership.
    camera->SetID(65535);
    m.InsertCamera(std::move(camera), 65535);
    // The second round saves the table that the first load has grown, which is where a count taken
    // from the capacity would become too large.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<IBuffer> buffer = Buffer_Make(16, BUFFER_GROW, 1);
        ASSERT_TRUE(m.Serialise(buffer.get()));
        buffer->Seek(0, 0);
        ASSERT_TRUE(m.Deserialise(buffer.get()));
        ASSERT_NE(m.GetCamera(65535), nullptr);
    }
}

}  // namespace

}  // namespace camera_test
