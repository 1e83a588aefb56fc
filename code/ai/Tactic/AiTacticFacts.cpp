/*
 * Answers questions about stacks, players and map objects by looking their ids up in the object
 * map at each call, keeping no state. The functions build on one another: distances and object
 * cells go through AiStackCell, attitudes through AiStackOwner, and the leader tests through
 * AiLeaderType. A null map or a failed lookup ends in a neutral answer such as (-1, -1), an empty
 * id, null, false or 0, so callers can chain calls but must tell that answer from a real one.
 */
#include "ai/Tactic/AiTacticFacts.h"

#include "ai/AiSharedEvaluations.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

CKyPoint AiStackCell(const INorvastObjectMap* map, const CNorvastID& stack) {
    if (!map || !GetStack(map, stack)) return CKyPoint(-1, -1);
    return GetStackPosition(map, stack);
}

int32_t AiStackDistance(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell) {
    // A missing stack is measured from (-1, -1) and still gives an ordinary number: for cell (5,
    // 3) that is max(6, 4) = 6. Callers that need a real distance check the stack first.
    return AiCellDistance(AiStackCell(map, stack), cell);
}

CNorvastID AiStackOwner(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = map ? GetStack(map, stack) : nullptr;
    return object ? object->GetOwner() : CNorvastID();
}

const CAiAttitudes* AiStackAttitudes(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorPlayer* owner = map ? GetPlayer(map, AiStackOwner(map, stack)) : nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CAiAttitudesTable* table = globals ? globals->GetAiAttitudes() : nullptr;
    // The record needs both the owner and the loaded table; if either is missing the answer is
    // null, which callers have to expect.
    return owner && table ? table->Find(owner->GetAttitude()) : nullptr;
}

const IUsUnit* AiLeaderType(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = map ? GetStack(map, stack) : nullptr;
    // Stack, leader and type are resolved one after the other, and the first missing link makes
    // the result null.
    const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
    return leader ? leader->GetType() : nullptr;
}

bool AiLeaderWaterOnly(const INorvastObjectMap* map, const CNorvastID& stack) {
    const IUsSoldier* soldier = QueryIUsSoldier(AiLeaderType(map, stack));
    return soldier && soldier->IsWaterOnly();
}

bool AiLeaderSummoned(const INorvastObjectMap* map, const CNorvastID& stack) {
    return CastToIUsSummon(AiLeaderType(map, stack)) != nullptr;
}

bool AiStackCanFight(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = map ? GetStack(map, stack) : nullptr;
    return object && GroupHasDamageDealer(map, &object->GetGroup());
}

bool AiPlayerRaceNeutral(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = map ? GetPlayer(map, player) : nullptr;
    // A missing player counts as neutral, so false also tells the caller that the player exists.
    return !object || object->GetRaceCategory() == LRaceCategory::L_NEUTRAL;
}

CKyPoint AiObjectCell(const INorvastObjectMap* map, const CNorvastID& object) {
    if (!map) return CKyPoint(-1, -1);
    // The type code inside the id picks the lookup, so only one kind of object is searched for.
    const int type = object.GetType();
    if (type == kIdTypeStack) return AiStackCell(map, object);
    const IMapElement* element = nullptr;
    if (type == kIdTypeFortification) element = GetFortification(map, object);
    else if (type == kIdTypeRuin) element = GetRuin(map, object);
    else if (type == kIdTypeSite) element = GetSite(map, object);
    // These three kinds are reached at their entrance, the element's last cell, unlike the kinds
    // below, which use their plain position. If the lookup failed, none of the type tests below
    // match and the result is (-1, -1).
    if (element) return MapElementLastCell(*element);
    if (type == kIdTypeBag) element = GetBag(map, object);
    else if (type == kIdTypeRod) element = GetRod(map, object);
    else if (type == kIdTypeCrystal) element = GetCrystal(map, object);
    else if (type == kIdTypeLocation) element = GetLocation(map, object);
    return element ? element->GetPosition() : CKyPoint(-1, -1);
}

CNorvastID AiObjectAt(const INorvastObjectMap* map, const CKyPoint& cell, int type) {
    const CNorvastPlan* plan = map ? GetNorvastPlan(map) : nullptr;
    return plan ? plan->GetObjectAt(cell, type) : CNorvastID();
}

int32_t AiCurrentTurn(const INorvastObjectMap* map) {
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    // Without scenario info the turn reads as 0.
    return info ? info->GetCurrentTurn().Get() : 0;
}
