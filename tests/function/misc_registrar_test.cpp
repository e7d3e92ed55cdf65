// The miscellaneous registrar: its names in their fixed order (each one's table index is
// what compiled code calls), with and without the newer runtime.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "function/function_misc.h"
#include "function/function_registry.h"
#include "option/header.h"

namespace misc_registrar_test {

namespace {

// The group's whole table, in order.
const std::vector<std::string> kGroup = {
    "event_inherited",
    "event_perform",
    "event_perform_async",
    "event_user",
    "event_perform_object",
    "external_define",
    "external_call",
    "external_free",
    "window_handle",
    "window_device",
    "show_debug_message",
    "show_debug_message_ext",
    "show_debug_overlay",
    "debug_event",
    "debug_get_callstack",
    "gif_add_surface",
    "gif_save",
    "gif_save_buffer",
    "gif_open",
    "alarm_set",
    "alarm_get",
    "variable_global_exists",
    "variable_global_get",
    "variable_global_set",
    "variable_instance_exists",
    "variable_instance_get",
    "variable_instance_set",
    "variable_instance_get_names",
    "variable_instance_names_count",
    "variable_struct_exists",
    "variable_struct_get",
    "variable_struct_set",
    "variable_struct_set_pre",
    "variable_struct_set_post",
    "variable_struct_get_names",
    "variable_struct_names_count",
    "variable_struct_remove",
    "static_get",
    "static_set",
    "gc_collect",
    "gc_enable",
    "gc_is_enabled",
    "gc_get_stats",
    "gc_target_frame_time",
    "gc_get_target_frame_time",
    "clipboard_has_text",
    "clipboard_set_text",
    "clipboard_get_text",
    "date_current_datetime",
    "date_create_datetime",
    "date_valid_datetime",
    "date_inc_year",
    "date_inc_month",
    "date_inc_week",
    "date_inc_day",
    "date_inc_hour",
    "date_inc_minute",
    "date_inc_second",
    "date_get_year",
    "date_get_month",
    "date_get_week",
    "date_get_day",
    "date_get_hour",
    "date_get_minute",
    "date_get_second",
    "date_get_weekday",
    "date_get_day_of_year",
    "date_get_hour_of_year",
    "date_get_minute_of_year",
    "date_get_second_of_year",
    "date_year_span",
    "date_month_span",
    "date_week_span",
    "date_day_span",
    "date_hour_span",
    "date_minute_span",
    "date_second_span",
    "date_compare_datetime",
    "date_compare_date",
    "date_compare_time",
    "date_date_of",
    "date_time_of",
    "date_datetime_string",
    "date_date_string",
    "date_time_string",
    "date_days_in_month",
    "date_days_in_year",
    "date_leap_year",
    "date_is_today",
    "date_set_timezone",
    "date_get_timezone",
    "game_set_speed",
    "game_get_speed",
    "extension_exists",
    "extension_get_options",
    "extension_get_option_count",
    "extension_get_option_names",
    "extension_get_option_value",
};

// Rows expected only when the header reports the newer runtime. They take up positions in kGroup,
// so leaving them out moves later rows down: alarm_set has id 19 with them and 15 without, because
// the four gif rows come before it. With all ten left out, 88 of the 98 names remain.
const std::set<std::string> kNewerRuntimeOnly = {
    "gc_collect",           "gc_enable",
    "gc_is_enabled",        "gc_get_stats",
    "gc_target_frame_time", "gc_get_target_frame_time",
    "gif_add_surface",      "gif_save",
    "gif_save_buffer",      "gif_open",
};

// Must run before Misc_RegisterFunctions, since the header decides which rows get registered. The
// assertion confirms the header took effect; without it, a wrong generation would show up only as
// a confusing list mismatch. A fatal failure here returns from this helper alone, and the calling
// test goes on.
void UseHeader(bool newer) {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = newer ? 2 : 1;
    TestHeader_Use(header);
    ASSERT_EQ(Header_IsNewerRuntime(), newer);
}

// Walks the ids from 0 upward, so a name's position in the result is its id. The names are copied
// into strings and stay valid after the table is cleared.
std::vector<std::string> Registered() {
    std::vector<std::string> names;
    for (int32_t id = 0; id < Function_GetCount(); ++id) names.emplace_back(Function_GetEntry(id)->name);
    return names;
}

// The function table and the header are global state shared with other tests. The table is emptied
// on both sides of each test, because rows left by another registrar would shift every id checked
// here. The parameter tells whether the newer runtime is in use.
class MiscRegistrarTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Function_Clear(); }
    void TearDown() override {
        Function_Clear();
        Header_Reset();
    }
};

TEST_P(MiscRegistrarTest, RegistersTheBuiltRowsInTheTablesOrder) {
    const bool newer = GetParam();
    UseHeader(newer);
    Misc_RegisterFunctions();
    std::vector<std::string> expected;
    // Filtering keeps the relative order of kGroup, so one list describes both runtimes.
    for (const std::string& name : kGroup) {
        if (!newer && kNewerRuntimeOnly.count(name) != 0) continue;
        expected.push_back(name);
    }
    // Pins the size of the expected list itself, so a row lost from kGroup in an edit is reported
    // as that.
    ASSERT_EQ(kGroup.size(), 98u);
    // Comparing whole vectors checks names, order and count together; a swap of two rows fails
    // even though both are present.
    EXPECT_EQ(Registered(), expected);
    for (int32_t id = 0; id < Function_GetCount(); ++id) EXPECT_NE(Function_GetEntry(id)->handler, nullptr);
}

// Bool() supplies false and true, so the test body runs once for each runtime.
INSTANTIATE_TEST_SUITE_P(NewerRuntime, MiscRegistrarTest, ::testing::Bool());

TEST(MiscRegistrarCounts, ArgumentCountsAreTheRegisteredOnes) {
    // This test stands outside the fixture and has to prepare and clean up the global table and
    // header itself. It picks the newer runtime because the cases include gif and gc rows, which
    // would not be found otherwise.
    Function_Clear();
    UseHeader(true);
    Misc_RegisterFunctions();
    struct Case {
        const char* name;
        int32_t count;
    };
    const Case cases[] = {
        {"show_debug_message", -1},      {"debug_event", -1},
        {"gc_get_target_frame_time", 1}, {"game_get_speed", 2},
        {"date_create_datetime", 6},     {"variable_struct_set_post", 3},
        {"event_inherited", 0},          {"date_get_timezone", 0},
        {"external_define", -1},         {"external_free", 1},
        {"gif_add_surface", 3},          {"gif_open", -1},
        {"debug_get_callstack", -1},     {"extension_get_option_value", 2},
    };
    for (const Case& c : cases) {
        int32_t id = -1;
        // Stops the test when a name is missing, so that the entry lookup below is not made with
        // the initial id of -1.
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(Function_GetEntry(id)->argumentCount, c.count) << c.name;
    }
    // The instance and struct forms of a pair share one handler.
    int32_t instanceGet = -1;
    int32_t structGet = -1;
    ASSERT_TRUE(Function_Find("variable_instance_get", &instanceGet));
    ASSERT_TRUE(Function_Find("variable_struct_get", &structGet));
    EXPECT_EQ(Function_GetEntry(instanceGet)->handler, Function_GetEntry(structGet)->handler);
    Function_Clear();
    Header_Reset();
}

}  // namespace

}  // namespace misc_registrar_test
