#pragma once
// The unit type whose pictures stand for a unit type: every unit picture (map, faces, battle) is
// named after it. Generated types stand for the type they were made from; a racial soldier or a
// leader stands for its base unit, followed along the chain of bases.
#include "GlobalData/CNorvastID.h"

// The identifier itself without global data, for an unknown type, or for a type without a base. A
// chain of bases that comes back on itself ends at the type that closes the loop.
CNorvastID GetUnitImageId(const CNorvastID& unitTypeId);
