/*
 * Checks how a thrown script value finds its handler. A throw asks the registered runs from the
 * innermost outwards. If an interpreter run takes it, the throw returns normally with the
 * unwinding flag set and the value pending; if a ScriptTryScope takes it, a C++ exception carries
 * the value to the catch block; if none does, a script error is raised. The runs, the pending
 * value and the unwinding flag are shared state, so a test has to clear the flag itself where a
 * real run would resume at its handler.
 */
#include "code/script_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/error_object.h"
#include "code/gc.h"
#include "code/member_names.h"
#include "code/method_call.h"
#include "code/object_prototype.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "gc_test_support.h"
#include "internal_call_support.h"

namespace script_exception_test {

namespace {

using inttest::Args;
using inttest::Call;
using inttest::ErrorOf;
using inttest::Local;

// Stands in for an interpreter run: records what the search asks of it and holds a
// handler for as many searches as it is told.
class FakeRun final : public ExceptionRun {
public:
    // Registration follows the object's lifetime, so the run stack matches the C++ scopes even
    // when an exception destroys the run. Runs declared later are further in.
    explicit FakeRun(int handlerSearches) : handlerSearches_(handlerSearches) { Exception_PushRun(this); }
    ~FakeRun() override { Exception_PopRun(this); }
    // A copy would never have been pushed, yet its destructor would pop it.
    FakeRun(const FakeRun&) = delete;
    FakeRun& operator=(const FakeRun&) = delete;

    void SaveContext() override { ++saves; }
    void RestoreContext() override { ++restores; }
    // Each success uses up one handler, so FakeRun(1) takes the first throw and refuses the
    // second. The search is counted either way.
    bool EnterHandler() override {
        ++searches;
        if (handlerSearches_ == 0) return false;
        --handlerSearches_;
        return true;
    }
    void PushTryRecord(int32_t catchPosition, int32_t finallyPosition) override {
        records.push_back({catchPosition, finallyPosition});
    }
    void PopTryRecord() override {
        if (!records.empty()) records.pop_back();
    }

