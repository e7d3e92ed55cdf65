// Compiled code's member reads and writes try the member-map entry (or the cell the map
// lent) where the member sat last time before they probe: on objects built by the same
// writes the entry or cell is right, on every other shape the read and the write must be
// what the probe alone gives, and neither may change any map's entries or capacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/compiled_support.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "code/variable_access.h"

namespace member_hint_test {

namespace {

int32_t Id(const std::string& name) {
    return Variable_GetSlotId(("mh_" + name).c_str());
}

QBObjectBase* NewStruct() {
    return Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
}

void SetReal(QBObjectBase* o, int32_t id, double v) {
    RValue value{};
    Value_InitReal(&value, v);
    EXPECT_TRUE(Object_SetVar(o, id, ARRAY_NO_INDEX, &value));
}

// A struct given members `names` in that order, each the real of its position.
QBObjectBase* Built(const std::vector<std::string>& names) {
    QBObjectBase* o = NewStruct();
    for (size_t i = 0; i < names.size(); ++i) SetReal(o, Id(names[i]), static_cast<double>(i));
    return o;
}

// A struct given members `names` in one run (as a Create event's run of writes gives them),
// each the real of its position: a map of 16 or more lends the cells of up to 8.
QBObjectBase* BuiltInOneRun(const std::vector<std::string>& names) {
    QBObjectBase* o = NewStruct();
    std::vector<int32_t> ids;
    for (const std::string& name : names) ids.push_back(Id(name));
    std::vector<RValue*> cells(ids.size(), nullptr);
    o->AllocAbsentSlots(ids.data(), static_cast<uint32_t>(ids.size()), cells.data());
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == nullptr) {
            ADD_FAILURE() << names[i] << " got no cell";
            continue;
        }
        Value_InitReal(cells[i], static_cast<double>(i));
    }
    return o;
}

// The hint a read of id should leave: its lent cell's when the map lent it one, else its
// entry; -1 when the object has no such member.
int64_t HintAfterRead(const QBObjectBase* o, int32_t id);

// The entry that holds id in the object's own map, or -1.
int64_t EntryOf(const QBObjectBase* o, int32_t id) {
    const VarHashMap* map = o->members;
    if (map == nullptr) return -1;
    for (uint32_t i = 0; i < map->capacity; ++i)
        if (map->entries[i].hash != 0 && map->entries[i].id == id) return i;
    return -1;
}

int64_t HintAfterRead(const QBObjectBase* o, int32_t id) {
    const int64_t entry = EntryOf(o, id);
    if (entry < 0) return -1;
    const VarHashMap* map = o->members;
    const RValue* cell = map->entries[entry].cell;
    return map->LendsCell(cell) ? VarHashMap::kLentHint + map->LentIndexOf(cell) : entry;
}

// What a script could see of an object's own map: its capacity, then each entry's id and
// value in entry order.
std::string Shape(const QBObjectBase* o) {
    if (o->members == nullptr) return "none";
    std::string s = std::to_string(o->members->capacity) + ":";
    o->members->ForEach([&s](int32_t id, RValue* cell) {
        s += " " + std::to_string(id) + "=" + std::to_string(cell->kind) + "/" + std::to_string(cell->real);
    });
    return s;
}

// What the general read gives (kind and payload), or "none".
std::string GeneralRead(QBObjectBase* o, int32_t id) {
    RValue out{};
    Value_InitUnset(&out);
    if (!Object_GetVar(o, id, ARRAY_NO_INDEX, &out)) return "none";
    std::string s = std::to_string(Value_Kind(&out)) + "/";
    s += Value_Kind(&out) == VALUE_STRING ? std::string(out.str->text) : std::to_string(out.real);
    Value_Destroy(&out);
    return s;
}

std::string CompiledRead(QBObjectBase* o, const SlotRef& var) {
    RValue out{};
    Value_InitUndefined(&out);
    Member_Get(o, var, out);
    std::string s = std::to_string(Value_Kind(&out)) + "/";
    s += Value_Kind(&out) == VALUE_STRING ? std::string(out.str->text) : std::to_string(out.real);
    Value_Destroy(&out);
    return s;
}

const std::vector<std::string> kTwin = {"a", "b", "c", "d", "e", "t"};

// Shapes of map other than the twins', each with what makes it differ.
struct Case {
    const char* why;
    QBObjectBase* object;
};

