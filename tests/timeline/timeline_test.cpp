// Time lines: moment order and lookups, adding and clearing moments, and the table's
// add, delete, names and lookups by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/timeline.h"

namespace timeline_test {

namespace {

class TimeLineTest : public ::testing::Test {
protected:
    void SetUp() override { TimeLine_Init(); }
    void TearDown() override { TimeLine_FreeTables(); }
};

// What timeline_moment_add_script does with a time line.
void AddScript(CTimeLine& line, int32_t t, int32_t function) {
    // The lookup decides because AddMoment() ignores a time that is already taken; calling it
    // alone would keep the old function.
    if (line.FindMoment(t) == -1) {
        line.AddMoment(t, function);
    } else {
        line.SetMomentScript(t, function);
    }
}

std::vector<int32_t> Times(const CTimeLine& line) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < line.GetCount(); ++i) out.push_back(line.GetMomentTime(i));
    return out;
}

// The function of each moment, -1 for an empty one.
std::vector<int32_t> Scripts(const CTimeLine& line) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < line.GetCount(); ++i) {
        const TimeLineEntry* e = line.GetMomentEvent(i);
        // Reads the function only for script entries, so a moment emptied by ClearMoment() shows
        // up as -1.
        out.push_back(e->isScript ? e->function : -1);
    }
    return out;
}

TEST_F(TimeLineTest, MomentsStayInTimeOrderAndASecondScriptAtATimeReplacesTheFirst) {
    CTimeLine line;
    AddScript(line, 10, 100010);
    AddScript(line, 5, 100005);
    AddScript(line, 20, 100020);
    // Added as 10, 5, 20: the insertion place comes from the time, not from the order of the
    // calls.
    EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 10, 20}));
    EXPECT_EQ(Scripts(line), (std::vector<int32_t>{100005, 100010, 100020}));

    AddScript(line, 10, 100099);
    EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 10, 20}));
    EXPECT_EQ(Scripts(line), (std::vector<int32_t>{100005, 100099, 100020}));

    // AddMoment itself refuses a second moment at a time.
    line.AddMoment(20, 7);
    // The refusal is silent: count and function stay as they were.
    EXPECT_EQ(line.GetCount(), 3);
    EXPECT_EQ(Scripts(line)[2], 100020);
    // Outside the moments: no entry, time 0.
    EXPECT_EQ(line.GetMomentEvent(3), nullptr);
    EXPECT_EQ(line.GetMomentEvent(-1), nullptr);
    // Time 0 is also a valid moment time, so a caller must check the index to tell the two apart.
    EXPECT_EQ(line.GetMomentTime(3), 0);
}

TEST_F(TimeLineTest, ClearingAMomentShiftsTheRestDownAndLeavesAnEmptyLastMoment) {
    CTimeLine line;
    for (int32_t t : {5, 10, 20}) line.AddMoment(t, 100000 + t);
    line.ClearMoment(10);
    // The moment at 20 moves to index 1, while the last place keeps its time 20 and loses only its
    // entry. The count stays 3, and two moments now share a time.
    EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 20, 20}));
    EXPECT_EQ(Scripts(line), (std::vector<int32_t>{100005, 100020, -1}));
    EXPECT_TRUE(line.GetMomentEvent(2)->IsEmpty());
    // What timeline_max_moment reports: the last moment's time.
    EXPECT_EQ(line.GetMomentTime(line.GetCount() - 1), 20);

    // A time without moment, and times past the end, change nothing.
    line.ClearMoment(7);
    // Neither 7, between two moments, nor 50, beyond the last, may trigger the shift.
    line.ClearMoment(50);
    EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 20, 20}));
    // The last moment itself.
    line.ClearMoment(20);
    EXPECT_EQ(Times(line), (std::vector<int32_t>{5, 20, 20}));
    // The search must hit the first of the two moments at 20. Index 1 then takes over the empty
    // entry from index 2; clearing index 2 instead would have left 100020 standing.
    EXPECT_EQ(Scripts(line), (std::vector<int32_t>{100005, -1, -1}));

    CTimeLine empty;
    empty.ClearMoment(0);
    EXPECT_EQ(empty.GetCount(), 0);
    // The index is 0 - 1 = -1 here, so an empty line reports 0 as its last time through the range
    // check.
    EXPECT_EQ(empty.GetMomentTime(empty.GetCount() - 1), 0);

    // Unlike ClearMoment(), this does lower the count.
    line.Clear();
    EXPECT_EQ(line.GetCount(), 0);
}

