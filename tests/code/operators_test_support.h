// Operands written as short codes and outcomes written as short texts, shared by the
// operator and comparison tests so their case tables stay one line per case.
//
// Operand codes: n6 number, b1 bool, i4 int32, l3 int64, r5 ref, s2 the string "2"
// (s- a string without record), u undefined, a the fixture's array, a0 an array value
// without array, p the address 0x10 (p20: 0x20, hexadecimal), o the fixture's struct,
// null, unset.
//
// Outcome texts: n12, b7, i8, l9, s"22" for results; "!" and the text for a script error.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>

#include "code/array.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"

class OperatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        array_.arr = Array_Create();
        array_.kind = VALUE_ARRAY;
        Value_InitUnset(&struct_);
        Struct_Create(&struct_);
        savedEpsilon_ = MathEpsilon;
    }
    void TearDown() override {
        Value_Destroy(&array_);
        Value_Destroy(&struct_);
        MathEpsilon = savedEpsilon_;
    }

    // A fresh value for the code (references taken; release with Value_Destroy).
    RValue Make(const std::string& code) {
        RValue v{};
        const std::string rest = code.size() > 1 ? code.substr(1) : "";
        if (code == "null") {
            v.kind = VALUE_NULL;
        } else if (code == "unset") {
            Value_InitUnset(&v);
        } else if (code == "s-") {
            v.kind = VALUE_STRING;
        } else if (code == "a0") {
            v.kind = VALUE_ARRAY;
        } else if (code == "a") {
            Value_Copy(&v, &array_);
        } else if (code == "o") {
            Value_Copy(&v, &struct_);
        } else if (code == "u") {
            v.kind = VALUE_UNDEFINED;
        } else if (code[0] == 'p') {
            // Never dereferenced: only kinds and addresses matter to the operators.
            v.ptr = reinterpret_cast<void*>(
                static_cast<uintptr_t>(rest.empty() ? 0x10 : std::stoul(rest, nullptr, 16)));
            v.kind = VALUE_PTR;
        } else if (code[0] == 's') {
            Value_InitString(&v, rest.c_str());
        } else if (code[0] == 'n') {
            Value_InitReal(&v, std::stod(rest));
        } else if (code[0] == 'b') {
            Value_InitReal(&v, std::stod(rest));
            v.kind = VALUE_BOOL;
        } else if (code[0] == 'i') {
            v.i64 = std::stoi(rest);
            v.kind = VALUE_INT32;
        } else if (code[0] == 'l') {
            Value_InitInt64(&v, std::stoll(rest));
        } else if (code[0] == 'r') {
            v.i64 = std::stoi(rest);
            v.kind = VALUE_REF;
        } else {
            ADD_FAILURE() << "unknown operand code " << code;
        }
        return v;
    }

    RValue array_{};
    RValue struct_{};
    double savedEpsilon_ = 0.0;
};

// A real in its shortest round-trip text ("nan", "inf", "-inf" for the others).
inline std::string RealText(double d) {
    if (d != d) return "nan";  // whatever its sign bit
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, d).ptr;
    return std::string(text, end);
}

// The outcome text of a result value.
inline std::string Describe(const RValue& v) {
    switch (Value_Kind(&v)) {
        case VALUE_NUMBER:
            return "n" + RealText(v.real);
        case VALUE_BOOL:
            return "b" + RealText(v.real);
        case VALUE_INT32:
            return "i" + std::to_string(v.i32);
        case VALUE_INT64:
            return "l" + std::to_string(v.i64);
        case VALUE_STRING:
            return "s\"" + std::string(v.str != nullptr && v.str->text != nullptr ? v.str->text : "") + "\"";
        default:
            return "kind " + std::to_string(Value_Kind(&v));
    }
}

// Runs body and gives "!" and the script error's text, or the empty text when none.
inline std::string ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const QBQVLException& e) {
        return "!" + e.message();
    }
    return "";
}
