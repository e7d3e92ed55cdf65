/*
 * Feeds the window procedure's event sink by hand, as a host window would, and checks what comes
 * out: the hook calls, logged as text in g_calls, and the shared WindowState. Keys, mouse, wheel,
 * focus, sizes and pointers go through that one path; quitting also needs Window_ProcessMessages
 * before the main loop stops. The later tests call the window's other helpers directly: screen
 * fit, captions, splash, cursor, colour, limits and icon. Nearly everything touched is global to
 * the process, so the fixtures and tests put state, hooks and options back themselves.
 */
#include "run/window_proc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "code/console.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/value.h"
#include "datafile/chunk_header.h"
#include "host/clock.h"
#include "host/cursor.h"
#include "host/key_table.h"
#include "option/header.h"
#include "option/options.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "support/load_save.h"

namespace window_proc_test {

namespace {

// Loads an options chunk with the given flag word (show-cursor among them or not).
void LoadOptionFlags(uint32_t flags) {
    // Encodes an image from an options chunk that differs from its defaults only in the flag word,
    // then loads it the ordinary way. The span only points at bytes, so bytes has to live until
    // OPTN_Load returns. A failed ASSERT leaves just this helper, so a caller that must stop too
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    datafile::ImageBuilder builder;
    datafile::OptnChunk options;
    options.flags = flags;
    datafile::Optn_Encode(builder, options);
    const std::vector<uint8_t> bytes = builder.Build();
    const auto* place = builder.Layout().Find("OPTN");
    ASSERT_NE(place, nullptr);
    std::string error;
    ASSERT_TRUE(
        OPTN_Load(ImageSpan{bytes.data(), bytes.size()}, place->payloadOffset, place->payloadSize, &error))
        << error;
}

// The hooks are lambdas without captures, so what they record and what they answer has to live in
// globals.
std::vector<std::string> g_calls;
bool g_fullscreen = false;
bool g_wheelHandled = false;

void Record(const std::string& s) {
    g_calls.push_back(s);
}

// Each hook turns its arguments into one short line, so a whole event sequence compares as a list
// of strings. The number after m is the modifier mask in decimal: 1 for Shift, 2 for Alt, 4 for
// Control.
WindowProcHooks RecordingHooks() {
    WindowProcHooks h;
    h.keyDown = [](int32_t k, int32_t m, bool was) {
        Record("down " + std::to_string(k) + " m" + std::to_string(m) + (was ? " again" : ""));
    };
    h.keyUp = [](int32_t k, int32_t m) { Record("up " + std::to_string(k) + " m" + std::to_string(m)); };
    h.character = [](uint32_t c) { Record("char " + std::to_string(c)); };
    h.buttonDown = [](int32_t b, int32_t x, int32_t y) {
        Record("bdown " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    h.buttonUp = [](int32_t b, int32_t x, int32_t y) {
        Record("bup " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    // The wheel's position is left out of the log; only the direction and the modifiers are
    // compared.
    h.wheel = [](int32_t, int32_t, int32_t m, int32_t dir) {
        Record("wheel " + std::to_string(dir) + " m" + std::to_string(m));
        return g_wheelHandled;
    };
    h.clearInputState = [] { Record("clear"); };
    h.pauseRequest = [] { Record("pause"); };
    h.pointerMirror = [](int32_t slot, int32_t x, int32_t y, bool down) {
        Record("mirror " + std::to_string(slot) + " " + std::to_string(x) + "," + std::to_string(y) +
               (down ? " down" : " up"));
    };
    // The answer comes from g_fullscreen, while setFullscreen below only logs. A toggle therefore
    // doesn't change the answer; a test has to flip g_fullscreen itself.
    h.isFullscreen = [] { return g_fullscreen; };
    h.setFullscreen = [](bool on) { Record(on ? "fullscreen on" : "fullscreen off"); };
    return h;
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window_ResetState();
        Options_ResetProcess();
        WindowProc_SetHooks(RecordingHooks());
        g_calls.clear();
        g_fullscreen = false;
        g_wheelHandled = false;
        // The countdown and g_Running are globals of the frame loop, set by hand here so that no
        // test depends on the one before it.
        g_DisplayResetCountdown = 0;
        g_Running = true;
    }
    void TearDown() override {
        // Empty hooks go in first, so nothing that runs after this test can still write to
        // g_calls.
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        Options_ResetProcess();
        g_DisplayResetCountdown = 0;
        g_Running = false;
    }
    // Bound when the fixture is built, before SetUp runs. The tests rely on Window_ResetState
    // leaving this same sink object in use.
    HostEventSink& sink = WindowProc_Sink();
};

std::string Num(int32_t v) {
    return std::to_string(v);
}

TEST_F(WindowProcTest, AltAndControlAlsoReportTheirSideShiftOnlyItself) {
    // The arguments are the key, whether it is the right-hand one, whether it is a repeat, and
    // whether Alt is held.
    sink.onKeyDown(VK_KEY_MENU, true, false, true);  // right Alt
    sink.onKeyUp(VK_KEY_MENU, true, true);
    sink.onKeyDown(VK_KEY_CONTROL, false, false, false);  // left Control
    sink.onKeyDown(VK_KEY_CONTROL, false, true, false);   // auto repeat
    sink.onKeyUp(VK_KEY_CONTROL, false, false);
    sink.onKeyDown(VK_KEY_SHIFT, false, false, false);
    sink.onKeyDown('A', false, false, false);
    sink.onKeyUp(VK_KEY_SHIFT, false, false);
    sink.onKeyUp('A', false, false);
    // Alt and Control give two lines per event, the general key first and then its left or right
    // key; Shift gives one. The mask already counts the key on its way down and no longer counts
    // it on its way up: Control goes down with m4 and up with m0.
    const std::vector<std::string> expected = {
        "down " + Num(VK_KEY_MENU) + " m2",
        "down " + Num(VK_KEY_RMENU) + " m2",
        "up " + Num(VK_KEY_MENU) + " m0",
        "up " + Num(VK_KEY_RMENU) + " m0",
        "down " + Num(VK_KEY_CONTROL) + " m4",
        "down " + Num(VK_KEY_LCONTROL) + " m4",
        "down " + Num(VK_KEY_CONTROL) + " m4 again",
        "down " + Num(VK_KEY_LCONTROL) + " m4 again",
        "up " + Num(VK_KEY_CONTROL) + " m0",
        "up " + Num(VK_KEY_LCONTROL) + " m0",
        "down " + Num(VK_KEY_SHIFT) + " m1",
        "down 65 m1",
        "up " + Num(VK_KEY_SHIFT) + " m0",
        "up 65 m0",
    };
    EXPECT_EQ(g_calls, expected);
}

TEST_F(WindowProcTest, AltEnterTogglesFullScreenOnlyWhenTheGameAllowsIt) {
    sink.onKeyDown(VK_KEY_RETURN, false, false, true);
    // Stands in for the switch that the hook only logged. Without it the next toggle would ask for
    // full screen on again instead of off.
    g_fullscreen = true;
    sink.onKeyDown(VK_KEY_RETURN, false, true, true);  // held: no second toggle
    sink.onKeyDown(VK_KEY_RETURN, false, false, true);
    sink.onKeyDown(VK_KEY_RETURN, false, false, false);  // plain Enter
    // Keeps only the lines that start with "fullscreen" (rfind from position 0 is a prefix test),
    // so the key reports around them don't matter here.
    const std::vector<std::string> toggles = [] {
        std::vector<std::string> t;
        for (const std::string& c : g_calls)
            if (c.rfind("fullscreen", 0) == 0) t.push_back(c);
        return t;
    }();
    EXPECT_EQ(toggles, (std::vector<std::string>{"fullscreen on", "fullscreen off"}));

    // Options without the full-screen switch: Alt+Enter is only a key.
    ASSERT_NO_FATAL_FAILURE(LoadOptionFlags(kOptionShowCursor));
    // Makes sure the loaded options really lack the switch; otherwise the check below would test
    // the wrong case.
    ASSERT_FALSE(Options_Has(kOptionFullScreenSwitch));
    g_calls.clear();
    sink.onKeyDown(VK_KEY_RETURN, false, false, true);
    // 13 is Enter. The mask is m0 although the event says Alt is held, because no key-down of Alt
    // itself came before it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down 13 m0"}));
}

TEST_F(WindowProcTest, CloseAndAltF4LogGameEndAndStopTheMainLoop) {
    for (bool altF4 : {false, true}) {
        SCOPED_TRACE(altF4);
        // Both ways of quitting run in one test. The first pass ends with g_Running false, so the
        // second needs a fresh start to prove anything.
        Window_ResetState();
        g_Running = true;
        g_calls.clear();
        Console_BeginCapture();
        if (altF4) {
            sink.onKeyDown(VK_KEY_F4, false, false, true);
        } else {
            sink.onClose();
        }
        const std::string out = Console_EndCapture();
        // Searches the captured text instead of comparing all of it, so other console output
        // around the line does no harm.
        EXPECT_NE(out.find("###game_end###254"), std::string::npos) << out;
        EXPECT_TRUE(g_calls.empty());  // Alt+F4 is not handed to the input code
        EXPECT_TRUE(g_Running);        // only the pump acts on the request
        // The sink only leaves a request behind; this call turns it into g_Running false and
        // g_QuitRequested true.
        Window_ProcessMessages();
        EXPECT_FALSE(g_Running);
        EXPECT_TRUE(g_QuitRequested);
    }
}

TEST_F(WindowProcTest, TwoButtonsCaptureOnceAndReleaseOnce) {
    WindowState& s = Window_State();
    // Coordinates left of the window are negative and must stay signed. A move changes the state
    // but calls no hook, so the log below starts with the first button.
    sink.onMouseMove(-5, 7);
    EXPECT_EQ(s.mouseX, -5);
    EXPECT_EQ(s.mouseY, 7);
    sink.onMouseButton(1, true, 10, 20);
    EXPECT_EQ(s.captureCount, 1);
    sink.onMouseButton(2, true, 11, 21);
    EXPECT_EQ(s.captureCount, 2);
    sink.onMouseButton(1, false, 12, 22);
    sink.onMouseButton(2, false, 13, 23);
    // The count goes 1, 2, 1, 0 over the two presses and two releases, so the capture lasts until
    // the last button is up.
    EXPECT_EQ(s.captureCount, 0);
    sink.onMouseButton(3, false, 14, 24);  // a release that was never pressed here
    // The count stops at zero instead of going to -1, which would throw off the next press. The
    // release still reaches the buttonUp hook, as the last log entry shows.
    EXPECT_EQ(s.captureCount, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bdown 1 10,20", "bdown 2 11,21", "bup 1 12,22",
                                                 "bup 2 13,23", "bup 3 14,24"}));
}

TEST_F(WindowProcTest, WheelDirectionModifiersAndCharacters) {
    // Control stays down for the rest of the test, which is why the wheel lines carry m4. Its own
    // key reports are cleared away first.
    sink.onKeyDown(VK_KEY_CONTROL, false, false, false);
    g_calls.clear();
    sink.onMouseWheel(1, 2, 240);
    sink.onMouseWheel(1, 2, -1);
    sink.onMouseWheel(1, 2, 0);  // no turn: nothing
    sink.onChar(0x20AC);
    // Only the sign of the turn counts: 240 becomes 1 and -1 stays -1. Characters arrive as code
    // points, and 0x20AC is 8364 in decimal.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"wheel 1 m4", "wheel -1 m4", "char 8364"}));
}

TEST_F(WindowProcTest, LosingFocusForgetsHeldKeysAndAsksForThePause) {
    sink.onFocus(true);
    EXPECT_TRUE(Window_State().focus);
    sink.onKeyDown(VK_KEY_SHIFT, false, false, false);
    g_calls.clear();
    sink.onFocus(false);
    EXPECT_FALSE(Window_State().focus);
    // The order matters to this check: the input state is cleared before the pause is asked for.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clear", "pause"}));
    g_calls.clear();
    sink.onKeyDown('B', false, false, false);  // Shift's release went elsewhere
    // B comes with m0, not m1, so the Shift pressed before the focus was lost is no longer
    // counted. If it were, it would seem held until pressed and released again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down 66 m0"}));
}

TEST_F(WindowProcTest, SizeChangesStartTheDisplayResetCountdown) {
    WindowState& s = Window_State();
    sink.onSize(HOST_SIZE_RESTORED, 640, 480);  // the creation's size only clears the mark
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    EXPECT_FALSE(s.resized);
    sink.onSize(HOST_SIZE_MINIMIZED, 0, 0);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    sink.onSize(HOST_SIZE_MAXIMIZED, 1024, 700);
    // A real size change starts the countdown at 10 and stores the size for the reset to pick up.
    // The minimised size above did neither.
    EXPECT_EQ(g_DisplayResetCountdown, 10);
    EXPECT_TRUE(s.resized);
    EXPECT_EQ(s.newWidth, 1024);
    EXPECT_EQ(s.newHeight, 700);
    // A further size while the reset waits keeps the newest size, not a fresh countdown.
    g_DisplayResetCountdown = 4;
    sink.onSize(HOST_SIZE_RESTORED, 500, 0);
    EXPECT_EQ(g_DisplayResetCountdown, 4);
    // A size with one side of zero is unusable as a whole: 500 by 0 stores -1 for both sides, not
    // 500 and -1.
    EXPECT_EQ(s.newWidth, -1);
    EXPECT_EQ(s.newHeight, -1);
    // Full screen ignores size messages.
    g_DisplayResetCountdown = 0;
    // The mark is still set from the sizes above, so it is cleared by hand to show that full
    // screen doesn't set it again.
    s.resized = false;
    g_fullscreen = true;
    sink.onSize(HOST_SIZE_RESTORED, 300, 200);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    EXPECT_FALSE(s.resized);
}

TEST_F(WindowProcTest, PointersFillSlotsMirrorTheFirstTenAndIgnoreThe129th) {
    // One press more than there are slots, with ids 100, 200 and so on up to 12900. Ids are far
    // from slot numbers on purpose, so a mix-up of the two would show.
    for (int64_t id = 1; id <= kPointerSlotCount + 1; ++id) {
        sink.onPointer(HOST_POINTER_DOWN, id * 100, static_cast<int32_t>(id), 5);
    }
    const auto& slots = Window_State().pointers;
    // Slots fill from the front, so the eleventh press, id 1100, sits in slot 10, just past the
    // mirrored ones.
    EXPECT_EQ(slots[10].state, kPointerJustPressed);  // the eleventh is tracked
    EXPECT_EQ(slots[10].id, 1100);
    EXPECT_EQ(slots[127].id, 12800);
    int mirrors = 0;
    for (const std::string& c : g_calls) mirrors += c.rfind("mirror", 0) == 0 ? 1 : 0;
    EXPECT_EQ(mirrors, kPointerMirroredSlots);
    // The tenth press came at x = 10 and went to slot 9, the last one mirrored. Later presses are
    // tracked without a mirror call.
    EXPECT_EQ(g_calls.back(), "mirror 9 10,5 down");

    g_calls.clear();
    sink.onPointer(HOST_POINTER_UPDATE, 300, 7, 8);
    // Id 300 was the third press, so the update finds it in slot 2.
    EXPECT_EQ(slots[2].state, kPointerMoved);
    sink.onPointer(HOST_POINTER_UP, 300, 9, 9);
    // State 0 marks a free slot. The release is still mirrored with its position, as "up".
    EXPECT_EQ(slots[2].state, 0u);
    sink.onPointer(HOST_POINTER_UPDATE, 12900, 1, 1);  // the ignored one stays unknown
    sink.onPointer(HOST_POINTER_DOWN, 77, 4, 4);       // takes the freed slot
    EXPECT_EQ(slots[2].id, 77);
    // Three lines for four events: the update for id 12900 finds no slot and is dropped without a
    // mirror call. Id 77 lands in slot 2 because that is the only free one.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"mirror 2 7,8 down", "mirror 2 9,9 up", "mirror 2 4,4 down"}));
}

TEST_F(WindowProcTest, ThePreviousFrameCopyKeepsTheSlotsAsTheyStoodWhenSaved) {
    sink.onPointer(HOST_POINTER_DOWN, 300, 7, 8);
    // Copies the slots by value: the move to 20,30 and the second press that follow change the
    // live slots only.
    Window_SavePointerSlots();
    sink.onPointer(HOST_POINTER_UPDATE, 300, 20, 30);
    sink.onPointer(HOST_POINTER_DOWN, 400, 1, 2);
    const WindowState& s = Window_State();
    EXPECT_EQ(s.pointers[0].x, 20);
    EXPECT_EQ(s.pointers[0].state, kPointerMoved);
    EXPECT_EQ(s.previousPointers[0].x, 7);
    EXPECT_EQ(s.previousPointers[0].state, kPointerJustPressed);
    EXPECT_EQ(s.previousPointers[1].state, 0u);  // pressed after the copy
    Window_SavePointerSlots();
    EXPECT_EQ(s.previousPointers[1].id, 400);
    // A reset clears the saved copy as well as the live slots, so no old press shows up as the
    // previous frame.
    Window_ResetState();
    EXPECT_EQ(Window_State().previousPointers[0].state, 0u);
}

TEST(WindowFitTest, FitsTheScreen) {
    struct Case {
        int32_t w, h;
        uint32_t flags;
        int32_t frame;
        int32_t wantW, wantH;
    };
    // The screen is 1920 by 1080. Keeping the aspect, 2000 by 1000 becomes 1920 by 1000 * 1920 /
    // 2000 = 960. With a frame of 100 the height may be 1080 - 100 = 980. For 1000 by 1100 with a
    // frame of 80 the height becomes 1000 and the width 1000 * 1000 / 1100, about 909. A missing
    // width gets its default while the given height stays.
    const Case cases[] = {
        {2000, 1000, kWindowFlagKeepAspect, 31, 1920, 960},   // width fit, aspect kept
        {2000, 1000, 0, 31, 1920, 1000},                      // width fit only
        {2000, 1000, 0, 100, 1920, 980},                      // then the height less the frame
        {1000, 1100, kWindowFlagKeepAspect, 80, 909, 1000},   // height fit scales the width
        {1000, 1080, kWindowFlagBorderless, 80, 1000, 1080},  // borderless: no frame
        {640, 480, 0, 31, 640, 480},
        {0, 480, 0, 31, 800, 480},  // no size: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " flags " + std::to_string(c.flags));
        const WindowFit fit = Window_FitToScreen(c.w, c.h, c.flags, 1920, 1080, c.frame);
        EXPECT_EQ(fit.width, c.wantW);
        EXPECT_EQ(fit.height, c.wantH);
    }
}

}  // namespace

namespace {

TEST(CaptionTest, FreeBringsTheRunGlobalsBackToTheirStart) {
    Caption_Init();
    EXPECT_EQ(g_Caption.scoreCaption, "Score: '");
    EXPECT_EQ(g_Caption.livesCaption, "Lives: ");
    EXPECT_EQ(g_Caption.healthCaption, "Health: ");
    EXPECT_EQ(g_Caption.lives, -1);
    EXPECT_EQ(g_Caption.health, 100.0);
    EXPECT_TRUE(g_Caption.showHealth);
    EXPECT_FALSE(g_Caption.showScore);
    // Every value is moved away from its start first, so the checks after Caption_Free can't pass
    // just because nothing had changed.
    g_Caption.score = 12;
    g_Caption.lives = 3;
    g_Caption.health = 5.5;
    g_Caption.showScore = true;
    g_Caption.scoreCaption = "Points: ";
    g_Caption.baseWidth = 640;
    g_Running = true;
    g_QuitRequested = true;
    Caption_Free();
    EXPECT_EQ(g_Caption.score, 0);
    EXPECT_EQ(g_Caption.lives, -1);
    EXPECT_EQ(g_Caption.health, 100.0);
    EXPECT_FALSE(g_Caption.showScore);
    EXPECT_EQ(g_Caption.scoreCaption, "Score: '");
    EXPECT_EQ(g_Caption.baseWidth, -1);
    EXPECT_FALSE(g_Running);
    EXPECT_FALSE(g_QuitRequested);
}

TEST(SplashFitTest, KeepsTheImageShapeInACentredBand) {
    struct Case {
        int32_t dw, dh, iw, ih;
        SplashArea want;
    };
    // The area is given in fractions of the display. A 400 by 300 image on 800 by 300 already
    // fills the height and takes 400 / 800 = half the width, which leaves a quarter free on each
    // side: 0.25 to 0.75.
    const Case cases[] = {
        {800, 300, 400, 300, {0.25, 0.0, 0.75, 1.0}},  // wider display: band across the width
        {300, 800, 300, 400, {0.0, 0.25, 1.0, 0.75}},  // taller display: band across the height
        {640, 480, 320, 240, {0.0, 0.0, 1.0, 1.0}},    // same shape: everything
        {640, 480, 0, 240, {0.0, 0.0, 1.0, 1.0}},      // an image of no size: no division
        {0, 0, 320, 240, {0.0, 0.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
        const SplashArea a = Splash_Fit(c.dw, c.dh, c.iw, c.ih);
        EXPECT_DOUBLE_EQ(a.left, c.want.left);
        EXPECT_DOUBLE_EQ(a.top, c.want.top);
        EXPECT_DOUBLE_EQ(a.right, c.want.right);
        EXPECT_DOUBLE_EQ(a.bottom, c.want.bottom);
    }
}

bool g_splashPresent = false;
int g_splashLoads = 0;
std::vector<double> g_splashLefts;
int g_splashReleases = 0;

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        SplashHooks h;
        // Writes a size even when it answers false, so a missing splash has to be recognised by
        // the answer and not by the size.
        h.load = [](int32_t* w, int32_t* hh) {
            ++g_splashLoads;
            *w = 400;
            *hh = 300;
            return g_splashPresent;
        };
        h.displaySize = [](int32_t* w, int32_t* hh) {
            *w = 800;
            *hh = 300;
        };
        h.draw = [](int32_t, int32_t, const SplashArea& a) { g_splashLefts.push_back(a.left); };
        h.release = [] { ++g_splashReleases; };
        Splash_SetHooks(h);
        // With the stepped clock, waits are recorded instead of slept through, so the tests can
        // count them and read their lengths.
        Host_UseSteppedClock(true);
        g_splashLoads = g_splashReleases = 0;
        g_splashLefts.clear();
    }
    void TearDown() override {
        // Frame -1 ends the splash and releases a loaded image. It must come before the hooks are
        // emptied, and it keeps one test's image from reaching the next.
        Splash_Draw(-1);
        Splash_SetHooks(SplashHooks{});
        Host_UseSteppedClock(false);
    }
};

TEST_F(SplashTest, MissingSplashDrawsNothingAndNeverWaits) {
    g_splashPresent = false;
    const int32_t before = Splash_FramesDrawn();
    for (int32_t frame = 0; frame < 5; ++frame) EXPECT_FALSE(Splash_Draw(frame));
    // A missing splash doesn't count as drawn either, so it can't change whether a later first
    // frame is held.
    EXPECT_EQ(Splash_FramesDrawn(), before);
    EXPECT_TRUE(g_splashLefts.empty());
    EXPECT_EQ(Host_SteppedWaitCount(), 0);
    Splash_Draw(-1);
    EXPECT_EQ(g_splashReleases, 0);  // nothing was loaded
}

TEST_F(SplashTest, FiveFramesLoadOnceAndHoldAboutTwoSeconds) {
    g_splashPresent = true;
    const int32_t before = Splash_FramesDrawn();
    for (int32_t frame = 0; frame < 5; ++frame) EXPECT_TRUE(Splash_Draw(frame));
    EXPECT_EQ(g_splashLoads, 1);
    // The hooks give a 400 by 300 image on an 800 by 300 display, so each of the five frames
    // starts a quarter of the way in.
    EXPECT_EQ(g_splashLefts, std::vector<double>(5, 0.25));
    EXPECT_EQ(Splash_FramesDrawn(), before + 5);
    // The counter lives for the process: only the first frame ever drawn goes unheld.
    const int expectedWaits = before == 0 ? 4 : 5;
    // An ASSERT, because the loop below reads the waits by index. Each lasts 500000 microseconds,
    // so four of them make the two seconds.
    ASSERT_EQ(Host_SteppedWaitCount(), expectedWaits);
    for (int i = 0; i < expectedWaits; ++i) EXPECT_EQ(Host_SteppedWait(i), 500000);
    Splash_Draw(-1);
    EXPECT_EQ(g_splashReleases, 1);
}

}  // namespace

namespace {

TEST(WindowCursorTest, EveryKindSelectsItsTableEntryOrNone) {
    // kind -> table entry, the whole accepted range and its neighbours.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, -1},   {0, 0},    {-1, 1},   {-2, 0},   {-3, 2},   {-4, 3},         {-5, 1},
        {-6, 4},   {-7, 5},   {-8, 6},   {-9, 7},   {-10, 8},  {-11, 9},        {-12, 10},
        {-13, 11}, {-14, 11}, {-15, 11}, {-16, 11}, {-17, 11}, {-18, 11},       {-19, 12},
        {-20, -1}, {-21, 10}, {-22, 14}, {-23, -1}, {100, -1}, {INT32_MIN, -1},
    };
    // The kinds from -13 to -18 share entry 11, and -12 and -21 share entry 10. INT32_MIN is there
    // because it has no positive counterpart in 32 bits: negating it to get an index would
    // overflow.
    for (const auto& [kind, entry] : cases)
        EXPECT_EQ(Window_CursorIndexForKind(kind), entry) << "kind " << kind;
}

TEST(WindowCursorTest, SetCursorStoresEveryKindAndChangesOnlyListedOnes) {
    Options_ResetProcess();  // the game shows system cursors
    Window_ResetState();
    Window_SetCursor(-1);
    EXPECT_EQ(HostCursor_Current(), 1);  // hidden
    Window_SetCursor(0);
    EXPECT_EQ(HostCursor_Current(), 0);  // the arrow again
    Window_SetCursor(-4);
    EXPECT_EQ(HostCursor_Current(), 3);
    Window_SetCursor(-20);  // selects nothing: the I-beam stays, the kind is kept
    EXPECT_EQ(HostCursor_Current(), 3);
    EXPECT_EQ(Window_GetCursor(), -20);
    Window_SetCursor(7);
    EXPECT_EQ(HostCursor_Current(), 3);
    EXPECT_EQ(Window_GetCursor(), 7);

    // Options that keep system cursors away: kinds are stored, the cursor never changes.
    LoadOptionFlags(0);
    // Kind -11 would select entry 9, so a cursor still at 3 shows that the options held it back
    // while the kind was stored.
    Window_SetCursor(-11);
    EXPECT_EQ(HostCursor_Current(), 3);
    EXPECT_EQ(Window_GetCursor(), -11);
    Options_ResetProcess();
}

TEST(WindowColourTest, TheColourIsKeptOpaqueAndReadBackWithoutItsAlpha) {
    Window_ResetState();
    EXPECT_EQ(Window_GetColour(), 0u);
    // The colour starts as 0, and the clear colour is the same value with full alpha: opaque
    // black.
    EXPECT_EQ(Window_GetClearColour(), 0xFF000000u);
    // Whatever alpha comes in is dropped: 0xAB123456 reads back as 0x123456 and clears with
    // 0xFF123456.
    for (uint32_t given : {0x123456u, 0x00123456u, 0xAB123456u, 0xFF123456u}) {
        Window_SetColour(given);
        EXPECT_EQ(Window_GetColour(), 0x123456u) << given;
        EXPECT_EQ(Window_GetClearColour(), 0xFF123456u) << given;
    }
    Window_ResetState();
    EXPECT_EQ(Window_GetClearColour(), 0xFF000000u);
}

TEST(WindowLimitsTest, SizeLimitsAreKeptPerSideAndStartUnset) {
    Window_ResetState();
    const WindowState& s = Window_State();
    EXPECT_EQ(s.minWidth, -1);
    EXPECT_EQ(s.maxHeight, -1);
    Window_SetMinWidth(320);
    Window_SetMinHeight(200);
    Window_SetMaxWidth(1024);
    Window_SetMaxHeight(0);
    EXPECT_EQ(s.minWidth, 320);
    EXPECT_EQ(s.minHeight, 200);
    EXPECT_EQ(s.maxWidth, 1024);
    // Zero is stored as given and stays distinct from -1, which means no limit was set.
    EXPECT_EQ(s.maxHeight, 0);
    Window_ResetState();
    EXPECT_EQ(Window_State().minWidth, -1);
}

// What the load hook hands out, set anew for each case.
std::vector<uint8_t> g_iconPixels;
int32_t g_iconWidth = 0;
int32_t g_iconHeight = 0;

TEST(WindowIconTest, MissingOrMalformedIconsAreReportedAndNeverReachTheWindow) {
    Window_SetIconHooks(WindowIconHooks{});
    Console_BeginCapture();
    // With no load hook both icon sizes fail, and each is reported on its own line.
    EXPECT_FALSE(Window_LoadIcon());
    std::string out = Console_EndCapture();
    EXPECT_NE(out.find("Unable to load icon\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Unable to load small icon\n"), std::string::npos) << out;

    WindowIconHooks hooks;
    hooks.load = [](std::vector<uint8_t>* pixels, int32_t* w, int32_t* h) {
        *pixels = g_iconPixels;
        *w = g_iconWidth;
        *h = g_iconHeight;
        // The hook claims success each time, so the refusals below come from checking the block
        // and its size.
        return true;
    };
    Window_SetIconHooks(hooks);
    struct Case {
        const char* what;
        size_t bytes;
        int32_t w, h;
        const char* reason;
    };
    // A 32 by 32 icon needs exactly 32 * 32 * 4 = 4096 bytes, so 4095 and 4100 are both refused.
    // The negative case is chosen with care: -2 * -2 * 4 is 16, just the bytes given, so only the
    // range check catches it. At 100000 a side the product no longer fits 32 bits.
    const Case cases[] = {
        {"short block", 32 * 32 * 4 - 1, 32, 32, "needs 4096 bytes"},
        {"long block", 32 * 32 * 4 + 4, 32, 32, "needs 4096 bytes"},
        {"no size", 0, 0, 32, "outside 1 to 256"},
        {"negative size", 16, -2, -2, "outside 1 to 256"},
        {"huge size", 16, 100000, 100000, "outside 1 to 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_iconPixels.assign(c.bytes, 0x7F);
        g_iconWidth = c.w;
        g_iconHeight = c.h;
        Console_BeginCapture();
        EXPECT_FALSE(Window_LoadIcon());
        out = Console_EndCapture();
        EXPECT_NE(out.find("Unable to load icon\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    }
    Window_SetIconHooks(WindowIconHooks{});
}

TEST(CaptionTest, FreeLetsGoOfTheRunsPathsAndRoots) {
    GC_SetCollectorOn(true);
    GC_SetHeadless(false);
    // With threaded freeing off, the object's table entry can be checked as soon as Caption_Free
    // returns.
    GC_SetThreadedFreeingWanted(false);
    GC_Reset();
    g_CommandLineOptions.gamePath = "/games/first/data.win";
    LoadSave_SetDataFilePath("/games/first/data.win");
    // There must be a directory beforehand, or the empty one after Caption_Free would prove
    // nothing.
    ASSERT_STRNE(Game_GetDirectory(), "");
    GlobalStruct_Create(1, 1);
    // An object kept for the run through the container: only the run's roots hold it.
    QBObjectBase* kept = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    GCContainer_Add(kept);
    // The index is saved while the object lives. After Caption_Free the pointer may only be
    // compared, not followed.
    const int32_t keptIndex = kept->tableIndex;
    ASSERT_GE(keptIndex, 0);
    ASSERT_EQ(GCObjectTable_Get(keptIndex), kept);

    Caption_Free();
    EXPECT_FALSE(g_CommandLineOptions.gamePath.has_value());
    EXPECT_STREQ(Game_GetDirectory(), "");
    EXPECT_EQ(GlobalStruct_Get(), nullptr);
    EXPECT_EQ(GCContainer_Get(), nullptr);
    // Compared with the old pointer instead of null, so the check also holds if the entry has been
    // given to another object.
    EXPECT_NE(GCObjectTable_Get(keptIndex), kept);  // collected with the run
    // The setting outlives the test, so it is switched back on for those that follow.
    GC_SetThreadedFreeingWanted(true);
}

}  // namespace

}  // namespace window_proc_test
