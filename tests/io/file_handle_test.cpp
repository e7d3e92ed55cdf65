// The file_bin_* and file_text_* built-ins, called through the built-in table as game code
// calls them: text and byte round trips, the handle limits and the errors of misuse.
#include "io/file_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/file_call_support.h"
#include "io/save_area_fixture.h"

namespace file_handle_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;
namespace fs = std::filesystem;
using filetest::Arg;
using filetest::Call;
using filetest::Error;
using filetest::Number;
using filetest::Text;

// Gives each test a built-in table holding the file built-ins alone, on top of the base fixture's
// directories. Tests may leave handles open, because the teardown closes them.
class FileHandleTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        // The table is emptied first so that the file built-ins get ids from 0, which the table
        // order test relies on.
        Function_Clear();
        FileHandle_Register();
    }
    void TearDown() override {
        // Closing writes out pending files, so it has to come before the base fixture takes the
        // save area down.
        File_CloseAll();
        Function_Clear();
        SaveAreaFixture::TearDown();
    }
};

TEST_F(FileHandleTest, RegistersTheBuiltinsInTableOrder) {
    const char* order[] = {"file_bin_open",          "file_bin_rewrite",      "file_bin_close",
                           "file_bin_position",      "file_bin_size",         "file_bin_seek",
                           "file_bin_read_byte",     "file_bin_write_byte",   "file_text_open_from_string",
                           "file_text_open_read",    "file_text_open_write",  "file_text_open_append",
                           "file_text_close",        "file_text_read_string", "file_text_read_real",
                           "file_text_readln",       "file_text_eof",         "file_text_eoln",
                           "file_text_write_string", "file_text_write_real",  "file_text_writeln"};
    const int counts[] = {2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1};
    // A wrong count stops the test here, before the loop dereferences entries that may not be
    // there.
    ASSERT_EQ(Function_GetCount(), 21);
    for (int32_t i = 0; i < 21; ++i) {
        EXPECT_STREQ(Function_GetEntry(i)->name, order[i]);
        EXPECT_EQ(Function_GetEntry(i)->argumentCount, counts[i]) << order[i];
    }
}

TEST_F(FileHandleTest, TextIsWrittenWithCrLfAndNumbersWithABlank) {
    const double handle = Number("file_text_open_write", {"out.txt"});
    ASSERT_GE(handle, 1);
    Call("file_text_write_string", {handle, "a\nb"});
    Call("file_text_writeln", {handle});
    Call("file_text_write_real", {handle, 2.5});
    Call("file_text_write_real", {handle, 100000000.0});
    EXPECT_FALSE(fs::exists(save_ / "out.txt")) << "nothing reaches the disk before close";
    Call("file_text_close", {handle});
    // The \n inside "a\nb" became \r\n, and writeln added the second \r\n. Each number is followed
    // by one blank, and 100000000 is written in its short form 1e+08.
    EXPECT_EQ(ReadFile(save_ / "out.txt"), "a\r\nb\r\n2.5 1e+08 ");
}