TEST_F(TimeLineTest, MomentSearchesFollowTheirBoundaryRules) {
    CTimeLine line;
    line.AddMoment(5, 0);
    line.AddMoment(10, 0);
    struct Case {
        double x;
        int32_t firstAtOrAfter;
        int32_t lastAtOrBefore;
    };
    // With nothing at or after x the first search gives the count (11 gives 2), and with nothing
    // at or before x the second gives -1. An exact hit answers both with the same index. The
    // fraction counts: 9.5 lies before 10, so the last moment is still index 0.
    const Case cases[] = {{3, 0, -1}, {5, 0, 0},  {7, 1, 0},    {9.5, 1, 0},
                          {10, 1, 1}, {11, 2, 1}, {-100, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(line.FirstMomentAtOrAfter(c.x), c.firstAtOrAfter) << c.x;
        EXPECT_EQ(line.LastMomentAtOrBefore(c.x), c.lastAtOrBefore) << c.x;
    }
    EXPECT_EQ(line.FindMoment(10), 1);
    EXPECT_EQ(line.FindMoment(7), -1);

    CTimeLine empty;
    // 0 is the count of an empty line, so it means "none" here and not the first moment.
    EXPECT_EQ(empty.FirstMomentAtOrAfter(3), 0);
    EXPECT_EQ(empty.LastMomentAtOrBefore(3), -1);
    EXPECT_EQ(empty.FindMoment(0), -1);
}

TEST_F(TimeLineTest, AddedTimeLinesTakeTheNextIndexAndAGeneratedName) {
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(TimeLine_Add(), i);
    EXPECT_EQ(TimeLine_Add(), 5);
    // The number in the name is the index the time line was given when added.
    EXPECT_STREQ(TimeLine_Name(5), "__newtimeline5");
    EXPECT_EQ(TimeLine_Find("__newtimeline5"), 5);
    // Only the whole name matches, not its beginning.
    EXPECT_EQ(TimeLine_Find("__newtimeline"), -1);
    EXPECT_EQ(TimeLine_Find(nullptr), -1);
    EXPECT_EQ(TimeLine_TableSize(), 6);
    EXPECT_EQ(TimeLine_Count(), 6);
}

TEST_F(TimeLineTest, DeletingATimeLineMovesTheLaterOnesDownWithTheirNames) {
    CTimeLine* lines[3];
    for (auto& line : lines) line = TimeLine_Data(TimeLine_Add());
    // A moment in the third line lets the test follow its contents as well as its pointer.
    lines[2]->AddMoment(4, 1);

    EXPECT_TRUE(TimeLine_Delete(0));
    // Deleting closes the gap but keeps the table's length, leaving the last slot empty.
    EXPECT_EQ(TimeLine_TableSize(), 3);
    EXPECT_EQ(TimeLine_Data(0), lines[1]);
    EXPECT_EQ(TimeLine_Data(1), lines[2]);
    // Names are not generated again, so from here on the number in a name no longer equals the
    // index.
    EXPECT_STREQ(TimeLine_Name(0), "__newtimeline1");
    EXPECT_STREQ(TimeLine_Name(1), "__newtimeline2");
    EXPECT_EQ(TimeLine_Data(1)->GetMomentTime(0), 4);
    EXPECT_EQ(TimeLine_Data(2), nullptr);
    EXPECT_FALSE(TimeLine_Exists(2));
    EXPECT_STREQ(TimeLine_Name(2), "<undefined>");
    EXPECT_EQ(TimeLine_Count(), 2);

    // Index 2 is inside the table but empty, and is refused just like the indices outside it.
    for (int32_t bad : {-1, 2, 3, 1000}) EXPECT_FALSE(TimeLine_Delete(bad)) << bad;
    EXPECT_EQ(TimeLine_Data(-1), nullptr);
    EXPECT_STREQ(TimeLine_Name(-1), "<undefined>");

    // A new one goes after the empty slot: the table keeps its length.
    EXPECT_EQ(TimeLine_Add(), 3);
}

}  // namespace

}  // namespace timeline_test
