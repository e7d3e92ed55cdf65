#include "code/script_error.h"

#include <gtest/gtest.h>

#include <string>

#include "code/console.h"

namespace {

std::string RaisedMessage(const char* text) {
    try {
        Runtime_Error("%s", text);
    } catch (const QBQVLException& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(RuntimeError, ThrowsTheFormattedMessageCutAt1023Bytes) {
    try {
        Runtime_Error("index out of bounds request %d maximum size is %d", 12, 4);
        FAIL() << "Runtime_Error returned";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "index out of bounds request 12 maximum size is 4");
    }
    EXPECT_EQ(RaisedMessage(std::string(5000, 'x').c_str()), std::string(1023, 'x'));
    // Text handed in as an argument is never read as a format.
    EXPECT_EQ(RaisedMessage("100%s %n %d"), "100%s %n %d");
}

TEST(Console, CaptureTakesBothConsolesAndDebugLinesAreCut) {
    Console_BeginCapture();
    OutputConsole_Printf("progress %d\n", 1);
    DebugConsole_Printf("%s", std::string(3000, 'y').c_str());
    const std::string captured = Console_EndCapture();
    EXPECT_EQ(captured, "progress 1\n" + std::string(1023, 'y'));
    Console_BeginCapture();
    EXPECT_EQ(Console_EndCapture(), "");
}

}  // namespace
