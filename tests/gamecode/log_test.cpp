// Script asset _LOGGER_SCRIPTS: the line each writer makes (timestamp, separator, values as
// text) as it reaches the debug output, and the timestamp under locales whose time text is
// fixed, made for the test with localedef (LOCPATH points the C library at them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "code/console.h"
#include "game_test_support.h"

// The C library's newlocale never frees the search path it builds from LOCPATH (one small
// block for every locale made while LOCPATH is set); that is not our leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace log_test {

namespace {

namespace fs = std::filesystem;

// An environment variable set for a scope, its earlier value put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class LogTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        dir_ = fs::temp_directory_path() / ("log_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        fs::remove_all(dir_);
        GameTest::TearDown();
    }

    // Makes a locale named `name` whose time of day (strftime's %X) is always `time`, in
    // the test's folder. Only its time category says anything; the rest are the defaults.
    bool MakeLocale(const std::string& name, const std::string& time) const {
        std::ofstream charmap(dir_ / "ascii");
        charmap << "<code_set_name> ASCII_TEST\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
        for (int c = 0; c < 128; ++c) {
            char line[32];
            std::snprintf(line, sizeof line, "<U%04X> \\x%02x\n", c, c);
            charmap << line;
        }
        charmap << "END CHARMAP\n";
        charmap.close();
        std::ofstream source(dir_ / (name + ".src"));
        source << "LC_TIME\n"
                  "abday \"Sun\";\"Mon\";\"Tue\";\"Wed\";\"Thu\";\"Fri\";\"Sat\"\n"
                  "day \"Sunday\";\"Monday\";\"Tuesday\";\"Wednesday\";\"Thursday\";\"Friday\";\"Saturday\"\n"
                  "abmon "
                  "\"Jan\";\"Feb\";\"Mar\";\"Apr\";\"May\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Oct\";\"Nov\";"
                  "\"Dec\"\n"
                  "mon \"January\";\"February\";\"March\";\"April\";\"May\";\"June\";\"July\";\"August\";"
                  "\"September\";\"October\";\"November\";\"December\"\n"
                  "am_pm \"AM\";\"PM\"\n"
                  "d_t_fmt \"%a %b %e %H:%M:%S %Y\"\n"
                  "d_fmt \"%m/%d/%y\"\n"
                  "t_fmt \""
               << time
               << "\"\n"
                  "t_fmt_ampm \"%I:%M:%S %p\"\n"
                  "END LC_TIME\n";
        source.close();
        // -c: the categories left out make localedef complain, but it writes the locale.
        const std::string command = "localedef -c -f '" + (dir_ / "ascii").string() + "' -i '" +
                                    (dir_ / (name + ".src")).string() + "' '" + (dir_ / name).string() +
                                    "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        return fs::exists(dir_ / name / "LC_TIME");
    }

    // The lines written to the debug output since the last call.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::istringstream in(Console_EndCapture());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        Console_BeginCapture();
        return lines;
    }
    static std::string Timestamp() {
        Local out;
        Call(qvl_Script_log_get_timestamp, out);
        return Text(out.v);
    }

    fs::path dir_;
};

TEST_F(LogTest, TheTimestampIsTheLocalesTimeWithItsFirstDotMadeAColon) {
    const struct {
        const char* locale;
        const char* time;
        const char* stamp;
    } kCases[] = {{"dots", "14.03.22", "<14:03.22>"},
                  {"colons", "14:03:22", "<14:03:22>"},
                  {"period", "2:03:22 PM", "<2:03:22 PM>"},
                  {"nodot", "14h03", "<14h03>"}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(MakeLocale(c.locale, c.time)) << "localedef made no locale " << c.locale;
        ScopedEnv path("LOCPATH", dir_.string());
        ScopedEnv all("LC_ALL", c.locale);
        EXPECT_EQ(Timestamp(), c.stamp) << c.locale;
    }
}

TEST_F(LogTest, EachWriterJoinsItsValuesAfterTheTimestampAndItsSeparator) {
    ASSERT_TRUE(MakeLocale("fixed", "14:03:22"));
    ScopedEnv path("LOCPATH", dir_.string());
    ScopedEnv all("LC_ALL", "fixed");
    Local a("a"), empty(""), c("c"), message("CONTROLLER_MAIN object created!"), out;
    Local numbers;
    MakeArray(numbers, {1, 2.5});
    Local yes;
    Value_SetBool(&yes.v, true);

    (void)Lines();
    Call(qvl_Script_log_write, out);
    Call(qvl_Script_log_warning, out);
    Call(qvl_Script_log_error, out);
    Call(qvl_Script_log_write, out, message);
    Call(qvl_Script_log_write, out, a, empty, c);
    Call(qvl_Script_log_error, out, 3.0, 0.25, yes, numbers);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<14:03:22> ", "<14:03:22> /!\\ ", "<14:03:22> [!] ",
                                                 "<14:03:22> CONTROLLER_MAIN object created!",
                                                 "<14:03:22> a  c", "<14:03:22> [!] 3 0.25 1 [ 1,2.50 ]"}));
    EXPECT_EQ(Value_Kind(&out.v), VALUE_UNDEFINED);
}

TEST_F(LogTest, TheGameStartBindsTheWritersAndTheConsolesWriter) {
    gametest::ExpectBound({{"log_write", qvl_Script_log_write},
                           {"log_warning", qvl_Script_log_warning},
                           {"log_error", qvl_Script_log_error},
                           {"log_get_timestamp", qvl_Script_log_get_timestamp},
                           {"console_write_log", qvl_Script_console_write_log}});
}

}  // namespace

}  // namespace log_test
