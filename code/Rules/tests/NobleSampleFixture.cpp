/*
 * Builds the sample scenario the rule tests run on and finds the objects they name by position,
 * owner and class, so that the tests need not know those ids. Build has to succeed before anything
 * else is used; it searches fortifications first, because the search for stacks depends on what
 * that finds. It ends by resetting the change lists, so Added, Changed and Erased report only what
 * a test does afterwards. Snapshot saves the scenario to a file and reads it back, which lets a
 * test compare the whole state before and after a call.
 */
#include "NobleSampleFixture.h"

#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace noblefix {

std::string NobleIdText(const CNorvastID& id) {
    // The text is written into this local buffer, so it has to be copied into the returned string
    // before the function ends.
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

bool NobleSample::Build() {
    // The "first one found" conditions below rely on ids that are still empty, so a sample is
    // meant to be built once.
    map = world.SampleScenario();
    if (!map) return false;
    CNorvastScenarioMap& m = *map;
    const CNorvastID scenario = m.GetId();
    ids.human = CSampleScenarioBuilder::PlayerId(scenario, 1);
    ids.heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
    ids.neutral = CSampleScenarioBuilder::PlayerId(scenario, 3);
    for (iterator_omap it(&m, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(&m, *it.GetId());
        if (!fortification) continue;
        if (fortification->GetPosition() == CKyPoint(2, 12)) ids.capital = fortification->GetId();
        if (fortification->GetPosition() == CKyPoint(34, 14)) {
            ids.hereticTown = fortification->GetId();
            // Remembered here because the stack loop must not take this stack for the ordinary
            // heretic stack.
            ids.rioter = fortification->GetVisitingStack();
        }
        if (fortification->GetPosition() == CKyPoint(40, 30)) ids.hereticCapital = fortification->GetId();
        if (ids.neutralTown.IsEmpty() && fortification->GetOwner() == ids.neutral &&
            dynamic_cast<const CNorVillage*>(fortification))
            ids.neutralTown = fortification->GetId();
    }
    for (iterator_omap it(&m, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&m, *it.GetId());
        if (!stack) continue;
        // Needs the capital from the loop above; the human stack is the one waiting inside it.
        if (stack->GetOwner() == ids.human && stack->GetInside() == ids.capital)
            ids.humanStack = stack->GetId();
        if (stack->GetOwner() == ids.heretic && stack->GetId() != ids.rioter && ids.hereticStack.IsEmpty())
            ids.hereticStack = stack->GetId();
        if (stack->GetOwner() == ids.neutral && ids.neutralStack.IsEmpty()) ids.neutralStack = stack->GetId();
    }
    // Without a ruin the id stays empty, and the check further down reports it.
    if (iterator_omap it(&m, kIdTypeRuin); !it.IsEnd()) ids.ruin = *it.GetId();
    for (iterator_omap it(&m, kIdTypeSite); !it.IsEnd(); it.Next()) {
        const INorScenarioObject* site = m.FindObject(*it.GetId());
        // The first merchant, whom a thief of the sample stands beside.
        if (dynamic_cast<const CNorSiteMerchant*>(site) && ids.merchant.IsEmpty()) ids.merchant = *it.GetId();
        if (dynamic_cast<const CNorSiteMercs*>(site)) ids.camp = *it.GetId();
        if (dynamic_cast<const CNorSiteMage*>(site)) ids.tower = *it.GetId();
        if (dynamic_cast<const CNorSiteTrainer*>(site)) ids.trainer = *it.GetId();
    }
    const CNorvastID* all[] = {&ids.humanStack,  &ids.hereticStack,   &ids.neutralStack, &ids.capital,
                               &ids.hereticTown, &ids.hereticCapital, &ids.rioter,       &ids.neutralTown,
                               &ids.ruin,        &ids.merchant,       &ids.camp,         &ids.tower,
                               &ids.trainer};
    // The three player ids are not in this list: they are computed from the scenario's id, not
    // searched for.
    for (const CNorvastID* id : all) {
        if (id->IsEmpty()) {
            ADD_FAILURE() << "the sample scenario lacks an object the rule tests name (#" << (id - &ids.human)
                          << ")";
            return false;
        }
    }
    m.ResetChanges();
    return true;
}

NobleSnapshot NobleSample::Snapshot() {
    NobleSnapshot snapshot;
    // Each call writes to the same path, so the bytes are read into the snapshot before returning.
    const std::string path = world.GameDir() + "/noble_snapshot.sg";
    std::string error;
    EXPECT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    std::ifstream file(path, std::ios::binary);
    snapshot.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // One counter per identifier type from 0 to 57, so the position in the vector is the type's
    // number.
    for (int type = 0; type <= 57; ++type)
        snapshot.counters.push_back(map->GetIdCounter(type));
    return snapshot;
}

// These three return copies, which stay as they are when the map records more changes or is reset.
std::vector<CNorvastID> NobleSample::Added() const {
    return {map->GetAddedSet().begin(), map->GetAddedSet().end()};
}
std::vector<CNorvastID> NobleSample::Changed() const {
    return {map->GetChangedSet().begin(), map->GetChangedSet().end()};
}
std::vector<CNorvastID> NobleSample::Erased() const {
    return {map->GetErasedSet().begin(), map->GetErasedSet().end()};
}

} // namespace noblefix
