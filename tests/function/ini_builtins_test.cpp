// The ini_* built-ins called through the built-in table, over a save area and a bundle in
// memory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "../base/ini_memory_storage.h"
#include "../code/internal_call_support.h"
#include "base/ini_file.h"
#include "function/function_ini.h"

namespace ini_builtins_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;
using inttest::Local;

using initest::g_Bundle;
using initest::g_Save;
using initest::g_Writes;

// Every helper funnels through Run, which leaves the built-in's answer in result_ for Text or Real
// to check and unpack. The open INI file lives behind the built-ins, not in the fixture, so the
// order of calls within a test matters.
class IniBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        IniFunctions_Register();
        initest::InstallMemoryStorage();
    }
    // The built-ins are closed while the memory storage is still installed, so anything closing
    // writes lands there and not in the default storage.
    void TearDown() override {
        IniFunctions_Close();
        IniFile_SetStorage(IniFile_DefaultStorage());
        inttest::InternalFunctionTest::TearDown();
    }
    void Run(const char* name, Args& args) { inttest::Call(name, &result_.v, nullptr, nullptr, args); }
    void Run(const char* name) {
        Args none;
        Run(name, none);
    }
    std::string Text(const char* name, Args& args) {
        Run(name, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_STRING) << name;
        return Value_Kind(&result_.v) == VALUE_STRING && result_.v.str != nullptr ? result_.v.str->text
                                                                                  : "<none>";
    }
    // NAN compares unequal to every number, so a result of the wrong kind also fails the caller's
    // own comparison.
    double Real(const char* name, Args& args) {
        Run(name, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_NUMBER) << name;
        return Value_Kind(&result_.v) == VALUE_NUMBER ? result_.v.real : NAN;
    }
    void OpenFromString(const char* text) {
        Args a;
        a.Text(text);
        Run("ini_open_from_string", a);
    }
    void WriteString(const char* section, const char* key, const char* value) {
        Args a;
        a.Text(section).Text(key).Text(value);
        Run("ini_write_string", a);
    }
    std::string ReadString(const char* section, const char* key, const char* fallback) {
        Args a;
        a.Text(section).Text(key).Text(fallback);
        return Text("ini_read_string", a);
    }
    std::string Close() {
        Args none;
        return Text("ini_close", none);
    }
    Local result_;
};

TEST_F(IniBuiltinsTest, WithoutAnOpenFileEachGroupRaisesItsError) {
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    const Case cases[] = {
        {"ini_read_string", 3, "Trying to read from undefined INI file"},
        {"ini_read_real", 3, "Trying to read from undefined INI file"},
        {"ini_key_exists", 2, "Trying to read from undefined INI file"},
        {"ini_section_exists", 1, "Trying to read from undefined INI file"},
        {"ini_write_string", 3, "Trying to write to undefined INI file"},
        {"ini_write_real", 3, "Trying to write to undefined INI file"},
        {"ini_key_delete", 2, "Trying to change undefined INI file"},
        {"ini_section_delete", 1, "Trying to change undefined INI file"},
    };
    // Every argument is the text "x", even where ini_write_real takes its value, so the expected
    // message must win over any complaint about argument kinds.
    for (const Case& c : cases) {
        Args a;
        for (int i = 0; i < c.argc; ++i) a.Text("x");
        EXPECT_EQ(ErrorOf([&] { Run(c.name, a); }), c.message) << c.name;
    }
    // Closing with nothing open is no error; it gives an empty string.
    EXPECT_EQ(Close(), "");
}

TEST_F(IniBuiltinsTest, ReadsGiveValuesOrDefaultsAndExistenceTests) {
    // The name line checks that spaces around the value and everything from the semicolon on are
    // dropped.
    OpenFromString("[a]\nx=1\n[b]\nname = hello ; note\nnum=2.5abc\n[a]\ny=2\n");
    EXPECT_EQ(ReadString("b", "name", "d"), "hello");
    EXPECT_EQ(ReadString("a", "x", "d"), "d");  // the later [a] is found first
    EXPECT_EQ(ReadString("a", "y", "d"), "2");
    {
        Args a;
        a.Text("b").Text("missing").Real(3);
        EXPECT_EQ(Text("ini_read_string", a), "3");  // any default kind as its text
    }
    {
        Args a;
        // Only the leading number of "2.5abc" counts; the default of 0 would show up if the whole
        // value were rejected.
        a.Text("b").Text("num").Real(0);
        EXPECT_DOUBLE_EQ(Real("ini_read_real", a), 2.5);
    }
    {
        Args a;
        a.Text("b").Text("missing").Real(-7.25);
        EXPECT_DOUBLE_EQ(Real("ini_read_real", a), -7.25);
    }
    struct Exists {
        const char* section;
        const char* key;  // null: ini_section_exists
        double expected;
    };
    // The last entry, "B", shows that section names are case-sensitive, since only "b" is in the
    // text.
    for (const Exists& e : {Exists{"b", "name", 1}, Exists{"b", "nope", 0}, Exists{"a", nullptr, 1},
                            Exists{"c", nullptr, 0}, Exists{"B", nullptr, 0}}) {
        Args a;
        a.Text(e.section);
        if (e.key != nullptr) a.Text(e.key);
        EXPECT_EQ(Real(e.key != nullptr ? "ini_key_exists" : "ini_section_exists", a), e.expected)
            << e.section << "/" << (e.key != nullptr ? e.key : "");
    }
}