std::vector<Case> Shapes() {
    std::vector<Case> cases;
    cases.push_back({"the twins' writes reversed: same capacity, other entries", Built({"t", "e", "d", "c", "b", "a"})});
    cases.push_back({"two members: capacity 8, below a twin's entry", Built({"t", "a"})});
    cases.push_back({"thirteen members: capacity 32", Built({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "t"})});
    QBObjectBase* grown = Built(kTwin);
    for (const char* more : {"m", "n", "o", "p", "q", "r", "s", "u"}) SetReal(grown, Id(more), 9.0);
    SetReal(grown, Id("t"), 42.0);
    cases.push_back({"a twin grown past its capacity: every entry placed again", grown});
    QBObjectBase* shifted = Built(kTwin);
    for (const char* gone : {"a", "b", "c", "d", "e"}) {
        RValue* cell = shifted->members->Find(Id(gone));
        if (cell == nullptr) {
            ADD_FAILURE() << gone << " is missing";
            continue;
        }
        shifted->members->Remove(Id(gone));
        VarPool_Free(cell, nullptr);
    }
    cases.push_back({"a twin that lost its other members: later entries moved back", shifted});
    QBObjectBase* counted = Built(kTwin);
    RValue text{};
    Value_InitString(&text, "a text");
    EXPECT_TRUE(Object_SetVar(counted, Id("t"), ARRAY_NO_INDEX, &text));
    Value_Destroy(&text);
    cases.push_back({"a twin whose member holds a counted value", counted});
    QBObjectBase* inheriting = Built({"a", "b", "c", "d", "e", "f"});
    QBObjectBase* proto = Built(kTwin);
    SetReal(proto, Id("t"), 7.0);
    inheriting->SetPrototype(proto);
    cases.push_back({"the member only on the prototype, another id at the twin's entry", inheriting});
    cases.push_back({"the twins' members in one run: cells the map lends", BuiltInOneRun(kTwin)});
    cases.push_back({"a run in another order: other lent cells", BuiltInOneRun({"t", "e", "d", "c", "b", "a"})});
    QBObjectBase* rewritten = BuiltInOneRun(kTwin);
    if (!rewritten->members->Remove(Id("t"))) ADD_FAILURE() << "t is missing from the run";
    SetReal(rewritten, Id("t"), 11.0);
    cases.push_back({"a run's member removed and written again: a pool cell, its lent one left", rewritten});
    QBObjectBase* emptied = BuiltInOneRun(kTwin);
    emptied->members->Drain([map = emptied->members](int32_t, RValue* cell) { VarPool_FreeMemberCell(map, cell, nullptr); });
    for (const char* name : {"e", "t", "a"}) SetReal(emptied, Id(name), 12.0);
    cases.push_back({"a run's map emptied and filled again one by one: no cell lent", emptied});
    return cases;
}

// The hints worth trying on an object: every entry of its map (the member's own, another
// member's, an empty one), the first past its capacity and one past every capacity.
std::vector<uint32_t> HintsFor(const QBObjectBase* o) {
    std::vector<uint32_t> hints;
    const uint32_t capacity = o->members != nullptr ? o->members->capacity : 0;
    for (uint32_t e = 0; e <= capacity; ++e) hints.push_back(e);
    hints.push_back(1u << 30);
    // Every lent cell, whether the map lends it or not, and the first past them.
    for (uint32_t i = 0; i <= VarHashMap::kLendableCells; ++i) hints.push_back(VarHashMap::kLentHint + i);
    hints.push_back(UINT32_MAX);
    return hints;
}

TEST(MemberHint, TakenOnObjectsBuiltAlike) {
    const int32_t t = Id("t");
    QBObjectBase* twin = Built(kTwin);
    QBObjectBase* other = Built(kTwin);
    SetReal(other, t, 5.0);
    const SlotRef var{nullptr, t};
    EXPECT_EQ(CompiledRead(twin, var), GeneralRead(twin, t));
    ASSERT_EQ(var.hint, EntryOf(twin, t));
    // The twin's entry is the other's: the hint is right, and stays.
    const uint32_t twinEntry = var.hint;
    EXPECT_EQ(EntryOf(other, t), twinEntry);
    EXPECT_EQ(CompiledRead(other, var), "0/5.000000");
    EXPECT_EQ(var.hint, twinEntry);
}

// Objects made by one run keep each member in the same lent cell: a read finds it through
// the map's head and the cell, the hint names the cell, and it serves the next object.
TEST(MemberHint, TakenFromTheLentCellsOnObjectsMadeByOneRun) {
    const int32_t t = Id("t");
    QBObjectBase* first = BuiltInOneRun(kTwin);
    QBObjectBase* second = BuiltInOneRun(kTwin);
    ASSERT_GT(first->members->capacity, 8u);
    SetReal(second, t, 9.0);
    const SlotRef var{nullptr, t};
    var.hint = UINT32_MAX;
    EXPECT_EQ(CompiledRead(first, var), "0/5.000000");
    const uint32_t lent = VarHashMap::kLentHint + 5;  // t is the run's sixth member
    EXPECT_EQ(var.hint, lent) << "the hint names the lent cell";
    EXPECT_EQ(CompiledRead(second, var), "0/9.000000");
    EXPECT_EQ(var.hint, lent);
    RValue v{};
    Value_InitReal(&v, 6.0);
    Member_Set(second, var, v);
    EXPECT_EQ(GeneralRead(second, t), "0/6.000000") << "a write through the lent cell is the member's";
    EXPECT_EQ(GeneralRead(first, t), "0/5.000000") << "and no other object's";
}

