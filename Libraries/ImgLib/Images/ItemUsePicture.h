#pragma once
// The battle picture of a used item: the item's use family ("G000IG1111" potions, "G000IG2222"
// orbs, "G000IG3333" talismans) names its move animations in the battle items pack; one of them is
// drawn at random, over the matching picture of the other side when there is one. Also the table of
// squares the start-up fills next to the picture services.
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>

// The use family of an item type; the empty identifier for other items or an unknown type.
CNorvastID GetItemUseFamily(const CNorvastID& itemTypeId);

// The picture (a CMultiLayerImg, owned by the caller; null when the pack has no move animation of
// the family for that side) and its number: the chosen name's characters from position 15 (at
// most three, read as a decimal number); 1 when there is no picture.
std::unique_ptr<IKyImage2> GetItemUsePicture(const CNorvastID& itemTypeId, bool attackerSide,
                                             int32_t* number);

// Entry i of the table holds i x i, for i from 0 to 255.
void FillSquares();
int32_t GetSquare(uint8_t i);
