/*
 * Checks the script table: lookups by name, index and id, the object a script makes once, and
 * adding, replacing and clearing entries. The table is shared state behind free functions, so the
 * fixture rebuilds the same six slots before each test and clears them after it; slots 1 and 4
 * stay empty. Script_Find returns an id, the index plus 100000, while Script_FindByFullName
 * returns the bare index.
 */
#include "script/script.h"

#include <gtest/gtest.h>

#include <string>

namespace script_test {

namespace {

class ScriptTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        Script_Reset(6);
        Script_Add(0, "qvl_Script_player_update_stats", 0);
        // Index 1 holds no script.
        Script_Add(2, "qvl_Script_Point", SCRIPT_CODE_CONSTRUCTOR | 17);
        // The one name here without the qvl_Script_ prefix, so it must be found and returned
        // exactly as stored.
        Script_Add(3, "plain_name", 5);
        // A later script of the same name wins (searches run from the last index down).
        Script_Add(5, "qvl_Script_Point", 9);
    }
    void TearDown() override { Script_Clear(); }
};

TEST_F(ScriptTableTest, FindWithAndWithoutPrefix) {
    EXPECT_EQ(Script_Find("player_update_stats"), 100000);
    EXPECT_EQ(Script_Find("qvl_Script_player_update_stats"), 100000);
    EXPECT_EQ(Script_Find("Point"), 100005);
    EXPECT_EQ(Script_Find("plain_name"), 100003);
    EXPECT_EQ(Script_Find("nobody"), -1);
    EXPECT_EQ(Script_Find(""), -1);
    EXPECT_EQ(Script_Find(nullptr), -1);
    // Longer than any fixed buffer: no cut, no match.
    EXPECT_EQ(Script_Find(std::string(5000, 'p').c_str()), -1);

    // Compares whole stored names, so the short form fails, and the result is 5 rather than
    // 100005.
    EXPECT_EQ(Script_FindByFullName("qvl_Script_Point"), 5);
    EXPECT_EQ(Script_FindByFullName("Point"), -1);
}

TEST_F(ScriptTableTest, ExistsNamesAndRecords) {
    EXPECT_EQ(Script_GetCount(), 6);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_FALSE(Script_Exists(4));
    // 100000 + 6 is the first id past the table, whose last slot is 5.
    EXPECT_FALSE(Script_Exists(100000 + Script_GetCount()));
    EXPECT_FALSE(Script_Exists(-1));

    EXPECT_STREQ(Script_GetName(100000), "player_update_stats");
    EXPECT_STREQ(Script_GetName(2), "Point");
    EXPECT_STREQ(Script_GetName(3), "plain_name");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(100006), "<undefined>");

    EXPECT_EQ(Script_GetByIndex(1), nullptr);
    EXPECT_EQ(Script_GetByIndex(6), nullptr);
    CScript* point = Script_GetByIndex(2);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->IsConstructor());
    EXPECT_EQ(point->CodeIndex(), 17);
    EXPECT_FALSE(Script_GetByIndex(3)->IsConstructor());
}

TEST_F(ScriptTableTest, StaticObjectIsMadeOnceWithTheScriptName) {
    CScript* point = Script_GetByIndex(2);
    QBObjectBase* made = Script_MakeStaticObject(point);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->className, "qvl_Script_Point");
    EXPECT_EQ(Script_MakeStaticObject(point), made);
    EXPECT_EQ(point->staticObject, made);
    EXPECT_EQ(Script_MakeStaticObject(nullptr), nullptr);
}

TEST_F(ScriptTableTest, AddGrowsReplacesAndClearEmpties) {
    EXPECT_EQ(Script_Add(-1, "x", 0), nullptr);
    EXPECT_EQ(Script_Add(1, nullptr, 0), nullptr);
    // Index 9 lies past the six slots, so the table grows to 10, the new index plus one.
    EXPECT_NE(Script_Add(9, "qvl_Script_far", 0), nullptr);
    EXPECT_EQ(Script_GetCount(), 10);
    EXPECT_EQ(Script_Find("far"), 100009);
    // Replacing a slot must also drop its old name from searches.
    Script_Add(9, "qvl_Script_near", 0);
    EXPECT_EQ(Script_Find("far"), -1);
    EXPECT_EQ(Script_Find("near"), 100009);

    Script_Clear();
    EXPECT_EQ(Script_GetCount(), 0);
    EXPECT_FALSE(Script_Exists(100000));
    EXPECT_EQ(Script_Find("near"), -1);
}

}  // namespace

}  // namespace script_test