TEST_F(FileHandleTest, ReadingNumbersLinesAndStrings) {
    WriteFile(game_ / "in.txt", "12 34\r\nx");
    const double h = Number("file_text_open_read", {"in.txt"});
    ASSERT_GE(h, 1);
    EXPECT_EQ(Number("file_text_read_real", {h}), 12);
    EXPECT_EQ(Number("file_text_read_real", {h}), 34);
    // Both numbers are consumed by now, so the rest of the first line is just its line end, which
    // readln returns as part of its text.
    EXPECT_EQ(Text("file_text_readln", {h}), "\r\n");
    EXPECT_EQ(Number("file_text_eof", {h}), 0);
    EXPECT_EQ(Text("file_text_read_string", {h}), "x");
    EXPECT_EQ(Number("file_text_eof", {h}), 1);
    EXPECT_EQ(Number("file_text_eoln", {h}), 1);
    // Reading on at the end of the text raises nothing: readln gives an empty text and read_real
    // gives 0.
    EXPECT_EQ(Text("file_text_readln", {h}), "");
    EXPECT_EQ(Number("file_text_read_real", {h}), 0);
    Call("file_text_close", {h});

    WriteFile(game_ / "lines.txt", "abc\r\ndef\xFFghi");
    const double l = Number("file_text_open_read", {"lines.txt"});
    EXPECT_EQ(Text("file_text_read_string", {l}), "abc");
    EXPECT_EQ(Number("file_text_eoln", {l}), 1) << "the line end stays unread";
    EXPECT_EQ(Text("file_text_readln", {l}), "\r\n");
    EXPECT_EQ(Text("file_text_read_string", {l}), "def\xFFghi") << "a 0xFF byte is text, not the end";
    Call("file_text_close", {l});

    // The explicit length of 6 keeps the NUL in the file; without it the string would stop after
    // "a". The first readln returns "a" but also consumes the b and the line end, so the second
    // one starts at "cd".
    WriteFile(game_ / "nul.txt", std::string("a\0b\ncd", 6));
    const double n = Number("file_text_open_read", {"nul.txt"});
    EXPECT_EQ(Text("file_text_readln", {n}), "a") << "a NUL ends the line's text";
    EXPECT_EQ(Text("file_text_readln", {n}), "cd");
    EXPECT_EQ(Number("file_text_eof", {n}), 1);
    Call("file_text_close", {n});
}

TEST_F(FileHandleTest, ByteOrderMarks) {
    WriteFile(game_ / "bom.txt", "\xEF\xBB\xBFword");
    const double h = Number("file_text_open_read", {"bom.txt"});
    EXPECT_EQ(Text("file_text_read_string", {h}), "word");
    // The mark is dropped when a file is opened, but a text opened from a string keeps its three
    // bytes.
    const double s = Number("file_text_open_from_string", {"\xEF\xBB\xBFword"});
    EXPECT_EQ(Text("file_text_read_string", {s}), "\xEF\xBB\xBFword");
    Console_BeginCapture();
    // An argument of the wrong type prints a message and gives -1. It raises no script error,
    // which Number would report as a failure.
    EXPECT_EQ(Number("file_text_open_from_string", {5.0}), -1);
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: wrong type for filename\n");
}

TEST_F(FileHandleTest, SaveAreaIsSearchedBeforeTheBundleAndAppendCopiesTheBundleFile) {
    WriteFile(game_ / "both.txt", "bundle");
    WriteFile(save_ / "both.txt", "saved");
    double h = Number("file_text_open_read", {"both.txt"});
    EXPECT_EQ(Text("file_text_read_string", {h}), "saved");
    Call("file_text_close", {h});

    WriteFile(game_ / "log.txt", "first");
    // Append finds no log.txt in the save area, so the new save file starts with the bundle's
    // "first" and the added text follows it.
    h = Number("file_text_open_append", {"log.txt"});
    ASSERT_GE(h, 1);
    Call("file_text_write_string", {h, "+more"});
    Call("file_text_close", {h});
    EXPECT_EQ(ReadFile(save_ / "log.txt"), "first+more");
    EXPECT_EQ(ReadFile(game_ / "log.txt"), "first") << "the bundle is never written";

    Console_BeginCapture();
    EXPECT_EQ(Number("file_text_open_read", {"missing.txt"}), -1);
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: Failed to open file: missing.txt\n");
}

