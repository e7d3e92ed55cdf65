// Header texts both ways: a response's raw header block into a map, and the game's header
// map into request lines with the Content-Length and Cookie rules.
#include "networking/http_headers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "code/value.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace http_headers_test {

namespace {

class HttpHeadersTest : public ::testing::Test {
protected:
    void SetUp() override { DsTables_ResetForTest(); }
    void TearDown() override { DsTables_ResetForTest(); }

    static std::map<std::string, std::string> Texts(int32_t index) {
        std::map<std::string, std::string> out;
        DsMutexGuard hold;
        DsMap_Find(index)->ForEach([&](CDS_MapEntry* entry) {
            EXPECT_EQ(Value_Kind(&entry->value), VALUE_STRING);
            out[entry->key.str->text] = entry->value.str->text;
        });
        return out;
    }
};

TEST_F(HttpHeadersTest, ParseKeepsKeyValueLinesAndTheFirstValueOfARepeatedKey) {
    const std::string raw = "HTTP/1.1 200 OK\r\nA: 1\r\nB:2\r\nA: again\r\nC: x: y\nD: \rE: last";
    const int32_t map = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    HttpHeaders_ParseToMap(raw.data(), raw.size(), map);
    const std::map<std::string, std::string> expected = {{"A", "1"}, {"C", "x: y"}, {"D", ""}, {"E", "last"}};
    EXPECT_EQ(Texts(map), expected);
    // A length that stops inside the block parses only what it covers; no map, nothing.
    const int32_t cut = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    HttpHeaders_ParseToMap(raw.data(), raw.find("\r\nB"), cut);
    EXPECT_EQ(Texts(cut), (std::map<std::string, std::string>{{"A", "1"}}));
    HttpHeaders_ParseToMap(raw.data(), raw.size(), 999);
}

TEST_F(HttpHeadersTest, FromMapAppliesTheContentLengthAndCookieRules) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        int64_t bodyLength;
        std::string text;
        int64_t contentLength;
        bool cookie;
    };
    const Case cases[] = {
        {{{"Content-Length", "10"}}, 4, "Content-Length: 4\r\n", 4, false},
        {{{"Content-Length", "2"}}, 4, "Content-Length: 2\r\n", 2, false},
        {{{"content-length", "10"}}, -1, "content-length: 10\r\n", 10, false},
        {{{"Content-Length", "many"}}, 4, "Content-Length: many\r\n", 4, false},
        {{{"Content-Length", "-5"}}, 4, "Content-Length: -5\r\n", 4, false},
        {{{"COOKIE", "a=b"}}, -1, "COOKIE: a=b\r\n", -1, true},
        {{{"X-One", "1"}}, 7, "X-One: 1\r\n", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int32_t map = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        for (const auto& [key, value] : c.entries) DsMap_AddStringChecked(map, key.c_str(), value.c_str());
        const HttpHeaderText out = HttpHeaders_FromMap(map, c.bodyLength);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.contentLength, c.contentLength);
        EXPECT_EQ(out.cookie, c.cookie);
        EXPECT_FALSE(out.refused);
    }
}

TEST_F(HttpHeadersTest, FromMapWritesNumbersAsTextAndRefusesLineBreaks) {
    const int32_t numbers = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    DsMap_AddRealChecked(numbers, "X-Count", 5);
    EXPECT_EQ(HttpHeaders_FromMap(numbers, -1).text, "X-Count: 5\r\n");

    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"X", "a\r\nInjected: 1"}, {"X", "a\nb"}, {"X\r", "a"}, {"", "empty name"}}) {
        const int32_t map = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        DsMap_AddStringChecked(map, key.c_str(), value.c_str());
        const HttpHeaderText out = HttpHeaders_FromMap(map, -1);
        EXPECT_TRUE(out.refused) << value;
        EXPECT_EQ(out.refusedKey, key);
    }
    for (int32_t index : {-1, 999}) {
        const HttpHeaderText out = HttpHeaders_FromMap(index, 3);
        EXPECT_EQ(out.text, "");
        EXPECT_EQ(out.contentLength, 3);
        EXPECT_FALSE(out.refused);
    }
}

}  // namespace

}  // namespace http_headers_test
