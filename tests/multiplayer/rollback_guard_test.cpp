// The rollback guard over managed instances: while it is raised, creating an instance of a
// managed object (by depth or on a layer), destroying one and changing its object raise their
// script errors and change nothing; unmanaged objects are not concerned, nested phases keep the guard, and
// once it is lowered managed instances come and go again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_instance.h"
#include "object/instance_commands.h"
#include "rollback_game_support.h"
#include "room/layer.h"

namespace rollback_guard_test {

namespace {

using rbgame::RollbackGameTest;

constexpr int32_t kManaged = 0;  // the fixture's managed object
constexpr int32_t kPlain = 5;

// Adds an unmanaged object and an instance layer to the base fixture's world, so a test can put
// managed and plain instances in one room and compare how the guard treats them.
class RollbackGuardTest : public RollbackGameTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because Layer_Create below works on room_, which this
        // class does not set up itself.
        RollbackGameTest::SetUp();
        worldtest::MakeObject(kPlain);
        worldtest::Link();
        layer_ = Layer_Create(room_.get(), 0, "Instances");
    }
    // The message of the error a call raised, or "".
    template <class Call>
    static std::string ErrorOf(Call call) {
        // Script errors arrive as QBQVLException, and other exception types pass through and fail
        // the test. An empty result therefore means the call finished without a script error.
        try {
            call();
        } catch (const QBQVLException& e) {
            return e.message();
        }
        return "";
    }
    int32_t Count() const {
        int32_t n = 0;
        // Instances already flagged as deleted but still linked in the active list are skipped, so
        // the count drops as soon as the flag is set.
        for (CInstance* in = room_->activeList.first; in != nullptr; in = in->next)
            n += (in->instanceFlags & INSTANCE_FLAG_DELETED) == 0;
        return n;
    }

    CLayer* layer_ = nullptr;
};

// The create and change texts are prefixes: the reason given to Rollback_SetErrorText is appended
// to them, so their trailing space matters. The destroy text is the whole message and carries no
// reason.
const char* const kCreateRefused =
    "Unable to create managed object during draw or destroy event and before the rollback start event. ";
const char* const kDestroyRefused =
    "Unable to destroy managed object during draw or destroy event and before the rollback start event.";
const char* const kChangeRefused = "Unable to change managed object: ";

// instance_change(object, perform) called on self.
void ChangeInto(CInstance* self, int32_t object, bool perform) {
    RValue args[2] = {};
    Value_InitReal(&args[0], object);
    Value_InitReal(&args[1], perform ? 1 : 0);
    RValue result{};
    F_InstanceChange(&result, self, self, 2, args);
}

TEST_F(RollbackGuardTest, RaisedGuardRefusesManagedCreationAndDestruction) {
    CInstance* managed = Managed(10);
    CInstance* plain = worldtest::MakeInstance(kPlain, 20);
    // Baseline for the refused calls. Each of them must leave this count as it is.
    const int32_t before = Count();
    {
        // The guard lasts as long as this block, and the checks after the closing brace depend on
        // it being lowered there.
        RollbackReadOnlyScope guard;
        Rollback_SetErrorText("Managed object can't be changed during the draw event");
        struct Case {
            const char* what;
            std::function<void()> call;
            std::string error;
        };
        const std::string reason = "Managed object can't be changed during the draw event";
        // Destruction is tried by instance id, by self with -1, and by object index, so a guard
        // placed on one route alone would not pass. The cases share one managed instance, which
        // works because each refusal leaves it alive for the next.
        const Case cases[] = {
            {"create by depth", [] { Instance_CreateDepth(kManaged, 0, 0, 0, nullptr, nullptr); },
             kCreateRefused + reason},
            {"create on a layer", [this] { Instance_CreateLayer(kManaged, 0, 0, layer_->id, nullptr, nullptr); },
             kCreateRefused + reason},
            {"destroy by id", [managed] { Instance_Destroy(nullptr, nullptr, managed->id, true, false); },
             kDestroyRefused},
            {"destroy self", [managed] { Instance_Destroy(managed, managed, -1, false, false); }, kDestroyRefused},
            {"destroy every instance of the object", [] { Instance_Destroy(nullptr, nullptr, kManaged, true, false); },
             kDestroyRefused},
            {"change the object", [managed] { ChangeInto(managed, kPlain, true); }, kChangeRefused + reason},
        };
        // State is checked after each call rather than once at the end, so a call that raises its
        // error but still changes something is reported under its own name.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(ErrorOf(c.call), c.error);
            EXPECT_EQ(Count(), before);
            EXPECT_EQ(managed->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
            EXPECT_EQ(managed->objectIndex, kManaged);
        }
        // Unmanaged objects are not guarded.
        EXPECT_EQ(ErrorOf([] { Instance_CreateDepth(kPlain, 0, 0, 0, nullptr, nullptr); }), "");
        EXPECT_EQ(ErrorOf([plain] { Instance_Destroy(nullptr, nullptr, plain->id, true, false); }), "");
        // The flag shows that the plain instance really was destroyed under the raised guard, and
        // not just left alone without an error.
        EXPECT_NE(plain->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
    }
    // The reason text is set apart from the scope object, so it is cleared apart from it too.
    Rollback_SetErrorText(nullptr);
    // The guard lowered: managed instances come and go.
    CInstance* made = nullptr;
    EXPECT_EQ(ErrorOf([&made] { made = Instance_CreateDepth(kManaged, 0, 0, 0, nullptr, nullptr); }), "");
    // Fatal on null, because the lines below dereference made.
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->instanceFlags & INSTANCE_FLAG_MANAGED, 0u);
    EXPECT_EQ(ErrorOf([made] { ChangeInto(made, kPlain, false); }), "");
    EXPECT_EQ(made->objectIndex, kPlain);
    EXPECT_EQ(ErrorOf([managed] { Instance_Destroy(nullptr, nullptr, managed->id, true, false); }), "");
    EXPECT_NE(managed->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
}

TEST_F(RollbackGuardTest, NestedPhasesKeepTheGuardUntilTheOuterEnds) {
    CInstance* managed = Managed(10);
    {
        RollbackReadOnlyScope outer;
        {
            RollbackReadOnlyScope inner;
        }
        // The inner scope has already ended here. If the guard were a plain on/off flag, the inner
        // destructor would have lowered it and this destroy would go through.
        EXPECT_EQ(ErrorOf([managed] { Instance_Destroy(nullptr, nullptr, managed->id, true, false); }),
                  kDestroyRefused);
    }
    // The same instance and the same call as above: the refusal left it alive, so it can now be
    // destroyed.
    EXPECT_EQ(ErrorOf([managed] { Instance_Destroy(nullptr, nullptr, managed->id, true, false); }), "");
}

}  // namespace

}  // namespace rollback_guard_test