TEST_F(FileHandleTest, BinaryFilesKeepTheirOtherBytes) {
    WriteFile(save_ / "data.bin", std::string("\x01\x02\x03\xFF", 4));
    // Mode 2 allows both reading and writing, mode 0 reading alone and mode 1 writing alone.
    const double h = Number("file_bin_open", {"data.bin", 2.0});
    ASSERT_GE(h, 1);
    EXPECT_EQ(Number("file_bin_size", {h}), 4);
    EXPECT_EQ(Number("file_bin_position", {h}), 0) << "size restores the position";
    Call("file_bin_write_byte", {h, 0x1AB});  // the low 8 bits
    // Reads and writes share one position: the write replaced byte 0 and moved on to 1, so the
    // read gives the second byte.
    EXPECT_EQ(Number("file_bin_read_byte", {h}), 0x02);
    Call("file_bin_seek", {h, 3.0});
    // The last byte, 0xFF, comes back as 255 and is not taken for the end of the file. Only the
    // next read, at position 4 of 4, raises the error.
    EXPECT_EQ(Number("file_bin_read_byte", {h}), 0xFF);
    EXPECT_EQ(Error("file_bin_read_byte", {h}), "Error reading byte.");
    Call("file_bin_close", {h});
    EXPECT_EQ(ReadFile(save_ / "data.bin"), std::string("\xAB\x02\x03\xFF", 4));

    // Read-only: writes do nothing; write-only: reads fail.
    const double r = Number("file_bin_open", {"data.bin", 0.0});
    Call("file_bin_write_byte", {r, 7.0});
    // The ignored write did not move the position either, so this read still gets byte 0, the 0xAB
    // stored earlier.
    EXPECT_EQ(Number("file_bin_read_byte", {r}), 0xAB);
    Call("file_bin_close", {r});
    EXPECT_EQ(ReadFile(save_ / "data.bin"), std::string("\xAB\x02\x03\xFF", 4));
    const double w = Number("file_bin_open", {"fresh.bin", 1.0});
    EXPECT_EQ(Error("file_bin_read_byte", {w}), "Error reading byte.");
    Call("file_bin_write_byte", {w, 65.0});
    EXPECT_FALSE(fs::exists(save_ / "fresh.bin")) << "the file exists only after close";
    Call("file_bin_close", {w});
    EXPECT_EQ(ReadFile(save_ / "fresh.bin"), "A");

    // Rewrite empties the file and leaves it open for writing.
    const double rw = Number("file_bin_open", {"data.bin", 2.0});
    Call("file_bin_rewrite", {rw});
    // The size drops from 4 to 0 at once, and the byte written next becomes the whole content,
    // "B".
    EXPECT_EQ(Number("file_bin_size", {rw}), 0);
    Call("file_bin_write_byte", {rw, 66.0});
    Call("file_bin_close", {rw});
    EXPECT_EQ(ReadFile(save_ / "data.bin"), "B");

    Console_BeginCapture();
    EXPECT_EQ(Number("file_bin_open", {"none.bin", 0.0}), -1);
    EXPECT_EQ(Console_EndCapture(), "Error opening binary file none.bin\n");
}

TEST_F(FileHandleTest, EachFamilyHas31Handles) {
    WriteFile(game_ / "f.txt", "x");
    for (int i = 1; i <= 31; ++i) {
        // Text and binary handles are numbered separately, so both opens of turn i must return i,
        // from 1 up to 31.
        ASSERT_EQ(Number("file_text_open_read", {"f.txt"}), i);
        ASSERT_EQ(Number("file_bin_open", {"f.txt", 0.0}), i);
    }
    // A full family raises a script error in every way of opening, unlike a missing file, which
    // prints a message and gives -1. Texts opened from a string take their handles from the same
    // 31.
    for (const char* open : {"file_text_open_read", "file_text_open_write", "file_text_open_append"})
        EXPECT_EQ(Error(open, {"f.txt"}), "Cannot open another file (maximum exceeded).") << open;
    EXPECT_EQ(Error("file_text_open_from_string", {"x"}), "Cannot open another file (maximum exceeded).");
    EXPECT_EQ(Error("file_bin_open", {"f.txt", 0.0}), "Cannot open another file (maximum exceeded).");
    // With all 31 text handles in use, closing 17 leaves that one number for the next open.
    Call("file_text_close", {17.0});
    EXPECT_EQ(Number("file_text_open_read", {"f.txt"}), 17) << "the lowest free handle is taken";
    File_CloseAll();
    EXPECT_EQ(FileHandle_OpenBinaryCount() + FileHandle_OpenTextCount(), 0);
}

