// The units and attacks tables while the unit generator grows them: look-ups, iteration and
// one-step find-or-add from several threads at once (run under ThreadSanitizer too).
#include "GlobalData/CAttackImpl.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/TUsRacialSoldier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kLoaded = 200;
constexpr int kGenerated = 1500;

// The third part (6, 7 or 15) keeps loaded units, generated units and attacks apart, so one
// counter can serve all three.
CNorvastID UnitId(int counter) {
    return CNorvastID::FromParts(0, 0, 6, counter);
}
CNorvastID GeneratedId(int counter) {
    return CNorvastID::FromParts(0, 0, 7, counter);
}
CNorvastID AttackId(int counter) {
    return CNorvastID::FromParts(0, 0, 15, counter);
}

std::unique_ptr<IUsUnit> MakeSoldier(const CNorvastID& id, int level) {
    TUsRacialSoldierData data;
    // The unit part and the soldier part each hold the identifier, so both are set.
    data.unit.id = data.soldier.id = id;
    data.soldier.level = level;
    return std::make_unique<TUsRacialSoldier>(data);
}

std::unique_ptr<IAttack> MakeAttack(const CNorvastID& id, int initiative) {
    CAttackData data;
    data.id = id;
    data.initiative = initiative;
    return std::make_unique<CAttackImpl>(data);
}

} // namespace

// One writer adds 1500 units, each with its attack, while two readers check what they can see. A
// generated unit that is not there yet is no failure, but one that is visible has to be complete.
TEST(UnitTypeTableThreaded, LookUpsWhileAnotherThreadInserts) {
    CUnitTypeTable units;
    for (int i = 0; i < kLoaded; ++i)
        units.AddLoaded(MakeSoldier(UnitId(i), 1).release());
    units.FinishLoading();
    CAttackTable attacks;
    attacks.FinishLoading();

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < kGenerated; ++i) {
            // Every generated type brings its attack, added while the unit's insertion is held.
            units.FindOrAdd(GeneratedId(i), [&, i] {
                // Initiative and level follow from i, so a reader can recompute them: i = 13 gives
                // initiative 14 and level 2 + 3 = 5.
                attacks.Add(MakeAttack(AttackId(i), 1 + i % 150).release());
                return MakeSoldier(GeneratedId(i), 2 + i % 5);
            });
        }
        done = true;
    });
    auto reader = [&] {
        size_t lastSize = 0;
        int round = 0;
        // At least two rounds run even if the writer finishes before this reader starts.
        while (!done || round < 2) {
            ++round;
            for (int i = 0; i < kLoaded; i += 7)
                if (!units.Find(UnitId(i)) || units.GetIndex(UnitId(i)) != i) ++failures;
            for (int i = 0; i < kGenerated; i += 13) {
                IUsUnit* unit = units.Find(GeneratedId(i));
                if (unit &&
                    (unit->GetId() != GeneratedId(i) || QueryIUsSoldier(unit)->GetLevel() != 2 + i % 5))
                    ++failures;
                // The attack was added before its unit: a visible unit has its attack.
                if (unit && !attacks.Find(AttackId(i))) ++failures;
                // The attack may be visible before its unit, so its content is checked on its own.
                IAttack* attack = attacks.Find(AttackId(i));
                if (attack && attack->GetInitiative() != 1 + i % 150) ++failures;
            }
            std::vector<CSharedObjectTable::Pair> all = units.Snapshot();
            // Records are added and not removed, so a later snapshot may not be smaller than an
            // earlier one, nor smaller than the loaded part.
            if (all.size() < lastSize || all.size() < static_cast<size_t>(kLoaded)) ++failures;
            for (size_t k = 1; k < all.size(); ++k)
                if (!(all[k - 1].first < all[k].first)) ++failures;
            lastSize = all.size();
            // The count covers loaded types alone, so it has to stay at 200 while the table grows.
            if (units.GetCount() != kLoaded) ++failures;
        }
    };
    std::thread r1(reader), r2(reader);
    writer.join();
    r1.join();
    r2.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(units.Size(), static_cast<size_t>(kLoaded + kGenerated));
    EXPECT_EQ(attacks.Size(), static_cast<size_t>(kGenerated));
}

// Both threads ask for the same 500 identifiers in the same order, so they compete for each
// insertion. The loser must get the winner's record.
TEST(UnitTypeTableThreaded, TwoThreadsGeneratingTheSameTypesGetTheSameRecords) {
    CUnitTypeTable units;
    units.FinishLoading();
    std::atomic<int> built{0};
    constexpr int kCount = 500;
    std::vector<IUsUnit*> first(kCount), second(kCount);
    auto generate = [&](std::vector<IUsUnit*>& out) {
        for (int i = 0; i < kCount; ++i)
            out[i] = units.FindOrAdd(GeneratedId(i), [&, i] {
                ++built;
                return MakeSoldier(GeneratedId(i), 3);
            });
    };
    std::thread a([&] { generate(first); });
    std::thread b([&] { generate(second); });
    a.join();
    b.join();
    // 1000 calls but 500 builds: the builder may run once per identifier, even when both threads
    // miss it together.
    EXPECT_EQ(built.load(), kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_NE(first[i], nullptr);
        EXPECT_EQ(first[i], second[i]);
        EXPECT_EQ(units.Find(GeneratedId(i)), first[i]);
    }
}
