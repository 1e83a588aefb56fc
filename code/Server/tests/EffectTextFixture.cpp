/*
 * Turns what event effects send into lines of text that a test can compare, and finds objects on a
 * sample scenario for them to act on. SendCommand has DescribeCommand write a command's key
 * fields, then splices in the addressee unless the command is for all players. The other sender
 * calls append short phrases to the same list, so its order is the order of the calls. SetUp must
 * succeed before the lookups that walk the map, since it creates that map. ApplyEndBattleEffects
 * builds a battle's closing effects and applies them through whatever sender it is given.
 */
#include "Server/tests/EffectTextFixture.h"

#include "Server/EventMgr/BuildEndBattleEffects.h"
#include "Server/EventMgr/EffectList.h"

#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CCommandMsg.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"

#include <cstring>
#include <sstream>

namespace effecttest {

// An empty id becomes the word none, so an absent party stays visible in a line instead of leaving
// a gap.
std::string IdText(const CNorvastID& id) {
    return id.IsEmpty() ? std::string("none") : std::string(id.ToString().c_str());
}

std::string CellText(const CKyPoint& cell) {
    return "(" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
}

namespace {

// Cells need no separator because each brings its own brackets: (1,2) and (1,3) give (1,2)(1,3).
// An empty path gives an empty text.
std::string TextOfPath(const KyVector<CKyPoint>& path) {
    std::string text;
    for (const CKyPoint& cell : path)
        text += CellText(cell);
    return text;
}

// The space goes in front of each id but the first, which is recognised by the text still being
// empty.
std::string TextOfIds(const KySet<CNorvastID>& ids) {
    std::string text;
    for (const CNorvastID& id : ids)
        text += (text.empty() ? "" : " ") + IdText(id);
    return text;
}

// Asks IsResolved first, so an unresolved value prints as a question mark and GetText is not
// called on it.
template <class L>
std::string TextOfEnum(const L& value) {
    return value.IsResolved() ? value.GetText() : "?";
}

} // namespace

// Tries one message class after another and lets the first successful cast write the line, so a
// class derived from another in this chain would have to be tested ahead of its base. SendCommand
// relies on the first colon standing right after the leading name. Changing a word, a space or the
// order of fields here changes the text that tests compare.
std::string DescribeCommand(const CCommandMsg& c) {
    std::ostringstream out;
    if (auto* m = dynamic_cast<const CCmdCreateStackMsg*>(&c))
        out << "CreateStack: " << IdText(m->stack) << " owner " << IdText(m->owner) << " leader "
            << IdText(m->leaderType) << " race " << TextOfEnum(m->ownerRace) << " facing " << m->facing
            << " at " << CellText(m->cell) << (m->noAnimation ? " shown" : " quiet");
    else if (auto* m = dynamic_cast<const CCmdStackActionMsg*>(&c))
        out << "StackAction: " << IdText(m->stack) << " " << m->action;
    else if (auto* m = dynamic_cast<const CCmdStackDestroyedMsg*>(&c))
        out << "StackDestroyed: " << IdText(m->stack) << " at " << CellText(m->cell)
            << (m->victorNotNeutral ? " by a player" : "") << (m->destroyed ? "" : " quietly");
    else if (auto* m = dynamic_cast<const CCmdStackIllusionMsg*>(&c))
        out << "StackIllusion: " << IdText(m->stack) << " by " << IdText(m->victor);
    else if (auto* m = dynamic_cast<const CCmdBattleStartMsg*>(&c))
        out << "BattleStart: " << IdText(m->battle.GetAttackerGroupId()) << " against "
            << IdText(m->battle.GetDefenderGroupId()) << " field " << m->battlefieldKind;
    else if (auto* m = dynamic_cast<const CCmdBattleChooseActionMsg*>(&c))
        out << "BattleChoose: " << IdText(m->unit);
    else if (auto* m = dynamic_cast<const CCmdBattleResultMsg*>(&c))
        out << "BattleResult: " << m->result.GetCode() << " by " << IdText(m->result.GetUnit());
    else if (auto* m = dynamic_cast<const CCmdBattleEndMsg*>(&c))
        out << "BattleEnd: " << IdText(m->winnerGroup);
    else if (auto* m = dynamic_cast<const CCmdLootRuinMsg*>(&c)) {
        // ToString is handed this buffer for the amount, so it has to stay in scope until the
        // stream has taken the text.
        char text[64];
        out << "LootRuin: " << IdText(m->ruin) << " by " << IdText(m->looter) << " " << IdText(m->unused)
            << " " << m->gold.ToString(text);
    } else if (auto* m = dynamic_cast<const CCmdGiveItemMsg*>(&c))
        out << "GiveItem: " << TextOfIds(m->items);
    else if (auto* m = dynamic_cast<const CCmdChangeOrderMsg*>(&c))
        out << "ChangeOrder: " << IdText(m->stack) << " " << TextOfEnum(m->order) << " "
            << IdText(m->orderTarget);
    else if (auto* m = dynamic_cast<const CCmdMoveStackMsg*>(&c))
        out << "MoveStack: " << IdText(m->stack) << " kind " << m->moveKind << " owner " << IdText(m->owner)
            << " city " << IdText(m->cityEntered) << " flag " << int(m->moveFlag) << " path "
            << TextOfPath(m->path);
    else if (auto* m = dynamic_cast<const CCmdStackAppearMsg*>(&c))
        out << "StackAppear: " << IdText(m->stack);
    else if (auto* m = dynamic_cast<const CCmdStackVisitMsg*>(&c))
        out << "StackVisit: " << IdText(m->stack) << " " << IdText(m->site);
    else if (auto* m = dynamic_cast<const CCmdOccupyCityMsg*>(&c))
        out << "OccupyCity: " << IdText(m->city) << " by " << IdText(m->capturer) << " " << m->taken;
    else if (auto* m = dynamic_cast<const CCmdTerrainChangeMsg*>(&c)) {
        // Only the total is written, not the cells themselves: spreads of 3 and 5 cells give
        // "cells 8", and a cell listed in two spreads counts twice.
        size_t cells = 0;
        for (const auto& spread : m->spreads)
            cells += spread.size();
        out << "TerrainChange: " << TextOfEnum(m->terrain) << " at " << CellText(m->centre) << " player "
            << IdText(m->spreadingPlayer) << " cells " << cells;
    } else if (auto* m = dynamic_cast<const CCmdChangeOwnerMsg*>(&c))
        out << "ChangeOwner: " << IdText(m->stack) << " " << IdText(m->oldOwner) << " -> "
            << IdText(m->newOwner) << " sub-race " << IdText(m->oldSubRace) << " -> " << IdText(m->newSubRace)
            << (m->playAnim ? " anim" : "");
    else if (auto* m = dynamic_cast<const CCmdChangeFogMsg*>(&c))
        out << "ChangeFog: " << CellText(m->centre) << (m->reveal ? " reveal" : " cover") << " radius "
            << m->radius;
    else if (auto* m = dynamic_cast<const CCmdCaptureCapitalMsg*>(&c))
        out << "CaptureCapital: " << IdText(m->stack) << " defeated " << IdText(m->previousOwner);
    else if (auto* m = dynamic_cast<const CCmdCaptureResourcesMsg*>(&c)) {
        char text[64];
        out << "CaptureResources: " << m->treasury.ToString(text) << " of " << IdText(m->defeated);
    } else if (auto* m = dynamic_cast<const CCmdGiveSpellMsg*>(&c))
        out << "GiveSpell: " << TextOfIds(m->spells) << (m->fromCapital ? " from capital" : "");
    else if (auto* m = dynamic_cast<const CCmdPopupMsg*>(&c))
        out << "Popup: '" << m->text << "' " << m->image << " " << m->image2 << " " << m->music << " "
            << m->sound << (m->leftSide ? " left" : " right");
    else if (auto* m = dynamic_cast<const CCmdChangeObjectiveMsg*>(&c))
        out << "ChangeObjective: '" << m->objective << "'";
    else if (auto* m = dynamic_cast<const CCmdMapChangeMsg*>(&c))
        out << "MapChange: " << TextOfPath(m->cells) << " centre " << CellText(m->centre) << " width "
            << m->width;
    else if (auto* m = dynamic_cast<const CCmdRemoveLMarkMsg*>(&c))
        out << "RemoveLMark: " << IdText(m->landmark);
    else if (dynamic_cast<const CCmdUpdateObjMsg*>(&c))
        out << "UpdateObj";
    else if (auto* m = dynamic_cast<const CCmdNobleActionMsg*>(&c)) {
        out << "NobleChoose: " << IdText(m->stack) << " owner " << IdText(m->owner) << " target "
            << IdText(m->target) << " actions";
        // Each action brings its own leading space, so an empty list leaves the line ending in the
        // word "actions".
        for (const LNobleActionCat& action : m->actions)
            out << " " << TextOfEnum(action);
    } else if (auto* m = dynamic_cast<const CCmdNobleResultMsg*>(&c))
        out << "NobleResult: " << IdText(m->stack) << " target " << IdText(m->target) << " outcome "
            << IdText(m->outcome) << " action " << m->action << " amount " << m->amount
            << (m->success ? " ok" : " caught");
    else if (auto* m = dynamic_cast<const CCmdNobleActionCancelMsg*>(&c))
        out << "NobleCancel: " << IdText(m->stack);
    else if (auto* m = dynamic_cast<const CCmdCastSpellMsg*>(&c))
        out << "CastSpell: " << IdText(m->caster) << " " << IdText(m->spell) << " at " << CellText(m->target);
    else if (auto* m = dynamic_cast<const CCmdDiscoverSpyMsg*>(&c))
        out << "DiscoverSpy: " << IdText(m->spyOwner) << " on " << IdText(m->spiedOn);
    else
        out << "command " << c.GetType();
    // A class the chain does not know has left only its type number, as in "command 12". Such a
    // line has no colon, nor has UpdateObj, and SendCommand allows for that.
    return out.str();
}

// Answers true like the other recording methods here, so an effect never meets a refusal from this
// sender.
bool TextSender::SendRefresh() {
    lines.push_back("refresh");
    return true;
}

// The addressee is set first because SendCommand reads it back from the command. The caller's own
// object is changed by this.
bool TextSender::SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) {
    command.SetPlayer(player);
    return SendCommand(command, refreshAfter);
}

