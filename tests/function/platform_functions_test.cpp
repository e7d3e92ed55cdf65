// The platform group of built-ins through the built-in table: digests and Base64 of texts
// and files, url_open's rules with a recording opener in place of the browser, the names
// of other platforms, the pause event and the services this platform does not have.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "../io/save_area_fixture.h"
#include "code/console.h"
#include "code/value.h"
#include "function/function_gui_size.h"
#include "function/function_platform.h"
#include "function/function_platform_names.h"
#include "function/function_url.h"
#include "host/os_info.h"
#include "host/url_launcher.h"
#include "io/input_state.h"
#include "networking/async_event.h"
#include "support/ds_map.h"

namespace platform_functions_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;

// The built-in table, the error state and the url opener are shared by the whole process, so SetUp
// builds them afresh for a test and TearDown empties them again. Tests call built-ins by name
// through the helpers below, which differ in what they accept: a text, a number, an undefined
// result or a raised error.
class PlatformFunctionsTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        savetest::SaveAreaFixture::SetUp();
        Function_Clear();
        InternalFunctions_Register();
        Platform_Register();
        PlatformNames_Register();
        Platform_RegisterWin8();
        Exception_Reset();
        Error_ResetStateForTest();
        // The opener holds a pointer to this fixture, so it must not outlive the test; TearDown
        // replaces it first. It reads openerWorks_ at the time of the call, which lets a test
        // switch to a failing browser halfway through.
        HostUrl_SetOpener([this](const std::string& address) {
            opened_.push_back(address);
            return openerWorks_;
        });
    }
    void TearDown() override {
        HostUrl_SetOpener({});
        Exception_Reset();
        Error_ResetStateForTest();
        Function_Clear();
        savetest::SaveAreaFixture::TearDown();
    }

    // The built-in's result, as a text and as a number.
    static std::string Text(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&out.value), VALUE_STRING) << name;
        // EXPECT_EQ does not leave the function, so the kind is tested again before str is read; a
        // result of another kind reports the failure and goes on as an empty text.
        if (Value_Kind(&out.value) != VALUE_STRING || out.value.str == nullptr) return "";
        return out.value.str->text;
    }
    static std::string Text(const char* name, const char* argument) {
        Args args;
        args.Text(argument);
        return Text(name, args);
    }
    static double Number(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        return Value_AsReal(&out.value);
    }
    static double Number(const char* name) {
        Args none;
        return Number(name, none);
    }
    // A built-in whose result stays undefined.
    static void Run(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&out.value), VALUE_UNDEFINED) << name;
    }
    // The error a call raises, or "<no error>".
    static std::string Error(const char* name, Args& args) {
        return ErrorOf([&] {
            LocalValue out;
            inttest::Call(name, &out.value, nullptr, nullptr, args);
        });
    }

    std::vector<std::string> opened_;
    bool openerWorks_ = true;
};

TEST_F(PlatformFunctionsTest, DigestsOfTextsAreTheStandardOnesInLowerCaseHex) {
    // In the unicode rows "a" plus U+1F600 is hashed as the bytes 61 00 00 F6 01 00: the code
    // point is split into its low and high halves. A UTF-16 surrogate pair, D83D DE00, would give
    // other digests.
    const struct {
        const char* builtin;
        const char* text;
        const char* digest;
    } kCases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "The quick brown fox jumps over the lazy dog",
         "9e107d9d372bb6826bd81d3542a419d6"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "The quick brown fox jumps over the lazy dog",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        // 16-bit units, low byte first: é is 0x00E9; U+1F600 is 0xF600 then 0x0001.
        {"md5_string_unicode", "\xC3\xA9", "ed71e8ffd3d8c47c1a2e22c53cd384aa"},
        {"md5_string_unicode", "a\xF0\x9F\x98\x80", "258580ee252dca40e905b660d43e744f"},
        {"sha1_string_unicode", "a\xF0\x9F\x98\x80", "c18880f707edfe8968142f6d3098c4d2bc826e4a"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Text(c.builtin, c.text), c.digest) << c.builtin << " " << c.text;
}

