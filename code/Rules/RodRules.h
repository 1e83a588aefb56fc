#pragma once
// Where a leader with the rod ability may plant a rod, and breaking another player's rod. Checks
// answer a reason code, 0 allowed, in a fixed order of tests: the server, the client's rod task, the
// stack route and the computer players read the same codes. A check only reads (the create-rod
// visitor it asks runs in check mode). Whether the acting player owns the stack is not tested here.
//
// An id that names no object, or one of another class, answers the code of the first test that
// would read it; a cell off the map is refused where the place is tested and changes no code before.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>

class INorvastObjectMap;

// 1 no stack or no leader unit; 3 the leader lacks L_ROD; 4 the leader is dead; 10 no moves left;
// 2 `mustBeOutside` and the stack stands inside a fortification; else 0.
int32_t CheckRodPlanter(const INorvastObjectMap* map, const CNorvastID& stack, bool mustBeOutside);
// 1 no player; 5 the bank cannot pay ROD_COST in some part (or the rule variables are missing);
// else 0.
int32_t CheckRodCost(const INorvastObjectMap* map, const CNorvastID& player);
// 1 no stack or a neutral owner; 7 the cell is off the map; 9 a rod stands in the 5 x 5 square
// centred on the cell; 7 the create-rod visitor refuses the owner's rod there; else 0.
int32_t CheckRodPlace(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell);
// 1 no stack or a neutral owner; 6 the cell is more than one cell from the stack's on either axis;
// else 0.
int32_t CheckRodAdjacent(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell);
// 8 the cell's land is the home terrain of another player's race, a player the given one is allied
// with; else 0 (also for a cell off the map or no such player).
int32_t CheckRodTerrain(const INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& cell);
// The whole test of planting the stack's rod on the cell: 1 no stack or a neutral owner; then the
// first refusal of CheckRodPlanter (a stack inside a fortification plants nothing), CheckRodPlace,
// CheckRodTerrain and CheckRodCost of the owner, and, when `mustBeAdjacent`, CheckRodAdjacent.
int32_t CheckDropRod(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                     bool mustBeAdjacent);

// Whether the stack may break the rod: not from inside a fortification, not a rod of an ally unless
// `ignoreAlliance`, and only with a leader that has L_ROD. False when either id names no such object.
bool CanBreakRod(const INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& rod,
                 bool ignoreAlliance);
// Breaks the rod when CanBreakRod (alliance tested) allows it: the stack's moves end for the turn,
// its owner's relation with the rod's owner moves by D_ROD, and the rod goes. False, changing
// nothing, when refused.
bool ApplyBreakRod(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& rod);