// The refresh flag is dropped, so a line does not show whether a refresh was asked for along with
// the command; only a separate SendRefresh leaves a trace.
bool TextSender::SendCommand(CCommandMsg& command, bool) {
    std::string line = DescribeCommand(command);
    if (!command.IsForAllPlayers()) {
        // The first colon is the one after the leading name, so a colon inside a popup's text is
        // not mistaken for it. "BattleEnd: X" sent to P becomes "BattleEnd to P: X", while
        // "UpdateObj" has no colon and gets the addressee at its end.
        const size_t colon = line.find(':');
        line.insert(colon == std::string::npos ? line.size() : colon, " to " + IdText(command.GetPlayer()));
    }
    lines.push_back(line);
    return true;
}

bool TextSender::StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) {
    lines.push_back(std::string(duel ? "duel " : "battle ") + IdText(attacker) + " " + IdText(defender));
    return true;
}

// Neither argument is read, so a test learns that the end was announced and at which point, but
// not with what state.
bool TextSender::EndBattle(CBatLogic&, const CBattleState&) {
    lines.push_back("end battle");
    return true;
}

bool TextSender::SetDelayedEnd(bool delayed) {
    lines.push_back(std::string("delayed end ") + (delayed ? "on" : "off"));
    return true;
}

bool TextSender::ScenarioWon(const CNorvastID& winner) {
    lines.push_back("won " + IdText(winner));
    return true;
}