TEST_F(PlatformFunctionsTest, FileDigestsPreferTheSaveAreaAndGiveEmptyForMissingFiles) {
    // At this point the name exists in the game folder alone, so the digest is that of the bundle
    // copy. Once the save area holds a file of the same name, that one is read, although the
    // bundle copy is still there.
    savetest::WriteFile(game_ / "notes.txt", "bundle copy");
    EXPECT_EQ(Text("sha1_file", "notes.txt"), "c714f64f917e1149f8d1c7263f131d8214e030be");
    savetest::WriteFile(save_ / "notes.txt", "save copy");
    EXPECT_EQ(Text("md5_file", "notes.txt"), "0a3da00edef4b5059db16c1b0799bbfb");
    // A file longer than one 2,048-byte piece.
    savetest::WriteFile(save_ / "long.bin", std::string(5000, 'x'));
    // 5,000 bytes are 2,048 + 2,048 + 904, so two full pieces and a short last one must go into
    // one digest. The expected value comes from the text built-in, which hashes the same bytes
    // because 'x' is one byte in UTF-8.
    EXPECT_EQ(Text("md5_file", "long.bin"), Text("md5_string_utf8", std::string(5000, 'x').c_str()));
    EXPECT_EQ(Text("md5_file", "absent.txt"), "");
    EXPECT_EQ(Text("sha1_file", "../outside.txt"), "");
}

TEST_F(PlatformFunctionsTest, Base64RoundTripsAndDecodingStopsAtAZeroByte) {
    EXPECT_EQ(Text("base64_encode", ""), "");
    EXPECT_EQ(Text("base64_encode", "hello"), "aGVsbG8=");
    EXPECT_EQ(Text("base64_encode", "abc"), "YWJj");
    EXPECT_EQ(Text("base64_decode", "aGVsbG8="), "hello");
    EXPECT_EQ(Text("base64_decode", "YQBi"), "a");  // "a\0b"
    EXPECT_EQ(Text("base64_decode", ""), "");
}

// Texts far past a thread's stack decode whole; past 16 MiB decoded a text is refused with a
// console line and the empty result.
TEST_F(PlatformFunctionsTest, Base64DecodesLongTextsUpToItsCap) {
    std::string encoded;
    for (size_t i = 0; i < (size_t{3} << 20) / 3; ++i) encoded += "YWJj";  // "abc" again and again
    const std::string decoded = Text("base64_decode", encoded.c_str());
    // This has to stop the test on failure: with fewer than 6 characters, size() - 6 below would
    // wrap round and substr would throw.
    ASSERT_EQ(decoded.size(), size_t{3} << 20);
    EXPECT_EQ(decoded.substr(decoded.size() - 6), "abcabc");

    // 16,777,216 / 3 is 5,592,405 in whole numbers, and times 4 that gives 22,369,620 characters.
    // They decode to 5,592,405 * 3 = 16,777,215 bytes, the longest result below the cap that is
    // made of full groups.
    const std::string atCap((size_t{16} << 20) / 3 * 4, 'Y');  // 16 MiB - 1 bytes decoded
    Console_BeginCapture();
    EXPECT_EQ(Text("base64_decode", atCap.c_str()).size(), (size_t{16} << 20) - 1);
    // One more group of four characters adds three bytes: 16,777,218, two past the cap.
    const std::string overCap(atCap + "YWJj");
    EXPECT_EQ(Text("base64_decode", overCap.c_str()), "");
    const std::string lines = Console_EndCapture();
    // Both calls wrote into one capture, so a refusal is recognised by the length it names:
    // 22,369,620 must not appear, 22,369,624 must. That is the length of the encoded text, not of
    // the decoded one.
    EXPECT_EQ(lines.find("base64_decode: refused a text of " + std::to_string(atCap.size()) + " "),
              std::string::npos);
    EXPECT_NE(lines.find("base64_decode: refused a text of " + std::to_string(overCap.size()) + " characters"),
              std::string::npos)
        << lines;
}

