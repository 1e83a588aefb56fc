#pragma once
// The slots of the global data holder; 1..31 are the enumerations' own kSlot numbers
// (KY_ENUMERATIONS). Apart from the holder, so that the enumerations can check their numbers
// against it without knowing the holder.

enum EGlobalSlot : int {
    kSlotTexts = 0,
    kSlotFirstEnum = 1,
    kSlotLastEnum = 31,
    kSlotBuildings = 32,
    kSlotRaces = 33,
    kSlotSubRaces = 34,
    kSlotLords = 35,
    kSlotSpells = 36,
    kSlotUnits = 37,
    kSlotModifiers = 38,
    kSlotAttacks = 39,
    kSlotLandmarks = 40,
    kSlotItemTypes = 41,
    kSlotNobleActions = 42,
    kSlotTransformations = 43,
    kSlotDynUpgrades = 44,
    kSlotTileVariations = 45,
    kSlotAiAttitudes = 46,
    kSlotAiMessages = 47,
    kSlotGlobalVariables = 48,
    kSlotUnitGenerator = 49,
    kGlobalSlotCount = 50,
};
