// window_handle, window_device and the clipboard built-ins, called as compiled code calls
// them: with a window on SDL's offscreen driver (whose clipboard lives in the process) and
// without one.
#include "function/function_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "code/console.h"
#include "code/value.h"
#include "gpu_fake_support.h"
#include "host/clipboard.h"
#include "host/scoped_env.h"
#include "host/window.h"

namespace window_functions_test {

namespace {

// One call with up to one argument; the result is handed back for the test to release.
RValue Call(void (*handler)(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*),
            const RValue* arg = nullptr) {
    RValue result{};
    Value_InitUnset(&result);
    RValue args[1]{};
    int argc = 0;
    if (arg != nullptr) {
        args[0] = *arg;
        argc = 1;
    }
    handler(&result, nullptr, nullptr, argc, args);
    return result;
}

std::string TextOf(RValue value) {
    std::string text =
        Value_Kind(&value) == VALUE_STRING && value.str != nullptr && value.str->text != nullptr
            ? value.str->text
            : "<not a string>";
    Value_Free(&value);
    return text;
}

void SetText(const char* text) {
    RValue arg{};
    Value_InitString(&arg, text);
    RValue result = Call(F_ClipboardSetText, &arg);
    EXPECT_EQ(Value_Kind(&result), static_cast<uint32_t>(VALUE_UNSET));  // the handler leaves it alone
    Value_Free(&result);
    Value_Free(&arg);
}

double HasText() {
    RValue result = Call(F_ClipboardHasText);
    EXPECT_EQ(Value_Kind(&result), VALUE_NUMBER);
    return result.real;
}

TEST(WindowFunctionsTest, WithoutAWindowHandlesAreNullAndTheClipboardIsEmpty) {
    if (HostWindow_Exists()) GTEST_SKIP() << "a window is open";
    for (auto* handler : {F_WindowHandle, F_WindowDevice}) {
        RValue result = Call(handler);
        EXPECT_EQ(Value_Kind(&result), VALUE_PTR);
        EXPECT_EQ(result.ptr, nullptr);
    }
    EXPECT_EQ(HasText(), 0.0);
    EXPECT_EQ(TextOf(Call(F_ClipboardGetText)), "");
    Console_BeginCapture();
    SetText("lost");
    const std::string out = Console_EndCapture();
    EXPECT_NE(out.find("clipboard_set_text: there is no window"), std::string::npos) << out;
}

TEST(WindowFunctionsTest, WindowDeviceIsTheGraphicsDevice) {
    FakeGpuScope gpu;
    RValue device = Call(F_WindowDevice);
    EXPECT_EQ(Value_Kind(&device), VALUE_PTR);
    EXPECT_EQ(device.ptr, static_cast<GpuDevice*>(gpu.device));
}

TEST(WindowFunctionsTest, ClipboardBuiltinsRoundTripThroughTheWindow) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    HostWindowDesc desc;
    std::string error;
    ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;

    RValue handle = Call(F_WindowHandle);
    EXPECT_EQ(Value_Kind(&handle), VALUE_PTR);
    EXPECT_NE(handle.ptr, nullptr);
    EXPECT_EQ(handle.ptr, HostWindow_NativeHandle());
    RValue device = Call(F_WindowDevice);
    EXPECT_EQ(Value_Kind(&device), VALUE_PTR);
    EXPECT_EQ(device.ptr, nullptr);  // no graphics device exists

    SetText("h\xC3\xA9llo");
    EXPECT_EQ(HasText(), 1.0);
    EXPECT_EQ(TextOf(Call(F_ClipboardGetText)), "h\xC3\xA9llo");

    // A number is put as its text.
    RValue number{};
    Value_InitReal(&number, 12);
    RValue ignored = Call(F_ClipboardSetText, &number);
    Value_Free(&ignored);
    EXPECT_EQ(TextOf(Call(F_ClipboardGetText)), "12");

    // Bytes that are no UTF-8 never reach the clipboard as they are.
    SetText("bad\xFF");
    EXPECT_EQ(TextOf(Call(F_ClipboardGetText)), "bad\xEF\xBF\xBD");

    SetText("");
    EXPECT_EQ(HasText(), 0.0);
    EXPECT_EQ(TextOf(Call(F_ClipboardGetText)), "");
    HostWindow_Destroy();
}

}  // namespace

}  // namespace window_functions_test