TEST_F(PlatformFunctionsTest, UrlOpenRules) {
    savetest::WriteFile(game_ / "manual.html", "<p>");
    savetest::WriteFile(save_ / "report.txt", "r");
    const std::string bundle = "file://" + (game_ / "manual.html").string();
    const std::string saved = "file://" + (save_ / "report.txt").string();
    const char* kNoProtocol =
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
        "included "
        "file.";
    const struct {
        const char* address;
        std::string opened;  // empty: nothing handed over
        const char* error;   // null: no error
    } kCases[] = {
        {"https://example.org/a//b", "https://example.org/a/b", nullptr},
        {"ftp:\\\\x\\y", "ftp://x/y", nullptr},
        {"mailto:someone@example.org", "mailto:someone@example.org", nullptr},
        {"manual.html", bundle, nullptr},
        {"report.txt", saved, nullptr},
        {"C:\\some\\file.txt", "", kNoProtocol},  // a drive letter's ':' names a file
        {"missing.html", "", kNoProtocol},
        {"JavaScript:alert(1)", "", "Requested URI protocol is not supported."},
        {"FILE:///etc/passwd", "", "Requested URI protocol is not supported."},
    };
    for (const auto& c : kCases) {
        opened_.clear();
        Args args;
        args.Text(c.address);
        EXPECT_EQ(Error("url_open", args), c.error ? c.error : "<no error>") << c.address;
        if (c.opened.empty()) {
            EXPECT_TRUE(opened_.empty()) << c.address;
        } else {
            // Ends the test when nothing was recorded, since opened_[0] would then read past the
            // end of the vector.
            ASSERT_EQ(opened_.size(), 1u) << c.address;
            EXPECT_EQ(opened_[0], c.opened) << c.address;
        }
    }
}

TEST_F(PlatformFunctionsTest, UrlOpenResultsAndArguments) {
    Args address;
    address.Text("https://example.org");
    // 0 means that the address was handed over and 1, below, that the opener failed. The failure
    // also leaves a console line.
    EXPECT_EQ(Number("url_open", address), 0);
    openerWorks_ = false;
    Console_BeginCapture();
    EXPECT_EQ(Number("url_open", address), 1);
    EXPECT_NE(Console_EndCapture().find("OpenURL: ShellExecute failed."), std::string::npos);

    // The longer forms use only their first argument.
    openerWorks_ = true;
    opened_.clear();
    Args full;
    full.Text("https://example.org/x").Text("_blank").Text("width=300");
    EXPECT_EQ(Number("url_open_full", full), 0);
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/x"});

    Args none;
    EXPECT_EQ(Error("url_open", none), "Illegal argument count");
    Args number;
    number.Real(3);
    EXPECT_EQ(Error("url_open", number), "Illegal argument type");
    Args any;
    any.Real(3);
    EXPECT_EQ(Text("url_get_domain", any), "localhost");
}

TEST(UrlLauncher, NothingIsStartedWithoutADesktop) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because setenv may change or free the storage that getenv's pointer
    // refers to.
    const std::string saved = previous ? previous : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // With no opener set the call goes on to the launcher proper, which must refuse under the
    // offscreen video driver; otherwise a test run would start a real browser.
    HostUrl_SetOpener({});
    EXPECT_FALSE(HostUrl_Open("https://example.org"));
    EXPECT_EQ(OpenURL("https://example.org"), 1);
    if (previous) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

TEST(UrlLauncher, NormalisesSlashes) {
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {
        {"a//b", "a/b"},           {"//a", "/a"},          {"http://x///y", "http://x/y"},
        {"file:///c", "file://c"}, {"a\\\\b\\c", "a/b/c"}, {"x:////y", "x://y"},
    };
    for (const auto& c : kCases) EXPECT_EQ(OpenURL_Normalise(c.in), c.out) << c.in;
}

TEST_F(PlatformFunctionsTest, OtherPlatformNamesAnswerTheirFixedResults) {
    EXPECT_EQ(PlatformNames_Zero().size(), 34u);
    EXPECT_EQ(PlatformNames_MinusOne().size(), 353u);
    EXPECT_EQ(PlatformNames_Win8().size(), 33u);
    EXPECT_EQ(PlatformNames_Uwp().size(), 21u);
    for (auto names :
         {PlatformNames_Zero(), PlatformNames_MinusOne(), PlatformNames_Win8(), PlatformNames_Uwp()})
        for (const char* name : names) {
            int32_t id = -1;
            // The table holds names of up to 63 bytes; the one longer name stays out.
            EXPECT_EQ(Function_Find(name, &id), std::strlen(name) < FUNCTION_NAME_SIZE) << name;
        }

    Args some;
    some.Real(1).Text("x");
    // A number and a text are passed to built-ins of unrelated meaning, which still answer their
    // fixed results: the arguments make no difference.
    EXPECT_EQ(Number("switch_get_operation_mode", some), -1);
    EXPECT_EQ(Number("xboxone_get_user_count"), -1);
    EXPECT_EQ(Number("push_local_notification", some), 0);
    EXPECT_EQ(Number("extension_stubfunc_real"), 0);
    Args none;
    EXPECT_EQ(Text("extension_stubfunc_string", none), "");

    // The whole log is compared, so the message must come once per call, with no suppression of
    // repeats: two win8 calls give two lines, then comes the UWP one.
    Console_BeginCapture();
    EXPECT_EQ(Number("win8_share_text"), 0);
    EXPECT_EQ(Number("win8_share_text"), 0);
    EXPECT_EQ(Number("uwp_appbar_enable"), 0);
    const std::string log = Console_EndCapture();
    EXPECT_EQ(log,
              "Windows8 functionality not supported\nWindows8 functionality not supported\n"
              "Windows UWP functionality not supported\n");
}

