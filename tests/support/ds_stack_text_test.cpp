// Texts cut or altered anywhere are read without going past their bytes, and every refused
// text leaves its structure exactly as it was (all four kinds).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "function/array_test_support.h"
#include "support/ds_grid.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_stack.h"

namespace ds_stack_text_test {

namespace {

using arrtest::Num;
using arrtest::Pool;
using arrtest::Str;

struct Kind {
    const char* name;
    std::function<std::string()> write;
    std::function<bool(const char*, bool)> read;
};

TEST(DsTextDamage, EveryPrefixAndByteFlipIsReadSafely) {
    Pool pool;
    RValue one = Num(1);
    RValue s = Str(pool, "text");
    RValue nested = arrtest::ArrayOf(pool, {one, s, arrtest::Numbers(pool, {2, 3})});

    CDS_Stack stack;
    stack.Push(&one);
    stack.Push(&nested);
    CDS_Queue queue;
    queue.Enqueue(&s);
    queue.Enqueue(&nested);
    CDS_Priority priority;
    priority.Add(&nested, &s);
    priority.Add(&one, &one);
    CDS_Grid grid(2, 2);
    grid.Set(0, 1, &nested);
    grid.Set(1, 0, &s);

    CDS_Stack stackIn;
    CDS_Queue queueIn;
    CDS_Priority priorityIn;
    CDS_Grid gridIn(1, 1);
    const Kind kinds[] = {
        {"stack", [&] { return stack.WriteToString(); },
         [&](const char* t, bool l) { return stackIn.ReadFromString(t, l); }},
        {"queue", [&] { return queue.WriteToString(); },
         [&](const char* t, bool l) { return queueIn.ReadFromString(t, l); }},
        {"priority", [&] { return priority.WriteToString(); },
         [&](const char* t, bool l) { return priorityIn.ReadFromString(t, l); }},
        {"grid", [&] { return grid.WriteToString(); },
         [&](const char* t, bool l) { return gridIn.ReadFromString(t, l); }},
    };
    for (const Kind& kind : kinds) {
        const std::string text = kind.write();
        ASSERT_TRUE(kind.read(text.c_str(), false)) << kind.name;
        // Damaged texts: cut at every byte, each hex digit replaced; only ASan can fail here.
        for (size_t cut = 0; cut <= text.size(); cut += 2) {
            const std::string prefix = text.substr(0, cut);
            kind.read(prefix.c_str(), false);
            kind.read(prefix.c_str(), true);
        }
        for (size_t i = 0; i < text.size(); ++i) {
            std::string flipped = text;
            flipped[i] = flipped[i] == 'F' ? '7' : 'F';
            kind.read(flipped.c_str(), false);
        }
        // After a refused text the last good structure stays: read a good one, then a bad one.
        ASSERT_TRUE(kind.read(text.c_str(), false)) << kind.name;
        const std::string bad = text.substr(0, 8) + "FFFFFF7FFFFFFF7F";
        EXPECT_FALSE(kind.read(bad.c_str(), false)) << kind.name;
        EXPECT_EQ(kind.name == std::string("stack")      ? stackIn.WriteToString()
                  : kind.name == std::string("queue")    ? queueIn.WriteToString()
                  : kind.name == std::string("priority") ? priorityIn.WriteToString()
                                                         : gridIn.WriteToString(),
                  text)
            << kind.name;
    }
}

}  // namespace

}  // namespace ds_stack_text_test
