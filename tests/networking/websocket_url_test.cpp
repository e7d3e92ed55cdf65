/*
 * Runs the websocket url parser over a table of accepted texts with their expected parts, and over
 * a list of texts it must refuse.
 */
#include "networking/websocket_url.h"

#include <gtest/gtest.h>

namespace websocket_url_test {

namespace {

TEST(WebSocketUrl, ParsesTheForms) {
    struct Case {
        const char* text;
        bool defaultSecure;
        int secure;
        const char* host;
        int port;
        const char* path;
    };
    // Without a scheme defaultSecure decides, as the two example.org:9000 rows show. A missing
    // port becomes 80, or 443 when secure, and a missing path becomes "/".
    const Case cases[] = {
        {"ws://example.org", false, 0, "example.org", 80, "/"},
        {"wss://example.org/chat?room=1", false, 1, "example.org", 443, "/chat?room=1"},
        {"example.org:9000", true, 1, "example.org", 9000, "/"},
        {"example.org:9000", false, 0, "example.org", 9000, "/"},
        {"ws://127.0.0.1:8080", false, 0, "127.0.0.1", 8080, "/"},
        {"ws:///host/x", false, 0, "host", 80, "/x"},
        {"localhost", false, 0, "localhost", 80, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = WebSocket_ParseUrl(c.text, c.defaultSecure);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(WebSocketUrl, RefusesBadForms) {
    // Among the reasons for refusal: 70000 is above the highest port 65535, schemes are matched in
    // lower case only, and the port must be digits to its end.
    for (const char* text :
         {"ws://host:", "ws://host:70000", "http://host", "WS://host", "ws://", "ws://:80", "host:80x"}) {
        EXPECT_FALSE(WebSocket_ParseUrl(text, false).has_value()) << text;
    }
}

}  // namespace

}  // namespace websocket_url_test