    int saves = 0;
    int restores = 0;
    int searches = 0;
    // The innermost try is last; each pair is the catch position, then the finally position.
    std::vector<std::pair<int32_t, int32_t>> records;

private:
    int handlerSearches_;
};

class ScriptExceptionTest : public inttest::InternalFunctionTest {
protected:
    // "@@throw@@" of value, called by id as compiled code calls it.
    static void Throw(const RValue& value) {
        Args args;
        args.Value(value);
        Local result;
        // Comes back normally only when an interpreter run holds the handler; otherwise an
        // exception leaves from here.
        Call("@@throw@@", &result.v, nullptr, nullptr, args);
    }
    // Only fits once all runs of the test are gone, since it also expects no current run.
    static void ExpectQuiet() {
        EXPECT_FALSE(Exception_IsUnwinding());
        EXPECT_FALSE(Exception_IsPending());
        EXPECT_EQ(Exception_GetCurrentRun(), nullptr);
    }
};

// ---- No handler -------------------------------------------------------------------------

TEST_F(ScriptExceptionTest, ThrowWithoutHandlerRaisesOnceWithTheValuesText) {
    Local three;
    Value_InitReal(&three.v, 3);
    // Counting the catches shows that the error was raised at all; the checks inside the catch
    // would be skipped if the throw returned.
    int raised = 0;
    try {
        Throw(three.v);
    } catch (const QBQVLException& error) {
        ++raised;
        EXPECT_EQ(error.message(), "Unable to find a handler for exception 3\n");
    }
    EXPECT_EQ(raised, 1);
    ExpectQuiet();
    // Nothing is left pending that a later finally could raise a second time.
    Args none;
    Local result;
    EXPECT_EQ(ErrorOf([&] { Call("@@finish_finally@@", &result.v, nullptr, nullptr, none); }), "<no error>");

    Local text;
    Value_InitString(&text.v, "oops");
    // A string value stands in the message without quotes.
    EXPECT_EQ(ErrorOf([&] { Throw(text.v); }), "Unable to find a handler for exception oops\n");
}

TEST_F(ScriptExceptionTest, UnhandledObjectWithCallstackAddsIt) {
    Local object;
    Object_CreatePlain(&object.v);
    object.v.obj->AddString("callstack", "at line 7", 0);
    const std::string message = ErrorOf([&] { Throw(object.v); });
    // Only the start and the end are compared; the object's own text in between is left open.
    EXPECT_EQ(message.rfind("Unable to find a handler for exception ", 0), 0u) << message;
    const std::string tail = "\nat line 7\n";
    // Must stop the test on failure: a shorter message would make the unsigned subtraction below
    // wrap around.
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
}

TEST_F(ScriptExceptionTest, UnhandledRuntimeErrorStructIsRethrownAsItIs) {
    RValue errorStruct{};
    std::string original;
    try {
        // Raised outside any scope, just to obtain the struct that a runtime error carries as its
        // value.
        Runtime_Error("index out of bounds %d", 9);
    } catch (const QBQVLException& error) {
        // Takes a reference of its own, because the exception's ends with the catch block.
        Value_Copy(&errorStruct, &error.value());
        original = error.message();
    }
    // These two stop the test on failure, since the object is read right after.
    ASSERT_EQ(Value_Kind(&errorStruct), VALUE_OBJECT);
    ASSERT_STREQ(errorStruct.obj->className, "QBQVLException");
    int raised = 0;
    try {
        Throw(errorStruct);
    } catch (const QBQVLException& error) {
        ++raised;
        // The very same struct comes out, and its message gets no "Unable to find a handler" in
        // front.
        EXPECT_EQ(error.value().obj, errorStruct.obj);
        EXPECT_EQ(error.message(), original);
    }
    EXPECT_EQ(raised, 1);
    ExpectQuiet();
    // A plain RValue, unlike Local, is not released by itself.
    Value_Destroy(&errorStruct);
}

// ---- Compiled code's try: ScriptTryScope ----------------------------------------------------

// Compiled functions three calls deep; the innermost throws through a method call.
void ThrowingHandler(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Throws its first argument, so each caller chooses the value; without arguments it forwards
    // none.
    Args forward;
    if (argc > 0) forward.Value(args[0]);
    Local result;
    Call("@@throw@@", &result.v, nullptr, nullptr, forward);
    // Would be reached if an interpreter run took the value, so this handler belongs under a
    // ScriptTryScope only.
    ADD_FAILURE() << "a throw returned to its caller";
}

void Level2(const RValue& value) {
    Local method;
    // No bound self: the test is about the exception crossing Method_Call, not about self.
    Method_Create(&method.v, ThrowingHandler, nullptr);
    Args args;
    args.Value(value);
    Local result;
    Method_Call(nullptr, nullptr, &result.v, static_cast<CScriptRef*>(method.v.obj), args.Count(),
                args.Data());
    ADD_FAILURE() << "the method call returned";
}

// Adds one more plain C++ frame for the exception to cross.
void Level1(const RValue& value) {
    Level2(value);
}

TEST_F(ScriptExceptionTest, TryScopeCatchesAThrowFromNestedCallsWithTheThrownValue) {
    Local thrown;
    Struct_Create(&thrown.v);
    // The exception skips the normal return of the calls in between, so the root stack is compared
    // with this mark afterwards to show that they left nothing on it.
    QBObjectBase* const holderTop = GCRoot_Top();
    int caught = 0;
    int finallyRuns = 0;
    try {
        // Declared inside the try block, so unwinding destroys it before the catch block starts.
        ScriptTryScope scope;
        EXPECT_EQ(Exception_GetCurrentRun(), &scope);
        Level1(thrown.v);
    } catch (const QBQVLException& error) {
        ++caught;
        EXPECT_EQ(Value_Kind(&error.value()), VALUE_OBJECT);
        // The same object is expected, not an equal copy.
        EXPECT_EQ(error.value().obj, thrown.v.obj);
        // The scope is gone: the catch block runs outside it, the exception no longer pending.
        EXPECT_EQ(Exception_GetCurrentRun(), nullptr);
        EXPECT_FALSE(Exception_IsPending());
        EXPECT_FALSE(Exception_IsUnwinding());
    }
    ++finallyRuns;  // a script finally is the code after the C++ try/catch
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(finallyRuns, 1);
    EXPECT_EQ(GCRoot_Top(), holderTop);
    ExpectQuiet();
}

TEST_F(ScriptExceptionTest, NestedScopesRethrowFromACatchAndRunFinallyOnBothPaths) {
    Local thrown;
    Value_InitString(&thrown.v, "boom");
    std::vector<std::string> trail;
    try {
        ScriptTryScope outer;
        try {
            ScriptTryScope inner;
            Level1(thrown.v);
        } catch (const QBQVLException& error) {
            trail.push_back(std::string("inner catch ") + error.value().str->text);
            // The inner scope was popped on the way to this catch, which is why a throw from here
            // cannot land in it again.
            EXPECT_EQ(Exception_GetCurrentRun(), &outer);
            Local again;
            Value_InitString(&again.v, "again");
            Throw(again.v);  // from the catch block: goes to the outer scope
            trail.push_back("unreachable");
        }
        trail.push_back("unreachable");
    } catch (const QBQVLException& error) {
        trail.push_back(std::string("outer catch ") + error.value().str->text);
    }
    trail.push_back("finally");
    // Neither "unreachable" entry may appear: both throws leave their block at once.
    EXPECT_EQ(trail, (std::vector<std::string>{"inner catch boom", "outer catch again", "finally"}));
    ExpectQuiet();

    // A body that does not throw: the catch is skipped, finally runs once.
    trail.clear();
    try {
        ScriptTryScope scope;
        trail.push_back("body");
    } catch (const QBQVLException&) {
        trail.push_back("catch");
    }
    trail.push_back("finally");
    EXPECT_EQ(trail, (std::vector<std::string>{"body", "finally"}));
}

TEST_F(ScriptExceptionTest, AConstructorThrowingToATryScopeLeavesNothingLentOrHeld) {
    Local bound;
    Struct_Create(&bound.v);
    Local constructor;
    // The bound self is a known struct, so the test can tell whether the constructor still has it
    // afterwards.
    Method_Create(&constructor.v, ThrowingHandler, bound.v.obj);
    auto* method = static_cast<CScriptRef*>(constructor.v.obj);
    // The flag turns the plain method into something "@@NewQVLObject@@" can construct with.
    method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    QBObjectBase* const holderTop = GCRoot_Top();
    Local thrown;
    Value_InitReal(&thrown.v, 5);
    int caught = 0;
    try {
        ScriptTryScope scope;
        Args args;
        // The constructor comes first and its own arguments follow, so ThrowingHandler sees the 5
        // as args[0].
        args.Value(constructor.v).Value(thrown.v);
        Local made;
        Call("@@NewQVLObject@@", &made.v, nullptr, nullptr, args);
    } catch (const QBQVLException& error) {
        ++caught;
        EXPECT_EQ(error.value().real, 5);
    }
    EXPECT_EQ(caught, 1);
    // The binding must be the original struct again, even though the exception cut the
    // construction short.
    EXPECT_EQ(method->boundSelf.obj, bound.v.obj);
    EXPECT_EQ(GCRoot_Top(), holderTop);
    ExpectQuiet();
}

TEST_F(ScriptExceptionTest, RuntimeErrorInsideAScopeReachesItsCatch) {
    std::string caught;
    try {
        ScriptTryScope scope;
        // Raises directly as a C++ exception, so the message arrives as formatted, without the
        // text for a missing handler.
        Runtime_Error("bad value %d", 3);
    } catch (const QBQVLException& error) {
        caught = error.message();
        EXPECT_STREQ(error.value().obj->className, "QBQVLException");
    }
    EXPECT_EQ(caught, "bad value 3");
    ExpectQuiet();
}

// ---- Interpreter runs (the handler-run interface) ---------------------------------------------

TEST_F(ScriptExceptionTest, HandlerInAnInterpreterRunStopsTheSearchThere) {
    // The outer run is declared first, so the search meets inner, which refuses, and then outer,
    // which accepts.
    FakeRun outer(1);
    FakeRun inner(0);
    Local value;
    Value_InitReal(&value.v, 8);
    Throw(value.v);  // returns: the run resumes at its handler later
    EXPECT_EQ(inner.saves, 1);
    EXPECT_EQ(inner.searches, 1);
    EXPECT_EQ(outer.searches, 1);
    // Only the run that was current at the throw saves its context; outer is merely asked for a
    // handler.
    EXPECT_EQ(outer.saves, 0);
    // A successful search restores nothing, because execution goes on at the handler and not at
    // the throw.
    EXPECT_EQ(inner.restores, 0);
    EXPECT_EQ(Exception_GetHandlerRun(), &outer);
    EXPECT_TRUE(Exception_IsUnwinding());
    EXPECT_TRUE(Exception_IsPending());
    EXPECT_EQ(Exception_GetPending()->real, 8);

    // The run resumes at its catch, and the catch block ends.
    Exception_SetUnwinding(false);
    Args none;
    Local result;
    // Ending the catch consumes the exception: both the pending value and the handler run are
    // dropped.
    Call("@@finish_catch@@", &result.v, nullptr, nullptr, none);
    EXPECT_FALSE(Exception_IsPending());
    EXPECT_EQ(Exception_GetHandlerRun(), nullptr);
}

TEST_F(ScriptExceptionTest, NoHandlerInAnyRunRestoresTheCurrentRunAndRaises) {
    FakeRun outer(0);
    FakeRun inner(0);
    Local value;
    Value_InitReal(&value.v, 3);
    EXPECT_EQ(ErrorOf([&] { Throw(value.v); }), "Unable to find a handler for exception 3\n");
    EXPECT_EQ(inner.searches, 1);
    EXPECT_EQ(outer.searches, 1);
    EXPECT_EQ(inner.saves, 1);
    // The search failed, so the context saved before it is put back ahead of the raise.
    EXPECT_EQ(inner.restores, 1);
    // ExpectQuiet cannot be used here: both fake runs are still registered, so there is a current
    // run.
    EXPECT_FALSE(Exception_IsUnwinding());
    EXPECT_FALSE(Exception_IsPending());
}

TEST_F(ScriptExceptionTest, AnInterpreterRunWithoutHandlerInsideATryScopeLetsItCatch) {
    int caught = 0;
    try {
        ScriptTryScope scope;
        // Declared after the scope, so it is asked first. When it refuses, the search goes on to
        // the scope, and the resulting exception destroys the run before the scope.
        FakeRun run(0);
        Local value;
        Value_InitReal(&value.v, 4);
        Throw(value.v);
    } catch (const QBQVLException& error) {
        ++caught;
        EXPECT_EQ(error.value().real, 4);
    }
    EXPECT_EQ(caught, 1);
    ExpectQuiet();
}

TEST_F(ScriptExceptionTest, FinishFinallyGoesOnUnwindingWithThePendingValue) {
    FakeRun outer(1);
    // The first throw uses up this handler, so the next search passes inner by and ends at outer.
    FakeRun inner(1);  // a finally-only try: found once
    Local value;
    Value_InitString(&value.v, "pending");
    Throw(value.v);
    EXPECT_EQ(Exception_GetHandlerRun(), &inner);
    Exception_SetUnwinding(false);  // the finally block runs

    Args none;
    Local result;
    // Unlike the end of a catch, the end of a finally does not consume the value; it starts the
    // search again with it.
    Call("@@finish_finally@@", &result.v, nullptr, nullptr, none);
    EXPECT_EQ(Exception_GetHandlerRun(), &outer);
    EXPECT_TRUE(Exception_IsUnwinding());
    ASSERT_EQ(Value_Kind(&result.v), VALUE_STRING);
    EXPECT_STREQ(result.v.str->text, "pending");
    // The result holds its own reference beside the pending value and the local.
    EXPECT_EQ(result.v.str, Exception_GetPending()->str);
    EXPECT_EQ(result.v.str->count, 3);
}

TEST_F(ScriptExceptionTest, TryHookAndUnhookReachTheCurrentRun) {
    Args positions;
    // Catch position first, then finally position, in the order PushTryRecord receives them.
    positions.Real(120).Real(-1);
    Args none;
    Local result;
    Call("@@try_hook@@", &result.v, nullptr, nullptr, positions);  // no run: nothing
    FakeRun run(0);
    Call("@@try_hook@@", &result.v, nullptr, nullptr, positions);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0], (std::pair<int32_t, int32_t>{120, -1}));
    Call("@@try_unhook@@", &result.v, nullptr, nullptr, none);
    EXPECT_TRUE(run.records.empty());
}

