// Every call shape through a real library: a data file whose EXTN chunk declares one
// function per shape of the test extension (tests/extension/fixture), loaded as the runner
// loads a game, each function called with numbers and texts in its declared places. The
// library echoes what arrived, so a shape that passed a double where a pointer belongs (or
// the reverse) shows as a wrong echo. "-ext" stops the calls.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/chunk_script.h"
#include "extension/dll_function.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "extension_game_support.h"
#include "loader/runner_load_game.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace extension_shapes_test {

namespace {

namespace fs = std::filesystem;

#ifdef RUNNER_TEST_EXTENSION_PATH

constexpr int32_t kTypeText = 1;
constexpr int32_t kTypeNumber = 2;

// One declared shape: argument types in order and the result type.
struct Shape {
    std::string exportName;
    std::vector<int32_t> arguments;
    int32_t result = kTypeNumber;
};

// Every shape the loader calls: up to four arguments in every text/number pattern, then
// 5 to 16 numbers, each with a number and a text result.
std::vector<Shape> AllShapes() {
    std::vector<Shape> shapes;
    for (int count = 0; count <= 4; ++count) {
        for (int mask = 0; mask < (1 << count); ++mask) {
            for (int32_t result : {kTypeNumber, kTypeText}) {
                Shape shape;
                int code = result == kTypeText ? 2 : 1;
                int digit = 10;
                for (int i = 0; i < count; ++i, digit *= 10) {
                    const bool text = ((mask >> i) & 1) != 0;
                    shape.arguments.push_back(text ? kTypeText : kTypeNumber);
                    code += (text ? 2 : 1) * digit;
                }
                shape.result = result;
                shape.exportName = "shape_" + std::to_string(code);
                shapes.push_back(shape);
            }
        }
    }
    for (int count = 5; count <= 16; ++count) {
        for (int32_t result : {kTypeNumber, kTypeText}) {
            Shape shape;
            shape.arguments.assign(static_cast<size_t>(count), kTypeNumber);
            shape.result = result;
            shape.exportName = "shape_real" + std::to_string(count) + "_" + (result == kTypeText ? "2" : "1");
            shapes.push_back(shape);
        }
    }
    return shapes;
}

class ExtensionShapes : public exttest::ExtensionGameTest {
protected:
    void SetUp() override {
        ExtensionGameTest::SetUp();
        fs::copy_file(RUNNER_TEST_EXTENSION_PATH, folder_ / "Shapes.so");
        shapes_ = AllShapes();
        g_CommandLineOptions.gamePath = WriteGame();
        ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
        ASSERT_TRUE(Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) << Loader_GetError();
    }

    // The data file: one package, one library, a function per shape (ids from 0) and the
    // echo reader last.
    std::string WriteGame() const {
        const std::vector<uint8_t> bytes = loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
            datafile::ExtensionFile file;
            file.fileName = "Shapes.so";
            int32_t id = 0;
            for (const Shape& shape : shapes_) {
                datafile::ExtensionFunction function;
                function.name = "f_" + shape.exportName;
                function.externalName = shape.exportName;
                function.id = id++;
                function.resultType = shape.result;
                function.argumentTypes = shape.arguments;
                file.functions.push_back(function);
            }
            datafile::ExtensionFunction echo;
            echo.name = "echo";
            echo.externalName = "shape_echo";
            echo.id = id;
            echo.resultType = kTypeText;
            file.functions.push_back(echo);
            datafile::ExtensionPackage package;
            package.name = "Shapes";
            package.files = {file};
            datafile::Extn_Encode(b, {package});
        });
        return WriteDataFile(bytes);
    }

    // Calls function id with the shape's arguments: number i is i + 1.5, text i is "t<i>".
    // Returns the result as text ("%g" for a number) and the echo expected.
    std::string CallShape(int32_t id, const Shape& shape, std::string* expectedEcho) const {
        std::vector<RValue> args(shape.arguments.size());
        expectedEcho->clear();
        for (size_t i = 0; i < args.size(); ++i) {
            char text[32];
            if (shape.arguments[i] == kTypeText) {
                std::snprintf(text, sizeof text, "t%zu", i);
                Value_InitString(&args[i], text);
            } else {
                Value_InitReal(&args[i], static_cast<double>(i) + 1.5);
                std::snprintf(text, sizeof text, "%g", static_cast<double>(i) + 1.5);
            }
            if (!expectedEcho->empty()) *expectedEcho += '|';
            *expectedEcho += text;
        }
        LocalValue result;
        EXPECT_TRUE(Extension_Call(nullptr, nullptr, id, static_cast<int32_t>(args.size()), args.data(),
                                   &result.value));
        for (RValue& arg : args) Value_Destroy(&arg);
        return Text(result.value);
    }

    std::string Echo() const {
        LocalValue result;
        EXPECT_TRUE(Extension_Call(nullptr, nullptr, static_cast<int32_t>(shapes_.size()), 0, nullptr,
                                   &result.value));
        return Text(result.value);
    }

    static std::string Text(const RValue& value) {
        if (Value_Kind(&value) == VALUE_STRING) return value.str != nullptr ? value.str->text : "<no text>";
        char text[32];
        std::snprintf(text, sizeof text, "%g", Value_AsReal(&value));
        return text;
    }

    std::vector<Shape> shapes_;
};

TEST_F(ExtensionShapes, EveryShapeDeliversItsNumbersAndTextsInPlace) {
    ASSERT_EQ(shapes_.size(), 62u + 24u);
    for (size_t id = 0; id < shapes_.size(); ++id) {
        const Shape& shape = shapes_[id];
        SCOPED_TRACE(shape.exportName);
        std::string echo;
        const std::string result = CallShape(static_cast<int32_t>(id), shape, &echo);
        if (shape.result == kTypeText) {
            EXPECT_EQ(result, "r:" + echo);
        } else {
            EXPECT_EQ(result, std::to_string(shape.arguments.size()) + ".5");
        }
        EXPECT_EQ(Echo(), echo);
    }
}

TEST_F(ExtensionShapes, TheExtFlagStopsTheCallsBeforeTheLibrary) {
    std::string echo;
    CallShape(0, shapes_[0], &echo);  // shape_1: no arguments, echo empty
    const int32_t id = 5;             // shape_22: one text argument, text result
    const Shape& mixed = shapes_[id];
    ASSERT_EQ(mixed.exportName, "shape_22");
    g_CommandLineOptions.extensionCallsOff = true;
    EXPECT_EQ(CallShape(id, mixed, &echo), "0");
    g_CommandLineOptions.extensionCallsOff = false;
    EXPECT_EQ(Echo(), "");  // the library never saw the call
}

#endif

}  // namespace

}  // namespace extension_shapes_test
