#include "host/message_box.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "host/scoped_env.h"

namespace message_box_test {

namespace {

const MessageBoxButton kButtons[] = {{3, "Abort"}, {1063, "Copy"}};

// What the box shows: line breaks of every kind become line feeds, and long lines wrap at
// their last blank within the width, or after width characters, never inside a character.
TEST(MessageBox, LongLinesWrapAndLineBreaksBecomeLineFeeds) {
    struct Case {
        const char* text;
        size_t width;
        const char* shown;
    };
    const Case cases[] = {
        {"a\r\nb\n\rc\rd", 10, "a\nb\nc\nd"},
        {"short line", 10, "short line"},
        {"one two three four", 10, "one two\nthree four"},
        {"one two three", 7, "one two\nthree"},  // a blank right at the cut
        {"/a/very/long/path/with/no/blank", 10, "/a/very/lo\nng/path/wi\nth/no/blan\nk"},
        // Two-byte characters count once each and are never cut in half.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\n\xC3\xA9"},
        {"ab cd\r\nefghij", 3, "ab\ncd\nefg\nhij"},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBox_LayoutText(c.text, c.width), c.shown) << c.text;
    EXPECT_EQ(MessageBox_LayoutText(nullptr), "");
}

// Under the drivers that show nothing the box answers at once instead of waiting for a
// click that can never come (a display may well be there: the driver decides).
TEST(MessageBox, OffscreenAndDummyDriversAnswerUnavailableAtOnce) {
    for (const char* driver : {"offscreen", "dummy"}) {
        ScopedEnv env("SDL_VIDEODRIVER", driver);
        EXPECT_FALSE(MessageBox_IsDisplayAvailable()) << driver;
        EXPECT_EQ(MessageBox_Show("Code Error", "text\r\nmore", kButtons, 2), MESSAGE_BOX_UNAVAILABLE)
            << driver;
        EXPECT_FALSE(MessageBox_SetClipboardText("copied")) << driver;
        // The video that the box started for itself is ended again.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << driver;
    }
}

TEST(MessageBox, WithoutAnyDisplayTheBoxIsUnavailable) {
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv x11("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(MessageBox_Show("Code Error", "text", kButtons, 2), MESSAGE_BOX_UNAVAILABLE);
}

TEST(MessageBox, AScriptAnswersInsteadOfSdlAndSeesWhatTheBoxWouldShow) {
    std::string seen;
    int buttons = 0;
    MessageBoxScript script;
    script.show = [&](const char* title, const char* text, const std::vector<MessageBoxButton>& list) {
        seen = std::string(title) + "|" + text;
        buttons = static_cast<int>(list.size());
        return list.empty() ? MESSAGE_BOX_CLOSED : list.back().id;
    };
    MessageBox_SetScript(script);
    EXPECT_EQ(MessageBox_Show("Code Error", "a\r\nb", kButtons, 2), 1063);
    EXPECT_EQ(seen, "Code Error|a\r\nb");
    EXPECT_EQ(buttons, 2);
    // Null texts read as empty, and a null button list as no buttons.
    EXPECT_EQ(MessageBox_Show(nullptr, nullptr, nullptr, 5), MESSAGE_BOX_CLOSED);
    EXPECT_EQ(seen, "|");
    EXPECT_EQ(buttons, 0);
    MessageBox_SetScript({});
}

}  // namespace

}  // namespace message_box_test
