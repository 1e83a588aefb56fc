/*
 * Turns event effects into comparable lines of text and builds the small world in which event
 * tests run. DescribeEffect tries one concrete effect class after another and prints the data of
 * the first that matches, and DescribeEffects does this for a whole list. MarkingCastBuilder takes
 * the place of a real spell-cast builder: it pushes a CastMark, whose text DescribeEffect later
 * prints unchanged. The fixture methods share the map that SetUp prepares; SetTurn, AddEvent and
 * AddLocation change it, while FirstStackOutside only searches it. AddEvent also records its event
 * in `events`, so a test can hand that list to the evaluator.
 */
#include "Server/tests/EventWorldFixture.h"

#include "Server/CEffectAlliance.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectCreateStack.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectEnableEvent.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMountain.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectPopup.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectWin.h"
#include "Server/EventMgr/CEventRefreshInfo.h"

#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ScenIdTypes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace eventtest {

using effecttest::CellText;
using effecttest::IdText;

namespace {

// The words bring their own leading space, so a caller passes an empty string for the state that
// should leave no trace in the line.
const char* EventFlag(bool value, const char* yes, const char* no) {
    return value ? yes : no;
}

} // namespace

// The first matching cast wins, so a class derived from another one in this chain has to be tested
// before its base. An effect of a class the chain does not know comes out as "?", which makes a
// comparison with expected lines fail visibly instead of dropping the effect.
std::string DescribeEffect(const IEventEffect& effect) {
    std::ostringstream out;
    if (auto* e = dynamic_cast<const CEffectEnableEvent*>(&effect))
        out << "EnableEvent " << IdText(e->GetEvent()) << EventFlag(e->GetEnable(), " on", " off")
            << EventFlag(e->InterruptsMove(), "", " riding");
    else if (auto* e = dynamic_cast<const CEffectRemoveSpell*>(&effect))
        out << "RemoveSpell " << IdText(e->GetPlayer()) << " " << e->GetTurn();
    else if (auto* e = dynamic_cast<const CEffectWin*>(&effect))
        out << "Win " << IdText(e->GetWinner());
    else if (auto* e = dynamic_cast<const CEffectFog*>(&effect))
        out << "Fog " << IdText(e->GetPlayer()) << " " << CellText(e->GetCentre()) << " follow "
            << IdText(e->GetFollow()) << " radius " << e->GetRadius()
            << EventFlag(e->IsUnfog(), " unfog", " fog") << EventFlag(e->IsSilent(), " silent", "");
    else if (auto* e = dynamic_cast<const CEffectCreateStack*>(&effect)) {
        // The braces are needed here because the unit types are printed by a loop between two
        // output statements.
        out << "CreateStack " << IdText(e->GetOwner()) << " " << IdText(e->GetSubRace()) << " leader "
            << IdText(e->GetLeaderType()) << " units";
        // The types stand between the words "units" and "from", so the end of the list stays
        // visible whatever its length; an empty list gives "units from".
        for (const CNorvastID& type : e->GetUnitTypes())
            out << " " << IdText(type);
        // The order's text is asked for only once the order is resolved; an unresolved one prints
        // as "?".
        out << " from " << IdText(e->GetSourceTemplate()) << " order "
            << (e->GetOrder().IsResolved() ? e->GetOrder().GetText() : "?") << " "
            << IdText(e->GetOrderTarget()) << " at " << CellText(e->GetPosition()) << " '"
            << e->GetLeaderName() << "' facing " << e->GetFacing() << EventFlag(e->IsQuiet(), " quiet", "");
    } else if (auto* e = dynamic_cast<const CEffectChangeOwner*>(&effect))
        out << "ChangeOwner " << IdText(e->GetSubject()) << " to " << IdText(e->GetNewOwner()) << " "
            << IdText(e->GetNewSubRace()) << EventFlag(e->PlaysAnimation(), " animated", "")
            << EventFlag(e->IsFirstOnly(), " first", "");
    else if (auto* e = dynamic_cast<const CEffectChangeOrder*>(&effect))
        out << "ChangeOrder " << IdText(e->GetSubject()) << " "
            << (e->GetOrder().IsResolved() ? e->GetOrder().GetText() : "?") << " " << IdText(e->GetTarget())
            << EventFlag(e->IsFirstOnly(), " first", "");
    else if (auto* e = dynamic_cast<const CEffectMove*>(&effect))
        out << "Move " << IdText(e->GetSubject()) << " to " << CellText(e->GetTarget()) << " spent "
            << e->GetMoveSpent() << " route " << e->GetRouteOption();
    else if (auto* e = dynamic_cast<const CEffectBattle*>(&effect))
        out << "Battle " << IdText(e->GetFirst()) << " " << IdText(e->GetSecond())
            << EventFlag(e->GetSwap(), " swapped", "") << EventFlag(e->GetDuel(), " duel", "");
    else if (auto* e = dynamic_cast<const CEffectKillStack*>(&effect))
        out << "KillStack " << IdText(e->GetSubject()) << " by " << IdText(e->GetKiller()) << " of "
            << IdText(e->GetKillerOwner()) << EventFlag(e->IsQuiet(), " quiet", "")
            << EventFlag(e->IsFirstOnly(), " first", "");
    else if (auto* e = dynamic_cast<const CEffectGiveItem*>(&effect))
        out << "GiveItem " << IdText(e->GetItemType()) << " to " << IdText(e->GetOwner());
    else if (auto* e = dynamic_cast<const CEffectDestroyItem*>(&effect))
        out << "DestroyItem " << IdText(e->GetItem()) << " of " << IdText(e->GetOwner());
    else if (auto* e = dynamic_cast<const CEffectDiploRelation*>(&effect))
        out << "DiploRelation " << IdText(e->GetPlayerA()) << " " << IdText(e->GetPlayerB()) << " "
            << e->GetPrevious() << " -> " << e->GetCurrent();
    else if (auto* e = dynamic_cast<const CEffectChangeAlliance*>(&effect))
        out << "ChangeAlliance " << IdText(e->GetPlayerA()) << " " << IdText(e->GetPlayerB())
            << EventFlag(e->IsMake(), " make", " break") << EventFlag(e->IsQuiet(), " quiet", "");
    else if (auto* e = dynamic_cast<const CEffectPopup*>(&effect)) {
        const PopupContent& p = e->GetContent();
        // The text is quoted so that its own spaces cannot be confused with those that separate
        // the fields after it.
        out << "Popup " << IdText(e->GetPlayer()) << " " << IdText(e->GetEvent()) << " #" << e->GetNumber()
            << " '" << p.text << "' " << p.image << " " << p.image2 << " " << p.music << " " << p.sound
            << EventFlag(p.leftSide, " left", " right");
    } else if (auto* e = dynamic_cast<const CEffectObjective*>(&effect))
        out << "Objective '" << e->GetText() << "'";
    else if (auto* e = dynamic_cast<const CEffectMountain*>(&effect))
        out << "Mountain " << e->GetRect().x1 << "," << e->GetRect().y1 << "-" << e->GetRect().x2 << ","
            << e->GetRect().y2;
    else if (auto* e = dynamic_cast<const CEffectRmvLMark*>(&effect))
        out << "RmvLMark " << IdText(e->GetLandmark());
    else if (auto* e = dynamic_cast<const CastMark*>(&effect))
        out << e->GetText();
    else if (dynamic_cast<const CEventRefreshInfo*>(&effect))
        out << "RefreshInfo";
    else if (auto* e = dynamic_cast<const CEffectGiveSpell*>(&effect))
        out << "GiveSpell " << IdText(e->GetSpell()) << " to " << IdText(e->GetPlayer());
    else
        out << "?";
    return out.str();
}

