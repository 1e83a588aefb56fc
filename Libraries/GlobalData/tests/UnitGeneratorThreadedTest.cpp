// The unit generator on several threads: two threads generate the same identifiers (in opposite
// orders) while a third looks types and attacks up. Every generation succeeds on both threads, and
// each identifier ends with exactly one type and one set of attack copies.
#include "GeneratorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using umtest::GeneratorWorld;

TEST(UnitGeneratorThreads, TwoGeneratorsAndAReader) {
    constexpr int kTypes = 40;
    constexpr int kTopLevel = 8;
    GeneratorWorld w;
    w.AddAttack(w.Attack(GeneratorWorld::AttackId(1)));
    w.AddAttack(w.Attack(GeneratorWorld::AttackId(2)));
    for (int i = 0; i < kTypes; ++i) {
        if (i % 2 == 0) {
            w.AddSoldier(w.Soldier(GeneratorWorld::UnitId(i + 1), GeneratorWorld::AttackId(1)));
        } else {
            auto leader = w.Leader(GeneratorWorld::UnitId(i + 1), GeneratorWorld::AttackId(1));
            leader.soldier.attack2 = GeneratorWorld::AttackId(2);
            w.AddLeader(leader);
        }
    }
    w.Finish();
    IUnitGenerator& g = w.Generator();

    std::vector<CNorvastID> ids;
    for (int i = 0; i < kTypes; ++i)
        for (int level = 2; level <= kTopLevel; ++level)
            ids.push_back(g.GetGeneratedUnitId(GeneratorWorld::UnitId(i + 1), level));

    std::atomic<bool> go{false};
    std::atomic<int> generating{2};
    std::atomic<int> failures{0};
    auto generate = [&](bool forward) {
        while (!go.load())
            std::this_thread::yield();
        for (size_t n = 0; n < ids.size(); ++n) {
            const CNorvastID& id = ids[forward ? n : ids.size() - 1 - n];
            if (!g.GenerateUnit(id)) failures.fetch_add(1);
        }
        generating.fetch_sub(1);
    };
    auto read = [&] {
        while (!go.load())
            std::this_thread::yield();
        while (generating.load() > 0) {
            for (const CNorvastID& id : ids) {
                const IUsUnit* unit = w.Units().Find(id);
                if (!unit) continue;
                // A type that is found is complete: its views and its attack copy are there.
                const IUsSoldier* soldier = QueryIUsSoldier(unit);
                if (!soldier || !soldier->GetAttack() || unit->GetId() != id) failures.fetch_add(1);
            }
            w.Units().ForEach([&](const CNorvastID&, INorObject* record) {
                if (!record) failures.fetch_add(1);
            });
        }
    };

    std::thread a(generate, true), b(generate, false), c(read);
    go.store(true);
    a.join();
    b.join();
    c.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(w.Units().Size(), static_cast<size_t>(kTypes) + ids.size());
    // One first-attack copy per generated type, and a second-attack copy per generated leader.
    EXPECT_EQ(w.Attacks().Size(), 2 + ids.size() + ids.size() / 2);
    for (const CNorvastID& id : ids) {
        const IUsUnit* unit = w.Units().Find(id);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(QueryIUsSoldier(unit)->GetAttack(),
                  w.Attacks().Find(CNorvastID::FromParts(0, 0, 15, id.GetCounter())));
    }
}
