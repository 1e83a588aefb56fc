// The place array a rule hands to the position validator, and the typed walk over the stack
// templates, both on the sample scenario.
#include "Rules/ObjectMapTypedIterator.h"
#include "Rules/UnitPosArray.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/iterator_omap.h"
#include "StackRulesFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks each place against the group it was filled from, then works on a copy, so that the filled
// array stays as the reference for the comparisons after the resets.
TEST(UnitPosArrayTest, FillResetCopyAndGroupSnapshot) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    const CNorUnitGroup& group = GetStack(w.map.get(), w.ids.humanStack)->GetGroup();
    UnitPosArray places;
    places.FillFromGroup(group, w.map.get());
    for (int32_t place = 0; place < UnitPosArray::kPlaceCount; ++place) {
        const CNorvastID unit = group.GetUnitIdByPosition(place);
        EXPECT_EQ(places.Get(place).first, unit);
        EXPECT_EQ(places.Get(place).second, GetUnitTypeIdOf(w.map.get(), unit));
    }
    const int32_t soldier = group.GetUnitPosition(w.ids.humanSoldier);
    // The place serves as an index below; a negative one would make the reset of the soldier an
    // ignored reset.
    ASSERT_GE(soldier, 0);
    EXPECT_FALSE(places.Get(soldier).second.IsEmpty());

    UnitPosArray copy(UnitPosArray::Entry(w.ids.capital, w.ids.capital));
    EXPECT_EQ(copy.Get(5).first, w.ids.capital);
    copy.CopyFrom(places);
    copy.Reset(soldier);
    // Places outside the array are ignored: the loop below expects the soldier's place to be the
    // one difference from the source.
    copy.Reset(-1);
    copy.Reset(6);
    for (int32_t place = 0; place < UnitPosArray::kPlaceCount; ++place)
        EXPECT_EQ(copy.Get(place), place == soldier ? UnitPosArray::Entry() : places.Get(place));
    // Reading past the last place gives an empty entry.
    EXPECT_EQ(copy.Get(6), UnitPosArray::Entry());
    copy.Fill(UnitPosArray::Entry());
    for (int32_t place = 0; place < UnitPosArray::kPlaceCount; ++place)
        EXPECT_TRUE(copy.Get(place).first.IsEmpty());
}

TEST(StackTemplateWalkTest, WalksTheStackTemplatesInMapOrder) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    std::vector<CNorvastID> expected;
    // The untyped iterator, restricted by the type constant, gives the reference order that the
    // typed walk must reproduce.
    for (iterator_omap it(w.map.get(), kIdTypeStackTemplate); !it.IsEnd(); it.Next())
        expected.push_back(*it.GetId());
    // Two templates are the minimum: further down, one step must move a walk onto another template
    // and not straight to the end.
    ASSERT_GE(expected.size(), 2u);

    std::unique_ptr<StackTemplateWalk> walk = ObjectMapBeginStackTemplates(w.map.get());
    const std::unique_ptr<StackTemplateWalk> end = ObjectMapEndStackTemplates(w.map.get());
    std::vector<CNorvastID> walked;
    for (; !walk->Equals(*end); walk->Next())
        walked.push_back(*walk->GetCurrentId());
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(walk->GetCurrentId(), nullptr);
    // A step taken at the end stays at the end.
    walk->Next();
    EXPECT_TRUE(walk->Equals(*end));

    // Two walks of the same map compare by position; a walk of another type never equals one.
    const std::unique_ptr<StackTemplateWalk> first = ObjectMapBeginStackTemplates(w.map.get());
    const std::unique_ptr<StackTemplateWalk> again = ObjectMapBeginStackTemplates(w.map.get());
    EXPECT_TRUE(first->Equals(*again));
    again->Next();
    EXPECT_FALSE(first->Equals(*again));
    const omap::iterator_omap<kIdTypeStack> stacks(w.map.get());
    // This walk must stand on a stack, so that the comparison below sets two real positions of
    // different types against each other.
    ASSERT_NE(stacks.GetCurrentId(), nullptr);
    EXPECT_FALSE(first->Equals(stacks));
    const std::unique_ptr<omap::iterator_omap<kIdTypeStack>> stacksEnd =
        omap::iterator_omap<kIdTypeStack>::MakeEnd(w.map.get());
    EXPECT_FALSE(end->Equals(*stacksEnd));

    // A map without stack templates: the first walk is at the end at once.
    CNorvastScenarioMap empty(w.map->GetId());
    EXPECT_TRUE(ObjectMapBeginStackTemplates(&empty)->Equals(*ObjectMapEndStackTemplates(&empty)));
}

} // namespace