TEST_F(PlatformFunctionsTest, PauseEventLastsExactlyOneTick) {
    // A request just notes the wish; Run_UpdatePauseEvent, which stands for a tick here, turns it
    // into the event, and the following call ends it. The first and the fourth update have nothing
    // to do and must write nothing, since the captured log is compared as a whole.
    PauseEvent_Install();
    Console_BeginCapture();
    Run_UpdatePauseEvent();
    EXPECT_EQ(Number("os_is_paused"), 0);
    PauseEvent_Request();
    EXPECT_EQ(Number("os_is_paused"), 0);  // not before the next tick
    Run_UpdatePauseEvent();
    EXPECT_EQ(Number("os_is_paused"), 1);
    Run_UpdatePauseEvent();
    EXPECT_EQ(Number("os_is_paused"), 0);
    Run_UpdatePauseEvent();
    EXPECT_EQ(Console_EndCapture(),
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(PlatformFunctionsTest, ServicesThisPlatformLacksCheckArgumentsOnly) {
    Args seven;
    seven.Real(7);
    EXPECT_EQ(Error("os_is_network_connected", seven),
              "os_is_network_connected called with unsupported attempt_connection parameter (7)\n");
    Args zero;
    zero.Real(0);
    EXPECT_EQ(Error("os_is_network_connected", zero), "<no error>");

    // The built-in returns the id that the next HTTP request will get, without using it up: the
    // second call and cloud_string_save get the same number.
    const double id = Number("cloud_synchronise");
    EXPECT_EQ(id, HttpRequest_PeekNextId());
    EXPECT_EQ(Number("cloud_synchronise"), id);
    Args texts;
    texts.Text("a").Text("b");
    EXPECT_EQ(Number("cloud_string_save", texts), id);
    Console_BeginCapture();
    EXPECT_EQ(Number("cloud_file_save", texts), 0);
    EXPECT_NE(Console_EndCapture().find("ERROR!!! :: Failed to open file: a\n"), std::string::npos);
    Args one;
    one.Text("a");
    EXPECT_EQ(Error("cloud_string_save", one), "Illegal argument count");
    Args numbers;
    numbers.Real(1).Real(2);
    EXPECT_EQ(Error("cloud_string_save", numbers), "Illegal argument type");

    Args pairs;
    // After the event name come pairs of text and number: score 3, time 4. The last text, "odd",
    // has no partner and is still accepted, whereas the malformed call fails because a number
    // stands where a pair's name belongs.
    pairs.Text("level").Text("score").Real(3).Text("time").Real(4).Text("odd");
    EXPECT_EQ(Error("analytics_event_ext", pairs), "<no error>");
    Args malformed;
    malformed.Text("level").Real(3).Real(4);
    EXPECT_EQ(Error("analytics_event_ext", malformed),
              "malformed analytics parameter must be string, number pair");

    EXPECT_EQ(Number("code_is_compiled"), 1);
    EXPECT_EQ(Number("Quib_GetDevice"), -1);
    EXPECT_EQ(Number("device_get_tilt_z"), 0);
    Args none;
    EXPECT_EQ(Text("os_get_config", none), "Default");
}

TEST_F(PlatformFunctionsTest, OsGetInfoDescribesTheMachine) {
    const int32_t map = static_cast<int32_t>(Number("os_get_info"));
    CDS_Map* info = DsMap_Get(map);
    ASSERT_NE(info, nullptr);
    for (const char* key : {"video_adapter_description", "video_adapter_vendorid",
                            "video_adapter_sharedsystemmemory", "video_d3d11_device", "udid", "is64bit"}) {
        inttest::Local k(key);
        EXPECT_TRUE(info->Exists(&k.v)) << key;
    }
    inttest::Local is64("is64bit");
    CDS_MapEntry* entry = info->FindValue(&is64.v);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Value_AsReal(&entry->value), 1);
}

TEST_F(PlatformFunctionsTest, DeviceMousePositionsAndButtons) {
    // The input state is global, so it is copied here and put back at the end; later tests would
    // otherwise find a held button.
    InputState saved = IO_State();
    IO_State().devices[3].x = 120;
    IO_State().devices[3].y = 45;
    IO_State().devices[0].held[0] = 1;  // button 1
    const auto number = [](const char* name, double device) {
        Args args;
        args.Real(device);
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        // An undefined result becomes -999, a value no position here has, so that it can be told
        // apart from the 0 that the raw built-in gives for device 10.
        return Value_Kind(&out.value) == VALUE_UNDEFINED ? -999.0 : Value_AsReal(&out.value);
    };
    EXPECT_EQ(number("device_mouse_raw_x", 3), 120);
    EXPECT_EQ(number("Quib_MouseYRaw", 3), 45);
    EXPECT_EQ(number("device_mouse_x", 3), 120);  // no room: the window position
    EXPECT_EQ(number("device_mouse_x_to_gui", 3), 120);
    EXPECT_EQ(number("device_mouse_y_to_gui", 3), 45);
    EXPECT_EQ(number("device_mouse_raw_x", 10), 0);
    EXPECT_EQ(number("device_mouse_x_to_gui", 10), -999);  // undefined
    Args held;
    // Device first, then button. Buttons are numbered from 1 while held[] is indexed from 0, so
    // button 1 of device 0 is held[0].
    held.Real(0).Real(1);
    EXPECT_EQ(Number("device_mouse_check_button", held), 1);
    Args other;
    other.Real(3).Real(1);
    EXPECT_EQ(Number("device_mouse_check_button", other), 0);
    IO_State() = saved;
}

// The draw pass's side of the GUI size, played by the test.
struct FakeDrawPass {
    static inline bool drawingGui = false;
    static inline int setups = 0;
    static inline int32_t surfaceWidth = 0;  // 0: no application surface
    // The state is static, so it survives from one test to the next and is reset here. The hooks
    // stay installed until a test passes empty ones to GuiSize_SetHooks.
    static void Install() {
        drawingGui = false;
        setups = 0;
        surfaceWidth = 0;
        GuiSizeHooks hooks;
        hooks.drawingGui = [] { return drawingGui; };
        hooks.setupGuiView = [] { ++setups; };
        hooks.appSurfaceSize = [](int32_t* w, int32_t* h) {
            // False tells the caller that there is no surface, and the two outputs are left unset;
            // the size then comes from clientSize. With a surface the height is half the width, so
            // 800 gives 400.
            if (surfaceWidth == 0) return false;
            *w = surfaceWidth;
            *h = surfaceWidth / 2;
            return true;
        };
        hooks.clientSize = [](int32_t* w, int32_t* h) {
            *w = 1024;
            *h = 768;
        };
        GuiSize_SetHooks(hooks);
    }
};

TEST_F(PlatformFunctionsTest, GuiSizeFollowsTheSettingsAndTheSurfaceOrWindow) {
    FakeDrawPass::Install();
    GuiSize_Reset();
    const auto call = [](const char* name, std::initializer_list<double> values) {
        Args args;
        for (double v : values) args.Real(v);
        return Number(name, args);
    };
    const auto run = [](const char* name, std::initializer_list<double> values) {
        Args args;
        for (double v : values) args.Real(v);
        Run(name, args);
    };
    EXPECT_EQ(Number("display_get_gui_width"), 1024);  // no surface: the window
    FakeDrawPass::surfaceWidth = 800;
    EXPECT_EQ(Number("display_get_gui_width"), 800);
    EXPECT_EQ(Number("display_get_gui_height"), 400);

    EXPECT_EQ(call("display_set_gui_size", {640, 360}), 0);
    EXPECT_EQ(Number("display_get_gui_width"), 640);
    EXPECT_EQ(Number("display_get_gui_height"), 360);
    EXPECT_EQ(FakeDrawPass::setups, 0);  // not drawing the GUI: nothing to set up now

    run("display_set_gui_maximise", {});
    EXPECT_EQ(Number("display_get_gui_width"), 1024);  // maximised: the window, not the surface
    EXPECT_TRUE(GuiSize_Get().maximise);

    // One argument sets the horizontal scale and leaves the vertical one at 1. The GUI size is the
    // window divided by the scale: 1024 / 2 = 512 here, and 768 / 4 = 192 after the next call.
    run("display_set_gui_maximise", {2});
    EXPECT_EQ(GuiSize_Get().scaleX, 2.0f);
    EXPECT_EQ(GuiSize_Get().scaleY, 1.0f);
    EXPECT_EQ(Number("display_get_gui_width"), 512);
    run("display_set_gui_maximize", {3, 4, 10, 20});
    EXPECT_EQ(GuiSize_Get().offsetX, 10.0f);
    EXPECT_EQ(GuiSize_Get().offsetY, 20.0f);
    EXPECT_EQ(Number("display_get_gui_height"), 192);

    // While the GUI is being drawn a change has to take effect at once, so the two calls below
    // each run setupGuiView. The pair -1, -1 is taken as scale 1, and the offsets of the earlier
    // call do not survive it.
    FakeDrawPass::drawingGui = true;
    run("display_set_gui_maximise", {-1, -1});
    EXPECT_EQ(GuiSize_Get().scaleX, 1.0f);
    EXPECT_EQ(GuiSize_Get().offsetX, GUI_OFFSET_NOT_GIVEN);
    EXPECT_EQ(GuiSize_Get().width, -1);
    EXPECT_EQ(FakeDrawPass::setups, 1);
    call("display_set_gui_size", {320, 200});
    EXPECT_EQ(FakeDrawPass::setups, 2);
    EXPECT_FALSE(GuiSize_Get().maximise);

    GuiSize_Reset();
    GuiSize_SetHooks({});
}

TEST_F(PlatformFunctionsTest, TheApplicationSurfaceKeepsItsSizeWhileSwitchedOff) {
    FakeDrawPass::Install();
    AppSurface_ResetSwitches();
    FakeDrawPass::surfaceWidth = 640;
    EXPECT_EQ(Number("application_surface_is_enabled"), 1);
    Args off;
    off.Bool(false);
    Run("application_surface_enable", off);
    EXPECT_EQ(Number("application_surface_is_enabled"), 0);
    // Switching off records the surface's size at that moment, 640 by 320. Switching on again with
    // no surface must not overwrite it with an empty size.
    EXPECT_EQ(AppSurface_GetSwitches().savedWidth, 640);
    EXPECT_EQ(AppSurface_GetSwitches().savedHeight, 320);
    FakeDrawPass::surfaceWidth = 0;  // freed while off: the saved size stays
    Args on;
    on.Real(1);
    Run("application_surface_enable", on);
    EXPECT_EQ(Number("application_surface_is_enabled"), 1);
    EXPECT_EQ(AppSurface_GetSwitches().savedWidth, 640);
    Args half;
    // 0.5 is still on the false side when a real is read as a switch, while the 1 used above is
    // true.
    half.Real(0.5);
    Run("application_surface_draw_enable", half);
    EXPECT_FALSE(AppSurface_GetSwitches().drawnAutomatically);
    AppSurface_ResetSwitches();
    GuiSize_SetHooks({});
}

TEST(HostOsInfo, RegionOfLocale) {
    // The region is what follows '_' up to a '.' or '@', so "sr_RS@latin" gives RS. Without an
    // underscore, and for a null locale, the answer is an empty text.
    const struct {
        const char* locale;
        const char* code;
    } kCases[] = {{"fr_FR.UTF-8", "FR"}, {"pt_BR", "BR"}, {"sr_RS@latin", "RS"}, {"de", ""}, {"C", ""},
                  {nullptr, ""}};
    for (const auto& c : kCases)
        EXPECT_EQ(HostOs_RegionOfLocale(c.locale), c.code) << (c.locale ? c.locale : "null");
}

}  // namespace

}  // namespace platform_functions_test