TEST_F(ScriptExceptionTest, ReferenceErrorIsAThrownErrorObject) {
    // The handler makes the throw return and leaves its value pending, where the test can look at
    // it. Without one an error would be raised instead.
    FakeRun run(1);
    JS_ThrowReferenceError("lhs of instanceof does not exist");
    const RValue* pending = Exception_GetPending();
    ASSERT_EQ(Value_Kind(pending), VALUE_OBJECT);
    QBObjectBase* error = pending->obj;
    EXPECT_STREQ(error->className, "Error");
    const RValue* name = error->FindVarRefByName("name");
    const RValue* message = error->FindVarRefByName("message");
    // The kinds are asserted before the text is read through str.
    ASSERT_EQ(Value_Kind(name), VALUE_STRING);
    ASSERT_EQ(Value_Kind(message), VALUE_STRING);
    EXPECT_STREQ(name->str->text, "ReferenceError");
    EXPECT_STREQ(message->str->text, "lhs of instanceof does not exist");
}

// ---- The unwinding status passes through callers unchanged ------------------------------------

void ThrowToInterpreter(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    RValue value{};
    Value_InitReal(&value, 11);
    Exception_Throw(&value);
}

TEST_F(ScriptExceptionTest, UnwindingStatusPassesThroughCallers) {
    // One handler for each of the four throws below: the method call, the constructor, the unset
    // constructor and the has-instance test.
    FakeRun run(4);
    Local method;
    Method_Create(&method.v, ThrowToInterpreter, nullptr);
    Local result;
    // The result 2 means that a throw is unwinding; a caller has to stop and pass it on.
    EXPECT_EQ(Method_Call(nullptr, nullptr, &result.v, static_cast<CScriptRef*>(method.v.obj), 0, nullptr),
              2);
    EXPECT_TRUE(Exception_IsUnwinding());
    // Cleared after each step, so that the next check of the flag can only be met by a new throw.
    Exception_SetUnwinding(false);

    // A constructor that throws: "@@NewQVLObject@@" stops without an error of its own
    // and gives the shared constructor its bound self back.
    auto* constructor = static_cast<CScriptRef*>(method.v.obj);
    constructor->flags |= OBJECT_FLAG_CONSTRUCTOR;
    {
        Args args;
        args.Value(method.v);
        EXPECT_EQ(ErrorOf([&] { Call("@@NewQVLObject@@", &result.v, nullptr, nullptr, args); }),
                  "<no error>");
        EXPECT_TRUE(Exception_IsUnwinding());
        // The method was created without a bound self, so null is the value to come back to.
        EXPECT_EQ(constructor->boundSelf.obj, nullptr);
        Exception_SetUnwinding(false);
    }
    // An unset constructor: the thrown ReferenceError unwinds; no second error follows.
    {
        Args args;
        args.Unset();
        EXPECT_EQ(ErrorOf([&] { Call("@@NewQVLObject@@", &result.v, nullptr, nullptr, args); }),
                  "<no error>");
        EXPECT_TRUE(Exception_IsUnwinding());
        Exception_SetUnwinding(false);
    }
    // A has-instance test whose getter threw: no "Left-hand side" error.
    {
        QBObjectBase* function =
            Function_CreateObject([](RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}, 0, true);
        // Replaces the has-instance test with one that throws and reports it through the same
        // status 2 as Method_Call.
        static_cast<CScriptRef*>(function)->hasInstance = [](QBObjectBase*, RValue*) {
            ThrowToInterpreter(nullptr, nullptr, nullptr, 0, nullptr);
            return 2;
        };
        Local structValue;
        Struct_Create(&structValue.v);
        Args args;
        args.Object(function).Value(structValue.v);
        EXPECT_EQ(ErrorOf([&] { Call("@@instanceof@@", &result.v, nullptr, nullptr, args); }), "<no error>");
        EXPECT_TRUE(Exception_IsUnwinding());
    }
}

