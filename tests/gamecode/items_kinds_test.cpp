// What an item's kind and element mean: kind groups, the kind's name, the element's colour,
// the sprite and thrown object, the icon and shield-frame positions, and recoil times.
#include "game_assets.h"
#include "items_support.h"

namespace items_kinds_test {

namespace {

using gametest::ItemFile;
using gametest::ItemsTest;

// Item ids of the test's record files by kind.
constexpr double kSword = 1, kDagger = 2, kAxe = 3, kHammer = 4, kProjectile = 5, kBow = 6, kShield = 9,
                 kKeyItem = 10, kCloak = 11, kAmulet = 12, kNoKind = 20, kMissing = 30;

// Each kind gets one record with a known id, and the tests compare script results by those ids. Id
// 30 is the item without a record, used to pin what the scripts fall back to.
class ItemKindsTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        // This has to come before the loop, which then writes its own records for eleven of the
        // ids.
        WriteAllItems({30});
        const struct {
            double id;
            const char* kind;
            // Two types are edge cases: the cloak's is empty, and the amulet's is "fire" in lower
            // case, which does not get the colour of the key item's "FIRE".
            const char* type;
        } kItems[] = {{kSword, "SWORD", "HOLY"},        {kDagger, "DAGGER", "DARK"},   {kAxe, "AXE", "ICE"},
                      {kHammer, "HAMMER", "EARTH"},     {kProjectile, "PROJECTILE", "AQUA"},
                      {kBow, "BOW", "MECHA"},           {kShield, "SHIELD", "NORMAL"},
                      {kKeyItem, "KEY-ITEM", "FIRE"},   {kCloak, "CLOAK", ""},
                      {kAmulet, "AMULET", "fire"},      {kNoKind, "NONE", "NONE"}};
        for (const auto& i : kItems) {
            ItemFile item;
            item.kind = i.kind;
            item.type = i.type;
            WriteItem(static_cast<int>(i.id), item.Json());
        }
        WriteSaveFile("DATA/data_common_text",
                      "{\"ENG\": {\"UI_ITEM_KIND_AXE\": \"Axe\", \"UI_ITEM_KIND_NONE\": \"-\","
                      " \"UI_ITEM_KIND_KEY\": \"Key\"}}\n");
        // Created last, so that the item records and the common strings are already in place when
        // it starts.
        ASSERT_NE(CreateController(), nullptr);
    }
    static bool InGroup(double group, double id) {
        Local v;
        Call(qvl_Script_item_get_kind_group, v, group, id);
        // The script must return a real boolean; a number 0 or 1 would pass the truth test but
        // fail here.
        EXPECT_EQ(Value_Kind(&v.v), VALUE_BOOL);
        return v.Truthy();
    }
    // Anything but an array of two gives an empty list, so a wrong result shows up as a failed
    // comparison instead of a read past the array's end.
    static std::vector<double> Point(CompiledFunction fn, double a, double b) {
        Local v;
        Call(fn, v, a, b);
        if (Value_Kind(&v.v) != VALUE_ARRAY || v.v.arr->length != 2) return {};
        return {Value_AsReal(&v.v.arr->elements[0]), Value_AsReal(&v.v.arr->elements[1])};
    }
};

TEST_F(ItemKindsTest, KindGroupsHoldTheirKinds) {
    const struct {
        double id;
        std::vector<double> groups;
    } kCases[] = {
        {kSword, {13, 16}},        {kDagger, {13, 16}}, {kAxe, {13, 16}},        {kHammer, {13, 16}},
        {kBow, {13, 16}},          {kShield, {13, 16}}, {kProjectile, {14, 16}}, {kKeyItem, {15, 17, 18}},
        {kCloak, {18}},            {kAmulet, {17}},     {kNoKind, {13, 16, 17, 18}},
        {kMissing, {}},  // no record: no kind, so in no group
    };
    for (const auto& c : kCases) {
        // Every group from 1 to 20 is tried for each item, so groups missing from a row, such as 1
        // to 12, are checked to be false too.
        for (double group = 1; group <= 20; ++group) {
            const bool expected = std::find(c.groups.begin(), c.groups.end(), group) != c.groups.end();
            EXPECT_EQ(InGroup(group, c.id), expected) << "item " << c.id << " group " << group;
        }
    }
}

