#pragma once
// Laying the mountain pieces: the free mountain cells of a rectangle covered with pieces through the
// create visitor, largest first, each with an image of the race whose land it mostly stands on.
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class INorvastObjectMap;

// Lays pieces on the free mountain cells of the rectangle (x2 and y2 exclusive; the part inside the
// map), largest first, through the create visitor; the new numbers are appended to `numbers` when
// given. False only without a map or a mountains object.
bool FillMountains(const CKyRect& rect, INorvastObjectMap* map, KyVector<int32_t>* numbers);
// Removes the listed pieces through the destroy visitor and fills the rectangle that held them anew.
// Numbers that name no piece are left out. True at once for an empty list.
bool RetileMountains(const KyVector<int32_t>& pieces, INorvastObjectMap* map, KyVector<int32_t>* numbers);