bool TextSender::CheckScenarioEnd() {
    lines.push_back("end check");
    return true;
}

// The base set-up runs first, and a fatal failure in it returns from here before s_world is used.
// GoogleTest skips the test body after a fatal failure in SetUp, so tests need not check the map
// for null.
void EffectWorldTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    // Starts the change record afresh, so what it holds later does not stem from loading the
    // scenario.
    m_map->ResetChanges();
}

// The id is derived from the sample scenario's id and the counter without asking the map, so
// getting one back does not prove that the map holds such a player.
CNorvastID EffectWorldTest::Player(int counter) const {
    return CSampleScenarioBuilder::PlayerId(CSampleScenarioBuilder::SampleScenarioId(), counter);
}

// Walks the sub-races and returns the first whose player matches, or an empty id when none does.
CNorvastID EffectWorldTest::SubRaceOf(int counter) const {
    const CNorvastID player = Player(counter);
    for (iterator_omap walk(m_map.get(), kIdTypeSubRace); !walk.IsEnd(); walk.Next()) {
        const auto* subRace = dynamic_cast<const CNorSubRace*>(walk.GetObject());
        if (subRace && subRace->GetPlayer() == player) return *walk.GetId();
    }
    return CNorvastID();
}

// A stack inside something is matched by the fortification's id and any other stack by its own
// position. Every cell the fortification covers therefore finds the stack inside, not just the
// entrance. If several stacks match, the first in the walk's order is returned.
CNorvastID EffectWorldTest::StackAt(const CKyPoint& cell) const {
    const CNorvastID fortification = FortificationAt(cell);
    for (iterator_omap walk(m_map.get(), kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        if (!stack) continue;
        // On open ground the fortification id is empty; the emptiness test keeps it from matching
        // a stack by comparing two empty ids.
        if (stack->IsInside() ? stack->GetInside() == fortification && !fortification.IsEmpty()
                              : stack->GetPosition() == cell)
            return *walk.GetId();
    }
    return CNorvastID();
}

CNorvastID EffectWorldTest::FortificationAt(const CKyPoint& cell) const {
    for (iterator_omap walk(m_map.get(), kIdTypeFortification); !walk.IsEnd(); walk.Next()) {
        const auto* fort = dynamic_cast<const CFortification*>(walk.GetObject());
        if (!fort) continue;
        const CKyPoint& p = fort->GetPosition();
        const CKyPoint& s = fort->GetSize();
        // The far edges are excluded: a fortification at (2,12) of size (5,5) covers x from 2 to 6
        // and y from 12 to 16, so (7,12) is outside.
        if (cell.x >= p.x && cell.x < p.x + s.x && cell.y >= p.y && cell.y < p.y + s.y) return *walk.GetId();
    }
    return CNorvastID();
}

// The comparison is exact, including upper and lower case, and the first template of that name
// wins. The name must not be null, because strcmp reads it.
CNorvastID EffectWorldTest::TemplateNamed(const char* name) const {
    for (iterator_omap walk(m_map.get(), kIdTypeStackTemplate); !walk.IsEnd(); walk.Next()) {
        const auto* t = dynamic_cast<const CNorStackTemplate*>(walk.GetObject());
        if (t && std::strcmp(t->GetTemplateName().GetText().c_str(), name) == 0) return *walk.GetId();
    }
    return CNorvastID();
}

CKyPoint EffectWorldTest::FreeCellFrom(const CKyPoint& from, const char* leaderType) const {
    const CKyPoint cell = FindCellForNewStack(m_map.get(), CNorvastID::FromString(leaderType), from);
    // A negative x stands for no cell found. EXPECT is used since ASSERT cannot return from a
    // function with a result, so the test is marked as failed but goes on with the unusable cell.
    EXPECT_GE(cell.x, 0) << "no free cell near " << CellText(from);
    return cell;
}

// The whole list is built before the first effect is applied, so the build sees the map as the
// battle left it. One trigger list is shared by all the effects and dropped on return; nothing
// here acts on what they put in it.
void ApplyEndBattleEffects(INorvastObjectMap& map, INorMsgSender& sender, CBatLogic& logic,
                           const CBattleState& state) {
    EffectList effects;
    BuildEndBattleEffects(map, effects, logic, state, false);
    EffectTriggerList triggers;
    // The condition does the work and the body stays empty. An effect that returns false ends the
    // loop, and those before it stay applied: if the third of five refuses, the fourth and fifth
    // are not tried.
    for (size_t i = 0; i < effects.Size() && effects.At(i).Apply(map, sender, triggers); ++i) {
    }
}

} // namespace effecttest