TEST_F(FileHandleTest, MisuseRaisesTheScriptErrors) {
    const double r = Number("file_text_open_from_string", {"text"});
    const double w = Number("file_text_open_write", {"w.txt"});
    // The handles tried lie below the range (-1, 0), above it (32, 40), inside it but not open (3,
    // 5, 9), or are open in the wrong direction: w cannot be read and r cannot be written. The
    // wording differs between close, rewrite, reading and writing.
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    } cases[] = {
        {"file_bin_position", {5.0}, "File is not opened."},
        {"file_bin_size", {0.0}, "File is not opened."},
        {"file_bin_seek", {40.0, 1.0}, "File is not opened."},
        {"file_bin_read_byte", {-1.0}, "File is not opened."},
        {"file_bin_write_byte", {3.0, 1.0}, "File is not opened."},
        {"file_bin_close", {3.0}, "Trying to close unopened file."},
        {"file_bin_rewrite", {32.0}, "Trying to rewrite unopened file."},
        {"file_text_close", {0.0}, "Trying to close text file that has not been opened."},
        {"file_text_close", {32.0}, "Trying to close text file that has not been opened."},
        {"file_text_read_string", {w}, "File is not opened for reading."},
        {"file_text_readln", {9.0}, "File is not opened for reading."},
        {"file_text_eof", {w}, "File is not opened for reading."},
        {"file_text_write_string", {r, "x"}, "File not opened for writing."},
        {"file_text_writeln", {r}, "File not opened for writing."},
        {"file_text_write_real", {9.0, 1.0}, "File not opened for writing."},
    };
    for (const auto& c : cases) EXPECT_EQ(Error(c.name, c.args), c.error) << c.name;
    // This differs from file_bin_close, which raises its error for the unopened handle 3 in the
    // table above. For text handles only numbers outside 1 to 31 raise one.
    EXPECT_EQ(Error("file_text_close", {9.0}), "")
        << "closing an in-range handle that is not open does nothing";
    // Calls with too few arguments never read past the arguments given.
    EXPECT_EQ(Number("file_bin_open", {"x"}), -1);
    // With no arguments the handler is given a count of 0; the open must fail with -1 and raise no
    // script error.
    EXPECT_EQ(Number("file_text_open_read", {}), -1);
}

TEST_F(FileHandleTest, RefusedNamesFailTheOpen) {
    Console_BeginCapture();
    EXPECT_EQ(Number("file_text_open_write", {"../outside/planted.txt"}), -1);
    EXPECT_EQ(Number("file_bin_open", {"../outside/planted.bin", 1.0}), -1);
    EXPECT_EQ(Number("file_text_open_read", {"/etc/hostname"}), -1);
    Console_EndCapture();
    // Files opened for writing reach the disk only at close, so everything is closed before the
    // outside directory is checked. Otherwise a wrongly accepted name would not show up yet.
    File_CloseAll();
    EXPECT_TRUE(fs::is_empty(outside_));
}

TEST_F(FileHandleTest, CloseAllWritesWhatIsStillOpen) {
    const double t = Number("file_text_open_write", {"pending.txt"});
    Call("file_text_write_string", {t, "kept"});
    const double b = Number("file_bin_open", {"pending.bin", 1.0});
    Call("file_bin_write_byte", {b, 1.0});
    // Neither handle was closed by the test, so the contents checked below can only have been
    // written by this call.
    File_CloseAll();
    EXPECT_EQ(ReadFile(save_ / "pending.txt"), "kept");
    EXPECT_EQ(ReadFile(save_ / "pending.bin"), std::string("\x01", 1));
}

}  // namespace

}  // namespace file_handle_test
