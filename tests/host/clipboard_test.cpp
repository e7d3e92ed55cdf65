// The clipboard's text: only valid UTF-8 within the limit goes in or comes out, an empty
// text empties it, and nothing is touched without a window. Runs on SDL's offscreen
// driver, whose clipboard lives in the process.
#include "host/clipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "host/scoped_env.h"
#include "host/window.h"

namespace clipboard_test {

namespace {

// Every byte that is not part of a valid sequence gets a replacement character of its own, so the
// number of replacements equals the number of bad bytes, not of bad sequences. The surrogate ED A0
// 80 gives three, and the cut E2 82 gives two.
TEST(ClipboardTextTest, MalformedBytesBecomeReplacementCharacters) {
    // U+FFFD takes three bytes in UTF-8, so repaired text can be longer than its input: F4 90 80
    // 80 is four bytes in and twelve out.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string in;
        std::string want;
    };
    // The literal after "a\xFF" is split because a hex escape takes every hex digit that follows,
    // and "b" is one. The NUL row passes its length, 5, so that the string really holds the bytes
    // after the NUL.
    const Case cases[] = {
        {"ascii", "plain text", "plain text"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"invalid lead",
         "a\xFF"
         "b",
         "a" + r + "b"},
        {"stray continuation", "\x80x", r + "x"},
        {"cut at the end", "ok\xE2\x82", "ok" + r + r},
        {"overlong slash", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"ends at NUL", std::string("ab\0cd", 5), "ab"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HostText_ToValidUtf8(c.in.data(), c.in.size()), c.want);
    }
    EXPECT_EQ(HostText_ToValidUtf8(nullptr, 4), "");
}

TEST(ClipboardTextTest, WithoutAWindowNothingIsReadOrWritten) {
    if (HostWindow_Exists()) GTEST_SKIP() << "a window is open";
    std::string error;
    EXPECT_FALSE(HostClipboard_HasText());
    EXPECT_FALSE(HostClipboard_SetText("x", 1, &error));
    EXPECT_NE(error.find("no window"), std::string::npos) << error;
    // Cleared so that the next check can only pass on a message written by the read itself.
    error.clear();
    EXPECT_EQ(HostClipboard_GetText(&error), "");
    EXPECT_NE(error.find("no window"), std::string::npos) << error;
}

class ClipboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A driver that is already running was chosen before this fixture changed the environment,
        // so the test is skipped instead of run on it.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
        HostWindowDesc desc;
        desc.width = 64;
        desc.height = 64;
        std::string error;
        ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
    }
    // GoogleTest calls this even when SetUp skipped or failed, so it also runs with no window
    // made.
    void TearDown() override { HostWindow_Destroy(); }
    // Members are built before SetUp and destroyed after TearDown, so these settings hold for the
    // window's whole life.
    ScopedEnv display{"DISPLAY", nullptr};
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv driver{"SDL_VIDEODRIVER", nullptr};
};

TEST_F(ClipboardWindowTest, TextRoundTripsAndAnEmptyTextEmptiesTheClipboard) {
    std::string error;
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80";
    ASSERT_TRUE(HostClipboard_SetText(text.data(), text.size(), &error)) << error;
    EXPECT_TRUE(HostClipboard_HasText());
    EXPECT_EQ(HostClipboard_GetText(&error), text);

    // Setting repairs the text instead of refusing it: two bytes go in and four come back.
    const std::string bad = "a\xFF";
    ASSERT_TRUE(HostClipboard_SetText(bad.data(), bad.size(), &error)) << error;
    EXPECT_EQ(HostClipboard_GetText(&error), "a\xEF\xBF\xBD");

    ASSERT_TRUE(HostClipboard_SetText("", 0, &error)) << error;
    EXPECT_FALSE(HostClipboard_HasText());
    EXPECT_EQ(HostClipboard_GetText(&error), "");
}

TEST_F(ClipboardWindowTest, TextsOverTheLimitAreRefusedBothWays) {
    std::string error;
    ASSERT_TRUE(HostClipboard_SetText("kept", 4, &error));
    // One byte over the limit, the smallest size that must be refused.
    const std::string huge(kHostClipboardMaxBytes + 1, 'x');
    EXPECT_FALSE(HostClipboard_SetText(huge.data(), huge.size(), &error));
    EXPECT_NE(error.find("longer than the clipboard limit"), std::string::npos) << error;
    EXPECT_EQ(HostClipboard_GetText(&error), "kept");  // unchanged

    // Another program's oversized text: refused whole, never cut.
    ASSERT_EQ(SDL_SetClipboardText(huge.c_str()), 0);
    // The text was set through SDL directly, past the host's own size check, so only the read can
    // refuse it.
    error.clear();
    EXPECT_EQ(HostClipboard_GetText(&error), "");
    EXPECT_NE(error.find("longer than the limit"), std::string::npos) << error;

    // Exactly at the limit is accepted.
    const std::string full(kHostClipboardMaxBytes, 'y');
    ASSERT_TRUE(HostClipboard_SetText(full.data(), full.size(), &error)) << error;
    EXPECT_EQ(HostClipboard_GetText(&error).size(), kHostClipboardMaxBytes);
}

}  // namespace

}  // namespace clipboard_test
