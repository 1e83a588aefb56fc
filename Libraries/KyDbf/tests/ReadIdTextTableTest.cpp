/*
 * Checks ReadIdTextTable against real table files built by the fixture. One test runs a list of
 * small tables through it and compares both its result and the list it leaves; the other covers a
 * handle already moved forward, a list already holding pairs, and calls that must be refused.
 * Tables are written and closed before the environment opens them.
 */
#include "KyDbf/ReadIdTextTable.h"
#include "KyDbfFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

using kydbftest::MakeEnv;
using kydbftest::Row;

namespace {

using Pairs = std::vector<std::pair<int32_t, std::string>>;

// Turns the list into standard pairs so that a whole result can be compared in one EXPECT_EQ.
Pairs ToPairs(const IdTextPairList& list) {
    Pairs out;
    for (const IdTextPair& p : list)
        out.emplace_back(p.value, p.text.str());
    return out;
}

} // namespace

// A refused table still leaves the pairs read before the offending row: for IDs 3, 4, 3 the call
// gives false and the list holds 3 and 4. Repeats count only among rows the handle shows, so a
// deleted or filtered duplicate does no harm.
TEST(ReadIdTextTable, ReadsPairsAndRefusesRepeats) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        const char* filter;
        bool ok;
        Pairs read; // what the list holds afterwards
    } cases[] = {
        {"no records", {}, ".T.", true, {}},
        {"plain", {{{"    0", "L_GOLD"}}, {{"   -3", "L_RED"}}}, ".T.", true, {{0, "L_GOLD"}, {-3, "L_RED"}}},
        {"value twice",
         {{{"    3", "A"}}, {{"    4", "B"}}, {{"    3", "C"}}},
         ".T.",
         false,
         {{3, "A"}, {4, "B"}}},
        {"text twice", {{{"    1", "L_GOLD"}}, {{"    2", "L_GOLD"}}}, ".T.", false, {{1, "L_GOLD"}}},
        {"case counts",
         {{{"    1", "L_GOLD"}}, {{"    2", "l_gold"}}},
         ".T.",
         true,
         {{1, "L_GOLD"}, {2, "l_gold"}}},
        {"decimal point", {{{"    1", "A"}}, {{"  1.5", "B"}}}, ".T.", false, {{1, "A"}}},
        {"deleted rows unseen",
         {{{"    1", "A"}}, {{"    1", "A"}, true}, {{"    2", "B"}}},
         ".T.",
         true,
         {{1, "A"}, {2, "B"}}},
        {"filtered rows unseen",
         {{{"    1", "A"}}, {{"    1", "X"}}, {{"    2", "B"}}},
         "TEXT <> \"X\"",
         true,
         {{1, "A"}, {2, "B"}}},
        {"blank text", {{{"    7", ""}}}, ".T.", true, {{7, ""}}},
    };
    kytest::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file name, t0.dbf, t1.dbf and so on, within the one temporary
        // folder.
        const std::string path = dir / ("t" + std::to_string(n++) + ".dbf");
        kydbftest::WriteTable(path, {{"ID", 'N', 5, 0}, {"TEXT", 'C', 20, 0}}, c.rows);
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), c.filter);
        // A failed open ends the whole test, not just this case, since nothing after it could be
        // read.
        ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
        IdTextPairList out;
        EXPECT_EQ(ReadIdTextTable(out, t, "ID", "TEXT"), c.ok);
        EXPECT_EQ(ToPairs(out), c.read);
    }
}

TEST(ReadIdTextTable, AppendsFromWhereTheHandleStands) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    // The longest text a field holds fits the reader's buffer.
    const std::string longText(254, 'w');
    kydbftest::WriteTable(path, {{"ID", 'N', 5, 0}, {"TEXT", 'C', 254, 0}},
                          {{{"    1", "A"}}, {{"    2", "B"}}, {{"    3", longText}}});
    auto env = MakeEnv();
    CDBTable t = env->OpenTable(path.c_str(), ".T.");
    // Steps past record 1, so the read below must begin at record 2.
    ASSERT_TRUE(t.Next());
    IdTextPairList out;
    // This pair must survive, which shows that the reader appends and does not clear the list.
    out.push_back({9, "kept"});
    EXPECT_TRUE(ReadIdTextTable(out, t, "ID", "TEXT"));
    EXPECT_EQ(ToPairs(out), (Pairs{{9, "kept"}, {2, "B"}, {3, longText}}));
    EXPECT_TRUE(t.Eof());

    // Missing fields and an unbound handle give false and add nothing.
    CDBTable u = env->OpenTable(path.c_str(), ".T.");
    // Shared by the three refused calls, so the final check covers them all.
    IdTextPairList none;
    EXPECT_FALSE(ReadIdTextTable(none, u, "NOPE", "TEXT"));
    EXPECT_FALSE(ReadIdTextTable(none, u, "ID", "NOPE"));
    CDBTable unbound;
    EXPECT_FALSE(ReadIdTextTable(none, unbound, "ID", "TEXT"));
    EXPECT_TRUE(none.empty());
}