// A map that lent cells and went spare is handed to the next run of 16 whole: the lent
// cells its old members had must not be found for those members any more, whatever the
// new run puts in them.
TEST(MemberHint, ASpareMapForgetsTheCellsItLentBefore) {
    VarHashMap_DeleteSpares();
    QBObjectBase* before = BuiltInOneRun(kTwin);
    const VarHashMap* map = before->members;
    const SlotRef d{nullptr, Id("d")};
    d.hint = UINT32_MAX;  // none: the read probes, and leaves the lent cell's hint
    EXPECT_EQ(CompiledRead(before, d), "0/3.000000");
    ASSERT_EQ(d.hint, VarHashMap::kLentHint + 3);
    before->Release(true, false);
    ASSERT_EQ(VarHashMap_SpareCount(), 1) << "the emptied map of 16 waits for the next";
    // Fewer of the same members and others: lent cell 3 now holds another member's value.
    QBObjectBase* after = BuiltInOneRun({"t", "e", "q", "r", "s", "u"});
    ASSERT_EQ(after->members, map) << "the spare map is the one reused";
    const uint32_t stale = d.hint;
    EXPECT_EQ(GeneralRead(after, Id("d")), "none");
    EXPECT_EQ(Object_PlainMemberCell(after, d.id, d.hint), nullptr) << "d's old lent cell is q's now";
    const SlotRef e{nullptr, Id("e")};
    e.hint = stale;
    EXPECT_EQ(CompiledRead(after, e), "0/1.000000");
}

TEST(MemberHint, ReadsAreTheGeneralReadWhateverTheHint) {
    const int32_t t = Id("t");
    std::vector<Case> cases = Shapes();
    cases.push_back({"the twins' shape", Built(kTwin)});
    int othersMet = 0;  // hints at an entry that holds another member
    for (const Case& c : cases) {
        const std::string before = Shape(c.object);
        for (uint32_t hint : HintsFor(c.object)) {
            const VarHashMap* map = c.object->members;
            if (hint < map->capacity && map->entries[hint].hash != 0 && map->entries[hint].id != t) ++othersMet;
            const SlotRef var{nullptr, t};
            var.hint = hint;
            EXPECT_EQ(CompiledRead(c.object, var), GeneralRead(c.object, t)) << c.why << ", hint " << hint;
            EXPECT_EQ(Shape(c.object), before) << c.why << ": a read changes no entry";
            // A hint at the member's own entry is taken as it is; any other leaves the
            // member's lent cell, or else its entry.
            const int64_t own = EntryOf(c.object, t);
            const int64_t next = own >= 0 && hint == own ? own : HintAfterRead(c.object, t);
            if (next >= 0) {
                EXPECT_EQ(var.hint, next) << c.why << ": the member's lent cell or entry is the next hint";
            }
        }
    }
    EXPECT_GT(othersMet, 20) << "the shapes put other members where the hints point";
}

TEST(MemberHint, WritesEndAsTheGeneralWriteWhateverTheHint) {
    const int32_t t = Id("t");
    // Two sets of the same shapes: one written by compiled code with each hint, one by the
    // general write. A shape without the member gets it made, in the entry and capacity the
    // general write gives it.
    std::vector<Case> hinted = Shapes(), general = Shapes();
    hinted.push_back({"the member absent", Built({"a", "b", "c", "d", "e", "f"})});
    general.push_back({"the member absent", Built({"a", "b", "c", "d", "e", "f"})});
    ASSERT_EQ(hinted.size(), general.size());
    double value = 100.0;
    for (size_t i = 0; i < hinted.size(); ++i) {
        for (uint32_t hint : HintsFor(hinted[i].object)) {
            RValue v{};
            Value_InitReal(&v, ++value);
            const SlotRef var{nullptr, t};
            var.hint = hint;
            Member_Set(hinted[i].object, var, v);
            ASSERT_TRUE(Object_SetVar(general[i].object, t, ARRAY_NO_INDEX, &v));
            EXPECT_EQ(Shape(hinted[i].object), Shape(general[i].object)) << hinted[i].why << ", hint " << hint;
            if (hinted[i].object->prototype != nullptr) {
                EXPECT_EQ(Shape(hinted[i].object->prototype), Shape(general[i].object->prototype))
                    << hinted[i].why << ": the prototype keeps its member";
            }
        }
    }
}

}  // namespace

}  // namespace member_hint_test
