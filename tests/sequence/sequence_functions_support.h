// Calling the sequence built-ins through the registered table: a fixture that registers the
// asset built-ins under the newer runtime, and argument and result helpers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../function/builtin_call_support.h"
#include "../header_test_support.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "sequence/sequence_test_support.h"
#include "support/ds_registry.h"

namespace seqfntest {

inline RValue Obj(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

// The real result of a built-in (-99999 for any other kind).
inline double R(const char* name, std::vector<RValue> args) {
    RValue v = builtintest::Call(name, std::move(args));
    const double real = Value_Kind(&v) == VALUE_NUMBER ? v.real : -99999.0;
    Value_Destroy(&v);
    return real;
}

// The asset built-ins registered as under the newer runtime, and taken away again.
inline void RegisterAssetBuiltins() {
    TestHeader_UseRuntime(true);
    Function_Clear();
    Resource_Register();
}
inline void ClearAssetBuiltins() {
    Function_Clear();
    Header_Reset();
}

// Registers the asset built-ins; leaves no function, ds_map or header setting behind.
class SequenceFunctionsTest : public seqtest::SequenceTest {
protected:
    void SetUp() override {
        seqtest::SequenceTest::SetUp();
        RegisterAssetBuiltins();
    }
    void TearDown() override {
        ClearAssetBuiltins();
        DsTables_ResetForTest();
        seqtest::SequenceTest::TearDown();
    }
};

}  // namespace seqfntest
