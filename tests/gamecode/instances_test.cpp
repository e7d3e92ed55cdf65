// Script assets lib_shortcuts (del, alert, alert_async) and lib_instances_and_events (the
// queries): on instances of two objects registered as a room's creation would.
#include <string>
#include <vector>

#include "game_test_support.h"
#include "host/dialog.h"
#include "io/dialogs.h"
#include "networking/async_event.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"

namespace instances_test {

namespace {

constexpr int32_t kObjEnemy = 0;
constexpr int32_t kObjDoor = 1;

class InstancesTest : public gametest::GameTest {
protected:
    void SetUp() override {
        gametest::GameTest::SetUp();
        if (HasFatalFailure()) return;
        insttest::MakeObject(kObjEnemy);
        insttest::MakeObject(kObjDoor);
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        for (int32_t id : {100001, 100002, 100003}) enemies_.push_back(NewInstance(id, kObjEnemy));
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameTest::TearDown();
    }
    CInstance* NewInstance(int32_t id, int32_t objectIndex) {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        Instance_Register(instance);
        room_->AddInstance(instance);
        return instance;
    }
    static bool Exists(double target) {
        Local out;
        CallBuiltin("instance_exists", out, target);
        return out.Truthy();
    }
    std::unique_ptr<CRoom> room_;
    std::vector<CInstance*> enemies_;
};

// The predicate of the filters: true for the instance with id 100002.
RValue* qvl_Script_test_is_second(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_test_is_second", self, other, result, argc, args, 1);
    Value_SetBool(result, Value_EqualsInt(&f.arg(0), 100002));  // an instance equals its id
    return result;
}

TEST_F(InstancesTest, AnyExists) {
    Local out;
    Call(qvl_Script_instance_any_exists, out);
    EXPECT_FALSE(out.Truthy());
    Call(qvl_Script_instance_any_exists, out, static_cast<double>(kObjDoor), 100002.0);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
    EXPECT_TRUE(out.Truthy());
    Call(qvl_Script_instance_any_exists, out, static_cast<double>(kObjDoor), 100009.0);
    EXPECT_FALSE(out.Truthy());
}

TEST_F(InstancesTest, GetAllAndTheFilters) {
    Local all, none, predicate, count, kept;
    Call(qvl_Script_instance_get_all, all, static_cast<double>(kObjEnemy));
    ASSERT_EQ(Value_Kind(&all.v), VALUE_ARRAY);
    EXPECT_EQ(all.v.arr->length, 3);
    Call(qvl_Script_instance_get_all, none, static_cast<double>(kObjDoor));
    ASSERT_EQ(Value_Kind(&none.v), VALUE_ARRAY);
    EXPECT_EQ(none.v.arr->length, 0);

    MakeMethod(&predicate.v, qvl_Script_test_is_second, nullptr);
    Call(qvl_Script_instance_number_if, count, static_cast<double>(kObjEnemy), predicate);
    EXPECT_EQ(count.Real(), 1);
    // The opposite selection: the two the predicate is false for.
    Call(qvl_Script_instance_get_if, kept, static_cast<double>(kObjEnemy), predicate);
    ASSERT_EQ(Value_Kind(&kept.v), VALUE_ARRAY);
    EXPECT_EQ(kept.v.arr->length, 2);
}

TEST_F(InstancesTest, DelDestroysTheTargetOrTheCaller) {
    Local out;
    Call(qvl_Script_del, out, 100001.0, false);
    EXPECT_FALSE(Exists(100001));
    EXPECT_TRUE(Exists(100002));
    // No target: the calling instance.
    qvl_Script_del(enemies_[2], enemies_[2], &out.v, 0, nullptr);
    EXPECT_FALSE(Exists(100003));
    EXPECT_TRUE(Exists(100002));
}

// alert and alert_async hand every argument to the message built-ins: the box shows the first
// argument's text (a number as its text, nothing when there is none); the modal one has been
// answered when alert returns, the other waits in the dialog queue, and neither gives a result.
TEST_F(InstancesTest, AlertsShowTheirFirstArgumentInAMessageBox) {
    std::vector<HostDialogRequest> shown;
    HostDialog_SetScript([&shown](const HostDialogRequest& request) {
        shown.push_back(request);
        HostDialogAnswer answer;
        answer.confirmed = true;
        return answer;
    });
    Local out(7.0);
    Call(qvl_Script_alert, out, "Saved", 3.0);
    Call(qvl_Script_alert, out, 12.0);
    Call(qvl_Script_alert, out);
    ASSERT_EQ(shown.size(), 3u);
    const char* texts[] = {"Saved", "12", ""};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].kind, HostDialogKind::Message) << i;
        EXPECT_EQ(shown[i].prompt, texts[i]) << i;
    }
    EXPECT_TRUE(IsUndefined(out.v));
    EXPECT_EQ(Dialog_QueueLength(), 0) << "the modal boxes are closed";

    Local id(7.0);
    Call(qvl_Script_alert_async, id, "Later", "ignored");
    EXPECT_TRUE(IsUndefined(id.v)) << "the dialog id is dropped";
    EXPECT_EQ(Dialog_QueueLength(), 1);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3].prompt, "Later");
    HttpRequest_ForgetAll();
    HostDialog_SetScript({});
}

}  // namespace

}  // namespace instances_test
