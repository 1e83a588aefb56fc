#pragma once
// What the tactical goals read about a stack, its owner and the objects they aim at, straight from
// the object map: where a stack stands and how far a cell is, its owner's attitude record, what its
// leader is, and the cell an object of any kind is reached at. Ids that name nothing answer the
// empty value.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CAiAttitudes;
class CNorStack;
class INorvastObjectMap;
class IUsUnit;

// The stack's cell, or the entrance of the fortification it is in; (-1, -1) for no stack.
CKyPoint AiStackCell(const INorvastObjectMap* map, const CNorvastID& stack);
// max(|dx|, |dy|) from the stack's cell.
int32_t AiStackDistance(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell);
CNorvastID AiStackOwner(const INorvastObjectMap* map, const CNorvastID& stack);
// The attitude record of the stack owner's attitude category.
const CAiAttitudes* AiStackAttitudes(const INorvastObjectMap* map, const CNorvastID& stack);
// The unit type of the stack's leader.
const IUsUnit* AiLeaderType(const INorvastObjectMap* map, const CNorvastID& stack);
bool AiLeaderWaterOnly(const INorvastObjectMap* map, const CNorvastID& stack);
bool AiLeaderSummoned(const INorvastObjectMap* map, const CNorvastID& stack);
// Some living unit of the stack can deal damage.
bool AiStackCanFight(const INorvastObjectMap* map, const CNorvastID& stack);
// The player's race category is the neutral one (true for no player).
bool AiPlayerRaceNeutral(const INorvastObjectMap* map, const CNorvastID& player);
// The cell an object is reached at: a stack's position, a fortification's, ruin's or site's
// entrance, the cell of a bag, rod, crystal or location; (-1, -1) for anything else.
CKyPoint AiObjectCell(const INorvastObjectMap* map, const CNorvastID& object);
// The object of the type code covering the cell, the empty id when none.
CNorvastID AiObjectAt(const INorvastObjectMap* map, const CKyPoint& cell, int type);
// The current turn of the scenario.
int32_t AiCurrentTurn(const INorvastObjectMap* map);