TEST_F(IniBuiltinsTest, WriteRealFormatsSixDecimalsWithoutAFixedBuffer) {
    OpenFromString("");
    for (const double value : {0.5, -2.0, 1e300}) {
        Args a;
        a.Text("s").Text("k").Real(value);
        Run("ini_write_real", a);
        // With "%f", 1e300 takes 301 digits, a point and six decimals, 308 characters in all, so
        // 400 is enough.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", value);
        EXPECT_EQ(ReadString("s", "k", ""), expected);
    }
    // Each write replaced the value of the same key, so k still holds the text of the last one,
    // 1e300.
    EXPECT_GT(ReadString("s", "k", "").size(), 300u);  // 1e300 is not cut
}

TEST_F(IniBuiltinsTest, ChangedBundleFileIsWrittenIntoTheSaveAreaAtClose) {
    g_Bundle["game.ini"] = "[s]\nold=1\n";
    Args open;
    open.Text("game.ini");
    Run("ini_open", open);
    WriteString("s", "new", "v");
    {
        Args del;
        del.Text("s").Text("old");
        Run("ini_key_delete", del);
    }
    const std::string text = Close();
    // The file is written out afresh: line ends become CRLF and the value gains quotes. Section s
    // stays, with only the new key in it.
    EXPECT_EQ(text, "[s]\r\nnew=\"v\"\r\n");
    EXPECT_EQ(g_Save["game.ini"], text);
    EXPECT_EQ(g_Bundle["game.ini"], "[s]\nold=1\n");
    // Reading alone writes nothing; ini_open with an empty name keeps the open file.
    g_Writes = 0;
    Run("ini_open", open);
    // The key new exists only in the saved copy, so this read proves that the save area is looked
    // at before the bundle.
    EXPECT_EQ(ReadString("s", "new", ""), "v");
    Args empty;
    empty.Text("");
    Run("ini_open", empty);
    EXPECT_EQ(ReadString("s", "new", ""), "v");
    Close();
    EXPECT_EQ(g_Writes, 0);
}

TEST_F(IniBuiltinsTest, OpeningAnotherFileWritesTheChangedOneAndFlushWritesAtOnce) {
    Args first;
    first.Text("one.ini");
    Run("ini_open", first);
    WriteString("s", "k", "1");
    // A write changes only the file in memory until a flush, a close or the opening of another
    // file. The count also relies on g_Writes being zero when the test starts.
    EXPECT_EQ(g_Writes, 0);
    WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_EQ(g_Writes, 1);
    EXPECT_EQ(g_Save["one.ini"], "[s]\r\nk=\"1\"\r\n");  // nothing stored under SYSTEM_COMMAND
    // The flush left the file open, and a change made after it must be written again.
    WriteString("s", "k", "2");
    Args second;
    second.Text("two.ini");
    Run("ini_open", second);  // the changed first file is written before the second opens
    EXPECT_EQ(g_Save["one.ini"], "[s]\r\nk=\"2\"\r\n");
    Close();
    EXPECT_EQ(g_Save.count("two.ini"), 0u);  // missing and unchanged: never written
    // A file made from a string is never written.
    OpenFromString("[s]\n");
    WriteString("s", "k", "v");
    // Close still returns the full text, although a file made from a string has no name to be
    // saved under.
    EXPECT_EQ(Close(), "[s]\r\nk=\"v\"\r\n");
    // The single entry is one.ini, so neither two.ini nor the string file reached the save area.
    EXPECT_EQ(g_Save.size(), 1u);
}

TEST_F(IniBuiltinsTest, ScriptTextCannotInjectSectionsThroughTheBuiltins) {
    OpenFromString("");
    // Written unescaped, this value would end its own quotes and start a real [admin] section when
    // the text is parsed again.
    WriteString("s", "k", "v\"\r\n[admin]\r\nlevel=\"9");
    WriteString("s]\r\n[admin", "level", "9");  // refused name: nothing stored
    // Closing and reopening from the returned text forces a full write and parse. The temporary
    // string lives until the end of the statement, so its c_str() stays valid during the call.
    OpenFromString(Close().c_str());
    // The value must survive the round trip unchanged, quotes and line breaks included.
    EXPECT_EQ(ReadString("s", "k", ""), "v\"\r\n[admin]\r\nlevel=\"9");
    Args a;
    a.Text("admin");
    // One check covers both attempts: neither the value nor the refused section name may have
    // produced an admin section.
    EXPECT_EQ(Real("ini_section_exists", a), 0.0);
}

}  // namespace

}  // namespace ini_builtins_test