// Keeps the order of the list, so comparing the result with expected lines checks the sequence of
// the effects as well as their data. An empty list gives no lines.
Lines DescribeEffects(const EffectList& effects) {
    Lines lines;
    for (size_t i = 0; i < effects.Size(); ++i)
        lines.push_back(DescribeEffect(effects.At(i)));
    return lines;
}

// The returned function captures nothing and ignores the map, so it can be used for any number of
// casts and needs no real spell behind the id.
EventSpellCastBuilder MarkingCastBuilder() {
    return [](const INorvastObjectMap&, EffectList& effects, const CNorvastID& caster,
              const CNorvastID& spell, const CKyPoint& point) {
        // The text names the spell before the caster, the reverse of the parameter order.
        effects.Push(
            new CastMark("Cast " + IdText(spell) + " by " + IdText(caster) + " at " + CellText(point)));
    };
}

// The base class goes first because SetTurn writes to the map. A fatal failure there ends this
// method before the turn is touched.
void EventWorldTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
    SetTurn(1);
}

// A failed ASSERT_TRUE returns from this method only; a caller that must not go on wraps the call
// in ASSERT_NO_FATAL_FAILURE.
void EventWorldTest::SetTurn(int32_t turn) {
    ASSERT_TRUE(VisitorInfoCurrentTurn(turn, &Map(), kVisitorApply));
}

CNorEvent::RaceSet EventWorldTest::AllRaces() {
    return {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_UNDEAD, LRaceCategory::L_HERETIC,
            LRaceCategory::L_NEUTRAL};
}

// An empty `races` means every race, not none, and both race sets get the same value. The enabled
// state and the chance are not set here; they are what a new CNorEvent starts with. The reference
// returned and the pointer in `events` name the same object, so conditions and effects added
// afterwards are seen through the list too.
CNorEvent& EventWorldTest::AddEvent(const char* name, const CNorEvent::RaceSet& races, bool once,
                                    int32_t order) {
    auto* event = new CNorEvent(Map().CreateId(CNorEvent::kType));
    event->SetName(name);
    event->SetRaces(races.empty() ? AllRaces() : races);
    event->SetVerifierRaces(races.empty() ? AllRaces() : races);
    event->SetOccursOnce(once);
    event->SetOrder(order);
    // EXPECT_TRUE rather than ASSERT_TRUE, since the latter returns without a value and this
    // method has to return a reference.
    EXPECT_TRUE(Map().InsertObject(event));
    events.push_back(event);
    return *event;
}

// Radius and position are set before the insertion, so the map receives the location complete.
CNorvastID EventWorldTest::AddLocation(const CKyPoint& cell, int32_t radius) {
    auto* location = new CNorLocation(Map().CreateId(CNorLocation::kType));
    location->SetRadius(radius);
    location->SetPosition(cell);
    EXPECT_TRUE(Map().InsertObject(location));
    return location->GetId();
}

// A stack counts as standing on the map when its GetInside id is empty. If the owner has no such
// stack, the result is a default-constructed id, which a test should check before using it.
CNorvastID EventWorldTest::FirstStackOutside(const CNorvastID& owner) const {
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(m_map.get(), *it.GetId());
        if (stack && stack->GetOwner() == owner && stack->GetInside().IsEmpty()) return *it.GetId();
    }
    return CNorvastID();
}

} // namespace eventtest
