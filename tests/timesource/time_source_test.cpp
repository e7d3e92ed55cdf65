// The time-source trees: roots and ids, counting in frames and in real or game time, expiry,
// repetitions, state changes through the tree, configuration checks, and callbacks that
// change the trees while they are updated.
#include "timesource/time_source.h"

#include <gtest/gtest.h>

#include "code/array.h"
#include "code/global_struct.h"
#include "timesource/time_source_ids.h"
#include "timesource/time_source_test_support.h"

namespace time_source_test {

namespace {

using tstest::Callback;
using tstest::Calls;
using tstest::ConsoleOf;
using tstest::CountCalls;
using tstest::ErrorOf;
using tstest::OnCall;
using tstest::Step;
using tstest::TimeSourceTest;

// The steps (from 1) at which callback tag fired during n steps of the given times.
std::vector<int> FiringSteps(int tag, int n, int64_t real, int64_t game) {
    std::vector<int> steps;
    for (int i = 1; i <= n; ++i) {
        const int before = CountCalls(tag);
        Step(real, game);
        if (CountCalls(tag) > before) steps.push_back(i);
    }
    return steps;
}

TEST_F(TimeSourceTest, RootsTakeTheirIdsAndScriptSourcesCountOnFromThreeWithoutReuse) {
    ASSERT_NE(TimeSource_GlobalRoot(), nullptr);
    EXPECT_EQ(TimeSource_GlobalRoot()->id, 0);
    EXPECT_EQ(TimeSource_GameRoot()->id, 1);
    EXPECT_EQ(TimeSource_CallLaterRoot()->id, 2);
    EXPECT_EQ(TimeSource_GameRoot()->state, TIME_SOURCE_ACTIVE);
    // Root 2 is searched only by call_cancel.
    EXPECT_EQ(TimeSource_Find(2), nullptr);
    EXPECT_EQ(TimeSource_Find(1), TimeSource_GameRoot());

    Callback<1> f;
    CConfigurableTimeSource* a = TimeSource_GlobalRoot()->CreateChild(1, 0, &f.v, nullptr, 1, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 3);
    EXPECT_EQ(a->state, TIME_SOURCE_INITIAL);
    EXPECT_EQ(a->GetParent(), TimeSource_GlobalRoot());
    TimeSource_GlobalRoot()->DestroyChild(a);
    CConfigurableTimeSource* b = TimeSource_GameRoot()->CreateChild(1, 0, &f.v, nullptr, 1, 1);
    CConfigurableTimeSource* c = b->CreateChild(1, 0, &f.v, nullptr, 1, 1);
    EXPECT_EQ(b->id, 4);
    EXPECT_EQ(c->id, 5);
    EXPECT_EQ(TimeSource_Find(5), c);
    EXPECT_EQ(TimeSource_Count(), 2);
    // A new run starts the ids again at 3.
    TimeSource_InitRoots();
    EXPECT_EQ(TimeSource_Count(), 0);
    EXPECT_EQ(TimeSource_GlobalRoot()->CreateChild(1, 0, &f.v, nullptr, 1, 1)->id, 3);
}

TEST_F(TimeSourceTest, RunningOutOfIdsRefusesCreationInsteadOfReusingOne) {
    Callback<1> f;
    TimeSourceIds_SetForTest(INT32_MAX - 1);
    CConfigurableTimeSource* last = TimeSource_GlobalRoot()->CreateChild(1, 1, &f.v, nullptr, 1, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->id, INT32_MAX - 1);
    EXPECT_TRUE(TimeSource_IdsExhausted());
    EXPECT_EQ(TimeSource_GlobalRoot()->CreateChild(1, 1, &f.v, nullptr, 1, 1), nullptr);
    EXPECT_EQ(TimeSource_CallLaterRoot()->CreateCallLater(1, 1, &f.v, false), nullptr);
    EXPECT_EQ(TimeSource_Count(), 1);
}

TEST_F(TimeSourceTest, FrameSourcesCountOneStepWhateverTheTimePassed) {
    struct Case {
        double period;
        const char* warning;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {1, "", {1, 2, 3, 4, 5, 6}},
        {2.5,
         "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n",
         {2, 4, 6}},
        {0,
         "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n",
         {1, 2, 3, 4, 5, 6}},
        {3, "", {3, 6}},
    };
    Callback<7> f;
    for (const Case& c : cases) {
        TimeSource_InitRoots();
        Calls().clear();
        CConfigurableTimeSource* s = nullptr;
        const std::string printed = ConsoleOf([&] {
            s = TimeSource_GameRoot()->CreateChild(c.period, TIME_SOURCE_FRAMES, &f.v, nullptr, -1, 0);
        });
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(printed, c.warning) << c.period;
        s->Start();
        // Wildly different real and game times: a frame source only counts steps.
        EXPECT_EQ(FiringSteps(7, 6, 5'000'000, 1), c.steps) << c.period;
    }
}

TEST_F(TimeSourceTest, SecondsSourcesCountTheirRootsClock) {
    Callback<1> real;
    Callback<2> game;
    Callback<3> later;
    TimeSource_GlobalRoot()->CreateChild(0.05, TIME_SOURCE_SECONDS, &real.v, nullptr, -1, 1)->Start();
    TimeSource_GameRoot()->CreateChild(0.05, TIME_SOURCE_SECONDS, &game.v, nullptr, -1, 1)->Start();
    TimeSource_CallLaterRoot()->CreateCallLater(0.05, TIME_SOURCE_SECONDS, &later.v, true);
    // Real time 25 ms a frame, game time 10 ms a step.
    for (int i = 0; i < 10; ++i) Step(25'000, 10'000);
    EXPECT_EQ(CountCalls(1), 5);
    EXPECT_EQ(CountCalls(2), 2);
    EXPECT_EQ(CountCalls(3), 5);
    // Real time added over several frames before a step is passed down together.
    TimeSource_AddRootTime(30'000);
    TimeSource_AddRootTime(30'000);
    TimeSource_StepWithDelta(0);
    EXPECT_EQ(CountCalls(1), 6);
    EXPECT_EQ(CountCalls(2), 2);
}

TEST_F(TimeSourceTest, ExpiryAfterFiresOnceThePeriodIsCountedAndCarriesTheOvershoot) {
    Callback<1> f;
    CConfigurableTimeSource* s =
        TimeSource_GlobalRoot()->CreateChild(1, TIME_SOURCE_SECONDS, &f.v, nullptr, -1, 1);
    s->Start();
    // 60 steps a second: 59 x 16,667 falls just short of a second, 60 passes it by 20.
    EXPECT_EQ(FiringSteps(1, 120, 16'667, 0), (std::vector<int>{60, 120}));
    EXPECT_EQ(s->elapsed, 40);
}

TEST_F(TimeSourceTest, ExpiryNearestFiresAtTheTickNearestThePeriodsEnd) {
    struct Case {
        int32_t expiry;
        int32_t units;
        std::vector<int> steps;
        int64_t elapsedAfter;  // after the last step
    };
    // 300 ms steps, a one-second period: after 3 steps 100 ms are left, less than half a step.
    const Case cases[] = {
        {TIME_SOURCE_EXPIRE_NEAREST, TIME_SOURCE_SECONDS, {3, 7}, 400'000},
        {TIME_SOURCE_EXPIRE_AFTER, TIME_SOURCE_SECONDS, {4, 7}, 400'000},
    };
    Callback<1> f;
    for (const Case& c : cases) {
        TimeSource_InitRoots();
        Calls().clear();
        CConfigurableTimeSource* s =
            TimeSource_GlobalRoot()->CreateChild(1, c.units, &f.v, nullptr, -1, c.expiry);
        s->Start();
        std::vector<int> steps;
        for (int i = 1; i <= 8; ++i) {
            const int before = CountCalls(1);
            Step(300'000, 0);
            if (CountCalls(1) > before) steps.push_back(i);
            // The early firing leaves the shortfall as a negative count.
            if (c.expiry == TIME_SOURCE_EXPIRE_NEAREST && i == 3) {
                EXPECT_EQ(s->elapsed, -100'000);
            }
        }
        EXPECT_EQ(steps, c.steps) << c.expiry;
        EXPECT_EQ(s->elapsed, c.elapsedAfter) << c.expiry;
    }
    // A remaining time of exactly half a step is not nearer to this tick: no early firing.
    TimeSource_InitRoots();
    Calls().clear();
    CConfigurableTimeSource* half = TimeSource_GlobalRoot()->CreateChild(1, 0, &f.v, nullptr, 1, 0);
    half->Start();
    Step(400'000, 0);
    Step(400'000, 0);
    EXPECT_EQ(CountCalls(1), 0);
    Step(400'000, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(half->state, TIME_SOURCE_STOPPED);
    // Frame sources never fire early.
    CConfigurableTimeSource* frames = TimeSource_GlobalRoot()->CreateChild(2, 1, &f.v, nullptr, 1, 0);
    frames->Start();
    Step(1, 0);
    EXPECT_EQ(CountCalls(1), 1);
    Step(1, 0);
    EXPECT_EQ(CountCalls(1), 2);
}

TEST_F(TimeSourceTest, RepetitionsRunOutStopTheSourceAndAStartReloadsThem) {
    Callback<1> f;
    CConfigurableTimeSource* s =
        TimeSource_GameRoot()->CreateChild(1, TIME_SOURCE_FRAMES, &f.v, nullptr, 3, 1);
    s->Start();
    for (int i = 0; i < 6; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 3);
    EXPECT_EQ(s->state, TIME_SOURCE_STOPPED);
    EXPECT_EQ(s->repsRemaining, 0);
    EXPECT_EQ(s->repsCompleted, 3);
    EXPECT_EQ(s->elapsed, s->period);
    // A finished source keeps its state on Stop.
    s->Stop();
    EXPECT_EQ(s->elapsed, s->period);
    s->Start();
    EXPECT_EQ(s->repsRemaining, 3);
    for (int i = 0; i < 6; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 6);
    EXPECT_EQ(s->repsCompleted, 6);

    // -1 repeats for ever; a source stopped early goes on with what was left.
    Callback<2> g;
    CConfigurableTimeSource* forever = TimeSource_GameRoot()->CreateChild(1, 1, &g.v, nullptr, -1, 1);
    CConfigurableTimeSource* early = TimeSource_GameRoot()->CreateChild(1, 1, &f.v, nullptr, 3, 1);
    forever->Start();
    early->Start();
    Step(0, 0);
    early->Stop();
    EXPECT_EQ(early->state, TIME_SOURCE_STOPPED);
    EXPECT_EQ(early->elapsed, 0);
    for (int i = 0; i < 50; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(2), 51);
    EXPECT_EQ(forever->repsRemaining, -1);
    EXPECT_EQ(early->repsRemaining, 2);
    early->Start();
    for (int i = 0; i < 5; ++i) Step(0, 0);
    EXPECT_EQ(early->repsCompleted, 3);
}

TEST_F(TimeSourceTest, StateChangesSpreadThroughTheTree) {
    Callback<1> f;
    CConfigurableTimeSource* parent = TimeSource_GameRoot()->CreateChild(1, 1, &f.v, nullptr, -1, 1);
    CConfigurableTimeSource* child = parent->CreateChild(1, 1, &f.v, nullptr, -1, 1);
    CConfigurableTimeSource* grandchild = child->CreateChild(1, 1, &f.v, nullptr, -1, 1);
    parent->Start();
    EXPECT_EQ(grandchild->state, TIME_SOURCE_ACTIVE);
    // A stopped child is not resumed with its parent.
    child->Stop();
    EXPECT_EQ(grandchild->state, TIME_SOURCE_STOPPED);
    grandchild->Start();
    parent->Pause();
    EXPECT_EQ(parent->state, TIME_SOURCE_PAUSED);
    EXPECT_EQ(child->state, TIME_SOURCE_STOPPED);
    EXPECT_EQ(grandchild->state, TIME_SOURCE_PAUSED);
    // Paused sources do not count.
    for (int i = 0; i < 3; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 0);
    parent->Resume();
    EXPECT_EQ(parent->state, TIME_SOURCE_ACTIVE);
    EXPECT_EQ(child->state, TIME_SOURCE_STOPPED);
    EXPECT_EQ(grandchild->state, TIME_SOURCE_ACTIVE);
    // Children tick whatever their parent's state: the grandchild counts under a stopped child.
    Step(0, 0);
    EXPECT_EQ(CountCalls(1), 2);
    parent->Reset();
    EXPECT_EQ(parent->state, TIME_SOURCE_INITIAL);
    EXPECT_EQ(child->state, TIME_SOURCE_INITIAL);
    EXPECT_EQ(grandchild->state, TIME_SOURCE_INITIAL);
    EXPECT_EQ(parent->repsCompleted, 0);
    // Pausing the game root pauses everything under it.
    parent->Start();
    TimeSource_GameRoot()->Pause();
    EXPECT_EQ(TimeSource_GameRoot()->state, TIME_SOURCE_PAUSED);
    EXPECT_EQ(grandchild->state, TIME_SOURCE_PAUSED);
}

TEST_F(TimeSourceTest, ConfigurationErrorsRaiseTheirMessagesAndLeaveNothingBehind) {
    Callback<1> f;
    RValue number{};
    Value_InitReal(&number, 5);
    RValue text{};
    Value_InitString(&text, "x");
    struct Case {
        int32_t units;
        const RValue* callback;
        const RValue* args;
        int64_t reps;
        int32_t expiry;
        const char* message;
    };
    const Case cases[] = {
        {2, &f.v, nullptr, 1, 1, "Illegal time source unit type: 2"},
        {-1, &f.v, nullptr, 1, 1, "Illegal time source unit type: -1"},
        {0, &text, nullptr, 1, 1, "Time source callback must be a method or function"},
        {0, &f.v, &number, 1, 1, "Time source callback arguments must be an array"},
        {0, &f.v, nullptr, 0, 1, "Illegal time source repetition value: 0"},
        {0, &f.v, nullptr, -2, 1, "Illegal time source repetition value: -2"},
        {0, &f.v, nullptr, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        const std::string message = ErrorOf(
            [&] { TimeSource_GlobalRoot()->CreateChild(1, c.units, c.callback, c.args, c.reps, c.expiry); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(TimeSource_Count(), 0) << c.message;
    }
    // Errors that return (trapped) refuse the source too; invalid units also explain the period.
    Error_SetTrapped(true);
    std::string printed = ConsoleOf(
        [&] { EXPECT_EQ(TimeSource_GlobalRoot()->CreateChild(1, 7, &f.v, nullptr, 1, 1), nullptr); });
    Error_SetTrapped(false);
    EXPECT_EQ(printed, "Error: Time source units were invalid and so the period could not be validated.\n");
    EXPECT_EQ(TimeSource_Count(), 0);

    // A failed reconfiguration leaves the source as it was.
    CConfigurableTimeSource* s = TimeSource_GlobalRoot()->CreateChild(2, 1, &f.v, nullptr, 4, 1);
    s->Start();
    ErrorOf([&] { s->Configure(9, 1, &f.v, nullptr, 1, 5); });
    EXPECT_EQ(s->period, 2);
    EXPECT_EQ(s->reps, 4);
    EXPECT_EQ(s->state, TIME_SOURCE_ACTIVE);
    Value_Destroy(&text);
}

TEST_F(TimeSourceTest, PeriodsAreClippedAndConvertedToWholeUnits) {
    Callback<1> f;
    struct Case {
        double period;
        int32_t units;
        int64_t stored;
        bool warns;
    };
    const Case cases[] = {
        {1.5, TIME_SOURCE_SECONDS, 1'500'000, false},
        {0.0000005, TIME_SOURCE_SECONDS, 1, true},
        {-3, TIME_SOURCE_SECONDS, 1, true},
        {std::numeric_limits<double>::quiet_NaN(), TIME_SOURCE_SECONDS, 1, true},
        {std::numeric_limits<double>::quiet_NaN(), TIME_SOURCE_FRAMES, 1, true},
        {1e300, TIME_SOURCE_SECONDS, INT64_C(9223372036854774784), false},
        {std::numeric_limits<double>::infinity(), TIME_SOURCE_FRAMES, INT64_C(9223372036854774784), false},
        {9.2e18, TIME_SOURCE_FRAMES, INT64_C(9200000000000000000), false},
        {7.9, TIME_SOURCE_FRAMES, 7, true},
    };
    for (const Case& c : cases) {
        CConfigurableTimeSource* s = nullptr;
        const std::string printed = ConsoleOf(
            [&] { s = TimeSource_GlobalRoot()->CreateChild(c.period, c.units, &f.v, nullptr, 1, 1); });
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->period, c.stored) << c.period;
        EXPECT_EQ(!printed.empty(), c.warns) << c.period << printed;
    }
    EXPECT_EQ(ConsoleOf([&] { TimeSource_GlobalRoot()->CreateChild(1e-7, 0, &f.v, nullptr, 1, 1); }),
              "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
}

TEST_F(TimeSourceTest, CallbacksRunWithTheGlobalStructAndTheirPrivateArguments) {
    QBObjectBase* global = GlobalStruct_Get() != nullptr ? GlobalStruct_Get() : GlobalStruct_Create(4, 4);
    Callback<1> f;
    RValue args{};
    args.kind = VALUE_ARRAY;
    args.arr = Array_Create();
    ASSERT_TRUE(Array_Grow(args.arr, 2));
    Value_InitReal(&args.arr->elements[0], 10);
    Value_InitReal(&args.arr->elements[1], 20);
    CConfigurableTimeSource* s = TimeSource_GlobalRoot()->CreateChild(1, 1, &f.v, &args, 2, 1);
    EXPECT_EQ(s->argCount, 2);
    // The source keeps its own copy: later writes to the script's array do not reach it.
    Value_SetReal(&args.arr->elements[0], 99);
    s->Start();
    Step(0, 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, global);
    EXPECT_EQ(Calls()[0].reals, (std::vector<double>{10, 20}));
    // Reconfiguring from inside the callback replaces callback and arguments safely.
    Callback<2> g;
    OnCall() = [&](int tag) {
        if (tag == 1) s->Configure(1, 1, &g.v, nullptr, 1, 1);
    };
    Step(0, 0);
    EXPECT_EQ(CountCalls(1), 2);
    EXPECT_EQ(s->argCount, 0);
    EXPECT_EQ(s->state, TIME_SOURCE_INITIAL);
    Value_Destroy(&args);
}

TEST_F(TimeSourceTest, MarkedSourcesAreRemovedByTheirParentsUpdateAndFireNoMore) {
    Callback<1> f;
    CConfigurableTimeSource* a = TimeSource_GlobalRoot()->CreateChild(1, 1, &f.v, nullptr, -1, 1);
    CConfigurableTimeSource* b = a->CreateChild(1, 1, &f.v, nullptr, -1, 1);
    a->Start();
    // The source marks its own tree from its callback: the callback ends normally, then the
    // same update removes the tree.
    OnCall() = [&](int) { a->MarkForRemoval(true); };
    Step(0, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(TimeSource_Count(), 0);
    (void)b;
}

TEST_F(TimeSourceTest, ASourceMadeDuringTheUpdateWaitsForTheNextStepWhenItsListWasCopied) {
    // The new source is due at once; under root 0 (being updated) it waits a step, under
    // root 1 (updated after root 0) it fires in the same step.
    struct Case {
        int rootId;
        int firesInStep;
    };
    const Case cases[] = {{0, 2}, {1, 1}};
    Callback<1> maker;
    Callback<2> made;
    for (const Case& c : cases) {
        TimeSource_InitRoots();
        Calls().clear();
        TimeSource_GlobalRoot()->CreateChild(1, 1, &maker.v, nullptr, 1, 1)->Start();
        OnCall() = [&](int tag) {
            if (tag != 1) return;
            CTimeSource* root = c.rootId == 0 ? TimeSource_GlobalRoot() : TimeSource_GameRoot();
            CConfigurableTimeSource* fresh = root->CreateChild(5, 1, &made.v, nullptr, 1, 1);
            fresh->Start();
            fresh->elapsed = fresh->period;
        };
        Step(0, 0);
        EXPECT_EQ(CountCalls(2), c.firesInStep == 1 ? 1 : 0) << c.rootId;
        Step(0, 0);
        EXPECT_EQ(CountCalls(2), 1) << c.rootId;
    }
}

TEST_F(TimeSourceTest, ACallbackDestroyingASiblingSkipsItEvenWhenANewSourceTakesItsPlace) {
    Callback<1> first;
    Callback<2> second;
    Callback<3> replacement;
    CTimeSource* root = TimeSource_GlobalRoot();
    root->CreateChild(1, 1, &first.v, nullptr, -1, 1)->Start();
    CConfigurableTimeSource* sibling = root->CreateChild(1, 1, &second.v, nullptr, -1, 1);
    sibling->Start();
    OnCall() = [&](int tag) {
        if (tag != 1 || sibling == nullptr) return;
        root->DestroyChild(sibling);
        sibling = nullptr;
        // Quite possibly at the destroyed one's address; it is new and must wait a step.
        CConfigurableTimeSource* fresh = root->CreateChild(1, 1, &replacement.v, nullptr, -1, 1);
        fresh->Start();
        fresh->elapsed = 1;
    };
    Step(0, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(CountCalls(2), 0);
    EXPECT_EQ(CountCalls(3), 0);
    Step(0, 0);
    EXPECT_EQ(CountCalls(3), 1);
}

TEST_F(TimeSourceTest, CallLaterSourcesRunAtOnceAndGoAfterTheirLastFiring) {
    Callback<1> once;
    Callback<2> loop;
    CConfigurableTimeSource* a = TimeSource_CallLaterRoot()->CreateCallLater(2, 1, &once.v, false);
    CConfigurableTimeSource* b = TimeSource_CallLaterRoot()->CreateCallLater(2, 1, &loop.v, true);
    EXPECT_EQ(a->sourceType, TIME_SOURCE_SELF_DESTRUCTING);
    EXPECT_EQ(a->state, TIME_SOURCE_ACTIVE);
    EXPECT_EQ(b->reps, -1);
    Step(0, 0);
    EXPECT_EQ(TimeSource_Count(), 2);
    Step(0, 0);
    // Fired and removed within the same update.
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(TimeSource_Count(), 1);
    for (int i = 0; i < 4; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(CountCalls(2), 3);
}

TEST_F(TimeSourceTest, StepsWithoutRootsDoNothing) {
    TimeSource_FreeRoots();
    Step(1000, 1000);
    EXPECT_EQ(TimeSource_Find(0), nullptr);
    EXPECT_EQ(TimeSource_Count(), 0);
}

}  // namespace

}  // namespace time_source_test
