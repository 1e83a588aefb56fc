/*
 * Changes the diplomacy entry of two players' races through one shared sequence. CanApply checks
 * the players, the diplomacy object and the value without changing anything; Apply turns the
 * players into race categories and passes them to the derived class's Change, which calls the
 * matching setter of the diplomacy. The wrappers at the end build the visitor and leave it to the
 * mode which steps run.
 */
#include "ScenLib/DiplomacyVisitors.h"

#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/INorvastObjectMap.h"

namespace {

// Both ends are allowed: 0 and kMaxRelation pass, -1 and kMaxRelation + 1 do not.
bool IsRelationValue(const CPercent& relation) {
    return relation.Get() >= 0 && relation.Get() <= CNorDiplomacy::kMaxRelation;
}

} // namespace

bool CVisitorDiploRelation::CanApply() const {
    if (m_player1 == m_player2) return false;
    if (!GetPlayer(m_map, m_player1) || !GetPlayer(m_map, m_player2)) return false;
    const CNorDiplomacy* diplomacy = GetDiplomacy(m_map);
    return diplomacy && IsValueAllowed(*diplomacy);
}

// Looks everything up again instead of relying on CanApply, and returns the setter's own answer,
// so a refusal there reaches the caller as false.
bool CVisitorDiploRelation::Apply() {
    const CNorPlayer* player1 = GetPlayer(m_map, m_player1);
    const CNorPlayer* player2 = GetPlayer(m_map, m_player2);
    CNorDiplomacy* diplomacy = GetDiplomacyForChange(m_map);
    if (!player1 || !player2 || !diplomacy) return false;
    const LRaceCategory race1 = player1->GetRaceCategory();
    const LRaceCategory race2 = player2->GetRaceCategory();
    // The entry is found by race, not by player, so both races must be resolved before Change.
    // CanApply does not test this, so Apply can still fail after it answered true.
    if (!race1.IsResolved() || !race2.IsResolved()) return false;
    return Change(*diplomacy, race1, race2);
}

bool CVisitorDiploCurrent::IsValueAllowed(const CNorDiplomacy&) const {
    return IsRelationValue(m_relation);
}

bool CVisitorDiploCurrent::Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1,
                                  const LRaceCategory& race2) {
    return diplomacy.SetRelation(*this, race1, race2, m_relation.Get());
}

bool CVisitorDiploPrevious::IsValueAllowed(const CNorDiplomacy&) const {
    return IsRelationValue(m_relation);
}

bool CVisitorDiploPrevious::Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1,
                                   const LRaceCategory& race2) {
    return diplomacy.SetPreviousRelation(*this, race1, race2, m_relation.Get());
}

// Has no value to check beforehand: with both flags set CanApply can still answer true, and the
// refusal comes from SetAlliance during Apply.
bool CVisitorDiploAlliance::IsValueAllowed(const CNorDiplomacy&) const {
    return true;
}

bool CVisitorDiploAlliance::Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1,
                                   const LRaceCategory& race2) {
    return diplomacy.SetAlliance(*this, race1, race2, m_allied, m_turn, m_flag);
}

bool VisitorDiploCurrent(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                         INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDiploCurrent>(map, mode, player1, player2, relation);
}

bool VisitorDiploPrevious(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                          INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDiploPrevious>(map, mode, player1, player2, relation);
}

bool VisitorDiploAlliance(const CNorvastID& player1, const CNorvastID& player2, bool allied, int32_t turn,
                          bool flag, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDiploAlliance>(map, mode, player1, player2, allied, turn, flag);
}