// ---- The pending value is kept alive -----------------------------------------------------------

class ScriptExceptionGcTest : public gctest::GcTest {
protected:
    void SetUp() override {
        gctest::GcTest::SetUp();
        Exception_Reset();
    }
    void TearDown() override {
        // Drops the pending value before the base fixture ends, so it no longer holds an object of
        // this test.
        Exception_Reset();
        gctest::GcTest::TearDown();
    }
};

TEST_F(ScriptExceptionGcTest, PendingValueSurvivesACollection) {
    // Two throws follow and each needs a handler to return.
    FakeRun run(2);
    auto* pending = new gctest::TrackedObject(501);
    // The control object: its death shows that the collection really ran, so the survival of 501
    // means something.
    auto* dropped = new gctest::TrackedObject(502);
    // This copy on the C++ stack does not keep the object alive, as the last check shows; only the
    // pending value does.
    const RValue value = gctest::ObjectValue(pending);
    Exception_Throw(&value);
    gctest::CollectNow(4);
    EXPECT_TRUE(gctest::Tracker::IsAlive(501));
    EXPECT_FALSE(gctest::Tracker::IsAlive(502));  // the same collection frees what nothing holds
    EXPECT_EQ(Exception_GetPending()->obj, pending);
    (void)dropped;

    // Once replaced, the old value is no longer held.
    RValue number{};
    Value_InitReal(&number, 1);
    // The new throw replaces the pending object with a number, which ends the last hold on 501.
    Exception_Throw(&number);
    gctest::CollectNow(4);
    EXPECT_FALSE(gctest::Tracker::IsAlive(501));
}

}  // namespace

}  // namespace script_exception_test
