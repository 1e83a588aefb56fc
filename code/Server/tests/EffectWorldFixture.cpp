/*
 * Records what event effects send and gives tests a sample world with its main objects already
 * found. The sender keeps a log of calls in order and, for each command, an entry with a copy made
 * by writing the command to a network frame and reading it back. Reload must succeed before the
 * other suite methods are used, since it creates the map and fills in the ids. The helpers then
 * read or change that map directly, while Apply runs an effect against it with the recording
 * sender.
 */
#include "Server/tests/EffectWorldFixture.h"

#include "GlobalData/CCurrency.h"
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"

namespace effectworld {

// Leaves a mark in the log only, so a refresh shows up between commands there but not among the
// recorded commands.
bool CapturingSender::SendRefresh() {
    log.push_back("refresh");
    return true;
}

// SendCommand takes the recipient from the command itself, so the player has to be set beforehand.
bool CapturingSender::SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) {
    command.SetPlayer(player);
    return SendCommand(command, refreshAfter);
}

bool CapturingSender::SendCommand(CCommandMsg& command, bool refreshAfter) {
    log.push_back("command " + std::to_string(command.GetType()));
    SentCommand sent;
    sent.type = command.GetType();
    sent.to = command.GetPlayer();
    // A null list means the command names no parties, and the entry's list stays empty. Otherwise
    // the ids are copied, so the entry does not depend on the command's lifetime.
    if (const KyVector<CNorvastID>* parties = command.GetParties())
        sent.parties.assign(parties->begin(), parties->end());
    sent.refreshAfter = refreshAfter;
    // The factory makes a blank message of the same type, which is then filled from the frame. The
    // copy is stored only if creation, writing and reading all succeed, so a field missing from
    // the command's streaming shows up as a difference in the copy. The frame must outlive the
    // reader that is given its data.
    CStreamBits frame;
    std::shared_ptr<CCommandMsg> copy(CreateCommandMsg(uint32_t(command.GetType())));
    if (copy && FrameNetMsg(command, frame)) {
        CStreamBits read(frame.GetData(), int32_t(frame.GetSize()), false);
        if (StreamNetMsg(*copy, read)) sent.copy = copy;
    }
    // The entry is recorded even when this fails, so its copy can be null.
    EXPECT_NE(sent.copy, nullptr) << "command " << sent.type << " does not read back";
    commands.push_back(std::move(sent));
    return true;
}

// Returns pointers to the recorded entries, not copies, so they are good only while those entries
// stay in place.
std::vector<const SentCommand*> CapturingSender::OfType(int32_t type) const {
    std::vector<const SentCommand*> found;
    for (const SentCommand& sent : commands)
        if (sent.type == type) found.push_back(&sent);
    return found;
}

void EffectWorldSuite::Reload() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    m_sender.Clear();
    m_sender.turnSummary = false;
    const CNorvastID scenario = m_map->GetId();
    m_human = CSampleScenarioBuilder::PlayerId(scenario, 1);
    m_heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
    m_neutral = CSampleScenarioBuilder::PlayerId(scenario, 3);
    // Reload may run again on the same suite; without this, ids from the previous map could hide
    // an object that is now lacking.
    m_capital = m_humanStack = m_hereticStack = m_hereticBag = m_planter = m_hereticRod = CNorvastID();
    for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* f = GetFortification(m_map.get(), *it.GetId()))
            if (f->GetPosition() == CKyPoint(2, 12)) m_capital = f->GetId();
    // Runs after the fortification loop because the human stack is recognised by being inside the
    // capital. No loop stops at a match, so the last one found is kept.
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(m_map.get(), *it.GetId());
        if (!stack) continue;
        if (stack->GetOwner() == m_human && stack->GetInside() == m_capital) m_humanStack = stack->GetId();
        if (stack->GetOwner() == m_heretic && stack->GetPosition() == CKyPoint(33, 24))
            m_hereticStack = stack->GetId();
        if (stack->GetOwner() == m_human && stack->GetPosition() == CKyPoint(14, 12))
            m_planter = stack->GetId();
    }
    for (iterator_omap it(m_map.get(), kIdTypeBag); !it.IsEnd(); it.Next())
        if (const CNorBag* bag = GetBag(m_map.get(), *it.GetId());
            bag && bag->GetPosition() == CKyPoint(34, 25))
            m_hereticBag = bag->GetId();
    for (iterator_omap it(m_map.get(), kIdTypeRod); !it.IsEnd(); it.Next())
        if (const CNorRod* rod = GetRod(m_map.get(), *it.GetId()); rod && rod->GetOwner() == m_heretic)
            m_hereticRod = rod->GetId();
    // One empty id is enough to stop here.
    ASSERT_FALSE(m_capital.IsEmpty() || m_humanStack.IsEmpty() || m_hereticStack.IsEmpty() ||
                 m_hereticBag.IsEmpty() || m_planter.IsEmpty() || m_hereticRod.IsEmpty())
        << "the sample lacks an object the tests use";
    // Comes last so that Untouched starts from empty change sets.
    m_map->ResetChanges();
}

// Each call gets its own trigger list, which is dropped on return; a test sees the effect's
// answer, the map and the sender's record, but no triggers.
bool EffectWorldSuite::Apply(IEventEffect& effect) {
    EffectTriggerList triggers;
    return effect.Apply(*m_map, m_sender, triggers);
}

// Covers everything the map has recorded since ResetChanges was last called, whatever caused it.
bool EffectWorldSuite::Untouched() const {
    return m_map->GetAddedSet().empty() && m_map->GetChangedSet().empty() && m_map->GetErasedSet().empty();
}

// The player must exist on the map, as the result of the lookup is used unchecked.
int32_t EffectWorldSuite::Gold(const CNorvastID& player) const {
    return GetPlayer(m_map.get(), player)->GetBank().Get(CCurrency::kGold);
}

void EffectWorldSuite::SetGold(const CNorvastID& player, int32_t gold) {
    // Works on a copy of the whole bank, so the other currencies keep their amounts when it is
    // written back.
    CCurrency bank = GetPlayer(m_map.get(), player)->GetBank();
    bank.Set(CCurrency::kGold, gold);
    ASSERT_TRUE(VisitorChangePlayerBank(player, bank, m_map.get(), kVisitorApply));
}

// Relations are looked up by race category, so the two players are first translated into theirs.
int32_t EffectWorldSuite::Relation(const CNorvastID& a, const CNorvastID& b) const {
    return GetDiplomacy(m_map.get())
        ->GetRelation(GetPlayer(m_map.get(), a)->GetRaceCategory(),
                      GetPlayer(m_map.get(), b)->GetRaceCategory());
}

void EffectWorldSuite::SetRelation(const CNorvastID& a, const CNorvastID& b, int32_t value) {
    ASSERT_TRUE(VisitorDiploCurrent(a, b, CPercent(value), m_map.get(), kVisitorApply));
}

CNorvastID EffectWorldSuite::Give(const CNorvastID& holder, const char* itemType) {
    // The id is asked for before the item is created, on the understanding that the new item takes
    // it. Creating another item in between would break that. If creation fails, the test is marked
    // as failed but the id is still returned.
    const CNorvastID item = m_map->GetNextId(kIdTypeItem);
    EXPECT_TRUE(VisitorCreateItem(holder, CNorvastID::FromString(itemType), m_map.get(), kVisitorApply));
    return item;
}

void EffectWorldSuite::Place(const CNorvastID& stack, const CKyPoint& cell) {
    ASSERT_TRUE(VisitorMoveStack(stack, cell, m_map.get(), kVisitorApply));
}

} // namespace effectworld
