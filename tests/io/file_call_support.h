// Calls of the file built-ins by name through the built-in table, as game code makes them,
// with numbers and texts as arguments; shared by the file-handle and file-group tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"

namespace filetest {

// One argument of a built-in call.
struct Arg {
    Arg(double d) : isText(false), number(d) {}           // NOLINT: arguments read like script values
    Arg(const char* s) : isText(true), text(s) {}         // NOLINT
    Arg(const std::string& s) : isText(true), text(s) {}  // NOLINT
    bool isText;
    double number = 0;
    std::string text;
};

// The result of a call: its kind, its text or (any other kind) its real, or the script
// error raised.
struct Outcome {
    uint32_t kind = VALUE_UNDEFINED;
    double number = 0;
    std::string text;
    std::string error;
};

// Calls the built-in called name as the call by index does: the result undefined first,
// the built-in's name current while it runs.
inline Outcome Call(const char* name, std::vector<Arg> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const BuiltinFunction* entry = Function_GetEntry(id);
    Outcome outcome;
    if (entry == nullptr) {
        outcome.error = std::string("no built-in ") + name;
        return outcome;
    }
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        values[i].flags = 0;
        if (args[i].isText) {
            Value_InitString(&values[i], args[i].text.c_str());
        } else {
            Value_InitReal(&values[i], args[i].number);
        }
    }
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    const char* savedName = CurrentBuiltinName;
    CurrentBuiltinName = entry->name;
    try {
        entry->handler(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
    } catch (const QBQVLException& error) {
        outcome.error = error.message();
    }
    CurrentBuiltinName = savedName;
    outcome.kind = Value_Kind(&result);
    if (outcome.kind == VALUE_STRING) {
        outcome.text = result.str != nullptr && result.str->text != nullptr ? result.str->text : "";
    } else {
        outcome.number = result.real;
    }
    Value_Destroy(&result);
    for (RValue& v : values) Value_Destroy(&v);
    return outcome;
}

// The real result of a call that must raise nothing and give a number.
inline double Number(const char* name, std::vector<Arg> args) {
    const Outcome outcome = Call(name, std::move(args));
    EXPECT_EQ(outcome.error, "") << name;
    EXPECT_EQ(outcome.kind, VALUE_NUMBER) << name;
    return outcome.number;
}

// The text result of a call that must raise nothing and give a string.
inline std::string Text(const char* name, std::vector<Arg> args) {
    const Outcome outcome = Call(name, std::move(args));
    EXPECT_EQ(outcome.error, "") << name;
    EXPECT_EQ(outcome.kind, VALUE_STRING) << name;
    return outcome.text;
}

// The message of the script error a call raises ("" for none).
inline std::string Error(const char* name, std::vector<Arg> args) {
    return Call(name, std::move(args)).error;
}

}  // namespace filetest