TEST_F(ItemKindsTest, KindNamesAndElementColours) {
    Local v, kind(3.0);
    Call(qvl_Script_item_get_kind_name, v, kNoKind, kind);
    EXPECT_EQ(Text(v.v), "Axe") << "a kind passed is used whatever the item";
    Call(qvl_Script_item_get_kind_name, v, kKeyItem);
    EXPECT_EQ(Text(v.v), "Key");
    // An item without a record gets the same name as the kind "NONE".
    Call(qvl_Script_item_get_kind_name, v, kMissing);
    EXPECT_EQ(Text(v.v), "-");

    // Red sits in the lowest byte, then green, then blue: rgb(95, 205, 228) is 95 + 52480 +
    // 14942208 = 14994783.
    auto rgb = [](double r, double g, double b) { return r + g * 256 + b * 65536; };
    const struct {
        double id;
        double colour;
    } kColours[] = {{kSword, rgb(231, 223, 48)}, {kDagger, rgb(111, 3, 168)}, {kKeyItem, rgb(235, 102, 12)},
                    {kAxe, 16776960},           {kProjectile, rgb(95, 205, 228)}, {kHammer, 4235519},
                    {kBow, rgb(155, 173, 183)}, {kShield, rgb(202, 202, 209)}, {kAmulet, rgb(202, 202, 209)},
                    {kMissing, rgb(202, 202, 209)}};
    for (const auto& c : kColours) {
        Call(qvl_Script_item_get_type_colour, v, c.id);
        EXPECT_EQ(v.Real(), c.colour) << c.id;
    }
    Local ice("ICE");
    // A type passed as second argument wins over the item's own: the sword is "HOLY", yet it gets
    // the axe's "ICE" colour.
    Call(qvl_Script_item_get_type_colour, v, kSword, ice);
    EXPECT_EQ(v.Real(), 16776960);
}

TEST_F(ItemKindsTest, IconPositionsSpritesAndThrownObjects) {
    // Icons lie in rows of 20 cells, 16 pixels each. Id 45 is column 5 of row 2, giving 80 and 32;
    // ids 19 and 20 are the two sides of a row's end.
    const struct {
        double id, x, y;
    } kIcons[] = {{0, 0, 0}, {19, 304, 0}, {20, 0, 16}, {45, 80, 32}, {241, 16, 192}};
    for (const auto& i : kIcons) EXPECT_EQ(Point(qvl_Script_item_get_origin, i.id, 0), (std::vector{i.x, i.y}));
    // The frame's fraction is cut, so 2.5 gives x 32 like frame 2. Frame 4 gives 16, not 64, so
    // the frame number wraps round.
    const struct {
        double shield, frame, x, y;
    } kShields[] = {{4, 2.5, 32, 16}, {2, 4, 16, 0}, {3, 0, 0, 16}};
    for (const auto& s : kShields)
        EXPECT_EQ(Point(qvl_Script_item_shield_get_origin, s.shield, s.frame), (std::vector{s.x, s.y}));

    Local v;
    for (double id : {kSword, kMissing}) {
        Call(qvl_Script_item_get_sprite, v, id);
        EXPECT_EQ(v.Real(), 109) << "records carry no sprite name";
    }
    const double boomerang = game_asset::object_o_vfx_attack_dealer_boomerang;
    const struct {
        // Ids 67 and 70 stand just outside the boomerang pair 68 and 69 and pin both ends of that
        // range.
        double id, object;
    } kThrown[] = {{68, boomerang}, {69, boomerang}, {67, 86}, {70, 86}};
    for (const auto& t : kThrown) {
        Call(qvl_Script_item_get_projectile_object, v, t.id);
        EXPECT_EQ(v.Real(), t.object) << t.id;
    }
}

TEST_F(ItemKindsTest, RecoilShortensWithTheComboByKind) {
    const double speed = 60;  // the test room's speed
    // The sword's rows fall by 5 steps per combo hit: 25 at 0, 15 at 2, 0 at 5 and -15 at 8, so
    // the result is not held at zero. The bow stays at 6 whatever the combo, and an item without a
    // record also gives 6.
    const struct {
        double id, combo, steps;
    } kCases[] = {{kSword, 0, 25},     {kSword, 2, 0.25 * speed}, {kSword, 5, 0},   {kAxe, 0, 38.25},
                  {kHammer, 3, 0},     {kDagger, 0, 14},          {kDagger, 14, 0}, {kBow, 0, 6},
                  {kBow, 9, 6},        {kMissing, 2, 6},          {kSword, 8, -15}};
    for (const auto& c : kCases) {
        Local v;
        Call(qvl_Script_item_get_recoil_time, v, c.id, c.combo);
        EXPECT_NEAR(v.Real(), c.steps, 1e-9) << c.id << " combo " << c.combo;
    }
}

}  // namespace

}  // namespace items_kinds_test
